/*
 * Reads and edits INI text by byte offsets rather than a parsed tree. SplitLines records where
 * each line starts, where its content ends and where the next line starts. Find walks those lines
 * to the first section of the wanted name and its first line of the wanted key. ReadIniValue and
 * WriteIniValue then slice the original text around those offsets, so every byte outside the
 * touched line is copied unchanged.
 */
#include "settings/ini_text.h"

#include <vector>

namespace krd5::settings {

namespace {

struct Line {
    std::size_t begin = 0;  // first byte of the line
    std::size_t end = 0;    // one past its last byte before the line end
    std::size_t next = 0;   // first byte of the next line
};

// Lines end at CR LF, LF or a lone CR.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t i = 0;
    // Empty text gives no lines, and text ending in a line end gives no empty last line.
    while (i < text.size()) {
        Line line{i, i, i};
        while (line.end < text.size() && text[line.end] != '\n' && text[line.end] != '\r')
            ++line.end;
        line.next = line.end;
        // A CR followed by LF is one line end, so "a\r\nb" gives a line with begin 0, end 1, next
        // 3, while "a\n\nb" gives an empty second line.
        if (line.next < text.size() && text[line.next] == '\r') ++line.next;
        if (line.next < text.size() && text[line.next] == '\n' &&
            (line.next == line.end || text[line.next - 1] == '\r'))
            ++line.next;
        lines.push_back(line);
        i = line.next;
    }
    return lines;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// "[name]" gives name; anything else nullopt.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // Blanks inside the brackets are dropped and text after ']' is ignored, so "[ Main ] x" names
    // Main. A '[' line with no ']' is no section and is tried as a key line.
    return Trim(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::size_t valueBegin = 0;  // offset in the line of the first value byte (after '=')
};

std::optional<KeyLine> KeyOf(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    // Comment lines are skipped even when they hold '='.
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return std::nullopt;
    // The '=' is looked for in the untrimmed line, so valueBegin is an offset into the line as
    // written: "  Lang = x" gives key Lang and valueBegin 8.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) return std::nullopt;
    return KeyLine{key, eq + 1};
}

struct Found {
    bool sectionFound = false;
    std::size_t sectionEnd = 0;  // where a new key of the section goes (after its last line)
    std::optional<Line> keyLine;
    std::size_t valueBegin = 0;
};

Found Find(std::string_view text, const std::vector<Line>& lines, std::string_view section,
           std::string_view key) {
    Found found;
    bool inSection = false;
    for (const Line& l : lines) {
        const std::string_view line = text.substr(l.begin, l.end - l.begin);
        if (const auto name = SectionName(line)) {
            // A later section of the same name is never searched, for reading or writing.
            if (inSection) break;  // the first section of that name is the one used
            inSection = SameName(*name, section);
            if (inSection) {
                found.sectionFound = true;
                found.sectionEnd = l.next;
            }
            continue;
        }
        if (!inSection) continue;
        // Only non-blank lines move sectionEnd, so a new key lands after the section's last real
        // line, before blank lines that separate it from the next section.
        if (!Trim(line).empty()) found.sectionEnd = l.next;
        const auto k = KeyOf(line);
        if (k && SameName(k->key, key)) {
            found.keyLine = l;
            // Made absolute in the text so the callers can slice the text directly.
            found.valueBegin = l.begin + k->valueBegin;
            break;
        }
    }
    return found;
}

// The first line end in the text sets the style; text with no line end at all gives LF.
std::string LineEndOf(std::string_view text, const std::vector<Line>& lines) {
    for (const Line& l : lines)
        if (l.next > l.end) return std::string(text.substr(l.end, l.next - l.end));
    return "\n";
}

}  // namespace

std::optional<std::string> ReadIniValue(std::string_view text, std::string_view section,
                                        std::string_view key) {
    const std::vector<Line> lines = SplitLines(text);
    const Found found = Find(text, lines, section, key);
    if (!found.keyLine) return std::nullopt;
    std::string_view value =
        Trim(text.substr(found.valueBegin, found.keyLine->end - found.valueBegin));
    // Quotes are stripped only when both ends hold the same quote, so a lone quote character is
    // kept as the value.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

std::string WriteIniValue(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view value) {
    const std::vector<Line> lines = SplitLines(text);
    const Found found = Find(text, lines, section, key);
    const std::string eol = LineEndOf(text, lines);
    std::string out;
    out.reserve(text.size() + key.size() + value.size() + section.size() + 8);
    if (found.keyLine) {
        // Everything from the first non-blank byte after '=' to the line's end is replaced: "Lang
        // = Old  " becomes "Lang = New", and the line end stays.
        std::size_t at = found.valueBegin;  // blanks after '=' stay as they were
        while (at < found.keyLine->end && IsBlank(text[at])) ++at;
        out.append(text.substr(0, at));
        out.append(value);
        out.append(text.substr(found.keyLine->end));
        return out;
    }
    const std::string keyLine = std::string(key) + "=" + std::string(value) + eol;
    if (found.sectionFound) {
        std::size_t at = found.sectionEnd;
        out.append(text.substr(0, at));
        // The section's last line may be the file's last line without a line end.
        if (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r') out.append(eol);
        out.append(keyLine);
        out.append(text.substr(at));
        return out;
    }
    out.append(text);
    // Empty text gets no leading line end and becomes "[S]" and the key line, each ending in LF.
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out.append(eol);
    out.append("[" + std::string(section) + "]" + eol);
    out.append(keyLine);
    return out;
}

}  // namespace krd5::settings
