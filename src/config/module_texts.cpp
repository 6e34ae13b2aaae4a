/*
 * Turns what a person typed or pasted into the stored form of each module text field, and turns
 * stored forms back into text. kInventory gives every field its size, character rule and two
 * flags. EnterText walks the typed UTF-16 one character at a time (NextChar joins surrogate
 * pairs), checks each against the field's rule, and either stores it, silently drops it, or
 * returns a refusal built by Refuse. CodePageByte decides membership in the current language's
 * 8-bit table. The UTF-8 and UTF-16 converters at the end serve EnterTextUtf8 and
 * DescribeCharacterUtf8.
 */
#include "config/module_texts.h"

#include <array>
#include <cstdio>

#include "lang/codepages.h"

namespace krd5::config {

namespace {

using R = CharRule;
using F = TextField;

// Sizes as the module's records hold them (bytes after the index bytes of each request).
constexpr std::array<TextFieldInfo, 21> kInventory = {{
    {F::UsbPassword, "usb-password", 16, R::CodePage, false, false},
    {F::OwnerName, "owner-name", 16, R::CodePage, false, false},
    {F::Apn, "apn", 50, R::CodePage, false, false},
    {F::ApnUserName, "apn-user-name", 32, R::CodePage, false, false},
    {F::ApnPassword, "apn-password", 32, R::CodePage, false, false},
    // The connection text is 50 bytes: the address, a colon and a port of up to 5 digits.
    {F::ChannelAddress, "address", 44, R::HostName, false, false},
    {F::ChannelPort, "port", 5, R::Digits, false, false},
    {F::Account, "account", 4, R::AccountDigits, false, false},
    {F::EncryptionKey, "key", 32, R::HexDigits, false, false},
    {F::HeartbeatEventId, "heartbeat-event-id", 3, R::Digits, false, false},
    {F::SimPin, "sim-pin", 8, R::Digits, false, false},
    {F::AccessPin, "access-pin", 8, R::Digits, false, true},
    {F::MagellanPassword, "magellan-pc-password", 4, R::AccountDigits, false, false},
    {F::UserPhone, "phone", 15, R::Digits, false, true},
    {F::PgmPhone, "output-control-phone", 15, R::Digits, false, true},
    {F::SmsBackupPhone, "sms-backup-phone", 15, R::Digits, false, false},
    {F::ItemName, "name", 16, R::ModuleAlphabet, false, false},
    {F::SmsPhrase, "sms-phrase", 16, R::ModuleAlphabet, false, false},
    {F::UnicodePhrase, "unicode-phrase", 25, R::Utf16, false, false},
    {F::InputSmsText, "sms-text", 50, R::ModuleAlphabet, true, false},
    {F::AdditionalSmsText, "additional-sms", 50, R::ModuleAlphabet, false, false},
}};

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char32_t Upper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
// Covers the C0 controls below U+0020, DEL, and the C1 range U+0080 to U+009F.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The byte of a character in the table, when the table holds that character.
std::optional<std::uint8_t> CodePageByte(char32_t c, int table) {
    // The table converts single UTF-16 units, so characters beyond U+FFFF are out of reach, and
    // NUL is never stored.
    if (c > 0xFFFF || c == 0) return std::nullopt;
    const auto unit = static_cast<char16_t>(c);
    // A byte counts only if converting it back gives the same unit, so a character the conversion
    // sends to some other byte is treated as absent from the table.
    const std::uint8_t byte = WideCharToAnsi(unit, table);
    if (AnsiCharToWide(byte, table) != unit) return std::nullopt;
    return byte;
}

// Reads one character (a surrogate pair is one); an unpaired surrogate is U+FFFD.
char32_t NextChar(std::u16string_view s, std::size_t& i) {
    // Advances i past one unit, or past two for a valid pair; the caller must ensure i is below
    // s.size().
    const char16_t u = s[i++];
    if (u >= 0xD800 && u < 0xDC00 && i < s.size() && s[i] >= 0xDC00 && s[i] < 0xE000) {
        const char16_t low = s[i++];
        // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
    }
    // A high surrogate with no low one after it, or a lone low surrogate, consumes only its own
    // unit.
    if (u >= 0xD800 && u < 0xE000) return 0xFFFD;
    return u;
}

// The returned entry has empty bytes and wide, so a refused text never leaves a partial stored
// form.
TextEntry Refuse(TextRefusal::Reason reason, char32_t c, std::size_t position, std::size_t limit) {
    TextEntry e;
    e.refusal = TextRefusal{reason, c, position, limit};
    return e;
}

}  // namespace

std::span<const TextFieldInfo> TextFieldInventory() { return kInventory; }

// Indexes by the enumerator's value, so kInventory's rows must stay in the enumeration's order; a
// moved row would hand back another field's info.
const TextFieldInfo& FieldInfo(TextField field) {
    return kInventory[static_cast<std::size_t>(field)];
}

// position counts stored characters, with a CR LF pair as one; size counts stored bytes, or code
// units for Utf16. An empty text yields an ok entry with nothing stored.
TextEntry EnterText(TextField field, std::u16string_view typed, int table) {
    const TextFieldInfo& info = FieldInfo(field);
    TextEntry out;
    std::size_t position = 0;  // characters of the typed text
    std::size_t size = 0;      // what the module keeps so far
    std::size_t i = 0;
    while (i < typed.size()) {
        char32_t c = NextChar(typed, i);
        if (info.lineBreaksToBlanks && (c == '\r' || c == '\n')) {
            // CR LF becomes one blank; a lone CR or LF also becomes one blank.
            if (c == '\r' && i < typed.size() && typed[i] == u'\n') ++i;
            c = ' ';
        }
        bool held = false;
        switch (info.rule) {
            case R::Digits:
                held = IsDigit(c);
                break;
            case R::HexDigits:
                held = IsDigit(c) || (Upper(c) >= 'A' && Upper(c) <= 'F');
                // Lowercase hex is stored uppercase: "ab" is kept as "AB".
                if (held) c = Upper(c);
                break;
            case R::AccountDigits:
                // A is not accepted here, in either case.
                held = IsDigit(c) || (Upper(c) >= 'B' && Upper(c) <= 'F');
                if (held) c = Upper(c);
                break;
            case R::HostName:
                // ASCII letters, digits, "." and "-" always pass; other ASCII such as "_" or a
                // blank is refused; above U+007F, any printable character with a byte in the table
                // passes.
                held = IsDigit(c) || IsAsciiLetter(c) || c == '.' || c == '-' ||
                       (c > 0x7F && !IsControl(c) && CodePageByte(c, table));
                break;
            case R::CodePage:
            case R::ModuleAlphabet:
                held = !IsControl(c) && CodePageByte(c, table).has_value();
                break;
            case R::Utf16:
                // U+FFFD is refused too, which is how a bad UTF-8 sequence coming from
                // EnterTextUtf8 is refused in a Unicode phrase.
                held = c != 0 && c != 0xFFFF && c != 0xFFFD && !IsControl(c);
                break;
        }
        // Keep-only fields (the access PIN and the phones) drop what they cannot hold and go on,
        // without counting it in position.
        if (!held && info.keepsOnlyWhatItHolds) continue;
        if (!held) return Refuse(TextRefusal::Reason::Character, c, position, info.size);
        // A full keep-only field ignores the rest: in a 15-digit phone, the 16th held digit ends
        // the loop.
        if (info.keepsOnlyWhatItHolds && size == info.size) break;
        if (info.rule == R::Utf16) {
            if (c > 0xFFFF) {
                const char32_t v = c - 0x10000;
                out.wide.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
                out.wide.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
                // A pair counts as two units against the size, so at 24 units stored, one more
                // pair makes 26 and is refused for a 25-unit field.
                size += 2;
            } else {
                out.wide.push_back(static_cast<char16_t>(c));
                ++size;
            }
        } else {
            // The dereference cannot be empty: every rule that lets a character above U+007F
            // through has already required a table byte for it.
            out.bytes.push_back(static_cast<char>(c < 0x80 ? static_cast<std::uint8_t>(c)
                                                           : *CodePageByte(c, table)));
            ++size;
        }
        ++position;
        // The overflow is reported at the overflowing character: the 17th character of a 16-byte
        // owner name is refused at position 16.
        if (size > info.size) return Refuse(TextRefusal::Reason::TooLong, c, position - 1, info.size);
    }
    return out;
}

TextEntry EnterTextUtf8(TextField field, std::string_view utf8, int table) {
    // Bytes that are not UTF-8 reach EnterText as U+FFFD, one for each bad byte.
    return EnterText(field, Utf8ToUtf16(utf8), table);
}

std::u16string StoredText(TextField field, std::string_view stored, int table) {
    switch (FieldInfo(field).rule) {
        case R::CodePage:
        case R::ModuleAlphabet:
        case R::HostName:
            // These three rules store table bytes, so the same table turns them back into text.
            return AnsiToWideByTable(stored, table);
        default: {
            // Digits and hex are ASCII; any other byte read from a module shows as itself.
            std::u16string out;
            // Each byte becomes the code point of the same value, with no table involved.
            for (char c : stored) out.push_back(static_cast<unsigned char>(c));
            return out;
        }
    }
}

std::string DescribeCharacterUtf8(char32_t c) {
    char code[16];
    // At least four hex digits: U+03A9 gives "U+03A9"; the buffer holds the longest, "U+10FFFF".
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    // The blank, controls and the replacement character are shown by code point only, since
    // quoting them would show nothing useful.
    if (c <= 0x20 || IsControl(c) || c == 0xFFFD) return code;
    std::u16string one;
    if (c > 0xFFFF) {
        const char32_t v = c - 0x10000;
        // Built as a surrogate pair so that Utf16ToUtf8 writes one four-byte sequence.
        one = {static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
    } else {
        one = {static_cast<char16_t>(c)};
    }
    return "\"" + Utf16ToUtf8(one) + "\" (" + code + ")";
}

std::u16string Utf8ToUtf16(std::string_view utf8, bool* valid) {
    std::u16string out;
    bool ok = true;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c = 0;
        int extra = 0;
        // The lead byte gives the count of continuation bytes; 0x80 to 0xBF and 0xF8 and above
        // cannot lead and set extra to -1.
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            extra = -1;
        }
        // All continuation bytes must lie inside the input: E2 82 at the very end fails here.
        bool good = extra >= 0 && i + static_cast<std::size_t>(extra) < utf8.size();
        if (good) {
            for (int k = 1; k <= extra; ++k) {
                const auto n = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
                if ((n & 0xC0) != 0x80) {
                    good = false;
                    break;
                }
                c = (c << 6) | (n & 0x3F);
            }
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below 0x80, and is refused as an overlong form.
        if (good && (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))) good = false;
        if (!good) {
            ok = false;
            out.push_back(0xFFFD);
            // Only the lead byte is consumed, so decoding resumes at the next byte: a truncated E2
            // 82 gives two U+FFFD, one for each byte.
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(extra) + 1;
        if (c > 0xFFFF) {
            const char32_t v = c - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    // valid is written only when given, and is false if any byte was replaced.
    if (valid) *valid = ok;
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Unpaired surrogates arrive from NextChar as U+FFFD and are written as its three-byte
        // form.
        const char32_t c = NextChar(text, i);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace krd5::config
