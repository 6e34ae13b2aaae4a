/*
 * Builds each module request as a buffer with the command code in front of the record bytes. Every
 * request with a record goes through Record, which takes NewRequest(code) and copies the record in
 * from byte 1. Text writes encode their text to the field's width, and indexed texts encode an
 * index with the text. Fixed-layout writes cut the caller's buffer to the record's length with
 * Prefix. Reads put their index and sub-index in bytes 1 and 2, and commands without an argument
 * are just NewRequest(code).
 */
#include "link/requests.h"

#include <algorithm>

#include "link/command_codes.h"
#include "link/payloads.h"

namespace krd5::request {

namespace {

// Byte 1 onwards: the record (or a command's argument).
inline constexpr std::size_t kRecordStart = 1;
// The room left behind the code byte; with the 63-byte request described in requests.h, this is 62
// bytes.
inline constexpr std::size_t kMaxRecord = kRequestLength - kRecordStart;
// Commands with a text or one byte after the code.
inline constexpr std::size_t kUnlockWidth = 16;

// The private helpers all go through Record, so each request has the same layout: the code at byte
// 0 and the record at kRecordStart.
tduomenys Framed(std::uint8_t code, const tduomenys& record) {
    return Record(code, record);
}

// The first n bytes of a buffer (fewer when it is shorter).
tduomenys Prefix(const tduomenys& bytes, std::size_t n) {
    // The min keeps the end iterator inside the buffer: a 3-byte buffer with n = 5 gives those 3
    // bytes, and n = 0 gives an empty record.
    return tduomenys(bytes.begin(),
                     bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

tduomenys OneByte(std::uint8_t code, std::uint8_t value) {
    return Framed(code, tduomenys{value});
}

tduomenys Text(std::uint8_t code, std::string_view text, std::size_t width) {
    return Framed(code, EncodeText(text, width));
}

tduomenys Indexed(std::uint8_t code, int index, std::string_view text, std::size_t width) {
    return Framed(code, EncodeIndexedText({index, std::string(text)}, width));
}

}  // namespace

// ---- Writes ----

tduomenys Record(std::uint8_t writeCode, const tduomenys& record) {
    tduomenys r = NewRequest(writeCode);
    CopyBytesAt(r, record, kRecordStart);
    return r;
}

tduomenys ConnectionString1(std::string_view text) {
    return Text(cmd::kWriteConnectionString1, text, textfield::kConnectionString);
}
tduomenys ConnectionString2(std::string_view text) {
    return Text(cmd::kWriteConnectionString2, text, textfield::kConnectionString);
}
tduomenys Apn(std::string_view text) {
    return Text(cmd::kWriteApn, text, textfield::kApn);
}
tduomenys ApnUserName(std::string_view text) {
    return Text(cmd::kWriteApnUserName, text, textfield::kApnUserName);
}
tduomenys ApnPassword(std::string_view text) {
    return Text(cmd::kWriteApnPassword, text, textfield::kApnPassword);
}
tduomenys UsbPassword(std::string_view text) {
    return Text(cmd::kWriteUsbPassword, text, textfield::kUsbPassword);
}
tduomenys OwnerName(std::string_view text) {
    return Text(cmd::kWriteOwnerName, text, textfield::kOwnerName);
}
tduomenys SimPin(std::string_view text) {
    return Text(cmd::kWriteSimPin, text, textfield::kSimPin);
}

tduomenys SmsPhrase(int index, std::string_view text) {
    return Indexed(cmd::kWriteSmsPhrase, index, text, indexedtext::kSmsPhraseWidth);
}
tduomenys HelpText(int index, std::string_view text) {
    return Indexed(cmd::kWriteHelpText, index, text, indexedtext::kHelpTextWidth);
}
tduomenys InputSmsText(int index, std::string_view text) {
    return Indexed(cmd::kWriteInputSmsText, index, text, indexedtext::kInputSmsWidth);
}
tduomenys AdditionalSmsText(int index, std::string_view text) {
    return Indexed(cmd::kWriteAdditionalSmsText, index, text, indexedtext::kAdditionalSmsWidth);
}

tduomenys InputSetting(int index, std::uint8_t flags, std::uint8_t maxViolations,
                       std::uint8_t sensitivity100, std::uint16_t noReactionSeconds,
                       const tduomenys& event) {
    krd5::InputSetting value;
    value.index = index;
    value.flags = flags;
    value.maxViolations = maxViolations;
    // The caller gives the sensitivity in units and the record holds milliseconds: 5 units become
    // 5 × kSensitivityUnitMs. A uint8_t promotes to int before the multiply.
    value.sensitivityMs = sensitivity100 * inputsetting::kSensitivityUnitMs;
    value.noReactionSeconds = noReactionSeconds;
    // Bytes past the event's length are dropped, so an oversized buffer cannot run into the rest
    // of the record.
    value.event = Prefix(event, cidevent::kLength);
    return Framed(cmd::kWriteInputSetting, EncodeInputSetting(value));
}

tduomenys OutputSetting(int index, std::uint8_t flags, std::uint16_t durationSeconds) {
    return Framed(cmd::kWriteOutputSetting, EncodeOutputRecord(index, flags, durationSeconds));
}

tduomenys SmsBackupPhoneNumber(std::uint8_t flag, std::string_view number) {
    return Framed(cmd::kWriteSmsBackupPhoneNumber, EncodeSmsBackupPhone(flag, number));
}

tduomenys HeartBeatEventId(bool enabled, std::uint16_t code) {
    return Framed(cmd::kWriteHeartBeatEventId, EncodeHeartbeat(enabled, code));
}

tduomenys Aes128Key(int index, const tduomenys& key) {
    return Framed(cmd::kWriteAes128Key, EncodeAesKeyBytes(index, key));
}

tduomenys ZoneVoiceIndex(const tduomenys& record) {
    return Framed(cmd::kWriteZoneVoiceIndex, Prefix(record, zonevoice::kLength));
}

tduomenys AlarmSettings(const tduomenys& block) {
    // The block is cut to kMaxRecord so it still fits behind the code byte.
    return Framed(cmd::kWriteAlarmSettings, Prefix(block, kMaxRecord));
}

tduomenys DscUsedUsers(const tduomenys& bitmap) {
    return Framed(cmd::kWriteDscUsedUsers, Prefix(bitmap, dsc::kUsersBytes));
}
tduomenys DscUsedModules(const tduomenys& bitmap) {
    return Framed(cmd::kWriteDscUsedModules, Prefix(bitmap, dsc::kModulesBytes));
}
tduomenys DscUsedZones(const tduomenys& bitmap) {
    return Framed(cmd::kWriteDscUsedZones, Prefix(bitmap, dsc::kZonesBytes));
}
tduomenys DscUsedPgms(const tduomenys& bitmap) {
    return Framed(cmd::kWriteDscUsedPgms, Prefix(bitmap, dsc::kPgmsBytes));
}
tduomenys DscUsedPartitions(const tduomenys& bitmap) {
    return Framed(cmd::kWriteDscUsedPartitions, Prefix(bitmap, dsc::kPartitionsBytes));
}

tduomenys CustomCidSms(int index, const tduomenys& body) {
    return Framed(cmd::kWriteCustomCidSms, EncodeCustomCidSmsRecord(index, body));
}

// ---- Commands ----

tduomenys AlarmServerCommand(std::uint8_t value) {
    return OneByte(cmd::kAlarmServerCommand, value);
}
tduomenys EndOfExchange() {
    return NewRequest(cmd::kEndOfExchange);
}
// The password is encoded like the text fields, to a fixed width of kUnlockWidth.
tduomenys Unlock(std::string_view password) {
    return Text(cmd::kUnlock, password, kUnlockWidth);
}
tduomenys SendHour(int hour) {
    // The cast keeps the low 8 bits, so an hour outside 0–255 wraps modulo 256: 300 becomes 44.
    return OneByte(cmd::kSendHour, static_cast<std::uint8_t>(hour));
}
tduomenys ReadNetworkNames(int page) {
    return OneByte(cmd::kNetworkNames, static_cast<std::uint8_t>(page));
}
tduomenys StartNetworkScan() {
    return NewRequest(cmd::kStartNetworkScan);
}
tduomenys RequestEventLog(std::uint8_t mode) {
    return OneByte(cmd::kRequestEventLog, mode);
}

// The index and sub-index become request bytes 1 and 2, which is the [code, index, sub] form the
// read-all walk sends for each record.
tduomenys Read(std::uint8_t code, std::uint8_t index, std::uint8_t sub) {
    return Framed(code, tduomenys{index, sub});
}

}  // namespace krd5::request
