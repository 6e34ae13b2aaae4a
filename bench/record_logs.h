#pragma once
// Record logs for the benchmarks: a day of a busy module as a mix of record types, and a saved
// record log of a given size written from it as the configurator writes one.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "link/ciphers.h"
#include "link/codecs.h"
#include "link/secrets.h"
#include "logs/event_log_decoder.h"
#include "logs/saved_logs.h"

namespace krd5::bench {

using namespace std::literals;

inline tduomenys Padded(tduomenys r) {
    r.resize(logs::kEventLogRecordLength, 0);
    return r;
}

inline tduomenys WithText(std::uint8_t type, std::string_view text) {
    tduomenys r{type};
    r.insert(r.end(), text.begin(), text.end());
    return Padded(r);
}

// A day of a busy module: inputs, Contact ID packets, GPRS traffic of both protocols, SMS,
// alarm-server packets, technical notes.
inline std::vector<tduomenys> Mix() {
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

// A record log of about `bytes` bytes: the mix's records in turn, one a second, enciphered as
// the configurator saves it.
inline std::size_t WriteRecordLog(const std::filesystem::path& file,
                                  const std::vector<tduomenys>& mix, std::size_t bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    Rc4Stream rc4(Secrets().logPassPhrase);
    std::string piece;
    std::size_t written = 0, records = 0;
    long t = 0;
    while (written < bytes) {
        piece.clear();
        while (piece.size() < (1u << 20) && written + piece.size() < bytes) {
            const long s = t++;
            char time[32];
            std::snprintf(time, sizeof time, "2026-%02ld-%02ld %02ld:%02ld:%02ld",
                          1 + s / 2592000 % 12, 1 + s / 86400 % 28, s / 3600 % 24, s / 60 % 60,
                          s % 60);
            piece += logs::RawRecordLine(time, mix[records++ % mix.size()]);
            piece += "\r\n";
        }
        rc4.Apply(reinterpret_cast<std::uint8_t*>(piece.data()), piece.size());
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        written += piece.size();
    }
    return records;
}

}  // namespace krd5::bench
