/*
 * Encodes the fields of fixed-length byte records and converts between buffers, hex text, 8-bit
 * text and big-endian UTF-16. Bad positions never fail: readers give 0 past the end, writers drop
 * bytes past it, and range converters return empty when the range does not fit. The nibble packers
 * build on Hex and the text filters, and the mask match serves the recursive file search.
 */
#include "link/codecs.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace krd5 {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Written as a subtraction so start + count cannot overflow. Size 10, start 8, count 3 fails
// because 3 > 10 - 8.
bool RangeFits(const tduomenys& buf, std::size_t start, std::size_t count) {
    return start <= buf.size() && count <= buf.size() - start;
}

// Fills from the lowest nibble at the right, so Hex(0x1A3, 4) is "01A3". Higher nibbles are
// dropped: Hex(0x12345, 4) gives "2345".
std::string Hex(std::uint32_t value, unsigned digits) {
    std::string out(digits, '0');
    for (unsigned i = 0; i < digits; ++i)
        out[digits - 1 - i] = kHexDigits[(value >> (4 * i)) & 0xF];
    return out;
}

}  // namespace

tduomenys NewRequest(std::uint8_t code) {
    tduomenys r(kRequestLength, 0);
    r[0] = code;
    return r;
}

void PutU8(tduomenys& buf, std::size_t pos, std::uint8_t v) {
    if (pos < buf.size()) buf[pos] = v;
}

// High byte first: 0x1234 at pos 5 puts 0x12 at 5 and 0x34 at 6.
void PutU16BE(tduomenys& buf, std::size_t pos, std::uint16_t v) {
    PutU8(buf, pos, static_cast<std::uint8_t>(v >> 8));
    PutU8(buf, pos + 1, static_cast<std::uint8_t>(v));
}

void PutU32BE(tduomenys& buf, std::size_t pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) PutU8(buf, pos + i, static_cast<std::uint8_t>(v >> (24 - 8 * i)));
}

void PutU32LE(tduomenys& buf, std::size_t pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) PutU8(buf, pos + i, static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint8_t GetU8(const tduomenys& buf, std::size_t pos) {
    return pos < buf.size() ? buf[pos] : 0;
}

std::uint16_t GetU16BE(const tduomenys& buf, std::size_t pos) {
    // Reading at the last byte, the missing low byte counts as 0, so a last byte of 0x12 reads as
    // 0x1200.
    return static_cast<std::uint16_t>(GetU8(buf, pos) << 8 | GetU8(buf, pos + 1));
}

std::uint32_t GetU32BE(const tduomenys& buf, std::size_t pos) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | GetU8(buf, pos + i);
    return v;
}

std::uint32_t GetU32LE(const tduomenys& buf, std::size_t pos) {
    std::uint32_t v = 0;
    // Bytes are read from the highest address down, so 44 33 22 11 gives 0x11223344.
    for (int i = 3; i >= 0; --i) v = v << 8 | GetU8(buf, pos + i);
    return v;
}

// substr tolerates an n past the text's length, and resize then pads. ("AB", 4) gives "AB  " and
// ("ABCDE", 4) gives "ABCD".
std::string TextSP(std::string_view text, std::size_t n) {
    std::string out(text.substr(0, n));
    out.resize(n, ' ');
    return out;
}

std::string TextNUL(std::string_view text, std::size_t n) {
    std::string out(text.substr(0, n));
    out.resize(n, '\0');
    return out;
}

std::string DigitsZ(std::string_view text, std::size_t n) {
    std::string out(text.substr(0, n));
    out.resize(n, '0');
    return out;
}

// Units past n are dropped and unused bytes stay zero: u"Ab" with n = 3 gives 00 41 00 62 00 00.
tduomenys WideBE(std::u16string_view text, std::size_t n) {
    tduomenys out(2 * n, 0);
    for (std::size_t i = 0; i < n && i < text.size(); ++i) {
        out[2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(text[i]);
    }
    return out;
}

void PutText(tduomenys& buf, std::size_t pos, std::string_view field) {
    for (std::size_t i = 0; i < field.size(); ++i)
        PutU8(buf, pos + i, static_cast<std::uint8_t>(field[i]));
}

void PutBytes(tduomenys& buf, std::size_t pos, const tduomenys& field) {
    CopyBytesAt(buf, field, pos);
}

// Digits past n are checked but not packed. "123" with n = 4 gives 0x123F, and empty text gives
// 0xFFFF.
std::uint32_t PackNibblesF(std::string_view digits, unsigned n) {
    // Every character is checked, also those past the packed digits.
    for (char c : digits)
        if (c < '0' || c > '9') throw ConversionError(std::string(digits));
    std::uint32_t value = 0;
    unsigned i = 0;
    for (; i < n && i < digits.size(); ++i)
        value = value << 4 | static_cast<std::uint32_t>(digits[i] - '0');
    for (; i < n; ++i) value = value << 4 | 0xF;
    return value;
}

// A packed digit is never F, so the first F marks the end: 0x123F gives "123". With no F, all n
// digits come back.
std::string UnpackNibblesF(std::uint32_t value, unsigned n) {
    std::string hex = Hex(value, n);
    return hex.substr(0, hex.find('F'));
}

// After filtering, every character is valid hex, so HexValue never gives -1 here. "10 5" becomes
// "1A 5", then "1A5", then 0x1A5A with one pad A; this unpacks as "1050".
std::uint32_t PackNibblesA(std::string_view text, unsigned n) {
    std::string digits = HexDigitsOnly(ReplaceChar(text, '0', 'A'));
    std::uint32_t value = 0;
    for (unsigned i = 0; i < n; ++i) {
        std::uint32_t nibble =
            i < digits.size() ? static_cast<std::uint32_t>(HexValue(digits[i])) : 0xA;
        value = value << 4 | nibble;
    }
    return value;
}

std::string UnpackNibblesA(std::uint32_t value, unsigned n) {
    return ReplaceChar(Hex(value, n), 'A', '0');
}

// Either case is accepted: "1aF" gives 431, and empty text gives 0. Past 8 digits the unsigned
// arithmetic wraps and keeps only the last 8.
std::uint32_t HexToInt(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : text) {
        int d = HexValue(c);
        if (d < 0) throw HexError(std::string(text));
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

// An odd last character is ignored, so "0A1" gives one byte 0x0A. The error carries only the bad
// pair.
tduomenys HexToBytes(std::string_view text) {
    tduomenys out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) throw HexError(std::string(text.substr(2 * i, 2)));
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return out;
}

std::string BytesToHex(const tduomenys& buf) {
    return BytesToHex(buf, 0, buf.size());
}

std::string BytesToHex(const tduomenys& buf, std::size_t start, std::size_t count) {
    if (!RangeFits(buf, start, count)) return {};
    std::string out(2 * count, '0');
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = kHexDigits[buf[start + i] >> 4];
        out[2 * i + 1] = kHexDigits[buf[start + i] & 0xF];
    }
    return out;
}

// Every byte, the last one too, is followed by a blank: {0x01, 0xFF} gives "01 FF ".
std::string BytesToHexSpaced(const tduomenys& buf) {
    std::string out;
    out.reserve(3 * buf.size());
    for (std::uint8_t b : buf) {
        out += Hex(b, 2);
        out += ' ';
    }
    return out;
}

std::string BytesToText(const tduomenys& buf, std::size_t start, std::size_t count) {
    if (!RangeFits(buf, start, count)) return {};
    return std::string(buf.begin() + static_cast<std::ptrdiff_t>(start),
                       buf.begin() + static_cast<std::ptrdiff_t>(start + count));
}

// An odd count drops the last byte. Each unit is its high byte followed by its low byte.
std::u16string BytesToWideBE(const tduomenys& buf, std::size_t start, std::size_t count) {
    if (!RangeFits(buf, start, count)) return {};
    std::u16string out(count / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(buf[start + 2 * i] << 8 | buf[start + 2 * i + 1]);
    return out;
}

tduomenys TextToBytes(std::string_view text) {
    return tduomenys(text.begin(), text.end());
}

void CopyBytesRange(tduomenys& dest, const tduomenys& src, std::size_t destPos, std::size_t count,
                    std::size_t srcPos) {
    for (std::size_t i = 0; i < count && destPos + i < dest.size() && srcPos + i < src.size(); ++i)
        dest[destPos + i] = src[srcPos + i];
}

void CopyBytesAt(tduomenys& dest, const tduomenys& src, std::size_t destPos) {
    CopyBytesRange(dest, src, destPos, src.size(), 0);
}

// Only blanks are trimmed. Text made only of blanks, or empty text, gives an empty string.
std::string TrimRightSpaces(std::string_view text) {
    std::size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view{}
                                                     : text.substr(0, end + 1));
}

std::u16string TrimRightSpaces(std::u16string_view text) {
    std::size_t end = text.find_last_not_of(u' ');
    return std::u16string(end == std::u16string_view::npos ? std::u16string_view{}
                                                           : text.substr(0, end + 1));
}

namespace {
// Returns the part before the first separator and removes it, with the separator, from text:
// "a,b,c" with "," gives "a" and leaves "b,c". With no match or an empty separator, the whole text
// is returned and text is cleared, since a moved-from string has no defined content.
template <typename Str, typename View>
Str SplitFirstImpl(Str& text, View separator) {
    std::size_t pos = separator.empty() ? Str::npos : text.find(separator);
    if (pos == Str::npos) {
        Str head = std::move(text);
        text.clear();
        return head;
    }
    Str head = text.substr(0, pos);
    text.erase(0, pos + separator.size());
    return head;
}
}  // namespace

std::string SplitFirst(std::string& text, std::string_view separator) {
    return SplitFirstImpl(text, separator);
}

std::u16string SplitFirst(std::u16string& text, std::u16string_view separator) {
    return SplitFirstImpl(text, separator);
}

std::string PrintableText(std::string_view text, bool drop) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        // Bytes 32 to 254 pass. Control bytes and 255 become "." or are dropped.
        if (b >= 32 && b <= 254)
            out += c;
        else if (!drop)
            out += '.';
    }
    return out;
}

std::u16string PrintableWide(std::u16string_view text, bool drop) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c != 0 && c != 0xFFFF)
            out += c;
        else if (!drop)
            out += u'.';
    }
    return out;
}

std::string ReplaceChar(std::string_view text, char a, char b) {
    std::string out(text);
    std::replace(out.begin(), out.end(), a, b);
    return out;
}

std::string DigitsOnly(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

std::string HexDigitsOnly(std::string_view text) {
    std::string out;
    for (char c : text) {
        char u = AsciiUpper(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F')) out += u;
    }
    return out;
}

// Other characters are skipped, so "1a2" gives 12. Past the uint32 range the value wraps.
std::uint32_t DigitsToInt(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : text)
        if (c >= '0' && c <= '9') value = value * 10 + static_cast<std::uint32_t>(c - '0');
    return value;
}

// Compares ASCII letters without regard to case. When a literal fails after a "*", the star takes
// one more character and matching resumes. For "ab" against "*b", the star is first tried as empty
// and fails on "a", then takes "a", and "b" matches.
bool MatchFileMask(std::string_view name, std::string_view mask) {
    // Iterative wildcard match with backtracking to the last "*".
    std::size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || AsciiUpper(mask[m]) == AsciiUpper(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

std::filesystem::path FindFileRecursive(const std::filesystem::path& folder,
                                        std::string_view mask) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files, folders;
    // An error opening or stepping through the folder ends the listing quietly, and the entries
    // gathered so far are still searched.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // Symbolic links to folders are not followed: a link loop must not recurse forever.
        if (it->is_directory(typeError)) {
            if (!it->is_symlink(typeError)) folders.push_back(it->path());
        } else if (MatchFileMask(it->path().filename().string(), mask)) {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    // exists follows links, so a link with no target is passed over.
    for (const auto& f : files)
        if (fs::exists(f, ec)) return f;
    // The first match found depth first wins. An empty path means no match here or below.
    for (const auto& sub : folders) {
        fs::path found = FindFileRecursive(sub, mask);
        if (!found.empty()) return found;
    }
    return {};
}

}  // namespace krd5
