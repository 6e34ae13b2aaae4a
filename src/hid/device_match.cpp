#include "hid/device_match.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace krd5::hid {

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
        if (std::filesystem::is_regular_file(rule, ec)) return rule.string();
    }
    return {};
}

std::string ShippedUdevRule() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const std::filesystem::path rule = program.parent_path() / "udev" / kUdevRuleFileName;
    return std::filesystem::is_regular_file(rule, ec) ? rule.string() : std::string();
}

}  // namespace krd5::hid
