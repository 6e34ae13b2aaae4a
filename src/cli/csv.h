#pragma once
// Comma-separated values as spreadsheets save them: fields separated by commas, records by CRLF
// or LF, a field in double quotes may hold commas, line breaks and doubled quotes (""). The
// text is UTF-8; a byte order mark at the start is skipped. Empty lines are skipped.

#include <string>
#include <string_view>
#include <vector>

namespace krd5::cli {

struct CsvField {
    std::string text;
    int line = 0;    // the line of the file the field starts on, from 1
    int column = 0;  // the field's number in its record, from 1
};
using CsvRecord = std::vector<CsvField>;

struct CsvParse {
    std::vector<CsvRecord> records;
    std::string error;  // empty when the whole text was read
    int line = 0;       // where the error is
    int column = 0;
};

// Reads every record; stops at the first error. Every record must have as many fields as the
// first.
CsvParse ParseCsv(std::string_view text);

}  // namespace krd5::cli
