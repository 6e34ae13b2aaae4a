// Event-log decoding throughput: records decoded per second for a mix of record types, live
// (deciphered first) and from a saved log (hex lines).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "link/ciphers.h"
#include "link/secrets.h"
#include "logs/saved_logs.h"

namespace {

using namespace krd5;
using namespace krd5::logs;
using namespace std::literals;

tduomenys Padded(tduomenys r) {
    r.resize(kEventLogRecordLength, 0);
    return r;
}

tduomenys WithText(std::uint8_t type, std::string_view text) {
    tduomenys r{type};
    r.insert(r.end(), text.begin(), text.end());
    return Padded(r);
}

// A day of a busy module: inputs, Contact ID packets, GPRS traffic of both protocols, SMS,
// alarm-server packets, technical notes.
std::vector<tduomenys> Mix() {
    std::vector<tduomenys> m;
    m.push_back(Padded({38, 1, 0}));
    m.push_back(Padded({3, 7, 0, 0, 0x13, 0x00, 0x10, 0x05}));
    m.push_back(WithText(18, "\0\0\0\0001234\0\0003130010050"sv));
    m.push_back(WithText(21, "\"SIA-DCS\"0042L0#1234[#1234|3401 02 017]"));
    m.push_back(WithText(25, "\"ACK\"0042L0#1234[]"));
    m.push_back(Padded({24, 0, 0, 0, 0x12, 0x34, 0, 0, 0, 0, 1, 0, 0, 0, 0x2A}));
    m.push_back(
        Padded({12, 7,    0x91, 0x73, 0x60, 0x99, 0x99, 0x99, 0xF0, 4,    11,   0x91, 0x73, 0x60,
                0,  0x21, 0x43, 0xF5, 0,    0,    0x62, 0x21, 0x50, 0x71, 0x40, 0x90, 0x80, 9}));
    m.push_back(Padded({37, 0xC8, 0x32, 0x9B, 0xFD, 0x06, 0xC5, 0x64, 0x33}));
    tduomenys k{4, 'K', 0, 0x40, 0xE2, 1, 0, 0x78, 0x56, 0x34, 0x12, 0,  0,
                5, 0,   0, 0,    0,    0, 0, 0,    0x2C, 1,    0,    16, 0};
    m.push_back(Padded(k));
    m.push_back(WithText(55, "Module started"));
    m.push_back(Padded({8, 0xA5, 0x0C, 0x11, 0x22, 0x33, 0x44, 0x21, 0x45, 0x66, 0x77, 0x88}));
    m.push_back(Padded({60, 0x81, 0, 0, 0, 0, 0, 0, 0x80}));
    m.push_back(Padded({34, 10}));
    m.push_back(WithText(49, "X\"gprs.example\"1,2,3"));
    return m;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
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
    return 0;
}
