#include "config/report_handlers.h"

#include <algorithm>

#include "config/page_rules.h"
#include "config/value_rules.h"

namespace krd5::config::handlers {

namespace {
constexpr std::size_t kRegisterLength = 4;
constexpr std::size_t kPhoneRecordLength = 17;
constexpr std::size_t kPhoneTextOffset = 2;
constexpr std::size_t kPhoneTextWidth = 15;
constexpr std::size_t kMaxPortLength = 5;
constexpr std::size_t kSmsPhraseRecordLength = 17;
constexpr std::size_t kUnicodePhraseRecordLength = 51;
constexpr std::size_t kInputSmsRecordLength = 51;
constexpr std::size_t kInputSmsWidth = 50;
constexpr std::size_t kItemNameMinLength = 4;
constexpr std::size_t kItemNameWidth = 16;
constexpr std::size_t kOutputRecordLength = 4;
constexpr std::size_t kKeyRecordLength = 17;
constexpr std::size_t kTcpUserMinLength = 37;
constexpr std::size_t kTcpUserNameOffset = 9;
constexpr std::size_t kTcpUserNameBytes = 28;
constexpr int kTcpUserRows = 5;
constexpr std::size_t kNetworkPageLength = 30;
constexpr std::size_t kNetworkCodeWidth = 7;
constexpr std::size_t kCustomSmsMinLength = 55;
constexpr std::size_t kCustomSmsTextOffset = 6;
constexpr std::size_t kCustomSmsTextBytes = 50;
constexpr int kPhraseUnknownNetwork = 172;

std::string Bytes(const tduomenys& p, std::size_t start, std::size_t count) {
    if (start >= p.size()) return {};
    return BytesToText(p, start, std::min(count, p.size() - start));
}

std::string TrimBoth(const std::string& s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

bool AllDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

void ConnectionString(ModuleConfiguration& cfg, int channel, const std::string& text) {
    if (channel < 0 || channel > 1) return;
    GprsChannel& ch = cfg.channels[channel];
    std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        ch.address = text;
        ch.port.clear();
        return;
    }
    ch.address = text.substr(0, colon);
    std::string rest = text.substr(colon + 1);
    ch.port = (AllDigits(rest) && rest.size() <= kMaxPortLength) ? rest : std::string();
}

void Apn(ModuleConfiguration& cfg, const std::string& text) {
    cfg.apn = text;
}
void ApnUserName(ModuleConfiguration& cfg, const std::string& text) {
    cfg.apnUserName = text;
}
void ApnPassword(ModuleConfiguration& cfg, const std::string& text) {
    cfg.apnPassword = text;
}
void UsbPassword(ModuleConfiguration& cfg, const std::string& text) {
    cfg.usbPassword = text;
}
void OwnerName(ModuleConfiguration& cfg, const std::string& text) {
    cfg.ownerName = text;
}
void SimPin(ModuleConfiguration& cfg, const std::string& text) {
    cfg.simPin = text;
}
void ModemData(ModuleConfiguration& cfg, const std::string& text) {
    cfg.modemData = text;
}
void VoiceLanguageName(ModuleConfiguration& cfg, const std::string& text) {
    cfg.voiceLanguageName = PrintableText(text, true);
}

void Tcpcr(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < kRegisterLength) return;
    cfg.connection.value = GetU32BE(p, 0);
}

void Krd2cr(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < kRegisterLength) return;
    cfg.control.value = GetU32BE(p, 0);
    cfg.workMode = cfg.control.Mode();
}

void SmsPstncr(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < kRegisterLength) return;
    cfg.smsPstn.value = GetU32BE(p, 0);
}

void ReserveAccount(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < 5 || p[0] > 1) return;
    cfg.channels[p[0]].account = Bytes(p, 1, 4);
}

void PhoneNumber(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < kPhoneRecordLength || p[0] >= kUserCount) return;
    UserRecord& u = cfg.users[p[0]];
    u.flags1 = p[1];
    u.phone = TrimRightSpaces(Bytes(p, kPhoneTextOffset, kPhoneTextWidth));
}

void PhoneNumberAdditionalCR(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < 2 || p[0] >= kUserCount) return;
    cfg.users[p[0]].flags2 = p[1];
}

void CustomCidSmsPhoneNumberCR(ModuleConfiguration& cfg, const ConfigContext& ctx,
                               const tduomenys& p) {
    if (p.size() < 5 || p[0] >= kUserCount) return;
    ApplyCustomSmsMask(cfg, ctx.customSms, p[0], GetU32LE(p, 1));
}

void CustomCidSms(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < kCustomSmsMinLength || p[0] >= kCustomSmsCount) return;
    CurrentCidSms& e = cfg.currentCidSms[p[0]];
    e.present = true;
    e.flags = p[1];
    e.eventCode = static_cast<std::uint16_t>(p[2] | p[3] << 8);
    e.kind1 = p[4];
    e.kind2 = p[5];
    std::size_t n = std::min(kCustomSmsTextBytes, p.size() - kCustomSmsTextOffset);
    e.text = PrintableWide(BytesToWideBE(p, kCustomSmsTextOffset, n & ~std::size_t{1}), true);
}

void SmsPhrase(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p) {
    if (p.size() < kSmsPhraseRecordLength || p[0] >= 20) return;
    cfg.smsPhrases[p[0]] = TrimRightSpaces(ctx.phrases.ModuleToPc(Bytes(p, 1, 16)));
}

void UnicodePhrase(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < kUnicodePhraseRecordLength || p[0] >= 20) return;
    cfg.unicodePhrases[p[0]] = PrintableWide(BytesToWideBE(p, 1, 50), true);
}

void InputSetting(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p) {
    if (p.size() < 11 || p[0] >= kInputCount) return;
    ShowInput(cfg.inputs[p[0]], p[0], p, ctx.catalogue);
}

void InputSmsText(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p) {
    if (p.size() < kInputSmsRecordLength || p[0] >= kInputCount) return;
    std::string text = TrimRightSpaces(ctx.phrases.ModuleToPc(Bytes(p, 1, kInputSmsWidth)));
    if (text.size() > kInputSmsWidth) text.resize(kInputSmsWidth);
    cfg.inputs[p[0]].smsText = text;
}

void ItemName(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p) {
    if (p.size() < kItemNameMinLength) return;
    int category = p[0], number = p[1];
    if (category < 1 || category > kItemCategoryCount || number >= ItemCount(category)) return;
    cfg.panel.Name(category, number) =
        TrimBoth(ctx.phrases.ModuleToPc(Bytes(p, 2, kItemNameWidth)));
}

void PgmPhoneNumber(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < kPhoneRecordLength || p[0] >= kPgmPhoneCount) return;
    PgmPhoneRecord& r = cfg.pgmPhones[p[0]];
    r.mask = p[1];
    r.phone = TrimRightSpaces(Bytes(p, kPhoneTextOffset, kPhoneTextWidth));
}

void OutputSetting(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < kOutputRecordLength || p[0] >= kOutputCount) return;
    int code = p[1] & outputbits::kFunctionMask;
    // A code the function list does not offer is not shown: the output stays as it was.
    if (!OutputCodeOffered(code, cfg.firmware.AtLeast(150))) return;
    tOutput& o = cfg.outputs[p[0]];
    o.flags = static_cast<std::uint8_t>(
        p[1] & (outputbits::kFunctionMask | outputbits::kPulse | outputbits::kInversion));
    o.duration = CorrectDuration(GetU16BE(p, 2));  // the picker shows 0 as 00:00:01
}

void AccessPin(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < kRegisterLength) return;
    cfg.accessPin = UnpackNibblesF(GetU32BE(p, 0), 8);
}

void SmsBackupPhoneNumber(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < kPhoneRecordLength) return;
    cfg.smsBackupEnabled = p[0] != 0;
    cfg.smsBackupNumber = PrintableText(Bytes(p, kPhoneTextOffset, kPhoneTextWidth), true);
}

void HeartBeatEventId(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < 2) {
        cfg.heartbeatEventEnabled = false;
        cfg.heartbeatEventId = "602";
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    cfg.heartbeatEventEnabled = (p[0] & 0x80) != 0;
    cfg.heartbeatEventId = {kHex[p[0] & 0xF], kHex[p[1] >> 4], kHex[p[1] & 0xF]};
}

void Aes128Key(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < kKeyRecordLength || p[0] > 1) return;
    cfg.channels[p[0]].key = BytesToHex(p, 1, 16);
}

void ZoneVoiceIndex(ModuleConfiguration& cfg, const tduomenys& p) {
    ApplyZoneVoiceRecord(cfg.zoneVoice, p);
}

void PstnKissOff(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < 2) return;
    cfg.kissOffSeconds = KissOffSeconds(GetU16BE(p, 0));
}

void AlarmSettings(ModuleConfiguration& cfg, const tduomenys& p) {
    ShowAlarmSettings(cfg.alarm, p);
}

void MagellanPcPassword(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < 2) return;
    cfg.magellanPassword = UnpackNibblesA(GetU16BE(p, 0), 4);
}

void DscUsed(ModuleConfiguration& cfg, int category, const tduomenys& p) {
    tduomenys bytes = p;
    if (bytes.size() > static_cast<std::size_t>(InUseBitmapLength(category)))
        bytes.resize(InUseBitmapLength(category));
    cfg.panel.ApplyInUseBitmap(category, bytes);
}

void SysBI(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < kRegisterLength) return;
    cfg.sysBI = GetU32LE(p, 0);
}

void TcpUser(ModuleConfiguration& cfg, bool second, const tduomenys& p) {
    if (p.size() < kTcpUserMinLength || p[0] >= kTcpUserRows) return;
    if (second) cfg.registeredUserRows = kUserCount;
    std::size_t n = std::min(kTcpUserNameBytes, p.size() - kTcpUserNameOffset);
    cfg.registeredUsers[p[0] + (second ? kTcpUserRows : 0)] =
        PrintableWide(BytesToWideBE(p, kTcpUserNameOffset, n & ~std::size_t{1}), true);
}

void NetworkNames(ModuleConfiguration& cfg, const tduomenys& p) {
    if (p.size() < kNetworkPageLength) return;
    if (p[0] == 0) cfg.networks.clear();
    int status = p[1];
    if (status < 1 || status > 3) return;
    NetworkEntry e;
    e.status = status;
    e.name = PrintableText(Bytes(p, 2, 20), true);
    e.code = PrintableText(Bytes(p, 22, kNetworkCodeWidth), true);
    e.signal = p[29] & 0x3F;
    cfg.networks.push_back(std::move(e));
}

void SelectedNetwork(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p) {
    std::string code = PrintableText(Bytes(p, 0, kNetworkCodeWidth), true);
    if (code.empty()) {
        cfg.networkManual = false;
        return;
    }
    cfg.networkManual = true;
    cfg.networkCode = code;
    bool known = std::any_of(cfg.networks.begin(), cfg.networks.end(),
                             [&](const NetworkEntry& e) { return e.code == code; });
    if (!known) {
        NetworkEntry e;
        e.name = ctx.phrases.Phrase(kPhraseUnknownNetwork) + " (" + code + ")";
        e.code = code;
        cfg.networks.push_back(std::move(e));
    }
}

}  // namespace krd5::config::handlers
