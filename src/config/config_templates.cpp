#include "config/config_templates.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "config/link_binding.h"
#include "config/page_rules.h"
#include "config/write_plan.h"
#include "link/secrets.h"
#include "link/timer_service.h"
#include "link/tkrd2.h"

namespace krd5::config {

namespace {

constexpr std::size_t kTemplatePhoneWidth = 15;
constexpr std::size_t kTemplateInputSmsWidth = 50;
constexpr double kDefaultKissOff = 0.8;

std::string Lower(std::string_view s) {
    std::string o;
    for (char c : s) o.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return o;
}

std::string Cut(std::string s, std::size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

std::string Num(std::int64_t v) {
    return std::to_string(v);
}

// A value that must be an integer and is missing or not one stops the load.
struct ApplyFailure : std::runtime_error {
    ApplyFailure() : std::runtime_error("template value") {}
};

std::int64_t Int(const TemplateKeyList& keys, const std::string& key) {
    auto v = ParseTemplateInt(keys.value(key));
    if (!v) throw ApplyFailure();
    return *v;
}

bool Bool(const TemplateKeyList& keys, const std::string& key) {
    return ParseTemplateBool(keys.value(key));
}

std::string WorkModeWord(WorkMode m) {
    switch (m) {
        case WorkMode::Advanced:
            return "advanced";
        case WorkMode::Magellan:
            return "paradox";
        default:
            return "communicator";
    }
}

const char* kCategoryKeys[kItemCategoryCount] = {"Zone", "Module", "User", "Partition", "Pgm"};

// The item-name keys in file order: for n = 0..63 Zone, User, then Module and Pgm below 16,
// Partition below 8.
template <typename F>
void ForEachItemKey(F f) {
    for (int n = 0; n < 64; ++n) {
        f(1, n);
        f(3, n);
        if (n < 16) {
            f(2, n);
            f(5, n);
        }
        if (n < 8) f(4, n);
    }
}

}  // namespace

TemplateKind KindForFileName(const std::filesystem::path& file) {
    return Lower(file.extension().string()) == ".mpf" ? TemplateKind::Recorded
                                                      : TemplateKind::Configuration;
}

std::string FormatKissOff(double seconds, char decimalSeparator) {
    // Fifteen significant digits, as the program always wrote floating-point values.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::general, 15);
    std::string s(buf, res.ptr);
    std::replace(s.begin(), s.end(), '.', decimalSeparator);
    return s;
}

std::optional<double> ParseKissOff(const std::string& text) {
    std::string s = text;
    std::replace(s.begin(), s.end(), ',', '.');
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::nullopt;
    s = s.substr(b);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    double v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// ---------------------------------------------------------------- configuration template

TemplateKeyList BuildConfigurationTemplate(const ModuleConfiguration& cfg, const ConfigContext& ctx,
                                           const std::string& languageName, char decimalSeparator) {
    TemplateKeyList k;
    const LinkFacts& link = ctx.link;
    k.add("Language", languageName);
    k.add("Loader_Version", kLoaderVersionText);
    k.add("ConnectionString1", ConnectionText(cfg.channels[0]));
    k.add("ConnectionString2", ConnectionText(cfg.channels[1]));
    k.add("APN", cfg.apn);
    k.add("UserName", cfg.apnUserName);
    k.add("Password", link.locked ? std::string() : cfg.apnPassword);
    k.add("USBPass", cfg.usbPassword);
    k.add("ReserveAccount1", cfg.channels[1].account);
    k.add("ReserveAccount2", cfg.channels[0].account);
    k.add("OwnerName", cfg.ownerName);
    k.add("AccessPIN", cfg.accessPin);
    k.add("CR", Num(ConnectionWordForWrite(cfg)));
    k.add("KRD2CR", Num(cfg.control.value & ModuleControlWord::kTemplateMask));
    k.add("EncryptionKey1", cfg.channels[0].key);
    k.add("EncryptionKey2", cfg.channels[1].key);
    for (int n = 0; n < kUserCount; ++n) {
        const UserRecord& u = cfg.users[n];
        bool empty = u.phone.empty();
        k.add("PnCR" + Num(n), Num(empty ? 0 : u.flags1));
        k.add("PnAddCR" + Num(n), Num(empty ? 0 : u.flags2));
        k.add("PhoneNr" + Num(n), u.phone);
    }
    k.add("SMSPSTNCR", Num(cfg.smsPstn.value & SmsPstnWord::kTemplateMask));
    for (int n = 0; n < kInputCount; ++n) {
        InputWire w = BuildInput(cfg.inputs[n], n, ctx.catalogue);
        k.add("InputSettingsCR" + Num(n), Num(w.flags));
        k.add("Sensivity" + Num(n), Num(w.sensitivity100));
        k.add("Violations" + Num(n), Num(w.maxViolations));
        k.add("NoSenseInterval" + Num(n), Num(w.noReactionSeconds));
        std::string cid;
        for (std::uint8_t b : w.event) cid += Num(b) + "\t";
        k.add("CID" + Num(n), cid);
        k.add("InputSMSPhrase" + Num(n), cfg.inputs[n].smsText);
    }
    for (int n = 0; n < kOutputCount; ++n) {
        OutputWire w = BuildOutput(cfg.outputs[n]);
        k.add("OutputSettingsCR" + Num(n), Num(w.flags));
        k.add("ImpLength" + Num(n), Num(w.duration));
    }
    k.add("AdditionalSMS0", cfg.additionalSms[0]);
    k.add("AdditionalSMS1", cfg.additionalSms[1]);
    for (int n = 0; n < kPgmPhoneCount; ++n) {
        k.add("PGMPnCR" + Num(n), Num(cfg.pgmPhones[n].mask));
        k.add("PGMPhonenumber" + Num(n), cfg.pgmPhones[n].phone);
    }
    ForEachItemKey(
        [&](int c, int n) { k.add(kCategoryKeys[c - 1] + Num(n), cfg.panel.Name(c, n)); });
    for (int s = 15; s <= 18; ++s) k.add("SMSPhrase" + Num(s), cfg.smsPhrases[s]);
    k.add("Help_Text", cfg.helpText);
    k.add("HeartBeat_Event_ID_CB", FormatTemplateBool(cfg.heartbeatEventEnabled));
    k.add("HeartBeat_Event_ID", cfg.heartbeatEventId);
    k.add("WorkMode", WorkModeWord(cfg.workMode));
    k.add("SIM_PIN_CB", FormatTemplateBool(cfg.control.SimPinInUse()));
    k.add("SIM_PIN", cfg.simPin);
    k.add("Limited_Trouble_SMS", FormatTemplateBool(cfg.smsPstn.LimitedTroubleSms()));
    k.add("KISS_OFF", FormatKissOff(cfg.kissOffSeconds, decimalSeparator));
    for (int z = 0; z < kZoneCount; ++z)
        k.add("ZoneVoiceData" + Num(z), BytesToHex(ZoneVoiceRecord(cfg.zoneVoice, z)));
    const AlarmSettingsBlock& a = cfg.alarm;
    k.add("AS_every_event", FormatTemplateBool(a.everyEvent));
    k.add("AS_always_connect_to_as", FormatTemplateBool(a.stayConnected));
    k.add("AS_technical_info", Num(a.technicalInfo));
    k.add("AS_event_log", Num(a.eventLog));
    k.add("AS_motion_detection", Num(a.motionDetection));
    k.add("AS_report_user_names", FormatTemplateBool(a.reportUserNames));
    k.add("AS_report_zone_names", FormatTemplateBool(a.reportZoneNames));
    k.add("AS_save_event_log", FormatTemplateBool(a.saveEventLog));
    k.add("Magellan911", cfg.magellanPassword);
    return k;
}

namespace {

void SplitConnection(GprsChannel& ch, const std::string& text) {
    std::string rest = text;
    ch.address = SplitFirst(rest, ":");
    ch.port = rest;
}

int ListIndexOrNone(std::int64_t v, int count) {
    return (v >= 0 && v < count) ? static_cast<int>(v) : -1;
}

void ApplyKeys(ModuleConfiguration& c, const TemplateKeyList& keys, const ConfigContext& ctx) {
    SplitConnection(c.channels[0], keys.value("ConnectionString1"));
    SplitConnection(c.channels[1], keys.value("ConnectionString2"));
    c.apn = keys.value("APN");
    c.apnUserName = keys.value("UserName");
    c.apnPassword = keys.value("Password");
    c.usbPassword = keys.value("USBPass");
    c.channels[1].account = keys.value("ReserveAccount1");
    c.channels[0].account = keys.value("ReserveAccount2");
    c.ownerName = keys.value("OwnerName");
    c.accessPin = keys.value("AccessPIN");

    std::uint32_t cr = static_cast<std::uint32_t>(Int(keys, "CR"));
    ConnectionWord w{c.connection};
    w.SetChannel1Used(cr & ConnectionWord::kChannel1Used);
    ConnectionWord fromFile{cr};
    w.SetChannel2(fromFile.Channel2());
    int count = ProtocolListCount(c.firmware);
    w.SetProtocolIndex(0, fromFile.ProtocolIndex(0, count));
    w.SetProtocolIndex(1, fromFile.ProtocolIndex(1, count));
    if (c.firmware.AtLeast(150, "m")) {
        w.SetSamePstn(0, fromFile.SamePstn(0));
        w.SetSamePstn(1, fromFile.SamePstn(1));
    }
    for (int ch = 0; ch < 2; ++ch) {
        w.SetUdp(ch, fromFile.Udp(ch));
        w.SetKeyInUse(ch, fromFile.KeyInUse(ch));
    }
    c.connection = w;

    ModuleControlWord kw{static_cast<std::uint32_t>(Int(keys, "KRD2CR"))};
    c.control.SetUsbPassword(kw.UsbPassword());
    if (kw.UsbPassword()) c.control.SetGprsProtected(false);
    c.control.SetHeartbeat(kw.Heartbeat());
    c.control.SetHeartbeatPeriod(kw.HeartbeatPeriod());
    c.control.SetRestartHours(kw.RestartHours());
    c.control.SetTcpStatistics(kw.TcpStatistics());

    c.channels[0].key = keys.value("EncryptionKey1");
    c.channels[1].key = keys.value("EncryptionKey2");
    for (int n = 0; n < kUserCount; ++n) {
        UserRecord& u = c.users[n];
        u.flags1 = static_cast<std::uint8_t>(Int(keys, "PnCR" + Num(n)));
        u.flags2 = static_cast<std::uint8_t>(Int(keys, "PnAddCR" + Num(n)));
        u.phone = Cut(keys.value("PhoneNr" + Num(n)), kTemplatePhoneWidth);
    }

    SmsPstnWord sw{static_cast<std::uint32_t>(Int(keys, "SMSPSTNCR"))};
    c.smsPstn.SetTestIntervalDays(sw.TestIntervalDays());
    c.smsPstn.SetShortCallSeconds(sw.ShortCallSeconds());
    c.smsPstn.SetRegisteredOnly(sw.RegisteredOnly());

    for (int n = 0; n < kPgmPhoneCount; ++n) {
        c.pgmPhones[n].mask = static_cast<std::uint8_t>(Int(keys, "PGMPnCR" + Num(n)));
        c.pgmPhones[n].phone = Cut(keys.value("PGMPhonenumber" + Num(n)), kTemplatePhoneWidth);
    }
    ForEachItemKey([&](int cat, int n) {
        c.panel.Name(cat, n) = keys.value(kCategoryKeys[cat - 1] + Num(n));
    });
    for (int s = 15; s <= 18; ++s) c.smsPhrases[s] = keys.value("SMSPhrase" + Num(s));
    c.helpText = keys.value("Help_Text");
    c.heartbeatEventId = keys.value("HeartBeat_Event_ID");
    c.heartbeatEventEnabled = Bool(keys, "HeartBeat_Event_ID_CB");

    std::string mode = Lower(keys.value("WorkMode"));
    ApplyWorkMode(c, mode == "advanced"  ? WorkMode::Advanced
                     : mode == "paradox" ? WorkMode::Magellan
                                         : WorkMode::Communicator);

    for (int n = 0; n < kInputCount; ++n) {
        tduomenys rec(11, 0);
        rec[0] = static_cast<std::uint8_t>(n);
        rec[1] = static_cast<std::uint8_t>(Int(keys, "InputSettingsCR" + Num(n)));
        rec[2] = static_cast<std::uint8_t>(Int(keys, "Violations" + Num(n)));
        rec[3] = static_cast<std::uint8_t>(Int(keys, "Sensivity" + Num(n)));
        std::uint16_t secs = static_cast<std::uint16_t>(Int(keys, "NoSenseInterval" + Num(n)));
        rec[4] = static_cast<std::uint8_t>(secs >> 8);
        rec[5] = static_cast<std::uint8_t>(secs & 0xFF);
        std::string cid = keys.value("CID" + Num(n));
        for (int i = 0; i < 5; ++i) {
            auto v = ParseTemplateInt(SplitFirst(cid, "\t"));
            if (!v) throw ApplyFailure();
            rec[6 + i] = static_cast<std::uint8_t>(*v);
        }
        c.inputs[n].smsText = Cut(keys.value("InputSMSPhrase" + Num(n)), kTemplateInputSmsWidth);
        ShowInput(c.inputs[n], n, rec, ctx.catalogue);
    }
    for (int n = 0; n < kOutputCount; ++n) {
        std::uint8_t flags = static_cast<std::uint8_t>(Int(keys, "OutputSettingsCR" + Num(n)));
        std::uint16_t length = static_cast<std::uint16_t>(Int(keys, "ImpLength" + Num(n)));
        if (!OutputCodeOffered(flags & outputbits::kFunctionMask, c.firmware.AtLeast(150)))
            continue;
        c.outputs[n].flags = static_cast<std::uint8_t>(
            flags & (outputbits::kFunctionMask | outputbits::kPulse | outputbits::kInversion));
        c.outputs[n].duration = length;
    }

    c.control.SetSimPinInUse(Bool(keys, "SIM_PIN_CB"));
    c.simPin = keys.value("SIM_PIN");
    c.smsPstn.SetLimitedTroubleSms(Bool(keys, "Limited_Trouble_SMS"));
    c.kissOffSeconds = ParseKissOff(keys.value("KISS_OFF")).value_or(kDefaultKissOff);

    for (int z = 0;; ++z) {
        std::string hex = keys.value("ZoneVoiceData" + Num(z));
        if (hex.empty()) break;
        ApplyZoneVoiceRecord(c.zoneVoice, HexToBytes(hex));  // a bad digit stops the load
    }

    AlarmSettingsBlock& a = c.alarm;
    a.everyEvent = Bool(keys, "AS_every_event");
    a.stayConnected = Bool(keys, "AS_always_connect_to_as");
    a.technicalInfo = ListIndexOrNone(Int(keys, "AS_technical_info"), kPeriodItemCount);
    a.eventLog = ListIndexOrNone(Int(keys, "AS_event_log"), kPeriodItemCount);
    a.motionDetection = ListIndexOrNone(Int(keys, "AS_motion_detection"), kPeriodItemCount);
    a.reportUserNames = Bool(keys, "AS_report_user_names");
    a.reportZoneNames = Bool(keys, "AS_report_zone_names");
    a.saveEventLog = Bool(keys, "AS_save_event_log");
    UpdateRegisterRequest(a);
    c.magellanPassword = keys.value("Magellan911");
}

}  // namespace

TemplateOutcome ApplyConfigurationTemplate(ModuleConfiguration& cfg, const TemplateKeyList& keys,
                                           const ConfigContext& ctx,
                                           const std::vector<std::string>& languageNames,
                                           const std::string& fileName) {
    TemplateOutcome out;
    std::string wanted = keys.value("Language");
    std::string lowered = Lower(wanted);
    for (std::size_t i = 0; i < languageNames.size() && !lowered.empty(); ++i)
        if (Lower(languageNames[i]).find(lowered) != std::string::npos) {
            out.languageIndex = static_cast<int>(i);
            break;
        }
    if (out.languageIndex < 0) {
        out.messageText = "Couldn't find " + wanted + " language on loader";
        return out;
    }
    ModuleConfiguration work = cfg;
    work.firmware = FirmwareForOpenedTemplate(ctx.link);
    try {
        ApplyKeys(work, keys, ctx);
    } catch (const ApplyFailure&) {
        out.messagePhrase = kPhraseTemplateApplyFailed;
        out.messageSuffix = " " + fileName;
        return out;
    } catch (const HexError&) {
        out.messagePhrase = kPhraseTemplateApplyFailed;
        out.messageSuffix = " " + fileName;
        return out;
    }
    cfg = std::move(work);
    out.ok = true;
    out.messagePhrase = kPhraseConfigurationLoaded;
    out.messageSuffix = " " + fileName;
    out.finalPhrase = kPhraseLoadSucceeded;
    return out;
}

// ---------------------------------------------------------------- recorded template

std::optional<tduomenys> RecordConfiguration(ModuleConfiguration& cfg, const ConfigContext& ctx) {
    ConfigContext recording = ctx;
    recording.link.recording = true;
    PlanResult r = SendAllSettings(cfg, recording);
    if (!r.ok()) return std::nullopt;
    return RecordPlan(*r.plan);
}

void ReplayRecords(ModuleConfiguration& cfg, const std::vector<TemplateRecord>& records,
                   const ConfigContext& ctx) {
    ModuleConfiguration work = cfg;
    work.firmware = FirmwareForOpenedTemplate(ctx.link);
    VirtualClock clock;
    TKRD2 link(clock);
    BindReportHandlers(link, work, ctx);
    for (const TemplateRecord& r : records) {
        if (r.code == kModuleInfoCode) {
            ModuleInfo info = ParseModuleInfoRecord(r);
            if (info.found) {
                work.identity.typeText = info.moduleType;
                work.identity.firmwareVersion = info.firmwareVersion;
                ApplyModuleKind(work);
            }
            continue;
        }
        link.DoResponseReport(RecordAsReport(r));
    }
    UnbindReportHandlers(link);
    cfg = std::move(work);
}

// ---------------------------------------------------------------- whole files

std::optional<tduomenys> SaveTemplateBytes(TemplateKind kind, ModuleConfiguration& cfg,
                                           const ConfigContext& ctx,
                                           const std::string& languageName, char decimalSeparator) {
    if (kind == TemplateKind::Recorded) {
        auto stream = RecordConfiguration(cfg, ctx);
        if (!stream) return std::nullopt;
        return EncodeRecordedTemplate(*stream, Secrets().recordedTemplateKey);
    }
    return EncodeConfigurationTemplate(
        BuildConfigurationTemplate(cfg, ctx, languageName, decimalSeparator),
        Secrets().templatePassPhrase);
}

TemplateOutcome LoadTemplateBytes(TemplateKind kind, ModuleConfiguration& cfg,
                                  const std::optional<tduomenys>& file, const ConfigContext& ctx,
                                  const std::vector<std::string>& languageNames,
                                  const std::string& fileName) {
    TemplateOutcome out;
    if (kind == TemplateKind::Recorded) {
        if (!file) return out;  // no message of its own
        RecordedTemplateContents contents =
            DecodeRecordedTemplate(*file, Secrets().recordedTemplateKey);
        if (contents.error == RecordedTemplateError::Corrupted) {
            out.messageText = std::string(kFileCorruptedText);
            return out;
        }
        if (contents.error != RecordedTemplateError::None) return out;
        ReplayRecords(cfg, contents.records, ctx);
        out.ok = true;
        out.finalPhrase = kPhraseLoadSucceeded;
        return out;
    }
    if (!file) {
        out.messagePhrase = kPhraseTemplateMissing;
        out.messageSuffix = " " + fileName;
        return out;
    }
    auto keys = DecodeConfigurationTemplate(*file, Secrets().templatePassPhrase);
    if (!keys) {
        out.messagePhrase = kPhraseTemplateApplyFailed;
        out.messageSuffix = " " + fileName;
        return out;
    }
    return ApplyConfigurationTemplate(cfg, *keys, ctx, languageNames, fileName);
}

bool SaveTemplateFile(const std::filesystem::path& file, ModuleConfiguration& cfg,
                      const ConfigContext& ctx, const std::string& languageName,
                      char decimalSeparator) {
    auto bytes = SaveTemplateBytes(KindForFileName(file), cfg, ctx, languageName, decimalSeparator);
    if (!bytes) return false;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    return SaveFileBytes(file, *bytes);
}

TemplateOutcome LoadTemplateFile(const std::filesystem::path& file, ModuleConfiguration& cfg,
                                 const ConfigContext& ctx,
                                 const std::vector<std::string>& languageNames) {
    return LoadTemplateBytes(KindForFileName(file), cfg, LoadFileBytes(file), ctx, languageNames,
                             file.string());
}

}  // namespace krd5::config
