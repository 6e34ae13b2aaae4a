#include "hid/device_match.h"
#include "hid/hid_transport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace krd5::hid {
namespace {

TEST(DeviceMatch, OnlyBothModuleIdsMatch) {
    EXPECT_TRUE(MatchesModule(0x6B72, 0x4735));
    EXPECT_FALSE(MatchesModule(0x6B72, 0x4736));
    EXPECT_FALSE(MatchesModule(0x6B73, 0x4735));
    EXPECT_FALSE(MatchesModule(0x4735, 0x6B72));
}

TEST(DeviceMatch, ShippedUdevRuleIsTheOneTheTableMakes) {
    std::ifstream in(std::string(KRD5_SOURCE_DATA_DIR) + "/udev/" + kUdevRuleFileName);
    ASSERT_TRUE(in) << "data/udev/" << kUdevRuleFileName << " is missing";
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), UdevRules());
    EXPECT_NE(text.str().find(
                  "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"6b72\", ATTRS{idProduct}==\"4735\", "
                  "TAG+=\"uaccess\""),
              std::string::npos);
}

TEST(DeviceMatch, PermissionAdviceNamesTheNodeAndTheRule) {
    const std::string text = HidTransport::PermissionMessage("/dev/hidraw7");
    for (const char* part :
         {"/dev/hidraw7", "permission denied", "60-krd5.rules", "TAG+=\"uaccess\"", "6b72", "4735"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace krd5::hid
