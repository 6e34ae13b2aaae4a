#pragma once
// The resident memory of this process in KiB (VmRSS of /proc/self/status), -1 when unknown.

#include <fstream>
#include <string>

namespace krd5::bench {

inline long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace krd5::bench
