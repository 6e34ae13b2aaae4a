/*
 * Tests the HID-side helpers that find the module and explain access to it. They cover the vendor
 * and product id match, the generated udev rule against its shipped copy, and permission advice
 * that changes with where a rule is found. They also cover the search of rule folders in order,
 * deriving the USB port from a sysfs path, and finding which process holds a flock on a node, plus
 * whether that process's command line is a provisioning write. Most inputs are plain strings; one
 * test builds a temporary folder tree and another reads the live /proc/locks.
 */
#include "hid/device_match.h"
#include "hid/hid_transport.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace krd5::hid {
namespace {

TEST(DeviceMatch, OnlyBothModuleIdsMatch) {
    EXPECT_TRUE(MatchesModule(0x6B72, 0x4735));
    EXPECT_FALSE(MatchesModule(0x6B72, 0x4736));
    EXPECT_FALSE(MatchesModule(0x6B73, 0x4735));
    // The argument order matters: the same two ids swapped do not match.
    EXPECT_FALSE(MatchesModule(0x4735, 0x6B72));
}

TEST(DeviceMatch, ShippedUdevRuleIsTheOneTheTableMakes) {
    std::ifstream in(std::string(KRD5_SOURCE_DATA_DIR) + "/udev/" + kUdevRuleFileName);
    ASSERT_TRUE(in) << "data/udev/" << kUdevRuleFileName << " is missing";
    std::stringstream text;
    text << in.rdbuf();
    // The comparison is exact, so the data file must change whenever UdevRules changes.
    EXPECT_EQ(text.str(), UdevRules());
    EXPECT_NE(text.str().find(
                  "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"6b72\", ATTRS{idProduct}==\"4735\", "
                  "TAG+=\"uaccess\""),
              std::string::npos);
}

TEST(DeviceMatch, PermissionAdviceNamesTheNodeAndTheRule) {
    // This call passes only the node, without the installed and shipped paths the next test
    // supplies.
    const std::string text = HidTransport::PermissionMessage("/dev/hidraw7");
    for (const char* part :
         {"/dev/hidraw7", "permission denied", "60-krd5.rules", "TAG+=\"uaccess\"", "6b72", "4735"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

TEST(DeviceMatch, PermissionAdviceFollowsWhereTheRuleIs) {
    struct Case {
        const char* installed;
        const char* shipped;
        std::vector<const char*> says;
        std::vector<const char*> never;
    };
    // An empty string means no rule was found in that place. The expected wording changes with
    // which of the two paths is given.
    const Case cases[] = {
        // The package's rule is in place: only a new plug is missing.
        {"/usr/lib/udev/rules.d/60-krd5.rules",
         "",
         {"/usr/lib/udev/rules.d/60-krd5.rules is installed", "plug it in again", "logged in"},
         {"sudo cp", "Install the udev rule"}},
        // A build run in place: the copy command with the rule beside the program.
        {"",
         "/home/me/krd5/build/bin/udev/60-krd5.rules",
         {"sudo cp \"/home/me/krd5/build/bin/udev/60-krd5.rules\" /etc/udev/rules.d/",
          "udevadm control --reload", "plug the module in again"},
         {"is installed"}},
        // Neither: the rule's name and where it goes.
        {"",
         "",
         {"60-krd5.rules shipped with this program", "/etc/udev/rules.d/"},
         {"is installed"}},
    };
    for (const Case& c : cases) {
        const std::string text =
            HidTransport::PermissionMessage("/dev/hidraw2", c.installed, c.shipped);
        for (const char* part :
             {"/dev/hidraw2", "permission denied", "TAG+=\"uaccess\"", "6b72", "4735"})
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        for (const char* part : c.says)
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        for (const char* part : c.never)
            EXPECT_EQ(text.find(part), std::string::npos) << part << " in " << text;
    }
}

TEST(DeviceMatch, InstalledRuleIsTheFirstFolderHoldingIt) {
    namespace fs = std::filesystem;
    // The process id in the name keeps concurrent runs apart, and remove_all first clears anything
    // left over from an earlier run.
    const fs::path root = fs::temp_directory_path() / ("krd5-udev-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::string admin = (root / "etc").string(), package = (root / "lib").string();
    fs::create_directories(admin);
    fs::create_directories(package);
    // The folders are searched in this order, so the admin folder takes precedence over the
    // package folder.
    const char* folders[] = {admin.c_str(), package.c_str()};
    EXPECT_EQ(InstalledUdevRule(folders), "");
    // A folder of that name is no rule.
    fs::create_directories(fs::path(admin) / kUdevRuleFileName);
    EXPECT_EQ(InstalledUdevRule(folders), "");
    std::ofstream(fs::path(package) / kUdevRuleFileName) << UdevRules();
    EXPECT_EQ(InstalledUdevRule(folders), (fs::path(package) / kUdevRuleFileName).string());
    fs::remove(fs::path(admin) / kUdevRuleFileName);
    // Once the admin folder holds a file of that name, it wins over the package copy.
    std::ofstream(fs::path(admin) / kUdevRuleFileName) << UdevRules();
    EXPECT_EQ(InstalledUdevRule(folders), (fs::path(admin) / kUdevRuleFileName).string());
    fs::remove_all(root);
}


TEST(DeviceMatch, UsbPortIsTheDeepestUsbDeviceOfTheSysfsPath) {
    struct Case {
        const char* path;
        const char* port;
    };
    const Case cases[] = {
        // A module behind a hub: the hub's port, not the hub itself nor the interface.
        {"/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2.3/1-2.3:1.0/0003:6B72:4735.000A/"
         "hidraw/hidraw2",
         "1-2.3"},
        {"/sys/devices/pci0000:00/0000:00:14.0/usb3/3-1/3-1:1.0/0003:6B72:4735.0001/hidraw/hidraw0",
         "3-1"},
        {"/sys/devices/usb1/1-4.1.2/1-4.1.2:1.0/0003:6B72:4735.0003/hidraw/hidraw5", "1-4.1.2"},
        // Not on USB, or names that only look alike.
        {"/sys/devices/virtual/misc/uhid/0003:6B72:4735.0004/hidraw/hidraw1", ""},
        {"/sys/devices/usb1/1-/x-2/1-2./-2", ""},
        {"", ""},
    };
    // The port is the last path component of the form bus-port[.port...], taken before the
    // interface part with its colon. A path that leaves the USB tree, or has malformed names,
    // gives an empty string.
    for (const Case& c : cases) EXPECT_EQ(UsbPortOfSysfsPath(c.path), c.port) << c.path;
}

// A module held by another station of a provisioning batch is told apart from one another
// program holds: the holder of the node's lock, and its command line.
TEST(DeviceMatch, TheHolderOfANodesLockAndWhetherItProvisions) {
    // The device numbers are read as hex (fe) and the inode as decimal. A line marked "->" is a
    // waiter, so the holder of lock 2 is 812, not 813.
    const std::string locks =
        "1: POSIX  ADVISORY  WRITE 700 08:01:42 0 EOF\n"
        "2: FLOCK  ADVISORY  WRITE 812 00:05:1234 0 EOF\n"
        "2: -> FLOCK  ADVISORY  WRITE 813 00:05:1234 0 EOF\n"
        "3: FLOCK  ADVISORY  WRITE 900 fe:00:10953254 0 EOF\n";
    EXPECT_EQ(FlockHolder(locks, 0, 5, 1234), 812);
    EXPECT_EQ(FlockHolder(locks, 0xfe, 0, 10953254), 900);
    EXPECT_EQ(FlockHolder(locks, 8, 1, 42), 0);  // a POSIX lock is not how the node is held
    EXPECT_EQ(FlockHolder(locks, 0, 5, 123), 0);
    // An empty table finds no holder and gives 0.
    EXPECT_EQ(FlockHolder("", 0, 5, 1234), 0);

    // The real table: this process's own lock is found.
    char name[] = "/tmp/krd5-flock-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    // An exclusive flock on a fresh temporary file puts this process's own FLOCK line into
    // /proc/locks.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    std::ifstream in("/proc/locks");
    std::stringstream table;
    table << in.rdbuf();
    // The major and minor numbers of st_dev and the inode must match the form of that line for
    // this process's id to be returned.
    EXPECT_EQ(FlockHolder(table.str(), major(st.st_dev), minor(st.st_dev), st.st_ino), ::getpid());
    ::close(fd);
    ::unlink(name);

    struct Case {
        std::vector<std::string> argv;
        bool provisioning;
    };
    // Only a program file named krd5 that runs write with --each counts as provisioning, wherever
    // --each appears. Another program with the same arguments does not count, and neither does an
    // empty argv.
    const Case cases[] = {
        {{"krd5", "write", "site.mpf", "--each"}, true},
        {{"/usr/bin/krd5", "write", "--each", "site.mpf", "--record", "r.jsonl"}, true},
        {{"krd5", "write", "site.mpf"}, false},
        {{"krd5", "read", "-o", "x.mpf"}, false},
        {{"KRD5Loader"}, false},
        {{"/opt/other/tool", "write", "--each"}, false},
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProvisioningCommandLine(c.argv), c.provisioning)
            << (c.argv.empty() ? "" : c.argv[0]) << " " << c.argv.size();
}

}  // namespace
}  // namespace krd5::hid
