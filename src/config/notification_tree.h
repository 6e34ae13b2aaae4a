#pragma once
// The notifications of one user as the Users page shows them: which rows of the tree are shown
// and enabled for a set of checked items, the custom Contact ID SMS categories, the entries'
// texts, the phone-picture marks and the example hints. Pure functions of the configuration.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_context.h"
#include "config/module_configuration.h"

namespace krd5::config {

// Item ids of the notifications tree.
namespace notify {
inline constexpr int kSimplePhone = 1, kAndroid = 2, kIPhone = 3;
inline constexpr int kAlarmSms = 4, kCallOnAlarm = 5, kMandatoryCall = 6;
inline constexpr int kArmingSms = 7, kDisarmingSms = 8, kPgmStateReports = 9, kBypassReports = 10;
inline constexpr int kTroubleSms = 11, kPeriodicTest = 12, kFirstInterval = 13, kLastInterval = 16;
inline constexpr int kForwardUnknownSms = 17, kPush = 18, kArmOnShortCall = 19, kSmsBackup = 20;
inline constexpr int kProhibitControl = 21;
inline constexpr int kCustomSmsGroup = 22, kCustomSmsCategory = 23, kCustomSmsEntry = 24;
inline constexpr int kLastItem = 24;
}  // namespace notify

// Rows of the standard items 1..21 (index = item id; 0 unused).
struct NotificationRows {
    std::array<bool, notify::kProhibitControl + 1> visible{};
    std::array<bool, notify::kProhibitControl + 1> enabled{};
};

// The dependency rules applied to checked items: "Mandatory Call" unchecks "Call on Alarm";
// "SMS backup" unchecks the call, periodic test and forwarding items; without it "Prohibit
// module control" is unchecked. Interval and phone-type items stay as they are.
std::vector<int> ApplyNotificationRulesToItems(const std::vector<int>& checked);
// Which rows show: a basic module has no "Call on Alarm" / "Mandatory Call"; the interval items
// only under a checked "Periodic SMS test"; "SMS backup" hides the call, periodic test and
// forwarding rows and shows "Prohibit module control". "Call on Alarm" is disabled while
// "Mandatory Call" is checked. Item 19 has no row.
NotificationRows NotificationRowsFor(const std::vector<int>& checked, bool basicModule);

// The rows "SMS backup" needs an event notification from (bold in the warning).
inline constexpr std::array<int, 6> kSmsBackupEventItems = {
    notify::kAlarmSms,        notify::kArmingSms,     notify::kDisarmingSms,
    notify::kPgmStateReports, notify::kBypassReports, notify::kTroubleSms};

// ---------------------------------------------------------------- custom Contact ID SMS

// The category phrase of an event code (318..345); 0 when the entry is not shown (code below
// 100, from 20 000 on, or -1).
int CustomSmsCategoryPhrase(int code);

struct CustomSmsCategory {
    int phrase = 0;
    std::vector<int> entries;  // indexes into the custom SMS list, in file order
};
// The categories in range order holding the list's entries; empty categories are left out.
std::vector<CustomSmsCategory> CustomSmsCategories(const std::vector<TCustomCIDSMS>& list);

// An entry's row: "E" (event) or "R" (restore), the code, " - " and the description.
std::u16string CustomSmsRowText(const TCustomCIDSMS& entry, const PhraseSource& phrases);
// An entry whose code a checked standard notification of the user already reports.
bool CustomSmsCoveredByNotification(const TCustomCIDSMS& entry, const UserRecord& user);
// The example of an entry's hint: the first item name of the first parameter's kind, the
// description and the first item name of the second parameter's kind, separated by blanks.
std::u16string CustomSmsExample(const TCustomCIDSMS& entry, const AlarmPanelNames& names,
                                const PhraseSource& phrases);
// Whether any user has the entry, and how many distinct entries the users have.
bool CustomSmsUsedByAnyone(const ModuleConfiguration& cfg, int entry);
int CustomSmsUsedCount(const ModuleConfiguration& cfg);

// ---------------------------------------------------------------- the user's nation

// The Windows nation identifier of a two-letter territory code ("LT" -> 141); 0 when unknown.
int GeoIdOfTerritory(std::string_view territory);
// The nation of a POSIX locale name ("lt_LT.UTF-8", "en_GB@euro"); 0 for "C", "POSIX", a name
// without a territory or a territory not in the table.
int GeoIdOfLocaleName(std::string_view locale);

}  // namespace krd5::config
