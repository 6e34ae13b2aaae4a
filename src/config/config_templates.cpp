/*
 * Reads and writes the two kinds of template. A configuration template is a list of keys built
 * from one table, TemplateKeys, in which each field says how its key is written from a
 * configuration and how its value is applied back; groups are written in table order and applied
 * in the order of their applyStep. A recorded template holds the send plan of every setting as
 * records. It is loaded by replaying those records as module reports through a TKRD2 link bound to
 * the configuration. A configuration load works on a copy and keeps it only when every key
 * applied. The file's extension picks the kind.
 */
#include "config/config_templates.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "config/link_binding.h"
#include "config/page_rules.h"
#include "config/value_rules.h"
#include "config/write_plan.h"
#include "link/files.h"
#include "link/payloads.h"
#include "link/secrets.h"
#include "link/timer_service.h"
#include "link/tkrd2.h"

namespace krd5::config {

namespace {

// Phone numbers read from a template are cut to this many characters.
constexpr std::size_t kTemplatePhoneWidth = 15;

std::string Lower(std::string_view s) {
    std::string o;
    for (char c : s) o.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return o;
}

// Keeps at most n bytes: a 17-character number with n = 15 keeps its first 15.
std::string Cut(std::string s, std::size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

std::string Num(std::int64_t v) {
    return std::to_string(v);
}

// A value the configuration cannot take (an integer missing or not one, a bad hex digit) stops
// the load; key names the template key.
struct ApplyFailure : std::runtime_error {
    // An empty key comes from IntValue, which does not know its key; ApplyKeys fills in the name
    // of the key being applied.
    explicit ApplyFailure(std::string k = {})
        : std::runtime_error("template value"), key(std::move(k)) {}
    std::string key;
};

std::int64_t IntValue(const std::string& value) {
    auto v = ParseTemplateInt(value);
    if (!v) throw ApplyFailure();
    return *v;
}

// A value that does not parse throws with this key's name.
std::int64_t Int(const TemplateKeyList& keys, const std::string& key) {
    auto v = ParseTemplateInt(keys.value(key));
    if (!v) throw ApplyFailure(key);
    return *v;
}

// Magellan is written as "paradox"; any mode but Advanced and Magellan is written as communicator.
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

// Case-insensitive; any unknown word gives Communicator, so this key never stops a load.
WorkMode WorkModeOfWord(const std::string& word) {
    const std::string mode = Lower(word);
    return mode == "advanced"  ? WorkMode::Advanced
           : mode == "paradox" ? WorkMode::Magellan
                               : WorkMode::Communicator;
}

}  // namespace

// Only ".mpf", in any case, is recorded; any other extension, or none, is a configuration
// template.
TemplateKind KindForFileName(const std::filesystem::path& file) {
    return Lower(file.extension().string()) == ".mpf" ? TemplateKind::Recorded
                                                      : TemplateKind::Configuration;
}

std::string FormatKissOff(double seconds, char decimalSeparator) {
    // Fifteen significant digits, as the program always wrote floating-point values.
    char buf[64];
    // General format with 15 significant digits: 0.8 gives "0.8", 1.25 gives "1.25".
    auto res = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::general, 15);
    std::string s(buf, res.ptr);
    // With ',' as the separator, 0.8 is written "0,8".
    std::replace(s.begin(), s.end(), '.', decimalSeparator);
    return s;
}

std::optional<double> ParseKissOff(const std::string& text) {
    std::string s = text;
    // Either separator is accepted: "0,8" and "0.8" both give 0.8.
    std::replace(s.begin(), s.end(), ',', '.');
    // Only spaces are trimmed; a blank text gives nothing.
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::nullopt;
    s = s.substr(b);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    double v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // The rest must be a number and nothing else: "0.8s" gives nothing.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// ---------------------------------------------------------------- configuration template

namespace {

// What each key writer reads.
struct WriteArgs {
    const ModuleConfiguration& cfg;
    const ConfigContext& ctx;
    const std::string& languageName;
    char decimalSeparator;
};

// What each key applier changes; keys lets one field read the keys of its neighbours, as
// ApplyInput and ApplyOutput do.
struct ApplyArgs {
    ModuleConfiguration& cfg;
    const TemplateKeyList& keys;
    const ConfigContext& ctx;
};

using KeyWriter = std::string (*)(const WriteArgs&, int n);
using KeyApplier = void (*)(ApplyArgs&, const std::string& value, int n);

// One key of the configuration template: the key itself, or with count > 0 one key per n (the
// name with n appended).
struct TemplateKeyField {
    const char* name;
    int count;
    KeyWriter write;
    KeyApplier apply;         // nullptr: written, never read (or read by another field)
    // With first 15 and count 4, SMSPhrase writes and applies the keys SMSPhrase15 to SMSPhrase18
    // with n = 15..18.
    int first = 0;            // the number of the first key
    bool untilEmpty = false;  // read with n = 0, 1, 2 ... until the first empty value
};

// The SMS phrases 15 to 18, which no page edits, travel in the template.
constexpr int kKeptSmsPhraseFirst = 15;

// Keys that follow each other in the file: for n = 0, 1, ... every field that has an n-th key in
// turn. Groups are written in table order and applied in the order of their step of the load.
struct TemplateKeyGroup {
    // Lower steps are applied first; equal steps keep table order, since ApplyKeys sorts stably.
    int applyStep;
    std::vector<TemplateKeyField> fields;
};

// Split with SplitFirst at ':'; the first part goes to AddressText and what is left of rest to
// PortText.
void SplitConnection(GprsChannel& ch, const std::string& text) {
    std::string rest = text;
    ch.address = AddressText(SplitFirst(rest, ":"));
    ch.port = PortText(rest);
}

// A value outside the list becomes -1: 5 with count 5 gives -1.
int ListIndexOrNone(std::int64_t v, int count) {
    return (v >= 0 && v < count) ? static_cast<int>(v) : -1;
}

// Built again for each key, so each of an input's six keys is written from the same record.
InputWire InputOf(const WriteArgs& w, int n) {
    return BuildInput(w.cfg.inputs[n], n, w.ctx.catalogue);
}

void ApplyConnectionWord(ApplyArgs& a, const std::string& value) {
    ModuleConfiguration& c = a.cfg;
    auto v = ParseTemplateInt(value);
    if (!v) throw ApplyFailure();
    // The value is cut to 32 bits for the word's fields.
    const ConnectionWord file{static_cast<std::uint32_t>(*v)};
    // Channel 1 only knows used or not used; channel 2 takes its mode from the word.
    SetChannelMode(c, 0,
                   file.Channel1Used() ? ConnectionWord::Channel2Mode::Used
                                       : ConnectionWord::Channel2Mode::NotUsed);
    SetChannelMode(c, 1, file.Channel2());
    // A number from 1 to the list's length selects that entry, anything else the first one.
    const int count = ProtocolListCount(c.firmware);
    for (int ch = 0; ch < 2; ++ch) {
        c.connection.SetProtocolIndex(ch, file.ProtocolIndex(ch, count));
        c.connection.SetUdp(ch, file.Udp(ch));
        c.connection.SetKeyInUse(ch, file.KeyInUse(ch));
        // The "Put same to PSTN" boxes take the file's bits only where the pages show them.
        if (c.firmware.AtLeast(150, "m")) c.connection.SetSamePstn(ch, file.SamePstn(ch));
    }
}

void ApplyControlWord(ApplyArgs& a, const std::string& value) {
    ModuleConfiguration& c = a.cfg;
    auto v = ParseTemplateInt(value);
    if (!v) throw ApplyFailure();
    const ModuleControlWord file{static_cast<std::uint32_t>(*v)};
    // All five control settings come from the one word; the heartbeat period goes through
    // CorrectHeartbeatPeriod first.
    SetUsbPasswordInUse(c.control, file.UsbPassword());
    c.control.SetHeartbeat(file.Heartbeat());
    c.control.SetHeartbeatPeriod(CorrectHeartbeatPeriod(file.HeartbeatPeriod()));
    c.control.SetRestartHours(file.RestartHours());
    c.control.SetTcpStatistics(file.TcpStatistics());
}

void ApplySmsPstnWord(ApplyArgs& a, const std::string& value) {
    ModuleConfiguration& c = a.cfg;
    auto v = ParseTemplateInt(value);
    if (!v) throw ApplyFailure();
    const SmsPstnWord file{static_cast<std::uint32_t>(*v)};
    // The three SMS/PSTN settings come from the one word.
    c.smsPstn.SetTestIntervalDays(file.TestIntervalDays());
    c.smsPstn.SetShortCallSeconds(file.ShortCallSeconds());
    c.smsPstn.SetRegisteredOnly(file.RegisteredOnly());
}

// An input's six keys, applied together as the input's record, then shown as a module report.
void ApplyInput(ApplyArgs& a, int n) {
    const TemplateKeyList& keys = a.keys;
    // Each field of the record takes the low byte of its key's value: the bits the controls show.
    krd5::InputSetting record;
    record.index = n;
    record.flags = static_cast<std::uint8_t>(Int(keys, "InputSettingsCR" + Num(n)));
    // Violations is clamped to 0..1: 7 gives 1.
    record.maxViolations =
        static_cast<std::uint8_t>(std::clamp<std::int64_t>(Int(keys, "Violations" + Num(n)), 0, 1));
    // Sensivity counts units of kSensitivityUnitMs; it is clamped to the allowed range in those
    // units and then multiplied back to milliseconds.
    record.sensitivityMs =
        static_cast<int>(std::clamp<std::int64_t>(
            Int(keys, "Sensivity" + Num(n)), kSensitivityMinMs / inputsetting::kSensitivityUnitMs,
            kSensitivityMaxMs / inputsetting::kSensitivityUnitMs)) *
        inputsetting::kSensitivityUnitMs;
    record.noReactionSeconds = CorrectNoReaction(Int(keys, "NoSenseInterval" + Num(n)));
    // A tab-separated list; exactly cidevent::kLength numbers are taken from its front, and a
    // missing or non-numeric one stops the load.
    std::string cid = keys.value("CID" + Num(n));
    for (std::size_t i = 0; i < cidevent::kLength; ++i) {
        auto v = ParseTemplateInt(SplitFirst(cid, "\t"));
        if (!v) throw ApplyFailure();
        record.event.push_back(static_cast<std::uint8_t>(*v));
    }
    // The record is encoded and shown as if the module had reported it, so the same rules apply as
    // to a read from the module.
    const tduomenys rec = EncodeInputSetting(record);
    a.cfg.inputs[n].smsText = InputSmsText(keys.value("InputSMSPhrase" + Num(n)));
    ShowInput(a.cfg.inputs[n], n, rec, a.ctx.catalogue);
}

void ApplyOutput(ApplyArgs& a, int n) {
    const std::int64_t flags = Int(a.keys, "OutputSettingsCR" + Num(n));
    const std::uint16_t length = CorrectDuration(Int(a.keys, "ImpLength" + Num(n)));
    // The function code is the masked part of the flags.
    const int code = static_cast<int>(flags & outputbits::kFunctionMask);
    // A function the list does not offer is not shown: the output stays as it was.
    if (!OutputCodeOffered(code, a.cfg.firmware.AtLeast(150))) return;
    tOutput& o = a.cfg.outputs[n];
    // Only the function, pulse and inversion bits are kept from the file.
    o.flags = static_cast<std::uint8_t>(
        flags & (outputbits::kFunctionMask | outputbits::kPulse | outputbits::kInversion));
    o.duration = length;
    SetOutputFunction(a.cfg, n, code);  // the function's rules: "Pulse" for 1-3, not for 6
}

std::string WriteItem(const WriteArgs& w, int category, int n) {
    return w.cfg.panel.Name(category, n);
}
template <int Category>
void ApplyItem(ApplyArgs& a, const std::string& value, int n) {
    a.cfg.panel.Name(Category, n) = value;
}

// The keys of a configuration template, in file order; each says how it is written and how it is
// applied.
const std::vector<TemplateKeyGroup>& TemplateKeys() {
    // Built once, on first use.
    static const std::vector<TemplateKeyGroup> table = {
        {0,
         {{"Language", 0, [](const WriteArgs& w, int) { return w.languageName; },
           nullptr /* chosen before the rest is applied */},
          {"Loader_Version", 0,
           [](const WriteArgs&, int) { return std::string(kLoaderVersionText); }, nullptr}}},
        {30,
         {{"ConnectionString1", 0,
           [](const WriteArgs& w, int) { return ConnectionText(w.cfg.channels[0]); },
           [](ApplyArgs& a, const std::string& v, int) { SplitConnection(a.cfg.channels[0], v); }},
          {"ConnectionString2", 0,
           [](const WriteArgs& w, int) { return ConnectionText(w.cfg.channels[1]); },
           [](ApplyArgs& a, const std::string& v, int) {
               SplitConnection(a.cfg.channels[1], v);
           }}}},
        {40,
         {{"APN", 0, [](const WriteArgs& w, int) { return w.cfg.apn; },
           [](ApplyArgs& a, const std::string& v, int) { a.cfg.apn = v; }},
          {"UserName", 0, [](const WriteArgs& w, int) { return w.cfg.apnUserName; },
           [](ApplyArgs& a, const std::string& v, int) { a.cfg.apnUserName = v; }},
          // Written empty while the module reports its GPRS settings locked.
          {"Password", 0,
           [](const WriteArgs& w, int) {
               return w.ctx.link.locked ? std::string() : w.cfg.apnPassword;
           },
           [](ApplyArgs& a, const std::string& v, int) { a.cfg.apnPassword = v; }},
          {"USBPass", 0, [](const WriteArgs& w, int) { return w.cfg.usbPassword; },
           [](ApplyArgs& a, const std::string& v, int) { a.cfg.usbPassword = v; }},
          {"ReserveAccount1", 0, [](const WriteArgs& w, int) { return w.cfg.channels[1].account; },
           [](ApplyArgs& a, const std::string& v, int) { a.cfg.channels[1].account = v; }},
          {"ReserveAccount2", 0, [](const WriteArgs& w, int) { return w.cfg.channels[0].account; },
           [](ApplyArgs& a, const std::string& v, int) { a.cfg.channels[0].account = v; }},
          {"OwnerName", 0, [](const WriteArgs& w, int) { return w.cfg.ownerName; },
           [](ApplyArgs& a, const std::string& v, int) { a.cfg.ownerName = v; }},
          {"AccessPIN", 0, [](const WriteArgs& w, int) { return w.cfg.accessPin; },
           [](ApplyArgs& a, const std::string& v, int) { a.cfg.accessPin = PinDigits(v); }}}},
        {50,
         {{"CR", 0, [](const WriteArgs& w, int) { return Num(ConnectionWordForWrite(w.cfg)); },
           [](ApplyArgs& a, const std::string& v, int) { ApplyConnectionWord(a, v); }}}},
        {60,
         {{"KRD2CR", 0,
           [](const WriteArgs& w, int) {
               // Only the bits in kTemplateMask are written.
               return Num(w.cfg.control.value & ModuleControlWord::kTemplateMask);
           },
           [](ApplyArgs& a, const std::string& v, int) { ApplyControlWord(a, v); }}}},
        {70,
         {{"EncryptionKey1", 0, [](const WriteArgs& w, int) { return w.cfg.channels[0].key; },
           [](ApplyArgs& a, const std::string& v, int) { a.cfg.channels[0].key = v; }},
          {"EncryptionKey2", 0, [](const WriteArgs& w, int) { return w.cfg.channels[1].key; },
           [](ApplyArgs& a, const std::string& v, int) { a.cfg.channels[1].key = v; }}}},
        // A user without a number is written with no flags.
        {71,
         {{"PnCR", kUserCount,
           [](const WriteArgs& w, int n) {
               const UserRecord& u = w.cfg.users[n];
               return Num(u.phone.empty() ? 0 : u.flags1);
           },
           [](ApplyArgs& a, const std::string& v, int n) {
               // The value is cut to its low byte.
               a.cfg.users[n].flags1 = static_cast<std::uint8_t>(IntValue(v));
           }},
          {"PnAddCR", kUserCount,
           [](const WriteArgs& w, int n) {
               const UserRecord& u = w.cfg.users[n];
               return Num(u.phone.empty() ? 0 : u.flags2);
           },
           [](ApplyArgs& a, const std::string& v, int n) {
               a.cfg.users[n].flags2 = static_cast<std::uint8_t>(IntValue(v));
               // Within a user's row the keys are applied PnCR, PnAddCR, PhoneNr, so
               // NormalisePhoneType sees both flag bytes but not yet the new number.
               NormalisePhoneType(a.cfg.users[n]);
           }},
          {"PhoneNr", kUserCount, [](const WriteArgs& w, int n) { return w.cfg.users[n].phone; },
           [](ApplyArgs& a, const std::string& v, int n) {
               a.cfg.users[n].phone = Cut(v, kTemplatePhoneWidth);
           }}}},
        {80,
         {{"SMSPSTNCR", 0,
           [](const WriteArgs& w, int) {
               return Num(w.cfg.smsPstn.value & SmsPstnWord::kTemplateMask);
           },
           [](ApplyArgs& a, const std::string& v, int) { ApplySmsPstnWord(a, v); }}}},
        // An input's keys are applied together (by the first of them), after the work mode.
        {110,
         {{"InputSettingsCR", kInputCount,
           [](const WriteArgs& w, int n) { return Num(InputOf(w, n).flags); },
           [](ApplyArgs& a, const std::string&, int n) { ApplyInput(a, n); }},
          {"Sensivity", kInputCount,
           [](const WriteArgs& w, int n) { return Num(InputOf(w, n).sensitivity100); }, nullptr},
          {"Violations", kInputCount,
           [](const WriteArgs& w, int n) { return Num(InputOf(w, n).maxViolations); }, nullptr},
          {"NoSenseInterval", kInputCount,
           [](const WriteArgs& w, int n) { return Num(InputOf(w, n).noReactionSeconds); }, nullptr},
          {"CID", kInputCount,
           [](const WriteArgs& w, int n) {
               // Each event byte is followed by a tab, so the value ends in a tab ("1\t2\t..."),
               // the form ApplyInput splits.
               std::string cid;
               for (std::uint8_t b : InputOf(w, n).event) cid += Num(b) + "\t";
               return cid;
           },
           nullptr},
          {"InputSMSPhrase", kInputCount,
           [](const WriteArgs& w, int n) { return w.cfg.inputs[n].smsText; }, nullptr}}},
        {111,
         {{"OutputSettingsCR", kOutputCount,
           [](const WriteArgs& w, int n) { return Num(BuildOutput(w.cfg.outputs[n]).flags); },
           [](ApplyArgs& a, const std::string&, int n) { ApplyOutput(a, n); }},
          {"ImpLength", kOutputCount,
           [](const WriteArgs& w, int n) { return Num(BuildOutput(w.cfg.outputs[n]).duration); },
           nullptr}}},
        {0,
         {{"AdditionalSMS", 2, [](const WriteArgs& w, int n) { return w.cfg.additionalSms[n]; },
           nullptr}}},
        {90,
         {{"PGMPnCR", kPgmPhoneCount,
           [](const WriteArgs& w, int n) { return Num(w.cfg.pgmPhones[n].mask); },
           [](ApplyArgs& a, const std::string& v, int n) {
               // The value is cut to its low byte.
               a.cfg.pgmPhones[n].mask = static_cast<std::uint8_t>(IntValue(v));
           }},
          {"PGMPhonenumber", kPgmPhoneCount,
           [](const WriteArgs& w, int n) { return w.cfg.pgmPhones[n].phone; },
           [](ApplyArgs& a, const std::string& v, int n) {
               a.cfg.pgmPhones[n].phone = Cut(v, kTemplatePhoneWidth);
           }}}},
        // For n = 0..63: Zone and User; Module and Pgm below 16; Partition below 8.
        {91,
         {{"Zone", 64, [](const WriteArgs& w, int n) { return WriteItem(w, 1, n); }, &ApplyItem<1>},
          {"User", 64, [](const WriteArgs& w, int n) { return WriteItem(w, 3, n); }, &ApplyItem<3>},
          {"Module", 16, [](const WriteArgs& w, int n) { return WriteItem(w, 2, n); },
           &ApplyItem<2>},
          {"Pgm", 16, [](const WriteArgs& w, int n) { return WriteItem(w, 5, n); }, &ApplyItem<5>},
          {"Partition", 8, [](const WriteArgs& w, int n) { return WriteItem(w, 4, n); },
           &ApplyItem<4>}}},
        {92,
         {{"SMSPhrase", 4, [](const WriteArgs& w, int n) { return w.cfg.smsPhrases[n]; },
           [](ApplyArgs& a, const std::string& v, int n) { a.cfg.smsPhrases[n] = v; },
           kKeptSmsPhraseFirst}}},
        {93,
         {{"Help_Text", 0, [](const WriteArgs& w, int) { return w.cfg.helpText; },
           [](ApplyArgs& a, const std::string& v, int) { a.cfg.helpText = v; }}}},
        // The box is applied after the event ID: clearing it puts "602" back.
        {95,
         {{"HeartBeat_Event_ID_CB", 0,
           [](const WriteArgs& w, int) { return FormatTemplateBool(w.cfg.heartbeatEventEnabled); },
           [](ApplyArgs& a, const std::string& v, int) {
               SetHeartbeatEventEnabled(a.cfg, ParseTemplateBool(v));
           }}}},
        {94,
         {{"HeartBeat_Event_ID", 0, [](const WriteArgs& w, int) { return w.cfg.heartbeatEventId; },
           [](ApplyArgs& a, const std::string& v, int) { a.cfg.heartbeatEventId = v; }}}},
        {100,
         {{"WorkMode", 0, [](const WriteArgs& w, int) { return WorkModeWord(w.cfg.workMode); },
           [](ApplyArgs& a, const std::string& v, int) {
               // Step 100 comes before the inputs (110) and outputs (111), so their keys are shown
               // under the template's work mode.
               ChangeWorkMode(a.cfg, WorkModeOfWord(v), a.ctx.catalogue);
           }}}},
        {120,
         {{"SIM_PIN_CB", 0,
           [](const WriteArgs& w, int) { return FormatTemplateBool(w.cfg.control.SimPinInUse()); },
           [](ApplyArgs& a, const std::string& v, int) {
               a.cfg.control.SetSimPinInUse(ParseTemplateBool(v));
           }},
          {"SIM_PIN", 0, [](const WriteArgs& w, int) { return w.cfg.simPin; },
           [](ApplyArgs& a, const std::string& v, int) { a.cfg.simPin = PinDigits(v); }},
          {"Limited_Trouble_SMS", 0,
           [](const WriteArgs& w, int) {
               return FormatTemplateBool(w.cfg.smsPstn.LimitedTroubleSms());
           },
           [](ApplyArgs& a, const std::string& v, int) {
               a.cfg.smsPstn.SetLimitedTroubleSms(ParseTemplateBool(v));
           }},
          // An unparsable value gives 0.8 s.
          {"KISS_OFF", 0,
           [](const WriteArgs& w, int) {
               return FormatKissOff(w.cfg.kissOffSeconds, w.decimalSeparator);
           },
           [](ApplyArgs& a, const std::string& v, int) {
               a.cfg.kissOffSeconds = CorrectKissOff(ParseKissOff(v).value_or(kKissOffMinSeconds));
           }}}},
        // Read in turn until the first empty value; each row is handed over as a module report
        // (a bad hex digit stops the load).
        {130,
         {{"ZoneVoiceData", kZoneCount,
           [](const WriteArgs& w, int n) {
               // One hex row per zone.
               return BytesToHex(ZoneVoiceRecord(w.cfg.zoneVoice, n));
           },
           [](ApplyArgs& a, const std::string& v, int) {
               // The row number is not passed on; ApplyZoneVoiceRecord gets only the decoded
               // bytes.
               ApplyZoneVoiceRecord(a.cfg.zoneVoice, HexToBytes(v));
           },
           0, true}}},
        {140,
         {{"AS_every_event", 0,
           [](const WriteArgs& w, int) { return FormatTemplateBool(w.cfg.alarm.everyEvent); },
           [](ApplyArgs& a, const std::string& v, int) {
               a.cfg.alarm.everyEvent = ParseTemplateBool(v);
           }},
          {"AS_always_connect_to_as", 0,
           [](const WriteArgs& w, int) { return FormatTemplateBool(w.cfg.alarm.stayConnected); },
           [](ApplyArgs& a, const std::string& v, int) {
               a.cfg.alarm.stayConnected = ParseTemplateBool(v);
           }},
          {"AS_technical_info", 0,
           [](const WriteArgs& w, int) { return Num(w.cfg.alarm.technicalInfo); },
           [](ApplyArgs& a, const std::string& v, int) {
               // An index outside the period list becomes -1.
               a.cfg.alarm.technicalInfo = ListIndexOrNone(IntValue(v), kPeriodItemCount);
           }},
          {"AS_event_log", 0, [](const WriteArgs& w, int) { return Num(w.cfg.alarm.eventLog); },
           [](ApplyArgs& a, const std::string& v, int) {
               a.cfg.alarm.eventLog = ListIndexOrNone(IntValue(v), kPeriodItemCount);
           }},
          {"AS_motion_detection", 0,
           [](const WriteArgs& w, int) { return Num(w.cfg.alarm.motionDetection); },
           [](ApplyArgs& a, const std::string& v, int) {
               a.cfg.alarm.motionDetection = ListIndexOrNone(IntValue(v), kPeriodItemCount);
           }},
          {"AS_report_user_names", 0,
           [](const WriteArgs& w, int) { return FormatTemplateBool(w.cfg.alarm.reportUserNames); },
           [](ApplyArgs& a, const std::string& v, int) {
               a.cfg.alarm.reportUserNames = ParseTemplateBool(v);
           }},
          {"AS_report_zone_names", 0,
           [](const WriteArgs& w, int) { return FormatTemplateBool(w.cfg.alarm.reportZoneNames); },
           [](ApplyArgs& a, const std::string& v, int) {
               a.cfg.alarm.reportZoneNames = ParseTemplateBool(v);
           }},
          // The last of the alarm-server keys: the register box follows the settings.
          {"AS_save_event_log", 0,
           [](const WriteArgs& w, int) { return FormatTemplateBool(w.cfg.alarm.saveEventLog); },
           [](ApplyArgs& a, const std::string& v, int) {
               a.cfg.alarm.saveEventLog = ParseTemplateBool(v);
               UpdateRegisterRequest(a.cfg.alarm);
           }},
          {"Magellan911", 0, [](const WriteArgs& w, int) { return w.cfg.magellanPassword; },
           [](ApplyArgs& a, const std::string& v, int) {
               a.cfg.magellanPassword = MagellanPasswordText(v);
           }}}},
    };
    return table;
}

// A counted field appends n: "PhoneNr" with n 3 gives "PhoneNr3"; a plain field keeps its name.
std::string KeyName(const TemplateKeyField& f, int n) {
    return f.count > 0 ? f.name + Num(n) : std::string(f.name);
}

// Every key of a group in file order: for each row, the fields that have that row.
template <typename F>
void ForEachKey(const TemplateKeyGroup& g, F f) {
    // A group has as many rows as its longest field; a group of plain fields has one row.
    int rows = 1;
    for (const TemplateKeyField& field : g.fields) rows = std::max(rows, field.count);
    for (int row = 0; row < rows; ++row)
        for (const TemplateKeyField& field : g.fields)
            if (row < std::max(field.count, 1)) f(field, field.first + row);
}

void ApplyKeys(ModuleConfiguration& c, const TemplateKeyList& keys, const ConfigContext& ctx) {
    std::vector<const TemplateKeyGroup*> order;
    for (const TemplateKeyGroup& g : TemplateKeys()) order.push_back(&g);
    // Sorts stably, so groups with the same step, such as the two at step 0, stay in table order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return a->applyStep < b->applyStep; });
    ApplyArgs args{c, keys, ctx};
    for (const TemplateKeyGroup* g : order) {
        // An ApplyFailure without a key gets the name of the key being applied, and a HexError
        // from a zone voice row becomes an ApplyFailure for that key, so the caller always gets a
        // key name.
        auto apply = [&](const TemplateKeyField& field, const std::string& key, int n) {
            try {
                field.apply(args, keys.value(key), n);
            } catch (const ApplyFailure& e) {
                throw ApplyFailure(e.key.empty() ? key : e.key);
            } catch (const HexError&) {
                throw ApplyFailure(key);
            }
        };
        ForEachKey(*g, [&](const TemplateKeyField& field, int n) {
            // The fixed-count fields are applied first, then the group's until-empty fields.
            if (field.apply && !field.untilEmpty) apply(field, KeyName(field, n), n);
        });
        for (const TemplateKeyField& field : g->fields) {
            if (!field.apply || !field.untilEmpty) continue;
            // Reads from first up to the first empty value: with ZoneVoiceData0..2 set and
            // ZoneVoiceData3 empty, three rows are applied.
            for (int n = field.first; !keys.value(KeyName(field, n)).empty(); ++n)
                apply(field, KeyName(field, n), n);
        }
    }
}

}  // namespace

TemplateKeyList BuildConfigurationTemplate(const ModuleConfiguration& cfg, const ConfigContext& ctx,
                                           const std::string& languageName, char decimalSeparator) {
    TemplateKeyList k;
    const WriteArgs args{cfg, ctx, languageName, decimalSeparator};
    // Every key is written, whether it has an applier or not, in table order, which is file order.
    for (const TemplateKeyGroup& g : TemplateKeys())
        ForEachKey(g, [&](const TemplateKeyField& field, int n) {
            k.add(KeyName(field, n), field.write(args, n));
        });
    return k;
}

TemplateOutcome ApplyConfigurationTemplate(ModuleConfiguration& cfg, const TemplateKeyList& keys,
                                           const ConfigContext& ctx,
                                           const std::vector<std::string>& languageNames,
                                           const std::string& fileName) {
    TemplateOutcome out;
    // The Language value is matched as a case-insensitive part of the known names and the first
    // match wins: "eng" matches "English". An empty or unmatched value fails before any key is
    // applied.
    std::string wanted = keys.value("Language");
    std::string lowered = Lower(wanted);
    for (std::size_t i = 0; i < languageNames.size() && !lowered.empty(); ++i)
        if (Lower(languageNames[i]).find(lowered) != std::string::npos) {
            out.languageIndex = static_cast<int>(i);
            break;
        }
    if (out.languageIndex < 0) {
        out.error = {ErrorKind::UnknownLanguage, wanted};
        out.messageText = out.error.FixedText();
        return out;
    }
    // Keys are applied to a copy; cfg is replaced only when every key applied.
    ModuleConfiguration work = cfg;
    // The copy's firmware is set from the link facts first, since appliers such as
    // ApplyConnectionWord and ApplyOutput check it.
    work.firmware = FirmwareForOpenedTemplate(ctx.link);
    try {
        ApplyKeys(work, keys, ctx);
    } catch (const ApplyFailure& e) {
        out.error = {ErrorKind::BadValue, e.key};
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

namespace {
// The send run as a recording; the plan's error when it cannot be built.
SavedTemplate Record(ModuleConfiguration& cfg, const ConfigContext& ctx) {
    // A copy of the context is marked as recording, so the caller's context stays as it was.
    ConfigContext recording = ctx;
    recording.link.recording = true;
    PlanResult r = SendAllSettings(cfg, recording);
    // A plan that cannot be built gives no bytes, only its error.
    if (!r.ok()) return {std::nullopt, r.error.error};
    return {RecordPlan(*r.plan), {}};
}
}  // namespace

std::optional<tduomenys> RecordConfiguration(ModuleConfiguration& cfg, const ConfigContext& ctx) {
    return Record(cfg, ctx).bytes;
}

void ReplayRecords(ModuleConfiguration& cfg, const std::vector<TemplateRecord>& records,
                   const ConfigContext& ctx) {
    // Records are replayed onto a copy with its firmware taken from the link facts.
    ModuleConfiguration work = cfg;
    work.firmware = FirmwareForOpenedTemplate(ctx.link);
    VirtualClock clock;
    // A TKRD2 link on a virtual clock, with no module behind it; each record is handed to it as a
    // response report, and the bound handlers store the settings in work.
    TKRD2 link(clock);
    BindReportHandlers(link, work, ctx);
    for (const TemplateRecord& r : records) {
        // A module information record is not a report: it sets the module type and firmware
        // version and ApplyModuleKind, so the records after it are read for that kind of module.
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
    // The handlers were bound to work, so they are unbound before work is moved into cfg.
    UnbindReportHandlers(link);
    cfg = std::move(work);
}

// ---------------------------------------------------------------- whole files

SavedTemplate SaveTemplateBytes(TemplateKind kind, ModuleConfiguration& cfg,
                                const ConfigContext& ctx, const std::string& languageName,
                                char decimalSeparator) {
    if (kind == TemplateKind::Recorded) {
        SavedTemplate recorded = Record(cfg, ctx);
        // Only a successful recording is encoded; a failure passes on with its error.
        if (recorded)
            recorded.bytes = EncodeRecordedTemplate(*recorded, Secrets().recordedTemplateKey);
        return recorded;
    }
    auto bytes = EncodeConfigurationTemplate(
        BuildConfigurationTemplate(cfg, ctx, languageName, decimalSeparator),
        Secrets().templatePassPhrase);
    // An encoding that gives nothing is reported as CannotWrite.
    if (!bytes) return {std::nullopt, {ErrorKind::CannotWrite, "cipher unavailable"}};
    return {std::move(bytes), {}};
}

TemplateOutcome LoadTemplateBytes(TemplateKind kind, ModuleConfiguration& cfg,
                                  const std::optional<tduomenys>& file, const ConfigContext& ctx,
                                  const std::vector<std::string>& languageNames,
                                  const std::string& fileName) {
    TemplateOutcome out;
    if (kind == TemplateKind::Recorded) {
        if (!file) {  // no message of its own
            out.error = {ErrorKind::MissingFile, fileName};
            return out;
        }
        RecordedTemplateContents contents =
            DecodeRecordedTemplate(*file, Secrets().recordedTemplateKey);
        // Each decoding failure becomes its own error; only Corrupted also sets a message text.
        switch (contents.error) {
            case RecordedTemplateError::None:
                break;
            case RecordedTemplateError::Corrupted:
                out.error = {ErrorKind::CorruptedFile, fileName};
                out.messageText = out.error.FixedText();
                return out;
            case RecordedTemplateError::TooShort:
                out.error = {ErrorKind::DamagedFile, "too short for a recorded template"};
                return out;
            case RecordedTemplateError::LengthMismatch:
                out.error = {ErrorKind::DamagedFile, "its length does not match its header"};
                return out;
            case RecordedTemplateError::BadPadding:
                out.error = {ErrorKind::DamagedFile, "its padding is damaged"};
                return out;
            case RecordedTemplateError::NoModuleInfo:
                out.error = {ErrorKind::DamagedFile,
                             "it does not begin with the module information (written with "
                             "another template key, or damaged)"};
                return out;
        }
        // The replay reports no failure, so the load counts as succeeded once the file decodes.
        ReplayRecords(cfg, contents.records, ctx);
        out.ok = true;
        out.finalPhrase = kPhraseLoadSucceeded;
        return out;
    }
    // Unlike a recorded template, a missing configuration template comes with a message phrase and
    // the file name.
    if (!file) {
        out.error = {ErrorKind::MissingFile, fileName};
        out.messagePhrase = kPhraseTemplateMissing;
        out.messageSuffix = " " + fileName;
        return out;
    }
    auto keys = DecodeConfigurationTemplate(*file, Secrets().templatePassPhrase);
    if (!keys) {
        out.error = {ErrorKind::DamagedFile, "cannot be deciphered"};
        out.messagePhrase = kPhraseTemplateApplyFailed;
        out.messageSuffix = " " + fileName;
        return out;
    }
    return ApplyConfigurationTemplate(cfg, *keys, ctx, languageNames, fileName);
}

Error SaveTemplateFile(const std::filesystem::path& file, ModuleConfiguration& cfg,
                       const ConfigContext& ctx, const std::string& languageName,
                       char decimalSeparator) {
    SavedTemplate saved =
        SaveTemplateBytes(KindForFileName(file), cfg, ctx, languageName, decimalSeparator);
    if (!saved) return saved.error;
    std::error_code ec;
    // Missing folders are created first; a failure there is not reported itself and shows up as a
    // failed save below.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Templates are saved private to their owner.
    if (const SaveResult written = SaveFileBytes(file, *saved, NewFileAccess::Private); !written)
        return {ErrorKind::CannotWrite, SaveErrorText(written)};
    return {};
}

TemplateOutcome LoadTemplateFile(const std::filesystem::path& file, ModuleConfiguration& cfg,
                                 const ConfigContext& ctx,
                                 const std::vector<std::string>& languageNames) {
    const TemplateKind kind = KindForFileName(file);
    FileBytes read = ReadFileBytes(file, kTemplateFileLimit);
    // A missing file still goes to LoadTemplateBytes, which gives its kind's missing-file outcome.
    if (read.error == FileError::None || read.error == FileError::Missing)
        return LoadTemplateBytes(
            kind, cfg, read ? std::optional<tduomenys>(std::move(read.bytes)) : std::nullopt, ctx,
            languageNames, file.string());
    // There, but no template can be read from it (a folder, a device, far too large...).
    TemplateOutcome out;
    out.error = {ErrorKind::DamagedFile, FileErrorText(read.error, kTemplateFileLimit)};
    // Only a configuration template gets the failure message; a recorded template's outcome
    // carries just the error.
    if (kind == TemplateKind::Configuration) {
        out.messagePhrase = kPhraseTemplateApplyFailed;
        out.messageSuffix = " " + file.string();
    }
    return out;
}

}  // namespace krd5::config
