/*
 * Translates page fields to and from the module's records. ShowInput reads an input-setting record
 * into a tInput by matching its Contact ID key against the catalogue, and BuildInput writes it
 * back; both use ControlsEntry, so the first catalogue entry with the same display name governs
 * flags and parameter columns while the selected entry supplies qualifier and digits.
 * ShowAlarmSettings and BuildAlarmSettings unpack and repack a kept alarm-server block, so bits no
 * control owns survive. CustomSmsUnion fixes the slot order that RecomputeCustomSmsMasks turns
 * into per-user bits and that ApplyCustomSmsMask maps back through cfg.currentCidSms. The
 * remaining functions build outputs, option words, network texts and zone voice records.
 */
#include "config/page_rules.h"

#include "config/value_rules.h"
#include "lang/codepages.h"
#include "link/payloads.h"

#include <algorithm>
#include <cmath>

namespace krd5::config {

// ---------------------------------------------------------------- Contact ID events

namespace {
// Length to which a kept event is padded or cut in BuildInput and copied in ShowInput.
constexpr std::size_t kEventLength = cidevent::kLength;

// The input setting record is the link's (inputsetting::); these are the page's flag bits.
constexpr std::uint8_t kInFunctionMask = 0x07, kInContactNC = 0x08, kIn24Hour = 0x20,
                       kInRestore = 0x40;
// Function codes 0..2 are accepted; ShowInput rejects a record whose low three bits give 3..7.
constexpr int kInputFunctionCount = 3;
constexpr int kInputFunctionCid = 1;

// Meant for single digits; values 0..9 map to '0'..'9'.
char Digit(int d) {
    return static_cast<char>('0' + d);
}
}  // namespace

// The key is the qualifier digit followed by the three event digits: qualifier 1 with digits 1,3,0
// gives "1130". ShowInput matches it against catalogue keys, and InputEventSms uses the same form.
DecodedCidEvent DecodeCidEvent(const tduomenys& e) {
    const ContactIdEvent event = DecodeContactIdEvent(e);
    DecodedCidEvent d;
    d.qualifier = event.qualifier;
    d.key.push_back(Digit(d.qualifier));
    for (std::uint8_t digit : event.digits) d.key.push_back(Digit(digit));
    d.group = event.group;
    d.zone = event.zone;
    return d;
}

tduomenys EncodeCidEvent(std::uint8_t qualifierByte, const std::uint8_t digits[3], int group,
                         int zone) {
    return PackContactIdEvent(qualifierByte, {digits[0], digits[1], digits[2]}, group, zone);
}

// Entries sharing a display name share the first one's settings. For catalogue names A, B, A,
// selecting 2 gives 0, and selecting 1 gives 1. Any index outside the catalogue, including -1,
// gives -1.
int ControlsEntry(const std::vector<TCIDDescription>& catalogue, int selected) {
    if (selected < 0 || selected >= static_cast<int>(catalogue.size())) return -1;
    for (int i = 0; i < selected; ++i)
        if (catalogue[i].displayName == catalogue[selected].displayName) return i;
    return selected;
}

namespace {
// A keyword that is not one of the five is taken as "null".
ParameterColumn Column(const std::string& keyword, int inputIndex) {
    // Falls back to the "null" column of the same input, so an entry with an unknown keyword still
    // yields a column.
    ParameterColumn c = ColumnForKeyword(keyword, inputIndex);
    if (!c.known) c = ColumnForKeyword("null", inputIndex);
    return c;
}

// An unused column always gives its first value. An index outside 0..count-1 is replaced by
// initialIndex, so with first 1 and count 8, index 9 gives 1 + initialIndex.
int ColumnValue(const ParameterColumn& col, int index) {
    if (!col.used) return col.first;
    if (index < 0 || index >= col.count) index = col.initialIndex;
    return col.first + index;
}
}  // namespace

// On an invalid selection only eventIndex changes. Otherwise the governing entry clears restore if
// it allows none, leaving it as is when allowed, sets hours24, and resets both parameter indexes
// to their columns' initial values.
void SelectInputEvent(tInput& input, int inputIndex, int selected,
                      const std::vector<TCIDDescription>& catalogue) {
    int c = ControlsEntry(catalogue, selected);
    if (c < 0) {
        input.eventIndex = -1;
        return;
    }
    input.eventIndex = selected;
    const TCIDDescription& e = catalogue[c];
    if (!e.restoreAllowed) input.restore = false;
    input.hours24 = e.twentyFourHour;
    input.groupIndex = Column(e.firstKeyword, inputIndex).initialIndex;
    input.zoneIndex = Column(e.secondKeyword, inputIndex).initialIndex;
}

// Flags are rebuilt from the function's low three bits, contact type, restore and 24-hour. For a
// matched entry, the entry's rules override the input's own restore and 24-hour values.
InputWire BuildInput(const tInput& input, int inputIndex,
                     const std::vector<TCIDDescription>& catalogue) {
    InputWire w;
    bool restore = input.restore;
    bool hours24 = input.hours24;
    int c = ControlsEntry(catalogue, input.eventIndex);
    if (c >= 0) {
        // The entry decides: no restore bit when it allows none, the 24-hour bit as it says.
        if (!catalogue[c].restoreAllowed) restore = false;
        hours24 = catalogue[c].twentyFourHour;
    }
    w.flags = static_cast<std::uint8_t>((input.function & kInFunctionMask) |
                                        (input.contactType ? kInContactNC : 0) |
                                        (restore ? kInRestore : 0) | (hours24 ? kIn24Hour : 0));
    // maxViolations is capped at 1, so any non-zero count is written as 1.
    w.maxViolations = std::min<std::uint8_t>(input.maxViolations, 1);
    // The sensitivity is clamped to its limits, then divided by 100 with the remainder dropped; a
    // value of 250 within the limits gives 2.
    w.sensitivity100 = static_cast<std::uint8_t>(
        std::clamp(input.sensitivityMs, kSensitivityMinMs, kSensitivityMaxMs) / 100);
    w.noReactionSeconds = input.noReactionSeconds;
    // The selected entry gives the qualifier and digits. The governing entry's columns turn the
    // stored indexes into group and zone numbers.
    if (c >= 0) {
        const TCIDDescription& sel = catalogue[input.eventIndex];
        const TCIDDescription& ctl = catalogue[c];
        int group = ColumnValue(Column(ctl.firstKeyword, inputIndex), input.groupIndex);
        int zone = ColumnValue(Column(ctl.secondKeyword, inputIndex), input.zoneIndex);
        w.event = EncodeCidEvent(sel.qualifier, sel.eventDigits, group, zone);
    } else {
        // With no catalogue match, the bytes kept from the last read are written back, padded with
        // zeros to the event length. An empty kept event therefore becomes all zeros.
        w.event = input.keptEvent;
        w.event.resize(kEventLength, 0);
    }
    return w;
}

// Returns false without touching input when the record is short or its function code is 3 or
// above. It returns true with eventIndex -1 when the key matches no entry; keptEvent then carries
// the raw event for BuildInput.
bool ShowInput(tInput& input, int inputIndex, const tduomenys& rec,
               const std::vector<TCIDDescription>& catalogue) {
    using namespace inputsetting;
    if (rec.size() < kLength) return false;
    std::uint8_t flags = rec[kFlags];
    int function = flags & kInFunctionMask;
    if (function >= kInputFunctionCount) return false;
    input.function = function;
    input.contactType = (flags & kInContactNC) ? 1 : 0;
    input.sensitivityMs =
        std::clamp(rec[kSensitivity] * kSensitivityUnitMs, kSensitivityMinMs, kSensitivityMaxMs);
    input.noReactionSeconds = GetU16BE(rec, kNoReaction);
    input.maxViolations = std::min<std::uint8_t>(rec[kMaxViolations], 1);
    input.restore = (flags & kInRestore) != 0;
    input.hours24 = (flags & kIn24Hour) != 0;
    input.keptEvent.assign(rec.begin() + kEvent, rec.begin() + kEvent + kEventLength);
    DecodedCidEvent d = DecodeCidEvent(input.keptEvent);
    int found = -1;
    for (std::size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].key == d.key) {
            found = static_cast<int>(i);
            break;
        }
    if (found < 0) {
        input.eventIndex = -1;
        return true;
    }
    // SelectInputEvent first sets the initial indexes. The record's own group and zone replace
    // them only when they fall inside the columns. With first 1 and count 8, group 3 becomes index
    // 2, while group 0 keeps the initial index.
    SelectInputEvent(input, inputIndex, found, catalogue);
    const TCIDDescription& ctl = catalogue[ControlsEntry(catalogue, found)];
    ParameterColumn c1 = Column(ctl.firstKeyword, inputIndex),
                    c2 = Column(ctl.secondKeyword, inputIndex);
    if (d.group - c1.first >= 0 && d.group - c1.first < c1.count)
        input.groupIndex = d.group - c1.first;
    if (d.zone - c2.first >= 0 && d.zone - c2.first < c2.count) input.zoneIndex = d.zone - c2.first;
    return true;
}

// True only for a function-1 input whose event matched nothing and whose kept event has a non-zero
// byte. All-zero bytes count as no event.
bool InputEventUnknown(const tInput& input) {
    if (input.function != kInputFunctionCid || input.eventIndex >= 0) return false;
    return std::any_of(input.keptEvent.begin(), input.keptEvent.end(),
                       [](std::uint8_t b) { return b != 0; });
}

bool AccessPinRowShown(WorkMode mode, std::string_view accessPin) {
    // Always shown in Communicator mode. In other modes it is shown only while the PIN is shorter
    // than the minimum length.
    return mode == WorkMode::Communicator || accessPin.size() < kMinAccessPinLength;
}

ParameterColumn InputParameterColumn(const std::vector<TCIDDescription>& catalogue, int selected,
                                     int column, int inputIndex) {
    // Column 0 takes the first keyword and any other value takes the second. An invalid selection
    // gives the "null" column.
    const int c = ControlsEntry(catalogue, selected);
    if (c < 0) return ColumnForKeyword("null", inputIndex);
    const TCIDDescription& e = catalogue[static_cast<std::size_t>(c)];
    return Column(column == 0 ? e.firstKeyword : e.secondKeyword, inputIndex);
}

int ParameterNumber(const ParameterColumn& column, int index) {
    // Unlike ColumnValue, the index is not checked against the column's range.
    return column.first + index;
}

// Parts that are 0 or above index smsPhrases, -1 is n1 and -2 is n2, joined by single blanks.
// "1110" gives smsPhrases[1], a blank, then n2. "1401" gives n2, smsPhrases[3], then n1. A key not
// in the table gives nullopt.
std::optional<std::string> InputEventSms(std::string_view key,
                                         const std::array<std::string, 20>& smsPhrases,
                                         std::string_view n1, std::string_view n2) {
    // Which parts make the SMS: an SMS phrase (its index), or the first or second name.
    constexpr int kN1 = -1, kN2 = -2;
    struct Rule {
        const char* key;
        int parts[3];
    };
    static constexpr Rule kRules[] = {
        {"1100", {1, 7, kN2}},  {"1101", {1, 7, kN2}},   {"1110", {1, kN2, 0}},
        {"1115", {1, kN2, 0}},  {"1131", {1, kN2, 0}},   {"1132", {1, kN2, 0}},
        {"1134", {1, kN2, 0}},  {"1120", {1, 9, kN2}},   {"1121", {1, 10, kN2}},
        {"1145", {1, 11, kN2}}, {"1401", {kN2, 3, kN1}}, {"3401", {kN2, 2, kN1}},
    };
    for (const Rule& r : kRules) {
        if (key != r.key) continue;
        std::string out;
        // Two-part rules end with the name (index 0 marks the end).
        const int count = (r.parts[1] == kN2 && r.parts[2] == 0) ? 2 : 3;
        for (int i = 0; i < count; ++i) {
            if (i) out += ' ';
            const int part = r.parts[i];
            if (part == kN1)
                out += n1;
            else if (part == kN2)
                out += n2;
            else
                out += smsPhrases[static_cast<std::size_t>(part)];
        }
        return out;
    }
    return std::nullopt;
}

// True only for an in-range input with function 2 when no user has the alarm SMS bit. A user's
// number is not checked.
bool InputSmsWarning(const ModuleConfiguration& cfg, int inputIndex) {
    if (inputIndex < 0 || inputIndex >= kInputCount) return false;
    if (cfg.inputs[static_cast<std::size_t>(inputIndex)].function != 2) return false;
    for (const UserRecord& u : cfg.users)
        if (u.flags1 & userbits::kAlarmSms) return false;
    return true;
}

// ---------------------------------------------------------------- outputs

bool OutputCodeOffered(int code, bool firmware150) {
    // Codes 0..3 are always offered; code 6 is offered only with firmware150 set.
    return (code >= 0 && code <= 3) || (code == 6 && firmware150);
}

// Codes 1..3 force the pulse bit on and code 6 forces it off; other codes keep the stored pulse
// bit. Only the function, pulse and inversion bits reach the wire, so code 2 without pulse is
// written with pulse.
OutputWire BuildOutput(const tOutput& output) {
    int code = output.flags & outputbits::kFunctionMask;
    bool pulse = (output.flags & outputbits::kPulse) != 0;
    if (code >= 1 && code <= 3) pulse = true;
    if (code == 6) pulse = false;
    OutputWire w;
    w.flags = static_cast<std::uint8_t>(code | (pulse ? outputbits::kPulse : 0) |
                                        (output.flags & outputbits::kInversion));
    w.duration = CorrectDuration(output.duration);
    return w;
}

// ---------------------------------------------------------------- option words

int ProtocolListCount(const FirmwareFacts& firmware) {
    // Four protocols from firmware 150, three before.
    return firmware.AtLeast(150) ? 4 : 3;
}

// Both protocol indexes are read back through ProtocolIndex with the firmware's list count before
// being stored in the copy. Before firmware 150 "m" the same-PSTN bits of both slots are forced
// on.
std::uint32_t ConnectionWordForWrite(const ModuleConfiguration& cfg) {
    ConnectionWord w = cfg.connection;
    int count = ProtocolListCount(cfg.firmware);
    w.SetProtocolIndex(0, cfg.connection.ProtocolIndex(0, count));
    w.SetProtocolIndex(1, cfg.connection.ProtocolIndex(1, count));
    w.SetChannel2(cfg.connection.Channel2());
    if (!cfg.firmware.AtLeast(150, "m")) {
        w.SetSamePstn(0, true);
        w.SetSamePstn(1, true);
    }
    return w.value;
}

// Only Advanced and Magellan have mode bits; every other mode adds 0.
std::uint32_t WorkModeBits(WorkMode mode) {
    switch (mode) {
        case WorkMode::Advanced:
            return ModuleControlWord::kModeAdvanced;
        case WorkMode::Magellan:
            return ModuleControlWord::kModeMagellan;
        default:
            return 0;
    }
}

std::uint32_t ControlWordForWrite(const ModuleConfiguration& cfg) {
    // Only the kWriteMask bits of the stored word are kept, so mode bits always come from
    // workMode.
    return (cfg.control.value & ModuleControlWord::kWriteMask) | WorkModeBits(cfg.workMode);
}

// Reads the first three characters as hex nibbles, high nibble first. Missing or non-hex
// characters count as 0. For example, "1A3" gives 0x1A3 (419), and "7" gives 0x700.
std::uint16_t HeartbeatEventValue(const std::string& digits) {
    std::uint16_t v = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        int d = 0;
        if (i < digits.size()) {
            char c = digits[i];
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
        }
        v = static_cast<std::uint16_t>(v << 4 | d);
    }
    return v;
}

tduomenys KeyBytes(const std::string& keyText) {
    return HexToBytes(DigitsZ(keyText, 32));
}

// Divided rather than multiplied by 0.0005, so that 2400 gives exactly the double nearest 1.2.
double KissOffSeconds(std::uint16_t wire) {
    return *DecodeKissOffSeconds(EncodeKissOffUnits(wire));
}

// ---------------------------------------------------------------- alarm server

namespace {
// The block's layout is the link's (alarmsettings::).
constexpr std::size_t kPrivacyByte = alarmsettings::kNamesByte,
                      kUserNamesByte = alarmsettings::kUserNamesByte,
                      kPeriodsByte = alarmsettings::kChoiceByte,
                      kControlByte = alarmsettings::kOptionsByte;
constexpr std::uint8_t kZoneNamesBit = alarmsettings::kReportZoneNames,
                       kSaveLogBit = alarmsettings::kSaveEventLog,
                       kUserNamesBit = alarmsettings::kReportUserNames;
constexpr std::uint8_t kEveryEventBit = alarmsettings::kEveryEvent,
                       kStayConnectedBit = alarmsettings::kStayConnected,
                       kMotionLowBit = alarmsettings::kThirdChoiceLow;

// A field value at or past the list's count becomes -1, which means no selection.
int ListIndex(int v, int count) {
    return v < count ? v : -1;
}
}  // namespace

void UpdateRegisterRequest(AlarmSettingsBlock& a) {
    // Once the user has clicked, the request keeps its value. Until then it follows the four
    // options.
    if (a.registerClicked) return;
    a.registerRequest = a.everyEvent || a.eventLog > 0 || a.technicalInfo > 0 || a.stayConnected;
}

// The raw block and a cleared changed flag are stored first. A short block leaves every control
// field as it was.
void ShowAlarmSettings(AlarmSettingsBlock& a, const tduomenys& block) {
    a.block = block;
    a.changed = false;
    if (block.size() < kAlarmBlockLength) return;
    std::uint8_t b12 = block[kPeriodsByte], b13 = block[kControlByte];
    a.technicalInfo = ListIndex(b12 >> 5, kPeriodItemCount);
    a.stayConnected = (b13 & kStayConnectedBit) != 0;
    int v = (b13 >> 2) & 7;
    // The ping field is 1-based; 0 or a value past the list gives the default index. A field of 3
    // gives index 2.
    a.pingIndex = (v != 0 && v <= kPingItemCount) ? v - 1 : kDefaultPingIndex;
    a.everyEvent = (b13 & kEveryEventBit) != 0;
    a.eventLog = ListIndex((b12 >> 2) & 7, kPeriodItemCount);
    // Motion detection spans two bytes: the periods byte's low two bits are its high bits, and the
    // control byte's top bit is its low bit. Bits 01 with the top bit set give 3.
    a.motionDetection = ListIndex((b12 & 3) * 2 + (b13 >> 7), kPeriodItemCount);
    a.reportZoneNames = (block[kPrivacyByte] & kZoneNamesBit) != 0;
    a.saveEventLog = (block[kPrivacyByte] & kSaveLogBit) != 0;
    a.reportUserNames = (block[kUserNamesByte] & kUserNamesBit) != 0;
    UpdateRegisterRequest(a);
}

void BuildAlarmSettings(AlarmSettingsBlock& a, bool defaults) {
    // A block the module never reported (no read yet: a template opened or made without a
    // module) would otherwise drop the controls' values and be written as zeros anyway; it
    // starts as 16 zero bytes instead. A short block that a module did report stays as it came.
    if (a.block.empty()) a.block.assign(kAlarmBlockLength, 0);
    if (a.block.size() < kAlarmBlockLength) return;
    // The copy is compared with the kept block at the end. As a result changed is only set, never
    // cleared, here.
    tduomenys b = a.block;
    auto setBit = [&](std::size_t i, std::uint8_t m, bool on) {
        b[i] = static_cast<std::uint8_t>(on ? (b[i] | m) : (b[i] & ~m));
    };
    // An index of -1 (no selection) lands as all ones in its bit field.
    unsigned tech = static_cast<unsigned>(a.technicalInfo) & 7u;
    unsigned log = static_cast<unsigned>(a.eventLog) & 7u;
    int motion = a.motionDetection;
    b[kPeriodsByte] = static_cast<std::uint8_t>((b[kPeriodsByte] & 0x1F) | tech << 5);
    b[kPeriodsByte] = static_cast<std::uint8_t>((b[kPeriodsByte] & 0xE3) | log << 2);
    // Motion 5 puts 2 into the periods byte's low bits and sets the control byte's low-bit flag. A
    // value of -1 fills both as ones.
    b[kPeriodsByte] = static_cast<std::uint8_t>((b[kPeriodsByte] & 0xFC) | ((motion >> 1) & 3));
    setBit(kControlByte, kMotionLowBit, (motion & 1) != 0);
    setBit(kControlByte, kStayConnectedBit, defaults ? false : a.stayConnected);
    setBit(kControlByte, kEveryEventBit, defaults ? false : a.everyEvent);
    // With defaults the ping field is 5. Otherwise the index is stored 1-based, so index 2 gives
    // 3, and -1 gives 0.
    unsigned ping =
        defaults ? 5u : (a.pingIndex >= 0 ? static_cast<unsigned>(a.pingIndex + 1) & 7u : 0u);
    b[kControlByte] = static_cast<std::uint8_t>((b[kControlByte] & 0xE3) | ping << 2);
    // With defaults, stay connected and every-event are written off and the three name and log
    // bits on. The period fields still come from the controls.
    setBit(kUserNamesByte, kUserNamesBit, defaults ? true : a.reportUserNames);
    setBit(kPrivacyByte, kZoneNamesBit, defaults ? true : a.reportZoneNames);
    setBit(kPrivacyByte, kSaveLogBit, defaults ? true : a.saveEventLog);
    if (b != a.block) a.changed = true;
    a.block = std::move(b);
}

// ---------------------------------------------------------------- GSM networks

std::u16string NetworkSignalText(int level) {
    // At 0 percent or below the text is "N/A". Otherwise one filled star is shown plus one for
    // each of 20, 40, 60 and 80 exceeded, padded to five with empty stars: 45 percent gives three
    // filled and two empty.
    NetworkPage page;
    page.level = level;
    const int percent = page.signalPercent();
    if (percent <= 0) return u"N/A";
    int filled = 1;
    for (int above : {20, 40, 60, 80})
        if (percent > above) ++filled;
    std::u16string text(static_cast<std::size_t>(filled), u'\u2605');
    text.append(static_cast<std::size_t>(5 - filled), u'\u2606');
    return text;
}

std::u16string NetworkCaption(const NetworkEntry& entry, const std::u16string& current,
                              const PhraseSource& phrases) {
    // The module pads the name with blanks.
    std::string name = entry.name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::u16string caption = phrases.AnsiToWide(name);
    // Only the in-use network gets the current text added in parentheses.
    if (entry.status == networkpage::kStatusInUse) caption += u" (" + current + u")";
    return caption;
}

// ---------------------------------------------------------------- zone voice

tduomenys ZoneVoiceRecord(const ZoneVoiceIndexes& zv, int zone) {
    // zone must be a valid row of zv.rows; every voice slot of that row is copied into the record.
    krd5::ZoneVoiceIndex record;
    record.zone = zone;
    for (int s = 0; s < kVoiceSlots; ++s) record.phrases[s] = zv.rows[zone][s];
    return EncodeZoneVoiceIndex(record);
}

void ApplyZoneVoiceRecord(ZoneVoiceIndexes& zv, const tduomenys& rec) {
    const std::optional<krd5::ZoneVoiceIndex> record = DecodeZoneVoiceIndex(rec);
    // Records that fail to decode or name a zone at or past kZoneCount are ignored. Phrases are
    // narrowed to 16 bits when stored.
    if (!record || record->zone >= kZoneCount) return;
    for (int s = 0; s < kVoiceSlots; ++s)
        zv.rows[record->zone][s] = static_cast<std::uint16_t>(record->phrases[s]);
}

bool IsLastItemName(const tduomenys& payload) {
    const std::optional<krd5::ItemName> item = DecodeItemName(payload);
    // True only for a payload that decodes to the Pgms category with its highest item number.
    return item && item->category == static_cast<int>(ItemCategory::Pgms) &&
           item->number == ItemCount(item->category) - 1;
}

// ---------------------------------------------------------------- custom Contact ID SMS

std::vector<int> CustomSmsUnion(const ModuleConfiguration& cfg) {
    // Users without a number are skipped. Up to kCustomSmsCount entries per user are read, and the
    // result also stops at kCustomSmsCount. Order of first appearance fixes each entry's bit, so
    // users {4,7} and {7,2} give [4,7,2].
    std::vector<int> out;
    for (const UserRecord& u : cfg.users) {
        if (u.phone.empty()) continue;
        for (std::size_t i = 0; i < u.customSms.size() && i < kCustomSmsCount; ++i) {
            if (out.size() >= kCustomSmsCount) return out;
            if (std::find(out.begin(), out.end(), u.customSms[i]) == out.end())
                out.push_back(u.customSms[i]);
        }
    }
    return out;
}

// Every mask is reset, and users without a number stay at 0. Each entry sets the bit of its
// position in unionList, so with [4,7,2] a user with {7,2} gets 6. Entries not in the list add
// nothing.
void RecomputeCustomSmsMasks(ModuleConfiguration& cfg, const std::vector<int>& unionList) {
    for (UserRecord& u : cfg.users) {
        u.customSmsMask = 0;
        if (u.phone.empty()) continue;
        for (int e : u.customSms) {
            auto it = std::find(unionList.begin(), unionList.end(), e);
            if (it != unionList.end()) u.customSmsMask |= 1u << (it - unionList.begin());
        }
    }
}

namespace {
std::size_t FindNoCase(const std::u16string& hay, const std::u16string& needle) {
    // An empty needle reports no match, so a placeholder phrase that is empty replaces nothing.
    if (needle.empty()) return std::u16string::npos;
    return FindWideNoCase(hay, needle);
}

// In-use and restore flags are written by CustomSmsEntryBytes. kSmsNoMatch is tested on the
// module's current slots, whose entries ApplyCustomSmsMask skips.
constexpr std::uint8_t kSmsInUse = 0x01, kSmsRestore = 0x02, kSmsNoMatch = 0x80;
}  // namespace

std::u16string CustomSmsDescription(const TCustomCIDSMS& entry, const PhraseSource& phrases) {
    // The phrase text wins when phraseNumber is 0 or more and the phrase is not empty. Otherwise
    // the stored description is converted.
    if (entry.phraseNumber >= 0) {
        std::u16string p = phrases.PhraseWide(entry.phraseNumber);
        if (!p.empty()) return p;
    }
    return phrases.AnsiToWide(entry.description);
}

tduomenys CustomSmsEntryBytes(const TCustomCIDSMS& entry, const PhraseSource& phrases) {
    std::uint8_t flags = kSmsInUse | (entry.restore ? kSmsRestore : 0);
    std::u16string text = CustomSmsDescription(entry, phrases);
    static constexpr struct {
        int phrase;
        char16_t mark;
        std::uint8_t flag;
    } kPlaceholders[] = {{1, 0x01, 0x04}, {177, 0x02, 0x08}, {174, 0x03, 0x10}};
    // For each placeholder phrase found, case ignored, its first occurrence becomes one mark
    // character and its flag is set. For example, phrase 177 becomes 0x02 and adds 0x08.
    for (const auto& ph : kPlaceholders) {
        std::u16string p = phrases.PhraseWide(ph.phrase);
        std::size_t pos = FindNoCase(text, p);
        if (pos == std::u16string::npos) continue;
        text.replace(pos, p.size(), 1, ph.mark);
        flags |= ph.flag;
    }
    CustomCidSms record;
    record.flags = flags;
    // A negative code is stored as 0. Both kinds are narrowed to one byte each.
    record.cidCode = static_cast<std::uint16_t>(entry.code < 0 ? 0 : entry.code);
    record.extra = {static_cast<std::uint8_t>(entry.firstKind),
                    static_cast<std::uint8_t>(entry.secondKind)};
    record.text = text;
    return EncodeCustomCidSmsBody(record);
}

// The mask is stored exactly as given. The list is rebuilt from the module's current slots: for
// each set bit below kCustomSmsCount, the first list entry with the same code and restore flag is
// added once. customSmsArrived is set on any match.
void ApplyCustomSmsMask(ModuleConfiguration& cfg, const std::vector<TCustomCIDSMS>& list, int user,
                        std::uint32_t mask) {
    if (user < 0 || user >= kUserCount) return;
    UserRecord& u = cfg.users[user];
    u.customSmsMask = mask;
    u.customSms.clear();
    for (int k = 0; k < kCustomSmsCount; ++k) {
        if (!(mask & (1u << k))) continue;
        const CurrentCidSms& cur = cfg.currentCidSms[k];
        if (cur.flags & kSmsNoMatch) continue;
        bool restore = (cur.flags & kSmsRestore) != 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const TCustomCIDSMS& e = list[i];
            if (e.code == cur.eventCode && e.restore == restore) {
                if (std::find(u.customSms.begin(), u.customSms.end(), static_cast<int>(i)) ==
                    u.customSms.end())
                    u.customSms.push_back(static_cast<int>(i));
                cfg.customSmsArrived = true;
                break;
            }
        }
    }
}

void NormaliseUser(UserRecord& u) {
    // A user with a number is left exactly as it is. Without a number, both flag bytes, the custom
    // SMS list and its mask are cleared.
    if (!u.phone.empty()) return;
    u.flags1 = 0;
    u.flags2 = 0;
    u.customSms.clear();
    u.customSmsMask = 0;
}

}  // namespace krd5::config
