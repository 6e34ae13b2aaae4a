#pragma once
// Edits the pages make to the configuration outside a send: user numbers and notification rules,
// custom SMS limits, the remote-control list, and the small writes some buttons make at once.

#include <optional>
#include <string_view>
#include <vector>

#include "config/config_context.h"
#include "config/module_configuration.h"
#include "config/write_plan.h"

namespace krd5::config {

inline constexpr int kPhraseDuplicatePhone = 81;
inline constexpr int kPhraseOutputInRemoteControl = 109;

// Users page: the typed number reduced to digits and cut to 15. Another row holding the same
// non-empty number refuses the edit with phrase 81 and changes nothing.
std::optional<int> SetUserPhone(ModuleConfiguration& cfg, int row, std::string_view typed);
// The dependency rules of the notifications: "Mandatory Call" unchecks "Call on Alarm"; "SMS
// backup" unchecks the call, periodic test and forwarding notifications; without it "Prohibit
// module control" is unchecked. "Change arm state on short call" has no row and stays clear.
void ApplyNotificationRules(UserRecord& user);
// The notifications tree of the Users page: item ids 1..21 checked for a user ("Load user
// flags"), and the user's two flag bytes from the checked items ("Store user flags"). Items 1-3
// are the phone type (simple, Android, iPhone), 13-16 the common periodic test interval.
std::vector<int> CheckedNotificationItems(const UserRecord& user, int testIntervalDays);
// An empty number stores no flags and no custom SMS entries; item 19 has no row (bit stays 0).
void StoreNotificationItems(UserRecord& user, const std::vector<int>& checkedItems);

// The custom SMS entries in use over all users are at most 20: a further entry that no user has
// yet cannot be checked.
bool CanCheckCustomSms(const ModuleConfiguration& cfg, int entry);
// "SMS backup" with none of the event notifications, or with GPRS channel 1 not used.
bool SmsBackupWarning(const ModuleConfiguration& cfg, int user);
// The numbers of all users with "SMS backup", joined with ", ".
std::string SmsBackupNumbers(const ModuleConfiguration& cfg);

// "Clear selected number": the user is emptied and written at once (0x0B, 0x1A, then 0x41).
WritePlan ClearUserPlan(ModuleConfiguration& cfg, int row);
// Deletes a registered remote-application user (rows 0..9) and empties its row.
WritePlan DeleteRegisteredUserPlan(ModuleConfiguration& cfg, int row, const ConfigContext& ctx);

// Outputs: the output-control entries (with a number) that control an output.
std::vector<int> RemoteEntriesUsingOutput(const ModuleConfiguration& cfg, int output);
// Phrase 109's "Yes": the output's bit leaves every entry; an entry left with no output loses
// its number too.
void RemoveOutputFromRemoteControl(ModuleConfiguration& cfg, int output);
// Output-control page edits: digits only, cut to 15; toggling needs a number.
void SetPgmPhone(ModuleConfiguration& cfg, int row, std::string_view typed);
void ToggleRemoteOutput(ModuleConfiguration& cfg, int row, int output);
std::uint8_t RemoteOutputBit(int output);  // 0x80 output 1 .. 0x10 output 4

}  // namespace krd5::config
