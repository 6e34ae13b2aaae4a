#include "config/module_configuration.h"

#include <algorithm>
#include <cctype>

namespace krd5::config {

// ---------------------------------------------------------------- context helpers

std::u16string PhraseSource::PhraseWide(int n) const {
    if (phraseWide) return phraseWide(n);
    std::u16string out;
    for (unsigned char c : Phrase(n)) out.push_back(c);
    return out;
}

std::string PhraseSource::WideToAnsi(std::u16string_view s) const {
    if (wideToAnsi) return wideToAnsi(s);
    std::string out;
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
    if (recording || !connected) return true;
    if (letter.empty()) return firmwareVersion >= version;
    if (firmwareVersion != version) return firmwareVersion > version;
    return std::string_view(firmwareLetter).compare(letter) >= 0;
}

ParameterColumn ColumnForKeyword(std::string_view keyword, int inputIndex) {
    std::string k;
    for (char c : keyword)
        k.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    ParameterColumn col;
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
    k.basic = has("krd3m") || (has("krd4m") && version < 3000);
    k.krd3 = has("krd3");
    k.noRelays = (has("krd4m") && version >= 3000) || has("krd5");
    k.advanced = (has("krd4m") && version >= 4000) || has("krd5");
    return k;
}

int ConnectionWord::RawProtocol(int channel) const {
    return static_cast<int>((value >> (channel == 0 ? 0 : kChannel2ProtocolShift)) & 0xF);
}

int ConnectionWord::ProtocolIndex(int channel, int listCount) const {
    int raw = RawProtocol(channel);
    return (raw >= 1 && raw <= listCount) ? raw - 1 : 0;
}

void ConnectionWord::SetProtocolIndex(int channel, int index) {
    int shift = channel == 0 ? 0 : kChannel2ProtocolShift;
    value = (value & ~(0xFu << shift)) | (static_cast<std::uint32_t>((index + 1) & 0xF) << shift);
}

ConnectionWord::Channel2Mode ConnectionWord::Channel2() const {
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
    hours = std::clamp(hours, 1, 8);
    value = (value & ~kRestartMask) | (static_cast<std::uint32_t>(hours - 1) << kRestartShift);
}

void ModuleControlWord::SetHeartbeatPeriod(int seconds) {
    seconds = std::clamp(seconds, 0, 0xFFFF);
    value = (value & ~kHeartbeatPeriodMask) |
            (static_cast<std::uint32_t>(seconds) << kHeartbeatPeriodShift);
}

WorkMode ModuleControlWord::Mode() const {
    if (value & kModeMagellan) return WorkMode::Magellan;
    if (value & kModeAdvanced) return WorkMode::Advanced;
    return WorkMode::Communicator;
}

void SmsPstnWord::SetShortCallSeconds(int s) {
    s = std::clamp(s, 1, 8);
    value = (value & ~kShortCallMask) | (static_cast<std::uint32_t>(s - 1) << kShortCallShift);
}

void SmsPstnWord::SetTestIntervalDays(int d) {
    d = std::clamp(d, 1, 4);
    value =
        (value & ~kTestIntervalMask) | (static_cast<std::uint32_t>(d - 1) << kTestIntervalShift);
}

// ---------------------------------------------------------------- alarm panel names

int ItemCount(int category) {
    switch (category) {
        case 1:
            return 64;
        case 2:
            return 16;
        case 3:
            return 64;
        case 4:
            return 8;
        case 5:
            return 16;
        default:
            return 0;
    }
}

int ItemFirstNumber(int category) {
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
    for (int c = 1; c <= kItemCategoryCount; ++c) {
        names[c - 1].assign(ItemCount(c), std::string());
        inUse[c - 1].assign(ItemCount(c), false);
    }
}

void AlarmPanelNames::ApplyInUseBitmap(int category, const tduomenys& bytes) {
    if (category < 1 || category > kItemCategoryCount) return;
    auto& marks = inUse[category - 1];
    for (std::size_t n = 0; n < marks.size(); ++n)
        if (n / 8 < bytes.size()) marks[n] = (bytes[n / 8] >> (n % 8)) & 1;
}

tduomenys AlarmPanelNames::BuildInUseBitmap(int category) const {
    tduomenys out(8, 0);
    if (category < 1 || category > kItemCategoryCount) return out;
    const auto& marks = inUse[category - 1];
    for (std::size_t n = 0; n < marks.size() && n / 8 < out.size(); ++n)
        if (marks[n]) out[n / 8] = static_cast<std::uint8_t>(out[n / 8] | (1u << (n % 8)));
    return out;
}

// ---------------------------------------------------------------- operations

void ApplyModuleKind(ModuleConfiguration& cfg) {
    cfg.kind = ModuleKind::From(cfg.identity.typeText, cfg.identity.firmwareVersion);
}

void ApplyWorkMode(ModuleConfiguration& cfg, WorkMode mode) {
    cfg.workMode = mode;
    if (mode == WorkMode::Advanced) {
        cfg.inputs[4].function = 0;
        cfg.inputs[5].function = 0;
    }
}

namespace {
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
}  // namespace

std::string DefaultItemName(int category, int index, const PhraseSource& phrases) {
    return phrases.Phrase(ItemPhrase(category)) + std::to_string(index + ItemFirstNumber(category));
}

std::u16string DefaultPhrase(int slot, const PhraseSource& phrases) {
    static constexpr int kSlotPhrase[33] = {1,  2,  3,  4,   5,   6,   7,   8,   9,   10,  11,
                                            12, 13, 14, 15,  16,  144, 145, 146, 158, 174, 19,
                                            21, 20, 22, 155, 175, 176, 177, 313, 314, 468, 469};
    if (slot < 0 || slot > 32) return {};
    return phrases.PhraseWide(kSlotPhrase[slot]);
}

void SetDefaultPhrases(ModuleConfiguration& cfg, const PhraseSource& phrases) {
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
    cfg.zoneVoice = ZoneVoiceIndexes{};
}

void SetDefaultAlarmSettings(AlarmSettingsBlock& alarm) {
    alarm.technicalInfo = 0;
    alarm.eventLog = 0;
    alarm.motionDetection = 0;
    alarm.everyEvent = false;
    alarm.stayConnected = false;
    alarm.pingIndex = kDefaultPingIndex;
    alarm.reportUserNames = true;
    alarm.reportZoneNames = true;
    alarm.saveEventLog = true;
}

void ResetToFactoryDefaults(ModuleConfiguration& cfg, const PhraseSource& phrases,
                            bool gprsLocked) {
    cfg.workMode = WorkMode::Communicator;
    if (!gprsLocked) {
        for (auto& ch : cfg.channels) ch = GprsChannel{};
        cfg.apn.clear();
        cfg.apnUserName.clear();
        cfg.apnPassword.clear();
        cfg.ownerName.clear();
        cfg.usbPassword.clear();
        cfg.connection.SetChannel1Used(false);
        cfg.connection.SetChannel2(ConnectionWord::Channel2Mode::NotUsed);
        for (int ch = 0; ch < 2; ++ch) {
            cfg.connection.SetProtocolIndex(ch, 0);
            cfg.connection.SetUdp(ch, false);
            cfg.connection.SetKeyInUse(ch, false);
            cfg.connection.SetSamePstn(ch, false);
        }
        cfg.control.SetHeartbeat(false);
        cfg.control.SetHeartbeatPeriod(600);
        cfg.heartbeatEventEnabled = false;
        cfg.heartbeatEventId = "602";
        cfg.control.SetUsbPassword(false);
        cfg.control.SetGprsProtected(false);
    }
    cfg.smsPstn.SetRegisteredOnly(false);
    cfg.smsPstn.SetLimitedTroubleSms(true);
    cfg.control.SetSimPinInUse(false);
    cfg.simPin.clear();
    cfg.control.SetTcpStatistics(false);
    cfg.smsPstn.SetShortCallSeconds(3);
    cfg.smsPstn.SetTestIntervalDays(3);
    cfg.control.SetRestartHours(6);

    for (auto& u : cfg.users) u = UserRecord{};
    for (auto& p : cfg.pgmPhones) p = PgmPhoneRecord{};
    cfg.currentCidSms = {};
    for (int i = 0; i < kInputCount; ++i) {
        tInput in;
        in.smsText = phrases.Phrase(23) + std::to_string(i + 1);
        // The factory event is all zero bytes, which no catalogue entry describes.
        in.eventIndex = -1;
        in.zoneIndex = i;
        in.keptEvent = tduomenys(5, 0);
        cfg.inputs[i] = in;
    }
    for (auto& o : cfg.outputs) o = tOutput{};
    cfg.accessPin = "5820";
    cfg.magellanPassword = "3961";
    cfg.additionalSms[0] = phrases.Phrase(16);
    cfg.additionalSms[1] = phrases.Phrase(17);
    cfg.kissOffSeconds = 0.8;
    SetDefaultZoneVoiceIndexes(cfg);
    SetDefaultAlarmSettings(cfg.alarm);
    SetDefaultInUseMarks(cfg);
    cfg.networkManual = false;
    cfg.networkCode.clear();
    SetDefaultPhrases(cfg, phrases);
    SetDefaultItemNames(cfg, phrases);
}

ModuleConfiguration NewConfiguration() {
    ModuleConfiguration cfg;
    cfg.control.SetHeartbeatPeriod(600);
    cfg.control.SetRestartHours(6);
    cfg.smsPstn.SetShortCallSeconds(3);
    cfg.smsPstn.SetTestIntervalDays(3);
    cfg.smsPstn.SetLimitedTroubleSms(true);
    for (int i = 0; i < kInputCount; ++i) cfg.inputs[i].zoneIndex = i;
    return cfg;
}

}  // namespace krd5::config
