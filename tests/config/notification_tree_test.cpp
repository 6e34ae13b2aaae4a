// The notifications tree of the Users page: rows shown for checked items, the custom SMS
// categories, row texts, phone-picture marks, example hints, and the user's nation.

#include <gtest/gtest.h>

#include <algorithm>

#include "config/notification_tree.h"
#include "config/page_actions.h"
#include "config_test_support.h"

namespace krd5::config {
namespace {

namespace n = notify;

// Linear search; true if id occurs anywhere in v.
bool Has(const std::vector<int>& v, int id) {
    return std::find(v.begin(), v.end(), id) != v.end();
}

TEST(NotificationTreeTest, RulesOnCheckedItemsMatchTheRulesOnFlagBytes) {
    // The tree's rule and the flag-byte rule must agree for every combination of the items
    // the rules look at.
    const int involved[] = {n::kCallOnAlarm,       n::kMandatoryCall, n::kPeriodicTest,
                            n::kForwardUnknownSms, n::kSmsBackup,     n::kProhibitControl};
    // The 64 masks cover every subset of the six items involved, with bit b selecting involved[b].
    for (int mask = 0; mask < 64; ++mask) {
        // These three items are checked in every combination.
        std::vector<int> items = {n::kSimplePhone, n::kAlarmSms, n::kFirstInterval + 2};
        for (int b = 0; b < 6; ++b)
            if (mask & (1 << b)) items.push_back(involved[b]);
        UserRecord viaItems{"5", 0, 0, 0, {}};
        // One path applies the rules to the item list and then stores it; the other stores the raw
        // items and applies the rules to the flag bytes. Both must end with the same flag bytes.
        StoreNotificationItems(viaItems, ApplyNotificationRulesToItems(items));
        UserRecord viaBytes{"5", 0, 0, 0, {}};
        StoreNotificationItems(viaBytes, items);
        ApplyNotificationRules(viaBytes);
        EXPECT_EQ(viaItems.flags1, viaBytes.flags1) << mask;
        EXPECT_EQ(viaItems.flags2, viaBytes.flags2) << mask;
    }
}

TEST(NotificationTreeTest, RowsShownAndEnabled) {
    struct Case {
        std::vector<int> checked;
        bool basic;
        std::vector<int> hidden;    // rows among 4..21 expected hidden
        std::vector<int> disabled;  // rows expected disabled
    };
    const std::vector<int> intervals = {13, 14, 15, 16};
    const Case cases[] = {
        {{}, false, {13, 14, 15, 16, 19, 21}, {}},
        {{12}, false, {19, 21}, {}},                            // periodic test: intervals show
        {{6}, false, {13, 14, 15, 16, 19, 21}, {5}},            // mandatory call: no call on alarm
        {{20}, false, {5, 6, 12, 13, 14, 15, 16, 17, 19}, {}},  // SMS backup
        {{20, 21}, true, {5, 6, 12, 13, 14, 15, 16, 17, 19}, {}},
        {{12}, true, {5, 6, 19, 21}, {}},  // basic module
    };
    for (const Case& c : cases) {
        // visible and enabled are indexed by row id. Rows 4..21 are compared with the hidden and
        // disabled lists of each case.
        const NotificationRows rows = NotificationRowsFor(c.checked, c.basic);
        for (int id = 4; id <= 21; ++id) {
            EXPECT_EQ(rows.visible[id], !Has(c.hidden, id)) << "row " << id;
            EXPECT_EQ(rows.enabled[id], !Has(c.disabled, id)) << "row " << id;
        }
        // Rows 1..3 are shown in every case.
        for (int id = 1; id <= 3; ++id) EXPECT_TRUE(rows.visible[id]);
    }
}

TEST(NotificationTreeTest, CategoryOfEachCode) {
    // Lower bound included, upper excluded; the table of ranges and phrases.
    const struct {
        int code, phrase;
    } cases[] = {
        {-1, 0},    {99, 0},    {100, 318},   {109, 318}, {110, 319}, {130, 321}, {149, 322},
        {150, 323}, {199, 323}, {200, 324},   {299, 324}, {300, 325}, {320, 326}, {330, 327},
        {350, 328}, {370, 329}, {380, 330},   {400, 331}, {410, 331}, {411, 332}, {421, 333},
        {500, 333}, {501, 334}, {520, 335},   {531, 336}, {551, 337}, {570, 338}, {600, 338},
        {601, 339}, {621, 340}, {630, 341},   {641, 342}, {651, 343}, {899, 343}, {900, 344},
        {998, 344}, {999, 345}, {19999, 345}, {20000, 0}, {65535, 0},
    };
    // Codes below 100 and from 20000 up belong to no category (0). The lower bound of each range
    // counts and the upper does not: 400 and 410 give 331, and 411 gives 332.
    for (const auto& c : cases) EXPECT_EQ(CustomSmsCategoryPhrase(c.code), c.phrase) << c.code;
}

TEST(NotificationTreeTest, CategoriesKeepFileOrderAndLeaveEmptyOnesOut) {
    std::vector<TCustomCIDSMS> list(5);
    list[0].code = 401;
    list[1].code = 130;
    list[2].code = 20000;  // never shown
    list[3].code = 131;
    list[4].code = -1;
    // Categories come in range order, so 321 comes before 331 even though code 401 is first in the
    // list. Entries keep list order within a category, and codes 20000 and -1 fall in no category
    // and are left out.
    const std::vector<CustomSmsCategory> cats = CustomSmsCategories(list);
    ASSERT_EQ(cats.size(), 2u);
    EXPECT_EQ(cats[0].phrase, 321);
    EXPECT_EQ(cats[0].entries, (std::vector<int>{1, 3}));
    EXPECT_EQ(cats[1].phrase, 331);
    EXPECT_EQ(cats[1].entries, (std::vector<int>{0}));
}

TEST(NotificationTreeTest, RowTextAndExample) {
    PhraseSource phrases = test::TestPhrases();
    TCustomCIDSMS e;
    e.code = 130;
    e.restore = true;
    e.phraseNumber = -1;
    e.description = "Burglary";
    e.firstKind = kKindPartition;
    e.secondKind = kKindZone;
    // R marks a restore and E an event. Phrase number -1 shows the description, and any other
    // number shows that phrase, here P12 from the test phrases.
    EXPECT_EQ(CustomSmsRowText(e, phrases), u"R130 - Burglary");
    e.restore = false;
    e.phraseNumber = 12;
    EXPECT_EQ(CustomSmsRowText(e, phrases), u"E130 - P12");

    AlarmPanelNames names;
    names.Name(kKindPartition, 0) = "Home";
    names.Name(kKindZone, 0) = "Door";
    // The example joins the first kind's name, the phrase and the second kind's name with blanks.
    EXPECT_EQ(CustomSmsExample(e, names, phrases), u"Home P12 Door");
    e.firstKind = kKindNone;
    e.secondKind = kKindUser;  // user names empty: nothing added
    // The kind none and an empty user name each add nothing, leaving only the phrase.
    EXPECT_EQ(CustomSmsExample(e, names, phrases), u"P12");
}

TEST(NotificationTreeTest, PhonePictureWhereAStandardNotificationReportsTheCode) {
    using namespace userbits;
    const struct {
        int code;
        bool restore;
        std::uint8_t f1, f2;
        bool covered;
    } cases[] = {
        {100, false, kAlarmSms, 0, true},        {299, true, kAlarmSms, 0, true},
        {300, false, kAlarmSms, 0, false},       {344, false, kAlarmSms, 0, true},
        {461, false, kAlarmSms, 0, true},        {130, false, kArmingSms, 0, false},
        {400, false, kArmingSms, 0, true},       {409, false, kArmingSms, 0, true},
        {441, false, kArmingSms, 0, true},       {401, true, kArmingSms, 0, false},
        {401, true, kDisarmingSms, 0, true},     {401, false, kDisarmingSms, 0, false},
        {410, false, kArmingSms, 0, false},      {301, false, kTroubleSms, 0, true},
        {302, false, kTroubleSms, 0, true},      {309, false, kTroubleSms, 0, true},
        {311, false, kTroubleSms, 0, true},      {350, false, kTroubleSms, 0, true},
        {351, false, kTroubleSms, 0, true},      {303, false, kTroubleSms, 0, false},
        {426, false, 0, kPgmStateReports, true}, {570, false, 0, kBypassReports, true},
        {579, true, 0, kBypassReports, true},    {580, false, 0, kBypassReports, false},
        {426, false, kAlarmSms, 0, false},
    };
    for (const auto& c : cases) {
        TCustomCIDSMS e;
        e.code = c.code;
        e.restore = c.restore;
        UserRecord u{"1", c.f1, c.f2, 0, {}};
        // Alarm SMS covers codes 100..299, 344 and 461 but not 300. Arming SMS covers events 400,
        // 409 and 441 but not 410, 130 or restore 401. Disarming SMS covers restore 401 only. The
        // second flag byte covers 426 and 570..579, and 426 is not covered by alarm SMS.
        EXPECT_EQ(CustomSmsCoveredByNotification(e, u), c.covered) << c.code;
    }
}

TEST(NotificationTreeTest, UsedEntriesCountOnceOverAllUsers) {
    ModuleConfiguration cfg = NewConfiguration();
    cfg.users[0].customSms = {1, 2};
    cfg.users[3].customSms = {2, 5};
    // Entries 1, 2 and 5 are in use; entry 2, used by two users, counts once, giving 3.
    EXPECT_EQ(CustomSmsUsedCount(cfg), 3);
    EXPECT_TRUE(CustomSmsUsedByAnyone(cfg, 5));
    EXPECT_FALSE(CustomSmsUsedByAnyone(cfg, 4));
}

TEST(NotificationTreeTest, NationOfTheLocale) {
    const struct {
        const char* locale;
        int geoId;
    } cases[] = {
        {"lt_LT.UTF-8", 141},
        {"en_GB@euro", 242},
        {"de_DE", 94},
        {"pt_PT.ISO-8859-1", 193},
        {"sk_SK", 143},
        {"en_US.UTF-8", 244},
        {"C", 0},
        {"POSIX", 0},
        {"C.UTF-8", 0},
        {"en", 0},
        {"xx_ZZ", 0},
        {"", 0},
    };
    // The territory after the underscore decides the nation, whether a charset or modifier follows
    // or not. C, POSIX, a bare language, an unknown territory and an empty name all give 0.
    for (const auto& c : cases) EXPECT_EQ(GeoIdOfLocaleName(c.locale), c.geoId) << c.locale;
}

TEST(NotificationTreeTest, EveryNationOfTheShippedApnListIsKnown) {
    // Country codes of APN.txt as shipped, by the territory they belong to.
    const struct {
        const char* territory;
        int geoId;
    } shipped[] = {
        {"LT", 141}, {"LV", 140}, {"EE", 70},  {"PL", 191}, {"DE", 94},  {"GB", 242},
        {"FI", 77},  {"SE", 221}, {"NO", 177}, {"DK", 61},  {"RU", 203}, {"UA", 241},
        {"BY", 29},  {"CZ", 75},  {"SK", 143}, {"HU", 109}, {"GR", 98},  {"TR", 235},
        {"PT", 193}, {"ES", 217}, {"IT", 118}, {"FR", 84},  {"NL", 176}, {"US", 244},
    };
    // Each territory of the shipped list maps to a nonzero nation id.
    for (const auto& n : shipped) EXPECT_EQ(GeoIdOfTerritory(n.territory), n.geoId) << n.territory;
}

}  // namespace
}  // namespace krd5::config
