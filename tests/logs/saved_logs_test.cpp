// Saved record logs: lines split into time and record, the round trip through an enciphered
// file, a line that is not hexadecimal, files that cannot be read or deciphered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "link/ciphers.h"
#include "link/files.h"
#include "link/secrets.h"
#include "logs/saved_logs.h"
#include "logs_test_support.h"

namespace krd5::logs {
namespace {

using test::Bytes;

// Gives each test its own folder, named by process id and test name. The constructor removes any
// leftover before creating it, and the destructor deletes it with everything inside.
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
    // The record is the text after the last tab. In these cases the text before it is the time,
    // with an inner tab shown as a colon. A line with no tab is all record and has an empty time.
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
    // The message is "Ne HEX " plus the failing digit pair. Pairs are read from the start of the
    // record, so in "26 01" the second pair is " 0", and that pair appears in the message.
    const std::vector<std::pair<std::string, std::string>> bad{{"t\t0g", "Ne HEX 0g"},
                                                               {"t\t26 01", "Ne HEX  0"}};
    for (const auto& [line, message] : bad) {
        SCOPED_TRACE(line);
        // Bad hex is reported by throwing HexError, so a normal return counts as a failure.
        try {
            ParseSavedLogLine(line);
            ADD_FAILURE() << "no error";
        } catch (const HexError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(SavedLogs, RawRecordLine) {
    // Time, a tab, then two upper-case hex digits per byte, for example 0x0A becomes 0A.
    EXPECT_EQ(RawRecordLine("2026-01-05 07:04:09", {0x03, 0x0A, 0xFF}),
              "2026-01-05 07:04:09\t030AFF");
}

// The live records of a run, their raw lines saved as the configurator saves them, and the file
// opened again: the same rows, each followed by its "DATA" row.
TEST(SavedLogs, SavedLogOpensIntoTheSameRows) {
    TempFolder folder;
    // The short records stay plain under Enciphered, while the padded ones get an enciphered head.
    // This sends both kinds through the live decoder.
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
        // With these arguments Decode sets rawLine for each record. The test dereferences it, so a
        // record without one would fail here.
        rawLog.push_back(*d.rawLine);
    }
    const auto file = folder.path() / "2026_1_5 7_0 - 2026_1_5 7_4_comm.gsl";
    ASSERT_TRUE(SaveEncryptedTextFile(file, Secrets().logPassPhrase, rawLog));

    // The reader's clock is set far from kNow. Row times therefore can only come from the saved
    // lines, which the live decoder stamped with kNowText.
    EventLogDecoder reader(test::NumberedPhrases(), test::FixedClock(LocalDateTime{2030, 1, 1}));
    const SavedLogResult opened = OpenSavedLog(file, Secrets().logPassPhrase, reader, true);
    EXPECT_EQ(opened.status, SavedLogResult::Status::Ok);
    std::vector<LogRow> withoutData;
    std::size_t dataRows = 0;
    // Each record adds one row of kRawDataKind. With those set aside, the rest must equal the live
    // rows in text and order.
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
    // Decoding stops at the first bad line. Rows before it stay, the line after it (t4) adds
    // nothing, and badLine counts from 1, here 3.
    const SavedLogResult r = DecodeSavedLogLines(lines, d, false);
    EXPECT_EQ(r.status, SavedLogResult::Status::NotHex);
    EXPECT_EQ(r.error, "Ne HEX 0g");
    EXPECT_EQ(r.badLine, 3u);
    // Each good line gives its decoded row and then a DATA row holding the record as hex, so two
    // lines give four rows.
    EXPECT_EQ(test::RowTexts(r.rows),
              (std::vector<std::string>{
                  "INPUT EVENT | P393 1 | 38 | #DF2000", "DATA | 2601 | 254 | #C0C0C0",
                  "INPUT EVENT | P394 1 | 38 | #DF2000", "DATA | 2602 | 254 | #C0C0C0"}));
    // rows[2] is the first row of line t2, which shows that each row takes its time from its own
    // line.
    EXPECT_EQ(r.rows[2].dateTime, "t2");
}

TEST(SavedLogs, TextWithBothLineEnds) {
    EventLogDecoder d(test::NumberedPhrases(), test::FixedClock());
    // CR LF and LF both end a line. Three lines give six rows, and rows[4] is the decoded row of
    // the third line.
    const SavedLogResult r = DecodeSavedLogText("t1\t2601\r\nt2\t2602\nt3\t29", d, false);
    EXPECT_EQ(r.status, SavedLogResult::Status::Ok);
    EXPECT_EQ(r.rows.size(), 6u);
    EXPECT_EQ(test::Utf8(r.rows[4].entry), "SERIAL ACTION");
}

TEST(SavedLogs, FilesThatCannotBeReadOrDecipheredGiveNoRows) {
    TempFolder folder;
    EventLogDecoder d(test::NumberedPhrases(), test::FixedClock());
    // A missing path and a folder both come back NotReadable with no rows.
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
    // A wrong pass phrase still deciphers into bytes, but they fail as hex, so the result is
    // NotHex rather than NotReadable.
    const SavedLogResult wrong = OpenSavedLog(file, "another pass phrase", d, false);
    EXPECT_EQ(wrong.status, SavedLogResult::Status::NotHex);
    EXPECT_TRUE(wrong.rows.empty());
    // The right phrase on the same file gives two rows per line, four in all.
    EXPECT_EQ(OpenSavedLog(file, Secrets().logPassPhrase, d, false).rows.size(), 4u);
}

// The reader gives the lines of the text as it was split whole, wherever the pieces it reads
// end: a line end across two pieces, a last line without its end, empty lines.
TEST(SavedLogs, TheReaderSplitsLinesAcrossItsPieces) {
    TempFolder folder;
    constexpr std::size_t kPiece = 256 * 1024;  // what the reader reads at a time
    // Record lines up to a last one whose "\r" ends the first piece, its "\n" begins the next.
    std::string filler;
    while (filler.size() + 200 < kPiece) filler += "t\t" + std::string(120, '2') + "\r\n";
    // The last line's digits bring the text to kPiece - 1 bytes. In the CR LF case the appended
    // "\r" is then the last byte of the first piece and its "\n" the first byte of the next. In
    // the LF case "0" takes that last byte and "\n" opens the next piece.
    filler += "t\t";
    while (filler.size() < kPiece - 1) filler += '2';
    const std::vector<std::pair<const char*, std::string>> texts{
        {"empty", ""},
        {"one line without its end", "t1\t2601"},
        {"both line ends and an empty line", "t1\t2601\r\n\nt2\t2602\n"},
        {"cut in the middle of a line", "t1\t2601\r\nt2\t26"},
        {"CR LF across two pieces", filler + "\r\nt2\t2602\r\n" + filler + "\r\nt3\t29"},
        {"LF across two pieces", filler + "0\nt2\t2602"},
    };
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        const auto file = folder.path() / "split_comm.gsl";
        // Enciphers the text directly, so the file holds exactly these bytes, empty text and
        // missing line ends included. An empty optional fails the assertion.
        const std::optional<tduomenys> cipher =
            Rc4Transform(TextToBytes(text), Secrets().logPassPhrase);
        ASSERT_TRUE(cipher && SaveFileBytes(file, *cipher, NewFileAccess::Shared));
        SavedLogReader reader(file, Secrets().logPassPhrase);
        ASSERT_EQ(reader.OpenError(), FileError::None);
        std::vector<SavedLogLine> read;
        SavedLogLine line;
        while (reader.Read(line) == SavedLogReader::Next::Line) read.push_back(line);
        // Splitting the whole text is the reference: the reader's lines must match it one for one,
        // wherever its pieces end.
        const std::vector<std::string> whole = SplitTextLines(text);
        ASSERT_EQ(read.size(), whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            const SavedLogLine expected = ParseSavedLogLine(whole[i]);
            EXPECT_EQ(read[i].timeText, expected.timeText) << i;
            EXPECT_EQ(read[i].record, expected.record) << i;
        }
        EXPECT_EQ(reader.Read(line), SavedLogReader::Next::End);
        // The cipher keeps the length, so after the last line the bytes read equal the plain
        // text's size.
        EXPECT_EQ(reader.BytesRead(), text.size());
    }
}

TEST(SavedLogs, FilesTheReaderRefuses) {
    TempFolder folder;
    // A line longer than any record's, with no line end: refused without reading the rest.
    const auto longLine = folder.path() / "long_comm.gsl";
    // The second entry holds its own line ends: a good line, the over-long line and an empty rest.
    // The long line is therefore the file's third line.
    const std::string text = "t1\t2601\r\n" + std::string(kLongestSavedLogLine + 1, '2') + "\r\n";
    ASSERT_TRUE(SaveEncryptedTextFile(longLine, Secrets().logPassPhrase, {"t1\t2601", text}));
    EventLogDecoder d(test::NumberedPhrases(), test::FixedClock());
    SavedLogResult r = OpenSavedLog(longLine, Secrets().logPassPhrase, d, false);
    EXPECT_EQ(r.status, SavedLogResult::Status::LineTooLong);
    // Both "t1\t2601" lines come before the long one, and they give the four rows that are kept.
    EXPECT_EQ(r.badLine, 3u);
    EXPECT_EQ(r.rows.size(), 4u) << "the rows of the lines before it stay";

    // Larger than a saved log can be (a sparse file: nothing is read), a folder, missing.
    const auto large = folder.path() / "large_comm.gsl";
    { std::ofstream(large) << "x"; }
    // resize_file extends the file without writing data, so its size is one past the limit while
    // the reader never has to read it.
    std::filesystem::resize_file(large, kSavedLogFileLimit + 1);
    const std::vector<std::pair<std::filesystem::path, FileError>> refused{
        {large, FileError::TooLarge},
        {folder.path(), FileError::NotRegular},
        {folder.path() / "none_comm.gsl", FileError::Missing}};
    for (const auto& [file, error] : refused) {
        SCOPED_TRACE(file.string());
        // The reader reports each refusal when it opens the file. OpenSavedLog turns it into
        // NotReadable and passes the same FileError on.
        EXPECT_EQ(SavedLogReader(file, Secrets().logPassPhrase).OpenError(), error);
        r = OpenSavedLog(file, Secrets().logPassPhrase, d, false);
        EXPECT_EQ(r.status, SavedLogResult::Status::NotReadable);
        EXPECT_EQ(r.fileError, error);
    }
}

// The fixture written by an RC4 of its own (tests/fixtures/logs/make_record_logs.py).
TEST(SavedLogs, FixtureWrittenElsewhereOpens) {
    EventLogDecoder d(test::NumberedPhrases(), test::FixedClock());
    const SavedLogResult r =
        OpenSavedLog(std::filesystem::path(KRD5_TEST_FIXTURES_DIR) / "logs" / "records_comm.gsl",
                     "Hv3nQx7Lm", d, false);
    ASSERT_EQ(r.status, SavedLogResult::Status::Ok);
    std::vector<std::string> rows;
    // DATA rows are skipped so only decoded rows are compared. The times differ row by row, so
    // they come from the fixture's lines, not from the clock.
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
