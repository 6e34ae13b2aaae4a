/*
 * Answers questions about the module's device from kernel-side facts: its USB port path from a
 * sysfs device path or a hidraw node, which process holds a flock from /proc/locks text, whether
 * that holder is a provisioning krd5, and the udev rule text and where it lies. UsbPortOfNode
 * resolves /sys/class/hidraw/<name> to its real sysfs path and hands it to UsbPortOfSysfsPath,
 * which keeps the last component IsUsbPortName accepts.
 */
#include "hid/device_match.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace krd5::hid {

namespace {
// "1-2", "3-1.4.2": a bus number, a dash, port numbers joined by dots.
bool IsUsbPortName(const std::string& name) {
    // No dash, a leading dash or a trailing dash fails here, so "1-" and "-2" are rejected.
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == name.size()) return false;
    for (std::size_t i = 0; i < dash; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    // digit says whether the current port number has a digit yet, which rejects "1-.2", "1-2..3"
    // and "1-2."; interface names like "1-2:1.0" fail at ':'.
    bool digit = false;
    for (std::size_t i = dash + 1; i < name.size(); ++i) {
        if (name[i] >= '0' && name[i] <= '9') {
            digit = true;
        } else if (name[i] == '.' && digit) {
            digit = false;
        } else {
            return false;
        }
    }
    return digit;
}
}  // namespace

std::string UsbPortOfSysfsPath(const std::string& sysfsPath) {
    std::string port;
    // The last match wins: for .../usb1/1-2/1-2.3/1-2.3:1.0 the result is "1-2.3", since "usb1"
    // has no dash.
    for (const auto& part : std::filesystem::path(sysfsPath))
        if (IsUsbPortName(part.string())) port = part.string();
    return port;
}

int FlockHolder(const std::string& procLocks, unsigned major, unsigned minor,
                unsigned long inode) {
    std::istringstream lines(procLocks);
    std::string line;
    while (std::getline(lines, line)) {
        // "1: FLOCK  ADVISORY  WRITE 14880 fe:00:10953254 0 EOF"; "1: -> FLOCK ..." waits for it.
        std::istringstream words(line);
        std::string number, kind, mode, access, pid, file;
        // A waiting lock ("1: -> FLOCK ...") reads "->" as its kind and is skipped by the FLOCK
        // test.
        if (!(words >> number >> kind >> mode >> access >> pid >> file)) continue;
        if (kind != "FLOCK") continue;
        unsigned fileMajor = 0, fileMinor = 0;
        unsigned long fileInode = 0;
        char rest = 0;
        // The trailing %c makes a file field with extra characters count 4 and be skipped.
        if (std::sscanf(file.c_str(), "%x:%x:%lu%c", &fileMajor, &fileMinor, &fileInode, &rest) !=
            3)
            continue;
        if (fileMajor != major || fileMinor != minor || fileInode != inode) continue;
        // An unparsable pid on the matching line returns 0 without looking further.
        try {
            return std::stoi(pid);
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

bool IsProvisioningCommandLine(const std::vector<std::string>& argv) {
    // "write" must come before "--each": "krd5 --each write" gives false.
    if (argv.empty() || std::filesystem::path(argv[0]).filename() != "krd5") return false;
    bool write = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        if (argv[i] == "write") write = true;
        if (argv[i] == "--each") return write;
    }
    return false;
}

std::string UsbPortOfNode(const std::string& devnode) {
    const std::string name = std::filesystem::path(devnode).filename().string();
    if (name.empty()) return {};
    std::error_code ec;
    // Any error (no such node, no sysfs) gives an empty port.
    const auto real = std::filesystem::canonical("/sys/class/hidraw/" + name, ec);
    return ec ? std::string() : UsbPortOfSysfsPath(real.string());
}

std::string UdevRules() {
    std::string text =
        "# Lets the logged-in user open the KRD5 module's hidraw node (KRD5Loader, krd5).\n"
        "# Install into /etc/udev/rules.d/ and plug the module in again.\n";
    for (const auto& m : kModuleMatches) {
        char line[200];
        std::snprintf(
            line, sizeof line,
            "# %s\nSUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\", "
            "TAG+=\"uaccess\"\n",
            m.description, m.vendorId, m.productId);
        text += line;
    }
    return text;
}

std::string InstalledUdevRule(std::span<const char* const> folders) {
    for (const char* folder : folders) {
        const std::filesystem::path rule = std::filesystem::path(folder) / kUdevRuleFileName;
        std::error_code ec;
        // Folders are tried in the given order and the first regular file wins.
        if (std::filesystem::is_regular_file(rule, ec)) return rule.string();
    }
    return {};
}

std::string ShippedUdevRule() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    // No readable /proc/self/exe link, or no rule file beside the program, gives an empty path.
    if (ec) return {};
    const std::filesystem::path rule = program.parent_path() / "udev" / kUdevRuleFileName;
    return std::filesystem::is_regular_file(rule, ec) ? rule.string() : std::string();
}

}  // namespace krd5::hid
