// The CSV reader of --values: quoting as spreadsheets save it, UTF-8 with or without a byte
// order mark, and errors that name the line and the field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/csv.h"

namespace krd5::cli {
namespace {

// Keeps each field's text only, dropping its line and column, so cases compare against plain
// tables.
std::vector<std::vector<std::string>> Texts(const CsvParse& p) {
    std::vector<std::vector<std::string>> out;
    for (const CsvRecord& r : p.records) {
        out.emplace_back();
        for (const CsvField& f : r) out.back().push_back(f.text);
    }
    return out;
}

using Table = std::vector<std::vector<std::string>>;

TEST(Csv, ReadsQuotedFieldsAndLineEndsAsSpreadsheetsSaveThem) {
    struct Case {
        const char* name;
        std::string text;
        Table records;
    };
    // A quoted field may hold commas, doubled quotes and line breaks; the byte order mark is
    // dropped from the first field; a blank line gives no record, but a line holding only "" gives
    // one empty field; blanks around fields stay.
    const std::vector<Case> cases = {
        {"plain, LF", "serial,apn\nA1,internet\n", {{"serial", "apn"}, {"A1", "internet"}}},
        {"CRLF, no last line end", "serial,apn\r\nA1,internet", {{"serial", "apn"}, {"A1", "internet"}}},
        {"quoted comma, quote and line break", "a,b\n\"x,y\",\"say \"\"hi\"\"\nthere\"\n",
         {{"a", "b"}, {"x,y", "say \"hi\"\nthere"}}},
        {"empty fields", "a,b,c\n,,\n\"\",x,\n", {{"a", "b", "c"}, {"", "", ""}, {"", "x", ""}}},
        {"byte order mark", "\xEF\xBB\xBFserial,owner\nA1,J\xC4\x81nis\n",
         {{"serial", "owner"}, {"A1", "J\xC4\x81nis"}}},
        {"empty lines skipped", "a\n\nx\r\n\r\n", {{"a"}, {"x"}}},
        {"a quoted empty field is a record", "a\n\"\"\n", {{"a"}, {""}}},
        {"blanks kept", "a,b\n x , y\n", {{"a", "b"}, {" x ", " y"}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        const CsvParse p = ParseCsv(c.text);
        EXPECT_EQ(p.error, "") << c.name;
        EXPECT_EQ(Texts(p), c.records) << c.name;
    }
}

TEST(Csv, FieldsKnowTheirLineAndColumn) {
    // Lines count from 1 and columns number fields, not characters: "x" is the second field of
    // record 1, so column 2.
    const CsvParse p = ParseCsv("a,b\n\"two\nlines\",x\nlast,\"y\"\n");
    ASSERT_EQ(p.error, "");
    ASSERT_EQ(p.records.size(), 3u);
    EXPECT_EQ(p.records[1][0].line, 2);
    EXPECT_EQ(p.records[1][1].line, 3);  // after the line break inside the quotes
    EXPECT_EQ(p.records[1][1].column, 2);
    EXPECT_EQ(p.records[2][0].line, 4);
    // "y" in quotes is the second field of the last record, so column 2 again.
    EXPECT_EQ(p.records[2][1].column, 2);
}

TEST(Csv, ErrorsNameTheLineAndColumnAndKeepNothing) {
    struct Case {
        std::string text;
        std::string error;
        int line, column;
    };
    const std::vector<Case> cases = {
        {"a,b\nx,\"open\n", "a quoted field is not closed", 2, 2},
        {"a,b\nx,\"y\"z\n", "text after the closing quote of a field", 2, 2},
        {"a,b\nx,y\"z\n", "a quote inside a field that does not start with one", 2, 2},
        {"a,b\nx,y,z\n", "the line has 3 fields, the first line 2", 2, 3},
        {"a,b\nx\n", "the line has 1 field, the first line 2", 2, 1},
        {"a,b\nx,\xC4\n", "not UTF-8 text", 2, 2},
        {"a,b\nx,\xED\xA0\x80\n", "not UTF-8 text", 2, 2},  // a surrogate
        {"a,b\rx,y\n", "a carriage return without a line feed", 1, 2},
    };
    for (const Case& c : cases) {
        const CsvParse p = ParseCsv(c.text);
        EXPECT_EQ(p.error, c.error) << c.text;
        EXPECT_EQ(p.line, c.line) << c.text;
        EXPECT_EQ(p.column, c.column) << c.text;
        // On any error no records are kept, even those of lines read before it.
        EXPECT_TRUE(p.records.empty()) << c.text;
    }
}

}  // namespace
}  // namespace krd5::cli
