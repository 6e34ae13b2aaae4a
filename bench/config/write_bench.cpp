// "Send data to Module" plus its verifying read, through the real Qt driver against the
// zero-latency simulator: wall time as a ratio to (requests written x 4 ms), with the plan's
// fixed pauses and with acknowledgement-driven pacing (pauses skipped).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "config/link_binding.h"
#include "config/module_configuration.h"
#include "config/write_plan.h"
#include "link/tkrd2.h"
#include "qtlink/qt_link_driver.h"
#include "qtlink/qt_timer_service.h"
#include "sim/module_simulator.h"

namespace {

using namespace krd5;
using namespace krd5::config;

// The wait between the plan's last request being handed over and the start of the verifying read;
// it is included in totalSeconds.
constexpr int kVerifyDelayMs = 100;

struct Result {
    bool ok = false;
    double writeSeconds = 0;  // first write to the last request of the plan handed over
    double totalSeconds = 0;  // first write to the verifying read's EndOfExchange
    int planRequests = 0;
    int written = 0;
};

// Each run builds its own link, simulator and Qt driver, so nothing carries over between runs. The
// plan starts on connect, the verifying read follows it, and a local event loop polls every 20 ms
// until done is set or the read fails, with a 120 s cap.
Result RunOnce(PausePolicy policy) {
    qtlink::QtTimerService timers;
    TKRD2 link(timers);
    sim::ModuleSimulator module(timers);
    module.setFirmware(150, 'm');
    ModuleConfiguration cfg = NewConfiguration();
    ConfigContext ctx;
    BindReportHandlers(link, cfg, ctx);
    Result r;
    QElapsedTimer clock;
    bool done = false, reading = false;
    // The clock starts at the first request written, so connecting is not timed; every request,
    // the read's included, adds to written.
    link.OnRequestWritten = [&](TKRD2&, const tduomenys& request) {
        if (!clock.isValid()) clock.start();
        ++r.written;
        // Only a request written after reading is set whose first byte is 0x41 stops the clock,
        // and done makes sure only the first such request counts.
        if (reading && request[0] == 0x41 && !done) {
            r.totalSeconds = clock.nsecsElapsed() / 1e9;
            done = true;
        }
    };
    link.OnConnect = [&](TKRD2& k) {
        // The link facts are taken from the connected link before planning, because
        // SendAllSettings reads them from ctx.
        ctx.link = FactsOf(k);
        ModuleConfiguration send = cfg;
        ResetToFactoryDefaults(send, ctx.phrases);
        send.alarm.block = tduomenys(16, 0);
        PlanResult plan = SendAllSettings(send, ctx);
        // If planning fails nothing is written and done stays false, so the run ends only at the
        // 120 s cap with ok false.
        if (!plan.ok()) return;
        r.planRequests = static_cast<int>(plan.plan->RequestCount());
        ExecutePlan(k, *plan.plan, policy, [&](bool written) {
            // When the plan did not finish writing, no verifying read is started.
            if (!written) return;
            r.writeSeconds = clock.nsecsElapsed() / 1e9;
            // The verifying read counts from the last request handed over.
            QTimer::singleShot(kVerifyDelayMs, [&] {
                // reading is set before StartReadAll so that the read's requests are recognised by
                // the handler above.
                reading = true;
                link.StartReadAll();
            });
        });
    };
    qtlink::QtLinkDriver driver(link, module);
    module.start();
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (done || link.ReadFailed()) loop.quit();
    });
    watch.start(20);
    // Ends the loop after 120 s even if neither done nor a read failure was seen.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    r.ok = done;
    return r;
}

// Stops at the first run that does not finish. Otherwise it sorts by totalSeconds and prints one
// run as the median: index 1 of 3, or the upper middle, index 2, of 4.
void Report(const char* what, PausePolicy policy, int runs) {
    std::vector<Result> results;
    for (int i = 0; i < runs; ++i) {
        Result r = RunOnce(policy);
        if (!r.ok) {
            std::printf("%s: did not finish\n", what);
            return;
        }
        results.push_back(r);
    }
    std::sort(results.begin(), results.end(),
              [](const Result& a, const Result& b) { return a.totalSeconds < b.totalSeconds; });
    const Result& m = results[results.size() / 2];
    // Each bound is 4 ms per request: a plan of 500 requests gives 2.0 s, and a write of 2.4 s
    // gives ratio 1.2. written includes the verifying read's requests, so allBound is the larger
    // of the two.
    double planBound = m.planRequests * 0.004, allBound = m.written * 0.004;
    std::printf(
        "%-22s plan %d requests: write %.3f s (ratio %.2f); with verifying read %d requests: %.3f "
        "s (ratio %.2f)\n",
        what, m.planRequests, m.writeSeconds, m.writeSeconds / planBound, m.written, m.totalSeconds,
        m.totalSeconds / allBound);
}

}  // namespace

// Arguments: [runs] (median shown).
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf(
        "SendAllSettings + verifying read, Qt driver, zero-latency simulator, firmware 150m, %d "
        "runs\n",
        runs);
    // Fixed pauses are run first and acknowledgement pacing second, each with fresh objects per
    // run.
    Report("fixed pauses:", PausePolicy::Fixed, runs);
    Report("acknowledgement pacing:", PausePolicy::Acknowledgement, runs);
    return 0;
}
