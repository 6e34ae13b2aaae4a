#pragma once
// Every request of the module as a 63-byte buffer: the command code in byte 0, the record's
// bytes behind it (request byte 1 = record offset 0). The record layouts are the encoders of
// payloads.h; this file only puts a code in front of them. TKRD2's request methods send these
// buffers, the write plans list them and template recording keeps their record bytes.
//
// Texts arrive here already in the module's alphabet.

#include <cstdint>
#include <string_view>

#include "link/codecs.h"

namespace krd5::request {

// ---- Writes ----
// A record behind its write code (at most 62 bytes; the rest of the request is zero).
tduomenys Record(std::uint8_t writeCode, const tduomenys& record);
// The write of a record kind (payloads.h: its write code and codec): what its encoder makes of
// the value, behind the code. Records without a request of their own below go out this way.
template <class Codec>
tduomenys Write(const Codec& record, const typename Codec::Value& value) {
    return Record(record.writeCode, record.encode(value));
}
tduomenys ConnectionString1(std::string_view text);
tduomenys ConnectionString2(std::string_view text);
tduomenys Apn(std::string_view text);
tduomenys ApnUserName(std::string_view text);
tduomenys ApnPassword(std::string_view text);
tduomenys UsbPassword(std::string_view text);
tduomenys OwnerName(std::string_view text);
tduomenys SimPin(std::string_view text);
tduomenys SmsPhrase(int index, std::string_view text);
tduomenys HelpText(int index, std::string_view text);
tduomenys InputSmsText(int index, std::string_view text);
tduomenys AdditionalSmsText(int index, std::string_view text);
// sensitivity100: the sensitivity in units of 100 ms; event: the 5-byte Contact ID event (a
// shorter buffer is zero-filled).
tduomenys InputSetting(int index, std::uint8_t flags, std::uint8_t maxViolations,
                       std::uint8_t sensitivity100, std::uint16_t noReactionSeconds,
                       const tduomenys& event);
tduomenys OutputSetting(int index, std::uint8_t flags, std::uint16_t durationSeconds);
tduomenys SmsBackupPhoneNumber(std::uint8_t flag, std::string_view number);
tduomenys HeartBeatEventId(bool enabled, std::uint16_t code);
tduomenys Aes128Key(int index, const tduomenys& key);  // the key bytes, at most 16
tduomenys ZoneVoiceIndex(const tduomenys& record);     // zone, eight phrase bytes
tduomenys AlarmSettings(const tduomenys& block);       // the given bytes, at most 62
// DSC bitmaps: the first 8, 2, 8, 2 or 1 bytes of the given buffer.
tduomenys DscUsedUsers(const tduomenys& bitmap);
tduomenys DscUsedModules(const tduomenys& bitmap);
tduomenys DscUsedZones(const tduomenys& bitmap);
tduomenys DscUsedPgms(const tduomenys& bitmap);
tduomenys DscUsedPartitions(const tduomenys& bitmap);
tduomenys CustomCidSms(int index, const tduomenys& body);  // flags onwards, at most 60 bytes

// ---- Commands ----
tduomenys AlarmServerCommand(std::uint8_t value);
tduomenys EndOfExchange();
tduomenys Unlock(std::string_view password);
tduomenys SendHour(int hour);
tduomenys ReadNetworkNames(int page);
tduomenys StartNetworkScan();
tduomenys RequestEventLog(std::uint8_t mode);

// ---- Reads: [code, index, sub] ----
tduomenys Read(std::uint8_t code, std::uint8_t index = 0, std::uint8_t sub = 0);

}  // namespace krd5::request
