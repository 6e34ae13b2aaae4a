// Time of krd5's read and of its write with the verifying read-back, against the zero-latency
// simulator in real time, as ratios to the pacing bound (requests written x 4 ms).
//   - in process: the command layer's session (connect, read; connect, read, write, read back),
//     requests counted as the link hands them to the module;
//   - whole program: the krd5 binary run as a process (start-up and language loading included),
//     against the same request counts.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cli/options.h"
#include "cli/session.h"
#include "cli/terminal.h"
#include "config/link_binding.h"
#include "config/write_plan.h"

namespace {

using namespace krd5;

constexpr double kPacingSeconds = 0.004;

struct Sample {
    double seconds = 0;
    int requests = 0;
    int pauseMs = 0;  // the write plan's own pauses
};

cli::Options SimulatorOptions() {
    cli::Options o;
    o.simulator = cli::SimulatorSpec{};
    o.quiet = true;
    return o;
}

Sample ReadOnce() {
    cli::Options o = SimulatorOptions();
    config::ConfigContext ctx;
    cli::Progress progress(true);
    QElapsedTimer clock;
    clock.start();
    cli::ModuleConnection s(o, ctx, progress);
    const double made = clock.nsecsElapsed() / 1e6;
    s.Connect(false, false);
    const double connected = clock.nsecsElapsed() / 1e6;
    config::ModuleConfiguration cfg = config::NewConfiguration();
    s.ReadAll(cfg);
    if (std::getenv("KRD5_BENCH_PHASES") != nullptr)
        std::printf("  made %.1f ms, connected %.1f ms, read %.1f ms\n", made, connected,
                    clock.nsecsElapsed() / 1e6);
    return {static_cast<double>(clock.nsecsElapsed()) / 1e9, s.RequestsWritten()};
}

Sample WriteOnce(std::size_t* mismatches) {
    cli::Options o = SimulatorOptions();
    config::ConfigContext ctx;
    cli::Progress progress(true);
    QElapsedTimer clock;
    clock.start();
    cli::ModuleConnection s(o, ctx, progress);
    s.Connect(false, true);
    config::ModuleConfiguration cfg = config::NewConfiguration();
    s.ReadAll(cfg);
    cfg.apn = "internet.bench";
    ctx.link = config::FactsOf(s.Link());
    config::PlanResult plan = config::SendAllSettings(cfg, ctx);
    if (!plan.ok()) return {};
    *mismatches = s.WriteAndVerify(*plan.plan, cfg, config::ModuleControlWord::kWriteMask).size();
    return {static_cast<double>(clock.nsecsElapsed()) / 1e9, s.RequestsWritten(),
            plan.plan->TotalPauseMs()};
}

double ProcessSeconds(const QStringList& args, const QString& folder, int* exitCode) {
    QProcess p;
    p.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral(KRD5_CLI_BINARY), args);
    p.waitForFinished(120000);
    *exitCode = p.exitCode();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

void Print(const char* what, std::vector<Sample> samples) {
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
    const Sample& best = samples.front();
    const Sample& median = samples[samples.size() / 2];
    const double bound = best.requests * kPacingSeconds;
    std::printf(
        "%-34s %4d requests, bound %.3f s  best %.3f s (ratio %.3f)  median %.3f s (ratio %.3f)\n",
        what, best.requests, bound, best.seconds, best.seconds / bound, median.seconds,
        median.seconds / bound);
    if (best.pauseMs == 0) {
        // A read waits 100 ms for the password check after the connection.
        const double withWait = bound + 0.1;
        std::printf("%-34s with the 100 ms password check: best ratio %.3f  median ratio %.3f\n",
                    "", best.seconds / withWait, median.seconds / withWait);
    }
    if (best.pauseMs > 0) {
        const double withPauses = bound + best.pauseMs / 1000.0;
        std::printf(
            "%-34s the plan's pauses add %.3f s: best ratio %.3f to requests x 4 ms + pauses\n", "",
            best.pauseMs / 1000.0, best.seconds / withPauses);
    }
}

}  // namespace

// Arguments: [runs] (default 3). KRD5_BENCH_PHASES=1 prints when each in-process read had its
// connection and when it ended.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf(
        "krd5 against the zero-latency simulator, %d runs; ratio = time / (requests x 4 ms)\n",
        runs);
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        double load = 0;
        if (std::fscanf(f, "%lf", &load) == 1) std::printf("load average (1 min): %.2f\n", load);
        std::fclose(f);
    }
    std::vector<Sample> reads, writes;
    std::size_t mismatches = 0;
    try {
        for (int i = 0; i < runs; ++i) reads.push_back(ReadOnce());
        for (int i = 0; i < runs; ++i) writes.push_back(WriteOnce(&mismatches));
    } catch (const cli::CliError& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    Print("read (in process):", reads);
    Print("write + read-back (in process):", writes);
    if (mismatches) std::printf("  (%zu records read back differently!)\n", mismatches);

    // The whole program, with the request counts measured above.
    QTemporaryDir dir;
    std::vector<Sample> readRuns, writeRuns;
    int code = 0;
    for (int i = 0; i < runs; ++i) {
        readRuns.push_back(
            {ProcessSeconds({"read", "-o", "b.mpf", "--simulator", "--quiet"}, dir.path(), &code),
             reads.front().requests});
        if (code != 0) std::printf("krd5 read exited with %d\n", code);
    }
    for (int i = 0; i < runs; ++i) {
        writeRuns.push_back(
            {ProcessSeconds({"write", "b.mpf", "--simulator", "--quiet"}, dir.path(), &code),
             writes.front().requests, writes.front().pauseMs});
        if (code != 0) std::printf("krd5 write exited with %d\n", code);
    }
    Print("krd5 read -o FILE (program):", readRuns);
    Print("krd5 write FILE (program):", writeRuns);
    return 0;
}
