#include "config/page_rules.h"

#include <gtest/gtest.h>

#include "config_test_support.h"

namespace krd5::config {
namespace {

using test::Cid;

std::array<std::string, 20> SmsPhrases() {
    std::array<std::string, 20> p;
    for (int i = 0; i < 20; ++i) p[static_cast<std::size_t>(i)] = "S" + std::to_string(i);
    return p;
}

// The twelve event keys the module also sends an SMS for, and how that SMS is made.
TEST(InputEventSms, TheTwelveKeysAndTheirTexts) {
    const struct {
        const char* key;
        const char* sms;
    } cases[] = {
        {"1100", "S1 S7 Kitchen"},  {"1101", "S1 S7 Kitchen"},   {"1110", "S1 Kitchen"},
        {"1115", "S1 Kitchen"},     {"1131", "S1 Kitchen"},      {"1132", "S1 Kitchen"},
        {"1134", "S1 Kitchen"},     {"1120", "S1 S9 Kitchen"},   {"1121", "S1 S10 Kitchen"},
        {"1145", "S1 S11 Kitchen"}, {"1401", "Kitchen S3 Home"}, {"3401", "Kitchen S2 Home"},
    };
    for (const auto& c : cases) {
        const auto sms = InputEventSms(c.key, SmsPhrases(), "Home", "Kitchen");
        ASSERT_TRUE(sms.has_value()) << c.key;
        EXPECT_EQ(*sms, c.sms) << c.key;
    }
    for (const char* key : {"1130", "3100", "1400", "3402", "1102", "", "11000"})
        EXPECT_FALSE(InputEventSms(key, SmsPhrases(), "Home", "Kitchen").has_value()) << key;
    // An unused group gives an empty name: the blanks stay where the names were.
    EXPECT_EQ(InputEventSms("1401", SmsPhrases(), "", ""), std::optional<std::string>(" S3 "));
}

TEST(InputSmsWarning, OnlyAnSmsInputWithoutAnyUserGettingAlarmSms) {
    ModuleConfiguration cfg;
    cfg.inputs[2].function = 2;
    cfg.inputs[3].function = 1;
    EXPECT_TRUE(InputSmsWarning(cfg, 2));
    EXPECT_FALSE(InputSmsWarning(cfg, 3));
    EXPECT_FALSE(InputSmsWarning(cfg, 0));
    EXPECT_FALSE(InputSmsWarning(cfg, 6));
    // Another notification of the first byte, or the bit in the second byte, does not count.
    cfg.users[9].flags1 = 0xBF;
    cfg.users[8].flags2 = 0x40;
    EXPECT_TRUE(InputSmsWarning(cfg, 2));
    cfg.users[9].flags1 = 0x40;
    EXPECT_FALSE(InputSmsWarning(cfg, 2));
}

TEST(InputParameterColumn, FollowsTheFirstEntryOfTheSameNameAndTakesUnknownKeywordsAsNull) {
    const std::vector<TCIDDescription> catalogue = {
        Cid("Burglary", "1130", "partition", "zone", true, false),
        Cid("Duress", "1121", "partition", "user", true, true),
        Cid("Burglary", "1131", "module", "null", true, false),
        Cid("Odd", "1132", "floor", "Zone", false, false),
    };
    const ParameterColumn zone = InputParameterColumn(catalogue, 0, 1, 4);
    EXPECT_TRUE(zone.used);
    EXPECT_EQ(zone.category, 1);
    EXPECT_EQ(zone.initialIndex, 4);
    EXPECT_EQ(ParameterNumber(zone, zone.initialIndex), 5);
    // The second "Burglary" shows the columns of the first.
    EXPECT_EQ(InputParameterColumn(catalogue, 2, 1, 0).category, 1);
    EXPECT_EQ(InputParameterColumn(catalogue, 2, 0, 0).category, 4);
    EXPECT_EQ(InputParameterColumn(catalogue, 1, 1, 0).category, 3);
    EXPECT_FALSE(InputParameterColumn(catalogue, 3, 0, 0).used);
    EXPECT_FALSE(InputParameterColumn(catalogue, -1, 0, 0).used);
    EXPECT_FALSE(InputParameterColumn(catalogue, 4, 1, 0).used);
}

}  // namespace
}  // namespace krd5::config
