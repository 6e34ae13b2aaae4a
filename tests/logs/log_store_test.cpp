// The log window's compact rows: every row made again from its record equals the row the
// decoder first gave (SMS texts over several records and masked live texts included), the
// filter is a pass over the kinds, and saved logs load in batches on a thread or in steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "link/ciphers.h"
#include "link/secrets.h"
#include "logs/log_record_store.h"
#include "logs/saved_log_loader.h"
#include "logs/saved_logs.h"
#include "logs_test_support.h"

namespace krd5::logs {
namespace {

using test::Bytes;

std::string Whole(const LogRow& r) {
    return r.dateTime + " | " + test::RowText(r);
}

// Records whose rows depend on what came before: an SMS whose 8-bit text spans two records,
// the first live text masked, a register dump of two rows, records without rows.
std::vector<tduomenys> Records() {
    const tduomenys header =
        Bytes{12, 7, 0x91, 0x73, 0x60, 0x99, 0x99, 0x99, 0xF0, 4, 11, 0x91}
            .Hex("73 60 00 21 43 F5 00 04 62 21 50 71 40 90 80 46")  // 8-bit, 70 octets
            .Padded()
            .b;
    return {header,
            Bytes{37}
                .Text("1234 STATUS, and more text that goes on in the record after this")
                .Padded()
                .b,
            Bytes{37}.Text("the end").Padded().b,
            Bytes{38, 1, 0}.b,
            Bytes{54, 0}.Text(std::string(52, 'r')).b,
            Bytes{20}.Padded().b,
            Bytes{70}.b,
            Bytes{55}.Text("Module started").Padded().b,
            Bytes{3, 7, 0, 0, 0x13, 0x00, 0x10, 0x05}.b};
}

TEST(LogRecordStore, RowsMadeAgainAreTheRowsFirstMade) {
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "from a file");
        EventLogDecoder decoder(test::NumberedPhrases(), test::FixedClock());
        LogRecordStore store(test::NumberedPhrases());
        LogFilter all = LogFilter::All();
        store.SetFilter(all);
        std::vector<std::string> first;
        int n = 0;
        for (int round = 0; round < 20; ++round)
            for (const tduomenys& r : Records()) {
                const std::string time = "T" + std::to_string(n++);
                const DecodedRecord d =
                    decoder.Decode(live ? test::Enciphered(r) : r, live, false, time);
                for (const LogRow& row : d.rows) first.push_back(Whole(row));
                store.Append(d);
                if (n % 7 == 0) {  // a row given with its texts between them
                    const LogRow given{"G", u"GIVEN", u"\u0105", 34, 0x123456};
                    store.AppendRow(given);
                    first.push_back(Whole(given));
                }
            }
        ASSERT_EQ(store.RowCount(), first.size());
        ASSERT_EQ(store.VisibleCount(), first.size());
        // Backwards, so that few rows are found already made.
        for (std::size_t i = first.size(); i-- > 0;)
            ASSERT_EQ(Whole(store.Row(store.VisibleRow(i))), first[i]) << i;
        const std::string text = Whole(store.Row(store.VisibleRow(live ? 1 : 2)));
        EXPECT_EQ(
            text.rfind(live ? "T1 | SMS IN TEXT | **** STATUS" : "T1 | SMS IN TEXT | 1234", 0), 0u)
            << text;

        store.Clear();
        EXPECT_EQ(store.RowCount(), 0u);
        EXPECT_EQ(store.VisibleCount(), 0u);
    }
}

TEST(LogRecordStore, TheFilterShowsTheKindsOfItsBoxes) {
    LogRecordStore store;
    // Kinds as the boxes name them; 37 and 70 belong to no box.
    const std::vector<std::uint8_t> kinds{12, 17, 37, 49, 18, 51, 4, 8, 40, 54, 254, 3, 34, 70};
    for (std::uint8_t k : kinds) store.AppendRow(LogRow{"t", u"E", u"d", k, 0});
    const auto shown = [&] {
        std::vector<int> out;
        for (std::size_t i = 0; i < store.VisibleCount(); ++i)
            out.push_back(store.Kind(store.VisibleRow(i)));
        return out;
    };
    // At start the alarm-server, KEYBUS, SERIAL and RAW DATA boxes are unchecked.
    EXPECT_EQ(shown(), (std::vector<int>{12, 17, 37, 49, 18, 51, 3, 34, 70}));
    LogFilter f = store.Filter();
    f.SetChecked(LogBox::Sms, false);
    f.SetChecked(LogBox::GprsChannel1, false);
    f.SetChecked(LogBox::RawData, true);
    store.SetFilter(f);
    EXPECT_EQ(shown(), (std::vector<int>{37, 54, 254, 3, 34, 70}));
    // Rows added later follow the filter in force.
    store.AppendRow(LogRow{"t", u"E", u"d", 13, 0});
    store.AppendRow(LogRow{"t", u"E", u"d", 55, 0});
    EXPECT_EQ(shown().back(), 55);
    EXPECT_EQ(store.RowCount(), kinds.size() + 2);
}

class SavedLogLoaderTest : public ::testing::Test {
  protected:
    SavedLogLoaderTest()
        : folder_(std::filesystem::temp_directory_path() /
                  ("krd5_loader_test_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder_);
    }
    ~SavedLogLoaderTest() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path Write(const char* name, int records, const char* badLine = nullptr) {
        std::vector<std::string> lines;
        const std::vector<tduomenys> mix = Records();
        for (int i = 0; i < records; ++i)
            lines.push_back(RawRecordLine("L" + std::to_string(i), mix[i % mix.size()]));
        if (badLine) lines.insert(lines.begin() + records / 2, badLine);
        const auto file = folder_ / name;
        EXPECT_TRUE(SaveEncryptedTextFile(file, Secrets().logPassPhrase, lines));
        return file;
    }

    // The rows of the files opened one after the other with one decoder, as they were opened
    // whole.
    static std::vector<std::string> Expected(const std::vector<std::filesystem::path>& files) {
        EventLogDecoder d(test::NumberedPhrases(), test::FixedClock());
        std::vector<std::string> rows;
        for (const auto& f : files)
            for (const LogRow& r : OpenSavedLog(f, Secrets().logPassPhrase, d, false).rows)
                rows.push_back(Whole(r));
        return rows;
    }

    static std::vector<std::string> Rows(LogRecordStore& store) {
        std::vector<std::string> rows;
        for (std::uint32_t i = 0; i < store.RowCount(); ++i) rows.push_back(Whole(store.Row(i)));
        return rows;
    }

    std::filesystem::path folder_;
};

TEST_F(SavedLogLoaderTest, StepsGiveTheRowsOfTheWholeFilesInOrder) {
    const std::vector<std::filesystem::path> files{
        Write("a_comm.gsl", 5000), Write("bad_comm.gsl", 3000, "L\tZZ"), folder_ / "none_comm.gsl",
        Write("c_comm.gsl", 7)};
    SavedLogLoader loader(files, Secrets().logPassPhrase, false, {}, test::FixedClock(),
                          SavedLogLoader::Mode::Steps);
    LogRecordStore store(test::NumberedPhrases());
    int takes = 0;
    while (!loader.Done()) {
        for (LogRecordBatch& b : loader.Take(1)) {  // one batch a time
            EXPECT_LE(b.RowCount(), SavedLogLoader::kBatchRows + 3);
            store.Append(std::move(b));
        }
        ++takes;
    }
    EXPECT_GE(takes, 2);
    EXPECT_EQ(Rows(store), Expected(files));
    const auto results = loader.Results();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].status, SavedLogResult::Status::Ok);
    EXPECT_EQ(results[1].status, SavedLogResult::Status::NotHex);
    EXPECT_EQ(results[1].error, "Ne HEX ZZ");
    EXPECT_EQ(results[1].badLine, 1501u);
    EXPECT_EQ(results[2].status, SavedLogResult::Status::NotReadable);
    EXPECT_EQ(results[2].fileError, FileError::Missing);
    EXPECT_EQ(results[3].file, files[3]);
    const SavedLogLoader::Progress p = loader.CurrentProgress();
    EXPECT_EQ(p.files, 4u);
    EXPECT_LE(p.bytesRead, p.bytesTotal);
    EXPECT_GT(p.bytesRead, 0u);
}

TEST_F(SavedLogLoaderTest, AThreadGivesTheSameRowsAndStops) {
    const std::vector<std::filesystem::path> files{Write("a_comm.gsl", 20000),
                                                   Write("b_comm.gsl", 20000)};
    {
        SavedLogLoader loader(files, Secrets().logPassPhrase, false, {}, test::FixedClock(),
                              SavedLogLoader::Mode::Thread);
        LogRecordStore store(test::NumberedPhrases());
        while (!loader.Done()) {
            for (LogRecordBatch& b : loader.Take(4 * SavedLogLoader::kBatchRows))
                store.Append(std::move(b));
            std::this_thread::yield();
        }
        EXPECT_EQ(Rows(store), Expected(files));
        const SavedLogLoader::Progress p = loader.CurrentProgress();
        EXPECT_EQ(p.bytesRead, p.bytesTotal);
        EXPECT_EQ(loader.Results().size(), 2u);
    }
    // Stopped after the first batch: nothing more comes, and the thread ends with the loader.
    SavedLogLoader loader(files, Secrets().logPassPhrase, false, {}, test::FixedClock(),
                          SavedLogLoader::Mode::Thread);
    std::vector<LogRecordBatch> first;
    while (first.empty()) {
        first = loader.Take(SavedLogLoader::kBatchRows);
        std::this_thread::yield();
    }
    loader.Stop();
    EXPECT_TRUE(loader.Done());
    EXPECT_TRUE(loader.Take(SavedLogLoader::kBatchRows).empty());
}

}  // namespace
}  // namespace krd5::logs
