/*
 * Byte-level helpers that the data-file readers share. SplitLines cuts a buffer into lines that
 * are views into it, and ReadWholeFile reads a file through ReadFileBytes. JoinLines writes lines
 * back with CR LF, and the rest parse integers and booleans strictly.
 */
#include "lang/text_lines.h"

#include "link/files.h"

#include <fstream>
#include <iterator>
#include <limits>

namespace krd5 {

// The views point into bytes, so the buffer must outlive them. Example: "a\r\nb\rc\n" gives "a",
// "b" and "c", while "a\n\n" gives "a" and one empty line.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(bytes.substr(start, i - start));
            // A CR right before an LF is one line ending; skipping the LF keeps it from adding an
            // empty line.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::size_t maxBytes) {
    FileBytes read = ReadFileBytes(file, maxBytes);
    if (!read) return std::nullopt;
    return std::string(read.bytes.begin(), read.bytes.end());
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// Empty text and a lone sign both give nullopt.
std::optional<std::int32_t> ParseInt32(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // The limit is max + 1 so that "-2147483648" parses. The same value without a minus sign
        // is refused after the sign is applied.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t ParseInt32Or(std::string_view text, std::int32_t fallback) {
    return ParseInt32(text).value_or(fallback);
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// Only "1" and "true" in any case give true; "0", "false" and anything else give false.
bool ParseBool(std::string_view text) {
    std::string lower = AsciiLower(text);
    return lower == "1" || lower == "true";
}

// An n larger than the text gives the whole text.
std::string CutTo(std::string_view text, std::size_t n) {
    return std::string(text.substr(0, n));
}

}  // namespace krd5
