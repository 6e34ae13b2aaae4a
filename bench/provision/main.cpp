// Provisioning stations on a USB hub: `krd5 write TEMPLATE --each --stations N` against N
// modules of an emulated hub (hidraw nodes of umockdev, a module simulator behind each), for
// N = 1, 4 and 8 in one run. Prints each batch's time (the start of the program to the last
// module's result line) divided by the time of the batch of one module, when the modules took
// their first and last requests, the processor time krd5 and the emulation (this process:
// umockdev's device ends and the simulators) used per second of the batch with the busiest
// thread of each, and the load average. Re-runs itself under umockdev-wrapper.
//
//   bench_provision [N...]   (default 1 4 8)
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "krd5_running.h"
#include "sim/module_simulator.h"
#include "umockdev_hub.h"

using krd5::cli::test::RunningKrd5;
using namespace std::chrono_literals;

namespace {

double SelfCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor seconds of every thread of a process (its name and its user and system time).
std::map<std::string, double> ThreadCpu(long pid) {
    std::map<std::string, double> out;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "stat");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string skip;
        for (int i = 0; i < 11; ++i) fields >> skip;  // state ... cmajflt
        double user = 0, system = 0;
        fields >> user >> system;
        out[task.path().filename().string() + " " + text.substr(open + 1, close - open - 1)] =
            (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    return out;
}

// The thread that used the most processor time between two looks, and its share of wall time.
std::string BusiestThread(const std::map<std::string, double>& before,
                          const std::map<std::string, double>& after, double wall) {
    std::string name;
    double most = -1;
    for (const auto& [thread, seconds] : after) {
        const auto it = before.find(thread);
        const double used = seconds - (it == before.end() ? 0 : it->second);
        if (used > most) {
            most = used;
            name = thread.substr(thread.find(' ') + 1);
        }
    }
    char text[128];
    std::snprintf(text, sizeof text, "%.2f (%s)", most / wall, name.c_str());
    return text;
}

struct Batch {
    int modules = 0;
    double seconds = 0;     // to the last result line
    double krd5Cpu = 0;     // krd5's processor seconds by then
    double emulationCpu = 0;  // this process's
    double startSpread = 0;   // the last module's first request after the first module's
    double longestModule = 0;  // a module's first request to its last
    std::string busiestKrd5, busiestEmulation;  // their busiest thread's share of wall time
    int verified = 0;
    std::string problem;  // empty when every module was written and verified
};

Batch RunBatch(int modules, const QString& folder) {
    Batch b;
    b.modules = modules;
    // When each module took its first and its last request (on the hub's thread).
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> taken(
        static_cast<std::size_t>(modules));
    // The threads the test bed starts take the name of the thread that starts them: named so,
    // umockdev's own thread (it serves every node's reads, writes and ioctls) is told apart.
    ::pthread_setname_np(::pthread_self(), "umockdev");
    krd5::test::EmulatedHub hub(modules, "KRD5B", [&](int m, krd5::sim::ModuleSimulator& sim) {
        sim.setRequestObserver([&taken, m](const krd5::tduomenys&) {
            auto& [first, last] = taken[static_cast<std::size_t>(m)];
            last = Clock::now();
            if (first == Clock::time_point{}) first = last;
        });
    });
    ::pthread_setname_np(::pthread_self(), "bench main");
    const double cpuBefore = SelfCpuSeconds();
    const auto emulationThreads = ThreadCpu(::getpid());
    RunningKrd5 krd5(QStringLiteral(KRD5_CLI_BINARY),
                     {"write", "t.mpf", "--each", "--stations", QString::number(modules), "--quiet"},
                     folder);
    const auto krd5Threads = ThreadCpu(krd5.processId());
    int results = 0;
    const bool done = krd5.waitForLines(
        [&](const std::vector<std::string>& lines) {
            results = 0;
            for (const std::string& l : lines)
                results += l.find(": written and verified") != std::string::npos ||
                           l.find(": FAILED") != std::string::npos;
            return results >= modules;
        },
        300s);
    b.seconds = static_cast<double>(krd5.elapsedMs()) / 1000.0;
    b.krd5Cpu = static_cast<double>(krd5.cpuMs()) / 1000.0;
    b.emulationCpu = SelfCpuSeconds() - cpuBefore;
    b.busiestKrd5 = BusiestThread(krd5Threads, ThreadCpu(krd5.processId()), b.seconds);
    b.busiestEmulation = BusiestThread(emulationThreads, ThreadCpu(::getpid()), b.seconds);
    b.verified = krd5.count(": written and verified");
    krd5.interrupt(30s);
    hub.withSimulator(0, [&](krd5::sim::ModuleSimulator&) {
        const auto seconds = [](Clock::duration d) {
            return std::chrono::duration<double>(d).count();
        };
        Clock::time_point earliest = Clock::time_point::max(), latest{};
        for (const auto& [first, last] : taken) {
            earliest = std::min(earliest, first);
            latest = std::max(latest, first);
            b.longestModule = std::max(b.longestModule, seconds(last - first));
        }
        b.startSpread = seconds(latest - earliest);
    });
    if (!done)
        b.problem = "the batch did not end (" + std::to_string(results) + " results):\n" +
                    krd5.output() + krd5.errors();
    else if (b.verified != modules)
        b.problem = krd5.output() + krd5.errors();
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || std::string(preload).find("umockdev") == std::string::npos) {
        std::vector<char*> args{const_cast<char*>(UMOCKDEV_WRAPPER)};
        for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execv(UMOCKDEV_WRAPPER, args.data());
        std::perror("bench_provision: " UMOCKDEV_WRAPPER);
        return 1;
    }
    QCoreApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {1, 4, 8};
    if (counts.front() != 1) counts.insert(counts.begin(), 1);

    // The template: a simulated module's settings (every setting is sent all the same).
    QTemporaryDir folder;
    QProcess read;
    read.setWorkingDirectory(folder.path());
    read.start(QStringLiteral(KRD5_CLI_BINARY),
               {"read", "-o", "t.mpf", "--simulator", "--quiet"});
    if (!read.waitForFinished(60000) || read.exitCode() != 0) {
        std::fprintf(stderr, "bench_provision: no template: %s\n",
                     read.readAllStandardError().constData());
        return 1;
    }

    std::vector<Batch> batches;
    for (int n : counts) {
        batches.push_back(RunBatch(n, folder.path()));
        if (!batches.back().problem.empty()) {
            std::fprintf(stderr, "bench_provision: N=%d: %s\n", n,
                         batches.back().problem.c_str());
            return 1;
        }
    }
    const double one = batches.front().seconds;
    std::printf("One module: %.2f s (the program's start to its result line)\n", one);
    for (const Batch& b : batches)
        std::printf("N=%d: %.2f x one module (%.2f s)\n", b.modules, b.seconds / one, b.seconds);
    std::printf("Where the time goes (the modules' requests as the emulated hub took them):\n");
    for (const Batch& b : batches)
        std::printf("  N=%d: first requests spread over %.2f s, the longest module %.2f s\n",
                    b.modules, b.startSpread, b.longestModule);
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("CPU (processor time / wall time; %ld cores):\n", cores);
    for (const Batch& b : batches)
        std::printf("  N=%d: krd5 %.2f, emulation %.2f, together %.2f; the busiest thread: krd5 "
                    "%s, emulation %s\n",
                    b.modules, b.krd5Cpu / b.seconds, b.emulationCpu / b.seconds,
                    (b.krd5Cpu + b.emulationCpu) / b.seconds, b.busiestKrd5.c_str(),
                    b.busiestEmulation.c_str());
    std::ifstream load("/proc/loadavg");
    std::string l1, l5, l15;
    load >> l1 >> l5 >> l15;
    std::printf("Load average: %s %s %s\n", l1.c_str(), l5.c_str(), l15.c_str());
    return 0;
}
