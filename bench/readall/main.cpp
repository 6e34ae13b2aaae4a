// Read-all wall time through the real Qt driver against the module simulator, as a ratio to
// the pacing bound: 423 requests, one pacing period (4 ms) after each write.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "link/tkrd2.h"
#include "qtlink/qt_link_driver.h"
#include "qtlink/qt_timer_service.h"
#include "sim/module_simulator.h"
#include "support/count_every_answer.h"

namespace {

using namespace krd5;
using namespace std::chrono_literals;

constexpr double kBoundSeconds = 423 * 0.004;  // 1.692 s

using testsupport::CountEveryAnswer;

struct Result {
    double seconds = 0;
    int answers = 0;
    bool failed = false;
    std::vector<qint64> writes;  // ns since the start
};

// One read-all from its first request to the written EndOfExchange.
Result ReadAllOnce(Duration latency) {
    qtlink::QtTimerService timers;
    TKRD2 link(timers);
    sim::ModuleSimulator module(timers);
    module.setAnswerLatency(latency);
    Result r;
    CountEveryAnswer(link, r.answers);
    QElapsedTimer clock;
    bool done = false;
    link.OnConnect = [&](TKRD2& k) {
        clock.start();
        k.StartReadAll();
    };
    link.OnRequestWritten = [&](TKRD2&, const tduomenys& request) {
        if (clock.isValid()) r.writes.push_back(clock.nsecsElapsed());
        if (request[0] == 0x41 && !done) {
            r.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            done = true;
        }
    };
    qtlink::QtLinkDriver driver(link, module);
    module.start();
    // Run the event loop as the programs do, until the walk ends or fails.
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (done || link.ReadFailed()) loop.quit();
    });
    watch.start(50);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    r.failed = !done;
    return r;
}

void Report(const char* what, Duration latency, int runs) {
    std::vector<double> times;
    int answers = 0;
    for (int i = 0; i < runs; ++i) {
        const Result r = ReadAllOnce(latency);
        if (r.failed) {
            std::printf("%s: read-all failed after %d answers\n", what, r.answers);
            return;
        }
        answers = r.answers;
        if (std::getenv("KRD5_BENCH_GAPS")) {
            std::vector<double> gaps;
            for (std::size_t k = 1; k < r.writes.size(); ++k)
                gaps.push_back((r.writes[k] - r.writes[k - 1]) / 1e6);
            std::sort(gaps.begin(), gaps.end());
            std::printf("  gaps ms: min %.3f p50 %.3f p90 %.3f p99 %.3f max %.3f\n", gaps.front(),
                        gaps[gaps.size() / 2], gaps[gaps.size() * 9 / 10],
                        gaps[gaps.size() * 99 / 100], gaps.back());
        }
        times.push_back(r.seconds);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf(
        "%-28s %d answers  best %.3f s (ratio %.3f)  median %.3f s (ratio %.3f)  worst %.3f s\n",
        what, answers, times.front(), times.front() / kBoundSeconds, median, median / kBoundSeconds,
        times.back());
}

}  // namespace

// Arguments: [runs]. KRD5_BENCH_GAPS=1 also prints the spread of the time between writes.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf(
        "read-all through the Qt driver against the simulator, pacing bound 423 x 4 ms = %.3f s, "
        "%d runs\n",
        kBoundSeconds, runs);
    // Timer wake-ups are what costs time beyond the bound, so a busy machine shows in the ratio.
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        double load = 0;
        if (std::fscanf(f, "%lf", &load) == 1) std::printf("load average (1 min): %.2f\n", load);
        std::fclose(f);
    }
    Report("answer latency 0 ms:", Duration{0}, runs);
    Report("answer latency 1 ms:", std::chrono::milliseconds(1), runs);
    return 0;
}
