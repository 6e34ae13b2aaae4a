// The log window at scale, then a long run of its live logs.
//
// At scale: a record log of 100 MB (a busy site's year) opens in the window on real Qt timers
// while a 5 ms heartbeat timer measures the longest stall of the window's event loop (goal:
// 100 ms at most) and the process's peak resident memory is taken (goal: 2.5 times the file's
// size at most); then, in a window of 1,000,000 rows, one click of a filter box is timed until
// the list has been redrawn (goal: 100 ms at most).
//
// The live run: the configurator's log window and service panel on real Qt timers: a simulated
// module sends 100000 monitoring reports with modem-traffic fragments and 1000 live event-log
// records. Prints the resident memory along the way, the log files written (the GPRS log is saved
// each time it passes its limit) and the time taken. Memory should not grow with the number of
// reports.
//
// Runs on the display it finds; without one, on Qt's offscreen platform. The log files go to a
// scratch folder.

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/logs/live_log_dispatcher.h"
#include "app/logs/live_log_panel.h"
#include "app/logs/log_saver.h"
#include "app/logs/log_window.h"
#include "link/link_driver.h"
#include "link/secrets.h"
#include "link/tkrd2.h"
#include "qtlink/qt_timer_service.h"
#include "record_logs.h"
#include "resident_memory.h"
#include "sim/module_simulator.h"

using krd5::bench::PeakResidentKiB;
using krd5::bench::ResidentKiB;

namespace {

krd5::tduomenys Record(int i) {
    krd5::tduomenys r(krd5::logs::kEventLogRecordLength, 0);
    r[0] = (i % 2 == 0) ? 55 : 38;  // tech info text, input event
    const std::string text = "record " + std::to_string(i);
    if (r[0] == 55)
        std::copy(text.begin(), text.end(), r.begin() + 1);
    else
        r[1] = 1;
    return r;
}

using namespace std::chrono_literals;

// Opens the file in a shown window and runs the event loop until it is read, measuring the
// longest gap between two beats of a 5 ms timer.
void OpenAtScale(const std::filesystem::path& file, std::size_t records) {
    using namespace krd5;
    logs::EventLogDecoder decoder;
    app::TLogF window(app::LogWindowServices{true, &decoder, Secrets().logPassPhrase, {}, {}, {}});
    window.resize(1000, 600);
    window.show();
    QCoreApplication::processEvents();
    const long before = ResidentKiB();
    QElapsedTimer sinceBeat;
    qint64 longest = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceBeat.nsecsElapsed());
        sinceBeat.restart();
    });
    QElapsedTimer open;
    open.start();
    beat.start(5);
    sinceBeat.start();
    window.OpenLogFiles({QString::fromStdString(file.string())});
    while (window.Loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    beat.stop();
    const double seconds = static_cast<double>(open.nsecsElapsed()) / 1e9;
    const double megabytes = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    const long peak = PeakResidentKiB();
    std::printf("opened %.0f MB (%zu records, %d rows) in %.2f s\n", megabytes, records,
                window.RowCount(), seconds);
    std::printf("    longest stall of the window's event loop: %.1f ms, goal <= 100 ms\n",
                static_cast<double>(longest) / 1e6);
    std::printf(
        "    peak resident memory %ld KiB (%.1f MB, %.2f x the file; %ld KiB before the "
        "open), goal <= 2.5 x\n",
        peak, static_cast<double>(peak) / 1024.0,
        static_cast<double>(peak) * 1024.0 / (megabytes * 1e6), before);
}

// A window of a million rows: every record of the file gives its row and a DATA row.
void ClickAtScale(const std::filesystem::path& file) {
    using namespace krd5;
    logs::EventLogDecoder decoder;
    app::TLogF window(app::LogWindowServices{true, &decoder, Secrets().logPassPhrase, {}, {}, {}});
    window.resize(1000, 600);
    window.show();
    window.OpenLogFiles({QString::fromStdString(file.string())});
    while (window.Loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    double longest = 0;
    for (const logs::LogBox box : {logs::LogBox::RawData, logs::LogBox::TechInfo,
                                   logs::LogBox::TechInfo, logs::LogBox::RawData}) {
        QElapsedTimer click;
        click.start();
        window.FilterBox(box)->click();
        QCoreApplication::processEvents();  // the list is laid out and drawn again
        longest = std::max(longest, static_cast<double>(click.nsecsElapsed()) / 1e6);
    }
    std::printf(
        "filter click in a window of %d rows: %.1f ms at most of four clicks, goal <= "
        "100 ms\n",
        window.RowCount(), longest);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace krd5;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    const std::filesystem::path folder =
        std::filesystem::path(scratch.path().toStdString()) / "Logs";

    {
        const std::filesystem::path year =
            std::filesystem::path(scratch.path().toStdString()) / "year_comm.gsl";
        const std::size_t records = bench::WriteRecordLog(year, bench::Mix(), 100 * 1000 * 1000);
        OpenAtScale(year, records);
        // Records that give one row each besides their DATA row.
        const std::vector<tduomenys> twoRows{bench::Padded({38, 1, 0}),
                                             bench::WithText(55, "Module started")};
        const std::filesystem::path million =
            std::filesystem::path(scratch.path().toStdString()) / "million_comm.gsl";
        bench::WriteRecordLog(million, twoRows, 500000 * 144);
        ClickAtScale(million);
        std::filesystem::remove(year);
        std::filesystem::remove(million);
        std::printf("\n");
    }

    qtlink::QtTimerService timers;
    TKRD2 link(timers);
    sim::ModuleSimulator module(timers);
    LinkDriver driver(link, module);
    driver.Attach();

    logs::EventLogDecoder decoder;
    logs::LiveLogs lists;
    app::LogSaver saver(lists, folder, Secrets().logPassPhrase, nullptr);
    app::LiveLogDispatcher dispatcher(lists, decoder, saver, false);
    app::TLogF window(app::LogWindowServices{false, &decoder, Secrets().logPassPhrase, {}, {}, {}});
    app::LiveLogPanel panel({});
    QObject::connect(&dispatcher, &app::LiveLogDispatcher::recordDecoded, &window,
                     &app::TLogF::AddRecord);
    QObject::connect(&dispatcher, &app::LiveLogDispatcher::statusArrived, &panel,
                     &app::LiveLogPanel::ShowStatus);
    QObject::connect(&dispatcher, &app::LiveLogDispatcher::gprsLineAdded, &panel,
                     [&](const QString& line) { panel.GprsLineAdded(line, true); });
    QObject::connect(&dispatcher, &app::LiveLogDispatcher::gprsLogSaved, &panel,
                     &app::LiveLogPanel::ClearGprsBox);
    dispatcher.putRegisters = [&] { return panel.PutRegisters(); };
    window.show();
    panel.show();

    module.start();
    QElapsedTimer wait;
    wait.start();
    while (!link.Connected() && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!link.Connected()) {
        std::fprintf(stderr, "the simulated module did not connect\n");
        return 1;
    }
    dispatcher.Bind(link);
    int received = 0;  // records that reached the dispatcher
    link.OnKeybusData = [&received, bound = link.OnKeybusData](TKRD2& l, const tduomenys& d) {
        ++received;
        bound(l, d);
    };

    constexpr int kReports = 100000;
    constexpr int kRecords = 1000;
    constexpr int kBatch = 100;
    const long before = ResidentKiB();
    std::printf("resident memory before               %ld KiB\n", before);
    QElapsedTimer run;
    run.start();
    int records = 0;
    for (int n = 0; n < kReports; n += kBatch) {
        for (int i = n; i < n + kBatch; ++i) {
            module.setStatusBlock({static_cast<std::uint8_t>(i & 0x7F), 0x12, 0x34,
                                   static_cast<std::uint8_t>(i & 0xF0), 0x23, 3,
                                   static_cast<std::uint8_t>(i)});
            module.sendMonitoringReport(sim::ModemFragment{
                (i & 1) != 0, (i & 1) != 0 ? "AT+CSQ\r\n" : "\r\n+CSQ: 17,99\r\n\r\nOK\r\n"});
            if (i % (kReports / kRecords) == 0) {
                module.sendLiveLogRecord(Record(records));
                ++records;
            }
        }
        QCoreApplication::processEvents();
        if ((n + kBatch) % 25000 == 0)
            std::printf(
                "after %6d reports                  %ld KiB (%d rows, %d lines in the box)\n",
                n + kBatch, ResidentKiB(), window.RowCount(),
                panel.GprsLogBox->document()->blockCount());
    }
    QCoreApplication::processEvents();
    const double seconds = static_cast<double>(run.elapsed()) / 1000.0;
    const long after = ResidentKiB();
    const logs::SaveLogsResult last = saver.Save(false);  // as at close
    int files = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        (void)e;
        ++files;
    }
    std::printf("resident memory after                %ld KiB (%+ld KiB)\n", after, after - before);
    std::printf("live records                         %d sent, %d received, %d rows shown\n",
                records, received, window.RowCount());
    std::printf("log files written                    %d (%zu at the final save)\n", files,
                last.written.size());
    std::printf("time                                 %.2f s (%.0f reports a second)\n", seconds,
                kReports / seconds);
    dispatcher.Unbind(link);
    return 0;
}
