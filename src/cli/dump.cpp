#include "cli/dump.h"

#include <QString>

#include <cstdio>
#include <map>

#include "config/module_texts.h"
#include "lang/codepages.h"
#include "lang/language.h"

namespace krd5::cli {

using namespace krd5::config;

std::string LanguageTextToUtf8(const std::string& text) {
    const std::u16string wide = LanguageTextToWide(text);
    return QString::fromStdU16String(wide).toStdString();
}

namespace {

std::string Quote(const std::string& utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Text(const std::string& eightBit) {
    return Quote(LanguageTextToUtf8(eightBit));
}
std::string Wide(const std::u16string& s) {
    return Quote(QString::fromStdU16String(s).toStdString());
}
std::string YesNo(bool b) {
    return b ? "yes" : "no";
}
std::string Num(long long v) {
    return std::to_string(v);
}
std::string Hex(const tduomenys& bytes) {
    std::string s;
    char buf[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        s += buf;
    }
    return s.empty() ? "-" : s;
}
std::string Hex32(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

std::string Bits(std::uint8_t value, const char* const names[8]) {
    std::string s;
    for (int bit = 0; bit < 8; ++bit)
        if (value & (1u << bit)) s += (s.empty() ? "" : ",") + std::string(names[bit]);
    return s.empty() ? "none" : s;
}

const char* const kFlags1[8] = {"arming-sms",     "disarming-sms", "call-on-alarm", "android",
                                "mandatory-call", "periodic-test", "alarm-sms",     "trouble-sms"};
const char* const kFlags2[8] = {"bypass-reports",
                                "pgm-state-reports",
                                "forward-unknown-sms",
                                "arm-on-short-call",
                                "sms-backup",
                                "prohibit-control",
                                "iphone",
                                "push"};

class Builder {
  public:
    explicit Builder(std::vector<DumpLine>& out) : out_(out) {}
    void Page(std::string page) { page_ = std::move(page); }
    void Add(std::string key, std::string value, bool secret = false) {
        out_.push_back({page_, std::move(key), std::move(value), secret});
    }

  private:
    std::vector<DumpLine>& out_;
    std::string page_;
};

std::string WorkModeName(WorkMode m) {
    switch (m) {
        case WorkMode::Communicator:
            return "communicator";
        case WorkMode::AlarmSystem:
            return "alarm-system";
        case WorkMode::Advanced:
            return "advanced";
        case WorkMode::Magellan:
            return "paradox";
    }
    return "?";
}

const char* CategoryName(int category) {
    switch (category) {
        case 1:
            return "zone";
        case 2:
            return "module";
        case 3:
            return "user";
        case 4:
            return "partition";
        case 5:
            return "pgm";
    }
    return "item";
}

}  // namespace

std::vector<DumpLine> DumpConfiguration(const ModuleConfiguration& cfg, const ConfigContext& ctx) {
    std::vector<DumpLine> out;
    Builder b(out);

    b.Page("Module");
    b.Add("type", Text(cfg.identity.typeText));
    b.Add("firmware", Num(cfg.identity.firmwareVersion) + cfg.identity.firmwareLetter);
    b.Add("work-mode", WorkModeName(cfg.workMode));

    b.Page("Users");
    b.Add("access-pin", Text(cfg.accessPin), true);
    for (int u = 0; u < kUserCount; ++u) {
        const UserRecord& r = cfg.users[static_cast<std::size_t>(u)];
        const std::string k = "user" + Num(u + 1) + ".";
        b.Add(k + "phone", Text(r.phone));
        b.Add(k + "notifications", Bits(r.flags1, kFlags1));
        b.Add(k + "options", Bits(r.flags2, kFlags2));
        b.Add(k + "custom-sms-mask", Hex32(r.customSmsMask));
    }
    for (int i = 0; i < kCustomSmsCount; ++i) {
        const CurrentCidSms& c = cfg.currentCidSms[static_cast<std::size_t>(i)];
        if (!c.present) {
            b.Add("custom-sms" + Num(i + 1), "none");
            continue;
        }
        b.Add("custom-sms" + Num(i + 1), "flags " + Num(c.flags) + ", event " + Num(c.eventCode) +
                                             ", kinds " + Num(c.kind1) + "/" + Num(c.kind2) +
                                             ", text " + Wide(c.text));
    }

    b.Page("GPRS");
    for (int ch = 0; ch < 2; ++ch) {
        const GprsChannel& c = cfg.channels[static_cast<std::size_t>(ch)];
        const std::string k = "channel" + Num(ch + 1) + ".";
        if (ch == 0) {
            b.Add(k + "mode", cfg.connection.Channel1Used() ? "used" : "not used");
        } else {
            const auto m = cfg.connection.Channel2();
            b.Add(k + "mode", m == ConnectionWord::Channel2Mode::NotUsed ? "not used"
                              : m == ConnectionWord::Channel2Mode::Used  ? "used"
                                                                         : "reserve");
        }
        b.Add(k + "address", Text(c.address));
        b.Add(k + "port", Text(c.port));
        b.Add(k + "protocol", Num(cfg.connection.RawProtocol(ch)));
        b.Add(k + "transport", cfg.connection.Udp(ch) ? "UDP" : "TCP");
        b.Add(k + "account", Text(c.account));
        b.Add(k + "use-key", YesNo(cfg.connection.KeyInUse(ch)));
        b.Add(k + "key", Text(c.key), true);
        b.Add(k + "same-to-pstn", YesNo(cfg.connection.SamePstn(ch)));
    }
    b.Add("connection-word", Hex32(cfg.connection.value));
    b.Add("apn", Text(cfg.apn));
    b.Add("apn-user-name", Text(cfg.apnUserName));
    b.Add("apn-password", Text(cfg.apnPassword), true);
    b.Add("heartbeat", YesNo(cfg.control.Heartbeat()));
    b.Add("heartbeat-period", Num(cfg.control.HeartbeatPeriod()));
    b.Add("heartbeat-event-id.enabled", YesNo(cfg.heartbeatEventEnabled));
    b.Add("heartbeat-event-id", Text(cfg.heartbeatEventId));

    b.Page("Inputs");
    for (int i = 0; i < kInputCount; ++i) {
        const tInput& in = cfg.inputs[static_cast<std::size_t>(i)];
        const std::string k = "input" + Num(i + 1) + ".";
        b.Add(k + "function", in.function == 0   ? "not used"
                              : in.function == 1 ? "contact-id"
                              : in.function == 2 ? "sms"
                                                 : Num(in.function));
        b.Add(k + "contact", in.contactType == 1 ? "NC" : "NO");
        b.Add(k + "sensitivity-ms", Num(in.sensitivityMs));
        b.Add(k + "no-reaction-s", Num(in.noReactionSeconds));
        b.Add(k + "max-violations", Num(in.maxViolations));
        b.Add(k + "restore", YesNo(in.restore));
        b.Add(k + "24-hour", YesNo(in.hours24));
        std::string event;
        if (in.eventIndex >= 0 && static_cast<std::size_t>(in.eventIndex) < ctx.catalogue.size()) {
            const TCIDDescription& d = ctx.catalogue[static_cast<std::size_t>(in.eventIndex)];
            event =
                d.key + " " +
                Quote(config::Utf16ToUtf8(AnsiToWideByTable(d.displayName, ctx.catalogueTable)));
        } else {
            event = "bytes " + Hex(in.keptEvent);
        }
        b.Add(k + "event", event);
        b.Add(k + "group", Num(in.groupIndex));
        b.Add(k + "zone", Num(in.zoneIndex));
        b.Add(k + "sms-text", Text(in.smsText));
    }

    b.Page("Outputs");
    for (int o = 0; o < kOutputCount; ++o) {
        const tOutput& out_ = cfg.outputs[static_cast<std::size_t>(o)];
        const std::string k = "output" + Num(o + 1) + ".";
        b.Add(k + "function", Num(out_.flags & outputbits::kFunctionMask));
        b.Add(k + "pulse", YesNo(out_.flags & outputbits::kPulse));
        b.Add(k + "inversion", YesNo(out_.flags & outputbits::kInversion));
        b.Add(k + "pulse-length-s", Num(out_.duration));
    }

    b.Page("Outputs control");
    for (int p = 0; p < kPgmPhoneCount; ++p) {
        const PgmPhoneRecord& r = cfg.pgmPhones[static_cast<std::size_t>(p)];
        std::string outs;
        for (int bit = 0; bit < 4; ++bit)
            if (r.mask & (0x80u >> bit)) outs += (outs.empty() ? "" : ",") + Num(bit + 1);
        std::string line = Text(r.phone) + " outputs " + (outs.empty() ? "none" : outs);
        // The bits below the four outputs are written as they are: shown when set.
        if (const std::uint8_t other = r.mask & 0x0Fu; other != 0) {
            char buf[24];
            std::snprintf(buf, sizeof buf, " other bits 0x%02X", other);
            line += buf;
        }
        b.Add("phone" + Num(p + 1), line);
    }

    b.Page("Security");
    b.Add("password-on-usb-connect", YesNo(cfg.control.UsbPassword()));
    b.Add("gprs-settings-protected", YesNo(cfg.control.GprsProtected()));
    b.Add("usb-password", Text(cfg.usbPassword), true);
    b.Add("owner-name", Text(cfg.ownerName));
    b.Add("magellan-pc-password", Text(cfg.magellanPassword), true);

    b.Page("GSM Modem");
    b.Add("sim-pin.enabled", YesNo(cfg.control.SimPinInUse()));
    b.Add("sim-pin", Text(cfg.simPin), true);
    b.Add("network", cfg.networkManual ? Text(cfg.networkCode) : "automatic");
    b.Add("modem-restart-hours", Num(cfg.control.RestartHours()));
    b.Add("tcp-statistics", YesNo(cfg.control.TcpStatistics()));
    b.Add("short-call-s", Num(cfg.smsPstn.ShortCallSeconds()));
    b.Add("periodic-test-days", Num(cfg.smsPstn.TestIntervalDays()));
    b.Add("answer-registered-only", YesNo(cfg.smsPstn.RegisteredOnly()));
    b.Add("limited-trouble-sms", YesNo(cfg.smsPstn.LimitedTroubleSms()));
    char kiss[32];
    std::snprintf(kiss, sizeof kiss, "%.2f", cfg.kissOffSeconds);
    b.Add("pstn-kiss-off-s", kiss);
    b.Add("control-word", Hex32(cfg.control.value));
    b.Add("sms-pstn-word", Hex32(cfg.smsPstn.value));

    b.Page("Advanced settings");
    for (int c = 1; c <= kItemCategoryCount; ++c) {
        b.Add(std::string(CategoryName(c)) + "s-in-use", Hex(cfg.panel.BuildInUseBitmap(c)));
        for (int i = 0; i < ItemCount(c); ++i)
            b.Add(std::string(CategoryName(c)) + Num(i + ItemFirstNumber(c)) + ".name",
                  Text(cfg.panel.Name(c, i)));
    }

    b.Page("Phrases");
    for (std::size_t i = 0; i < cfg.smsPhrases.size(); ++i)
        b.Add("sms-phrase" + Num(static_cast<long long>(i)), Text(cfg.smsPhrases[i]));
    for (std::size_t i = 0; i < cfg.unicodePhrases.size(); ++i)
        b.Add("phrase" + Num(static_cast<long long>(i)), Wide(cfg.unicodePhrases[i]));
    b.Add("help-text", Text(cfg.helpText));

    b.Page("Alarm server");
    const AlarmSettingsBlock& a = cfg.alarm;
    b.Add("technical-info", Num(a.technicalInfo));
    b.Add("event-log", Num(a.eventLog));
    b.Add("motion-detection", Num(a.motionDetection));
    b.Add("every-event", YesNo(a.everyEvent));
    b.Add("always-connected", YesNo(a.stayConnected));
    b.Add("ping", Num(a.pingIndex));
    b.Add("report-user-names", YesNo(a.reportUserNames));
    b.Add("report-zone-names", YesNo(a.reportZoneNames));
    b.Add("save-event-log", YesNo(a.saveEventLog));
    // Bytes the pages do not show are written back as the module reported them.
    b.Add("block", Hex(a.block));

    b.Page("Zone voice indexes");
    for (int z = 0; z < kZoneCount; ++z) {
        std::string row;
        for (std::uint16_t slot : cfg.zoneVoice.rows[static_cast<std::size_t>(z)])
            row += (row.empty() ? "" : " ") + Num(slot);
        b.Add("zone" + Num(z + 1), row);
    }
    return out;
}

std::string ShownValue(const DumpLine& line, bool showSecrets) {
    if (!line.secret || showSecrets || line.value == "\"\"") return line.value;
    return "\"********\"";
}

std::string FormatDump(const std::vector<DumpLine>& lines, bool showSecrets) {
    std::string out, page;
    for (const DumpLine& l : lines) {
        if (l.page != page) {
            page = l.page;
            out += "[" + page + "]\n";
        }
        out += l.key + " = " + ShownValue(l, showSecrets) + "\n";
    }
    return out;
}

std::vector<DumpDifference> DiffDumps(const std::vector<DumpLine>& a,
                                      const std::vector<DumpLine>& b, bool showSecrets) {
    std::map<std::pair<std::string, std::string>, const DumpLine*> byKey;
    for (const DumpLine& l : b) byKey[{l.page, l.key}] = &l;
    std::vector<DumpDifference> out;
    for (const DumpLine& l : a) {
        auto it = byKey.find({l.page, l.key});
        if (it == byKey.end()) {
            out.push_back({l.page, l.key, ShownValue(l, showSecrets), "(none)"});
            continue;
        }
        const DumpLine& r = *it->second;
        byKey.erase(it);
        if (l.value == r.value) continue;
        std::string va = ShownValue(l, showSecrets), vb = ShownValue(r, showSecrets);
        if (va == vb) vb += " (differs)";
        out.push_back({l.page, l.key, va, vb});
    }
    for (const DumpLine& r : b)
        if (byKey.count({r.page, r.key}))
            out.push_back({r.page, r.key, "(none)", ShownValue(r, showSecrets)});
    return out;
}

}  // namespace krd5::cli
