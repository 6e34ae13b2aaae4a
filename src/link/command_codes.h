/*
 * Gives one-byte names to every code the link sends or receives: writes in 0x00..0x31, commands in
 * 0x41..0x46, reads and unsolicited answers in 0x80..0xB1. The command table looks up its rows by
 * the read and answer codes, RecordName and CarriesSecret move between a write and its read with
 * kReadBit, and the request methods send the read codes directly. Some reads have no write, and
 * some answer codes are never requested, so a gap in one range does not mean a gap in the other.
 */
#pragma once
// Command codes of the module. A write has a code below 0x80 and no answer; its read has the
// same code or 0x80 and is answered under the read code. 0x41..0x46 are commands outside that
// rule (0x45 is read and answered under its own value); 0x26 is answered later under 0xA6 and
// 0xA3 by a series of event-log records.

#include <cstdint>

namespace krd5::cmd {

// OR-ing this bit onto a write code gives its read code (0x0B | 0x80 = 0x8B), and masking it off
// turns a read back into its write; RecordName and CarriesSecret rely on this pairing.
inline constexpr std::uint8_t kReadBit = 0x80;

// Writes.
inline constexpr std::uint8_t kWriteConnectionString1 = 0x00;
inline constexpr std::uint8_t kWriteApn = 0x01;
inline constexpr std::uint8_t kWriteApnUserName = 0x02;
inline constexpr std::uint8_t kWriteApnPassword = 0x03;
inline constexpr std::uint8_t kWriteTCPCR = 0x04;
inline constexpr std::uint8_t kWriteConnectionString2 = 0x05;
// Nothing is defined at 0x06, while read 0x86 (connection string 3) exists, so that record can be
// read but not written here.
inline constexpr std::uint8_t kWriteUsbPassword = 0x07;
inline constexpr std::uint8_t kWriteAccount = 0x08;
inline constexpr std::uint8_t kWriteOwnerName = 0x09;
inline constexpr std::uint8_t kWriteKRD2CR = 0x0A;
inline constexpr std::uint8_t kWritePhoneNumber = 0x0B;
inline constexpr std::uint8_t kWriteSMSPSTNCR = 0x0C;
inline constexpr std::uint8_t kWriteSmsPhrase = 0x0D;
inline constexpr std::uint8_t kWriteHelpText = 0x0E;
inline constexpr std::uint8_t kWriteInputSetting = 0x0F;
inline constexpr std::uint8_t kWriteItemName = 0x10;
inline constexpr std::uint8_t kWritePgmPhoneNumber = 0x11;
inline constexpr std::uint8_t kWriteOutputSetting = 0x12;
inline constexpr std::uint8_t kWriteInputSmsText = 0x13;
inline constexpr std::uint8_t kWriteAccessPin = 0x14;
inline constexpr std::uint8_t kWriteSmsBackupPhoneNumber = 0x15;
inline constexpr std::uint8_t kWriteAdditionalSmsText = 0x16;
// There is no write at 0x17; its read slot 0x97 is the read-only modem data.
inline constexpr std::uint8_t kWriteSimPin = 0x18;
inline constexpr std::uint8_t kWriteHeartBeatEventId = 0x19;
inline constexpr std::uint8_t kWritePhoneNumberAdditionalCR = 0x1A;
inline constexpr std::uint8_t kWriteCPCR = 0x1B;
inline constexpr std::uint8_t kWriteAes128Key = 0x1C;
inline constexpr std::uint8_t kWriteZoneVoiceIndex = 0x1D;
inline constexpr std::uint8_t kWritePstnKissOff = 0x1E;
inline constexpr std::uint8_t kWriteAlarmSettings = 0x1F;
// Writes 0x20 and 0x21 are absent; 0xA0 (voice language name) is read-only and 0xA1 is unused.
inline constexpr std::uint8_t kWriteMagellanPcPassword = 0x22;
inline constexpr std::uint8_t kWriteDscUsedUsers = 0x25;
// Sits in the write range but is a command; the answer comes later under kAlarmServerStatus, not
// under 0xA6 as an echo of a read.
inline constexpr std::uint8_t kAlarmServerCommand = 0x26;
inline constexpr std::uint8_t kWriteDscUsedModules = 0x28;
inline constexpr std::uint8_t kWriteDscUsedZones = 0x29;
inline constexpr std::uint8_t kWriteTcpUser = 0x2A;
inline constexpr std::uint8_t kWriteSelectedNetwork = 0x2B;
inline constexpr std::uint8_t kWriteUnicodePhrase = 0x2C;
inline constexpr std::uint8_t kWriteDscUsedPgms = 0x2D;
inline constexpr std::uint8_t kWriteDscUsedPartitions = 0x2E;
inline constexpr std::uint8_t kWriteCustomCidSms = 0x2F;
inline constexpr std::uint8_t kWriteCustomCidSmsPhoneNumberCR = 0x30;
inline constexpr std::uint8_t kWriteTcpUser2 = 0x31;

// Commands.
inline constexpr std::uint8_t kEndOfExchange = 0x41;
inline constexpr std::uint8_t kUnlock = 0x42;
inline constexpr std::uint8_t kSendHour = 0x43;
// The same value names both the request and its answer, outside the read-bit rule.
inline constexpr std::uint8_t kNetworkNames = 0x45;
inline constexpr std::uint8_t kStartNetworkScan = 0x46;
// Already carries the read bit and equals kEventLogRecord, so one value names both the request and
// each record that answers it.
inline constexpr std::uint8_t kRequestEventLog = 0xA3;

// Reads and answers.
inline constexpr std::uint8_t kReadConnectionString1 = 0x80;
inline constexpr std::uint8_t kReadApn = 0x81;
inline constexpr std::uint8_t kReadApnUserName = 0x82;
inline constexpr std::uint8_t kReadApnPassword = 0x83;
inline constexpr std::uint8_t kReadTCPCR = 0x84;
inline constexpr std::uint8_t kReadConnectionString2 = 0x85;
inline constexpr std::uint8_t kReadConnectionString3 = 0x86;
inline constexpr std::uint8_t kReadUsbPassword = 0x87;
inline constexpr std::uint8_t kReadAccount = 0x88;
inline constexpr std::uint8_t kReadOwnerName = 0x89;
inline constexpr std::uint8_t kReadKRD2CR = 0x8A;
inline constexpr std::uint8_t kReadPhoneNumber = 0x8B;
inline constexpr std::uint8_t kReadSMSPSTNCR = 0x8C;
inline constexpr std::uint8_t kReadSmsPhrase = 0x8D;
inline constexpr std::uint8_t kReadHelpText = 0x8E;
inline constexpr std::uint8_t kReadInputSetting = 0x8F;
inline constexpr std::uint8_t kReadItemName = 0x90;
inline constexpr std::uint8_t kReadPgmPhoneNumber = 0x91;
inline constexpr std::uint8_t kReadOutputSetting = 0x92;
inline constexpr std::uint8_t kReadInputSmsText = 0x93;
inline constexpr std::uint8_t kReadAccessPin = 0x94;
inline constexpr std::uint8_t kReadSmsBackupPhoneNumber = 0x95;
inline constexpr std::uint8_t kReadAdditionalSmsText = 0x96;
inline constexpr std::uint8_t kReadModemData = 0x97;
inline constexpr std::uint8_t kReadSimPin = 0x98;
inline constexpr std::uint8_t kReadHeartBeatEventId = 0x99;
inline constexpr std::uint8_t kReadPhoneNumberAdditionalCR = 0x9A;
inline constexpr std::uint8_t kReadCPCR = 0x9B;
inline constexpr std::uint8_t kReadAes128Key = 0x9C;
inline constexpr std::uint8_t kReadZoneVoiceIndex = 0x9D;
inline constexpr std::uint8_t kReadPstnKissOff = 0x9E;
inline constexpr std::uint8_t kReadAlarmSettings = 0x9F;
inline constexpr std::uint8_t kReadVoiceLanguageName = 0xA0;
inline constexpr std::uint8_t kReadMagellanPcPassword = 0xA2;
inline constexpr std::uint8_t kEventLogRecord = 0xA3;
// The command table has no row for this code, so ParseAnswer returns nothing for it.
inline constexpr std::uint8_t kIgnoredAnswer = 0xA4;
inline constexpr std::uint8_t kReadDscUsedUsers = 0xA5;
inline constexpr std::uint8_t kAlarmServerStatus = 0xA6;
// Read-only: there is no write at 0x27.
inline constexpr std::uint8_t kReadSysBI = 0xA7;
inline constexpr std::uint8_t kReadDscUsedModules = 0xA8;
inline constexpr std::uint8_t kReadDscUsedZones = 0xA9;
inline constexpr std::uint8_t kReadTcpUser = 0xAA;
inline constexpr std::uint8_t kReadSelectedNetwork = 0xAB;
inline constexpr std::uint8_t kReadUnicodePhrase = 0xAC;
inline constexpr std::uint8_t kReadDscUsedPgms = 0xAD;
inline constexpr std::uint8_t kReadDscUsedPartitions = 0xAE;
inline constexpr std::uint8_t kReadCustomCidSms = 0xAF;
inline constexpr std::uint8_t kReadCustomCidSmsPhoneNumberCR = 0xB0;
inline constexpr std::uint8_t kReadTcpUser2 = 0xB1;

}  // namespace krd5::cmd
