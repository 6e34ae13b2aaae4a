// Saved record logs: lines split into time and record, the round trip through an enciphered
// file, a line that is not hexadecimal, files that cannot be read or deciphered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "link/ciphers.h"
#include "link/secrets.h"
#include "logs/saved_logs.h"
#include "logs_test_support.h"

namespace krd5::logs {
namespace {

using test::Bytes;

class TempFolder {
  public:
    TempFolder() {
        path_ = std::filesystem::temp_directory_path() /
                ("krd5_logs_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

TEST(SavedLogs, LinesSplitIntoTimeAndRecord) {
    struct Case {
        std::string line;
        std::string time;
        tduomenys record;
    };
    const std::vector<Case> cases{
        {"2026-01-05 07:04:09\t260100", "2026-01-05 07:04:09", {0x26, 0x01, 0x00}},
        {"a\tb\tc0ff", "a:b", {0xC0, 0xFF}},
        {"\tb\t26", ":b", {0x26}},
        {"2601", "", {0x26, 0x01}},
        {"t\t2601A", "t", {0x26, 0x01}},  // an odd last digit is ignored
        {"t\t", "t", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const SavedLogLine l = ParseSavedLogLine(c.line);
        EXPECT_EQ(l.timeText, c.time);
        EXPECT_EQ(l.record, c.record);
    }
    const std::vector<std::pair<std::string, std::string>> bad{{"t\t0g", "Ne HEX 0g"},
                                                               {"t\t26 01", "Ne HEX  0"}};
    for (const auto& [line, message] : bad) {
        SCOPED_TRACE(line);
        try {
            ParseSavedLogLine(line);
            ADD_FAILURE() << "no error";
        } catch (const HexError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(SavedLogs, RawRecordLine) {
    EXPECT_EQ(RawRecordLine("2026-01-05 07:04:09", {0x03, 0x0A, 0xFF}),
              "2026-01-05 07:04:09\t030AFF");
}

// The live records of a run, their raw lines saved as the configurator saves them, and the file
// opened again: the same rows, each followed by its "DATA" row.
TEST(SavedLogs, SavedLogOpensIntoTheSameRows) {
    TempFolder folder;
    const std::vector<tduomenys> records{
        Bytes{38, 1, 0},
        Bytes{3, 7, 0, 0, 0x13, 0x00, 0x10, 0x05},
        Bytes{55}.Text("Module started").Padded(),
        Bytes{12, 0, 0x04, 0x0B, 0x91, 0x73, 0x60, 0x00, 0x21, 0x43, 0xF5, 0, 0x08}
            .Zeros(7)
            .Hex("08")
            .Padded(),
        Bytes{37}.Hex("00 5A 01 05 00 20 00 31").Padded(),
        Bytes{8, 0xA5, 0x0C, 0x11, 0x22, 0x33, 0x44, 0x21, 0x45, 0x66, 0x77, 0x88},
        Bytes{54, 0}.Padded(54),
    };
    EventLogDecoder live(test::NumberedPhrases(), test::FixedClock());
    std::vector<std::string> rawLog;
    std::vector<LogRow> liveRows;
    for (const auto& r : records) {
        DecodedRecord d = live.Decode(test::Enciphered(r), true, true);
        liveRows.insert(liveRows.end(), d.rows.begin(), d.rows.end());
        rawLog.push_back(*d.rawLine);
    }
    const auto file = folder.path() / "2026_1_5 7_0 - 2026_1_5 7_4_comm.gsl";
    ASSERT_TRUE(SaveEncryptedTextFile(file, Secrets().logPassPhrase, rawLog));

    EventLogDecoder reader(test::NumberedPhrases(), test::FixedClock(LocalDateTime{2030, 1, 1}));
    const SavedLogResult opened = OpenSavedLog(file, Secrets().logPassPhrase, reader, true);
    EXPECT_EQ(opened.status, SavedLogResult::Status::Ok);
    std::vector<LogRow> withoutData;
    std::size_t dataRows = 0;
    for (const LogRow& r : opened.rows) {
        if (r.kind == kRawDataKind)
            ++dataRows;
        else
            withoutData.push_back(r);
    }
    EXPECT_EQ(dataRows, records.size());
    EXPECT_EQ(test::RowTexts(withoutData), test::RowTexts(liveRows));
    for (const LogRow& r : opened.rows) EXPECT_EQ(r.dateTime, test::kNowText);
}

TEST(SavedLogs, ALineThatIsNotHexEndsTheFile) {
    const std::vector<std::string> lines{"t1\t2601", "t2\t2602", "t3\t0g", "t4\t2603"};
    EventLogDecoder d(test::NumberedPhrases(), test::FixedClock());
    const SavedLogResult r = DecodeSavedLogLines(lines, d, false);
    EXPECT_EQ(r.status, SavedLogResult::Status::NotHex);
    EXPECT_EQ(r.error, "Ne HEX 0g");
    EXPECT_EQ(r.badLine, 3u);
    EXPECT_EQ(test::RowTexts(r.rows),
              (std::vector<std::string>{
                  "INPUT EVENT | P393 1 | 38 | #DF2000", "DATA | 2601 | 254 | #C0C0C0",
                  "INPUT EVENT | P394 1 | 38 | #DF2000", "DATA | 2602 | 254 | #C0C0C0"}));
    EXPECT_EQ(r.rows[2].dateTime, "t2");
}

TEST(SavedLogs, TextWithBothLineEnds) {
    EventLogDecoder d(test::NumberedPhrases(), test::FixedClock());
    const SavedLogResult r = DecodeSavedLogText("t1\t2601\r\nt2\t2602\nt3\t29", d, false);
    EXPECT_EQ(r.status, SavedLogResult::Status::Ok);
    EXPECT_EQ(r.rows.size(), 6u);
    EXPECT_EQ(test::Utf8(r.rows[4].entry), "SERIAL ACTION");
}

TEST(SavedLogs, FilesThatCannotBeReadOrDecipheredGiveNoRows) {
    TempFolder folder;
    EventLogDecoder d(test::NumberedPhrases(), test::FixedClock());
    const SavedLogResult missing =
        OpenSavedLog(folder.path() / "none_comm.gsl", Secrets().logPassPhrase, d, false);
    EXPECT_EQ(missing.status, SavedLogResult::Status::NotReadable);
    EXPECT_TRUE(missing.rows.empty());
    EXPECT_EQ(OpenSavedLog(folder.path(), Secrets().logPassPhrase, d, false).status,
              SavedLogResult::Status::NotReadable);

    const auto file = folder.path() / "x_comm.gsl";
    ASSERT_TRUE(
        SaveEncryptedTextFile(file, Secrets().logPassPhrase,
                              {"2026-01-05 07:04:09\t260100", "2026-01-05 07:04:10\t260200"}));
    const SavedLogResult wrong = OpenSavedLog(file, "another pass phrase", d, false);
    EXPECT_EQ(wrong.status, SavedLogResult::Status::NotHex);
    EXPECT_TRUE(wrong.rows.empty());
    EXPECT_EQ(OpenSavedLog(file, Secrets().logPassPhrase, d, false).rows.size(), 4u);
}

// The fixture written by an RC4 of its own (tests/fixtures/logs/make_record_logs.py).
TEST(SavedLogs, FixtureWrittenElsewhereOpens) {
    EventLogDecoder d(test::NumberedPhrases(), test::FixedClock());
    const SavedLogResult r =
        OpenSavedLog(std::filesystem::path(KRD5_TEST_FIXTURES_DIR) / "logs" / "records_comm.gsl",
                     "Hv3nQx7Lm", d, false);
    ASSERT_EQ(r.status, SavedLogResult::Status::Ok);
    std::vector<std::string> rows;
    for (const LogRow& row : r.rows)
        if (row.kind != kRawDataKind) rows.push_back(row.dateTime + " | " + test::RowText(row));
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "2026-01-05 07:04:09 | INPUT EVENT | P393 1 | 38 | #DF2000",
                        "2026-01-05 07:04:10 | PSTN IN | R130 01 005 | 3 | #008000",
                        "2026-01-05 07:04:11 | SMS IN NR | 37060012345 | 12 | #0097DF",
                        "2026-01-05 07:04:11 | SMS IN TEXT | 1234 STATUS | 37 | #0097DF",
                        "2026-01-05 07:04:12 | TECH INFO | P406: Module started | 55 | #FF1080",
                        "2026-01-05 07:04:13 | KEYBUS EVENT | A50C112233442145667788 P352 "
                        "(032145) | 8 | #FF8040",
                        "2026-01-05 07:04:15 | OUTPUT EVENT | P397 2 | 39 | #DF2000",
                    }));
    EXPECT_EQ(r.rows.size(), rows.size() + 8) << "a DATA row for each of the eight records";
}

}  // namespace
}  // namespace krd5::logs
