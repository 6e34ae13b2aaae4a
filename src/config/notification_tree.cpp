/*
 * Works out which notification items, rows and custom Contact ID SMS entries apply to a user, and
 * maps territories and locale names to Windows nation identifiers. The notification functions
 * apply the same dependencies twice, once to the stored item list and once to the rows' visibility
 * and enablement. The custom SMS part sorts entries into categories by code range through one
 * table of upper bounds, builds their row and example texts, and counts which entries users
 * reference.
 */
#include "config/notification_tree.h"

#include <algorithm>
#include <cctype>

#include "config/page_rules.h"

namespace krd5::config {

namespace {
bool Has(const std::vector<int>& items, int id) {
    return std::find(items.begin(), items.end(), id) != items.end();
}
void Remove(std::vector<int>& items, int id) {
    items.erase(std::remove(items.begin(), items.end(), id), items.end());
}
}  // namespace

// The order matters: a mandatory call drops the call on alarm first, then SMS backup drops four
// items, while without SMS backup the prohibit-control item goes; arm on short call is always
// removed.
std::vector<int> ApplyNotificationRulesToItems(const std::vector<int>& checked) {
    using namespace notify;
    std::vector<int> out = checked;
    if (Has(out, kMandatoryCall)) Remove(out, kCallOnAlarm);
    if (Has(out, kSmsBackup)) {
        for (int id : {kCallOnAlarm, kMandatoryCall, kPeriodicTest, kForwardUnknownSms})
            Remove(out, id);
    } else {
        Remove(out, kProhibitControl);
    }
    Remove(out, kArmOnShortCall);
    return out;
}

NotificationRows NotificationRowsFor(const std::vector<int>& checked, bool basicModule) {
    using namespace notify;
    NotificationRows rows;
    rows.visible.fill(true);
    rows.enabled.fill(true);
    // Row 0 is never shown.
    rows.visible[0] = false;
    rows.visible[kArmOnShortCall] = false;
    const bool backup = Has(checked, kSmsBackup);
    if (backup)
        for (int id : {kCallOnAlarm, kMandatoryCall, kPeriodicTest, kForwardUnknownSms})
            rows.visible[id] = false;
    rows.visible[kProhibitControl] = backup;
    if (basicModule) rows.visible[kCallOnAlarm] = rows.visible[kMandatoryCall] = false;
    // Interval rows show only while the periodic test row is shown and that item is checked, so
    // SMS backup or a basic module hides them too.
    const bool intervals = rows.visible[kPeriodicTest] && Has(checked, kPeriodicTest);
    for (int id = kFirstInterval; id <= kLastInterval; ++id) rows.visible[id] = intervals;
    // The call-on-alarm row stays visible but is disabled while the mandatory call is checked.
    rows.enabled[kCallOnAlarm] = !Has(checked, kMandatoryCall);
    return rows;
}

// ---------------------------------------------------------------- custom Contact ID SMS

namespace {
// Upper bounds (excluded) of the categories; the first starts at 100. Category i has phrase
// 318 + i.
constexpr int kCategoryLowest = 100;
constexpr int kCategoryUpper[] = {110, 120, 130, 140, 150, 200, 300, 320,  330, 350,
                                  370, 380, 400, 411, 421, 501, 520, 531,  551, 570,
                                  601, 621, 630, 641, 651, 900, 999, 20000};
constexpr int kFirstCategoryPhrase = 318;
}  // namespace

// Returns the phrase of the first category whose bound exceeds the code: 305 passes 300 and stops
// at 320, index 7, giving phrase 325; a code below 100 or at 20000 or more gives 0.
int CustomSmsCategoryPhrase(int code) {
    if (code < kCategoryLowest) return 0;
    for (std::size_t i = 0; i < std::size(kCategoryUpper); ++i)
        if (code < kCategoryUpper[i]) return kFirstCategoryPhrase + static_cast<int>(i);
    return 0;
}

// Categories come in table order, each with the indices of its entries in list order; a category
// with no entries is left out, and so is an entry whose code falls in no category.
std::vector<CustomSmsCategory> CustomSmsCategories(const std::vector<TCustomCIDSMS>& list) {
    std::vector<CustomSmsCategory> out;
    for (std::size_t c = 0; c < std::size(kCategoryUpper); ++c) {
        CustomSmsCategory category{kFirstCategoryPhrase + static_cast<int>(c), {}};
        for (std::size_t i = 0; i < list.size(); ++i)
            if (CustomSmsCategoryPhrase(list[i].code) == category.phrase)
                category.entries.push_back(static_cast<int>(i));
        if (!category.entries.empty()) out.push_back(std::move(category));
    }
    return out;
}

std::u16string CustomSmsRowText(const TCustomCIDSMS& entry, const PhraseSource& phrases) {
    // Example: a restore with code 401 begins "R401 - ", followed by the description.
    std::u16string text = entry.restore ? u"R" : u"E";
    for (char c : std::to_string(entry.code)) text.push_back(static_cast<char16_t>(c));
    text += u" - ";
    text += CustomSmsDescription(entry, phrases);
    return text;
}

bool CustomSmsCoveredByNotification(const TCustomCIDSMS& e, const UserRecord& u) {
    using namespace userbits;
    const int c = e.code;
    auto on1 = [&](std::uint8_t bit) { return (u.flags1 & bit) != 0; };
    auto on2 = [&](std::uint8_t bit) { return (u.flags2 & bit) != 0; };
    // Each code range counts as covered only when the matching notification bit is on; codes 400
    // to 409 and 441 depend on restore, an arming bit for the event and a disarming bit for the
    // restore.
    if (((c >= 100 && c <= 299) || c == 344 || c == 461) && on1(kAlarmSms)) return true;
    if ((c >= 400 && c <= 409) || c == 441) {
        if (!e.restore && on1(kArmingSms)) return true;
        if (e.restore && on1(kDisarmingSms)) return true;
    }
    if ((c == 301 || c == 302 || c == 309 || c == 311 || c == 350 || c == 351) && on1(kTroubleSms))
        return true;
    if (c == 426 && on2(kPgmStateReports)) return true;
    if (c >= 570 && c <= 579 && on2(kBypassReports)) return true;
    return false;
}

std::u16string CustomSmsExample(const TCustomCIDSMS& entry, const AlarmPanelNames& names,
                                const PhraseSource& phrases) {
    std::u16string out;
    // Empty parts are skipped, so the parts are joined by single blanks with none at the ends.
    auto add = [&](const std::u16string& part) {
        if (part.empty()) return;
        if (!out.empty()) out += u' ';
        out += part;
    };
    auto firstName = [&](int kind) -> std::u16string {
        // Kinds are 1-based; a kind out of range, or one whose name list is empty, adds nothing.
        if (kind < 1 || kind > kItemCategoryCount) return {};
        if (names.names[static_cast<std::size_t>(kind - 1)].empty()) return {};
        return phrases.AnsiToWide(names.Name(kind, 0));
    };
    add(firstName(entry.firstKind));
    add(CustomSmsDescription(entry, phrases));
    add(firstName(entry.secondKind));
    return out;
}

bool CustomSmsUsedByAnyone(const ModuleConfiguration& cfg, int entry) {
    return std::any_of(cfg.users.begin(), cfg.users.end(),
                       [&](const UserRecord& u) { return Has(u.customSms, entry); });
}

int CustomSmsUsedCount(const ModuleConfiguration& cfg) {
    // Distinct entry indices across all users: an entry chosen by three users counts once.
    std::vector<int> used;
    for (const UserRecord& u : cfg.users)
        for (int e : u.customSms)
            if (!Has(used, e)) used.push_back(e);
    return static_cast<int>(used.size());
}

// ---------------------------------------------------------------- the user's nation

namespace {
struct Nation {
    const char* territory;
    int geoId;
};
// Windows nation identifiers (GEOID) of the territories our data files name, and neighbours.
constexpr Nation kNations[] = {
    {"AT", 14},  {"AU", 12},  {"BE", 21},  {"BG", 35},  {"BY", 29},  {"CA", 39},  {"CH", 223},
    {"CZ", 75},  {"DE", 94},  {"DK", 61},  {"EE", 70},  {"ES", 217}, {"FI", 77},  {"FR", 84},
    {"GB", 242}, {"GR", 98},  {"HR", 108}, {"HU", 109}, {"IE", 68},  {"IT", 118}, {"LT", 141},
    {"LV", 140}, {"NL", 176}, {"NO", 177}, {"PL", 191}, {"PT", 193}, {"RO", 200}, {"RU", 203},
    {"SE", 221}, {"SI", 212}, {"SK", 143}, {"TR", 235}, {"UA", 241}, {"US", 244},
};
}  // namespace

int GeoIdOfTerritory(std::string_view territory) {
    // Anything but two characters gives 0, as does a territory missing from the table; case is
    // ignored.
    if (territory.size() != 2) return 0;
    const char code[3] = {static_cast<char>(std::toupper(static_cast<unsigned char>(territory[0]))),
                          static_cast<char>(std::toupper(static_cast<unsigned char>(territory[1]))),
                          0};
    for (const Nation& n : kNations)
        if (std::string_view(n.territory) == code) return n.geoId;
    return 0;
}

int GeoIdOfLocaleName(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const std::size_t end = locale.find_first_of(".@");
    if (end != std::string_view::npos) locale = locale.substr(0, end);
    const std::size_t sep = locale.find_first_of("_-");
    // A language alone, such as "en", gives 0; so does "sr-Latn-RS", since the part after the
    // first separator is not two characters.
    if (sep == std::string_view::npos) return 0;
    return GeoIdOfTerritory(locale.substr(sep + 1));
}

}  // namespace krd5::config
