// Arbitrary bytes as a CSV of per-module values: a refusal names a place in the text; a text
// that reads is written again with every field quoted, and that reads back to the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace krd5::cli;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CsvParse first = ParseCsv(text);
    if (!first.error.empty()) {
        if (first.line < 1 || first.column < 1 || !first.records.empty()) std::abort();
        return 0;
    }
    std::string again;
    for (const CsvRecord& record : first.records) {
        for (std::size_t f = 0; f < record.size(); ++f) {
            if (record[f].line < 1 || record[f].column != static_cast<int>(f) + 1) std::abort();
            again += f == 0 ? "\"" : ",\"";
            for (const char c : record[f].text) {
                again += c;
                if (c == '"') again += c;
            }
            again += '"';
        }
        again += "\r\n";
    }
    const CsvParse second = ParseCsv(again);
    if (!second.error.empty() || second.records.size() != first.records.size()) std::abort();
    for (std::size_t r = 0; r < first.records.size(); ++r) {
        if (second.records[r].size() != first.records[r].size()) std::abort();
        for (std::size_t f = 0; f < first.records[r].size(); ++f)
            if (second.records[r][f].text != first.records[r][f].text) std::abort();
    }
    return 0;
}
