// Page edits outside a send: numbers, notification rules, custom SMS limit, remote control.

#include <gtest/gtest.h>

#include "config/page_actions.h"
#include "config_test_support.h"

namespace krd5::config {
namespace {

using namespace userbits;

TEST(UserPhoneTest, DigitsOnlyAndNoDuplicates) {
    ModuleConfiguration cfg = NewConfiguration();
    // Only the digits are kept, then cut to 15: "370", "600", "00", "001" and "2345678" give 18
    // digits, "370600000012345678", of which the first 15 stay.
    EXPECT_EQ(SetUserPhone(cfg, 0, "+370 (600) 00-001 2345678"), std::nullopt);
    EXPECT_EQ(cfg.users[0].phone, "370600000012345");  // cut to 15
    // A number another user already has is refused with kPhraseDuplicatePhone, and that user's
    // phone is left empty.
    EXPECT_EQ(SetUserPhone(cfg, 1, "370600000012345"), kPhraseDuplicatePhone);
    EXPECT_EQ(cfg.users[1].phone, "");
    // "abc" has no digits, so it stores an empty number, which does not count as a duplicate.
    EXPECT_EQ(SetUserPhone(cfg, 1, "abc"), std::nullopt);  // an empty number may repeat
    EXPECT_EQ(SetUserPhone(cfg, 2, ""), std::nullopt);
    // User 0's own slot is not compared against itself, so setting the same number again succeeds.
    EXPECT_EQ(SetUserPhone(cfg, 0, "370600000012345"), std::nullopt);  // its own number again
}

// Each case gives both flag bytes of a user and the bytes ApplyNotificationRules must leave; for
// example, with mandatory call and call on alarm both set, only mandatory call survives.
TEST(NotificationRulesTest, Dependencies) {
    struct Case {
        std::uint8_t f1, f2, r1, r2;
    } cases[] = {
        {kMandatoryCall | kCallOnAlarm, 0, kMandatoryCall, 0},
        {kCallOnAlarm | kMandatoryCall | kPeriodicTest | kAlarmSms,
         kSmsBackup | kForwardUnknownSms | kProhibitControl, kAlarmSms,
         kSmsBackup | kProhibitControl},
        {kCallOnAlarm, kProhibitControl | kArmOnShortCall | kPush, kCallOnAlarm, kPush},
    };
    for (const auto& c : cases) {
        // The number is non-empty so that the rules, not an empty phone, decide the result.
        UserRecord u{"1", c.f1, c.f2, 0, {}};
        ApplyNotificationRules(u);
        EXPECT_EQ(u.flags1, c.r1);
        EXPECT_EQ(u.flags2, c.r2);
    }
}

// User 0 gets a warning because it has SMS backup but no notification in its first flag byte; user
// 2 gets one until channel 1 is marked used.
TEST(SmsBackupTest, WarningAndNumbers) {
    ModuleConfiguration cfg = NewConfiguration();
    cfg.users[0] = {"111", 0, kSmsBackup, 0, {}};
    cfg.users[2] = {"222", kAlarmSms, kSmsBackup, 0, {}};
    cfg.users[3] = {"", 0, kSmsBackup, 0, {}};
    EXPECT_TRUE(SmsBackupWarning(cfg, 0));  // no event notification
    EXPECT_TRUE(SmsBackupWarning(cfg, 2));  // channel 1 not used
    cfg.connection.SetChannel1Used(true);
    EXPECT_FALSE(SmsBackupWarning(cfg, 2));
    // User 1 has no SMS backup bit, so no warning is given for it.
    EXPECT_FALSE(SmsBackupWarning(cfg, 1));
    // Only users with the backup bit and a non-empty number are listed, joined by ", "; user 3's
    // empty number is left out.
    EXPECT_EQ(SmsBackupNumbers(cfg), "111, 222");
}

TEST(CustomSmsLimitTest, TwentyEntriesOverAllUsers) {
    ModuleConfiguration cfg = NewConfiguration();
    // e % 3 spreads entries 0 to 18 over users 0, 1 and 2, one short of the limit counted over all
    // users.
    for (int e = 0; e < 19; ++e) cfg.users[e % 3].customSms.push_back(e);
    EXPECT_TRUE(CanCheckCustomSms(cfg, 30));
    cfg.users[5].customSms.push_back(19);
    // The twentieth entry sits on user 5, yet it still blocks a new code 30 because the limit
    // spans every user.
    EXPECT_FALSE(CanCheckCustomSms(cfg, 30));
    EXPECT_TRUE(CanCheckCustomSms(cfg, 4));  // used by another user already
}

TEST(ImmediateWritesTest, ClearUserAndDeleteRegisteredUser) {
    ModuleConfiguration cfg = NewConfiguration();
    cfg.users[4] = {"123", 0xFF, 0xFF, 3, {1}};
    // ClearUserPlan both empties cfg.users[4] and returns the writes for it.
    WritePlan p = ClearUserPlan(cfg, 4);
    auto r = p.Requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0][0], 0x0B);
    EXPECT_EQ(r[0][1], 4);
    EXPECT_EQ(r[0][2], 0);
    // Bytes 3 to 17 carry the number, written as 15 blanks when it is cleared.
    EXPECT_EQ(BytesToText(r[0], 3, 15), std::string(15, ' '));
    EXPECT_EQ(r[1][0], 0x1A);
    EXPECT_EQ(r[2][0], 0x41);
    EXPECT_EQ(cfg.users[4].phone, "");
    EXPECT_EQ(cfg.users[4].flags1, 0);

    // Rows 0 to 4 give code 0x2A and rows 5 to 9 give 0x31, each followed by 0x41; the letter "d"
    // gives only 0x41, and row 10 gives no request at all.
    struct Case {
        int row;
        int version;
        const char* letter;
        std::vector<std::uint8_t> codes;
    } cases[] = {
        {2, 150, "m", {0x2A, 0x41}},
        {7, 150, "m", {0x31, 0x41}},
        {7, 150, "d", {0x41}},
        {10, 150, "m", {}},
    };
    for (const auto& c : cases) {
        ModuleConfiguration m = NewConfiguration();
        // Every row starts as "x" so that a cleared row shows as an empty string.
        m.registeredUsers.fill(u"x");
        WritePlan plan =
            DeleteRegisteredUserPlan(m, c.row, test::TestContext(true, c.version, c.letter));
        std::vector<std::uint8_t> codes;
        for (const auto& q : plan.Requests()) codes.push_back(q[0]);
        EXPECT_EQ(codes, c.codes) << c.row;
        // Row 10 has no slot in the array, so only rows below kUserCount are checked.
        if (c.row < kUserCount) {
            EXPECT_EQ(m.registeredUsers[c.row], u"") << c.row;
        }
        if (c.codes.size() == 2 && c.codes[0] == 0x31) {
            // The second five rows are addressed from zero: 7 − 5 = 2.
            EXPECT_EQ(plan.Requests()[0][1], 2);  // row 7 is index 2 of the second five
        }
    }
}

// SetPgmPhone keeps only the digits, and output 0 is the top bit of the mask, 0x80.
TEST(RemoteControlTest, OutputConflictsAndEdits) {
    ModuleConfiguration cfg = NewConfiguration();
    SetPgmPhone(cfg, 5, "+86-07");
    EXPECT_EQ(cfg.pgmPhones[5].phone, "8607");
    ToggleRemoteOutput(cfg, 5, 0);
    EXPECT_EQ(cfg.pgmPhones[5].mask, 0x80);
    ToggleRemoteOutput(cfg, 6, 0);  // no number: ignored
    EXPECT_EQ(cfg.pgmPhones[6].mask, 0);
    SetPgmPhone(cfg, 7, "123");
    // 0xC0 sets the bits of outputs 0 and 1, so after output 0 is removed entry 7 keeps 0x40 and
    // its number.
    cfg.pgmPhones[7].mask = 0xC0;
    EXPECT_EQ(RemoteEntriesUsingOutput(cfg, 0), (std::vector<int>{5, 7}));
    RemoveOutputFromRemoteControl(cfg, 0);
    EXPECT_EQ(cfg.pgmPhones[5], PgmPhoneRecord{});  // only output 1: number gone too
    EXPECT_EQ(cfg.pgmPhones[7].mask, 0x40);
    EXPECT_EQ(cfg.pgmPhones[7].phone, "123");
}

}  // namespace
}  // namespace krd5::config

namespace krd5::config {
namespace {

// In these cases the first item is 1, 2 or 3 for no device type, Android or iPhone, and the days
// give one item from 13 to 16 (days 3 → 15).
TEST(NotificationTreeTest, ItemsFromAndToTheFlagBytes) {
    struct Case {
        std::uint8_t f1, f2;
        int days;
        std::vector<int> items;
    } cases[] = {
        {0, 0, 3, {1, 15}},
        {kArmingSms | kDisarmingSms | kCallOnAlarm | kMandatoryCall | kPeriodicTest | kAlarmSms |
             kTroubleSms,
         kBypassReports | kPgmStateReports | kForwardUnknownSms | kSmsBackup | kProhibitControl |
             kPush,
         1,
         {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18, 20, 21}},
        {kAndroid, kIPhone, 4, {2, 16}},  // both types: Android wins
        {0, kIPhone, 2, {3, 14}},
    };
    for (const auto& c : cases) {
        UserRecord u{"123", c.f1, c.f2, 0, {}};
        EXPECT_EQ(CheckedNotificationItems(u, c.days), c.items) << int(c.f1) << " " << int(c.f2);
        // Starting from 0xFF means that any bit the items do not name must be cleared for the
        // check to pass.
        UserRecord back{"123", 0xFF, 0xFF, 0, {}};
        StoreNotificationItems(back, c.items);
        // When both type bits were set, only Android can come back from the items, so the iPhone
        // bit is dropped from the expected bytes.
        std::uint8_t f1 = c.f1, f2 = c.f2;
        if ((f1 & kAndroid) && (f2 & kIPhone))
            f2 &= static_cast<std::uint8_t>(~kIPhone);  // one type survives
        EXPECT_EQ(back.flags1, f1);
        EXPECT_EQ(back.flags2, f2);
    }
    // Item 19 has no row: "Change arm state on short call" is stored clear.
    UserRecord u{"123", 0, kArmOnShortCall, 0, {}};
    StoreNotificationItems(u, CheckedNotificationItems(u, 3));
    EXPECT_EQ(u.flags2, 0);
    // An empty number stores nothing.
    UserRecord e{"", 0, 0, 0, {4}};
    StoreNotificationItems(e, {4, 5, 7});
    EXPECT_EQ(e.flags1, 0);
    EXPECT_TRUE(e.customSms.empty());
}

}  // namespace
}  // namespace krd5::config
