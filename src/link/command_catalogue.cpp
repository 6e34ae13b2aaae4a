// Every request of the module: its code and where its parameters sit in the 63-byte request.
// Positions count from the command code at byte 0.

#include <ctime>
#include <map>

#include "link/command_codes.h"
#include "link/tkrd2.h"

namespace krd5 {

namespace {

// Payload length of each record as it is recorded into a template (and as the matching read
// delivers it). 0 = known, never recorded.
const std::map<std::uint8_t, std::size_t>& TemplateLengths() {
    static const std::map<std::uint8_t, std::size_t> table = {
        {128, 50}, {129, 50}, {130, 32}, {131, 32}, {132, 4},  {133, 50}, {134, 50}, {135, 0},
        {136, 5},  {137, 16}, {138, 4},  {139, 17}, {140, 4},  {141, 17}, {142, 0},  {143, 11},
        {144, 18}, {145, 17}, {146, 4},  {147, 51}, {148, 4},  {149, 16}, {150, 51}, {151, 0},
        {152, 8},  {153, 2},  {154, 2},  {155, 4},  {156, 17}, {157, 9},  {158, 2},  {159, 16},
        {160, 0},  {69, 0},   {162, 2},  {165, 8},  {167, 0},  {168, 2},  {169, 8},  {170, 59},
        {171, 8},  {172, 51}, {173, 2},  {174, 1},  {175, 61}, {176, 5},  {177, 59},
    };
    return table;
}

std::uint8_t U8Of(int v) {
    return static_cast<std::uint8_t>(v);
}

// ---- Request layouts ----
inline constexpr std::size_t kArg1 = 1;  // first byte after the code
inline constexpr std::size_t kArg2 = 2;

// Single texts at byte 1.
inline constexpr std::size_t kConnectionStringWidth = 50;
inline constexpr std::size_t kApnWidth = 50;
inline constexpr std::size_t kApnUserNameWidth = 32;
inline constexpr std::size_t kApnPasswordWidth = 32;
inline constexpr std::size_t kUsbPasswordWidth = 16;
inline constexpr std::size_t kOwnerNameWidth = 16;
inline constexpr std::size_t kSimPinWidth = 8;
inline constexpr std::size_t kUnlockWidth = 16;
// 32-bit registers at byte 1.
inline constexpr std::size_t kRegisterPos = 1;
// Account: 1 index; 2-5 DigitsZ 4.
inline constexpr std::size_t kAccountIndexPos = 1, kAccountDigitsPos = 2, kAccountDigitsWidth = 4;
// User phone: 1 index; 2 control; 3-17 TextSP 15.
inline constexpr std::size_t kPhoneIndexPos = 1, kPhoneControlPos = 2, kPhoneTextPos = 3,
                             kPhoneWidth = 15;
// SMS phrase: 1 index; 2-17 TextSP 16.
inline constexpr std::size_t kPhraseIndexPos = 1, kPhraseTextPos = 2, kPhraseWidth = 16;
// Help text part: 1 index; 2-48 TextSP 47.
inline constexpr std::size_t kHelpIndexPos = 1, kHelpTextPos = 2, kHelpWidth = 47;
// Input setting: 1 index; 2 flags; 3 max violations; 4 sensitivity / 100; 5-6 U16BE seconds;
// 7-11 Contact ID event.
inline constexpr std::size_t kInputIndexPos = 1, kInputFlagsPos = 2, kInputMaxViolationsPos = 3,
                             kInputSensitivityPos = 4, kInputNoReactionPos = 5, kInputEventPos = 7,
                             kInputEventLength = 5;
inline constexpr int kSensitivityUnitMs = 100;
// Item name: 1 category; 2 number; 3-18 TextSP 16.
inline constexpr std::size_t kItemCategoryPos = 1, kItemNumberPos = 2, kItemTextPos = 3,
                             kItemWidth = 16;
// Output-control phone: 1 index; 2 outputs mask; 3-17 TextSP 15.
inline constexpr std::size_t kPgmIndexPos = 1, kPgmMaskPos = 2, kPgmTextPos = 3, kPgmWidth = 15;
// Output setting: 1 index; 2 flags; 3-4 U16BE duration.
inline constexpr std::size_t kOutputIndexPos = 1, kOutputFlagsPos = 2, kOutputDurationPos = 3;
// Input SMS text and additional SMS text: 1 index; 2-51 TextSP 50.
inline constexpr std::size_t kSmsTextIndexPos = 1, kSmsTextPos = 2, kSmsTextWidth = 50;
// Access PIN: 1-4 NibblesF 8 as U32BE.
inline constexpr std::size_t kAccessPinPos = 1;
inline constexpr unsigned kAccessPinDigits = 8;
// SMS backup phone: 1 enabled flag; 2-16 TextSP 15.
inline constexpr std::size_t kBackupFlagPos = 1, kBackupTextPos = 2, kBackupWidth = 15;
// Heartbeat: 1 bits 0-3 first hex digit, bit 7 enabled; 2 the other two digits.
inline constexpr std::size_t kHeartbeatHighPos = 1, kHeartbeatLowPos = 2;
inline constexpr std::uint8_t kHeartbeatEnabledBit = 0x80;
inline constexpr std::uint8_t kHeartbeatHighMask = 0x0F;
// Second control byte of a user phone: 1 index; 2 byte.
inline constexpr std::size_t kAdditionalIndexPos = 1, kAdditionalControlPos = 2;
// AES key: 1 index; 2-17 TextNUL 16.
inline constexpr std::size_t kAesIndexPos = 1, kAesKeyPos = 2, kAesKeyWidth = 16;
// Zone voice index: 1-9 the record (zone, eight phrase bytes).
inline constexpr std::size_t kZoneVoicePos = 1, kZoneVoiceLength = 9;
// Kiss-off: 1-2 U16BE.
inline constexpr std::size_t kKissOffPos = 1;
// Alarm-server settings: 1.. at most 62 bytes.
inline constexpr std::size_t kAlarmSettingsPos = 1, kAlarmSettingsMax = 62;
// Magellan PC password: 1-2 NibblesA 4 as U16BE.
inline constexpr std::size_t kMagellanPos = 1;
inline constexpr unsigned kMagellanDigits = 4;
// DSC bitmaps at byte 1, sent only when the full bitmap is given.
inline constexpr std::size_t kDscPos = 1;
inline constexpr std::size_t kDscUsersLength = 8, kDscModulesLength = 2, kDscZonesLength = 8,
                             kDscPgmsLength = 2, kDscPartitionsLength = 1;
// Remote-application user: 1 index 0..4 (0 for larger values); 2-9 zero; 10-37 UTF-16 BE name.
inline constexpr std::size_t kTcpUserIndexPos = 1, kTcpUserNamePos = 10, kTcpUserNameChars = 14;
inline constexpr int kTcpUserMaxIndex = 4;
// Selected network: 1 zero; 2-8 TextNUL 7.
inline constexpr std::size_t kNetworkCodePos = 2, kNetworkCodeWidth = 7;
// UTF-16 phrase: 1 index; 2-51 WideBE 25.
inline constexpr std::size_t kWidePhraseIndexPos = 1, kWidePhraseTextPos = 2, kWidePhraseChars = 25;
// Custom Contact ID SMS: 1 index; 2-61 up to 60 bytes.
inline constexpr std::size_t kCustomSmsIndexPos = 1, kCustomSmsBodyPos = 2, kCustomSmsBodyMax = 60;
// Custom SMS phone mask: 1 index; 2-5 U32LE (the little-endian field).
inline constexpr std::size_t kCustomMaskIndexPos = 1, kCustomMaskPos = 2;
// Commands with one byte.
inline constexpr std::size_t kCommandArgPos = 1;

tduomenys Prefix(const tduomenys& bytes, std::size_t n) {
    return tduomenys(bytes.begin(),
                     bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

}  // namespace

std::optional<std::size_t> TemplateLength(std::uint8_t code) {
    const auto& table = TemplateLengths();
    auto it = table.find(code);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// ---- Writes ----

TKRD2::Ticket TKRD2::WriteConnectionString1(const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteConnectionString1);
    PutText(r, kArg1, TextSP(text, kConnectionStringWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteApn(const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteApn);
    PutText(r, kArg1, TextSP(text, kApnWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteApnUserName(const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteApnUserName);
    PutText(r, kArg1, TextSP(text, kApnUserNameWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteApnPassword(const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteApnPassword);
    PutText(r, kArg1, TextSP(text, kApnPasswordWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteTCPCR(std::uint32_t value) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteTCPCR);
    PutU32BE(r, kRegisterPos, value);
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteConnectionString2(const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteConnectionString2);
    PutText(r, kArg1, TextSP(text, kConnectionStringWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteUsbPassword(const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteUsbPassword);
    PutText(r, kArg1, TextSP(text, kUsbPasswordWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteAccount(int index, const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteAccount);
    PutU8(r, kAccountIndexPos, U8Of(index));
    PutText(r, kAccountDigitsPos, DigitsZ(text, kAccountDigitsWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteOwnerName(const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteOwnerName);
    PutText(r, kArg1, TextSP(text, kOwnerNameWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteKRD2CR(std::uint32_t value) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteKRD2CR);
    PutU32BE(r, kRegisterPos, value);
    return Send(r);
}

TKRD2::Ticket TKRD2::WritePhoneNumber(int index, std::uint8_t control, const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWritePhoneNumber);
    PutU8(r, kPhoneIndexPos, U8Of(index));
    PutU8(r, kPhoneControlPos, control);
    PutText(r, kPhoneTextPos, TextSP(text, kPhoneWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteSMSPSTNCR(std::uint32_t value) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteSMSPSTNCR);
    PutU32BE(r, kRegisterPos, value);
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteSmsPhrase(int index, const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteSmsPhrase);
    PutU8(r, kPhraseIndexPos, U8Of(index));
    PutText(r, kPhraseTextPos, TextSP(text, kPhraseWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteHelpText(int index, const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteHelpText);
    PutU8(r, kHelpIndexPos, U8Of(index));
    PutText(r, kHelpTextPos, TextSP(text, kHelpWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteInputSetting(int index, std::uint8_t flags, std::uint8_t maxViolations,
                                       int sensitivityMs, std::uint16_t noReactionSeconds,
                                       const tduomenys& event) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteInputSetting);
    PutU8(r, kInputIndexPos, U8Of(index));
    PutU8(r, kInputFlagsPos, flags);
    PutU8(r, kInputMaxViolationsPos, maxViolations);
    PutU8(r, kInputSensitivityPos, U8Of(sensitivityMs / kSensitivityUnitMs));
    PutU16BE(r, kInputNoReactionPos, noReactionSeconds);
    PutBytes(r, kInputEventPos, Prefix(event, kInputEventLength));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteItemName(int category, int number, const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteItemName);
    PutU8(r, kItemCategoryPos, U8Of(category));
    PutU8(r, kItemNumberPos, U8Of(number));
    PutText(r, kItemTextPos, TextSP(text, kItemWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WritePgmPhoneNumber(int index, std::uint8_t mask, const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWritePgmPhoneNumber);
    PutU8(r, kPgmIndexPos, U8Of(index));
    PutU8(r, kPgmMaskPos, mask);
    PutText(r, kPgmTextPos, TextSP(text, kPgmWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteOutputSetting(int index, std::uint8_t flags, std::uint16_t duration) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteOutputSetting);
    PutU8(r, kOutputIndexPos, U8Of(index));
    PutU8(r, kOutputFlagsPos, flags);
    PutU16BE(r, kOutputDurationPos, duration);
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteInputSmsText(int index, const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteInputSmsText);
    PutU8(r, kSmsTextIndexPos, U8Of(index));
    PutText(r, kSmsTextPos, TextSP(text, kSmsTextWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteAccessPin(const std::string& digits) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteAccessPin);
    PutU32BE(r, kAccessPinPos, PackNibblesF(digits, kAccessPinDigits));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteSmsBackupPhoneNumber(std::uint8_t flag, const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteSmsBackupPhoneNumber);
    PutU8(r, kBackupFlagPos, flag);
    PutText(r, kBackupTextPos, TextSP(text, kBackupWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteAdditionalSmsText(int index, const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteAdditionalSmsText);
    PutU8(r, kSmsTextIndexPos, U8Of(index));
    PutText(r, kSmsTextPos, TextSP(text, kSmsTextWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteSimPin(const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteSimPin);
    PutText(r, kArg1, TextSP(text, kSimPinWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteHeartBeatEventId(bool enabled, std::uint16_t value) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteHeartBeatEventId);
    std::uint8_t high = static_cast<std::uint8_t>((value >> 8) & kHeartbeatHighMask);
    if (enabled) high |= kHeartbeatEnabledBit;
    PutU8(r, kHeartbeatHighPos, high);
    PutU8(r, kHeartbeatLowPos, static_cast<std::uint8_t>(value & 0xFF));
    return Send(r);
}

TKRD2::Ticket TKRD2::WritePhoneNumberAdditionalCR(int index, std::uint8_t control) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWritePhoneNumberAdditionalCR);
    PutU8(r, kAdditionalIndexPos, U8Of(index));
    PutU8(r, kAdditionalControlPos, control);
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteCPCR(std::uint32_t value) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteCPCR);
    PutU32BE(r, kRegisterPos, value);
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteAes128Key(int index, const std::string& key) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteAes128Key);
    PutU8(r, kAesIndexPos, U8Of(index));
    PutText(r, kAesKeyPos, TextNUL(key, kAesKeyWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteZoneVoiceIndex(const tduomenys& record) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteZoneVoiceIndex);
    PutBytes(r, kZoneVoicePos, Prefix(record, kZoneVoiceLength));
    return Send(r);
}

TKRD2::Ticket TKRD2::WritePstnKissOff(std::uint16_t value) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWritePstnKissOff);
    PutU16BE(r, kKissOffPos, value);
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteAlarmSettings(const tduomenys& bytes) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteAlarmSettings);
    PutBytes(r, kAlarmSettingsPos, Prefix(bytes, kAlarmSettingsMax));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteMagellanPcPassword(const std::string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteMagellanPcPassword);
    PutU16BE(r, kMagellanPos, static_cast<std::uint16_t>(PackNibblesA(text, kMagellanDigits)));
    return Send(r);
}

namespace {
// A DSC bitmap goes out only when the whole bitmap is given.
bool DscBitmapRequest(tduomenys& r, const tduomenys& bytes, std::size_t length) {
    if (bytes.size() < length) return false;
    PutBytes(r, kDscPos, Prefix(bytes, length));
    return true;
}

void PutTcpUser(tduomenys& r, int index, const std::u16string& name) {
    PutU8(r, kTcpUserIndexPos, index >= 0 && index <= kTcpUserMaxIndex ? U8Of(index) : 0);
    PutBytes(r, kTcpUserNamePos, WideBE(name, kTcpUserNameChars));
}
}  // namespace

TKRD2::Ticket TKRD2::WriteDscUsedUsers(const tduomenys& bytes) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteDscUsedUsers);
    return DscBitmapRequest(r, bytes, kDscUsersLength) ? Send(r) : 0;
}

TKRD2::Ticket TKRD2::WriteDscUsedModules(const tduomenys& bytes) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteDscUsedModules);
    return DscBitmapRequest(r, bytes, kDscModulesLength) ? Send(r) : 0;
}

TKRD2::Ticket TKRD2::WriteDscUsedZones(const tduomenys& bytes) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteDscUsedZones);
    return DscBitmapRequest(r, bytes, kDscZonesLength) ? Send(r) : 0;
}

TKRD2::Ticket TKRD2::WriteDscUsedPgms(const tduomenys& bytes) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteDscUsedPgms);
    return DscBitmapRequest(r, bytes, kDscPgmsLength) ? Send(r) : 0;
}

TKRD2::Ticket TKRD2::WriteDscUsedPartitions(const tduomenys& bytes) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteDscUsedPartitions);
    return DscBitmapRequest(r, bytes, kDscPartitionsLength) ? Send(r) : 0;
}

TKRD2::Ticket TKRD2::WriteTcpUser(int index, const std::u16string& name) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteTcpUser);
    PutTcpUser(r, index, name);
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteTcpUser2(int index, const std::u16string& name) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteTcpUser2);
    PutTcpUser(r, index, name);
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteSelectedNetwork(const std::string& code) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteSelectedNetwork);
    PutText(r, kNetworkCodePos, TextNUL(code, kNetworkCodeWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteUnicodePhrase(int index, const std::u16string& text) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteUnicodePhrase);
    PutU8(r, kWidePhraseIndexPos, U8Of(index));
    PutBytes(r, kWidePhraseTextPos, WideBE(text, kWidePhraseChars));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteCustomCidSms(int index, const tduomenys& bytes) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteCustomCidSms);
    PutU8(r, kCustomSmsIndexPos, U8Of(index));
    PutBytes(r, kCustomSmsBodyPos, Prefix(bytes, kCustomSmsBodyMax));
    return Send(r);
}

TKRD2::Ticket TKRD2::WriteCustomCidSmsPhoneNumberCR(int index, std::uint32_t value) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kWriteCustomCidSmsPhoneNumberCR);
    PutU8(r, kCustomMaskIndexPos, U8Of(index));
    PutU32LE(r, kCustomMaskPos, value);
    return Send(r);
}

// ---- Commands ----

TKRD2::Ticket TKRD2::AlarmServerCommand(std::uint8_t value) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kAlarmServerCommand);
    PutU8(r, kCommandArgPos, value);
    return Send(r);
}

TKRD2::Ticket TKRD2::EndOfExchange() {
    if (!CanSend()) return 0;
    return Send(NewRequest(cmd::kEndOfExchange));
}

TKRD2::Ticket TKRD2::Unlock(const std::string& password) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kUnlock);
    PutText(r, kArg1, TextSP(password, kUnlockWidth));
    return Send(r);
}

TKRD2::Ticket TKRD2::SendHour() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return SendHour(local.tm_hour);
}

TKRD2::Ticket TKRD2::SendHour(int hour) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kSendHour);
    PutU8(r, kCommandArgPos, U8Of(hour));
    return Send(r);
}

TKRD2::Ticket TKRD2::ReadNetworkNames(int page) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kNetworkNames);
    PutU8(r, kCommandArgPos, U8Of(page));
    return Send(r);
}

TKRD2::Ticket TKRD2::StartNetworkScan() {
    if (!CanSend()) return 0;
    return Send(NewRequest(cmd::kStartNetworkScan));
}

TKRD2::Ticket TKRD2::RequestEventLog(std::uint8_t mode) {
    if (!CanSend()) return 0;
    tduomenys r = NewRequest(cmd::kRequestEventLog);
    PutU8(r, kCommandArgPos, mode);
    return Send(r);
}

// ---- Reads with their own method ----

namespace {
tduomenys ReadRequest(std::uint8_t code, int index = 0, int sub = 0) {
    tduomenys r = NewRequest(code);
    PutU8(r, kArg1, U8Of(index));
    PutU8(r, kArg2, U8Of(sub));
    return r;
}
}  // namespace

TKRD2::Ticket TKRD2::ReadConnectionString1() {
    if (!CanSend()) return 0;
    return Send(ReadRequest(cmd::kReadConnectionString1));
}
TKRD2::Ticket TKRD2::ReadUsbPassword() {
    if (!CanSend()) return 0;
    return Send(ReadRequest(cmd::kReadUsbPassword));
}
TKRD2::Ticket TKRD2::ReadSmsPhrase(int index) {
    if (!CanSend()) return 0;
    return Send(ReadRequest(cmd::kReadSmsPhrase, index));
}
TKRD2::Ticket TKRD2::ReadHelpText(int index) {
    if (!CanSend()) return 0;
    return Send(ReadRequest(cmd::kReadHelpText, index));
}
TKRD2::Ticket TKRD2::ReadInputSetting(int index) {
    if (!CanSend()) return 0;
    return Send(ReadRequest(cmd::kReadInputSetting, index));
}
TKRD2::Ticket TKRD2::ReadItemName(int category, int number) {
    if (!CanSend()) return 0;
    return Send(ReadRequest(cmd::kReadItemName, category, number));
}
TKRD2::Ticket TKRD2::ReadPgmPhoneNumber(int index) {
    if (!CanSend()) return 0;
    return Send(ReadRequest(cmd::kReadPgmPhoneNumber, index));
}
TKRD2::Ticket TKRD2::ReadOutputSetting(int index) {
    if (!CanSend()) return 0;
    return Send(ReadRequest(cmd::kReadOutputSetting, index));
}
TKRD2::Ticket TKRD2::ReadAdditionalSmsText(int index) {
    if (!CanSend()) return 0;
    return Send(ReadRequest(cmd::kReadAdditionalSmsText, index));
}
TKRD2::Ticket TKRD2::ReadSelectedNetwork() {
    if (!CanSend()) return 0;
    return Send(ReadRequest(cmd::kReadSelectedNetwork));
}

}  // namespace krd5
