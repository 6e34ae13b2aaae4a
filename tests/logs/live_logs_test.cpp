// Monitoring blocks, GPRS log lines, saving the run's logs, and the viewer's filter boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>

#include "link/ciphers.h"
#include "logs/live_logs.h"
#include "logs/log_filters.h"
#include "logs_test_support.h"

namespace krd5::logs {
namespace {

// Bytes are numbered from zero. The expected values trace back to the block: tcpStatus 0x3221 is
// byte 4 (0x32) as the high byte and byte 5 (0x21) as the low byte, and SignalLevel 3 is the high
// nibble of byte 4.
TEST(StatusBlock, LampsCountersAndRegisters) {
    // byte 1 modem flags, 2 MC55iCR, 3 MC55iSR, 4 signal and TCP sending, 5 TCP bits, 6 and 7
    // the message counters.
    const auto b = StatusBlock::Parse({0x20, 0x45, 0x81, 0x14, 0x32, 0x21, 7, 200});
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->SignalLevel(), 3);
    EXPECT_TRUE(b->TcpSending());     // byte 4 bit 1
    EXPECT_TRUE(b->TcpConnecting());  // byte 5 bit 0
    EXPECT_FALSE(b->TcpConnected());  // byte 5 bit 1
    EXPECT_TRUE(b->MessageSent());    // byte 5 bit 5
    EXPECT_EQ(b->tcpStatus, 0x3221);
    EXPECT_EQ(b->buffered, 7);
    EXPECT_EQ(b->sent, 200);

    struct Bit {
        std::uint8_t mask;
        int bit;
    };
    // Modem flags: present 0, GSM attached 1, set up 2, connected 3, opening 4, TCP sending 5,
    // powered up 6.
    const std::vector<Bit> flags{
        {modemflag::kPresent, 0},   {modemflag::kGsmAttached, 1},       {modemflag::kSetUp, 2},
        {modemflag::kConnected, 3}, {modemflag::kOpeningConnection, 4}, {modemflag::kTcpSending, 5},
        {modemflag::kPoweredUp, 6}};
    // Operations: setup 0, get flags 1, connect 2, disconnect 3, TCP send 4, reset 5, check
    // present 6, read data 7.
    const std::vector<Bit> ops{{modemop::kSetup, 0},        {modemop::kGetFlags, 1},
                               {modemop::kConnect, 2},      {modemop::kDisconnect, 3},
                               {modemop::kTcpSend, 4},      {modemop::kReset, 5},
                               {modemop::kCheckPresent, 6}, {modemop::kReadData, 7}};
    // Each modem flag is set alone in byte 1, so modemFlags equalling the mask proves every mask
    // is the single bit listed above.
    for (const Bit& f : flags) {
        const auto only =
            StatusBlock::Parse({0, static_cast<std::uint8_t>(1 << f.bit), 0, 0, 0, 0, 0, 0});
        EXPECT_TRUE(only->ModemFlag(f.mask)) << f.bit;
        EXPECT_EQ(only->modemFlags, f.mask);
    }
    // Byte 2 holds the operations asked for and byte 3 those under way; setting a bit in one must
    // not make it show in the other.
    for (const Bit& o : ops) {
        const auto bit = static_cast<std::uint8_t>(1 << o.bit);
        const auto requested = StatusBlock::Parse({0, 0, bit, 0, 0, 0, 0, 0});
        EXPECT_TRUE(requested->Requested(o.mask) && !requested->InProcess(o.mask)) << o.bit;
        const auto running = StatusBlock::Parse({0, 0, 0, bit, 0, 0, 0, 0});
        EXPECT_TRUE(running->InProcess(o.mask) && !running->Requested(o.mask)) << o.bit;
    }
    // A high nibble of 0xF in byte 4 gives the top signal level, 15.
    EXPECT_EQ(StatusBlock::Parse({0xF0, 0, 0, 0, 0xF0, 0, 0, 0})->SignalLevel(), 15);
}

// An eight-byte block is taken. A seven-byte one is refused and leaves the registers from the
// earlier block untouched.
TEST(StatusBlock, ShortBlocksAreIgnored) {
    LiveLogs logs(test::FixedClock());
    ASSERT_TRUE(logs.StatusArrived({0, 0x45, 0x12, 0x34, 0x56, 0x78, 0, 0}));
    EXPECT_FALSE(logs.StatusArrived({0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(logs.Registers().modemControl, 0x12);
    EXPECT_EQ(logs.Registers().modemStatus, 0x34);
    EXPECT_EQ(logs.Registers().modemFlags, 0x45);
    EXPECT_EQ(logs.Registers().tcpStatus, 0x5678);
}

// A monitoring report's data: the status block, then the fragment's control and length bytes
// and its characters.
tduomenys Fragment(bool towardsModem, std::string_view text, int length = -1) {
    // Bytes 1 to 5 carry flags 0x45, CR 0x12, SR 0x34 and TCP status 0x5678, which are the values
    // the register line prints. Byte 8 marks the direction with 0x41 or 0x01. Byte 9 is the
    // claimed length, which defaults to the text size and is cut to eight bits.
    tduomenys d{0x20,
                0x45,
                0x12,
                0x34,
                0x56,
                0x78,
                0,
                0,
                static_cast<std::uint8_t>(towardsModem ? 0x41 : 0x01),
                static_cast<std::uint8_t>(length < 0 ? text.size() : length)};
    d.insert(d.end(), text.begin(), text.end());
    return d;
}

TEST(GprsLog, LinesOfModemTraffic) {
    LiveLogs logs(test::FixedClock());
    // A status block is loaded first, so the "with registers" case has register values to print.
    logs.StatusArrived(Fragment(false, ""));
    const std::string now = test::kNowText;
    struct Case {
        const char* name;
        tduomenys data;
        bool registers;
        std::string line;
    };
    // Each line is the clock text, then " << " for traffic towards the modem or " >> " for traffic
    // from it, then the text. Each CR LF pair becomes one space and a zero byte becomes a dot. A
    // length past the report is cut to the bytes present, and a length below the text keeps only
    // that many characters.
    const std::vector<Case> cases{
        {"towards the modem", Fragment(true, "AT\r\n"), false, now + " << AT "},
        {"towards the modem, registers asked", Fragment(true, "AT\r\n"), true, now + " << AT "},
        {"from the modem", Fragment(false, "\r\nOK\r\n"), false, now + " >>  OK "},
        {"zero bytes", Fragment(false, std::string_view("A\0B", 3)), false, now + " >> A.B"},
        {"with registers", Fragment(false, "\r\nOK\r\n"), true,
         "MC55iCR:12 MC55iSR34 MC55iFlags45 TCPSR5678\r\n>> OK "},
        {"length past the report", Fragment(false, "OK", 40), false, now + " >> OK"},
        {"length below the text", Fragment(false, "OK+MORE", 2), false, now + " >> OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(logs.FragmentArrived(c.data, c.registers), c.line);
        EXPECT_EQ(logs.GprsLog().back(), c.line);
    }
    // Every fragment adds exactly one line to the GPRS log, including the clipped ones.
    EXPECT_EQ(logs.GprsLog().size(), cases.size());
    // A report that stops before its length byte yields no line.
    EXPECT_FALSE(logs.FragmentArrived({0x20, 0, 0, 0, 0, 0, 0, 0, 0x41}, false))
        << "no length byte";

    // A clock that gives no time leaves the line without its time text, but the leading space
    // stays.
    LogClock broken;
    broken.now = [] { return std::optional<LocalDateTime>(); };
    LiveLogs noClock(broken);
    EXPECT_EQ(noClock.FragmentArrived(Fragment(true, "AT\r\n"), false), " << AT ");
}

// Exactly 15000 lines are not yet enough. The 15001st line makes the save due.
TEST(GprsLog, SaveIsDueAfterFifteenThousandLines) {
    LiveLogs logs(test::FixedClock());
    for (int i = 0; i < 15000; ++i) logs.FragmentArrived(Fragment(true, "AT"), false);
    EXPECT_FALSE(logs.SaveDue());
    logs.FragmentArrived(Fragment(true, "AT"), false);
    EXPECT_TRUE(logs.SaveDue());
}

TEST(LogFiles, NamesFromTheLastSaveAndNow) {
    // Month, day, hour and minute have no zero padding, and the seconds are dropped, so 7:04:09
    // becomes "7_4".
    EXPECT_EQ(LogFileTime({2026, 1, 5, 7, 4, 9}), "2026_1_5 7_4");
    EXPECT_EQ(LogFileTime({2026, 12, 31, 23, 59, 59}), "2026_12_31 23_59");
    EXPECT_EQ(LogFileBaseName({2026, 1, 5, 7, 0, 0}, {2026, 1, 5, 10, 30, 0}),
              "2026_1_5 7_0 - 2026_1_5 10_30");
}

// XDG_DATA_HOME is used when it is set; otherwise the folder falls back to HOME/.local/share. The
// caller's XDG_DATA_HOME is put back at the end.
TEST(LogFiles, FolderInThePerUserDataFolder) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    EXPECT_EQ(DefaultLogFolder(), std::filesystem::path("/tmp/xdg-data/KRD5 Loader/Logs"));
    ::unsetenv("XDG_DATA_HOME");
    if (const char* home = std::getenv("HOME"); home && *home) {
        EXPECT_EQ(DefaultLogFolder(),
                  std::filesystem::path(home) / ".local/share/KRD5 Loader/Logs");
    }
    if (saved) ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
}

class SaveLogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep folders apart between runs and tests, and the folder
        // is wiped before and after each test.
        folder_ = std::filesystem::temp_directory_path() /
                  ("krd5_savelogs_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        // Each clock read takes the front time. The last time is never popped, so every later read
        // repeats it.
        clock_.now = [this]() -> std::optional<LocalDateTime> {
            LocalDateTime t = times_.front();
            if (times_.size() > 1) times_.pop_front();
            return t;
        };
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::vector<std::string> Load(const std::filesystem::path& file) {
        std::vector<std::string> lines;
        EXPECT_TRUE(LoadEncryptedTextFile(file, "pass", lines)) << file;
        return lines;
    }

    std::filesystem::path folder_;
    std::deque<LocalDateTime> times_{{2026, 1, 5, 7, 0, 0}, {2026, 1, 5, 9, 30, 5}};
    LogClock clock_;
};

TEST_F(SaveLogsTest, BothListsAreWrittenAndEmptied) {
    // The constructor reads the clock once; that first time becomes the start of the first file's
    // name.
    LiveLogs logs(clock_);  // started at 7:00
    // The fragment takes 9:05:00 and leaves 9:30:05 as the repeating time. The save reads 9:30:05,
    // which names the files with the minute "9_30".
    times_ = {{2026, 1, 5, 9, 5, 0}, {2026, 1, 5, 9, 30, 5}};
    logs.StatusArrived({0, 0x45, 0x12, 0x34, 0x56, 0x78, 0, 0});
    logs.FragmentArrived(Fragment(false, "OK\r\n"), true);
    logs.AddRawLine("2026-01-05 09:05:00\t260100");

    const SaveLogsResult saved = logs.SaveLogs(folder_, "pass");
    const auto gprs = folder_ / "2026_1_5 7_0 - 2026_1_5 9_30.gsl";
    const auto raw = folder_ / "2026_1_5 7_0 - 2026_1_5 9_30_comm.gsl";
    // The GPRS file comes first and the raw file, with "_comm" added, second. Here toShow is the
    // raw file.
    EXPECT_EQ(saved.written, (std::vector<std::filesystem::path>{gprs, raw}));
    EXPECT_TRUE(saved.failed.empty());
    EXPECT_EQ(saved.toShow, raw);
    // The CR LF inside the register line splits it into two lines when loaded.
    EXPECT_EQ(Load(gprs),
              (std::vector<std::string>{"MC55iCR:12 MC55iSR34 MC55iFlags45 TCPSR5678", ">>OK "}))
        << "the register line and the text are two lines of the file";
    EXPECT_EQ(Load(raw), std::vector<std::string>{"2026-01-05 09:05:00\t260100"});
    EXPECT_TRUE(logs.GprsLog().empty());
    EXPECT_TRUE(logs.RawLog().empty());
    // The save time becomes LastSave, and the next file's name starts from it.
    EXPECT_EQ(logs.LastSave(), (LocalDateTime{2026, 1, 5, 9, 30, 5}));

    // The next save starts from this one.
    times_ = {{2026, 1, 5, 11, 2, 0}};
    logs.FragmentArrived(Fragment(true, "AT"), false);
    EXPECT_EQ(logs.SaveLogs(folder_, "pass").written,
              std::vector<std::filesystem::path>{folder_ / "2026_1_5 9_30 - 2026_1_5 11_2.gsl"});
}

// The last time, 7:00:50, repeats, so every save in this test falls in the same minute and builds
// the same base name.
TEST_F(SaveLogsTest, SavesWithinOneMinuteKeepEachOthersFiles) {
    times_ = {{2026, 1, 5, 7, 0, 0},
              {2026, 1, 5, 7, 0, 20},
              {2026, 1, 5, 7, 0, 40},
              {2026, 1, 5, 7, 0, 50}};
    LiveLogs logs(clock_);
    const std::string base = "2026_1_5 7_0 - 2026_1_5 7_0";
    logs.FragmentArrived(Fragment(true, "first"), false);
    logs.AddRawLine("T\t01");
    EXPECT_EQ(logs.SaveLogs(folder_, "pass").written,
              (std::vector<std::filesystem::path>{folder_ / (base + ".gsl"),
                                                  folder_ / (base + "_comm.gsl")}));
    logs.FragmentArrived(Fragment(true, "second"), false);
    // Only the non-empty GPRS list is written. Its name is taken, so " (2)" is added before the
    // extension.
    EXPECT_EQ(logs.SaveLogs(folder_, "pass").written,
              std::vector<std::filesystem::path>{folder_ / (base + " (2).gsl")});
    logs.AddRawLine("T\t02");
    // Only the raw list is written this time. " (2)" goes before "_comm" because the plain "_comm"
    // name is taken.
    EXPECT_EQ(logs.SaveLogs(folder_, "pass").written,
              std::vector<std::filesystem::path>{folder_ / (base + " (2)_comm.gsl")});
    EXPECT_EQ(Load(folder_ / (base + ".gsl")).size(), 1u);
    EXPECT_EQ(Load(folder_ / (base + "_comm.gsl")), std::vector<std::string>{"T\t01"});
    EXPECT_EQ(Load(folder_ / (base + " (2)_comm.gsl")), std::vector<std::string>{"T\t02"});
}

// With both lists empty, no file is written, yet the folder is still created and becomes what is
// shown.
TEST_F(SaveLogsTest, EmptyListsWriteNoFileAndShowTheFolder) {
    LiveLogs logs(clock_);
    const SaveLogsResult saved = logs.SaveLogs(folder_, "pass");
    EXPECT_TRUE(saved.written.empty());
    EXPECT_EQ(saved.toShow, folder_);
    EXPECT_TRUE(std::filesystem::is_directory(folder_)) << "the folder is created";
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(SaveLogsTest, AFailedWriteEmptiesTheListsAllTheSame) {
    LiveLogs logs(clock_);
    // A regular file stands where a folder is needed, so the folder cannot be created and both
    // writes fail.
    std::filesystem::create_directories(folder_);
    const auto blocker = folder_ / "not a folder";
    { std::ofstream(blocker) << "x"; }
    logs.AddRawLine("t\t26");
    logs.FragmentArrived(Fragment(true, "AT"), false);
    const SaveLogsResult saved = logs.SaveLogs(blocker / "Logs", "pass");
    EXPECT_TRUE(saved.written.empty());
    EXPECT_EQ(saved.failed.size(), 2u);
    // The lines are dropped even though neither file was written.
    EXPECT_TRUE(logs.GprsLog().empty());
    EXPECT_TRUE(logs.RawLog().empty());
}

// The viewer's boxes and the row kinds each shows, as the viewer lists them.
TEST(LogFilters, BoxesShowTheirKinds) {
    // atStart is whether the box is checked in the filter the viewer starts with, and kinds lists
    // the row kind bytes that the box controls.
    struct Box {
        LogBox box;
        bool atStart;
        std::vector<int> kinds;
    };
    const auto range = [](int a, int b) {
        std::vector<int> v;
        for (int k = a; k <= b; ++k) v.push_back(k);
        return v;
    };
    const auto join = [](std::vector<int> a, std::initializer_list<int> b) {
        a.insert(a.end(), b);
        return a;
    };
    const std::vector<Box> boxes{
        {LogBox::Sms, true, range(12, 17)},
        {LogBox::GprsChannel1, true, join(range(18, 25), {49, 51, 56})},
        {LogBox::GprsChannel2, true, join(range(26, 33), {50, 52, 57})},
        {LogBox::AlarmServer, false, range(4, 7)},
        {LogBox::Keybus, false, range(8, 11)},
        {LogBox::TechInfo, true, {34, 55}},
        {LogBox::Call, true, {35, 36}},
        {LogBox::Pstn, true, {3}},
        {LogBox::InputOutput, true, {38, 39}},
        {LogBox::Serial, false, join(range(40, 45), {62, 63, 64, 65, 66, 67})},
        {LogBox::RawData, false, {54, 254}},
    };
    // Marks every kind that some box claims, so that the loop below can check all the other kinds.
    std::vector<bool> named(256, false);
    for (const Box& b : boxes) {
        EXPECT_EQ(LogFilter::AtStart().Checked(b.box), b.atStart);
        // Starting from everything shown and unchecking one box must hide exactly that box's
        // kinds.
        LogFilter f = LogFilter::All();
        f.SetChecked(b.box, false);
        for (int k : b.kinds) {
            named[k] = true;
            EXPECT_EQ(BoxOfKind(static_cast<std::uint8_t>(k)), b.box) << k;
            EXPECT_FALSE(f.Shows(static_cast<std::uint8_t>(k))) << k;
        }
    }
    // A kind that no box claims maps to no box and stays visible even when every box is unchecked.
    for (int k = 0; k < 256; ++k)
        if (!named[k]) {
            EXPECT_FALSE(BoxOfKind(static_cast<std::uint8_t>(k)).has_value()) << k;
            EXPECT_TRUE(LogFilter::None().Shows(static_cast<std::uint8_t>(k))) << k;
        }
    EXPECT_TRUE(LogFilter::None().Shows(37)) << "SMS IN TEXT is always shown";
}

}  // namespace
}  // namespace krd5::logs
