/*
 * Converts the module's setting records between raw byte payloads (tduomenys) and value structs,
 * with one decoder and one encoder per record layout built on the offset constants in payloads.h.
 * Most decoders check the length first and return nullopt for a short payload or an index above
 * the record's maximum. Encoders start from a zero-filled buffer of the record's length and place
 * each field at its offset, so any byte they don't write goes out as zero. 8-bit texts are
 * space-padded on write and trimmed of trailing spaces on read, while UTF-16 fields are big-endian
 * with zero and 0xFFFF padding removed. AlarmSettingsBlock keeps the whole 16-byte block and
 * changes only its own bits, so every other byte goes back unchanged.
 */
#include "link/payloads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace krd5 {

namespace {

// Keeps only the low 8 bits, so an index of 300 goes out as 44; callers must range-check first if
// that matters.
std::uint8_t U8Of(int v) {
    return static_cast<std::uint8_t>(v);
}

// Inclusive at both ends. Decoders pass an unsigned payload byte, so in practice only the upper
// bound can reject.
bool IndexIn(int index, int maxIndex) {
    return index >= 0 && index <= maxIndex;
}

// Reads exactly width bytes and removes trailing spaces, which undoes the TextSP padding the
// encoders add.
std::string TrimmedText(const tduomenys& p, std::size_t start, std::size_t width) {
    return TrimRightSpaces(BytesToText(p, start, width));
}

// UTF-16 big-endian characters from as many bytes as the payload holds (at most chars).
std::u16string WideAt(const tduomenys& p, std::size_t start, std::size_t chars) {
    // A start at or past the end gives an empty string instead of reading outside the payload.
    if (start >= p.size()) return {};
    // Takes the smaller of the requested bytes and the bytes left, rounded down to an even count
    // so a trailing half character is dropped.
    std::size_t bytes = std::min(chars * 2, p.size() - start) & ~static_cast<std::size_t>(1);
    return BytesToWideBE(p, start, bytes);
}

// An empty string passes, which is harmless because the port is then empty either way.
bool IsDecimalDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// ---- Connection strings ----

ConnectionString DecodeConnectionString(const std::string& text) {
    ConnectionString out;
    std::string rest = text;
    out.address = SplitFirst(rest, std::string(1, kConnectionPortSeparator));
    if (IsDecimalDigits(rest) && rest.size() <= kConnectionPortMaxLength) out.port = rest;
    return out;
}

// ---- Single texts ----

tduomenys EncodeText(std::string_view text, std::size_t width) {
    // TextSP fits the text to width before conversion, so the result always has the field's fixed
    // size.
    return TextToBytes(TextSP(text, width));
}

// ---- Registers ----

std::optional<std::uint32_t> DecodeRegister(const tduomenys& payload) {
    // Only the first four bytes are read, big-endian; extra bytes are ignored.
    if (payload.size() < kRegisterLength) return std::nullopt;
    return GetU32BE(payload, 0);
}

tduomenys EncodeRegister(std::uint32_t value) {
    tduomenys out(kRegisterLength, 0);
    PutU32BE(out, 0, value);
    return out;
}

std::optional<std::uint32_t> DecodeSysBI(const tduomenys& payload) {
    if (payload.size() < kSysBILength) return std::nullopt;
    // Unlike the registers, this block is little-endian.
    return GetU32LE(payload, 0);
}

// ---- Account ----

std::optional<AccountNumber> DecodeAccount(const tduomenys& payload) {
    using namespace account;
    if (payload.size() < kLength) return std::nullopt;
    AccountNumber out;
    out.index = payload[kIndex];
    if (!IndexIn(out.index, kMaxIndex)) return std::nullopt;
    // The digits are taken as raw text with no trimming, unlike the space-padded texts.
    out.digits = BytesToText(payload, kDigits, kDigitsWidth);
    return out;
}

tduomenys EncodeAccount(const AccountNumber& value) {
    using namespace account;
    tduomenys out(kLength, 0);
    PutU8(out, kIndex, U8Of(value.index));
    PutText(out, kDigits, DigitsZ(value.digits, kDigitsWidth));
    return out;
}

// ---- User phone ----

std::optional<UserPhone> DecodeUserPhone(const tduomenys& payload) {
    using namespace userphone;
    if (payload.size() < kLength) return std::nullopt;
    UserPhone out;
    out.index = payload[kIndex];
    if (!IndexIn(out.index, kMaxIndex)) return std::nullopt;
    out.control = payload[kControl];
    out.number = TrimmedText(payload, kNumber, kNumberWidth);
    return out;
}

tduomenys EncodeUserPhone(const UserPhone& value) {
    using namespace userphone;
    tduomenys out(kLength, 0);
    PutU8(out, kIndex, U8Of(value.index));
    PutU8(out, kControl, value.control);
    PutText(out, kNumber, TextSP(value.number, kNumberWidth));
    return out;
}

std::optional<PhoneAdditionalControl> DecodePhoneAdditional(const tduomenys& payload) {
    using namespace phoneadditional;
    if (payload.size() < kLength) return std::nullopt;
    // Both bytes are read before the index check, which is fine because the length was checked on
    // the line above.
    PhoneAdditionalControl out{payload[kIndex], payload[kControl]};
    if (!IndexIn(out.index, kMaxIndex)) return std::nullopt;
    return out;
}

tduomenys EncodePhoneAdditional(const PhoneAdditionalControl& value) {
    using namespace phoneadditional;
    tduomenys out(kLength, 0);
    PutU8(out, kIndex, U8Of(value.index));
    PutU8(out, kControl, value.control);
    return out;
}

std::optional<CustomSmsSelection> DecodeCustomSmsSelection(const tduomenys& payload) {
    using namespace customsmsmask;
    if (payload.size() < kLength) return std::nullopt;
    // The mask occupies offsets 1-4 in little-endian order.
    CustomSmsSelection out{payload[kIndex], GetU32LE(payload, kMask)};
    if (!IndexIn(out.index, kMaxIndex)) return std::nullopt;
    return out;
}

tduomenys EncodeCustomSmsSelection(const CustomSmsSelection& value) {
    using namespace customsmsmask;
    tduomenys out(kLength, 0);
    PutU8(out, kIndex, U8Of(value.index));
    PutU32LE(out, kMask, value.mask);
    return out;
}

// ---- SMS backup phone ----

std::optional<SmsBackupPhone> DecodeSmsBackupPhone(const tduomenys& payload) {
    using namespace backupphone;
    // The answer is one byte longer than the write, and its number starts at offset 2 instead of
    // 1, so the read and write layouts differ.
    if (payload.size() < kReadLength) return std::nullopt;
    SmsBackupPhone out;
    // Any nonzero byte counts as enabled, but the value encoder writes back only 1 or 0.
    out.enabled = payload[kEnabled] != 0;
    // Printable characters only; trailing blanks stay as the module sent them.
    out.number = PrintableText(BytesToText(payload, kReadNumber, kNumberWidth), true);
    return out;
}

tduomenys EncodeSmsBackupPhone(const SmsBackupPhone& value) {
    return EncodeSmsBackupPhone(value.enabled ? 1 : 0, value.number);
}

// This overload lets a caller send a flag byte other than 0 or 1 as is.
tduomenys EncodeSmsBackupPhone(std::uint8_t flag, std::string_view number) {
    using namespace backupphone;
    tduomenys out(kWriteLength, 0);
    PutU8(out, kEnabled, flag);
    PutText(out, kWriteNumber, TextSP(number, kNumberWidth));
    return out;
}

// ---- Output-control phone ----

std::optional<PgmPhone> DecodePgmPhone(const tduomenys& payload) {
    using namespace pgmphone;
    if (payload.size() < kLength) return std::nullopt;
    PgmPhone out;
    out.index = payload[kIndex];
    if (!IndexIn(out.index, kMaxIndex)) return std::nullopt;
    // The mask carries one bit per output: kOutput1 is 0x80 down to kOutput4 at 0x10.
    out.mask = payload[kMask];
    out.number = TrimmedText(payload, kNumber, kNumberWidth);
    return out;
}

tduomenys EncodePgmPhone(const PgmPhone& value) {
    using namespace pgmphone;
    tduomenys out(kLength, 0);
    PutU8(out, kIndex, U8Of(value.index));
    PutU8(out, kMask, value.mask);
    PutText(out, kNumber, TextSP(value.number, kNumberWidth));
    return out;
}

// ---- Contact ID event ----

ContactIdEvent DecodeContactIdEvent(const tduomenys& bytes, std::size_t offset) {
    auto b = [&](std::size_t i) { return GetU8(bytes, offset + i); };
    auto hi = [](std::uint8_t v) { return v >> 4; };
    auto lo = [](std::uint8_t v) { return v & 0x0F; };
    ContactIdEvent e;
    // Any first byte other than kRestoreByte, including malformed ones, is treated as qualifier 1.
    e.qualifier = b(0) == cidevent::kRestoreByte ? 3 : 1;
    // Each nibble is read as a decimal digit. Tracing 06 13 00 10 05: the nibbles of 0x13 and the
    // high nibble of 0x00 give event 1·100+3·10+0 = 130, then group 0·10+1 = 1 and zone
    // 0·100+0·10+5 = 5. Nibbles above 9 are not rejected and simply add in.
    e.event = hi(b(1)) * 100 + lo(b(1)) * 10 + hi(b(2));
    e.group = lo(b(2)) * 10 + hi(b(3));
    e.zone = lo(b(3)) * 100 + hi(b(4)) * 10 + lo(b(4));
    e.digits = {static_cast<std::uint8_t>(hi(b(1))), static_cast<std::uint8_t>(lo(b(1))),
                static_cast<std::uint8_t>(hi(b(2)))};
    return e;
}

tduomenys PackContactIdEvent(std::uint8_t qualifierByte, const std::array<std::uint8_t, 3>& digits,
                             int group, int zone) {
    auto pack = [](int high, int low) {
        return static_cast<std::uint8_t>((high & 0xF) << 4 | (low & 0xF));
    };
    // Clamping keeps each value within its digit count, so group 150 is sent as 99.
    group = std::clamp(group, 0, 99);
    zone = std::clamp(zone, 0, 999);
    tduomenys out(cidevent::kLength, 0);
    out[0] = qualifierByte;
    // This reverses the decoder's layout: group 1 and zone 5 give byte 2 low nibble 0, byte 3 0x10
    // and byte 4 0x05.
    out[1] = pack(digits[0], digits[1]);
    out[2] = pack(digits[2], group / 10);
    out[3] = pack(group % 10, zone / 100);
    out[4] = pack(zone / 10 % 10, zone % 10);
    return out;
}

// ---- Input setting ----

std::optional<InputSetting> DecodeInputSetting(const tduomenys& payload) {
    using namespace inputsetting;
    if (payload.size() < kLength) return std::nullopt;
    InputSetting out;
    out.index = payload[kIndex];
    if (!IndexIn(out.index, kMaxIndex)) return std::nullopt;
    out.flags = payload[kFlags];
    out.maxViolations = payload[kMaxViolations];
    // Each stored unit is 100 ms, so a byte of 5 gives 500 ms.
    out.sensitivityMs = payload[kSensitivity] * kSensitivityUnitMs;
    out.noReactionSeconds = GetU16BE(payload, kNoReaction);
    // Bytes 6-10 hold the raw event; kEvent + cidevent::kLength equals kLength, so the length
    // check covers them.
    out.event.assign(payload.begin() + kEvent, payload.begin() + kEvent + cidevent::kLength);
    return out;
}

tduomenys EncodeInputSetting(const InputSetting& value) {
    using namespace inputsetting;
    tduomenys out(kLength, 0);
    PutU8(out, kIndex, U8Of(value.index));
    PutU8(out, kFlags, value.flags);
    PutU8(out, kMaxViolations, value.maxViolations);
    // Integer division truncates, so 250 ms is stored as 2 and reads back as 200 ms. The clamp
    // caps the value at 25500 ms.
    PutU8(out, kSensitivity, U8Of(std::clamp(value.sensitivityMs / kSensitivityUnitMs, 0, 255)));
    PutU16BE(out, kNoReaction, value.noReactionSeconds);
    PutBytes(out, kEvent, value.event);  // a shorter event leaves zeros
    return out;
}

// ---- Indexed texts ----

namespace {
std::optional<IndexedText> DecodeIndexedText(const tduomenys& payload, std::size_t width,
                                             int maxIndex) {
    using namespace indexedtext;
    // The required length depends on the text width: 51 bytes for input SMS texts and 17 for SMS
    // phrases.
    if (payload.size() < kText + width) return std::nullopt;
    IndexedText out;
    out.index = payload[kIndex];
    if (!IndexIn(out.index, maxIndex)) return std::nullopt;
    out.text = TrimmedText(payload, kText, width);
    if (out.text.size() > width) out.text.resize(width);
    return out;
}
}  // namespace

std::optional<IndexedText> DecodeInputSmsText(const tduomenys& payload) {
    return DecodeIndexedText(payload, indexedtext::kInputSmsWidth, indexedtext::kInputSmsMaxIndex);
}

std::optional<IndexedText> DecodeSmsPhrase(const tduomenys& payload) {
    return DecodeIndexedText(payload, indexedtext::kSmsPhraseWidth,
                             indexedtext::kSmsPhraseMaxIndex);
}

// The width must be the record's own width constant. No index check is made here.
tduomenys EncodeIndexedText(const IndexedText& value, std::size_t width) {
    using namespace indexedtext;
    tduomenys out(kText + width, 0);
    PutU8(out, kIndex, U8Of(value.index));
    PutText(out, kText, TextSP(value.text, width));
    return out;
}

// ---- Output setting ----

std::uint8_t OutputFlags(const OutputSetting& value) {
    using namespace outputsetting;
    // The function takes bits 0-2, pulse bit 3 and inversion bit 5, so function 2 with both
    // options gives 0x2A. A function above 7 wraps: 9 becomes 1.
    std::uint8_t flags = static_cast<std::uint8_t>(value.function) & kFunctionMask;
    if (value.pulse) flags |= kPulseBit;
    if (value.inversion) flags |= kInversionBit;
    return flags;
}

std::optional<OutputSetting> DecodeOutputSetting(const tduomenys& payload) {
    using namespace outputsetting;
    if (payload.size() < kLength) return std::nullopt;
    OutputSetting out;
    out.index = payload[kIndex];
    if (!IndexIn(out.index, kMaxIndex)) return std::nullopt;
    const std::uint8_t flags = payload[kFlags];
    // Flag bits outside the mask, pulse and inversion are dropped here and are masked off again in
    // EncodeOutputRecord, so they never round-trip.
    out.function = flags & kFunctionMask;
    out.pulse = (flags & kPulseBit) != 0;
    out.inversion = (flags & kInversionBit) != 0;
    out.durationSeconds = GetU16BE(payload, kDuration);
    return out;
}

tduomenys EncodeOutputRecord(int index, std::uint8_t flags, std::uint16_t durationSeconds) {
    using namespace outputsetting;
    tduomenys out(kLength, 0);
    PutU8(out, kIndex, U8Of(index));
    PutU8(out, kFlags,
          static_cast<std::uint8_t>(flags & (kFunctionMask | kPulseBit | kInversionBit)));
    PutU16BE(out, kDuration, durationSeconds);
    return out;
}

// ---- Item names ----

int ItemCount(int category) {
    using namespace itemname;
    // An unknown category gives 0, which makes DecodeItemName reject every number in it.
    switch (category) {
        case kZones:
            return 64;
        case kModules:
            return 16;
        case kUsers:
            return 64;
        case kPartitions:
            return 8;
        case kPgms:
            return 16;
        default:
            return 0;
    }
}

std::optional<ItemName> DecodeItemName(const tduomenys& payload) {
    using namespace itemname;
    if (payload.size() < kLength) return std::nullopt;
    ItemName out;
    out.category = payload[kCategory];
    out.number = payload[kNumber];
    // Numbers are zero-based, so zones run from 0 to 63.
    if (out.number >= ItemCount(out.category)) return std::nullopt;
    out.name = TrimmedText(payload, kName, kNameWidth);
    return out;
}

tduomenys EncodeItemName(const ItemName& value) {
    using namespace itemname;
    tduomenys out(kLength, 0);
    PutU8(out, kCategory, U8Of(value.category));
    PutU8(out, kNumber, U8Of(value.number));
    PutText(out, kName, TextSP(value.name, kNameWidth));
    return out;
}

// ---- UTF-16 phrase ----

std::u16string StripWidePadding(const std::u16string& text) {
    std::u16string out;
    for (char16_t c : text)
        if (c != 0 && c != 0xFFFF) out += c;
    return out;
}

std::optional<WidePhrase> DecodeWidePhrase(const tduomenys& payload) {
    using namespace widephrase;
    if (payload.size() < kLength) return std::nullopt;
    WidePhrase out;
    out.index = payload[kIndex];
    if (!IndexIn(out.index, kMaxIndex)) return std::nullopt;
    // The field is 25 characters, or 50 bytes, from offset 1, ending exactly at kLength (51).
    out.text = StripWidePadding(BytesToWideBE(payload, kText, kChars * 2));
    return out;
}

tduomenys EncodeWidePhrase(const WidePhrase& value) {
    using namespace widephrase;
    tduomenys out(kLength, 0);
    PutU8(out, kIndex, U8Of(value.index));
    PutBytes(out, kText, WideBE(value.text, kChars));
    return out;
}

// ---- Access PIN ----

std::optional<std::string> DecodeAccessPin(const tduomenys& payload) {
    if (payload.size() < 4) return std::nullopt;
    return UnpackNibblesF(GetU32BE(payload, 0), kAccessPinDigits);
}

tduomenys EncodeAccessPin(const std::string& digits) {
    // The PIN reuses the register layout: four bytes, big-endian.
    return EncodeRegister(PackNibblesF(digits, kAccessPinDigits));
}

// ---- Heartbeat ----

HeartbeatEvent DecodeHeartbeat(const tduomenys& payload) {
    using namespace heartbeat;
    HeartbeatEvent out;
    // A short payload leaves the struct defaults: disabled and the code "602".
    if (payload.size() < kLength) return out;
    out.enabled = (payload[kHigh] & kEnabledBit) != 0;
    char buf[8];
    // The low nibble of the high byte prints as one hexadecimal digit and the low byte as two.
    // Bytes 0x86 0x02 give enabled and "602", and the buffer fits the longest case, "FFF", plus
    // the terminator.
    std::snprintf(buf, sizeof buf, "%X%02X", static_cast<unsigned>(payload[kHigh] & kHighDigitMask),
                  static_cast<unsigned>(payload[kLow]));
    out.code = buf;
    return out;
}

tduomenys EncodeHeartbeat(bool enabled, std::uint16_t code) {
    using namespace heartbeat;
    tduomenys out(kLength, 0);
    // The code is numeric hexadecimal, so "602" must be passed as 0x602, giving 0x86 0x02 when
    // enabled. A decimal 602 (0x25A) would read back as "25A", and bits above 0xFFF are dropped.
    std::uint8_t high = static_cast<std::uint8_t>((code >> 8) & kHighDigitMask);
    if (enabled) high |= kEnabledBit;
    out[kHigh] = high;
    out[kLow] = static_cast<std::uint8_t>(code & 0xFF);
    return out;
}

// ---- AES key ----

std::optional<AesKey> DecodeAesKey(const tduomenys& payload) {
    using namespace aeskey;
    if (payload.size() < kLength) return std::nullopt;
    AesKey out;
    out.index = payload[kIndex];
    if (!IndexIn(out.index, kMaxIndex)) return std::nullopt;
    out.hex = BytesToHex(payload, kKey, kKeyLength);
    return out;
}

tduomenys EncodeAesKeyBytes(int index, const tduomenys& key) {
    using namespace aeskey;
    tduomenys out(kLength, 0);
    PutU8(out, kIndex, U8Of(index));
    CopyBytesRange(out, key, kKey, kKeyLength, 0);
    return out;
}

// ---- Zone voice index ----

int ZoneVoicePhrase(std::uint8_t stored) {
    // Both 0 and 255 mean no phrase. Any other byte b stands for phrase 700 + b, so 1 is 701 and
    // 254 is 954.
    if (stored == zonevoice::kNone || stored == zonevoice::kNoneAlt) return 0;
    return zonevoice::kPhraseBase + stored;
}

std::uint8_t ZoneVoiceByte(int phrase) {
    // Any phrase outside 701-954, including 0, is written as kNone. The encoder therefore never
    // produces kNoneAlt.
    if (phrase < zonevoice::kFirstPhrase || phrase > zonevoice::kLastPhrase)
        return zonevoice::kNone;
    return static_cast<std::uint8_t>(phrase - zonevoice::kPhraseBase);
}

std::optional<ZoneVoiceIndex> DecodeZoneVoiceIndex(const tduomenys& payload) {
    using namespace zonevoice;
    if (payload.size() < kLength) return std::nullopt;
    ZoneVoiceIndex out;
    out.zone = payload[kZone];
    if (!IndexIn(out.zone, kMaxZone)) return std::nullopt;
    // Offsets 1-8 hold one byte per phrase slot.
    for (std::size_t i = 0; i < kPhraseCount; ++i)
        out.phrases[i] = ZoneVoicePhrase(payload[kPhrases + i]);
    return out;
}

tduomenys EncodeZoneVoiceIndex(const ZoneVoiceIndex& value) {
    using namespace zonevoice;
    tduomenys out(kLength, 0);
    PutU8(out, kZone, U8Of(value.zone));
    for (std::size_t i = 0; i < kPhraseCount; ++i)
        out[kPhrases + i] = ZoneVoiceByte(value.phrases[i]);
    return out;
}

// ---- Kiss-off ----

namespace {
// 2000 units per second makes each unit 0.5 ms.
inline constexpr double kKissOffUnitsPerSecond = 2000.0;
}

std::optional<double> DecodeKissOffSeconds(const tduomenys& payload) {
    if (payload.size() < kKissOffLength) return std::nullopt;
    // For example, 4000 units (0x0FA0) decode to 2.0 seconds.
    return GetU16BE(payload, 0) / kKissOffUnitsPerSecond;
}

std::uint16_t KissOffUnits(double seconds) {
    const double units = std::round(seconds * kKissOffUnitsPerSecond);
    // The negated comparison also catches NaN as well as zero and negative input. The upper cap of
    // 65535 units is about 32.77 seconds, and 0.25 seconds rounds to 500.
    if (!(units > 0)) return 0;
    if (units > 65535.0) return 65535;
    return static_cast<std::uint16_t>(units);
}

tduomenys EncodeKissOffUnits(std::uint16_t halfMilliseconds) {
    tduomenys out(kKissOffLength, 0);
    PutU16BE(out, 0, halfMilliseconds);
    return out;
}

tduomenys EncodeKissOffSeconds(double seconds) {
    return EncodeKissOffUnits(KissOffUnits(seconds));
}

// ---- Alarm-server settings ----

namespace {
bool Bit(const std::array<std::uint8_t, alarmsettings::kLength>& b, std::size_t byte,
         std::uint8_t mask) {
    return (b[byte] & mask) != 0;
}
void SetBit(std::array<std::uint8_t, alarmsettings::kLength>& b, std::size_t byte,
            std::uint8_t mask, bool on) {
    if (on)
        b[byte] = static_cast<std::uint8_t>(b[byte] | mask);
    else
        b[byte] = static_cast<std::uint8_t>(b[byte] & ~mask);
}
void SetField(std::array<std::uint8_t, alarmsettings::kLength>& b, std::size_t byte, int shift,
              std::uint8_t mask, int v) {
    // The field's old bits are cleared before the masked value is shifted in, so bits outside the
    // field are kept. A value wider than the mask is cut: with mask 7 and shift 5, a value of 9
    // stores 1 as 0x20.
    const std::uint8_t field = static_cast<std::uint8_t>(mask << shift);
    b[byte] = static_cast<std::uint8_t>((b[byte] & ~field) |
                                        ((static_cast<unsigned>(v) & mask) << shift));
}
}  // namespace

namespace as = alarmsettings;
bool AlarmSettingsBlock::reportZoneNames() const {
    return Bit(bytes, as::kNamesByte, as::kReportZoneNames);
}
void AlarmSettingsBlock::setReportZoneNames(bool on) {
    SetBit(bytes, as::kNamesByte, as::kReportZoneNames, on);
}
bool AlarmSettingsBlock::saveEventLog() const {
    return Bit(bytes, as::kNamesByte, as::kSaveEventLog);
}
void AlarmSettingsBlock::setSaveEventLog(bool on) {
    SetBit(bytes, as::kNamesByte, as::kSaveEventLog, on);
}
bool AlarmSettingsBlock::reportUserNames() const {
    return Bit(bytes, as::kUserNamesByte, as::kReportUserNames);
}
void AlarmSettingsBlock::setReportUserNames(bool on) {
    SetBit(bytes, as::kUserNamesByte, as::kReportUserNames, on);
}
int AlarmSettingsBlock::firstChoice() const {
    // The first choice is bits 5-7 of byte 12. The second choice, with shift 2, is bits 2-4 of the
    // same byte.
    return (bytes[as::kChoiceByte] >> as::kFirstChoiceShift) & as::kChoiceMask;
}
void AlarmSettingsBlock::setFirstChoice(int v) {
    SetField(bytes, as::kChoiceByte, as::kFirstChoiceShift, as::kChoiceMask, v);
}
int AlarmSettingsBlock::secondChoice() const {
    return (bytes[as::kChoiceByte] >> as::kSecondChoiceShift) & as::kChoiceMask;
}
void AlarmSettingsBlock::setSecondChoice(int v) {
    SetField(bytes, as::kChoiceByte, as::kSecondChoiceShift, as::kChoiceMask, v);
}
int AlarmSettingsBlock::thirdChoice() const {
    // The three bits span two bytes. Byte 12 = 0x02 and byte 13 = 0x80 give 4|1 = 5.
    return (Bit(bytes, as::kChoiceByte, as::kThirdChoiceHigh) ? 4 : 0) |
           (Bit(bytes, as::kChoiceByte, as::kThirdChoiceMid) ? 2 : 0) |
           (Bit(bytes, as::kOptionsByte, as::kThirdChoiceLow) ? 1 : 0);
}
void AlarmSettingsBlock::setThirdChoice(int v) {
    SetBit(bytes, as::kChoiceByte, as::kThirdChoiceHigh, (v & 4) != 0);
    SetBit(bytes, as::kChoiceByte, as::kThirdChoiceMid, (v & 2) != 0);
    SetBit(bytes, as::kOptionsByte, as::kThirdChoiceLow, (v & 1) != 0);
}
bool AlarmSettingsBlock::stayConnected() const {
    return Bit(bytes, as::kOptionsByte, as::kStayConnected);
}
void AlarmSettingsBlock::setStayConnected(bool on) {
    SetBit(bytes, as::kOptionsByte, as::kStayConnected, on);
}
bool AlarmSettingsBlock::everyEvent() const {
    return Bit(bytes, as::kOptionsByte, as::kEveryEvent);
}
void AlarmSettingsBlock::setEveryEvent(bool on) {
    SetBit(bytes, as::kOptionsByte, as::kEveryEvent, on);
}
int AlarmSettingsBlock::listSelection() const {
    // Bits 2-4 of byte 13 minus one, so a stored 0 reads as -1 (none). These bits don't overlap
    // stay-connected (0x20), every-event (0x40) or the third choice's 0x80.
    return ((bytes[as::kOptionsByte] >> as::kListSelectionShift) & as::kChoiceMask) - 1;
}
void AlarmSettingsBlock::setListSelection(int index) {
    // Index + 1 must fit in 3 bits, so usable indexes are 0..6. An index of 7 stores 8&7 = 0 and
    // reads back as -1.
    SetField(bytes, as::kOptionsByte, as::kListSelectionShift, as::kChoiceMask,
             index < 0 ? 0 : index + 1);
}

// ---- Magellan PC password ----

std::optional<std::string> DecodeMagellanPassword(const tduomenys& payload) {
    if (payload.size() < 2) return std::nullopt;
    // The password is two bytes, big-endian.
    return UnpackNibblesA(GetU16BE(payload, 0), kMagellanDigits);
}

tduomenys EncodeMagellanPassword(const std::string& text) {
    tduomenys out(2, 0);
    // Only the low 16 bits of the packed value are kept.
    PutU16BE(out, 0, static_cast<std::uint16_t>(PackNibblesA(text, kMagellanDigits)));
    return out;
}

// ---- DSC bitmaps ----

// ---- Remote-application users ----

std::optional<TcpUser> DecodeTcpUser(const tduomenys& payload) {
    using namespace tcpuser;
    if (payload.size() < kLength) return std::nullopt;
    TcpUser out;
    out.index = payload[kIndex];
    if (!IndexIn(out.index, kMaxIndex)) return std::nullopt;
    // The name is 14 UTF-16 characters from offset 9; bytes 1-8 are not read.
    out.name = StripWidePadding(BytesToWideBE(payload, kName, kNameChars * 2));
    return out;
}

tduomenys EncodeTcpUser(const TcpUser& value) {
    using namespace tcpuser;
    tduomenys out(kLength, 0);
    PutU8(out, kIndex, IndexIn(value.index, kMaxIndex) ? U8Of(value.index) : 0);
    PutBytes(out, kName, WideBE(value.name, kNameChars));
    return out;
}

// ---- GSM network page ----

int NetworkPage::signalPercent() const {
    // The level is masked to 6 bits, so 63 gives 100 and 32 gives 50.79, rounded to 51.
    return static_cast<int>(std::lround(level * 100.0 / networkpage::kMaxLevel));
}

std::optional<NetworkPage> DecodeNetworkPage(const tduomenys& payload) {
    using namespace networkpage;
    if (payload.size() < kLength) return std::nullopt;
    NetworkPage out;
    out.page = payload[kPage];
    if (!IndexIn(out.page, kMaxPage)) return std::nullopt;
    out.status = payload[kStatus];
    out.name = PrintableText(BytesToText(payload, kName, kNameWidth), true);
    out.code = PrintableText(BytesToText(payload, kCode, kCodeWidth), true);
    // Bit 7 is the scanning flag and bits 0-5 are the level; bit 6 is ignored.
    out.scanning = (payload[kSignal] & kScanningBit) != 0;
    out.level = payload[kSignal] & kLevelMask;
    return out;
}

// ---- Selected network ----

std::optional<std::string> DecodeSelectedNetwork(const tduomenys& payload) {
    if (payload.size() < kSelectedNetworkWidth) return std::nullopt;
    // Printable characters of the code bytes: zero bytes are dropped, they do not end the code.
    return PrintableText(BytesToText(payload, 0, kSelectedNetworkWidth), true);
}

tduomenys EncodeSelectedNetwork(std::string_view code) {
    tduomenys out(selectednetwork::kLength, 0);
    // The code goes at offset 1 and offset 0 stays zero.
    PutText(out, selectednetwork::kCode, TextNUL(code, kSelectedNetworkWidth));
    return out;
}

// ---- Custom Contact ID SMS ----

std::optional<CustomCidSms> DecodeCustomCidSms(const tduomenys& payload) {
    using namespace customsms;
    // Only 55 bytes are required, not the full 61. WideAt then reads whatever text is present: 55
    // bytes leave 49 after offset 6, so 24 characters are read.
    if (payload.size() < kMinLength) return std::nullopt;
    CustomCidSms out;
    out.index = payload[kIndex];
    if (!IndexIn(out.index, kMaxIndex)) return std::nullopt;
    out.flags = payload[kFlags];
    // Least significant byte first, unlike the big-endian fields elsewhere: bytes 0x30 0x01 give
    // 0x0130.
    out.cidCode = static_cast<std::uint16_t>(payload[kCidCode] | payload[kCidCode + 1] << 8);
    out.extra = {payload[kExtra], payload[kExtra + 1]};
    out.text = StripWidePadding(WideAt(payload, kText, kTextChars));
    return out;
}

tduomenys EncodeCustomCidSmsBody(const CustomCidSms& value) {
    using namespace customsms;
    // The body starts at the flags (offset 1 of the record).
    tduomenys out(kWriteBody, 0);
    // Body offsets are record offsets minus one because the index byte is absent. That puts flags
    // at 0, the code at 1-2, the extra bytes at 3-4 and the text at 5-54, with the rest zero up to
    // 60.
    out[kFlags - 1] = value.flags;
    out[kCidCode - 1] = static_cast<std::uint8_t>(value.cidCode & 0xFF);
    out[kCidCode] = static_cast<std::uint8_t>(value.cidCode >> 8);
    out[kExtra - 1] = value.extra[0];
    out[kExtra] = value.extra[1];
    PutBytes(out, kText - 1, WideBE(value.text, kTextChars));
    return out;
}

tduomenys EncodeCustomCidSmsRecord(int index, const tduomenys& body) {
    using namespace customsms;
    tduomenys out(kLength, 0);
    PutU8(out, kIndex, U8Of(index));
    // The body is copied in at offset 1, so a body made by EncodeCustomCidSmsBody lines up with
    // the decoder's offsets.
    CopyBytesRange(out, body, kFlags, kWriteBody, 0);
    return out;
}

// ---- Alarm-server status ----

std::optional<std::uint8_t> DecodeAlarmServerStatus(const tduomenys& payload) {
    if (payload.size() < asstatus::kLength) return std::nullopt;
    const std::uint8_t bits = payload[asstatus::kBits];
    // Bits are checked in a fixed priority order and the first hit wins, so 0x84 gives 0x80. Bits
    // 0x01, 0x02 and 0x40 alone give 0.
    for (std::uint8_t mask : {0x10, 0x80, 0x20, 0x08, 0x04})
        if (bits & mask) return mask;
    return std::uint8_t{0};
}

}  // namespace krd5
