/*
 * Declares the command codes, the text field widths and the builder functions that each turn one
 * configuration value into a tduomenys write request. A caller takes a code and, for texts, a
 * width from the constants and passes them to a builder. Several builders also take an index, a
 * channel or a category alongside the value. Register and CustomCidSmsMask pack 32-bit values in
 * opposite byte orders.
 */
#pragma once
// The write requests of a configuration as 63-byte buffers: command code in byte 0, the
// record's bytes behind it. Texts arrive here already in the module's alphabet.

#include <cstdint>
#include <string>
#include <string_view>

#include "link/codecs.h"

namespace krd5::config::req {

// Command codes of the writes and commands a plan uses.
inline constexpr std::uint8_t kConnectionString1 = 0x00;
// The codes are not contiguous. 0x06, 0x0E, 0x15, 0x17, 0x20, 0x21, 0x23, 0x24 and 0x27 have no
// constant here, so a new code has to be checked against this list for clashes.
inline constexpr std::uint8_t kApn = 0x01;
inline constexpr std::uint8_t kApnUserName = 0x02;
inline constexpr std::uint8_t kApnPassword = 0x03;
inline constexpr std::uint8_t kTcpcr = 0x04;
inline constexpr std::uint8_t kConnectionString2 = 0x05;
inline constexpr std::uint8_t kUsbPassword = 0x07;
inline constexpr std::uint8_t kAccount = 0x08;
inline constexpr std::uint8_t kOwnerName = 0x09;
inline constexpr std::uint8_t kKrd2cr = 0x0A;
inline constexpr std::uint8_t kPhoneNumber = 0x0B;
inline constexpr std::uint8_t kSmsPstncr = 0x0C;
inline constexpr std::uint8_t kSmsPhrase = 0x0D;
inline constexpr std::uint8_t kInputSetting = 0x0F;
inline constexpr std::uint8_t kItemName = 0x10;
inline constexpr std::uint8_t kPgmPhoneNumber = 0x11;
inline constexpr std::uint8_t kOutputSetting = 0x12;
inline constexpr std::uint8_t kInputSmsText = 0x13;
inline constexpr std::uint8_t kAccessPin = 0x14;
inline constexpr std::uint8_t kAdditionalSmsText = 0x16;
inline constexpr std::uint8_t kSimPin = 0x18;
inline constexpr std::uint8_t kHeartBeatEventId = 0x19;
inline constexpr std::uint8_t kPhoneNumberAdditionalCr = 0x1A;
inline constexpr std::uint8_t kCpcr = 0x1B;
inline constexpr std::uint8_t kAes128Key = 0x1C;
inline constexpr std::uint8_t kZoneVoiceIndex = 0x1D;
inline constexpr std::uint8_t kPstnKissOff = 0x1E;
inline constexpr std::uint8_t kAlarmSettings = 0x1F;
inline constexpr std::uint8_t kMagellanPcPassword = 0x22;
inline constexpr std::uint8_t kDscUsedUsers = 0x25;
inline constexpr std::uint8_t kAlarmServerCommand = 0x26;
inline constexpr std::uint8_t kDscUsedModules = 0x28;
inline constexpr std::uint8_t kDscUsedZones = 0x29;
inline constexpr std::uint8_t kTcpUser = 0x2A;
inline constexpr std::uint8_t kSelectedNetwork = 0x2B;
inline constexpr std::uint8_t kUnicodePhrase = 0x2C;
inline constexpr std::uint8_t kDscUsedPgms = 0x2D;
inline constexpr std::uint8_t kDscUsedPartitions = 0x2E;
inline constexpr std::uint8_t kCustomCidSms = 0x2F;
inline constexpr std::uint8_t kCustomCidSmsPhoneNumberCr = 0x30;
inline constexpr std::uint8_t kTcpUser2 = 0x31;

// Widths of the text fields.
inline constexpr std::size_t kAddressWidth = 50;
inline constexpr std::size_t kApnWidth = 50;
inline constexpr std::size_t kApnLoginWidth = 32;
inline constexpr std::size_t kPasswordWidth = 16;
inline constexpr std::size_t kAccountWidth = 4;
inline constexpr std::size_t kOwnerWidth = 16;
inline constexpr std::size_t kPhoneWidth = 15;
inline constexpr std::size_t kSmsPhraseWidth = 16;
inline constexpr std::size_t kItemNameWidth = 16;
inline constexpr std::size_t kInputSmsWidth = 50;
inline constexpr std::size_t kAdditionalSmsWidth = 50;
inline constexpr std::size_t kSimPinWidth = 8;
// An AES-128 key is 16 bytes, which is the size AesKey's key16 argument is named for.
inline constexpr std::size_t kKeyBytes = 16;
// A count of the char16_t units that UnicodePhrase takes, not a width in bytes like the constants
// above.
inline constexpr std::size_t kUnicodePhraseUnits = 25;
// A byte count, unlike the character widths above.
inline constexpr std::size_t kTcpUserNameBytes = 28;
inline constexpr std::size_t kTcpUserNameOffset = 10;
inline constexpr std::size_t kNetworkCodeWidth = 7;
inline constexpr std::size_t kCustomCidSmsBytes = 60;

// Big-endian, as its note says, while CustomCidSmsMask below is little-endian. The same 32-bit
// number therefore gives opposite byte orders in the two requests.
tduomenys Register(std::uint8_t code, std::uint32_t value);                   // U32BE
tduomenys Text(std::uint8_t code, std::string_view text, std::size_t width);  // TextSP
tduomenys IndexedText(std::uint8_t code, int index, std::string_view text, std::size_t width);
tduomenys Account(int index, std::string_view text);
tduomenys PhoneNumber(std::uint8_t code, int index, std::uint8_t control, std::string_view phone);
tduomenys PhoneAdditional(int index, std::uint8_t control);
tduomenys ItemName(int category, int number, std::string_view text);
tduomenys InputSetting(int index, std::uint8_t flags, std::uint8_t maxViolations,
                       std::uint8_t sensitivity100, std::uint16_t noReactionSeconds,
                       const tduomenys& event);
tduomenys OutputSetting(int index, std::uint8_t flags, std::uint16_t duration);
tduomenys AccessPin(std::string_view digits);  // throws ConversionError
tduomenys HeartBeatEventId(bool enabled, std::uint16_t value);
tduomenys AesKey(int channel, const tduomenys& key16);
tduomenys Bytes(std::uint8_t code, const tduomenys& bytes, std::size_t count);
tduomenys KissOff(std::uint16_t halfMilliseconds);
tduomenys MagellanPassword(std::string_view text);
// The code is a parameter here, so one builder can serve both kTcpUser and kTcpUser2.
tduomenys TcpUser(std::uint8_t code, int index, std::u16string_view name);
tduomenys SelectedNetwork(std::string_view code);
tduomenys UnicodePhrase(int index, std::u16string_view text);
tduomenys CustomCidSms(int index, const tduomenys& bytes);
// Little-endian, the opposite order to Register.
tduomenys CustomCidSmsMask(int index, std::uint32_t mask);  // U32LE
tduomenys Command(std::uint8_t code, std::uint8_t value);

}  // namespace krd5::config::req
