#pragma once
// The resident memory of this process in KiB (/proc/self/status), -1 when unknown.

#include <fstream>
#include <string>

namespace krd5::bench {

inline long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string name = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
    return -1;
}

inline long ResidentKiB() {
    return StatusKiB("VmRSS");
}

// The highest resident memory of this process so far (VmHWM).
inline long PeakResidentKiB() {
    return StatusKiB("VmHWM");
}

}  // namespace krd5::bench
