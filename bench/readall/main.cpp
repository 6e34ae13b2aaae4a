// Read-all wall time through the real Qt driver against the module simulator, as a ratio to
// the pacing bound: 423 requests, one pacing period (4 ms) after each write. The link's walk on
// its own, then the read as the programs run it, through the module session and its watch.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/module_session.h"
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

// The same read as the programs run it: the module session reads on connection (after its
// password check) and watches the read every watchMs, as the window (1 ms) and krd5 (10 ms) do;
// timed from the walk's first request to the written EndOfExchange.
Result SessionReadOnce(Duration latency, int watchMs) {
    qtlink::QtTimerService timers;
    TKRD2 link(timers);
    sim::ModuleSimulator module(timers);
    module.setAnswerLatency(latency);
    config::ConfigContext ctx;
    config::ModuleConfiguration cfg = config::NewConfiguration();
    config::ModuleSession::Options options;
    options.readInto = &cfg;
    options.readWatchMs = watchMs;
    config::ModuleSession session(link, timers, ctx, options);
    Result r;
    link.OnAnswer = [&](TKRD2&, const Answer&) { ++r.answers; };
    QElapsedTimer clock;
    bool done = false;
    link.OnRequestWritten = [&](TKRD2&, const tduomenys& request) {
        if (!clock.isValid() && request[0] == 0x80) clock.start();
        if (clock.isValid()) r.writes.push_back(clock.nsecsElapsed());
        if (clock.isValid() && request[0] == 0x41 && !done) {
            r.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            done = true;
        }
    };
    bool ended = false;
    session.OnReadEnded = [&](bool) { ended = true; };
    qtlink::QtLinkDriver driver(link, module);
    module.start();
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if ((done && ended) || link.ReadFailed()) loop.quit();
    });
    watch.start(50);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    r.failed = !done;
    return r;
}

template <class ReadOnce>
void Report(const char* what, ReadOnce readOnce, int runs) {
    std::vector<double> times;
    int answers = 0;
    for (int i = 0; i < runs; ++i) {
        const Result r = readOnce();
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

// Arguments: [runs]. KRD5_BENCH_GAPS=1 also prints the spread of the time between writes;
// KRD5_BENCH_ONLY=link or =session runs only the link's walk or only the module session's read.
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
    const auto link = [](Duration latency) { return [latency] { return ReadAllOnce(latency); }; };
    const auto session = [](Duration latency, int watchMs) {
        return [latency, watchMs] { return SessionReadOnce(latency, watchMs); };
    };
    using std::chrono::milliseconds;
    const char* only = std::getenv("KRD5_BENCH_ONLY");  // "link" or "session"
    if (only == nullptr || std::string(only) == "link") {
        Report("answer latency 0 ms:", link(Duration{0}), runs);
        Report("answer latency 1 ms:", link(milliseconds(1)), runs);
    }
    if (only == nullptr || std::string(only) == "session") {
        Report("session, watch 1 ms, 0 ms:", session(Duration{0}, 1), runs);
        Report("session, watch 10 ms, 0 ms:", session(Duration{0}, 10), runs);
        Report("session, watch 1 ms, 1 ms:", session(milliseconds(1), 1), runs);
        if (std::getenv("KRD5_BENCH_WATCHES"))
            for (int w : {2, 3, 4, 5}) {
                const std::string what = "session, watch " + std::to_string(w) + " ms, 0 ms:";
                Report(what.c_str(), session(Duration{0}, w), runs);
            }
    }
    return 0;
}
