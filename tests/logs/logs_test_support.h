/*
 * Gives the log tests fixed inputs and comparable outputs. The phrase lookup and the frozen clock
 * make every decoded row repeatable. RowText turns a row into one string, so whole row lists
 * compare as text. Bytes builds records in chained calls, and Enciphered turns a record into the
 * form the module sends live.
 */
#pragma once
// Fixed phrases and clock for the log tests, and readable forms of rows.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "link/ciphers.h"
#include "link/secrets.h"
#include "logs/event_log_decoder.h"

namespace krd5::logs::test {

// Phrase n is "P<n>".
inline LogTexts NumberedPhrases() {
    LogTexts t;
    // Each phrase number maps to a text of its own, such as 393 giving "P393", so an expected row
    // shows which phrase the decoder chose.
    t.phrase = [](int n) { return Ascii("P" + std::to_string(n)); };
    return t;
}

inline constexpr LocalDateTime kNow{2026, 1, 5, 7, 4, 9};
// Must stay the text form of kNow: tests expect rows decoded under the default clock to carry
// exactly this time string.
inline constexpr const char* kNowText = "2026-01-05 07:04:09";

inline LogClock FixedClock(LocalDateTime t = kNow) {
    LogClock c;
    // The lambda captures t by value, so every call of now returns the same moment however long
    // the test runs.
    c.now = [t] { return t; };
    return c;
}

inline std::string Utf8(std::u16string_view s) {
    std::string out;
    // A high surrogate takes the next unit as its pair without checking it, for example D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone unit is encoded as it stands.
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        // Uses one to four bytes by code point range, for example U+0105 takes the two-byte
        // branch: 0xC0 | 4 = C4, then 0x80 | 5 = 85.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// "ENTRY | data | kind | #RRGGBB"
inline std::string RowText(const LogRow& r) {
    char colour[16];
    // %06X pads to six upper-case digits, so 0x97DF prints as #0097DF, matching the expected rows.
    std::snprintf(colour, sizeof colour, "#%06X", r.colour);
    return Utf8(r.entry) + " | " + Utf8(r.data) + " | " + std::to_string(r.kind) + " | " + colour;
}

inline std::vector<std::string> RowTexts(const std::vector<LogRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(RowText(r));
    return out;
}

// A record from byte values and texts.
struct Bytes {
    tduomenys b;
    Bytes(std::initializer_list<int> values) {
        // Each value keeps only its low 8 bits.
        for (int v : values) b.push_back(static_cast<std::uint8_t>(v));
    }
    Bytes& Text(std::string_view s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& Hex(std::string_view hex) {
        std::string digits;
        for (char c : hex)
            if (c != ' ') digits += c;
        // Spaces are dropped first, so grouped text like "73 60 00" reaches HexToBytes as one
        // digit string.
        tduomenys h = HexToBytes(digits);
        b.insert(b.end(), h.begin(), h.end());
        return *this;
    }
    Bytes& Zeros(std::size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    // Zero-filled to the length the module sends.
    Bytes& Padded(std::size_t n = kEventLogRecordLength) {
        // Only grows: a record already n bytes or longer is left as it is.
        if (b.size() < n) b.resize(n, 0);
        return *this;
    }
    operator tduomenys() const { return b; }
};

// What the module sends for a record: bytes 0..47 enciphered when there are 48 or more.
inline tduomenys Enciphered(const tduomenys& record) {
    // Records shorter than the head, such as {38, 1, 0}, are sent plain.
    if (record.size() < kEncipheredHeadLength) return record;
    tduomenys out = record;
    // Only the head goes through AesEncryptBlocks and is copied back over the first bytes. Bytes
    // after it keep their plain values.
    const tduomenys head(record.begin(), record.begin() + kEncipheredHeadLength);
    const tduomenys enc = AesEncryptBlocks(head, Secrets().logRecordKey);
    std::copy(enc.begin(), enc.end(), out.begin());
    return out;
}

}  // namespace krd5::logs::test
