/*
 * Implements the packed option words, firmware and kind tests, alarm-panel name tables and default
 * builders of the module configuration. FactoryConfiguration is the one source of factory values:
 * ResetToFactoryDefaults copies selected fields and masked word bits from it into a live
 * configuration, and NewConfiguration adjusts it for program start. The PhraseSource helpers fall
 * back to one byte per code unit when no language function is set, so defaults can be built
 * without a language table.
 */
#include "config/module_configuration.h"

#include <algorithm>
#include <cctype>

#include "lang/language.h"
#include "link/payloads.h"

namespace krd5::config {

// ---------------------------------------------------------------- context helpers

std::u16string PhraseSource::PhraseWide(int n) const {
    if (phraseWide) return phraseWide(n);
    std::u16string out;
    // Going through unsigned char keeps byte 0xE9 as U+00E9 rather than a sign-extended value.
    for (unsigned char c : Phrase(n)) out.push_back(c);
    return out;
}

std::string PhraseSource::WideToAnsi(std::u16string_view s) const {
    if (wideToAnsi) return wideToAnsi(s);
    std::string out;
    // In the fallback, code units below 256 pass through and all others become '?'; for example,
    // u"a€" gives "a?".
    for (char16_t c : s) out.push_back(c < 256 ? static_cast<char>(c) : '?');
    return out;
}

std::u16string PhraseSource::AnsiToWide(std::string_view s) const {
    if (ansiToWide) return ansiToWide(s);
    std::u16string out;
    for (unsigned char c : s) out.push_back(c);
    return out;
}

bool LinkFacts::FirmwareAtLeast(int version, std::string_view letter) const {
    // While recording a template or with no module connected, every feature is offered.
    if (recording || !connected) return true;
    if (letter.empty()) return firmwareVersion >= version;
    // The version decides first, and the letter only breaks a tie. For example, 150 "p" against
    // 150 "o" is true, and 149 "z" against 150 is false.
    if (firmwareVersion != version) return firmwareVersion > version;
    return std::string_view(firmwareLetter).compare(letter) >= 0;
}

FirmwareFacts FirmwareFacts::Of(int version, std::string letter) {
    FirmwareFacts f;
    f.known = true;
    f.version = version;
    f.letter = std::move(letter);
    return f;
}

bool FirmwareFacts::AtLeast(int v, std::string_view l) const {
    if (!known) return true;
    if (l.empty()) return version >= v;
    if (version != v) return version > v;
    return std::string_view(letter).compare(l) >= 0;
}

FirmwareFacts FirmwareForOpenedTemplate(const LinkFacts& link) {
    return link.connected ? FirmwareFacts::Of(link.firmwareVersion, link.firmwareLetter)
                          : FirmwareFacts{};
}

ParameterColumn ColumnForKeyword(std::string_view keyword, int inputIndex) {
    std::string k;
    for (char c : keyword)
        k.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    ParameterColumn col;
    // Matching ignores case. "null" gives a known column with default fields, and an unrecognised
    // keyword gives the default, unknown column. Only "zone" takes inputIndex.
    if (k == "null") {
        col.known = true;
    } else if (k == "partition") {
        col = {true, true, 1, 8, 4, 0};
    } else if (k == "user") {
        col = {true, true, 0, 64, 3, 0};
    } else if (k == "zone") {
        col = {true, true, 1, 64, 1, inputIndex};
    } else if (k == "module") {
        col = {true, true, 0, 16, 2, 0};
    }
    return col;
}

// ---------------------------------------------------------------- kind and words

ModuleKind ModuleKind::From(const std::string& typeText, int version) {
    std::string t;
    for (char c : typeText)
        t.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    auto has = [&](const char* s) { return t.find(s) != std::string::npos; };
    ModuleKind k;
    // These are lower-cased substring tests. "KRD3M" sets basic and krd3, because "krd3" also
    // matches "krd3m". "krd4m" at version 3500 sets noRelays only, and at 4000 or more it also
    // sets advanced.
    k.basic = has("krd3m") || (has("krd4m") && version < 3000);
    k.krd3 = has("krd3");
    k.noRelays = (has("krd4m") && version >= 3000) || has("krd5");
    // Without a known module (a configuration template opened offline) every mode is offered.
    k.advanced = (has("krd4m") && version >= 4000) || has("krd5") || typeText.empty();
    return k;
}

int ConnectionWord::RawProtocol(int channel) const {
    // Channel 0 uses bits 0-3; any other channel number reads bits 4-7.
    return static_cast<int>((value >> (channel == 0 ? 0 : kChannel2ProtocolShift)) & 0xF);
}

int ConnectionWord::ProtocolIndex(int channel, int listCount) const {
    int raw = RawProtocol(channel);
    // For example, raw 0 gives 0, raw 3 with five list entries gives 2, and raw 7 with five
    // entries falls back to 0.
    return (raw >= 1 && raw <= listCount) ? raw - 1 : 0;
}

void ConnectionWord::SetProtocolIndex(int channel, int index) {
    int shift = channel == 0 ? 0 : kChannel2ProtocolShift;
    // The index is stored plus one in four bits. For example, SetProtocolIndex(1, 2) on value 0
    // gives 0x30.
    value = (value & ~(0xFu << shift)) | (static_cast<std::uint32_t>((index + 1) & 0xF) << shift);
}

ConnectionWord::Channel2Mode ConnectionWord::Channel2() const {
    // Raw values 2 and 3 both read as Reserve, and SetChannel2 writes Reserve as 3.
    switch ((value >> kChannel2ModeShift) & 3u) {
        case 0:
            return Channel2Mode::NotUsed;
        case 1:
            return Channel2Mode::Used;
        default:
            return Channel2Mode::Reserve;
    }
}

void ConnectionWord::SetChannel2(Channel2Mode mode) {
    std::uint32_t bits = mode == Channel2Mode::NotUsed ? 0u : mode == Channel2Mode::Used ? 1u : 3u;
    value = (value & ~(3u << kChannel2ModeShift)) | (bits << kChannel2ModeShift);
}

void ModuleControlWord::SetRestartHours(int hours) {
    // Hours are clamped to 1..8 and stored minus one in bits 3-5. For example, 6 hours stores 5,
    // giving bits 0x28.
    hours = std::clamp(hours, 1, 8);
    value = (value & ~kRestartMask) | (static_cast<std::uint32_t>(hours - 1) << kRestartShift);
}

void ModuleControlWord::SetHeartbeatPeriod(int seconds) {
    // Seconds are clamped to 16 bits; 600 s becomes 0x258 << 8, which is 0x25800.
    seconds = std::clamp(seconds, 0, 0xFFFF);
    value = (value & ~kHeartbeatPeriodMask) |
            (static_cast<std::uint32_t>(seconds) << kHeartbeatPeriodShift);
}

WorkMode ModuleControlWord::Mode() const {
    // The Magellan bit wins when both mode bits are set. The word never yields AlarmSystem.
    if (value & kModeMagellan) return WorkMode::Magellan;
    if (value & kModeAdvanced) return WorkMode::Advanced;
    return WorkMode::Communicator;
}

void SmsPstnWord::SetShortCallSeconds(int s) {
    // Seconds are clamped to 1..8 and stored minus one in bits 16-18, so 3 s stores 2.
    s = std::clamp(s, 1, 8);
    value = (value & ~kShortCallMask) | (static_cast<std::uint32_t>(s - 1) << kShortCallShift);
}

void SmsPstnWord::SetTestIntervalDays(int d) {
    // Days are clamped to 1..4 and stored minus one in bits 19-20.
    d = std::clamp(d, 1, 4);
    value =
        (value & ~kTestIntervalMask) | (static_cast<std::uint32_t>(d - 1) << kTestIntervalShift);
}

// ---------------------------------------------------------------- alarm panel names

int ItemCount(int category) {
    return krd5::ItemCount(category);  // the link's counts, which its read of item names walks
}

int ItemFirstNumber(int category) {
    // Zones, partitions and PGMs are numbered from 1; modules, users and any other category from
    // 0.
    return (category == 1 || category == 4 || category == 5) ? 1 : 0;
}

int InUseBitmapLength(int category) {
    switch (category) {
        case 1:
            return 8;
        case 2:
            return 2;
        case 3:
            return 8;
        case 4:
            return 1;
        case 5:
            return 2;
        default:
            return 0;
    }
}

AlarmPanelNames::AlarmPanelNames() {
    // Categories are 1-based and stored at index c - 1. Every name starts empty and every item
    // starts not in use.
    for (int c = 1; c <= kItemCategoryCount; ++c) {
        names[c - 1].assign(ItemCount(c), std::string());
        inUse[c - 1].assign(ItemCount(c), false);
    }
}

void AlarmPanelNames::ApplyInUseBitmap(int category, const tduomenys& bytes) {
    // A category outside 1..5 is ignored.
    if (category < 1 || category > kItemCategoryCount) return;
    auto& marks = inUse[category - 1];
    for (std::size_t n = 0; n < marks.size(); ++n)
        if (n / 8 < bytes.size()) marks[n] = (bytes[n / 8] >> (n % 8)) & 1;
}

tduomenys AlarmPanelNames::BuildInUseBitmap(int category) const {
    // The result is always 8 bytes, and all zero for a category outside 1..5.
    tduomenys out(8, 0);
    if (category < 1 || category > kItemCategoryCount) return out;
    const auto& marks = inUse[category - 1];
    // The n / 8 bound caps the bitmap at 64 rows whatever the category's size.
    for (std::size_t n = 0; n < marks.size() && n / 8 < out.size(); ++n)
        if (marks[n]) out[n / 8] = static_cast<std::uint8_t>(out[n / 8] | (1u << (n % 8)));
    return out;
}

// ---------------------------------------------------------------- operations

void ApplyModuleKind(ModuleConfiguration& cfg) {
    cfg.kind = ModuleKind::From(cfg.identity.typeText, cfg.identity.firmwareVersion);
}

void ApplyConnectedModule(ModuleConfiguration& cfg, const ModuleIdentity& identity) {
    // The firmware facts become known from the identity's version and letter before the kind is
    // recomputed.
    cfg.identity = identity;
    cfg.firmware = FirmwareFacts::Of(identity.firmwareVersion, identity.firmwareLetter);
    ApplyModuleKind(cfg);
}

void ApplyWorkMode(ModuleConfiguration& cfg, WorkMode mode) {
    cfg.workMode = mode;
    if (mode == WorkMode::Advanced) {
        // Indexes 4 and 5 are inputs 5 and 6, and function 0 is "not used".
        cfg.inputs[4].function = 0;
        cfg.inputs[5].function = 0;
    }
}

int ItemPhrase(int category) {
    switch (category) {
        case 1:
            return 19;
        case 2:
            return 21;
        case 3:
            return 20;
        case 4:
            return 22;
        case 5:
            return 155;
        default:
            return 0;
    }
}

std::string DefaultItemName(int category, int index, const PhraseSource& phrases) {
    // The number shown follows ItemFirstNumber: zone index 0 gives the phrase text plus "1", while
    // user index 0 gives the phrase text plus "0".
    return phrases.Phrase(ItemPhrase(category)) + std::to_string(index + ItemFirstNumber(category));
}

std::u16string DefaultPhrase(int slot, const PhraseSource& phrases) {
    const int phrase = DefaultPhraseNumber(slot);
    // Phrase number 0 means the slot has no default text.
    return phrase == 0 ? std::u16string() : phrases.PhraseWide(phrase);
}

void SetDefaultPhrases(ModuleConfiguration& cfg, const PhraseSource& phrases) {
    // Slots 0..19 become 8-bit SMS phrases through WideToAnsi, and slots 20..39 fill the Unicode
    // phrases.
    for (int s = 0; s < 20; ++s) cfg.smsPhrases[s] = phrases.WideToAnsi(DefaultPhrase(s, phrases));
    for (int j = 0; j < 20; ++j) cfg.unicodePhrases[j] = DefaultPhrase(20 + j, phrases);
}

void SetDefaultItemNames(ModuleConfiguration& cfg, const PhraseSource& phrases) {
    for (int c = 1; c <= kItemCategoryCount; ++c)
        for (int i = 0; i < ItemCount(c); ++i)
            cfg.panel.Name(c, i) = DefaultItemName(c, i, phrases);
}

void SetDefaultInUseMarks(ModuleConfiguration& cfg) {
    // users 0..3 and 40, modules 0..1, zones 1..8, PGMs 1..2, partition 1
    cfg.panel.ApplyInUseBitmap(3, {0x0F, 0, 0, 0, 0, 0x01, 0, 0});
    cfg.panel.ApplyInUseBitmap(2, {0x03, 0, 0, 0, 0, 0, 0, 0});
    cfg.panel.ApplyInUseBitmap(1, {0xFF, 0, 0, 0, 0, 0, 0, 0});
    cfg.panel.ApplyInUseBitmap(5, {0x03, 0, 0, 0, 0, 0, 0, 0});
    cfg.panel.ApplyInUseBitmap(4, {0x01, 0, 0, 0, 0, 0, 0, 0});
}

void SetDefaultZoneVoiceIndexes(ModuleConfiguration& cfg) {
    // A value-initialised table leaves every slot 0, which means empty.
    cfg.zoneVoice = ZoneVoiceIndexes{};
}

void SetDefaultAlarmSettings(AlarmSettingsBlock& alarm) {
    // The motion detection period is carried, not reset: its list is hidden and the factory
    // default does not name it.
    const AlarmSettingsBlock factory;
    // Only the named controls are reset. The reported block bytes, the changed flag, the motion
    // detection period and the register flags keep their values.
    alarm.technicalInfo = factory.technicalInfo;
    alarm.eventLog = factory.eventLog;
    alarm.everyEvent = factory.everyEvent;
    alarm.stayConnected = factory.stayConnected;
    alarm.pingIndex = factory.pingIndex;
    alarm.reportUserNames = factory.reportUserNames;
    alarm.reportZoneNames = factory.reportZoneNames;
    alarm.saveEventLog = factory.saveEventLog;
}

ModuleConfiguration FactoryConfiguration(const PhraseSource* phrases) {
    // Single values (access PIN, Magellan password, accounts, heartbeat event ID, kiss-off time,
    // outputs, alarm-server controls) are the member initialisers of the configuration.
    ModuleConfiguration f;
    // Index 0 is stored as raw 1 in both channels, so the protocol bits read 0x11.
    for (int ch = 0; ch < 2; ++ch) f.connection.SetProtocolIndex(ch, 0);
    f.control.SetHeartbeatPeriod(600);
    f.control.SetRestartHours(6);
    f.smsPstn.SetShortCallSeconds(3);
    f.smsPstn.SetTestIntervalDays(3);
    f.smsPstn.SetLimitedTroubleSms(true);
    for (int i = 0; i < kInputCount; ++i) {
        tInput& in = f.inputs[i];
        // The factory event is all zero bytes, which no catalogue entry describes.
        in.eventIndex = -1;
        // Each input starts on its own zone. keptEvent holds the five zero bytes that are written
        // back while eventIndex stays -1.
        in.zoneIndex = i;
        in.keptEvent = tduomenys(5, 0);
    }
    // The in-use marks are set with or without phrases.
    SetDefaultInUseMarks(f);
    if (phrases) {
        for (int i = 0; i < kInputCount; ++i)
            f.inputs[i].smsText = phrases->Phrase(23) + std::to_string(i + 1);
        f.additionalSms[0] = phrases->Phrase(16);
        f.additionalSms[1] = phrases->Phrase(17);
        SetDefaultPhrases(f, *phrases);
        SetDefaultItemNames(f, *phrases);
    }
    return f;
}

namespace {
void CopyBits(std::uint32_t& to, std::uint32_t from, std::uint32_t mask) {
    // Bits inside mask come from `from` and all others stay as in `to`. For example, to 0xF0, from
    // 0x0F and mask 0x3C give 0xCC.
    to = (to & ~mask) | (from & mask);
}

// The connection word bits the factory default resets: protocols, channel 2 mode, channel 1
// used, "Put same to PSTN", transports and keys in use.
constexpr std::uint32_t kResetConnectionBits =
    0x3FFu | ConnectionWord::kChannel1Used | ConnectionWord::kChannel1SamePstn |
    ConnectionWord::kChannel2SamePstn | ConnectionWord::kChannel1Udp |
    ConnectionWord::kChannel1Key | ConnectionWord::kChannel2Udp | ConnectionWord::kChannel2Key;
// These bits are reset only when the GPRS settings are not locked.
constexpr std::uint32_t kResetProtectedControlBits =
    ModuleControlWord::kHeartbeat | ModuleControlWord::kHeartbeatPeriodMask |
    ModuleControlWord::kUsbPassword | ModuleControlWord::kGprsProtected;
// These bits are reset even when GPRS is locked.
constexpr std::uint32_t kResetControlBits = ModuleControlWord::kSimPinInUse |
                                            ModuleControlWord::kTcpStatistics |
                                            ModuleControlWord::kRestartMask;
constexpr std::uint32_t kResetSmsPstnBits =
    SmsPstnWord::kRegisteredOnly | SmsPstnWord::kLimitedTroubleSms | SmsPstnWord::kShortCallMask |
    SmsPstnWord::kTestIntervalMask;
}  // namespace

void ResetToFactoryDefaults(ModuleConfiguration& cfg, const PhraseSource& phrases,
                            bool gprsLocked) {
    // The factory configuration is built with phrases, so the reset texts follow the current
    // language.
    const ModuleConfiguration f = FactoryConfiguration(&phrases);
    // The work mode is reset in every case, locked or not.
    cfg.workMode = f.workMode;
    if (!gprsLocked) {
        cfg.channels = f.channels;
        cfg.apn = f.apn;
        cfg.apnUserName = f.apnUserName;
        cfg.apnPassword = f.apnPassword;
        cfg.ownerName = f.ownerName;
        cfg.usbPassword = f.usbPassword;
        CopyBits(cfg.connection.value, f.connection.value, kResetConnectionBits);
        CopyBits(cfg.control.value, f.control.value, kResetProtectedControlBits);
        cfg.heartbeatEventEnabled = f.heartbeatEventEnabled;
        cfg.heartbeatEventId = f.heartbeatEventId;
    }
    // Bits outside the masks are kept, such as the mode bits and the SIM PIN refused bit.
    CopyBits(cfg.control.value, f.control.value, kResetControlBits);
    CopyBits(cfg.smsPstn.value, f.smsPstn.value, kResetSmsPstnBits);
    cfg.simPin = f.simPin;
    cfg.users = f.users;
    cfg.pgmPhones = f.pgmPhones;
    cfg.currentCidSms = f.currentCidSms;
    cfg.inputs = f.inputs;
    cfg.outputs = f.outputs;
    cfg.accessPin = f.accessPin;
    cfg.magellanPassword = f.magellanPassword;
    cfg.additionalSms = f.additionalSms;
    cfg.kissOffSeconds = f.kissOffSeconds;
    cfg.zoneVoice = f.zoneVoice;
    // The reset goes through SetDefaultAlarmSettings, not a whole-block copy, so the reported
    // block and the motion detection period survive.
    SetDefaultAlarmSettings(cfg.alarm);
    cfg.panel = f.panel;
    cfg.networkManual = f.networkManual;
    cfg.networkCode = f.networkCode;
    cfg.smsPhrases = f.smsPhrases;
    cfg.unicodePhrases = f.unicodePhrases;
}

ModuleConfiguration NewConfiguration() {
    // Without phrases, the input SMS texts, additional SMS, phrases and item names stay empty.
    ModuleConfiguration cfg = FactoryConfiguration(nullptr);
    // Before a read or a template the event lists select their first entry and no alarm panel
    // item is marked in use.
    for (tInput& in : cfg.inputs) in.eventIndex = 0;
    // A fresh AlarmPanelNames drops the default in-use marks that FactoryConfiguration set.
    cfg.panel = AlarmPanelNames{};
    return cfg;
}

}  // namespace krd5::config
