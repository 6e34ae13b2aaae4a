#pragma once
// The setting records as values. Each record travels as the same bytes in three places: after
// the code of its write request, as the payload of its read answer and as a template record.
// Offsets below count from the first payload byte (offset 0 = request byte 1).
//
// Decoders take the bytes an event delivers and return nothing when the record must be
// ignored: a payload shorter than the record or an index outside the record's range.
// Texts stay 8-bit in the module's code page; converting them is the pages' business.

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "link/codecs.h"
#include "link/command_codes.h"

namespace krd5 {

// A record kind: the code its write goes out under (its read and its answer add bit 7) and the
// codec of its layout, the one encoder and the one decoder of its bytes. request::Write frames
// what the encoder makes behind the write code; the configuration's store rows decode the
// answer with the decoder.
template <class Encode, class Decode>
struct RecordCodec {
    // What the decoder gives and the encoder takes.
    using Value = typename std::invoke_result_t<Decode, const tduomenys&>::value_type;

    std::uint8_t writeCode;
    Encode encode;
    Decode decode;
    constexpr std::uint8_t ReadCode() const {
        return static_cast<std::uint8_t>(writeCode | cmd::kReadBit);
    }
};
template <class Encode, class Decode>
RecordCodec(std::uint8_t, Encode, Decode) -> RecordCodec<Encode, Decode>;

// ---- Connection strings (0x00 / 0x80, 0x05 / 0x85): "address" or "address:port" ----
struct ConnectionString {
    std::string address;
    std::string port;  // empty, or digits only and shorter than 6 characters
};
inline constexpr char kConnectionPortSeparator = ':';
inline constexpr std::size_t kConnectionPortMaxLength = 5;
ConnectionString DecodeConnectionString(const std::string& text);

// ---- Single texts (TextSP on write; trimmed on read) ----
namespace textfield {
inline constexpr std::size_t kConnectionString = 50, kApn = 50, kApnUserName = 32,
                             kApnPassword = 32, kUsbPassword = 16, kOwnerName = 16, kSimPin = 8,
                             kModemData = 28;
}  // namespace textfield
tduomenys EncodeText(std::string_view text, std::size_t width);

// ---- 32-bit registers (TCPCR, KRD2CR, SMSPSTNCR, CPCR): U32BE at offset 0 ----
inline constexpr std::size_t kRegisterLength = 4;
std::optional<std::uint32_t> DecodeRegister(const tduomenys& payload);
tduomenys EncodeRegister(std::uint32_t value);
inline constexpr RecordCodec kTcpcrRecord{cmd::kWriteTCPCR, &EncodeRegister, &DecodeRegister};
inline constexpr RecordCodec kKrd2crRecord{cmd::kWriteKRD2CR, &EncodeRegister, &DecodeRegister};
inline constexpr RecordCodec kSmsPstncrRecord{cmd::kWriteSMSPSTNCR, &EncodeRegister,
                                              &DecodeRegister};
inline constexpr RecordCodec kCpcrRecord{cmd::kWriteCPCR, &EncodeRegister, &DecodeRegister};
// KRD2CR bit 7 is set by the module only: the SIM card refused the PIN.
inline constexpr std::uint32_t kKrd2crIncorrectSimPin = 1u << 7;

// ---- System block (answer 0xA7): U32LE, shown as ten decimal digits ----
inline constexpr std::size_t kSysBILength = 4;
std::optional<std::uint32_t> DecodeSysBI(const tduomenys& payload);

// ---- Account number (0x08 / 0x88), 5 bytes ----
namespace account {
inline constexpr std::size_t kIndex = 0, kDigits = 1, kDigitsWidth = 4, kLength = 5;
inline constexpr int kMaxIndex = 1;  // 0 = GPRS channel 1, 1 = channel 2
}  // namespace account
struct AccountNumber {
    int index = 0;
    std::string digits;
};
std::optional<AccountNumber> DecodeAccount(const tduomenys& payload);
tduomenys EncodeAccount(const AccountNumber& value);
inline constexpr RecordCodec kAccountRecord{cmd::kWriteAccount, &EncodeAccount, &DecodeAccount};

// ---- User phone (0x0B / 0x8B), 17 bytes ----
namespace userphone {
inline constexpr std::size_t kIndex = 0, kControl = 1, kNumber = 2, kNumberWidth = 15, kLength = 17;
inline constexpr int kMaxIndex = 9;
}  // namespace userphone
struct UserPhone {
    int index = 0;
    std::uint8_t control = 0;
    std::string number;
};
std::optional<UserPhone> DecodeUserPhone(const tduomenys& payload);
tduomenys EncodeUserPhone(const UserPhone& value);
inline constexpr RecordCodec kUserPhoneRecord{cmd::kWritePhoneNumber, &EncodeUserPhone,
                                              &DecodeUserPhone};

// ---- Second notification byte of a user phone (0x1A / 0x9A), 2 bytes ----
namespace phoneadditional {
inline constexpr std::size_t kIndex = 0, kControl = 1, kLength = 2;
inline constexpr int kMaxIndex = 9;
}  // namespace phoneadditional
struct PhoneAdditionalControl {
    int index = 0;
    std::uint8_t control = 0;
};
std::optional<PhoneAdditionalControl> DecodePhoneAdditional(const tduomenys& payload);
tduomenys EncodePhoneAdditional(const PhoneAdditionalControl& value);
inline constexpr RecordCodec kPhoneAdditionalRecord{cmd::kWritePhoneNumberAdditionalCR,
                                                    &EncodePhoneAdditional, &DecodePhoneAdditional};

// ---- Custom-SMS selection of a user phone (0x30 / 0xB0), 5 bytes, mask little-endian ----
namespace customsmsmask {
inline constexpr std::size_t kIndex = 0, kMask = 1, kLength = 5;
inline constexpr int kMaxIndex = 9;
}  // namespace customsmsmask
struct CustomSmsSelection {
    int index = 0;
    std::uint32_t mask = 0;  // bit k selects custom Contact ID SMS entry k (k = 0..19)
};
std::optional<CustomSmsSelection> DecodeCustomSmsSelection(const tduomenys& payload);
tduomenys EncodeCustomSmsSelection(const CustomSmsSelection& value);
inline constexpr RecordCodec kCustomSmsSelectionRecord{
    cmd::kWriteCustomCidSmsPhoneNumberCR, &EncodeCustomSmsSelection, &DecodeCustomSmsSelection};

// ---- SMS backup phone (0x15 / 0x95) ----
// The write puts the number at offsets 1-15; the answer delivers 17 bytes and the number is
// taken from offsets 2-16 (printable characters only).
namespace backupphone {
inline constexpr std::size_t kEnabled = 0, kWriteNumber = 1, kReadNumber = 2, kNumberWidth = 15,
                             kReadLength = 17, kWriteLength = 16;
}  // namespace backupphone
struct SmsBackupPhone {
    bool enabled = false;
    std::string number;
};
std::optional<SmsBackupPhone> DecodeSmsBackupPhone(const tduomenys& payload);
tduomenys EncodeSmsBackupPhone(const SmsBackupPhone& value);
tduomenys EncodeSmsBackupPhone(std::uint8_t flag, std::string_view number);

// ---- Output-control phone (0x11 / 0x91), 17 bytes ----
namespace pgmphone {
inline constexpr std::size_t kIndex = 0, kMask = 1, kNumber = 2, kNumberWidth = 15, kLength = 17;
inline constexpr int kMaxIndex = 31;
inline constexpr std::uint8_t kOutput1 = 0x80, kOutput2 = 0x40, kOutput3 = 0x20, kOutput4 = 0x10;
}  // namespace pgmphone
struct PgmPhone {
    int index = 0;
    std::uint8_t mask = 0;
    std::string number;
};
std::optional<PgmPhone> DecodePgmPhone(const tduomenys& payload);
tduomenys EncodePgmPhone(const PgmPhone& value);
inline constexpr RecordCodec kPgmPhoneRecord{cmd::kWritePgmPhoneNumber, &EncodePgmPhone,
                                             &DecodePgmPhone};

// ---- Contact ID event, 5 bytes of decimal nibbles ----
// byte 0 = 6 for qualifier 1 (new event) or 7 for qualifier 3 (restore); then event digits,
// group and zone: 06 13 00 10 05 is event 130, group 01, zone 005, qualifier 1.
namespace cidevent {
inline constexpr std::size_t kLength = 5;
inline constexpr std::uint8_t kNewEventByte = 6, kRestoreByte = 7;
}  // namespace cidevent
struct ContactIdEvent {
    int qualifier = 1;                     // 1 new event, 3 restore
    int event = 0;                         // 000..999
    int group = 0;                         // 00..99
    int zone = 0;                          // 000..999
    std::array<std::uint8_t, 3> digits{};  // the event's three nibbles as they came
};
ContactIdEvent DecodeContactIdEvent(const tduomenys& bytes, std::size_t offset = 0);
// The five bytes from the qualifier byte as it is sent, the three event digits, the group
// (0..99) and the zone (0..999), both kept within range.
tduomenys PackContactIdEvent(std::uint8_t qualifierByte, const std::array<std::uint8_t, 3>& digits,
                             int group, int zone);

// ---- Input setting (0x0F / 0x8F), 11 bytes ----
namespace inputsetting {
inline constexpr std::size_t kIndex = 0, kFlags = 1, kMaxViolations = 2, kSensitivity = 3,
                             kNoReaction = 4, kEvent = 6, kLength = 11;
inline constexpr int kMaxIndex = 5;
inline constexpr int kSensitivityUnitMs = 100;
}  // namespace inputsetting
struct InputSetting {
    int index = 0;
    std::uint8_t flags = 0;  // bits 0-2 function, bit 3 contact type, bit 5 24-hour, bit 6 restore
    std::uint8_t maxViolations = 0;
    int sensitivityMs = 0;
    std::uint16_t noReactionSeconds = 0;
    tduomenys event;  // the 5-byte Contact ID event as it travels (DecodeContactIdEvent reads it)
};
std::optional<InputSetting> DecodeInputSetting(const tduomenys& payload);
tduomenys EncodeInputSetting(const InputSetting& value);

// ---- Indexed texts: input SMS text (0x13 / 0x93, index 0..5), SMS phrase (0x0D / 0x8D,
// index 0..19, 16 characters), additional SMS text (0x16 / 0x96) ----
namespace indexedtext {
inline constexpr std::size_t kIndex = 0, kText = 1;
inline constexpr std::size_t kInputSmsWidth = 50, kSmsPhraseWidth = 16, kHelpTextWidth = 47,
                             kAdditionalSmsWidth = 50;
inline constexpr int kInputSmsMaxIndex = 5, kSmsPhraseMaxIndex = 19, kHelpTextMaxIndex = 2;
}  // namespace indexedtext
struct IndexedText {
    int index = 0;
    std::string text;
};
std::optional<IndexedText> DecodeInputSmsText(const tduomenys& payload);
std::optional<IndexedText> DecodeSmsPhrase(const tduomenys& payload);
tduomenys EncodeIndexedText(const IndexedText& value, std::size_t width);

// ---- Output setting (0x12 / 0x92), 4 bytes ----
namespace outputsetting {
inline constexpr std::size_t kIndex = 0, kFlags = 1, kDuration = 2, kLength = 4;
inline constexpr int kMaxIndex = 3;  // OC1, OC2, Relay 1, Relay 2
inline constexpr std::uint8_t kFunctionMask = 0x07, kPulseBit = 0x08, kInversionBit = 0x20;
}  // namespace outputsetting
struct OutputSetting {
    int index = 0;
    int function = 0;  // 0..7
    bool pulse = false;
    bool inversion = false;
    std::uint16_t durationSeconds = 0;
};
std::optional<OutputSetting> DecodeOutputSetting(const tduomenys& payload);
tduomenys EncodeOutputRecord(int index, std::uint8_t flags, std::uint16_t durationSeconds);
std::uint8_t OutputFlags(const OutputSetting& value);

// ---- Item name (0x10 / 0x90), 18 bytes ----
namespace itemname {
inline constexpr std::size_t kCategory = 0, kNumber = 1, kName = 2, kNameWidth = 16, kLength = 18;
inline constexpr int kZones = 1, kModules = 2, kUsers = 3, kPartitions = 4, kPgms = 5;
}  // namespace itemname
// Items of a category (64, 16, 64, 8, 16); 0 for another category.
int ItemCount(int category);
struct ItemName {
    int category = 1;
    int number = 0;
    std::string name;
};
std::optional<ItemName> DecodeItemName(const tduomenys& payload);
tduomenys EncodeItemName(const ItemName& value);
inline constexpr RecordCodec kItemNameRecord{cmd::kWriteItemName, &EncodeItemName, &DecodeItemName};

// ---- UTF-16 phrase (0x2C / 0xAC), 51 bytes ----
namespace widephrase {
inline constexpr std::size_t kIndex = 0, kText = 1, kChars = 25, kLength = 51;
inline constexpr int kMaxIndex = 19;
}  // namespace widephrase
struct WidePhrase {
    int index = 0;
    std::u16string text;
};
std::optional<WidePhrase> DecodeWidePhrase(const tduomenys& payload);
tduomenys EncodeWidePhrase(const WidePhrase& value);
inline constexpr RecordCodec kWidePhraseRecord{cmd::kWriteUnicodePhrase, &EncodeWidePhrase,
                                               &DecodeWidePhrase};
// Removes the zero and 0xFFFF characters the module pads its UTF-16 fields with.
std::u16string StripWidePadding(const std::u16string& text);

// ---- Access PIN (0x14 / 0x94): NibblesF 8 as U32BE ----
inline constexpr unsigned kAccessPinDigits = 8;
std::optional<std::string> DecodeAccessPin(const tduomenys& payload);
tduomenys EncodeAccessPin(const std::string& digits);  // raises ConversionError
inline constexpr RecordCodec kAccessPinRecord{cmd::kWriteAccessPin, &EncodeAccessPin,
                                              &DecodeAccessPin};

// ---- Heartbeat event (0x19 / 0x99), 2 bytes ----
namespace heartbeat {
inline constexpr std::size_t kHigh = 0, kLow = 1, kLength = 2;
inline constexpr std::uint8_t kEnabledBit = 0x80, kHighDigitMask = 0x0F;
inline constexpr char kFallbackCode[] = "602";
}  // namespace heartbeat
struct HeartbeatEvent {
    bool enabled = false;
    std::string code = heartbeat::kFallbackCode;  // three hexadecimal digits
};
// A payload that cannot be decoded gives the check off and the code "602".
HeartbeatEvent DecodeHeartbeat(const tduomenys& payload);
tduomenys EncodeHeartbeat(bool enabled, std::uint16_t code);

// ---- AES-128 key of a GPRS channel (0x1C / 0x9C), 17 bytes ----
namespace aeskey {
inline constexpr std::size_t kIndex = 0, kKey = 1, kKeyLength = 16, kLength = 17, kHexDigits = 32;
inline constexpr int kMaxIndex = 1;
}  // namespace aeskey
struct AesKey {
    int index = 0;
    std::string hex;  // 32 upper-case hexadecimal digits
};
std::optional<AesKey> DecodeAesKey(const tduomenys& payload);
// The key bytes as they are (at most 16, the rest zero).
tduomenys EncodeAesKeyBytes(int index, const tduomenys& key);

// ---- Zone voice index (0x1D / 0x9D), 9 bytes ----
namespace zonevoice {
inline constexpr std::size_t kZone = 0, kPhrases = 1, kPhraseCount = 8, kLength = 9;
inline constexpr int kMaxZone = 63;
inline constexpr int kPhraseBase = 700;
inline constexpr int kFirstPhrase = 701, kLastPhrase = 954;
inline constexpr std::uint8_t kNone = 0, kNoneAlt = 255;
}  // namespace zonevoice
struct ZoneVoiceIndex {
    int zone = 0;
    std::array<int, zonevoice::kPhraseCount> phrases{};  // phrase numbers; 0 = none
};
std::optional<ZoneVoiceIndex> DecodeZoneVoiceIndex(const tduomenys& payload);
tduomenys EncodeZoneVoiceIndex(const ZoneVoiceIndex& value);
int ZoneVoicePhrase(std::uint8_t stored);  // 0 when none
std::uint8_t ZoneVoiceByte(int phrase);    // 0 when outside 701..954

// ---- Telephone-line kiss-off (0x1E / 0x9E): U16BE in units of 0.5 ms ----
inline constexpr std::size_t kKissOffLength = 2;
std::optional<double> DecodeKissOffSeconds(const tduomenys& payload);
std::uint16_t KissOffUnits(double seconds);  // seconds × 2000, rounded, kept within 16 bits
tduomenys EncodeKissOffUnits(std::uint16_t halfMilliseconds);
tduomenys EncodeKissOffSeconds(double seconds);  // in units as KissOffUnits makes them
inline constexpr RecordCodec kKissOffRecord{cmd::kWritePstnKissOff, &EncodeKissOffSeconds,
                                            &DecodeKissOffSeconds};

// ---- Alarm-server settings (0x1F / 0x9F), 16 bytes kept whole; only these bits change ----
namespace alarmsettings {
inline constexpr std::size_t kLength = 16;
inline constexpr std::size_t kNamesByte = 6, kUserNamesByte = 7, kChoiceByte = 12,
                             kOptionsByte = 13;
inline constexpr std::uint8_t kReportZoneNames = 0x01, kSaveEventLog = 0x02,
                              kReportUserNames = 0x80;
inline constexpr int kFirstChoiceShift = 5, kSecondChoiceShift = 2;
inline constexpr std::uint8_t kChoiceMask = 0x07;
inline constexpr std::uint8_t kThirdChoiceHigh = 0x02, kThirdChoiceMid = 0x01,
                              kThirdChoiceLow = 0x80;
inline constexpr std::uint8_t kStayConnected = 0x20, kEveryEvent = 0x40;
inline constexpr int kListSelectionShift = 2;
}  // namespace alarmsettings
struct AlarmSettingsBlock {
    std::array<std::uint8_t, alarmsettings::kLength> bytes{};

    bool reportZoneNames() const;
    void setReportZoneNames(bool on);
    bool saveEventLog() const;
    void setSaveEventLog(bool on);
    bool reportUserNames() const;
    void setReportUserNames(bool on);
    int firstChoice() const;  // 0..7
    void setFirstChoice(int v);
    int secondChoice() const;
    void setSecondChoice(int v);
    int thirdChoice() const;  // offset 12 bit 1, offset 12 bit 0, offset 13 bit 7
    void setThirdChoice(int v);
    bool stayConnected() const;
    void setStayConnected(bool on);
    bool everyEvent() const;
    void setEveryEvent(bool on);
    int listSelection() const;  // index, -1 = none (stored as index + 1)
    void setListSelection(int index);
};

// ---- Magellan PC password (0x22 / 0xA2): NibblesA 4 as U16BE ----
inline constexpr unsigned kMagellanDigits = 4;
std::optional<std::string> DecodeMagellanPassword(const tduomenys& payload);
tduomenys EncodeMagellanPassword(const std::string& text);
inline constexpr RecordCodec kMagellanPasswordRecord{
    cmd::kWriteMagellanPcPassword, &EncodeMagellanPassword, &DecodeMagellanPassword};

// ---- DSC bitmaps: item n in byte n / 8, bit n mod 8 ----
namespace dsc {
inline constexpr std::size_t kUsersBytes = 8, kModulesBytes = 2, kZonesBytes = 8, kPgmsBytes = 2,
                             kPartitionsBytes = 1, kBufferBytes = 8;
}  // namespace dsc

// ---- Remote-application user (0x2A / 0xAA, 0x31 / 0xB1), 59 bytes ----
namespace tcpuser {
inline constexpr std::size_t kIndex = 0, kName = 9, kNameChars = 14, kLength = 59;
inline constexpr int kMaxIndex = 4;
}  // namespace tcpuser
struct TcpUser {
    int index = 0;
    std::u16string name;
};
std::optional<TcpUser> DecodeTcpUser(const tduomenys& payload);
// An index outside 0..4 is sent as 0; an empty name deletes the user.
tduomenys EncodeTcpUser(const TcpUser& value);
// Users 1..5 and users 6..10: one layout under two codes.
inline constexpr RecordCodec kTcpUserRecord{cmd::kWriteTcpUser, &EncodeTcpUser, &DecodeTcpUser};
inline constexpr RecordCodec kTcpUser2Record{cmd::kWriteTcpUser2, &EncodeTcpUser, &DecodeTcpUser};

// ---- GSM network page (0x45), 30 bytes ----
namespace networkpage {
inline constexpr std::size_t kPage = 0, kStatus = 1, kName = 2, kNameWidth = 20, kCode = 22,
                             kCodeWidth = 7, kSignal = 29, kLength = 30;
inline constexpr int kMaxPage = 7;
inline constexpr std::uint8_t kScanningBit = 0x80, kLevelMask = 0x3F;
inline constexpr int kMaxLevel = 63;
inline constexpr std::uint8_t kStatusInUse = 2;
}  // namespace networkpage
struct NetworkPage {
    int page = 0;
    std::uint8_t status = 0;
    std::string name;
    std::string code;
    bool scanning = false;
    int level = 0;
    bool hasNetwork() const { return status >= 1 && status <= 3; }
    bool inUse() const { return status == networkpage::kStatusInUse; }
    int signalPercent() const;  // level × 100 / 63, rounded
};
std::optional<NetworkPage> DecodeNetworkPage(const tduomenys& payload);

// ---- Selected network (0x2B / 0xAB): offset 0 zero, offsets 1-7 the code (TextNUL 7); the
// answer delivers the 7 code bytes ----
namespace selectednetwork {
inline constexpr std::size_t kCode = 1, kLength = 8;
}  // namespace selectednetwork
inline constexpr std::size_t kSelectedNetworkWidth = 7;
tduomenys EncodeSelectedNetwork(std::string_view code);
// The operator code; empty = automatic selection.
std::optional<std::string> DecodeSelectedNetwork(const tduomenys& payload);
inline constexpr RecordCodec kSelectedNetworkRecord{cmd::kWriteSelectedNetwork,
                                                    &EncodeSelectedNetwork, &DecodeSelectedNetwork};

// ---- Custom Contact ID SMS (0x2F / 0xAF), 61 bytes ----
namespace customsms {
inline constexpr std::size_t kIndex = 0, kFlags = 1, kCidCode = 2, kExtra = 4, kText = 6,
                             kTextChars = 25, kLength = 61, kMinLength = 55, kWriteBody = 60;
inline constexpr int kMaxIndex = 19;
}  // namespace customsms
struct CustomCidSms {
    int index = 0;
    std::uint8_t flags = 0;
    std::uint16_t cidCode = 0;  // least significant byte first on the wire
    std::array<std::uint8_t, 2> extra{};
    std::u16string text;  // up to 25 UTF-16 characters
};
std::optional<CustomCidSms> DecodeCustomCidSms(const tduomenys& payload);
// The bytes WriteCustomCidSms sends after the index (60 bytes: flags .. zeros).
tduomenys EncodeCustomCidSmsBody(const CustomCidSms& value);
// The record: the index, then a body built by the caller (at most 60 bytes, the rest zero).
tduomenys EncodeCustomCidSmsRecord(int index, const tduomenys& body);

// ---- Alarm-server status (answer 0xA6), 3 bytes; offset 2 holds the bits ----
namespace asstatus {
inline constexpr std::size_t kBits = 2, kLength = 3;
}  // namespace asstatus
// The first set bit in the order 0x10, 0x80, 0x20, 0x08, 0x04; 0 when none is set.
std::optional<std::uint8_t> DecodeAlarmServerStatus(const tduomenys& payload);

}  // namespace krd5
