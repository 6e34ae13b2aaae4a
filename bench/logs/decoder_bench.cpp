// Event-log decoding throughput: records decoded per second for a mix of record types, live
// (deciphered first) and from a saved log (hex lines).
//
// Then saved logs at scale: record logs of 10 MB and 100 MB (a busy site's year) are written,
// and krd5 log decode (the program, its output thrown away) is timed against a plain loop over
// the same file that deciphers it, splits its lines and turns their hex into bytes and nothing
// more; with the peak resident memory of krd5. Goals: at most 3 times the loop's CPU time, and
// the same peak memory for both sizes, at most 64 MB.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/ciphers.h"
#include "link/secrets.h"
#include "logs/saved_logs.h"
#include "record_logs.h"

namespace {

using namespace krd5;
using namespace krd5::logs;
using namespace std::literals;
using krd5::bench::Mix;
using krd5::bench::WriteRecordLog;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double CpuSeconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The plain loop: read, decipher, split the lines, the hex after the last tab into bytes.
// Returns a sum of the bytes, so that nothing is left out.
unsigned long PlainLoop(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    Rc4Stream rc4(Secrets().logPassPhrase);
    std::vector<unsigned char> buffer(1u << 20);
    std::string line;
    unsigned long sum = 0;
    unsigned char record[256];
    const auto parse = [&] {
        const std::size_t tab = line.rfind('\t');
        std::size_t n = 0;
        for (std::size_t i = tab == std::string::npos ? 0 : tab + 1;
             i + 1 < line.size() && n < sizeof record; i += 2) {
            const int hi = HexValue(static_cast<unsigned char>(line[i]));
            const int lo = HexValue(static_cast<unsigned char>(line[i + 1]));
            if (hi < 0 || lo < 0) break;
            record[n++] = static_cast<unsigned char>(hi << 4 | lo);
        }
        for (std::size_t i = 0; i < n; ++i) sum += record[i];
        line.clear();
    };
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        rc4.Apply(buffer.data(), static_cast<std::size_t>(got));
        const char* p = reinterpret_cast<const char*>(buffer.data());
        const char* end = p + got;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
            if (nl == nullptr) {
                line.append(p, end);
                break;
            }
            line.append(p, nl > p && nl[-1] == '\r' ? nl - 1 : nl);
            parse();
            p = nl + 1;
        }
    }
    if (!line.empty()) parse();
    ::close(fd);
    return sum;
}

struct Run {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    long peakKiB = 0;
    int status = -1;
};

// The program with its output to /dev/null, its CPU time and peak resident memory from the
// kernel's accounting.
Run RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The kernel's maxrss of a child keeps the resident size the bench had when it forked; the
    // child's own high-water mark is read from /proc while it runs (it only grows).
    int status = 0;
    rusage usage{};
    const std::string statusFile = "/proc/" + std::to_string(child) + "/status";
    const std::string name = std::filesystem::path(args.front()).filename().string();
    while (::wait4(child, &status, WNOHANG, &usage) == 0) {
        std::ifstream proc(statusFile);
        std::string line;
        bool program = false;  // not the bench's copy before the exec
        while (std::getline(proc, line)) {
            if (line.rfind("Name:", 0) == 0) program = line.find(name) != std::string::npos;
            if (program && line.rfind("VmHWM:", 0) == 0)
                run.peakKiB = std::max(run.peakKiB, std::stol(line.substr(6)));
        }
        ::usleep(1000);
    }
    run.wallSeconds = Seconds(std::chrono::steady_clock::now() - start);
    run.cpuSeconds = CpuSeconds(usage);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

int main() {
    LogTexts texts;
    texts.phrase = [](int n) { return Ascii("Phrase " + std::to_string(n)); };
    LogClock clock;  // the system clock, as in the program
    const std::vector<tduomenys> mix = Mix();
    std::vector<tduomenys> sent;
    for (const auto& r : mix) {
        tduomenys s = r;
        const tduomenys head(r.begin(), r.begin() + kEncipheredHeadLength);
        const tduomenys enc = AesEncryptBlocks(head, Secrets().logRecordKey);
        std::copy(enc.begin(), enc.end(), s.begin());
        sent.push_back(s);
    }

    constexpr int kRounds = 20000;
    EventLogDecoder live(texts, clock);
    std::size_t rows = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
        for (const auto& s : sent) rows += live.Decode(s, true, false).rows.size();
    const double liveSeconds = Seconds(std::chrono::steady_clock::now() - start);
    const double liveCount = static_cast<double>(kRounds) * static_cast<double>(sent.size());

    std::vector<std::string> lines;
    for (int i = 0; i < kRounds / 4; ++i)
        for (const auto& r : mix) lines.push_back(RawRecordLine("2026-01-05 07:04:09", r));
    EventLogDecoder fromFile(texts, clock);
    start = std::chrono::steady_clock::now();
    const SavedLogResult saved = DecodeSavedLogLines(lines, fromFile, false);
    const double fileSeconds = Seconds(std::chrono::steady_clock::now() - start);

    std::printf(
        "live records (deciphered, %zu types):  %.0f records/s  (%.0f records, %zu rows, %.3f s)\n",
        mix.size(), liveCount / liveSeconds, liveCount, rows, liveSeconds);
    std::printf(
        "saved-log lines (hex, with DATA rows):  %.0f records/s  (%zu records, %zu rows, %.3f s)\n",
        static_cast<double>(lines.size()) / fileSeconds, lines.size(), saved.rows.size(),
        fileSeconds);

#ifdef KRD5_CLI_BINARY
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("krd5_bench_logs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path empty = folder / "empty_comm.gsl";
    WriteRecordLog(empty, mix, 0);
    const Run startUp = RunProgram({KRD5_CLI_BINARY, "log", "decode", empty.string()});
    std::printf("\nkrd5 log decode of an empty file (start-up): %.3f s CPU, peak %ld KiB\n",
                startUp.cpuSeconds, startUp.peakKiB);
    for (const std::size_t megabytes : {10u, 100u}) {
        const std::filesystem::path file = folder / ("year_comm.gsl");
        const std::size_t records = WriteRecordLog(file, mix, megabytes * 1000 * 1000);
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        const auto loopStart = std::chrono::steady_clock::now();
        const unsigned long sum = PlainLoop(file);
        const double loopWall = Seconds(std::chrono::steady_clock::now() - loopStart);
        ::getrusage(RUSAGE_SELF, &after);
        const double loopCpu = CpuSeconds(after) - CpuSeconds(before);
        const Run decode =
            RunProgram({KRD5_CLI_BINARY, "log", "decode", file.string(), "--language", "English"});
        std::printf(
            "%3zu MB record log (%zu records): plain loop %.3f s CPU (%.3f s, sum %lu); krd5 log "
            "decode %.3f s CPU (%.3f s, exit %d)\n"
            "    decode / plain loop: %.2f (CPU; %.2f less the start-up), goal <= 3; peak resident "
            "memory %ld KiB (%.1f MB), goal <= 64 MB\n",
            megabytes, records, loopCpu, loopWall, sum, decode.cpuSeconds, decode.wallSeconds,
            decode.status, decode.cpuSeconds / loopCpu,
            (decode.cpuSeconds - startUp.cpuSeconds) / loopCpu, decode.peakKiB,
            static_cast<double>(decode.peakKiB) / 1024.0);
        if (megabytes == 100 && std::getenv("KRD5_BENCH_KEEP_LOG") != nullptr) {
            std::filesystem::rename(file, std::getenv("KRD5_BENCH_KEEP_LOG"));
            std::printf("    kept as %s\n", std::getenv("KRD5_BENCH_KEEP_LOG"));
        }
        std::filesystem::remove(file);
    }
    std::filesystem::remove_all(folder);
#endif
    return 0;
}
