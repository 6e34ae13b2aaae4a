#pragma once
// The one configuration of one module: every setting of every page, at the level the wire and
// the templates need. Pages show it and write edits back into it; report handlers fill it; write
// plans and templates are built from it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_context.h"
#include "link/codecs.h"

namespace krd5::config {

// ---------------------------------------------------------------- module identity and kind

struct ModuleIdentity {
    std::string typeText;  // product / module type text, e.g. "KRD5 ... v.1.50m"
    std::string serialNumber;
    int firmwareVersion = 100;
    std::string firmwareLetter;
    bool operator==(const ModuleIdentity&) const = default;
};

// The firmware facts that decide what the pages show and offer: boxes hidden below a version,
// the length of the protocol lists, an output function an older module lacks. They are state of
// the configuration, set when a module connects (its version) or a template is opened (the
// connected module's, else none), so that writing, recording and saving give the same bytes
// whether or not a module is connected at that moment. Without a module every feature is offered.
struct FirmwareFacts {
    bool known = false;  // a module's version; false: none, every feature offered
    int version = 0;
    std::string letter;

    static FirmwareFacts Of(int version, std::string letter);
    // True when unknown; else compares the version, then the letter alphabetically.
    bool AtLeast(int version, std::string_view letter = {}) const;
    bool operator==(const FirmwareFacts&) const = default;
};

// Four flags derived from the type text (lower-cased substring tests) and the version number.
struct ModuleKind {
    bool basic = false;     // no output pages, no "Call on Alarm" / "Mandatory Call"
    bool krd3 = false;      // relay wording for outputs 3 and 4
    bool noRelays = false;  // only OC1 and OC2 exist
    bool advanced = false;  // the "Advanced communicator" work mode is offered

    static ModuleKind From(const std::string& typeText, int version);
    bool operator==(const ModuleKind&) const = default;
};

enum class WorkMode : std::uint8_t {
    Communicator = 0,
    AlarmSystem = 1,
    Advanced = 2,
    Magellan = 3
};

// ---------------------------------------------------------------- packed option words

// GPRS channels word (request 0x04). Bit 0 is the least significant.
class ConnectionWord {
  public:
    bool operator==(const ConnectionWord&) const = default;
    enum class Channel2Mode { NotUsed, Used, Reserve };
    static constexpr std::uint32_t kChannel1ProtocolMask = 0x0000000Fu;
    static constexpr int kChannel2ProtocolShift = 4;
    static constexpr int kChannel2ModeShift = 8;
    static constexpr std::uint32_t kChannel1Used = 1u << 11;
    static constexpr std::uint32_t kChannel1SamePstn = 1u << 12;
    static constexpr std::uint32_t kChannel2SamePstn = 1u << 13;
    static constexpr std::uint32_t kChannel1Udp = 1u << 24;
    static constexpr std::uint32_t kChannel1Key = 1u << 25;
    static constexpr std::uint32_t kChannel2Udp = 1u << 28;
    static constexpr std::uint32_t kChannel2Key = 1u << 29;
    // The bits a factory default keeps (0-13).
    static constexpr std::uint32_t kFactoryMask = 0x00003FFFu;

    std::uint32_t value = 0;

    // Protocol as a list index: bits hold index + 1; 0 or a value beyond the list gives 0.
    int ProtocolIndex(int channel, int listCount) const;
    void SetProtocolIndex(int channel, int index);
    int RawProtocol(int channel) const;
    Channel2Mode Channel2() const;  // bits 8-9: 0 not used, 1 used, 2 and 3 reserve
    void SetChannel2(Channel2Mode mode);
    bool Channel1Used() const { return Bit(kChannel1Used); }
    void SetChannel1Used(bool on) { Set(kChannel1Used, on); }
    bool SamePstn(int channel) const {
        return Bit(channel == 0 ? kChannel1SamePstn : kChannel2SamePstn);
    }
    void SetSamePstn(int channel, bool on) {
        Set(channel == 0 ? kChannel1SamePstn : kChannel2SamePstn, on);
    }
    bool Udp(int channel) const { return Bit(channel == 0 ? kChannel1Udp : kChannel2Udp); }
    void SetUdp(int channel, bool on) { Set(channel == 0 ? kChannel1Udp : kChannel2Udp, on); }
    bool KeyInUse(int channel) const { return Bit(channel == 0 ? kChannel1Key : kChannel2Key); }
    void SetKeyInUse(int channel, bool on) { Set(channel == 0 ? kChannel1Key : kChannel2Key, on); }
    bool ChannelUsed(int channel) const {
        return channel == 0 ? Channel1Used() : Channel2() != Channel2Mode::NotUsed;
    }

  private:
    bool Bit(std::uint32_t m) const { return (value & m) != 0; }
    void Set(std::uint32_t m, bool on) { value = on ? (value | m) : (value & ~m); }
};

// Module control word (request 0x0A).
class ModuleControlWord {
  public:
    bool operator==(const ModuleControlWord&) const = default;
    static constexpr std::uint32_t kUsbPassword = 1u << 0;
    static constexpr std::uint32_t kHeartbeat = 1u << 2;
    static constexpr int kRestartShift = 3;  // bits 3-5: hours - 1
    static constexpr std::uint32_t kRestartMask = 7u << kRestartShift;
    static constexpr std::uint32_t kSimPinInUse = 1u << 6;
    static constexpr std::uint32_t kSimPinRefused = 1u << 7;  // set by the module only
    static constexpr int kHeartbeatPeriodShift = 8;           // bits 8-23: seconds
    static constexpr std::uint32_t kHeartbeatPeriodMask = 0xFFFFu << kHeartbeatPeriodShift;
    static constexpr std::uint32_t kTcpStatistics = 1u << 24;
    static constexpr std::uint32_t kGprsProtected = 1u << 25;
    static constexpr std::uint32_t kModeAdvanced = 1u << 26;
    static constexpr std::uint32_t kModeMagellan = 1u << 27;
    // A configuration template keeps these.
    static constexpr std::uint32_t kTemplateMask =
        kUsbPassword | kHeartbeat | kRestartMask | kHeartbeatPeriodMask | kTcpStatistics;
    // Bits a write of all settings sends besides the work mode bits.
    static constexpr std::uint32_t kWriteMask = kTemplateMask | kSimPinInUse | kGprsProtected;
    // The factory default write: the TCP statistics bit stays as the module has it.
    static constexpr std::uint32_t kFactoryMask = kWriteMask & ~kTcpStatistics;

    std::uint32_t value = 0;

    bool UsbPassword() const { return Bit(kUsbPassword); }
    void SetUsbPassword(bool on) { Set(kUsbPassword, on); }
    bool Heartbeat() const { return Bit(kHeartbeat); }
    void SetHeartbeat(bool on) { Set(kHeartbeat, on); }
    int RestartHours() const {
        return static_cast<int>((value & kRestartMask) >> kRestartShift) + 1;
    }
    void SetRestartHours(int hours);
    bool SimPinInUse() const { return Bit(kSimPinInUse); }
    void SetSimPinInUse(bool on) { Set(kSimPinInUse, on); }
    bool SimPinRefused() const { return Bit(kSimPinRefused); }
    int HeartbeatPeriod() const {
        return static_cast<int>((value & kHeartbeatPeriodMask) >> kHeartbeatPeriodShift);
    }
    void SetHeartbeatPeriod(int seconds);
    bool TcpStatistics() const { return Bit(kTcpStatistics); }
    void SetTcpStatistics(bool on) { Set(kTcpStatistics, on); }
    bool GprsProtected() const { return Bit(kGprsProtected); }
    void SetGprsProtected(bool on) { Set(kGprsProtected, on); }
    // The work mode the word carries: bit 27 Magellan, bit 26 Advanced communicator.
    WorkMode Mode() const;

  private:
    bool Bit(std::uint32_t m) const { return (value & m) != 0; }
    void Set(std::uint32_t m, bool on) { value = on ? (value | m) : (value & ~m); }
};

// SMS and telephone-line word (request 0x0C).
class SmsPstnWord {
  public:
    bool operator==(const SmsPstnWord&) const = default;
    static constexpr int kShortCallShift = 16;  // bits 16-18: seconds - 1
    static constexpr std::uint32_t kShortCallMask = 7u << kShortCallShift;
    static constexpr int kTestIntervalShift = 19;  // bits 19-20: days - 1
    static constexpr std::uint32_t kTestIntervalMask = 3u << kTestIntervalShift;
    static constexpr std::uint32_t kRegisteredOnly = 1u << 30;
    static constexpr std::uint32_t kLimitedTroubleSms = 1u << 31;
    // A configuration template keeps 16-18, 19-20 and 30.
    static constexpr std::uint32_t kTemplateMask =
        kShortCallMask | kTestIntervalMask | kRegisteredOnly;

    std::uint32_t value = 0;

    int ShortCallSeconds() const {
        return static_cast<int>((value & kShortCallMask) >> kShortCallShift) + 1;
    }
    void SetShortCallSeconds(int s);
    int TestIntervalDays() const {
        return static_cast<int>((value & kTestIntervalMask) >> kTestIntervalShift) + 1;
    }
    void SetTestIntervalDays(int d);
    bool RegisteredOnly() const { return (value & kRegisteredOnly) != 0; }
    void SetRegisteredOnly(bool on) {
        value = on ? (value | kRegisteredOnly) : (value & ~kRegisteredOnly);
    }
    bool LimitedTroubleSms() const { return (value & kLimitedTroubleSms) != 0; }
    void SetLimitedTroubleSms(bool on) {
        value = on ? (value | kLimitedTroubleSms) : (value & ~kLimitedTroubleSms);
    }
};

// ---------------------------------------------------------------- users

namespace userbits {
// flags1
inline constexpr std::uint8_t kArmingSms = 0x01;
inline constexpr std::uint8_t kDisarmingSms = 0x02;
inline constexpr std::uint8_t kCallOnAlarm = 0x04;
inline constexpr std::uint8_t kAndroid = 0x08;
inline constexpr std::uint8_t kMandatoryCall = 0x10;
inline constexpr std::uint8_t kPeriodicTest = 0x20;
inline constexpr std::uint8_t kAlarmSms = 0x40;
inline constexpr std::uint8_t kTroubleSms = 0x80;
// flags2
inline constexpr std::uint8_t kBypassReports = 0x01;
inline constexpr std::uint8_t kPgmStateReports = 0x02;
inline constexpr std::uint8_t kForwardUnknownSms = 0x04;
inline constexpr std::uint8_t kArmOnShortCall = 0x08;
inline constexpr std::uint8_t kSmsBackup = 0x10;
inline constexpr std::uint8_t kProhibitControl = 0x20;
inline constexpr std::uint8_t kIPhone = 0x40;
inline constexpr std::uint8_t kPush = 0x80;
}  // namespace userbits

inline constexpr int kUserCount = 10;
inline constexpr int kCustomSmsCount = 20;

struct UserRecord {
    std::string phone;  // up to 15 digits; empty = unused
    std::uint8_t flags1 = 0;
    std::uint8_t flags2 = 0;
    std::uint32_t customSmsMask = 0;  // bit k: custom Contact ID SMS position k
    std::vector<int> customSms;       // indexes into the shipped custom Contact ID SMS list
    bool operator==(const UserRecord&) const = default;
};

// One custom Contact ID SMS entry as the module reported it at a position 0..19.
struct CurrentCidSms {
    bool present = false;
    std::uint8_t flags = 0;
    std::uint16_t eventCode = 0;
    std::uint8_t kind1 = 0, kind2 = 0;
    std::u16string text;
    bool operator==(const CurrentCidSms&) const = default;
};

inline constexpr int kPgmPhoneCount = 50;
inline constexpr int kPgmPhonesOnModule = 32;

struct PgmPhoneRecord {
    std::string phone;
    std::uint8_t mask = 0;  // 0x80 output 1, 0x40 output 2, 0x20 output 3, 0x10 output 4
    bool operator==(const PgmPhoneRecord&) const = default;
};

// ---------------------------------------------------------------- inputs and outputs

inline constexpr std::size_t kMinAccessPinLength = 4;

inline constexpr int kInputCount = 6;
inline constexpr int kOutputCount = 4;
inline constexpr int kSensitivityMinMs = 400;
inline constexpr int kSensitivityMaxMs = 2500;

// One input as the Inputs page shows it.
struct tInput {
    std::string smsText;  // up to 50 PC 8-bit characters
    int function = 0;     // 0 not used, 1 send Contact ID, 2 send SMS
    int contactType = 0;  // 0 NO, 1 NC
    int sensitivityMs = kSensitivityMinMs;
    std::uint16_t noReactionSeconds = 0;
    std::uint8_t maxViolations = 0;  // 0 or 1
    bool restore = false;
    bool hours24 = false;
    int eventIndex = 0;   // selected catalogue entry; -1 = none (stored key not in the catalogue)
    int groupIndex = 0;   // selected index of the first parameter column
    int zoneIndex = 0;    // selected index of the second parameter column
    tduomenys keptEvent;  // the 5 event bytes last read, written back while eventIndex is -1
    bool operator==(const tInput&) const = default;
};

namespace outputbits {
inline constexpr std::uint8_t kFunctionMask = 0x07;
inline constexpr std::uint8_t kPulse = 0x08;
inline constexpr std::uint8_t kInversion = 0x20;
}  // namespace outputbits

struct tOutput {
    std::uint8_t flags = outputbits::kPulse;  // bits 0-2 function, 3 pulse, 5 inversion
    std::uint16_t duration = 1;               // pulse length in seconds
    bool operator==(const tOutput&) const = default;
};

// ---------------------------------------------------------------- alarm panel names

enum class ItemCategory { Zones = 1, Modules = 2, Users = 3, Partitions = 4, Pgms = 5 };
inline constexpr int kItemCategoryCount = 5;
int ItemCount(int category);          // 64, 16, 64, 8, 16; 0 outside 1..5
int ItemFirstNumber(int category);    // numbering shown: zones, partitions, PGMs from 1
int InUseBitmapLength(int category);  // 8, 2, 8, 1, 2
int ItemPhrase(int category);         // the kind's phrase: 19, 21, 20, 22, 155; 0 outside 1..5

struct AlarmPanelNames {
    std::array<std::vector<std::string>, kItemCategoryCount> names;
    std::array<std::vector<bool>, kItemCategoryCount> inUse;

    AlarmPanelNames();
    std::string& Name(int category, int index) { return names[category - 1][index]; }
    const std::string& Name(int category, int index) const { return names[category - 1][index]; }
    // Marks from a bitmap: row n is bit n mod 8 of byte n div 8; rows beyond the bytes keep theirs.
    void ApplyInUseBitmap(int category, const tduomenys& bytes);
    // 8 bytes, unused bytes zero.
    tduomenys BuildInUseBitmap(int category) const;
    bool operator==(const AlarmPanelNames&) const = default;
};

// ---------------------------------------------------------------- alarm server

inline constexpr int kAlarmBlockLength = 16;
inline constexpr int kPeriodItemCount =
    5;  // "No", "10 minutes", "1 hour", "24 hours", "Every week"
inline constexpr int kPingItemCount = 6;
inline constexpr int kDefaultPingIndex = 4;  // "10 min. (default)"

struct AlarmSettingsBlock {
    tduomenys block;       // the block as the module reported it (all bytes carried)
    bool changed = false;  // building changed a byte since the block last arrived
    // The controls (list indexes; -1 = no selection).
    int technicalInfo = 0;
    int eventLog = 0;
    int motionDetection = 0;
    bool everyEvent = false;
    bool stayConnected = false;
    int pingIndex = kDefaultPingIndex;
    bool reportUserNames = true;
    bool reportZoneNames = true;
    bool saveEventLog = true;
    // Register / send data after sending; clicked = the installer set it by hand this run.
    bool registerRequest = true;
    bool registerClicked = false;
    bool operator==(const AlarmSettingsBlock&) const = default;
};

// ---------------------------------------------------------------- zone voice indexes

inline constexpr int kZoneCount = 64;
inline constexpr int kVoiceSlots = 8;
inline constexpr int kVoicePhraseBase = 700;

struct ZoneVoiceIndexes {
    // Phrase number per slot (701..954), 0 = empty.
    std::array<std::array<std::uint16_t, kVoiceSlots>, kZoneCount> rows{};
    bool operator==(const ZoneVoiceIndexes&) const = default;
};

// ---------------------------------------------------------------- GSM networks

struct NetworkEntry {
    int status = 0;  // 1 available, 2 current, 3 forbidden
    std::string name;
    std::string code;
    int signal = 0;  // 0..63
    int index = -1;  // the entry's number in the module's list; -1 for a selected network not in it
    bool operator==(const NetworkEntry&) const = default;
};

// ---------------------------------------------------------------- the configuration

struct GprsChannel {
    std::string address;
    std::string port;
    std::string account = "0000";
    std::string key;  // up to 32 hex digits
    bool operator==(const GprsChannel&) const = default;
};

struct ModuleConfiguration {
    // Identity (read-only; from the connection or a recorded template's information record).
    ModuleIdentity identity;
    ModuleKind kind;
    FirmwareFacts firmware;

    WorkMode workMode = WorkMode::Communicator;
    ConnectionWord connection;
    ModuleControlWord control;
    SmsPstnWord smsPstn;

    // GPRS
    std::array<GprsChannel, 2> channels;
    std::string apn, apnUserName, apnPassword;
    bool heartbeatEventEnabled = false;
    std::string heartbeatEventId = "602";

    // Users and security
    std::array<UserRecord, kUserCount> users;
    std::string accessPin = "5820";  // a send needs kMinAccessPinLength digits at least
    std::string magellanPassword = "3961";
    std::string usbPassword;
    std::string ownerName;

    // The module's current custom Contact ID SMS entries.
    std::array<CurrentCidSms, kCustomSmsCount> currentCidSms;
    bool customSmsArrived = false;  // expand the custom SMS group at the next user load

    std::array<PgmPhoneRecord, kPgmPhoneCount> pgmPhones;
    std::array<tInput, kInputCount> inputs;
    std::array<tOutput, kOutputCount> outputs;

    AlarmPanelNames panel;
    std::array<std::string, 20> smsPhrases;  // 8-bit; 15..18 are kept without a page
    std::array<std::u16string, 20> unicodePhrases;
    std::string helpText;                      // kept without a page; never written by a send
    std::array<std::string, 2> additionalSms;  // sent by the factory default only

    AlarmSettingsBlock alarm;
    ZoneVoiceIndexes zoneVoice;

    // GSM modem
    std::string simPin;
    bool networkManual = false;
    std::string networkCode;  // the checked network's operator code
    std::vector<NetworkEntry> networks;

    double kissOffSeconds = 0.8;

    // Read-only facts of the module.
    std::string modemData;
    std::string voiceLanguageName;
    std::uint32_t sysBI = 0;
    bool smsBackupEnabled = false;
    std::string smsBackupNumber;
    std::array<std::u16string, kUserCount> registeredUsers;
    int registeredUserRows = 5;

    bool operator==(const ModuleConfiguration&) const = default;
};

// ---------------------------------------------------------------- operations

// Recomputes the four kind flags from the identity.
void ApplyModuleKind(ModuleConfiguration& cfg);
// A module connected: its identity, kind and firmware facts.
void ApplyConnectedModule(ModuleConfiguration& cfg, const ModuleIdentity& identity);
// The firmware facts a template opened now gets: the connected module's, else none.
FirmwareFacts FirmwareForOpenedTemplate(const LinkFacts& link);
// The user's work-mode choice: the mode is stored; in the Advanced communicator mode inputs 5
// and 6 fall back to "not used".
void ApplyWorkMode(ModuleConfiguration& cfg, WorkMode mode);

// Defaults of the texts that come from phrases.
std::string DefaultItemName(int category, int index, const PhraseSource& phrases);
std::u16string DefaultPhrase(int slot, const PhraseSource& phrases);  // empty for slot > 32
void SetDefaultPhrases(ModuleConfiguration& cfg, const PhraseSource& phrases);
void SetDefaultItemNames(ModuleConfiguration& cfg, const PhraseSource& phrases);
void SetDefaultInUseMarks(ModuleConfiguration& cfg);
void SetDefaultZoneVoiceIndexes(ModuleConfiguration& cfg);
// The factory values of the alarm-server controls the factory default resets (the hidden motion
// detection period is carried).
void SetDefaultAlarmSettings(AlarmSettingsBlock& alarm);

// Resets every setting the factory default names to its factory value (from
// FactoryConfiguration); identity, firmware facts, read-only facts and the bits the module owns
// stay. With gprsLocked the protected GPRS settings
// (channels, APN, owner name, USB password and their bits) keep their values.
void ResetToFactoryDefaults(ModuleConfiguration& cfg, const PhraseSource& phrases,
                            bool gprsLocked = false);

// The factory configuration: every setting at the value the factory default gives it. With
// phrases, the texts that come from phrases (input SMS texts, the two additional SMS texts, the
// SMS phrases and the item names) are built from them; without, they stay empty.
ModuleConfiguration FactoryConfiguration(const PhraseSource* phrases);

// A configuration as the program starts with it: the factory configuration without phrase
// texts, the event lists at their first entry and no alarm panel item marked in use.
ModuleConfiguration NewConfiguration();

}  // namespace krd5::config
