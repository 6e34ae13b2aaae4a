/*
 * Turns the module's event-log records into display rows: Decode deciphers the head of a live
 * record, and DecodeDeciphered stamps the time, runs DecodeRules and then adds the raw-data row or
 * raw line. DecodeRules switches on the type byte at record position 0 and passes GPRS and fibro
 * packet types on to DecodeGprs, which uses the protocol helpers below. Each row goes through
 * Context::Add, which drops kinds the optional filter hides. The decoder keeps state from one
 * record to the next, so records must be fed in log order: a number record starts an SMS stream
 * (state_.in or state_.out) that the text records after it read and advance.
 * state_.previousWasSmsInText decides whether an incoming SMS text gets its first characters
 * masked.
 */
#include "logs/event_log_decoder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "link/ciphers.h"
#include "link/secrets.h"

namespace krd5::logs {

namespace {

// ---------------------------------------------------------------- record types

namespace rt {
// The value of a record's byte 0. Types with no case here and outside 18..33 and 64..67 (for
// example 13, 14 and 47) give no decoded row; a non-live record still gets its DATA row.
constexpr std::uint8_t kPstnIn = 3;
constexpr std::uint8_t kAlarmServerOut = 4;
constexpr std::uint8_t kAlarmServerIn = 5;
constexpr std::uint8_t kTunnelOut = 6;
constexpr std::uint8_t kTunnelIn = 7;
constexpr std::uint8_t kKeybusEvent = 8;
constexpr std::uint8_t kKeybusEvent2 = 9;
constexpr std::uint8_t kKeybusCid = 10;
constexpr std::uint8_t kKeybusCid2 = 11;
constexpr std::uint8_t kSmsInNumber = 12;
constexpr std::uint8_t kSmsOutNumber = 15;
constexpr std::uint8_t kSmsOutForward = 16;
constexpr std::uint8_t kSmsOutText = 17;
// DecodeGprs splits this range by (type - 18) % 8 into eight packet kinds, and by type >= 26 into
// channel 2.
constexpr std::uint8_t kGprsFirst = 18;  // 18..33: packets of the two channels
constexpr std::uint8_t kGprsLast = 33;
constexpr std::uint8_t kInfo = 34;
constexpr std::uint8_t kCallOut = 35;
constexpr std::uint8_t kCallAnswer = 36;
constexpr std::uint8_t kSmsInText = 37;
constexpr std::uint8_t kInputEvent = 38;
constexpr std::uint8_t kOutputEvent = 39;
constexpr std::uint8_t kSerialInfo = 40;
constexpr std::uint8_t kSerialAction = 41;
constexpr std::uint8_t kSerialEvent = 42;
constexpr std::uint8_t kSerialCid = 43;
constexpr std::uint8_t kSerialEvent2 = 44;
constexpr std::uint8_t kSerialCid2 = 45;
constexpr std::uint8_t kSerialReceive = 46;
constexpr std::uint8_t kSerialSend = 48;
constexpr std::uint8_t kGprsInit1 = 49;
constexpr std::uint8_t kGprsInit2 = 50;
// Types 51 and 52 and the repeats 56 and 57 leave the switch and are decoded by DecodeGprs; the
// repeats get the "encrypted" phrase in front.
constexpr std::uint8_t kFibroOut1 = 51;
constexpr std::uint8_t kFibroOut2 = 52;
constexpr std::uint8_t kGprsInfo = 53;
constexpr std::uint8_t kRegisters = 54;
constexpr std::uint8_t kTechInfo = 55;
constexpr std::uint8_t kFibroOutRepeat1 = 56;
constexpr std::uint8_t kFibroOutRepeat2 = 57;
constexpr std::uint8_t kKeybusPartitionCmd = 58;
constexpr std::uint8_t kKeybusPartitionCmd2 = 59;
constexpr std::uint8_t kKeybusZoneCmd = 60;
constexpr std::uint8_t kKeybusZoneCmd2 = 61;
constexpr std::uint8_t kSerialPartitionCmd = 62;
constexpr std::uint8_t kSerialEvoPartitionCmd = 63;
// Handled in the default branch of DecodeRules: 66 and 67 read 24 bytes of zone bits, 64 and 65
// read 4.
constexpr std::uint8_t kSerialEvoZoneCmdFirst = 64;  // 64..67
constexpr std::uint8_t kSerialEvoZoneCmdLast = 67;
constexpr std::uint8_t kSmsCommand = 68;
}  // namespace rt

// ---------------------------------------------------------------- row colours (0xRRGGBB)

namespace colour {
// Passed with each LogRow. Some kinds share a colour (serial receive and registers are both
// 0x808080), so a row's kind, not its colour, tells rows apart.
constexpr std::uint32_t kPstn = 0x008000;
constexpr std::uint32_t kAlarmServerOut = 0x910091;
constexpr std::uint32_t kAlarmServerIn = 0x800080;
constexpr std::uint32_t kTunnelOut = 0xF200F2;
constexpr std::uint32_t kTunnelIn = 0xD900D9;
constexpr std::uint32_t kAlarmServerError = 0xC993FF;
constexpr std::uint32_t kKeybusEvent = 0xFF8040;
constexpr std::uint32_t kKeybusCid = 0xFF7040;
constexpr std::uint32_t kSmsIn = 0x0097DF;
constexpr std::uint32_t kSmsOut = 0x0087DF;
constexpr std::uint32_t kSmsCommand = 0x20B7FF;
constexpr std::uint32_t kGprsSent = 0xB74B00;
constexpr std::uint32_t kGprsReceived = 0xB75B00;
constexpr std::uint32_t kTechInfo = 0xFF1080;
constexpr std::uint32_t kCallAnswer = 0x008080;
constexpr std::uint32_t kCallOut = 0x007080;
constexpr std::uint32_t kInputOutput = 0xDF2000;
constexpr std::uint32_t kSerialInfo = 0x97874F;
constexpr std::uint32_t kSerialCid = 0x857845;
constexpr std::uint32_t kSerialReceive = 0x808080;
constexpr std::uint32_t kSerialSend = 0x757575;
constexpr std::uint32_t kRegisters = 0x808080;
constexpr std::uint32_t kRawData = 0xC0C0C0;
}  // namespace colour

// ---------------------------------------------------------------- phrase numbers

namespace ph {
// Looked up through LogTexts::Phrase. Other phrase numbers are written directly in the tables and
// cases below.
constexpr int kZones = 19;
constexpr int kPartitions = 22;
constexpr int kAccount = 346;
constexpr int kFibroAlarm = 347;
constexpr int kFibroTest = 348;
constexpr int kValue = 349;
constexpr int kEvent = 352;
constexpr int kReceived = 353;
constexpr int kGprsInit = 354;
constexpr int kGprsInfo = 355;
constexpr int kArm = 376;
constexpr int kArmSecond = 377;
constexpr int kBypass = 378;
constexpr int kBypassSecond = 379;
constexpr int kCallAnswer = 391;
constexpr int kCallOut = 392;
constexpr int kInputViolated = 393;
constexpr int kInputRestored = 394;
constexpr int kInputSuffix = 395;
constexpr int kOutputOn = 396;
constexpr int kOutputOff = 397;
constexpr int kOutputSuffix = 398;
constexpr int kSerialAction = 405;
constexpr int kTechInfo = 406;
constexpr int kAlarmServerPing = 408;
constexpr int kAlarmServerPong = 409;
constexpr int kAlarmServerNack = 410;
constexpr int kEncrypted = 418;
constexpr int kSiaNak = 419;
constexpr int kSiaDuh = 420;
}  // namespace ph

// ---------------------------------------------------------------- byte helpers

std::uint8_t At(const tduomenys& rec, std::size_t i) {
    // Bytes past the end read as 0, so every rule can read fixed offsets from a short record
    // without a range check. For example, a 3-byte record read with Le32 at 2 gives byte 2 with
    // three zero bytes above it.
    return i < rec.size() ? rec[i] : 0;
}

// The bytes from..from+count-1 that the record holds, as 8-bit characters up to the first zero
// byte (the module ends its texts with zero bytes and fills the record with them).
std::string Chars(const tduomenys& rec, std::size_t from, std::size_t count = std::string::npos) {
    std::string out;
    // The count is measured from `from`; with the npos default the text runs to the record's end
    // or its first zero byte.
    for (std::size_t i = from; i < rec.size() && i - from < count; ++i) {
        if (rec[i] == 0) break;
        out.push_back(static_cast<char>(rec[i]));
    }
    return out;
}

// Hex of the bytes from..from+count-1 that the record holds.
std::string HexOf(const tduomenys& rec, std::size_t from, std::size_t count = std::string::npos) {
    // A start past the end gives empty text, and the count is clamped to what the record holds:
    // for a 10-byte record, HexOf(r, 8, 4) gives the hex of 2 bytes.
    if (from >= rec.size()) return {};
    return BytesToHex(rec, from, std::min(count, rec.size() - from));
}

// Upper-case hexadecimal with at least minDigits digits.
std::string HexNumber(std::uint32_t v, int minDigits) {
    char buf[16];
    // A value wider than minDigits keeps all its digits, so the width is only a minimum. 16
    // characters hold the eight digits of any 32-bit value plus the terminator.
    std::snprintf(buf, sizeof buf, "%0*X", minDigits, v);
    return buf;
}

// Little-endian: bytes 0x34 then 0x12 give 0x1234.
std::uint32_t Le16(const tduomenys& rec, std::size_t i) {
    return At(rec, i) | static_cast<std::uint32_t>(At(rec, i + 1)) << 8;
}
std::uint32_t Le32(const tduomenys& rec, std::size_t i) {
    // Two little-endian halves: bytes 78 56 34 12 give 0x12345678.
    return Le16(rec, i) | Le16(rec, i + 2) << 16;
}

char HexDigit(unsigned nibble) {
    // Only the low nibble is used, so callers pass a whole byte for its low digit and shift it
    // right by 4 for its high digit.
    return "0123456789ABCDEF"[nibble & 0xF];
}

std::u16string Join(std::initializer_list<std::u16string> parts) {
    std::u16string out;
    for (const auto& p : parts) out += p;
    return out;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The 1-based numbers of the set bits of the bytes from..from+count-1, bit j of byte i being
// number 8i + j + 1, separated by ", ".
std::string SetBitNumbers(const tduomenys& rec, std::size_t from, std::size_t count) {
    // For example, bytes 0x05 0x01 give "1, 3, 9": bits 0 and 2 of byte 0, and bit 0 of byte 1.
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        for (unsigned j = 0; j < 8; ++j)
            if (At(rec, from + i) >> j & 1) {
                if (!out.empty()) out += ", ";
                out += std::to_string(8 * i + j + 1);
            }
    return out;
}

// Like SplitFirst: returns the part before the first separator and keeps the rest; without
// the separator the whole text is returned and the rest is empty.
std::string CutBefore(std::string& text, char separator) {
    return SplitFirst(text, std::string_view(&separator, 1));
}

}  // namespace

// ---------------------------------------------------------------- shared texts

std::u16string ContactIdText(bool restore, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                             std::uint8_t b3) {
    // Eight hex digits taken high nibble first from b0..b3, grouped 3, 2 and 3 after the E/R
    // letter. For b0=0x11, b1=0x30, b2=0x10, b3=0x01 without restore, the text is "E113 01 001".
    std::string s;
    s += restore ? 'R' : 'E';
    s += HexDigit(b0 >> 4);
    s += HexDigit(b0);
    s += HexDigit(b1 >> 4);
    s += ' ';
    s += HexDigit(b1);
    s += HexDigit(b2 >> 4);
    s += ' ';
    s += HexDigit(b2);
    s += HexDigit(b3 >> 4);
    s += HexDigit(b3);
    return Ascii(s);
}

std::u16string AlarmServerCommandName(unsigned command, const LogTexts& texts) {
    // Pairs of command number and phrase number, searched in order. A command found in neither
    // this table nor the second range gives empty text.
    static constexpr std::array<std::pair<unsigned, int>, 30> kNames{{
        {0, 422},  {2, 423},  {3, 424},  {16, 425}, {17, 426}, {18, 427}, {20, 428}, {25, 429},
        {32, 430}, {33, 431}, {34, 432}, {35, 433}, {36, 434}, {39, 435}, {42, 438}, {44, 439},
        {45, 440}, {49, 436}, {53, 441}, {57, 437}, {62, 442}, {68, 443}, {73, 444}, {81, 445},
        {84, 446}, {86, 447}, {87, 448}, {90, 449}, {91, 450}, {97, 451},
    }};
    constexpr unsigned kSecondRangeFirst = 256, kSecondRangeLast = 270;
    constexpr int kSecondRangePhrase = 452;
    // Commands 256..270 map to consecutive phrases from 452: command 258 gives phrase 454.
    if (command >= kSecondRangeFirst && command <= kSecondRangeLast)
        return texts.Phrase(kSecondRangePhrase + static_cast<int>(command - kSecondRangeFirst));
    for (const auto& [number, phrase] : kNames)
        if (number == command) return texts.Phrase(phrase);
    return {};
}

// ---------------------------------------------------------------- decoder

struct EventLogDecoder::Context {
    // Refers to the record held in the DecodedRecord being built, just as rows refers to its row
    // list, so a Context must not outlive that DecodedRecord.
    const tduomenys& rec;
    bool live;
    bool fullLog;
    std::string dateTime;
    std::vector<LogRow>& rows;
    // Set by the incoming SMS text rule; DecodeDeciphered then stars out the bytes of the DATA
    // row.
    bool masked = false;  // an access code was masked
    const std::optional<LogFilter>& only;

    std::uint8_t type() const { return At(rec, 0); }
    // Details shown with full log and for records read from a file.
    bool details() const { return fullLog || !live; }
    // With no filter every kind is wanted.
    bool Wanted(std::uint8_t kind) const { return !only || only->Shows(kind); }
    // Rows are filtered by the kind passed here, which some rules set to another record type. The
    // keybus command rows, for example, are filed under kKeybusCid, so they show or hide with that
    // kind.
    void Add(std::string_view entry, std::u16string data, std::uint8_t kind, std::uint32_t rgb) {
        if (!Wanted(kind)) return;
        rows.push_back(LogRow{dateTime, Ascii(entry), std::move(data), kind, rgb});
    }
};

EventLogDecoder::EventLogDecoder(LogTexts texts, LogClock clock)
    : texts_(std::move(texts)), clock_(std::move(clock)) {}

void EventLogDecoder::Reset() {
    // Clears the state carried between records, including both SMS streams and the flag for the
    // previous incoming SMS text. The next record is then decoded as if it were the first.
    state_ = {};
}

DecodedRecord EventLogDecoder::Decode(const tduomenys& bytes, bool live, bool fullLog,
                                      const std::optional<std::string>& timeText) {
    // Only live records are deciphered; records read from a file are taken as plain already. A
    // live record shorter than the enciphered head is decoded as it came.
    tduomenys record = bytes;
    if (live && bytes.size() >= kEncipheredHeadLength) {
        const tduomenys head(bytes.begin(),
                             bytes.begin() + static_cast<std::ptrdiff_t>(kEncipheredHeadLength));
        // The record key set on this decoder wins; without one the default log-record key is used.
        const tduomenys plain =
            AesDecryptBlocks(head, recordKey_ ? *recordKey_ : Secrets().logRecordKey);
        // Overwrites the start of the copy with the deciphered head; bytes past the head stay as
        // they came.
        std::copy(plain.begin(), plain.end(), record.begin());
    }
    return DecodeDeciphered(std::move(record), live, fullLog, timeText);
}

DecodedRecord EventLogDecoder::DecodeDeciphered(tduomenys record, bool live, bool fullLog,
                                                const std::optional<std::string>& timeText) {
    DecodedRecord out;
    out.record = std::move(record);
    // Keeps the cross-record state as it was before this record changes it.
    out.before = state_;
    out.live = live;
    out.fullLog = fullLog;
    // An empty record gives no rows and no time, and leaves the state untouched.
    if (out.record.empty()) return out;  // no type, no record

    // A non-empty time text from the caller wins; otherwise the clock's current time is used.
    out.dateTime = timeText && !timeText->empty() ? *timeText : clock_.NowText();
    Context c{out.record, live, fullLog, out.dateTime, out.rows, false, only_};
    DecodeRules(c);
    // Set only after the rules have run, so the incoming SMS text rule sees the previous record's
    // flag. Any other type clears the flag.
    state_.previousWasSmsInText = c.type() == rt::kSmsInText;

    // A non-live record gets a DATA row only when its kind is wanted; a live record never gets a
    // row, only the raw line. Masked data keeps the type byte and puts two stars for each other
    // byte: a 5-byte record of type 0x25 shows "25********".
    if (!live && !c.Wanted(kRawDataKind))
        ;  // not made
    else if (!live && c.masked)
        c.Add("DATA",
              Ascii(HexOf(out.record, 0, 1) + std::string(2 * (out.record.size() - 1), '*')),
              kRawDataKind, colour::kRawData);
    else if (!live)
        c.Add("DATA", Ascii(BytesToHex(out.record)), kRawDataKind, colour::kRawData);
    else
        out.rawLine = c.dateTime + "\t" + BytesToHex(out.record);
    return out;
}

// The text records after an SMS header hold its user data in order, as many octets each as
// the record's body has. The user data begins with the user-data header when the header said
// so (its first octet gives its length); septets of 7-bit text follow the header from the next
// septet boundary. The text ends where the user-data length says, not at a zero: septet 0 is
// the letter "@".
std::u16string EventLogDecoder::UserDataText(const tduomenys& rec, SmsStream& sms) const {
    constexpr std::uint8_t kCodingGroupBit = 0x80;
    constexpr unsigned kAlphabetShift = 2;
    constexpr unsigned kSeptets = 0, kOctets = 1, kUtf16 = 2;
    constexpr std::size_t kBody = 1;
    // Bits 2..3 of the coding scheme choose the alphabet. With bit 7 set no text is made, although
    // the octets are still consumed.
    const unsigned alphabet = sms.codingScheme >> kAlphabetShift & 3;
    const std::size_t udl = sms.userDataLength;
    // Octets the whole user data fills: 10 septets are 70 bits, which round up to (70 + 7) / 8 = 9
    // octets.
    const std::size_t total = alphabet == kSeptets ? (udl * 7 + 7) / 8 : udl;
    // Octets of the user data that earlier text records of this SMS already supplied.
    const std::size_t start = sms.consumed;
    const std::size_t body = rec.size() > kBody ? rec.size() - kBody : 0;
    // Octets this record adds, capped at what the user data still lacks. With total 9, start 0 and
    // a 62-octet body, take is 9; the next text record then has start 9 and take 0, and shows
    // nothing.
    const std::size_t take = start < total ? std::min(body, total - start) : 0;
    // The octet at position p of the user data, for p from start - 1 on.
    const auto octet = [&](std::size_t p) -> unsigned {
        // Positions before start come from carry, the last octet of the previous record. Only
        // start - 1 is ever asked for: a septet or a UTF-16 character that began in the previous
        // record.
        return p >= start ? rec[kBody + p - start] : sms.carry;
    };
    if (start == 0 && take > 0 && sms.userDataHeader)
        sms.headerOctets = static_cast<std::uint8_t>(std::min<std::size_t>(rec[kBody] + 1u, total));
    const std::size_t header = sms.userDataHeader ? sms.headerOctets : 0;
    const std::size_t end = start + take;

    std::u16string text;
    if ((sms.codingScheme & kCodingGroupBit) == 0 && take > 0) {
        switch (alphabet) {
            case kSeptets: {
                // Septet k is bits 7k..7k+6, bit b being bit b % 8 of octet b / 8; the record
                // that holds its last bit shows it.
                const std::size_t first = (header * 8 + 6) / 7;
                for (std::size_t k = first; k < udl; ++k) {
                    const std::size_t bit = 7 * k, last = (bit + 6) / 8;
                    // A septet whose last octet came in an earlier record was shown then. One
                    // whose last octet is not here yet stops the loop and is shown by the next
                    // record, using carry.
                    if (last < start) continue;
                    if (last >= end) break;
                    const std::size_t byte = bit / 8, shift = bit % 8;
                    unsigned v = octet(byte) >> shift;
                    // A septet across two octets takes its high bits from the next octet: septet 1
                    // starts at bit 7, so it is bit 7 of octet 0 joined with octet 1 shifted left
                    // by 1.
                    if (byte + 1 <= last) v |= octet(byte + 1) << (8 - shift);
                    v &= 0x7F;
                    // Septets other than 0 become the character of the same number; no further
                    // alphabet mapping is applied.
                    text.push_back(v == 0 ? u'@' : static_cast<char16_t>(v));
                }
                break;
            }
            case kOctets: {
                std::string bytes;
                // Octet text starts after the header, or at this record's first octet if that
                // comes later.
                for (std::size_t p = std::max(start, header); p < end; ++p)
                    bytes.push_back(static_cast<char>(octet(p)));
                text = texts_.Wide(bytes);
                break;
            }
            case kUtf16: {
                // A character is the octets at p and p + 1 (high first), p an even step past
                // the header; the record that holds its second octet shows it.
                for (std::size_t p = header; p + 1 < end; p += 2)
                    if (p + 1 >= start)
                        text.push_back(static_cast<char16_t>(octet(p) << 8 | octet(p + 1)));
                break;
            }
            default:
                break;
        }
    }
    if (take > 0) {
        // Advances the stream so that the next text record of this SMS continues after these
        // octets.
        sms.consumed = static_cast<std::uint8_t>(end);
        sms.carry = rec[kBody + take - 1];
    }
    return text;
}

void EventLogDecoder::DecodeRules(Context& c) {
    const tduomenys& r = c.rec;
    const std::uint8_t type = c.type();
    // Shorthands: P looks up a phrase, W widens 8-bit text through the texts, A widens ASCII.
    const auto P = [this](int n) { return texts_.Phrase(n); };
    const auto W = [this](std::string_view s) { return texts_.Wide(s); };
    const auto A = [](std::string_view s) { return Ascii(s); };
    // Byte 1 equal to 7 makes a Contact ID text a restore ("R"); any other value makes it an event
    // ("E").
    constexpr std::uint8_t kRestoreQualifier = 7;

    switch (type) {
        case rt::kPstnIn:
            // PSTN records hold the qualifier in byte 1 and the four Contact ID bytes in bytes
            // 4..7.
            c.Add("PSTN IN",
                  ContactIdText(At(r, 1) == kRestoreQualifier, At(r, 4), At(r, 5), At(r, 6),
                                At(r, 7)),
                  type, colour::kPstn);
            return;

        case rt::kAlarmServerOut:
        case rt::kAlarmServerIn:
        case rt::kTunnelOut:
        case rt::kTunnelIn: {
            // Offsets in the body (the record without its type byte).
            constexpr std::size_t kBody = 1, kBi = 2, kSerial = 6, kDataLength = 12, kSeq = 20,
                                  kCommand = 23, kData = 25;
            std::u16string text;
            const std::string body = Chars(r, kBody);
            // A body starting with 'K' is taken as a binary packet and read by offsets; any other
            // body is treated as text.
            if (At(r, kBody) == 'K') {
                const std::uint32_t m = Le16(r, kBody + kCommand);
                text = Join({A("CMD: "), AlarmServerCommandName(m, texts_), A(" 0x"),
                             A(HexNumber(m, 2)), A(" ")});
                // Incoming alarm-server packets are shown without the BI field.
                if (type != rt::kAlarmServerIn)
                    text += A("BI:" + std::to_string(Le32(r, kBody + kBi)) + " ");
                if (c.fullLog) {
                    text += A("SN:0x" + HexNumber(Le32(r, kBody + kSerial), 8) + " ");
                    text += A("DLEN:" + std::to_string(Le32(r, kBody + kDataLength)) + " ");
                }
                text += A("SEQ:" + std::to_string(Le16(r, kBody + kSeq)) + " ");
                if (c.fullLog) text += Join({A("D:"), W(Chars(r, kBody + kData)), A(" ")});
            } else if (type == rt::kAlarmServerOut && body.starts_with("P")) {
                text = P(ph::kAlarmServerPing);
            } else if (type == rt::kAlarmServerIn && body.starts_with("PO")) {
                text = P(ph::kAlarmServerPong);
            } else if (type == rt::kAlarmServerIn && body.starts_with("N")) {
                text = P(ph::kAlarmServerNack);
            } else {
                text = W(body);
            }
            static constexpr std::array<std::pair<const char*, std::uint32_t>, 4> kKinds{{
                {"ALSR OUT", colour::kAlarmServerOut},
                {"ALSR IN", colour::kAlarmServerIn},
                {"TUNEL OUT", colour::kTunnelOut},
                {"TUNEL IN", colour::kTunnelIn},
            }};
            // Types 4..7 index the table as 0..3.
            const auto& [entry, rgb] = kKinds[type - rt::kAlarmServerOut];
            // The "D:" field is only added with full log, so the error colour can only appear
            // then.
            const bool error = c.fullLog && text.find(u"D:ERR") != std::u16string::npos;
            c.Add(entry, std::move(text), type, error ? colour::kAlarmServerError : rgb);
            return;
        }

        case rt::kKeybusEvent:
        case rt::kKeybusEvent2: {
            // Bits are counted from 1 at bit 7 of body byte 0, so bits 8k+1..8k+8 are the body
            // byte k (record byte k + 1).
            std::uint8_t x = 0, y = 0, z = 0;
            // Type 8: x is the 1-based position of the lowest set bit of byte 2 (byte 0x04 gives x
            // = 3), or 0 when no bit is set. Type 9 fixes x at 1 and keeps only the low two bits
            // of byte 5 for y.
            if (type == rt::kKeybusEvent) {
                const std::uint8_t bits = At(r, 2);  // bits 9..16
                for (unsigned p = 0; p < 8; ++p)
                    if (bits >> p & 1) {
                        x = static_cast<std::uint8_t>(p + 1);
                        break;
                    }
                y = At(r, 7);  // bits 49..56
                z = At(r, 8);  // bits 57..64
            } else {
                x = 1;
                y = At(r, 5) & 3;  // bits 33..40
                z = At(r, 6);      // bits 41..48
            }
            std::u16string text;
            // With details, the hex of record bytes 1..11 comes first.
            if (c.details()) text = A(HexOf(r, 1, 11) + " ");
            text += Join({P(ph::kEvent),
                          A(" (" + HexNumber(x, 2) + HexNumber(y, 2) + HexNumber(z, 2) + ")")});
            c.Add("KEYBUS EVENT", std::move(text), type, colour::kKeybusEvent);
            return;
        }

        case rt::kKeybusCid:
        case rt::kKeybusCid2:
            c.Add("KEYBUS CID",
                  ContactIdText(At(r, 1) == kRestoreQualifier, At(r, 2), At(r, 3), At(r, 4),
                                At(r, 5)),
                  type, colour::kKeybusCid);
            return;

        case rt::kKeybusPartitionCmd:
        case rt::kKeybusPartitionCmd2: {
            std::u16string text = P(ph::kArm) + A(". ");
            if (type == rt::kKeybusPartitionCmd2) text += P(ph::kArmSecond) + A(". ");
            // Partitions are the set bits of byte 1, numbered 1..8.
            if (At(r, 1) != 0) text += P(ph::kPartitions) + A(": " + SetBitNumbers(r, 1, 1));
            // Filed under kind kKeybusCid, so this row shows or hides with the keybus CID rows.
            c.Add("KEYBUS CMD", std::move(text), rt::kKeybusCid, colour::kKeybusCid);
            return;
        }

        case rt::kKeybusZoneCmd:
        case rt::kKeybusZoneCmd2: {
            std::u16string text = P(ph::kBypass) + A(". ");
            if (type == rt::kKeybusZoneCmd2) text += P(ph::kBypassSecond) + A(". ");
            // Zones are the set bits of bytes 1..8, numbered 1..64.
            if (const std::string zones = SetBitNumbers(r, 1, 8); !zones.empty())
                text += P(ph::kZones) + A(": " + zones);
            c.Add("KEYBUS CMD", std::move(text), rt::kKeybusCid, colour::kKeybusCid);
            return;
        }

        case rt::kSmsInNumber: {
            // SMS-DELIVER with its service-centre part; offsets in the body.
            constexpr std::size_t kBody = 1;
            // Body byte 0 gives the length in octets of the service-centre part. The sender's
            // first octet, its digit count and its digits follow it, the type-of-address octet
            // sitting between count and digits.
            const std::size_t sc = At(r, kBody);
            const std::size_t firstOctet = kBody + sc + 1, senderLength = kBody + sc + 2,
                              digits = kBody + sc + 4;
            const std::size_t n = At(r, senderLength);
            std::string number;
            // Semi-octets, low nibble first, for as many digits as the count gives, so a final
            // filler nibble is not shown. The loop stops at the record's end.
            for (std::size_t i = 0; i < n && digits + i / 2 < r.size(); ++i)
                number += HexDigit(i % 2 == 0 ? At(r, digits + i / 2) : At(r, digits + i / 2) >> 4);
            // Index of the protocol identifier: 11 digits fill 6 octets, so it sits at digits + 6.
            // The coding scheme follows it, then the 7-octet time stamp, then the user-data
            // length.
            const std::size_t pid = digits + (n + 1) / 2;
            constexpr std::size_t kTimeStampLength = 7;
            // A new stream, so the text records that follow start at user-data octet 0.
            state_.in = SmsStream{};
            // Bit 0x40 of the first octet tells whether the user data begins with a header.
            state_.in.userDataHeader = (At(r, firstOctet) & 0x40) != 0;
            state_.in.codingScheme = At(r, pid + 1);
            state_.in.userDataLength = At(r, pid + 2 + kTimeStampLength);
            c.Add("SMS IN NR", A(number), type, colour::kSmsIn);
            return;
        }

        case rt::kSmsOutNumber: {
            // SMS-SUBMIT; offsets in the body.
            constexpr std::size_t kBody = 1;
            // Fixed offsets: first octet at record byte 2, destination digit count at byte 4,
            // digits from byte 6.
            constexpr std::size_t firstOctet = kBody + 1, destinationLength = kBody + 3,
                                  digits = kBody + 5;
            const std::size_t n = At(r, destinationLength);
            std::string number;
            for (std::size_t i = 0; i < n && digits + i / 2 < r.size(); ++i)
                number += HexDigit(i % 2 == 0 ? At(r, digits + i / 2) : At(r, digits + i / 2) >> 4);
            const std::size_t pid = digits + (n + 1) / 2;
            // A one-octet validity period is taken to sit between the coding scheme and the
            // user-data length.
            constexpr std::size_t kValidityLength = 1;
            state_.out = SmsStream{};
            state_.out.userDataHeader = (At(r, firstOctet) & 0x40) != 0;
            state_.out.codingScheme = At(r, pid + 1);
            state_.out.userDataLength = At(r, pid + 2 + kValidityLength);
            c.Add("SMS OUT NR", A(number), type, colour::kSmsOut);
            return;
        }

        case rt::kSmsInText: {
            std::u16string text = UserDataText(r, state_.in);
            // The first text of an incoming SMS may begin with the access code of a command.
            constexpr std::size_t kMasked = 4;
            // Masking applies to live records shown without full log, or always when maskAlways_
            // is set.
            const bool mask = (c.live && !c.fullLog) || maskAlways_;
            // Only the first text record after a non-text record is masked, and only when it has
            // at least 4 characters; continuation records are shown as they are.
            if (mask && !state_.previousWasSmsInText && text.size() >= kMasked) {
                text.replace(0, kMasked, u"****");
                c.masked = true;
            }
            c.Add("SMS IN TEXT", std::move(text), type, colour::kSmsIn);
            return;
        }
        case rt::kSmsOutForward:
            c.Add("SMS OUT FORWARD", UserDataText(r, state_.out), type, colour::kSmsOut);
            return;
        case rt::kSmsOutText:
            c.Add("SMS OUT TEXT", UserDataText(r, state_.out), type, colour::kSmsOut);
            return;
        case rt::kSmsCommand:
            // Filed under kind kSmsInNumber, so it shows or hides with the incoming SMS number
            // rows.
            c.Add("SMS CMD", W(Chars(r, 1)), rt::kSmsInNumber, colour::kSmsCommand);
            return;

        case rt::kFibroOut1:
        case rt::kFibroOut2:
        case rt::kFibroOutRepeat1:
        case rt::kFibroOutRepeat2:
            break;  // below, with the other GPRS packets

        case rt::kGprsInit1:
        case rt::kGprsInit2: {
            std::string s = Chars(r, 1);
            // The text inside the first pair of double quotes becomes q, and the text after the
            // next comma stays in s. For `a"b"c,d`, q is "b" and s is "d".
            CutBefore(s, '"');
            const std::string q = CutBefore(s, '"');
            CutBefore(s, ',');
            c.Add(type == rt::kGprsInit1 ? "GPRS CH1 INIT" : "GPRS CH2 INIT",
                  Join({P(ph::kGprsInit), A(":"), W(q), A(":"), W(s)}), type, colour::kGprsSent);
            return;
        }
        case rt::kGprsInfo:
            // Byte 1 picks the channel, and the row is filed under that channel's init kind; any
            // other value gives no row.
            if (At(r, 1) == 1)
                c.Add("GPRS CH1 INFO", P(ph::kGprsInfo), rt::kGprsInit1, colour::kGprsSent);
            else if (At(r, 1) == 2)
                c.Add("GPRS CH2 INFO", P(ph::kGprsInfo), rt::kGprsInit2, colour::kGprsSent);
            return;

        case rt::kInfo: {
            struct SubCode {
                std::uint8_t code;
                const char* entry;
                int phrase;
                std::uint8_t kind;
                std::uint32_t rgb;
            };
            // Kinds equal to the record types of info, outgoing call, call answer and incoming SMS
            // number, so the filter groups these rows with those records.
            constexpr std::uint8_t kTech = 34, kCallOut = 35, kCallIn = 36, kSms = 12;
            static constexpr std::array<SubCode, 47> kSubCodes{{
                {1, "TECH INFO", 356, kTech, colour::kTechInfo},
                {2, "TECH INFO", 360, kTech, colour::kTechInfo},
                {3, "TECH INFO", 361, kTech, colour::kTechInfo},
                {4, "TECH INFO", 362, kTech, colour::kTechInfo},
                {5, "TECH INFO", 363, kTech, colour::kTechInfo},
                {6, "TECH INFO", 364, kTech, colour::kTechInfo},
                {7, "TECH INFO", 365, kTech, colour::kTechInfo},
                {8, "TECH INFO", 366, kTech, colour::kTechInfo},
                {9, "CALL INFO", 367, kCallOut, colour::kCallOut},
                {10, "CALL INFO", 368, kCallIn, colour::kCallAnswer},
                {11, "CALL INFO", 369, kCallOut, colour::kCallOut},
                {12, "CALL INFO", 370, kCallOut, colour::kCallOut},
                {13, "CALL INFO", 371, kCallOut, colour::kCallOut},
                {14, "SMS INFO", 372, kTech, colour::kTechInfo},
                {15, "SMS INFO", 373, kTech, colour::kTechInfo},
                {16, "SMS CMD", 376, kSms, colour::kSmsCommand},
                {17, "SMS CMD", 377, kSms, colour::kSmsCommand},
                {18, "SMS CMD", 378, kSms, colour::kSmsCommand},
                {19, "SMS CMD", 379, kSms, colour::kSmsCommand},
                {20, "SMS CMD", 380, kSms, colour::kSmsCommand},
                {21, "SMS CMD", 381, kSms, colour::kSmsCommand},
                {22, "SMS CMD", 382, kSms, colour::kSmsCommand},
                {23, "SMS CMD", 383, kSms, colour::kSmsCommand},
                {24, "SMS CMD", 384, kSms, colour::kSmsCommand},
                {25, "SMS CMD", 385, kSms, colour::kSmsCommand},
                {26, "SMS CMD", 386, kSms, colour::kSmsCommand},
                {27, "SMS CMD", 387, kSms, colour::kSmsCommand},
                {28, "SMS CMD", 388, kSms, colour::kSmsCommand},
                {29, "SMS CMD", 389, kSms, colour::kSmsCommand},
                {30, "SMS CMD", 390, kSms, colour::kSmsCommand},
                {31, "SMS INFO", 374, kTech, colour::kTechInfo},
                {32, "SMS INFO", 375, kTech, colour::kTechInfo},
                {33, "TECH INFO", 357, kTech, colour::kTechInfo},
                {34, "TECH INFO", 358, kTech, colour::kTechInfo},
                {35, "TECH INFO", 359, kTech, colour::kTechInfo},
                {36, "TECH INFO", 417, kTech, colour::kTechInfo},
                {37, "CALL INFO", 421, kCallIn, colour::kCallAnswer},
                {38, "CALL INFO", 417, kTech, colour::kTechInfo},
                {39, "CALL INFO", 374, kTech, colour::kTechInfo},
                {40, "CALL INFO", 373, kTech, colour::kTechInfo},
                {41, "CALL INFO", 378, kCallIn, colour::kCallAnswer},
                {42, "CALL INFO", 379, kCallIn, colour::kCallAnswer},
                {43, "CALL INFO", 376, kCallIn, colour::kCallAnswer},
                {44, "CALL INFO", 377, kCallIn, colour::kCallAnswer},
                {45, "CALL INFO", 390, kCallIn, colour::kCallAnswer},
                {46, "CALL INFO", 380, kCallIn, colour::kCallAnswer},
                {47, "SMS INFO", 467, kTech, colour::kTechInfo},
            }};
            const std::uint8_t sub = At(r, 1);
            // Linear search on the sub-code in byte 1; a sub-code not in the table gives no row.
            for (const SubCode& s : kSubCodes) {
                if (s.code != sub) continue;
                std::u16string text = P(s.phrase);
                // Sub-codes 34, 35 and 37 carry one character in byte 2.
                if (sub == 34 || sub == 35 || (sub == 37 && c.details()))
                    text += A(": ") + W(Chars(r, 2, 1));
                c.Add(s.entry, std::move(text), s.kind, s.rgb);
                return;
            }
            return;
        }

        case rt::kCallAnswer: {
            std::string s = Chars(r, 1);
            CutBefore(s, '"');
            // The number inside the first pair of double quotes. A text without quotes gives an
            // empty number, because the first cut takes all of it.
            const std::string number = PrintableText(CutBefore(s, '"'), true);
            c.Add("CALL ANSWER", Join({P(ph::kCallAnswer), A(": "), W(number)}), type,
                  colour::kCallAnswer);
            return;
        }
        case rt::kCallOut:
            c.Add("CALL OUT", Join({P(ph::kCallOut), A(": "), W(Chars(r, 1))}), type,
                  colour::kCallOut);
            return;

        case rt::kInputEvent:
        case rt::kOutputEvent: {
            const bool input = type == rt::kInputEvent;
            const int on = input ? ph::kInputViolated : ph::kOutputOn;
            const int off = input ? ph::kInputRestored : ph::kOutputOff;
            const int suffix = input ? ph::kInputSuffix : ph::kOutputSuffix;
            // Byte 2 is shown 1-based: 0 shows as 1. Byte 1 codes 1..4 choose the phrases; any
            // other code gives no row.
            const std::u16string n = A(std::to_string(At(r, 2) + 1));
            std::u16string text;
            switch (At(r, 1)) {
                case 1:
                    text = Join({P(on), A(" "), n});
                    break;
                case 2:
                    text = Join({P(off), A(" "), n});
                    break;
                case 3:
                    text = Join({P(on), A(" "), n, A(" "), P(suffix)});
                    break;
                case 4:
                    text = Join({P(off), A(" "), n, A(" "), P(suffix)});
                    break;
                default:
                    return;
            }
            c.Add(input ? "INPUT EVENT" : "OUTPUT EVENT", std::move(text), type,
                  colour::kInputOutput);
            return;
        }

        case rt::kSerialInfo: {
            const char* kSerial = "SERIAL INFO";
            const char* kEvo = "SERIAL EVO INFO";
            constexpr std::uint8_t kTech = 34;
            // Byte 1 picks the entry and the phrase. Code 7 is shown only live, and codes 8 and 10
            // are filed as kind 34 with the tech-info colour.
            switch (At(r, 1)) {
                case 1:
                    c.Add(kSerial, P(399), type, colour::kSerialInfo);
                    return;
                case 2:
                    c.Add(kEvo, P(399), type, colour::kSerialInfo);
                    return;
                case 3:
                    c.Add(kSerial, P(400), type, colour::kSerialInfo);
                    return;
                case 4:
                    c.Add(kEvo, P(400), type, colour::kSerialInfo);
                    return;
                case 5:
                    c.Add(kSerial, P(401), type, colour::kSerialInfo);
                    return;
                case 6:
                    c.Add(kSerial, P(402), type, colour::kSerialInfo);
                    return;
                case 7:
                    if (c.live) c.Add(kEvo, P(402), type, colour::kSerialInfo);
                    return;
                case 8:
                    c.Add(kEvo, P(404) + A(" [3012]"), kTech, colour::kTechInfo);
                    return;
                case 9:
                    c.Add(kSerial, P(403), type, colour::kSerialInfo);
                    return;
                case 10:
                    c.Add(kSerial, P(404) + A(" [911]"), kTech, colour::kTechInfo);
                    return;
                default:
                    return;
            }
        }
        case rt::kSerialAction:
            c.Add("SERIAL ACTION", P(ph::kSerialAction), type, colour::kSerialInfo);
            return;
        case rt::kSerialEvent:
        case rt::kSerialEvent2:
            c.Add("SERIAL EVENT", P(ph::kEvent), type, colour::kSerialInfo);
            return;
        case rt::kSerialCid:
        case rt::kSerialCid2:
            c.Add("SERIAL CID",
                  ContactIdText(At(r, 1) == kRestoreQualifier, At(r, 2), At(r, 3), At(r, 4),
                                At(r, 5)),
                  type, colour::kSerialCid);
            return;
        case rt::kSerialReceive:
            // Serial receive and send bytes are shown only for records not decoded live.
            if (!c.live) c.Add("SERIAL RECEIVE", A(HexOf(r, 1)), type, colour::kSerialReceive);
            return;
        case rt::kSerialSend:
            if (!c.live) c.Add("SERIAL SEND", A(HexOf(r, 1)), type, colour::kSerialSend);
            return;

        case rt::kSerialPartitionCmd:
        case rt::kSerialEvoPartitionCmd: {
            constexpr std::uint8_t kSecondArm = 5, kSecondArmEvo = 6;
            std::u16string text = P(ph::kArm) + A(". ");
            // The second-arm phrase is added when byte 1 is 5 for a serial command or 6 for an EVO
            // command. Partitions are the set bits of byte 2.
            if ((type == rt::kSerialPartitionCmd && At(r, 1) == kSecondArm) ||
                (type == rt::kSerialEvoPartitionCmd && At(r, 1) == kSecondArmEvo))
                text += P(ph::kArmSecond) + A(". ");
            if (At(r, 2) != 0) text += P(ph::kPartitions) + A(": " + SetBitNumbers(r, 2, 1));
            c.Add(type == rt::kSerialPartitionCmd ? "SERIAL CMD" : "SERIAL EVO CMD",
                  std::move(text), type, colour::kSerialCid);
            return;
        }

        case rt::kRegisters: {
            // Register records are shown only with details.
            if (!c.details()) return;
            constexpr std::size_t kWords = 2;
            // Each label gets the hex of the next four bytes from `from`. The first row covers
            // bytes 2..29 (7 words) and the second bytes 30..53 (6 words).
            const auto words = [&r](std::initializer_list<const char*> labels, std::size_t from) {
                std::string s;
                for (const char* label : labels) {
                    s += std::string(label) + ":" + HexOf(r, from, 4) + " ";
                    from += 4;
                }
                return s;
            };
            if (At(r, 1) == 0) {
                c.Add("REGISTERS 0",
                      A(words({"KRD2CR", "KRD2Settings", "GlobalZPT2CR", "GlobalZPT2SR",
                               "MC55iFlags", "MC55iCR", "MC55iSR"},
                              kWords)),
                      type, colour::kRegisters);
                c.Add("REGISTERS 0",
                      A(words({"MC55iCR2", "MC55iSR2", "TCPCR", "TCPSR", "TCPCurrentCR", "SMSSR"},
                              kWords + 7 * 4)),
                      type, colour::kRegisters);
            } else if (At(r, 1) == 1) {
                // Sub-code 1 fields: 15 characters from byte 2, then byte 18, bytes 19..20, bytes
                // 21..22, byte 23 and bytes 24..27.
                std::u16string text = Join({A("GNumber:"), W(Chars(r, 2, 15)), A(" ")});
                text += A("idx:" + HexOf(r, 18, 1) + " ");
                text += A("CR:" + HexOf(r, 19, 2) + " ");
                text += A("trueCR:" + HexOf(r, 21, 2) + " ");
                text += A("outCR:" + HexOf(r, 23, 1) + " ");
                text += A("customCR:" + HexOf(r, 24, 4) + " ");
                c.Add("REGISTERS 1", std::move(text), type, colour::kRegisters);
            }
            return;
        }

        case rt::kTechInfo:
            // The text after the type byte; a record of only its type byte gives empty text.
            c.Add("TECH INFO",
                  Join({P(ph::kTechInfo), A(": "),
                        W(PrintableText(BytesToText(r, 1, r.size() - 1), true))}),
                  type, colour::kTechInfo);
            return;

        default:
            // Types 66 and 67 add the second bypass phrase and read zones from 24 bytes (up to
            // 192). Types 64 and 65 read 4 bytes (up to 32).
            if (type >= rt::kSerialEvoZoneCmdFirst && type <= rt::kSerialEvoZoneCmdLast) {
                const bool wide = type >= 66;
                std::u16string text = P(ph::kBypass) + A(". ");
                if (wide) text += P(ph::kBypassSecond) + A(". ");
                if (const std::string zones = SetBitNumbers(r, 1, wide ? 24 : 4); !zones.empty())
                    text += P(ph::kZones) + A(": " + zones);
                c.Add("SERIAL EVO CMD", std::move(text), type, colour::kSerialCid);
                return;
            }
            // Other unknown types give no row; types 18..33 go on to DecodeGprs.
            if (type < rt::kGprsFirst || type > rt::kGprsLast) return;
            break;
    }
    DecodeGprs(c);
}

// ---------------------------------------------------------------- GPRS packets

namespace {

// The receiver protocols; every decoder reads the record with its type byte at position 0 and
// gives nothing for a record shorter than its packet.
constexpr std::size_t kE2Minimum = 21, kCsvMinimum = 19, kFibroMinimum = 15, kSiaAbove = 48;

// Qualifier '3' in byte 11 gives "R". The event is up to 8 characters from byte 12 with every 'A'
// or 'a' turned into '0', and the account is up to 4 characters from byte 5.
std::optional<std::u16string> E2Text(const tduomenys& r, const LogTexts& t) {
    if (r.size() < kE2Minimum) return std::nullopt;
    std::string event = Chars(r, 12, 8);
    for (char& ch : event)
        if (ch == 'A' || ch == 'a') ch = '0';
    return Join({Ascii(At(r, 11) == '3' ? "R" : "E"), t.Wide(event), Ascii(" "),
                 t.Phrase(ph::kAccount), Ascii(":"), t.Wide(Chars(r, 5, 4))});
}

// Qualifier '3' in byte 10 gives "R". The event is up to 8 characters from byte 11, and the
// account up to 4 characters from byte 3.
std::optional<std::u16string> CsvText(const tduomenys& r, const LogTexts& t) {
    if (r.size() < kCsvMinimum) return std::nullopt;
    return Join({Ascii(At(r, 10) == '3' ? "R" : "E"), t.Wide(Chars(r, 11, 8)), Ascii(" "),
                 t.Phrase(ph::kAccount), Ascii(":"), t.Wide(Chars(r, 3, 4))});
}

std::optional<std::u16string> FibroText(const tduomenys& r, bool sent, const LogTexts& t) {
    if (r.size() < kFibroMinimum) return std::nullopt;
    constexpr std::uint16_t kAlarm = 0, kTest = 2, kEvent = 279;
    // The account is the big-endian 16-bit value at bytes 4..5, the packet kind k is at bytes
    // 9..10, and the value is the big-endian 32-bit word at bytes 11..14. The last of these is why
    // 15 bytes are the minimum.
    const std::u16string a = t.Phrase(ph::kAccount) + Ascii(":" + HexNumber(GetU16BE(r, 4), 4));
    const std::uint16_t k = GetU16BE(r, 9);
    const std::u16string v = t.Phrase(ph::kValue) + Ascii(":" + HexNumber(GetU32BE(r, 11), 4));
    if (!sent) {
        std::u16string text = Join({t.Phrase(ph::kReceived), Ascii(" "), a});
        // A received packet shows the value only for kinds 1, 3 and 256.
        if (k == 1 || k == 3 || k == 256) text += Ascii(" ") + v;
        return text;
    }
    const std::uint8_t type = At(r, 0);
    std::u16string text;
    // Types 56 and 57 are the repeats; their text starts with the "encrypted" phrase.
    if (type == 56 || type == 57) text = t.Phrase(ph::kEncrypted) + Ascii(" ");
    if (k == kAlarm)
        text += Join({t.Phrase(ph::kFibroAlarm), Ascii(" "), a, Ascii(" "), v});
    else if (k == kTest)
        text += Join({t.Phrase(ph::kFibroTest), Ascii(" "), a, Ascii(" "), v});
    else if (k == kEvent && r.size() > kSiaAbove)
        text += Join({Ascii(At(r, 39) == '3' ? "R" : "E"), t.Wide(Chars(r, 40, 8)), Ascii(" "), a,
                      Ascii(" "), v});
    else
        text += Ascii("UNKNOWN: " + HexNumber(k, 4));
    return text;
}

std::optional<std::u16string> SiaText(const tduomenys& r, bool sent, const LogTexts& t) {
    // The record must have at least 49 bytes, or nothing is decoded.
    if (r.size() <= kSiaAbove) return std::nullopt;
    const std::string whole = Chars(r, 1);
    std::string rest = whole;
    CutBefore(rest, '"');
    CutBefore(rest, '"');
    // The sequence is the first 4 characters after the second double quote, and the account the
    // first 4 after the next '#'. A missing separator leaves rest empty, and so the field empty.
    const std::string sequence = rest.substr(0, 4);
    CutBefore(rest, '#');
    const std::string account = rest.substr(0, 4);
    std::u16string text;
    if (!sent) {
        // The receiver's answer names NAK or DUH inside its first double quotes.
        if (Contains(whole, "NAK"))
            text = t.Phrase(ph::kSiaNak) + Ascii(" \"NAK\"");
        else if (Contains(whole, "DUH"))
            text = t.Phrase(ph::kSiaDuh) + Ascii(" \"DUH\"");
        else
            text = t.Phrase(ph::kReceived);
    } else if (Contains(whole, "\"*")) {
        text = t.Phrase(ph::kEncrypted);  // an encrypted message: its event is not readable
    } else {
        CutBefore(rest, '|');
        // The digits after the first '|': a leading '3' gives "R" and the rest of the digits
        // follow; with no digits only "E" is shown.
        const std::string digits = DigitsOnly(rest);
        if (!digits.empty())
            text = Ascii((digits[0] == '3' ? "R" : "E") + digits.substr(1));
        else
            text = Ascii("E");
    }
    // The sequence is shown under the "value" phrase.
    return Join({text, Ascii(" "), t.Phrase(ph::kAccount), Ascii(":"), t.Wide(account), Ascii(" "),
                 t.Phrase(ph::kValue), Ascii(":"), t.Wide(sequence)});
}

}  // namespace

void EventLogDecoder::DecodeGprs(Context& c) {
    const tduomenys& r = c.rec;
    const std::uint8_t type = c.type();
    constexpr std::uint8_t kChannel2 = 26;
    // Types 51 and 56 are channel 1 and types 52 and 57 channel 2. A record too short for a fibro
    // packet still gets a row, with empty text.
    if (type == 51 || type == 52 || type == 56 || type == 57) {
        const bool channel1 = type == 51 || type == 56;
        c.Add(channel1 ? "GPRS CH1 OUT FIBRO" : "GPRS CH2 OUT FIBRO",
              FibroText(r, true, texts_).value_or(std::u16string()), type, colour::kGprsSent);
        return;
    }
    // Types 18..25 are channel 1, 26..33 the same packets of channel 2.
    const int packet = (type - rt::kGprsFirst) % 8;
    enum { kE2Out, kCsvOut, kFibOut, kSiaOut, kE2In, kCsvIn, kFibroIn, kSiaIn };
    static constexpr std::array<const char*, 8> kNames{"OUT E2", "OUT CSV", "OUT FIB",  "OUT SIA",
                                                       "IN E2",  "IN CSV",  "IN FIBRO", "IN SIA"};
    // Types 20 and 28 give no row.
    if (packet == kFibOut) return;  // the module's FIB packets are shown by types 51, 52
    const std::string entry =
        std::string(type >= kChannel2 ? "GPRS CH2 " : "GPRS CH1 ") + kNames[packet];
    // Packets 4..7 are received ones and take the received colour.
    const bool received = packet >= kE2In;
    std::optional<std::u16string> text;
    switch (packet) {
        case kE2Out:
            text = E2Text(r, texts_);
            break;
        case kCsvOut:
            text = CsvText(r, texts_);
            break;
        case kSiaOut:
            text = SiaText(r, true, texts_);
            break;
        case kFibroIn:
            text = FibroText(r, false, texts_);
            break;
        case kSiaIn:
            text = SiaText(r, false, texts_);
            break;
        // E2 and CSV received packets have no decoder and fall through to the "received" phrase
        // below.
        default:
            break;
    }
    // A received packet with no text (too short, or with no decoder) shows the "received" phrase.
    // A sent packet that is too short gets a row with empty text.
    if (received && !text) text = texts_.Phrase(ph::kReceived);
    c.Add(entry, text.value_or(std::u16string()), type,
          received ? colour::kGprsReceived : colour::kGprsSent);
}

}  // namespace krd5::logs
