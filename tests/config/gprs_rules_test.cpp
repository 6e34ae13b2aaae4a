// The GPRS page's rules: field texts, panels and marks, field colours, the APN finder's start.

#include <gtest/gtest.h>

#include "config/gprs_rules.h"

namespace krd5::config {
namespace {

TEST(GprsRulesTest, PastedTextsKeepWhatTheFieldsTake) {
    const struct {
        std::string (*rule)(std::string_view);
        const char* pasted;
        const char* kept;
    } cases[] = {
        {AccountText, "12-3a", "123a"},
        {AccountText, "ABCDEF", "ABCD"},
        {AccountText, " 0 0 ", "00"},
        {KeyText, "00:11:22:gg", "001122gg"},
        {KeyText, "0123456789abcdef0123456789ABCDEF99", "0123456789abcdef0123456789ABCDEF"},
        {HeartbeatEventText, "6a02x9", "602"},
        {HeartbeatEventText, "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rule(c.pasted), c.kept) << c.pasted;
}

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
    cfg.users[4] = {"123", 0, userbits::kSmsBackup, 0, {}};
    EXPECT_TRUE(SmsBackupMarkShown(cfg));
    EXPECT_EQ(ApnFieldColour(cfg), FieldColour::Window);  // no channel used
    EXPECT_EQ(ChannelFieldColour(cfg, 0, ChannelField::Address), FieldColour::ButtonFace);

    cfg.connection.SetChannel1Used(true);
    EXPECT_FALSE(SmsBackupMarkShown(cfg));
    EXPECT_EQ(ApnFieldColour(cfg), FieldColour::Warning);
    EXPECT_EQ(ChannelFieldColour(cfg, 0, ChannelField::Address), FieldColour::Warning);
    EXPECT_EQ(ChannelFieldColour(cfg, 0, ChannelField::Port), FieldColour::Warning);
    EXPECT_EQ(ChannelFieldColour(cfg, 0, ChannelField::Account), FieldColour::Window);
    cfg.channels[0].address = "10.0.0.1";
    cfg.apn = "internet";
    EXPECT_EQ(ChannelFieldColour(cfg, 0, ChannelField::Address), FieldColour::Window);
    EXPECT_EQ(ChannelFieldColour(cfg, 0, ChannelField::Port), FieldColour::Warning);
    EXPECT_EQ(ApnFieldColour(cfg), FieldColour::Window);

    cfg.connection.SetChannel2(ConnectionWord::Channel2Mode::Reserve);
    EXPECT_EQ(ChannelFieldColour(cfg, 1, ChannelField::Key), FieldColour::Window);
    EXPECT_EQ(ChannelFieldColour(cfg, 1, ChannelField::Port), FieldColour::Warning);
}

TEST(GprsRulesTest, TheFinderStartsAtTheNationsLocation) {
    std::vector<TAPNItem> locations(3);
    locations[0].geoId = 140;
    locations[1].geoId = 141;
    locations[2].geoId = 0;
    EXPECT_EQ(LocationOfNation(locations, 141), 1);
    EXPECT_EQ(LocationOfNation(locations, 94), -1);
    EXPECT_EQ(LocationOfNation(locations, 0), -1);  // no nation: nothing selected
    EXPECT_EQ(LocationOfNation({}, 141), -1);
}

}  // namespace
}  // namespace krd5::config
