/*
 * Splits comma-separated text into records of fields, noting for each field the line it starts on
 * and its place in its record. Parsing stops at the first malformed spot. It then returns no
 * records, only the error's text, line and column. IsUtf8 checks each finished field through the
 * configuration core's UTF-16 conversion.
 */
#include "cli/csv.h"

#include <algorithm>

#include "config/module_texts.h"

namespace krd5::cli {

namespace {

// A field counts as UTF-8 only if converting it to UTF-16 reports no bad sequence; the converted
// text is thrown away.
bool IsUtf8(const std::string& text) {
    bool valid = true;
    static_cast<void>(config::Utf8ToUtf16(text, &valid));
    return valid;
}

}  // namespace

CsvParse ParseCsv(std::string_view text) {
    CsvParse out;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    // Every error empties the records read so far, so a caller gets either the whole file or
    // nothing and the place it failed.
    const auto fail = [&out](std::string error, int line, int column) {
        out.records.clear();
        out.error = std::move(error);
        out.line = line;
        out.column = column;
        return out;
    };
    const std::size_t n = text.size();
    std::size_t i = 0;
    int line = 1;
    CsvRecord record;
    bool quoted = false;  // the record's only field so far was quoted
    while (true) {
        CsvField field;
        field.line = line;
        // Column counts fields, not characters: the third field of a record is column 3.
        field.column = static_cast<int>(record.size()) + 1;
        // Only a quote as the very first character opens a quoted field; a blank before the quote
        // sends the field to the unquoted branch, which fails at the quote.
        quoted = i < n && text[i] == '"';
        if (quoted) {
            ++i;
            while (true) {
                if (i >= n)
                    return fail("a quoted field is not closed", field.line, field.column);
                const char c = text[i++];
                if (c == '"') {
                    // Inside quotes two quotes in a row stand for one literal quote and a single
                    // quote closes the field: "a""b" gives a"b.
                    if (i < n && text[i] == '"') {
                        field.text += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
                // A line break inside quotes stays in the text but still advances line, so later
                // fields and errors report the file's real line.
                if (c == '\n') ++line;
                field.text += c;
            }
            if (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
                return fail("text after the closing quote of a field", line, field.column);
        } else {
            while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                if (text[i] == '"')
                    return fail("a quote inside a field that does not start with one", line,
                                field.column);
                field.text += text[i++];
            }
        }
        if (!IsUtf8(field.text)) return fail("not UTF-8 text", field.line, field.column);
        record.push_back(std::move(field));
        if (i < n && text[i] == ',') {
            ++i;
            continue;
        }
        // The end of the record: a line break or the end of the text.
        const bool last = i >= n;
        if (!last) {
            // A CR must be followed by an LF; a lone CR is an error.
            if (text[i] == '\r') {
                if (i + 1 >= n || text[i + 1] != '\n')
                    return fail("a carriage return without a line feed", line,
                                static_cast<int>(record.size()));
                ++i;
            }
            ++i;
        }
        // A line with nothing on it reads as one empty unquoted field and is dropped, as is the
        // empty piece after a final line break; a line holding only "" is a record with one empty
        // field.
        const bool empty = record.size() == 1 && record[0].text.empty() && !quoted;
        if (!empty) {
            // The first kept record fixes the field count. The column points at the first surplus
            // field or the last field present: first 3, this 5 gives column 4; this 2 gives column
            // 2.
            if (!out.records.empty() && record.size() != out.records.front().size())
                return fail("the line has " + std::to_string(record.size()) +
                                (record.size() == 1 ? " field" : " fields") + ", the first line " +
                                std::to_string(out.records.front().size()),
                            record.front().line,
                            static_cast<int>(
                                std::min(record.size(), out.records.front().size() + 1)));
            out.records.push_back(std::move(record));
        }
        record.clear();
        if (last) break;
        ++line;
    }
    return out;
}

}  // namespace krd5::cli
