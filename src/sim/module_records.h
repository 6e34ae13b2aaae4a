#pragma once
// The module's own view of its setting records: which write codes it stores, how long each
// record is, how the record's index and number are found in it, and what a record holds
// before it was ever written (the factory values).
//
// This table is kept apart from the link's catalogue on purpose: the module is the other end
// of the wire, and a mistake on one side must show up as a disagreement, not be mirrored.

#include <cstdint>
#include <optional>

#include "link/codecs.h"

namespace krd5::sim {

// Write codes are below 0x80; the read code of a record is its write code or 0x80.
inline constexpr std::uint8_t kReadFlag = 0x80;

// One stored record kind of the module.
struct RecordKind {
    std::uint8_t writeCode = 0;
    std::uint8_t length = 0;      // payload bytes stored (request bytes 1..length)
    bool indexed = false;         // payload byte 0 is the record's index
    std::uint8_t firstIndex = 0;  // valid indexes when indexed
    std::uint8_t lastIndex = 0;
    bool numbered = false;  // payload byte 1 is a number inside the index (item names)
    bool writable = true;   // false for records only the module fills
};

// Write codes the module stores, with a few names the simulator uses itself.
namespace code {
inline constexpr std::uint8_t kConnectionString1 = 0x00;
inline constexpr std::uint8_t kApn = 0x01;
inline constexpr std::uint8_t kApnUserName = 0x02;
inline constexpr std::uint8_t kApnPassword = 0x03;
inline constexpr std::uint8_t kTcpcr = 0x04;
inline constexpr std::uint8_t kConnectionString2 = 0x05;
inline constexpr std::uint8_t kConnectionString3 = 0x06;
inline constexpr std::uint8_t kUsbPassword = 0x07;
inline constexpr std::uint8_t kAccount = 0x08;
inline constexpr std::uint8_t kKrd2cr = 0x0A;
inline constexpr std::uint8_t kInputSetting = 0x0F;
inline constexpr std::uint8_t kItemName = 0x10;
inline constexpr std::uint8_t kSmsBackupPhone = 0x15;
inline constexpr std::uint8_t kModemData = 0x17;
inline constexpr std::uint8_t kAes128Key = 0x1C;
inline constexpr std::uint8_t kVoiceLanguageName = 0x20;
inline constexpr std::uint8_t kSysBi = 0x27;

// Commands outside the record rule.
inline constexpr std::uint8_t kAlarmServerCommand = 0x26;
inline constexpr std::uint8_t kEndOfExchange = 0x41;
inline constexpr std::uint8_t kUnlock = 0x42;
inline constexpr std::uint8_t kSendHour = 0x43;
inline constexpr std::uint8_t kNetworkNames = 0x45;
inline constexpr std::uint8_t kStartNetworkScan = 0x46;
inline constexpr std::uint8_t kEventLog = 0xA3;
inline constexpr std::uint8_t kAlarmServerStatus = 0xA6;
}  // namespace code

// KRD2CR bits the module itself acts on.
inline constexpr std::uint32_t kKrd2crPasswordOnConnect = 1u << 0;
inline constexpr std::uint32_t kKrd2crSimPinRefused = 1u << 7;
inline constexpr std::uint32_t kKrd2crSettingsProtected = 1u << 25;

// The record kind of a write code; empty when the module stores no such record.
const RecordKind* FindRecordKind(std::uint8_t writeCode);

// Highest number inside an item-name category (1 zones .. 5 PGMs); -1 for another category.
int LastItemNumber(std::uint8_t category);

// True when index (and number, for item names) address a record of this kind.
bool ValidRecordKey(const RecordKind& kind, std::uint8_t index, std::uint8_t number);

// The record as the module holds it from the factory, for the given index and number.
tduomenys FactoryRecord(const RecordKind& kind, std::uint8_t index, std::uint8_t number);

// Write codes whose records the settings password protects.
bool IsProtectedRecord(std::uint8_t writeCode);

}  // namespace krd5::sim
