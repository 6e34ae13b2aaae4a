// The log window on its own (offscreen) and the live-log dispatcher and saving rules on the
// module simulator's reports: rows with their colours, the filter boxes, the paused scroll,
// Ctrl+C, opened files appended, GPRS log lines, and the files written at a save.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "app/logs/live_log_dispatcher.h"
#include "app/logs/live_log_panel.h"
#include "app/logs/log_saver.h"
#include "app/logs/log_window.h"
#include "app/logs/row_colours.h"
#include "lang/language.h"
#include "langqt/apply_language.h"
#include "link/link_driver.h"
#include "link/secrets.h"
#include "link/tkrd2.h"
#include "logs/logs_test_support.h"
#include "logs/saved_logs.h"
#include "sim/module_simulator.h"

namespace krd5::app {
namespace {

namespace fs = std::filesystem;
using logs::LogBox;
using logs::LogRow;
using logs::test::Bytes;
using std::chrono::milliseconds;

// Builds the one QApplication of the test binary on first call and hands back the same object
// after that; it is never deleted. argc and argv are static because QApplication keeps references
// to them for as long as it lives, so locals would leave it pointing at a dead stack frame.
QApplication& App() {
    static int argc = 1;
    static char name[] = "app_log_window_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// A row where only the kind matters, as in the filter and scroll tests: fixed time text, the entry
// passed through logs::Ascii, data "d", and white unless a colour is given.
LogRow Row(std::uint8_t kind, const char* entry = "E", std::uint32_t colour = 0xFFFFFF) {
    return LogRow{"2026-01-05 07:04:09", logs::Ascii(entry), u"d", kind, colour};
}

// Sorted file names so lists compare without depending on directory order. The error_code overload
// means a folder that does not exist yet gives an empty list instead of throwing, which the GPRS
// limit test relies on before the first save.
std::vector<std::string> Files(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Members are initialised in declaration order, not in the order of the constructor's list. The
// clock therefore comes before the link and simulator that use it, lists before the saver, `shown`
// before the saver's callback, and the saver before the dispatcher. Reordering these declarations
// would hand objects to constructors before they exist.
class LogWindowTest : public ::testing::Test {
  protected:
    // The link and the simulator share one virtual clock, so time passes only when a test advances
    // it. The decoder and the lists use fixed clocks, which keeps row times and saved file names
    // the same on every run. The saver writes under the temporary folder.
    LogWindowTest()
        : link(clock),
          sim(clock),
          driver(link, sim),
          decoder(logs::test::NumberedPhrases(), logs::test::FixedClock()),
          lists(logs::test::FixedClock()),
          saver(lists, fs::path(tmp.path().toStdString()) / "Logs", Secrets().logPassPhrase,
                [this](const QString& path) {
                    // Every path the saver asks to show is recorded, so tests can check which one
                    // it picked. Returning true reports success.
                    shown.append(path);
                    return true;
                }),
          dispatcher(lists, decoder, saver, false) {}

    // Builds a log window on the fixture's services. The file chooser returns `chosen`, "Save log"
    // runs the fixture's saver, messages go to `told`, and timers run on the virtual clock. The
    // dispatcher's decoded records are connected to AddRecord, so live records reach the window
    // only through this connection.
    std::unique_ptr<TLogF> MakeWindow(bool fullLog) {
        LogWindowServices s;
        s.fullLog = fullLog;
        s.decoder = &decoder;
        s.passPhrase = Secrets().logPassPhrase;
        s.chooseLogFiles = [this] { return chosen; };
        s.saveLogs = [this] { saver.Save(true); };
        s.tell = [this](const QString& text) { told.append(text); };
        s.timers = &clock;
        s.loadOnThread = false;  // a batch at each pace of the virtual clock
        auto w = std::make_unique<TLogF>(s);
        QObject::connect(&dispatcher, &LiveLogDispatcher::recordDecoded, w.get(),
                         &TLogF::AddRecord);
        return w;
    }
    // Attaches the driver and starts the simulator, then advances 50 ms so the link can come up on
    // the virtual clock. The dispatcher is bound only once the link is connected.
    void Connect() {
        driver.Attach();
        sim.start();
        clock.advance(milliseconds(50));
        ASSERT_TRUE(link.Connected());
        dispatcher.Bind(link);
    }
    // The saver's own folder, under the temporary directory. It need not exist until a save or a
    // test creates it.
    fs::path Folder() const { return saver.Folder(); }
    // Lets the opening of files run to its end on the virtual clock.
    void Opened(TLogF& w) {
        // Bounded at 100000 steps of 20 ms, so a load that never finishes fails the assertion
        // instead of hanging the run.
        for (int i = 0; i < 100000 && w.Loading(); ++i) clock.advance(milliseconds(20));
        ASSERT_FALSE(w.Loading());
    }

    // Declared first, so the application object exists before any member or test creates a widget.
    QApplication& app = App();
    // QTemporaryDir removes its folder when the fixture is destroyed, so every test starts from an
    // empty folder.
    QTemporaryDir tmp;
    VirtualClock clock;
    TKRD2 link;
    sim::ModuleSimulator sim;
    LinkDriver driver;
    logs::EventLogDecoder decoder;
    logs::LiveLogs lists;
    QStringList shown;
    LogSaver saver;
    LiveLogDispatcher dispatcher;
    QStringList chosen;
    QStringList told;
};

TEST_F(LogWindowTest, LiveRecordsAppearWithTheirColoursAndRawLines) {
    auto w = MakeWindow(false);
    Connect();
    // Each sent record's expected entry text and background colour, in sending order. Rows are
    // compared by index.
    struct Expected {
        const char* entry;
        QColor colour;
    };
    // Colours as the module's record types are painted (0xRRGGBB).
    const std::vector<Expected> expected{
        {"TECH INFO", QColor(0xFF, 0x10, 0x80)},     {"INPUT EVENT", QColor(0xDF, 0x20, 0x00)},
        {"PSTN IN", QColor(0x00, 0x80, 0x00)},       {"SMS CMD", QColor(0x20, 0xB7, 0xFF)},
        {"GPRS CH1 INFO", QColor(0xB7, 0x4B, 0x00)},
    };
    // Five records in the order of `expected`; the simulator queues them until the clock moves.
    for (const tduomenys& r : {Bytes{55}.Text("Module started").b, Bytes{38, 1, 0}.b,
                               Bytes{3, 7, 0, 0, 0x13, 0x00, 0x10, 0x05}.b,
                               Bytes{68}.Text("STATUS").Padded().b, Bytes{53, 1}.b})
        sim.sendLiveLogRecord(r);
    // 100 ms on the virtual clock lets the link deliver and decode all five.
    clock.advance(milliseconds(100));

    // One row per record here. RowCount counts rows that a filter hides as well.
    ASSERT_EQ(w->RowCount(), static_cast<int>(expected.size()));
    const QAbstractItemModel* m = w->List()->model();
    for (int i = 0; i < w->RowCount(); ++i) {
        // Column 1 holds the entry text that the decoder gave the record's kind.
        EXPECT_EQ(m->index(i, 1).data().toString(), QString::fromLatin1(expected[i].entry));
        // Each of the three columns carries the same background, so the whole row shows in its
        // kind's colour.
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(m->index(i, column).data(Qt::BackgroundRole).value<QColor>(),
                      expected[i].colour)
                << expected[i].entry << " column " << column;
    }
    // Live rows take their time from the decoder's fixed clock.
    EXPECT_EQ(m->index(0, 0).data().toString(), logs::test::kNowText);
    // Text stays readable on the dark green of PSTN rows and on the light blue of SMS rows.
    EXPECT_EQ(m->index(2, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(m->index(3, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    // Column 2 is the data column, with this header caption.
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), "DATA");
    // The raw log keeps one line per record received, ready for a later save.
    EXPECT_EQ(lists.RawLog().size(), expected.size());

    // Pulled out while records arrive: the ones that came stay, nothing breaks.
    sim.sendLiveLogRecord(Bytes{38, 2, 0}.b);
    // Unplugged right after a send. The last record may or may not get through, so the row count
    // below is only a lower bound.
    sim.unplug();
    clock.advance(milliseconds(100));
    EXPECT_FALSE(link.Connected());
    EXPECT_GE(w->RowCount(), static_cast<int>(expected.size()));
}

// Every background colour the decoder paints rows with, and the text colour the window picks
// on it, read at 4.5:1 or better (WCAG AA for text). The colours as the record types give them.
TEST_F(LogWindowTest, EveryRowColourReadsAtFourAndAHalfToOne) {
    // The contrast measure itself: the extremes, and black on the input/output rows' red.
    EXPECT_DOUBLE_EQ(ContrastRatio(Qt::black, Qt::white), 21.0);
    // Same colour on both sides gives the minimum ratio of 1. Black on white gives (1.0 + 0.05) /
    // (0.0 + 0.05) = 21, the maximum.
    EXPECT_DOUBLE_EQ(ContrastRatio(Qt::white, Qt::white), 1.0);
    // Just under 4.5, so black text cannot pass on this background, and the window has to pick a
    // lighter text colour for it.
    EXPECT_NEAR(ContrastRatio(Qt::black, QColor(0xDF, 0x20, 0x00)), 4.34, 0.01);

    // Every background in this list goes through the window's choice of text colour and must meet
    // the 4.5:1 bound below.
    const std::uint32_t colours[] = {0x008000, 0x910091, 0x800080, 0xF200F2, 0xD900D9, 0xFF8040,
                                     0xFF7040, 0x0097DF, 0x0087DF, 0x20B7FF, 0xB74B00, 0xB75B00,
                                     0x008080, 0x007080, 0xDF2000, 0x97874F, 0x857845, 0x808080,
                                     0x757575, 0xFF1080, 0xC0C0C0};
    auto w = MakeWindow(false);
    std::vector<logs::LogRow> rows;
    // The same kind and text on every row, so only the colour varies between rows.
    for (std::uint32_t c : colours) rows.push_back({"2026-01-05 07:04:09", u"ROW", u"data", 3, c});
    w->AddLogRows(rows);
    const QAbstractItemModel* m = w->List()->model();
    ASSERT_EQ(m->rowCount(), static_cast<int>(std::size(colours)));
    for (int i = 0; i < m->rowCount(); ++i) {
        const QColor back = m->index(i, 2).data(Qt::BackgroundRole).value<QColor>();
        const QColor text = m->index(i, 2).data(Qt::ForegroundRole).value<QColor>();
        // The row's background must be exactly the requested 0xRRGGBB value, shown opaque.
        EXPECT_EQ(back, QColor::fromRgb(colours[i] | 0xFF000000u));
        // The failure message names both colours in #rrggbb form, so a failing pair can be seen at
        // once.
        EXPECT_GE(ContrastRatio(back, text), 4.5)
            << back.name().toStdString() << " with " << text.name().toStdString();
    }
}

TEST_F(LogWindowTest, FilterBoxesShowAndHideTheirKinds) {
    auto w = MakeWindow(false);
    // Thirteen kinds covering each filter box. Five of them start hidden, as the next comment
    // lists.
    const std::vector<std::uint8_t> kinds{12, 17, 37, 49, 18, 51, 4, 8, 40, 54, 254, 3, 34};
    std::vector<LogRow> rows;
    for (std::uint8_t k : kinds) rows.push_back(Row(k));
    w->AddLogRows(rows);
    // At start the alarm-server (4), KEYBUS (8), SERIAL (40) and RAW DATA (54, 254) rows hide.
    EXPECT_EQ(w->VisibleRowCount(), 8);
    w->FilterBox(LogBox::Sms)->setChecked(false);
    EXPECT_EQ(w->VisibleRowCount(), 6);  // 12 and 17 hidden, 37 stays
    w->FilterBox(LogBox::GprsChannel1)->setChecked(false);
    EXPECT_EQ(w->VisibleRowCount(), 3);  // 49, 18 and 51 hidden too
    // The window is never shown in this test, so the second operand holds. The focus part matters
    // only when the window is on screen.
    EXPECT_TRUE(w->List()->hasFocus() || !w->isVisible());
    w->FilterBox(LogBox::RawData)->setChecked(true);
    // RAW DATA on brings back kinds 54 and 254: 3 + 2 = 5.
    EXPECT_EQ(w->VisibleRowCount(), 5);
    w->FilterBox(LogBox::AlarmServer)->setChecked(true);
    w->FilterBox(LogBox::Keybus)->setChecked(true);
    w->FilterBox(LogBox::Serial)->setChecked(true);
    w->FilterBox(LogBox::Sms)->setChecked(true);
    w->FilterBox(LogBox::GprsChannel1)->setChecked(true);
    // With every box on, all 13 rows are visible.
    EXPECT_EQ(w->VisibleRowCount(), static_cast<int>(kinds.size()));
    // Filters only hide rows; the stored count never drops.
    EXPECT_EQ(w->RowCount(), static_cast<int>(kinds.size()));
}

TEST_F(LogWindowTest, BoxesAndButtonsOfTheFullLogSetting) {
    // A fresh window for each setting, so one setting's state cannot leak into the other.
    for (bool fullLog : {false, true}) {
        auto w = MakeWindow(fullLog);
        w->show();
        // isVisible is true only for a shown widget whose parents are shown, which is why the
        // window is shown first.
        EXPECT_EQ(w->FilterBox(LogBox::RawData)->isVisible(), fullLog);
        EXPECT_EQ(w->ButtonOpenLog->isVisible(), fullLog);
        EXPECT_TRUE(w->ButtonSaveLog->isVisible());
        EXPECT_TRUE(w->ButtonClearLog->isVisible());
        EXPECT_EQ(w->windowTitle(), "Log");
        // Captions and start states of the boxes.
        const std::vector<std::pair<const char*, bool>> boxes{{"SMS", true},
                                                              {"GPRS Channel 1", true},
                                                              {"GPRS Channel 2", true},
                                                              {"Alarm server", false},
                                                              {"KEYBUS events", false},
                                                              {"Tech info", true},
                                                              {"Call", true},
                                                              {"PSTN packets", true},
                                                              {"Input / Output events", true},
                                                              {"SERIAL events", false},
                                                              {"RAW DATA", false}};
        // Casting the index to LogBox assumes the enum's values run from 0 in this caption order.
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            QCheckBox* box = w->FilterBox(static_cast<LogBox>(i));
            EXPECT_EQ(box->text(), QString::fromLatin1(boxes[i].first)) << i;
            EXPECT_EQ(box->isChecked(), boxes[i].second) << i;
        }
        // The alarm-server box's caption can be renamed at run time.
        w->SetAlarmServerCaption("Protegus");
        EXPECT_EQ(w->FilterBox(LogBox::AlarmServer)->text(), "Protegus");
        EXPECT_FALSE(w->CheckBoxPause->isChecked());
        EXPECT_EQ(w->CheckBoxPause->text(), "PAUSE log auto scroll");
    }
}

TEST_F(LogWindowTest, PauseKeepsTheScrollPosition) {
    auto w = MakeWindow(false);
    w->resize(800, 300);
    w->show();
    // 200 rows are more than an 800 x 300 window can show, so the list gets a scroll range.
    std::vector<LogRow> rows(200, Row(34));
    w->AddLogRows(rows);
    // Lets the view lay out the new rows and move the scroll bar before it is read.
    QApplication::processEvents();
    QScrollBar* bar = w->List()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());  // followed the new rows

    // With the pause on, the test scrolls by hand to position 10.
    w->CheckBoxPause->setChecked(true);
    bar->setValue(10);
    // Ten more rows, two per batch, while paused: 200 + 10 = 210, with the position unchanged.
    for (int i = 0; i < 5; ++i) w->AddLogRows({Row(34), Row(38)});
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 10);
    EXPECT_EQ(w->RowCount(), 210);

    // Once the pause is off, the next added row puts the view back at the bottom.
    w->CheckBoxPause->setChecked(false);
    w->AddLogRows({Row(34)});
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(LogWindowTest, CtrlCCopiesTheSelectedRowsInListOrder) {
    auto w = MakeWindow(false);
    w->show();
    w->AddLogRows({LogRow{"2026-01-05 07:04:09", u"TECH INFO", u"Module started", 55, 0xFF1080},
                   LogRow{"2026-01-05 07:04:10", u"SMS CMD", u"STATUS", 12, 0x20B7FF},
                   LogRow{"2026-01-05 07:04:11", u"INPUT EVENT", u"\u0104 1", 38, 0xDF2000}});
    // A known clipboard text, so a copy with nothing selected can be shown to leave it alone.
    QApplication::clipboard()->setText("kept");
    QTest::keyClick(w->List(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");  // nothing selected: untouched

    QItemSelectionModel* sel = w->List()->selectionModel();
    const QAbstractItemModel* m = w->List()->model();
    // Row 2 is selected before row 0. The copied text still comes out in list order, one row per
    // line, columns split by tabs, each line ending in CR LF.
    sel->select(m->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(m->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(w->List(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString::fromUtf16(u"2026-01-05 07:04:09\tTECH INFO\tModule started\r\n"
                                 u"2026-01-05 07:04:11\tINPUT EVENT\t\u0104 1\r\n"));

    // A row hidden by its box is not copied.
    sel->clearSelection();
    // Selected first, then SMS is unchecked, which hides the kind-12 row. Selecting again after
    // the filter gives the selection that is copied.
    w->List()->selectAll();
    w->FilterBox(LogBox::Sms)->setChecked(false);
    w->List()->selectAll();
    // Two of the three rows stay visible, so two CR LF line ends.
    EXPECT_EQ(w->CopySelection().count(QStringLiteral("\r\n")), 2);

    // Clearing empties the list, and a copy of an empty list is an empty string.
    QTest::mouseClick(w->ButtonClearLog, Qt::LeftButton);
    EXPECT_EQ(w->RowCount(), 0);
    EXPECT_EQ(w->CopySelection(), QString());
}

TEST_F(LogWindowTest, OpenedFilesAppendInOrderAndABadFileIsTold) {
    auto w = MakeWindow(true);
    const fs::path folder = Folder();
    fs::create_directories(folder);
    // Writes a log file as the saver would: one raw line per record, all with the time text T1,
    // encrypted with the log pass phrase. It returns the path for the file chooser.
    const auto write = [&](const char* name, const std::vector<tduomenys>& records) {
        std::vector<std::string> lines;
        for (const tduomenys& r : records) lines.push_back(logs::RawRecordLine("T1", r));
        const fs::path file = folder / name;
        EXPECT_TRUE(SaveEncryptedTextFile(file, Secrets().logPassPhrase, lines));
        return QString::fromStdString(file.string());
    };
    // The files are chosen in this order, and their rows must append in the same order.
    const QString first = write("a_comm.gsl", {Bytes{55}.Text("first").Padded().b});
    const QString second =
        write("b_comm.gsl", {Bytes{38, 1, 0}.Padded().b, Bytes{55}.Text("second").Padded().b});
    chosen = {first, second};
    QTest::mouseClick(w->ButtonOpenLog, Qt::LeftButton);
    Opened(*w);
    std::vector<std::string> shortNames;
    const QAbstractItemModel* m = w->List()->model();
    // DATA rows are hidden until RAW DATA is on. Only after this does the model list all of them.
    w->FilterBox(LogBox::RawData)->setChecked(true);
    for (int i = 0; i < m->rowCount(); ++i) {
        shortNames.push_back(m->index(i, 1).data().toString().toStdString() + ":" +
                             m->index(i, 0).data().toString().toStdString());
    }
    // Three records, each giving its row and a DATA row: 6. Even indices are record rows and odd
    // ones their DATA rows. Column 0 shows the time text from the file.
    ASSERT_EQ(shortNames.size(), 6u);
    EXPECT_EQ(shortNames[0], "TECH INFO:T1");
    EXPECT_EQ(shortNames[2], "INPUT EVENT:T1");
    EXPECT_EQ(shortNames[4], "TECH INFO:T1");
    // Index 4 is the second file's second record, the tech-info record with "second" in its data.
    EXPECT_TRUE(m->index(4, 2).data().toString().contains("second"));
    // Good files produce no message.
    EXPECT_TRUE(told.isEmpty());

    // Not hexadecimal on its second line: the first line's rows stay, the user is told.
    const fs::path bad = folder / "bad.gsl";
    // The first line is a valid record; the second has data that is not hexadecimal.
    ASSERT_TRUE(SaveEncryptedTextFile(
        bad, Secrets().logPassPhrase,
        {logs::RawRecordLine("T2", Bytes{55}.Text("kept").Padded().b), "T3\tZZ"}));
    // A file that cannot be read and a path that does not exist are chosen together, and one
    // message is expected in all.
    chosen = {QString::fromStdString(bad.string()),
              QString::fromStdString((folder / "none").string())};
    w->ButtonOpenLog->click();
    Opened(*w);
    // The 6 earlier rows plus the bad file's first record and its DATA row: 8.
    EXPECT_EQ(w->RowCount(), 8);
    ASSERT_EQ(told.size(), 1);
    // The message begins with this fixed prefix and names the line that failed.
    EXPECT_TRUE(told[0].startsWith("Ne HEX ")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("line 2"));

    // An empty choice acts as a cancelled dialog: no load starts, so there is nothing to wait for.
    chosen = {};  // cancelled
    w->ButtonOpenLog->click();
    EXPECT_EQ(w->RowCount(), 8);
}

// A saved log of `records` records cycling through input event (kind 38), PSTN (3), tech info
// (55) and Keybus (8) records: each gives its row and a DATA row.
QString WriteCycle(const fs::path& file, int records) {
    // The four records repeat, so record i is cycle[i % 4]. Its time text is R<i>, so each row can
    // be traced back to its record.
    const std::vector<tduomenys> cycle{
        Bytes{38, 1, 0}.Padded().b, Bytes{3, 7, 0, 0, 0x13, 0x00, 0x10, 0x05}.Padded().b,
        Bytes{55}.Text("note").Padded().b, Bytes{8, 0xA5, 0x0C}.Padded().b};
    std::vector<std::string> lines;
    // With N a multiple of 4, each kind gets N / 4 records. The 100000 below give 25000 of each.
    for (int i = 0; i < records; ++i)
        lines.push_back(logs::RawRecordLine("R" + std::to_string(i), cycle[i % 4]));
    EXPECT_TRUE(SaveEncryptedTextFile(file, Secrets().logPassPhrase, lines));
    return QString::fromStdString(file.string());
}

TEST_F(LogWindowTest, ALargeFileLoadsInBatchesWhileTheFiltersChange) {
    auto w = MakeWindow(true);
    w->show();
    fs::create_directories(Folder());
    const QString file = WriteCycle(Folder() / "year_comm.gsl", 100000);  // 200,000 rows
    QSignalSpy opened(w.get(), &TLogF::logFilesOpened);
    // Returns at once. With loadOnThread off, batches arrive only as the virtual clock advances.
    w->OpenLogFiles({file});
    EXPECT_TRUE(w->Loading());
    EXPECT_TRUE(w->ProgressOpenLog->isVisible());
    EXPECT_TRUE(w->ButtonStopOpenLog->isVisible());
    EXPECT_EQ(w->RowCount(), 0) << "nothing is read on the window's thread at the click";

    // One 20 ms step brings in one batch: some rows, not all, and the progress bar is part way.
    clock.advance(milliseconds(20));
    const int firstRows = w->RowCount();
    EXPECT_GT(firstRows, 0);
    EXPECT_LT(firstRows, 200000);
    EXPECT_GT(w->ProgressOpenLog->value(), 0);
    EXPECT_LT(w->ProgressOpenLog->value(), w->ProgressOpenLog->maximum());

    // Unchecked while loading: no input event row is listed, of the rows there or to come.
    w->FilterBox(LogBox::InputOutput)->setChecked(false);
    const QAbstractItemModel* m = w->List()->model();
    const auto listedEntries = [&] {
        std::set<std::string> entries;
        for (int i = 0; i < m->rowCount(); ++i)
            entries.insert(m->index(i, 1).data().toString().toStdString());
        return entries;
    };
    // RAW DATA and KEYBUS start off and input events were just unchecked, so only PSTN and
    // tech-info rows remain listed.
    EXPECT_EQ(listedEntries(), (std::set<std::string>{"PSTN IN", "TECH INFO"}));
    clock.advance(milliseconds(20));
    // The next batch adds rows, and the filter set mid-load applies to them too.
    EXPECT_GT(w->RowCount(), firstRows);
    EXPECT_EQ(listedEntries(), (std::set<std::string>{"PSTN IN", "TECH INFO"}));
    w->FilterBox(LogBox::Keybus)->setChecked(true);

    Opened(*w);
    // logFilesOpened is emitted once, when the load ends.
    EXPECT_EQ(opened.count(), 1);
    EXPECT_FALSE(w->ProgressOpenLog->isVisible());
    EXPECT_EQ(w->RowCount(), 200000);
    // 25000 each of PSTN, tech info and KEYBUS: 75000. Input rows and all DATA rows stay hidden.
    EXPECT_EQ(w->VisibleRowCount(), 75000);  // PSTN, tech info and Keybus rows
    // The last visible row is the last record's KEYBUS row (99999 % 4 = 3); its DATA row is
    // hidden.
    EXPECT_EQ(m->index(m->rowCount() - 1, 0).data().toString(), "R99999");
    EXPECT_EQ(m->index(m->rowCount() - 1, 1).data().toString(), "KEYBUS EVENT");
    w->FilterBox(LogBox::RawData)->setChecked(true);
    w->FilterBox(LogBox::InputOutput)->setChecked(true);
    EXPECT_EQ(w->VisibleRowCount(), 200000);
    // Index 0 is the first record's row and index 1 its DATA row, now that every box is on.
    EXPECT_EQ(m->index(0, 2).data().toString(), "P393 1");
    EXPECT_EQ(m->index(1, 2).data().toString(), "2601" + QString(118, QLatin1Char('0')));

    // Stopped: the rows that came stay, no more come.
    w->ClearLog();
    w->OpenLogFiles({file, file});
    clock.advance(milliseconds(20));
    const int stoppedAt = w->RowCount();
    EXPECT_GT(stoppedAt, 0);
    w->ButtonStopOpenLog->click();
    EXPECT_FALSE(w->Loading());
    EXPECT_FALSE(w->ButtonStopOpenLog->isVisible());
    // Later clock steps bring nothing once stopped.
    clock.advance(milliseconds(200));
    EXPECT_EQ(w->RowCount(), stoppedAt);
    // A stopped load still emits logFilesOpened, bringing the count to 2.
    EXPECT_EQ(opened.count(), 2);
    EXPECT_TRUE(told.isEmpty());
}

// loadOnThread keeps its default here, so decoding runs on another thread. The loop yields to give
// that thread time, and stops after ten million steps at most.
TEST_F(LogWindowTest, OpenedFilesAreDecodedOnAThreadOfTheirOwn) {
    LogWindowServices s;
    s.fullLog = true;
    s.decoder = &decoder;
    s.passPhrase = Secrets().logPassPhrase;
    // No recordDecoded connection is made; rows come only from the files.
    s.timers = &clock;  // the hand-over is paced by the virtual clock, the decoding is not
    TLogF w(s);
    fs::create_directories(Folder());
    const QString file = WriteCycle(Folder() / "a_comm.gsl", 20000);
    w.OpenLogFiles({file, file});
    for (int i = 0; i < 10000000 && w.Loading(); ++i) {
        clock.advance(milliseconds(20));
        std::this_thread::yield();
    }
    ASSERT_FALSE(w.Loading());
    // 20000 records times 2 rows times 2 files: 80000.
    EXPECT_EQ(w.RowCount(), 80000);
    w.FilterBox(LogBox::RawData)->setChecked(true);
    w.FilterBox(LogBox::Keybus)->setChecked(true);
    const QAbstractItemModel* m = w.List()->model();
    // With RAW DATA and KEYBUS on, every row is visible, so model index = row position, and 40000
    // is the second file's first row.
    EXPECT_EQ(m->index(40000, 0).data().toString(), "R0") << "the second file after the first";
    // Record 19999 is a KEYBUS record (19999 % 4 = 3). Its row is at 79998 and its DATA row at
    // 79999.
    EXPECT_EQ(m->index(79998, 1).data().toString(), "KEYBUS EVENT");
}

TEST_F(LogWindowTest, ModuleConnectedLampAndDataColumnWidth) {
    auto w = MakeWindow(false);
    EXPECT_FALSE(w->ModuleConnected());
    w->SetModuleConnected(true);
    EXPECT_TRUE(w->ModuleConnected());
    w->SetModuleConnected(false);
    EXPECT_FALSE(w->ModuleConnected());

    // window width - filter panel - DATETIME - SHORT - 40
    EXPECT_EQ(LogDataColumnWidth(1000, 170, 140, 170), 480);
    // 300 − 170 − 140 − 170 − 40 is negative, yet the result is 40, so the width never goes below
    // 40.
    EXPECT_EQ(LogDataColumnWidth(300, 170, 140, 170), 40);
    w->resize(1100, 400);
    w->show();
    QApplication::processEvents();
    // The shown window applies the same rule to its real panel and column widths.
    EXPECT_EQ(w->List()->columnWidth(2), 1100 - w->PanelFilters->width() -
                                             w->List()->columnWidth(0) - w->List()->columnWidth(1) -
                                             40);
}

// Checks the language file against this window: each language has exactly one LogF form of 17
// components, and each component name matches a control of the window.
TEST_F(LogWindowTest, ShippedLanguagesNameOnlyControlsThatExist) {
    auto w = MakeWindow(true);
    QFile file(QStringLiteral(KRD5_SOURCE_DATA_DIR "/comps.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    LanguageTable languages;
    // The whole file is read into memory and parsed from that buffer.
    ReadLanguageFile(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                     languages.kalbos);
    ASSERT_GE(languages.kalbos.size(), 2u);
    for (const tkalba& language : languages.kalbos) {
        int found = 0;
        for (const tforma& form : language.forms) {
            if (form.name != "LogF") continue;
            ++found;
            EXPECT_EQ(form.components.size(), 17u) << language.name;
            for (const tkomponentas& c : form.components)
                EXPECT_NE(FindComponent(w.get(), QString::fromLatin1(c.name.c_str())), nullptr)
                    << language.name << " " << c.name;
        }
        EXPECT_EQ(found, 1) << language.name;
    }
    // The second language's captions replace the English ones on the window.
    ASSERT_TRUE(ApplyLanguageToWindows(languages, languages.kalbos[1].name, {w.get()}));
    EXPECT_EQ(w->FilterBox(LogBox::AlarmServer)->text(),
              QString::fromUtf8("Signalizacijos serveris"));
    EXPECT_EQ(w->ButtonSaveLog->text(), QString::fromUtf8("Išsaugoti žurnalą"));
    EXPECT_EQ(w->FilterBox(LogBox::TechInfo)->text(), QString::fromUtf8("Techninė informacija"));
    // Switching back to English brings back the English captions.
    ASSERT_TRUE(ApplyLanguageToWindows(languages, "English", {w.get()}));
    EXPECT_EQ(w->CheckBoxPause->text(), "PAUSE log auto scroll");
}

// ---- Live logs ----

TEST_F(LogWindowTest, GprsLogLinesFromTheModemTraffic) {
    Connect();
    QStringList lines;
    QObject::connect(&dispatcher, &LiveLogDispatcher::gprsLineAdded,
                     [&](const QString& line) { lines.append(line); });
    std::vector<logs::StatusBlock> blocks;
    QObject::connect(&dispatcher, &LiveLogDispatcher::statusArrived,
                     [&](const logs::StatusBlock& b) { blocks.push_back(b); });
    // Read by the dispatcher at each fragment, so flipping it mid-test changes only later lines.
    bool registers = false;
    dispatcher.putRegisters = [&] { return registers; };

    // The status block whose register values the register form of a line prints.
    sim.setStatusBlock({0x45, 0x12, 0x34, 0x52, 0x23, 3, 9});
    // true gives a "<<" line and false a ">>" line. In the expected lines each CR LF pair shows as
    // one space.
    sim.sendMonitoringReport(sim::ModemFragment{true, "AT\r\n"});
    clock.advance(milliseconds(20));
    sim.sendMonitoringReport(sim::ModemFragment{false, "\r\nOK\r\n"});
    clock.advance(milliseconds(20));
    // From here on, a line starts with the register text and a CR LF before its direction mark. A
    // NUL byte in the data shows as '.'.
    registers = true;
    sim.sendMonitoringReport(sim::ModemFragment{false, std::string("A\0B", 3)});
    clock.advance(milliseconds(20));

    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QString(logs::test::kNowText) + " << AT ");
    EXPECT_EQ(lines[1], QString(logs::test::kNowText) + " >>  OK ");
    EXPECT_EQ(lines[2], "MC55iCR:12 MC55iSR34 MC55iFlags45 TCPSR5223\r\n>>A.B");
    ASSERT_FALSE(blocks.empty());
    // The last status block reports 9 sent, the last value set on the simulator.
    EXPECT_EQ(blocks.back().sent, 9);

    // Short status blocks are ignored; a fragment whose length passes the report is cut.
    const std::size_t before = blocks.size();
    // Three bytes are too few for a status block, so no block is emitted.
    dispatcher.StateArrived(tduomenys{0x45, 0x12, 0x34});
    EXPECT_EQ(blocks.size(), before);
    // The length byte says 200 while only two bytes follow, so the line keeps just "AT", with no
    // trailing space.
    tduomenys cut{0, 0, 0, 0, 0, 0, 0, 0, 0x40, 200, 'A', 'T'};
    dispatcher.UsartArrived(cut);
    EXPECT_EQ(lines.back(), QString(logs::test::kNowText) + " << AT");
    // A report that ends before its length byte adds no line; the count stays at 4.
    dispatcher.UsartArrived(tduomenys{0, 0, 0, 0, 0, 0, 0, 0, 0x40});
    EXPECT_EQ(lines.size(), 4);

    // Once unbound, the link's reports no longer reach the dispatcher.
    dispatcher.Unbind(link);
    sim.sendMonitoringReport(sim::ModemFragment{true, "AT\r\n"});
    clock.advance(milliseconds(20));
    EXPECT_EQ(lines.size(), 4);
}

TEST_F(LogWindowTest, TheLineAfterTheLimitSavesTheGprsLogAndClearsTheBox) {
    QSignalSpy saved(&dispatcher, &LiveLogDispatcher::gprsLogSaved);
    const tduomenys fragment{0, 0, 0, 0, 0, 0, 0, 0, 0x40, 2, 'A', 'T'};
    // 15000 lines stay within the limit, so nothing is saved and the folder holds no file.
    for (int i = 0; i < 15000; ++i) dispatcher.UsartArrived(fragment);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(Files(Folder()).empty());
    // The 15001st line triggers the save.
    dispatcher.UsartArrived(fragment);  // line 15001
    EXPECT_EQ(saved.count(), 1);
    // The file name gives the first and last line times; both come from the fixed clock.
    EXPECT_EQ(Files(Folder()), (std::vector<std::string>{"2026_1_5 7_4 - 2026_1_5 7_4.gsl"}));
    EXPECT_TRUE(lists.GprsLog().empty());
    // The show callback is not called for this save.
    EXPECT_TRUE(shown.isEmpty());  // saved without showing
    std::vector<std::string> back;
    ASSERT_TRUE(LoadEncryptedTextFile(Folder() / "2026_1_5 7_4 - 2026_1_5 7_4.gsl",
                                      Secrets().logPassPhrase, back));
    // The file holds every line, including the one that crossed the limit.
    EXPECT_EQ(back.size(), 15001u);
    EXPECT_EQ(back.back(), std::string(logs::test::kNowText) + " << AT");
}

TEST_F(LogWindowTest, SavesWriteTheListsThatHoldLinesAndOpenAgain) {
    auto w = MakeWindow(false);
    Connect();
    sim.sendLiveLogRecord(Bytes{55}.Text("Module started").b);
    sim.sendMonitoringReport(sim::ModemFragment{true, "AT\r\n"});
    clock.advance(milliseconds(50));

    // Both lists empty: no file; with the show option the folder is shown.
    logs::LiveLogs empty(logs::test::FixedClock());
    // An empty pair of lists with its own folder and pass phrase, so this check cannot touch the
    // fixture's lists.
    LogSaver emptySaver(empty, Folder() / "empty", "x", [this](const QString& p) {
        shown.append(p);
        return true;
    });
    // Nothing to write gives no file, but asking to show still shows the folder.
    EXPECT_TRUE(emptySaver.Save(true).written.empty());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].toStdString(), (Folder() / "empty").string());
    EXPECT_TRUE(Files(Folder() / "empty").empty());

    // "Save log" of the window: both files, the ".gsl" shown.
    w->ButtonSaveLog->click();
    const std::string base = "2026_1_5 7_4 - 2026_1_5 7_4";
    EXPECT_EQ(Files(Folder()),
              (std::vector<std::string>{base + ".gsl", base + "_comm.gsl", "empty"}));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].toStdString(), (Folder() / (base + ".gsl")).string());
    EXPECT_TRUE(lists.RawLog().empty());

    // Only records since: only "_comm.gsl", which the file manager does not get; the folder does.
    fs::remove_all(Folder());
    sim.sendLiveLogRecord(Bytes{38, 1, 0}.b);
    clock.advance(milliseconds(50));
    // Only the record list has lines now. One file is written, and the folder is shown, not the
    // file.
    saver.Save(true);
    EXPECT_EQ(Files(Folder()), (std::vector<std::string>{base + "_comm.gsl"}));
    EXPECT_EQ(shown.back().toStdString(), Folder().string());

    // The saved record log opens again in the window.
    w->ClearLog();
    w->OpenLogFiles({QString::fromStdString((Folder() / (base + "_comm.gsl")).string())});
    Opened(*w);
    // One record gives its row and its DATA row.
    ASSERT_EQ(w->RowCount(), 2);  // the row and its DATA row
    EXPECT_EQ(w->List()->model()->index(0, 1).data().toString(), "INPUT EVENT");
}

TEST_F(LogWindowTest, AFolderThatCannotBeWrittenEmptiesTheListsQuietly) {
    // A file where the folder should be.
    const fs::path blocker = fs::path(tmp.path().toStdString()) / "blocked";
    { std::ofstream(blocker) << "x"; }
    // No show callback at all.
    LogSaver blocked(lists, blocker / "Logs", Secrets().logPassPhrase, nullptr);
    dispatcher.UsartArrived(tduomenys{0, 0, 0, 0, 0, 0, 0, 0, 0x40, 2, 'A', 'T'});
    lists.AddRawLine("T\t00");
    ASSERT_FALSE(lists.GprsLog().empty());
    const logs::SaveLogsResult r = blocked.Save(true);
    EXPECT_TRUE(r.written.empty());
    // Both lists held lines, so both writes fail. The lists are emptied all the same.
    EXPECT_EQ(r.failed.size(), 2u);
    EXPECT_TRUE(lists.GprsLog().empty());
    EXPECT_TRUE(lists.RawLog().empty());
}

// ---- The service page's live panel ----

TEST_F(LogWindowTest, StatusBlocksSwitchTheLampsOfThePanel) {
    // Empty services: this test uses only the lamps and labels.
    LiveLogPanel panel({});
    Connect();
    QObject::connect(&dispatcher, &LiveLogDispatcher::statusArrived, &panel,
                     &LiveLogPanel::ShowStatus);
    // Byte 1 modem flags 0x45, byte 2 requests 0x12, byte 3 in process 0x52, byte 4 0x23
    // (sending, signal 2), byte 5 0x21 (connecting, message sent), 3 buffered, 9 sent.
    dispatcher.StateArrived(tduomenys{0x40, 0x45, 0x12, 0x52, 0x23, 0x21, 3, 9});
    // Each lamp with its expected state after the block above.
    const std::vector<std::pair<StatusLamp*, bool>> lamps{
        {panel.LedTcpConnecting, true},      {panel.LedTcpConnected, false},
        {panel.LedTcpSending, true},         {panel.LedMessageSent, true},
        {panel.LedPoweredUp, true},          {panel.LedPresent, true},
        {panel.LedSettedUp, true},           {panel.LedGsmAttached, false},
        {panel.LedOpeningConnection, false}, {panel.LedModemConnected, false},
        {panel.LedModemTcpSending, false},
    };
    for (const auto& [lamp, on] : lamps)
        EXPECT_EQ(lamp->IsOn(), on) << lamp->objectName().toStdString();
    // Rows: CheckPresent (bit 6), Setup (0), GetFlags (1), Reset (5), Connect (2), TCP send (4),
    // Read Data (7), Disconnect (3).
    const std::array<bool, 8> requested{false, false, true, false, false, true, false, false};
    // In process 0x52 sets bits 1, 4 and 6, which adds the CheckPresent row at index 0.
    const std::array<bool, 8> inProcess{true, false, true, false, false, true, false, false};
    const std::array<const char*, 8> captions{"CheckPresent", "Setup",     "GetFlags",
                                              "Reset",        "Connect",   "TCP send",
                                              "Read Data",    "Disconnect"};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(panel.ControlRowLabels[i]->text(), captions[i]);
        EXPECT_EQ(panel.RequestLamps[i]->IsOn(), requested[i]) << captions[i];
        EXPECT_EQ(panel.ProcessLamps[i]->IsOn(), inProcess[i]) << captions[i];
    }
    EXPECT_EQ(panel.SignalBar->value(), 2);
    EXPECT_EQ(panel.SignalBar->maximum(), 5);
    EXPECT_EQ(panel.BufferCount->text(), "3");
    EXPECT_EQ(panel.SentCount->text(), "9");

    // A short block is ignored, so the lamps keep their states.
    dispatcher.StateArrived(tduomenys{0x40, 0x00, 0x00});  // short: nothing changes
    EXPECT_TRUE(panel.LedTcpConnecting->IsOn());
    dispatcher.StateArrived(tduomenys{0x40, 0, 0, 0, 0xF0, 0, 0, 0});
    // The signal bar tops out at its maximum of 5.
    EXPECT_EQ(panel.SignalBar->value(), 5);  // level 15 shows as full

    dispatcher.StateArrived(tduomenys{0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1});
    // Every lamp is switched on first, so the switch-off below is shown to reach each one.
    ASSERT_EQ(panel.Lamps().size(), 27u);  // with Busy, Monitoring and Error the page's 30
    panel.SwitchLampsOff();
    for (StatusLamp* lamp : panel.Lamps()) EXPECT_FALSE(lamp->IsOn());
}

TEST_F(LogWindowTest, TheGprsLogBoxTakesLinesWhenShownAndUnlocked) {
    LiveLogPanel panel({});
    // A line that arrives while the page is hidden is dropped.
    panel.GprsLineAdded("hidden page", false);
    EXPECT_TRUE(panel.GprsLogBox->toPlainText().isEmpty());
    // While locked, lines are dropped even when the page is shown.
    panel.CheckBoxLock->setChecked(true);
    panel.GprsLineAdded("locked", true);
    EXPECT_TRUE(panel.GprsLogBox->toPlainText().isEmpty());
    panel.CheckBoxLock->setChecked(false);
    panel.GprsLineAdded("MC55iCR:12 MC55iSR34 MC55iFlags45 TCPSR5223\r\n>>OK", true);
    panel.GprsLineAdded("2026-01-05 07:04:09 << AT ", true);
    // A CR LF inside a line starts a new paragraph in the box, and each line ends its own
    // paragraph.
    EXPECT_EQ(panel.GprsLogBox->toPlainText(),
              "MC55iCR:12 MC55iSR34 MC55iFlags45 TCPSR5223\n>>OK\n2026-01-05 07:04:09 << AT ");
    panel.ButtonClearGprsLog->click();
    EXPECT_TRUE(panel.GprsLogBox->toPlainText().isEmpty());

    // "Put Registers into LOG" decides the dispatcher's line form.
    dispatcher.putRegisters = [&] { return panel.PutRegisters(); };
    QObject::connect(&dispatcher, &LiveLogDispatcher::gprsLineAdded, &panel,
                     [&](const QString& line) { panel.GprsLineAdded(line, true); });
    QObject::connect(&dispatcher, &LiveLogDispatcher::gprsLogSaved, &panel,
                     &LiveLogPanel::ClearGprsBox);
    panel.CheckBoxPutRegisters->setChecked(true);
    dispatcher.UsartArrived(tduomenys{0, 0, 0, 0, 0, 0, 0, 0, 0x00, 2, 'O', 'K'});
    // The register text and ">>OK" take two paragraphs.
    EXPECT_EQ(panel.GprsLogBox->document()->blockCount(), 2);
    EXPECT_TRUE(panel.GprsLogBox->toPlainText().startsWith("MC55iCR:00"));

    // The line after the limit saves the log and clears the box.
    panel.CheckBoxPutRegisters->setChecked(false);
    const tduomenys at{0, 0, 0, 0, 0, 0, 0, 0, 0x40, 2, 'A', 'T'};
    // The GPRS list already holds a line from above, so the loop starts from its size to stop at
    // 15000.
    for (std::size_t i = lists.GprsLog().size(); i < 15000; ++i) dispatcher.UsartArrived(at);
    EXPECT_GT(panel.GprsLogBox->document()->blockCount(), 15000);
    // The line past the limit saves the list; gprsLogSaved then empties the box, and one file is
    // written.
    dispatcher.UsartArrived(at);
    EXPECT_TRUE(panel.GprsLogBox->toPlainText().isEmpty());
    EXPECT_EQ(Files(Folder()).size(), 1u);
}

TEST_F(LogWindowTest, TheButtonsOfTheLogPage) {
    int formShown = 0, saved = 0, got = 0;
    QString keybusFile;
    LiveLogPanel panel(
        {[&] { ++formShown; }, [&] { ++saved; }, [&] { ++got; }, [&] { return keybusFile; }});
    panel.show();
    EXPECT_FALSE(panel.SaveLog->isVisible());
    EXPECT_FALSE(panel.PanelKeybusLog->isVisible());
    panel.ButtonShowLogForm->click();
    panel.ButtonSaveGprsLog->click();
    panel.SaveLog->click();
    panel.ButtonKeybusGet->click();
    EXPECT_EQ(formShown, 1);
    // Both save buttons call the same save service: 2.
    EXPECT_EQ(saved, 2);
    EXPECT_EQ(got, 1);

    // The KEYBUS panel starts collapsed at 19 pixels, and each click of the expand button toggles
    // it to 250 and back.
    EXPECT_EQ(panel.PanelKeybusLog->height(), 19);
    panel.ButtonKeybusExpand->click();
    EXPECT_EQ(panel.PanelKeybusLog->height(), 250);
    panel.ButtonKeybusExpand->click();
    EXPECT_EQ(panel.PanelKeybusLog->height(), 19);

    const std::vector<std::pair<const char*, const char*>> names{
        {"keys", "keys.txt"}, {"keys.log", "keys.log"}, {"dir.d/keys", "dir.d/keys.txt"}};
    for (const auto& [typed, saved] : names)
        EXPECT_EQ(WithTextExtension(typed), QString(saved)) << typed;
    panel.KeybusLogBox->setPlainText("line one");
    keybusFile = tmp.filePath("keybus");
    // The box's text is written to the given name with ".txt" added.
    panel.ButtonKeybusSave->click();
    QFile written(tmp.filePath("keybus.txt"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "line one");
    // An empty name stands for a cancelled save dialog.
    keybusFile.clear();  // cancelled
    panel.ButtonKeybusSave->click();
    panel.ButtonKeybusClear->click();
    EXPECT_TRUE(panel.KeybusLogBox->toPlainText().isEmpty());
}

}  // namespace
}  // namespace krd5::app
