/*
 * Turns page actions into changes of the configuration: user numbers with a duplicate check, the
 * two flag bytes of a user to and from the notification tree's item ids, the custom SMS limit,
 * "SMS backup" checks, write plans for buttons that write at once, and the output masks of the
 * remote-control entries. CheckedNotificationItems and StoreNotificationItems read the same
 * kFlags1Items/kFlags2Items tables, so a bit and its item map the same way in both directions.
 * Functions that take a row return with no change, or with an empty plan, when the row is out of
 * range.
 */
#include "config/page_actions.h"

#include <algorithm>

#include "config/module_texts.h"
#include "config/page_rules.h"
#include "link/payloads.h"
#include "link/requests.h"

namespace krd5::config {

namespace {
// Value given to the Pause step that DeleteRegisteredUserPlan places between the delete request
// and the end of exchange.
constexpr int kPause10 = 10;
// Registered rows 0..4 go to kTcpUserRecord, and later rows go to kTcpUser2Record at row minus 5;
// for example, row 7 is written as index 2.
constexpr int kTcpUserRows = 5;

// A phone number keeps its digits, cut to what the module holds; any code-page table will do for
// digits.
std::string PhoneDigits(std::string_view typed) {
    return EnterTextUtf8(TextField::UserPhone, typed, 0).bytes;
}
}  // namespace

// The duplicate test compares the reduced digits, so two typings that reduce to the same digits
// clash. An empty result skips the test, so any number of rows may be empty. On a clash the phrase
// number is returned and the row keeps its old number.
std::optional<int> SetUserPhone(ModuleConfiguration& cfg, int row, std::string_view typed) {
    if (row < 0 || row >= kUserCount) return std::nullopt;
    std::string phone = PhoneDigits(typed);
    if (!phone.empty())
        for (int i = 0; i < kUserCount; ++i)
            if (i != row && cfg.users[i].phone == phone) return kPhraseDuplicatePhone;
    cfg.users[row].phone = phone;
    return std::nullopt;
}

// Rules run in order: Mandatory Call first clears Call on Alarm; SMS backup then clears both call
// bits, periodic test and forwarding; without backup, Prohibit control is cleared.
// Arm-on-short-call is cleared in every case.
void ApplyNotificationRules(UserRecord& u) {
    using namespace userbits;
    if (u.flags1 & kMandatoryCall) u.flags1 &= static_cast<std::uint8_t>(~kCallOnAlarm);
    if (u.flags2 & kSmsBackup) {
        u.flags1 &= static_cast<std::uint8_t>(~(kCallOnAlarm | kMandatoryCall | kPeriodicTest));
        u.flags2 &= static_cast<std::uint8_t>(~kForwardUnknownSms);
    } else {
        u.flags2 &= static_cast<std::uint8_t>(~kProhibitControl);
    }
    u.flags2 &= static_cast<std::uint8_t>(~kArmOnShortCall);
}

namespace {
// Tree item id of each bit: flags1 bits 0..7, then flags2 bits 0..7; 0 = no item.
constexpr int kFlags1Items[8] = {7, 8, 5, 0 /* Android: radio item 2 */, 6, 12, 4, 11};
constexpr int kFlags2Items[8] = {10, 9, 17, 0 /* no row */, 20, 21, 0 /* iPhone: radio item 3 */,
                                 18};
constexpr int kItemSimplePhone = 1, kItemAndroid = 2, kItemIPhone = 3, kItemFirstInterval = 13;
}  // namespace

// The phone-type item always comes first. Bits whose table entry is 0 add nothing. The interval
// item is always added, even with the periodic test unchecked: the days are clamped to 1..4 and
// mapped to items 13..16, so 0 days gives 13 and 7 days gives 16. The list is returned sorted.
std::vector<int> CheckedNotificationItems(const UserRecord& u, int testIntervalDays) {
    std::vector<int> items;
    // The phone type: simple, then iPhone, then Android; the last one set wins.
    int phone = kItemSimplePhone;
    if (u.flags2 & userbits::kIPhone) phone = kItemIPhone;
    if (u.flags1 & userbits::kAndroid) phone = kItemAndroid;
    items.push_back(phone);
    for (int b = 0; b < 8; ++b) {
        // For example, flags1 bit 2 set adds item 5 (Call on Alarm). Bit 3, which is Android, is
        // skipped here because the phone item above already covers it.
        if ((u.flags1 & (1u << b)) && kFlags1Items[b]) items.push_back(kFlags1Items[b]);
        if ((u.flags2 & (1u << b)) && kFlags2Items[b]) items.push_back(kFlags2Items[b]);
    }
    items.push_back(kItemFirstInterval + std::clamp(testIntervalDays, 1, 4) - 1);
    std::sort(items.begin(), items.end());
    return items;
}

// With a number, both bytes are rebuilt from zero, so bits with no table item end up 0. Interval
// items 13..16 and the simple-phone item set no bit. Android wins when both phone types are
// listed. The custom SMS list is kept unless the number is empty.
void StoreNotificationItems(UserRecord& u, const std::vector<int>& checked) {
    if (u.phone.empty()) {
        NormaliseUser(u);
        return;
    }
    auto has = [&](int item) {
        return std::find(checked.begin(), checked.end(), item) != checked.end();
    };
    std::uint8_t f1 = 0, f2 = 0;
    for (int b = 0; b < 8; ++b) {
        if (kFlags1Items[b] && has(kFlags1Items[b])) f1 = static_cast<std::uint8_t>(f1 | (1u << b));
        if (kFlags2Items[b] && has(kFlags2Items[b])) f2 = static_cast<std::uint8_t>(f2 | (1u << b));
    }
    if (has(kItemAndroid))
        f1 |= userbits::kAndroid;
    else if (has(kItemIPhone))
        f2 |= userbits::kIPhone;
    u.flags1 = f1;
    u.flags2 = f2;
}

// Counts distinct entries over every user, whether or not they have a number. An entry already in
// use is always allowed; a new one is allowed only while fewer than kCustomSmsCount distinct
// entries exist.
bool CanCheckCustomSms(const ModuleConfiguration& cfg, int entry) {
    std::vector<int> used;
    for (const UserRecord& u : cfg.users)
        for (int e : u.customSms)
            if (std::find(used.begin(), used.end(), e) == used.end()) used.push_back(e);
    if (std::find(used.begin(), used.end(), entry) != used.end()) return true;
    return used.size() < static_cast<std::size_t>(kCustomSmsCount);
}

// Gives false for a bad row or a user without backup. Otherwise it warns when none of the six
// event bits is set, or when channel 1 is unused.
bool SmsBackupWarning(const ModuleConfiguration& cfg, int user) {
    using namespace userbits;
    if (user < 0 || user >= kUserCount) return false;
    const UserRecord& u = cfg.users[user];
    if (!(u.flags2 & kSmsBackup)) return false;
    bool events = (u.flags1 & (kAlarmSms | kArmingSms | kDisarmingSms | kTroubleSms)) ||
                  (u.flags2 & (kPgmStateReports | kBypassReports));
    return !events || !cfg.connection.Channel1Used();
}

std::string SmsBackupNumbers(const ModuleConfiguration& cfg) {
    std::string out;
    for (const UserRecord& u : cfg.users) {
        // Users with the backup bit but an empty number are skipped, so the result can be empty.
        if (u.phone.empty() || !(u.flags2 & userbits::kSmsBackup)) continue;
        if (!out.empty()) out += ", ";
        out += u.phone;
    }
    return out;
}

// The user's number and both flag bytes are cleared in cfg before the plan is returned, so the
// configuration changes even if the plan never runs. Requests follow in a fixed order: the number
// record, the additional record, then end of exchange.
WritePlan ClearUserPlan(ModuleConfiguration& cfg, int row) {
    WritePlan plan;
    plan.verifyingRead = false;
    if (row < 0 || row >= kUserCount) return plan;
    UserRecord& u = cfg.users[row];
    u.phone.clear();
    u.flags1 = 0;
    u.flags2 = 0;
    auto add = [&](tduomenys r) {
        plan.steps.push_back(PlanStep{PlanStep::Kind::Request, std::move(r), 0});
    };
    add(request::Write(kUserPhoneRecord, {row, 0, ""}));
    add(request::Write(kPhoneAdditionalRecord, {row, 0}));
    add(NewRequest(0x41));  // EndOfExchange
    return plan;
}

// Rows from 5 are written only when firmware is at least 150 "m". On older firmware there is no
// delete request, but the pause, the emptied row and the end of exchange still follow. For
// example, row 6 becomes index 1 of the second record.
WritePlan DeleteRegisteredUserPlan(ModuleConfiguration& cfg, int row, const ConfigContext& ctx) {
    WritePlan plan;
    plan.verifyingRead = false;
    if (row < 0 || row >= kUserCount) return plan;
    auto add = [&](tduomenys r) {
        plan.steps.push_back(PlanStep{PlanStep::Kind::Request, std::move(r), 0});
    };
    if (row < kTcpUserRows)
        add(request::Write(kTcpUserRecord, {row, u""}));
    else if (ctx.link.FirmwareAtLeast(150, "m"))
        add(request::Write(kTcpUser2Record, {row - kTcpUserRows, u""}));
    plan.steps.push_back(PlanStep{PlanStep::Kind::Pause, {}, kPause10});
    cfg.registeredUsers[row].clear();
    add(NewRequest(0x41));  // EndOfExchange
    return plan;
}

// Output 0 gives 0x80, 1 gives 0x40 and 3 gives 0x10. Any other value gives 0, which matches no
// mask and makes a toggle do nothing.
std::uint8_t RemoteOutputBit(int output) {
    return (output >= 0 && output < kOutputCount) ? static_cast<std::uint8_t>(0x80 >> output) : 0;
}

std::vector<int> RemoteEntriesUsingOutput(const ModuleConfiguration& cfg, int output) {
    std::vector<int> out;
    std::uint8_t bit = RemoteOutputBit(output);
    for (int i = 0; i < kPgmPhonesOnModule; ++i)
        if (!cfg.pgmPhones[i].phone.empty() && (cfg.pgmPhones[i].mask & bit)) out.push_back(i);
    return out;
}

// An entry keeps its number while other outputs remain. For example, removing output 0 from mask
// 0xC0 leaves 0x40 with its number, but from 0x80 it leaves 0 and the number is cleared.
void RemoveOutputFromRemoteControl(ModuleConfiguration& cfg, int output) {
    std::uint8_t bit = RemoteOutputBit(output);
    for (int i = 0; i < kPgmPhonesOnModule; ++i) {
        PgmPhoneRecord& r = cfg.pgmPhones[i];
        if (!(r.mask & bit)) continue;
        r.mask &= static_cast<std::uint8_t>(~bit);
        if (r.mask == 0) r.phone.clear();
    }
}

void SetPgmPhone(ModuleConfiguration& cfg, int row, std::string_view typed) {
    if (row < 0 || row >= kPgmPhonesOnModule) return;
    cfg.pgmPhones[row].phone = PhoneDigits(typed);
}

void ToggleRemoteOutput(ModuleConfiguration& cfg, int row, int output) {
    if (row < 0 || row >= kPgmPhonesOnModule || cfg.pgmPhones[row].phone.empty()) return;
    // Only bits 0x80 and 0x40 can be flipped here. XOR makes a second call undo the first.
    if (output != 0 && output != 1) return;  // the page edits outputs 1 and 2 only
    cfg.pgmPhones[row].mask ^= RemoteOutputBit(output);
}

}  // namespace krd5::config
