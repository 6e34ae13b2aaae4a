// Every request method of TKRD2: nothing without a module (or a recording), otherwise the
// request the one encoder builds (requests.h) goes to Send.

#include <algorithm>
#include <ctime>

#include "link/command_codes.h"
#include "link/payloads.h"
#include "link/requests.h"
#include "link/tkrd2.h"

namespace krd5 {

namespace {
// Keeps only the low byte of an int, so 300 becomes 44 and -1 becomes 255; the read requests below
// pass their index, category and number through it because each request field holds one byte.
std::uint8_t U8(int v) {
    return static_cast<std::uint8_t>(v);
}
}  // namespace

// ---- Writes and commands ----

TKRD2::Ticket TKRD2::WriteConnectionString1(const std::string& text) {
    // When CanSend is false nothing reaches Send and the caller gets ticket 0, so 0 marks a
    // request that never went out; every request method below follows the same pattern.
    if (!CanSend()) return 0;
    return Send(request::ConnectionString1(text));
}

TKRD2::Ticket TKRD2::WriteApn(const std::string& text) {
    if (!CanSend()) return 0;
    return Send(request::Apn(text));
}

TKRD2::Ticket TKRD2::WriteApnUserName(const std::string& text) {
    if (!CanSend()) return 0;
    return Send(request::ApnUserName(text));
}

TKRD2::Ticket TKRD2::WriteApnPassword(const std::string& text) {
    if (!CanSend()) return 0;
    return Send(request::ApnPassword(text));
}

TKRD2::Ticket TKRD2::WriteTCPCR(std::uint32_t value) {
    if (!CanSend()) return 0;
    // The 32-bit word goes through the generic record writer under kTcpcrRecord; the encoder in
    // requests.h decides its byte layout.
    return Send(request::Write(kTcpcrRecord, value));
}

TKRD2::Ticket TKRD2::WriteConnectionString2(const std::string& text) {
    if (!CanSend()) return 0;
    return Send(request::ConnectionString2(text));
}

TKRD2::Ticket TKRD2::WriteUsbPassword(const std::string& text) {
    if (!CanSend()) return 0;
    return Send(request::UsbPassword(text));
}

TKRD2::Ticket TKRD2::WriteAccount(int index, const std::string& text) {
    if (!CanSend()) return 0;
    // The braced pair is the record's key and its text: index first, then the account text.
    return Send(request::Write(kAccountRecord, {index, text}));
}

TKRD2::Ticket TKRD2::WriteOwnerName(const std::string& text) {
    if (!CanSend()) return 0;
    return Send(request::OwnerName(text));
}

TKRD2::Ticket TKRD2::WriteKRD2CR(std::uint32_t value) {
    if (!CanSend()) return 0;
    return Send(request::Write(kKrd2crRecord, value));
}

TKRD2::Ticket TKRD2::WritePhoneNumber(int index, std::uint8_t control, const std::string& text) {
    if (!CanSend()) return 0;
    // The key is index plus the control byte, followed by the phone number text.
    return Send(request::Write(kUserPhoneRecord, {index, control, text}));
}

TKRD2::Ticket TKRD2::WriteSMSPSTNCR(std::uint32_t value) {
    if (!CanSend()) return 0;
    return Send(request::Write(kSmsPstncrRecord, value));
}

TKRD2::Ticket TKRD2::WriteSmsPhrase(int index, const std::string& text) {
    if (!CanSend()) return 0;
    return Send(request::SmsPhrase(index, text));
}

TKRD2::Ticket TKRD2::WriteHelpText(int index, const std::string& text) {
    if (!CanSend()) return 0;
    return Send(request::HelpText(index, text));
}

TKRD2::Ticket TKRD2::WriteInputSetting(int index, std::uint8_t flags, std::uint8_t maxViolations,
                                       int sensitivityMs, std::uint16_t noReactionSeconds,
                                       const tduomenys& event) {
    if (!CanSend()) return 0;
    // Milliseconds are turned into whole sensitivity units by integer division, so a value below
    // one unit becomes 0; the result is clamped to 0..255 so it fits the one-byte field, and a
    // negative value also ends as 0.
    const int units = std::clamp(sensitivityMs / inputsetting::kSensitivityUnitMs, 0, 255);
    return Send(request::InputSetting(index, flags, maxViolations, static_cast<std::uint8_t>(units),
                                      noReactionSeconds, event));
}

TKRD2::Ticket TKRD2::WriteItemName(int category, int number, const std::string& text) {
    if (!CanSend()) return 0;
    return Send(request::Write(kItemNameRecord, {category, number, text}));
}

TKRD2::Ticket TKRD2::WritePgmPhoneNumber(int index, std::uint8_t mask, const std::string& text) {
    if (!CanSend()) return 0;
    return Send(request::Write(kPgmPhoneRecord, {index, mask, text}));
}

TKRD2::Ticket TKRD2::WriteOutputSetting(int index, std::uint8_t flags, std::uint16_t duration) {
    if (!CanSend()) return 0;
    return Send(request::OutputSetting(index, flags, duration));
}

TKRD2::Ticket TKRD2::WriteInputSmsText(int index, const std::string& text) {
    if (!CanSend()) return 0;
    return Send(request::InputSmsText(index, text));
}

TKRD2::Ticket TKRD2::WriteAccessPin(const std::string& digits) {
    if (!CanSend()) return 0;
    return Send(request::Write(kAccessPinRecord, digits));
}

TKRD2::Ticket TKRD2::WriteSmsBackupPhoneNumber(std::uint8_t flag, const std::string& text) {
    if (!CanSend()) return 0;
    return Send(request::SmsBackupPhoneNumber(flag, text));
}

TKRD2::Ticket TKRD2::WriteAdditionalSmsText(int index, const std::string& text) {
    if (!CanSend()) return 0;
    return Send(request::AdditionalSmsText(index, text));
}

TKRD2::Ticket TKRD2::WriteSimPin(const std::string& text) {
    if (!CanSend()) return 0;
    return Send(request::SimPin(text));
}

TKRD2::Ticket TKRD2::WriteHeartBeatEventId(bool enabled, std::uint16_t value) {
    if (!CanSend()) return 0;
    return Send(request::HeartBeatEventId(enabled, value));
}

TKRD2::Ticket TKRD2::WritePhoneNumberAdditionalCR(int index, std::uint8_t control) {
    if (!CanSend()) return 0;
    return Send(request::Write(kPhoneAdditionalRecord, {index, control}));
}

TKRD2::Ticket TKRD2::WriteCPCR(std::uint32_t value) {
    if (!CanSend()) return 0;
    return Send(request::Write(kCpcrRecord, value));
}

TKRD2::Ticket TKRD2::WriteAes128Key(int index, const std::string& key) {
    if (!CanSend()) return 0;
    // The key arrives as a string and is turned into bytes by TextToBytes before the encoder sees
    // it.
    return Send(request::Aes128Key(index, TextToBytes(key)));
}

TKRD2::Ticket TKRD2::WriteZoneVoiceIndex(const tduomenys& record) {
    if (!CanSend()) return 0;
    return Send(request::ZoneVoiceIndex(record));
}

TKRD2::Ticket TKRD2::WritePstnKissOff(std::uint16_t value) {
    if (!CanSend()) return 0;
    // Unlike most writes, this one sends a raw record under the write code itself, with the value
    // first turned into the module's units by EncodeKissOffUnits.
    return Send(request::Record(cmd::kWritePstnKissOff, EncodeKissOffUnits(value)));
}

TKRD2::Ticket TKRD2::WriteAlarmSettings(const tduomenys& bytes) {
    if (!CanSend()) return 0;
    return Send(request::AlarmSettings(bytes));
}

TKRD2::Ticket TKRD2::WriteMagellanPcPassword(const std::string& text) {
    if (!CanSend()) return 0;
    return Send(request::Write(kMagellanPasswordRecord, text));
}

TKRD2::Ticket TKRD2::WriteTcpUser(int index, const std::u16string& name) {
    if (!CanSend()) return 0;
    // Registered-user names are UTF-16 strings, like the wide phrase below; TcpUser2 uses the same
    // key and text under its own record.
    return Send(request::Write(kTcpUserRecord, {index, name}));
}

TKRD2::Ticket TKRD2::WriteTcpUser2(int index, const std::u16string& name) {
    if (!CanSend()) return 0;
    return Send(request::Write(kTcpUser2Record, {index, name}));
}

TKRD2::Ticket TKRD2::WriteSelectedNetwork(const std::string& code) {
    if (!CanSend()) return 0;
    return Send(request::Write(kSelectedNetworkRecord, code));
}

TKRD2::Ticket TKRD2::WriteUnicodePhrase(int index, const std::u16string& text) {
    if (!CanSend()) return 0;
    return Send(request::Write(kWidePhraseRecord, {index, text}));
}

TKRD2::Ticket TKRD2::WriteCustomCidSms(int index, const tduomenys& bytes) {
    if (!CanSend()) return 0;
    return Send(request::CustomCidSms(index, bytes));
}

TKRD2::Ticket TKRD2::WriteCustomCidSmsPhoneNumberCR(int index, std::uint32_t value) {
    if (!CanSend()) return 0;
    return Send(request::Write(kCustomSmsSelectionRecord, {index, value}));
}

TKRD2::Ticket TKRD2::AlarmServerCommand(std::uint8_t value) {
    if (!CanSend()) return 0;
    // Per the command table, the module answers this later under the alarm-server status code,
    // which the read of every setting does not step on.
    return Send(request::AlarmServerCommand(value));
}

TKRD2::Ticket TKRD2::EndOfExchange() {
    if (!CanSend()) return 0;
    return Send(request::EndOfExchange());
}

TKRD2::Ticket TKRD2::Unlock(const std::string& password) {
    if (!CanSend()) return 0;
    return Send(request::Unlock(password));
}

// The hour is passed through as given; no range check happens here.
TKRD2::Ticket TKRD2::SendHour(int hour) {
    if (!CanSend()) return 0;
    return Send(request::SendHour(hour));
}

TKRD2::Ticket TKRD2::ReadNetworkNames(int page) {
    // The page number selects which part of the GSM network list is returned; the read of every
    // setting asks for pages 0 through 7.
    if (!CanSend()) return 0;
    return Send(request::ReadNetworkNames(page));
}

TKRD2::Ticket TKRD2::StartNetworkScan() {
    if (!CanSend()) return 0;
    return Send(request::StartNetworkScan());
}

// The answer comes as a series of event-log records under 0xA3, each delivered to the keybus-data
// event.
TKRD2::Ticket TKRD2::RequestEventLog(std::uint8_t mode) {
    if (!CanSend()) return 0;
    return Send(request::RequestEventLog(mode));
}

// Takes the current local hour (0..23) through localtime_r and hands it to SendHour(int), so at
// 14:37 local time it sends 14; the CanSend check happens in that overload.
TKRD2::Ticket TKRD2::SendHour() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return SendHour(local.tm_hour);
}

// A DSC bitmap goes out only when the whole bitmap is given.
TKRD2::Ticket TKRD2::WriteDscUsedUsers(const tduomenys& bytes) {
    // A bitmap shorter than the panel's size is refused with ticket 0; a longer one passes the
    // check, and the encoder decides which bytes it uses.
    if (!CanSend() || bytes.size() < dsc::kUsersBytes) return 0;
    return Send(request::DscUsedUsers(bytes));
}
TKRD2::Ticket TKRD2::WriteDscUsedModules(const tduomenys& bytes) {
    if (!CanSend() || bytes.size() < dsc::kModulesBytes) return 0;
    return Send(request::DscUsedModules(bytes));
}
TKRD2::Ticket TKRD2::WriteDscUsedZones(const tduomenys& bytes) {
    if (!CanSend() || bytes.size() < dsc::kZonesBytes) return 0;
    return Send(request::DscUsedZones(bytes));
}
TKRD2::Ticket TKRD2::WriteDscUsedPgms(const tduomenys& bytes) {
    if (!CanSend() || bytes.size() < dsc::kPgmsBytes) return 0;
    return Send(request::DscUsedPgms(bytes));
}
TKRD2::Ticket TKRD2::WriteDscUsedPartitions(const tduomenys& bytes) {
    if (!CanSend() || bytes.size() < dsc::kPartitionsBytes) return 0;
    return Send(request::DscUsedPartitions(bytes));
}

// ---- Reads with their own method ----
TKRD2::Ticket TKRD2::ReadConnectionString1() {
    if (!CanSend()) return 0;
    // A read without an index sends only its read code; the answer comes back under that same
    // code.
    return Send(request::Read(cmd::kReadConnectionString1));
}
TKRD2::Ticket TKRD2::ReadUsbPassword() {
    if (!CanSend()) return 0;
    return Send(request::Read(cmd::kReadUsbPassword));
}
TKRD2::Ticket TKRD2::ReadSmsPhrase(int index) {
    if (!CanSend()) return 0;
    return Send(request::Read(cmd::kReadSmsPhrase, U8(index)));
}
TKRD2::Ticket TKRD2::ReadHelpText(int index) {
    if (!CanSend()) return 0;
    return Send(request::Read(cmd::kReadHelpText, U8(index)));
}
TKRD2::Ticket TKRD2::ReadInputSetting(int index) {
    if (!CanSend()) return 0;
    return Send(request::Read(cmd::kReadInputSetting, U8(index)));
}
TKRD2::Ticket TKRD2::ReadItemName(int category, int number) {
    if (!CanSend()) return 0;
    // Two key bytes, category then number, match the index and sub-index the item-name answer
    // carries.
    return Send(request::Read(cmd::kReadItemName, U8(category), U8(number)));
}
TKRD2::Ticket TKRD2::ReadPgmPhoneNumber(int index) {
    if (!CanSend()) return 0;
    return Send(request::Read(cmd::kReadPgmPhoneNumber, U8(index)));
}
TKRD2::Ticket TKRD2::ReadOutputSetting(int index) {
    if (!CanSend()) return 0;
    return Send(request::Read(cmd::kReadOutputSetting, U8(index)));
}
TKRD2::Ticket TKRD2::ReadAdditionalSmsText(int index) {
    if (!CanSend()) return 0;
    return Send(request::Read(cmd::kReadAdditionalSmsText, U8(index)));
}
TKRD2::Ticket TKRD2::ReadSelectedNetwork() {
    if (!CanSend()) return 0;
    // The module's answer to this read is parsed from report byte 3 onward, skipping its first
    // payload byte.
    return Send(request::Read(cmd::kReadSelectedNetwork));
}
}  // namespace krd5
