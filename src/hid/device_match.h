#pragma once
// The one place that says which USB HID devices are the module. The transport claims by this
// table and the udev rule we ship (data/udev/60-krd5.rules) is made from it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/transport.h"

namespace krd5::hid {

struct DeviceMatch {
    std::uint16_t vendorId;
    std::uint16_t productId;
    const char* description;
};

// A device is the module exactly when its vendor and product IDs match an entry; nothing else
// (usage page, serial number, product text) is looked at.
inline constexpr DeviceMatch kModuleMatches[] = {
    {kModuleVendorId, kModuleProductId, "KRD5 GSM/GPRS communicator"},
};

inline bool MatchesModule(std::uint16_t vendorId, std::uint16_t productId) {
    for (const auto& m : kModuleMatches)
        if (m.vendorId == vendorId && m.productId == productId) return true;
    return false;
}

// The USB port path of a device, as the kernel names the USB device in sysfs ("1-2.3": bus 1,
// port 2 of the root hub, port 3 of the hub there): the deepest such component of a sysfs
// device path; empty when it has none.
std::string UsbPortOfSysfsPath(const std::string& sysfsPath);
// The USB port path of a hidraw node (/dev/hidrawN), found through /sys/class/hidraw; empty
// when sysfs does not tell it.
std::string UsbPortOfNode(const std::string& devnode);

// The process that holds a whole-file lock (flock) on the file of that device and inode, from
// the text of /proc/locks; 0 when none does.
int FlockHolder(const std::string& procLocks, unsigned major, unsigned minor,
                unsigned long inode);
// True for the command line of a krd5 that provisions (write --each): another station of a batch,
// whose module is held on purpose.
bool IsProvisioningCommandLine(const std::vector<std::string>& argv);

// Name of the udev rule file we ship, and its contents: the logged-in user may open the
// module's hidraw node.
inline constexpr const char* kUdevRuleFileName = "60-krd5.rules";
std::string UdevRules();

// The folders udev reads rules from where our rule may lie: the administrator's copy, then the
// package's.
inline constexpr const char* kUdevRuleFolders[] = {"/etc/udev/rules.d", "/usr/lib/udev/rules.d",
                                                   "/lib/udev/rules.d"};
// The path of our rule file in the first of folders that holds it; empty when none does.
std::string InstalledUdevRule(std::span<const char* const> folders = kUdevRuleFolders);
// The rule file shipped beside the running program (the build's copy); empty when absent.
std::string ShippedUdevRule();

}  // namespace krd5::hid
