// The GPRS page's rules: panels and marks, field colours, the APN finder's start.

#include <gtest/gtest.h>

#include "config/gprs_rules.h"

namespace krd5::config {
namespace {

// Protocol 2 shows the key panel with no firmware facts, and protocol 0 hides it even on new
// firmware. Protocol 3 shows it only from 150 "o" on: "n" falls short, while 151 passes with no
// letter.
TEST(GprsRulesTest, KeyPanelByProtocolAndFirmware) {
    const FirmwareFacts none;
    EXPECT_TRUE(KeyPanelShown(2, none));
    EXPECT_FALSE(KeyPanelShown(0, FirmwareFacts::Of(150, "o")));
    EXPECT_FALSE(KeyPanelShown(3, none));  // no module connected
    EXPECT_FALSE(KeyPanelShown(3, FirmwareFacts::Of(150, "n")));
    EXPECT_TRUE(KeyPanelShown(3, FirmwareFacts::Of(150, "o")));
    EXPECT_TRUE(KeyPanelShown(3, FirmwareFacts::Of(151, "")));
}

TEST(GprsRulesTest, SmsBackupMarkAndFieldColours) {
    ModuleConfiguration cfg = NewConfiguration();
    EXPECT_FALSE(SmsBackupMarkShown(cfg));
    // Only user 4 carries the SMS backup bit, which is enough to show the mark while no channel is
    // used.
    cfg.users[4] = {"123", 0, userbits::kSmsBackup, 0, {}};
    EXPECT_TRUE(SmsBackupMarkShown(cfg));
    EXPECT_EQ(ApnFieldColour(cfg), FieldColour::Window);  // no channel used
    EXPECT_EQ(ChannelFieldColour(cfg, 0, ChannelField::Address), FieldColour::ButtonFace);

    // Using channel 1 hides the mark and turns the empty required fields to Warning; the account
    // keeps Window.
    cfg.connection.SetChannel1Used(true);
    EXPECT_FALSE(SmsBackupMarkShown(cfg));
    EXPECT_EQ(ApnFieldColour(cfg), FieldColour::Warning);
    EXPECT_EQ(ChannelFieldColour(cfg, 0, ChannelField::Address), FieldColour::Warning);
    EXPECT_EQ(ChannelFieldColour(cfg, 0, ChannelField::Port), FieldColour::Warning);
    EXPECT_EQ(ChannelFieldColour(cfg, 0, ChannelField::Account), FieldColour::Window);
    // Filling the address and the APN clears their warnings, while the still-empty port stays
    // Warning.
    cfg.channels[0].address = "10.0.0.1";
    cfg.apn = "internet";
    EXPECT_EQ(ChannelFieldColour(cfg, 0, ChannelField::Address), FieldColour::Window);
    EXPECT_EQ(ChannelFieldColour(cfg, 0, ChannelField::Port), FieldColour::Warning);
    EXPECT_EQ(ApnFieldColour(cfg), FieldColour::Window);

    // Channel 2 in Reserve mode requires its port but not its key.
    cfg.connection.SetChannel2(ConnectionWord::Channel2Mode::Reserve);
    EXPECT_EQ(ChannelFieldColour(cfg, 1, ChannelField::Key), FieldColour::Window);
    EXPECT_EQ(ChannelFieldColour(cfg, 1, ChannelField::Port), FieldColour::Warning);
}

TEST(GprsRulesTest, TheFinderStartsAtTheNationsLocation) {
    std::vector<TAPNItem> locations(3);
    locations[0].geoId = 140;
    locations[1].geoId = 141;
    // A location with geoId 0 exists, yet nation 0 still finds no match.
    locations[2].geoId = 0;
    EXPECT_EQ(LocationOfNation(locations, 141), 1);
    EXPECT_EQ(LocationOfNation(locations, 94), -1);
    EXPECT_EQ(LocationOfNation(locations, 0), -1);  // no nation: nothing selected
    EXPECT_EQ(LocationOfNation({}, 141), -1);
}

}  // namespace
}  // namespace krd5::config
