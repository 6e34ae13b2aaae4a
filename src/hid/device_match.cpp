#include "hid/device_match.h"

#include <cstdio>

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

}  // namespace krd5::hid
