/*
 * Turns each answer the module link delivers into changes to the configuration. The table at the
 * end maps each read code to a small adapter. The adapter picks the answer's text or bytes and
 * calls one of the handlers here. Most byte handlers run the link's decoder first and return
 * untouched when it refuses the payload. Handlers that need code-page conversion, phrases or the
 * event catalogue also take the context. Network answers depend on order: the page-0 network
 * report clears the list, later pages add or replace rows, and the selected-network report then
 * marks one code or appends a row for an unlisted one.
 */
#include "config/report_handlers.h"

#include <algorithm>

#include "config/page_rules.h"
#include "config/value_rules.h"
#include "link/command_codes.h"
#include "link/payloads.h"

namespace krd5::config::handlers {

// The record layouts are the link's (payloads.h); these handlers add what the pages do with
// the values: code-page conversion, trimming, the rows they fill.
namespace {
// Rows in one TCP user report set; TcpUser offsets the second set's indexes by this count.
constexpr int kTcpUserRows = tcpuser::kMaxIndex + 1;
// Phrase number of the caption that SelectedNetwork gives a selected network missing from the
// list.
constexpr int kPhraseUnknownNetwork = 172;

// Converts up to count bytes starting at start. A start at or past the end gives an empty string,
// and a count that runs past the end is cut to what remains. For example, size 10, start 4 and
// count 20 convert 6 bytes.
std::string Bytes(const tduomenys& p, std::size_t start, std::size_t count) {
    if (start >= p.size()) return {};
    return BytesToText(p, start, std::min(count, p.size() - start));
}

// Only the space character is trimmed, not tabs. An empty or all-blank string gives empty. For
// example, "  ab " gives b=2 and e=3, so the result is "ab".
std::string TrimBoth(const std::string& s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

}  // namespace

// Only channels 0 and 1 are kept; any other channel is ignored. The decoded address and port
// replace the channel's, while its account and key stay.
void ConnectionString(ModuleConfiguration& cfg, int channel, const std::string& text) {
    if (channel < 0 || channel > 1) return;
    GprsChannel& ch = cfg.channels[channel];
    const krd5::ConnectionString value = DecodeConnectionString(text);
    ch.address = value.address;
    ch.port = value.port;
}

// These text handlers store the parser's text as it comes, with no conversion or trimming of their
// own.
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
    // Unlike the other texts, the language name goes through PrintableText before it is kept.
    cfg.voiceLanguageName = PrintableText(text, true);
}

// The connection word is replaced only when the register decodes; otherwise the old word stays.
void Tcpcr(ModuleConfiguration& cfg, const tduomenys& p) {
    if (const auto v = DecodeRegister(p)) cfg.connection.value = *v;
}

// The work mode is taken from the newly stored control word, so the two stay in step. A refused
// payload leaves both unchanged.
void Krd2cr(ModuleConfiguration& cfg, const tduomenys& p) {
    const auto v = DecodeRegister(p);
    if (!v) return;
    cfg.control.value = *v;
    cfg.workMode = cfg.control.Mode();
}

void SmsPstncr(ModuleConfiguration& cfg, const tduomenys& p) {
    if (const auto v = DecodeRegister(p)) cfg.smsPstn.value = *v;
}

// The decoded record names the channel whose account digits it replaces.
void ReserveAccount(ModuleConfiguration& cfg, const tduomenys& p) {
    if (const auto a = DecodeAccount(p)) cfg.channels[a->index].account = a->digits;
}

// Control flags and number are replaced together. The user's second flag byte comes from a
// separate report (PhoneNumberAdditionalCR).
void PhoneNumber(ModuleConfiguration& cfg, const tduomenys& p) {
    const auto phone = DecodeUserPhone(p);
    if (!phone) return;
    UserRecord& u = cfg.users[phone->index];
    u.flags1 = phone->control;
    u.phone = phone->number;
}

void PhoneNumberAdditionalCR(ModuleConfiguration& cfg, const tduomenys& p) {
    if (const auto a = DecodePhoneAdditional(p)) cfg.users[a->index].flags2 = a->control;
}

// The reported mask is matched against ctx.customSms, the module's entries held by the context, to
// rebuild that user's entry list.
void CustomCidSmsPhoneNumberCR(ModuleConfiguration& cfg, const ConfigContext& ctx,
                               const tduomenys& p) {
    if (const auto s = DecodeCustomSmsSelection(p))
        ApplyCustomSmsMask(cfg, ctx.customSms, s->index, s->mask);
}

// Marks the slot as present and copies flags, event code, both extra kinds and the text.
void CustomCidSms(ModuleConfiguration& cfg, const tduomenys& p) {
    const auto sms = DecodeCustomCidSms(p);
    if (!sms) return;
    CurrentCidSms& e = cfg.currentCidSms[sms->index];
    e.present = true;
    e.flags = sms->flags;
    e.eventCode = sms->cidCode;
    e.kind1 = sms->extra[0];
    e.kind2 = sms->extra[1];
    e.text = sms->text;
}

// The module's alphabet is converted before trimming: the width is the record's.
void SmsPhrase(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p) {
    using namespace indexedtext;
    // The decoder serves only as a check here. The index and text are then read from the payload
    // at the indexedtext offsets.
    if (!DecodeSmsPhrase(p)) return;
    cfg.smsPhrases[p[kIndex]] =
        TrimRightSpaces(ctx.phrases.ModuleToPc(Bytes(p, kText, kSmsPhraseWidth)));
}

void UnicodePhrase(ModuleConfiguration& cfg, const tduomenys& p) {
    if (const auto phrase = DecodeWidePhrase(p)) cfg.unicodePhrases[phrase->index] = phrase->text;
}

// ShowInput leaves the input as it was for function 3 or more; its result is not needed here.
void InputSetting(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p) {
    if (const auto input = DecodeInputSetting(p))
        ShowInput(cfg.inputs[input->index], input->index, p, ctx.catalogue);
}

void InputSmsText(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p) {
    using namespace indexedtext;
    if (!DecodeInputSmsText(p)) return;
    std::string text = TrimRightSpaces(ctx.phrases.ModuleToPc(Bytes(p, kText, kInputSmsWidth)));
    // Keeps the stored text at most kInputSmsWidth characters, even if the conversion returned a
    // longer string.
    if (text.size() > kInputSmsWidth) text.resize(kInputSmsWidth);
    cfg.inputs[p[kIndex]].smsText = text;
}

void ItemName(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p) {
    const auto item = DecodeItemName(p);
    if (!item) return;
    // Item names are trimmed at both ends, where phrases are only right-trimmed. The decoded
    // category and number pick the name slot.
    cfg.panel.Name(item->category, item->number) =
        TrimBoth(ctx.phrases.ModuleToPc(Bytes(p, itemname::kName, itemname::kNameWidth)));
}

void PgmPhoneNumber(ModuleConfiguration& cfg, const tduomenys& p) {
    const auto phone = DecodePgmPhone(p);
    // Rejects an index at or beyond kPgmPhoneCount as well as a refused payload.
    if (!phone || phone->index >= kPgmPhoneCount) return;
    PgmPhoneRecord& r = cfg.pgmPhones[phone->index];
    r.mask = phone->mask;
    r.phone = phone->number;
}

void OutputSetting(ModuleConfiguration& cfg, const tduomenys& p) {
    const auto output = DecodeOutputSetting(p);
    if (!output) return;
    // A code the function list does not offer is not shown: the output stays as it was.
    if (!OutputCodeOffered(output->function, cfg.firmware.AtLeast(150))) return;
    tOutput& o = cfg.outputs[output->index];
    o.flags = OutputFlags(*output);
    o.duration = CorrectDuration(output->durationSeconds);  // the picker shows 0 as 00:00:01
}

void SmsBackupPhoneNumber(ModuleConfiguration& cfg, const tduomenys& p) {
    const auto backup = DecodeSmsBackupPhone(p);
    if (!backup) return;
    // Flag and number are always stored together from one record.
    cfg.smsBackupEnabled = backup->enabled;
    cfg.smsBackupNumber = backup->number;
}

void HeartBeatEventId(ModuleConfiguration& cfg, const tduomenys& p) {
    // DecodeHeartbeat returns a value rather than an optional, so every payload overwrites both
    // fields.
    const HeartbeatEvent event = DecodeHeartbeat(p);
    cfg.heartbeatEventEnabled = event.enabled;
    cfg.heartbeatEventId = event.code;
}

void Aes128Key(ModuleConfiguration& cfg, const tduomenys& p) {
    if (const auto key = DecodeAesKey(p)) cfg.channels[key->index].key = key->hex;
}

void ZoneVoiceIndex(ModuleConfiguration& cfg, const tduomenys& p) {
    // ApplyZoneVoiceRecord ignores records shorter than 9 bytes and zones above 63.
    ApplyZoneVoiceRecord(cfg.zoneVoice, p);
}

void AlarmSettings(ModuleConfiguration& cfg, const tduomenys& p) {
    // ShowAlarmSettings also clears the block's changed mark.
    ShowAlarmSettings(cfg.alarm, p);
}

void DscUsed(ModuleConfiguration& cfg, int category, const tduomenys& p) {
    tduomenys bytes = p;
    // A payload longer than the category's bitmap length is cut to it; a shorter one is passed as
    // it is.
    if (bytes.size() > static_cast<std::size_t>(InUseBitmapLength(category)))
        bytes.resize(InUseBitmapLength(category));
    cfg.panel.ApplyInUseBitmap(category, bytes);
}

void TcpUser(ModuleConfiguration& cfg, bool second, const tduomenys& p) {
    const auto user = DecodeTcpUser(p);
    if (!user) return;
    // Any second-set record widens the shown list to kUserCount rows.
    if (second) cfg.registeredUserRows = kUserCount;
    // A second-set record with index i fills row i + kTcpUserRows; a first-set record fills row i.
    cfg.registeredUsers[user->index + (second ? kTcpUserRows : 0)] = user->name;
}

void NetworkNames(ModuleConfiguration& cfg, const tduomenys& p) {
    const auto page = DecodeNetworkPage(p);
    if (!page) return;
    if (page->page == 0) {
        // A new list: no entry of it is checked until the selected network says which.
        cfg.networks.clear();
        cfg.networkCode.clear();
    }
    // A page without a network adds nothing, though page 0 still cleared the list above.
    if (!page->hasNetwork()) return;
    NetworkEntry e;
    e.index = page->page;
    e.status = page->status;
    e.name = page->name;
    e.code = page->code;
    e.signal = page->level;
    // The refresh asks an entry again while the module scans: its answer replaces the row the
    // entry already has, so each network shows once.
    const auto same = std::find_if(cfg.networks.begin(), cfg.networks.end(),
                                   [&](const NetworkEntry& n) { return n.index == e.index; });
    // The match is by page index, not by code or name.
    if (same != cfg.networks.end())
        *same = std::move(e);
    else
        cfg.networks.push_back(std::move(e));
}

void SelectedNetwork(ModuleConfiguration& cfg, const ConfigContext& ctx, const tduomenys& p) {
    const std::string code = DecodeSelectedNetwork(p).value_or(std::string());
    // An empty or refused code means automatic selection. The list and the stored code are left as
    // they are.
    if (code.empty()) {
        cfg.networkManual = false;
        return;
    }
    cfg.networkManual = true;
    cfg.networkCode = code;
    bool known = std::any_of(cfg.networks.begin(), cfg.networks.end(),
                             [&](const NetworkEntry& e) { return e.code == code; });
    // An unlisted code gets a row named with phrase 172 and the code, e.g. code "24601" gives
    // "<phrase> (24601)". Its index and signal keep NetworkEntry's defaults.
    if (!known) {
        NetworkEntry e;
        e.name = ctx.phrases.Phrase(kPhraseUnknownNetwork) + " (" + code + ")";
        e.code = code;
        cfg.networks.push_back(std::move(e));
    }
}

namespace {

// Each adapter fits a handler to the uniform store signature. It chooses the answer's text or
// bytes and passes or drops the context.
template <void (*F)(ModuleConfiguration&, const std::string&)>
void TextStore(ModuleConfiguration& cfg, const ConfigContext&, const Answer& a) {
    F(cfg, a.text);
}
template <void (*F)(ModuleConfiguration&, const tduomenys&)>
void BytesStore(ModuleConfiguration& cfg, const ConfigContext&, const Answer& a) {
    F(cfg, a.bytes);
}
template <void (*F)(ModuleConfiguration&, const ConfigContext&, const tduomenys&)>
void ContextStore(ModuleConfiguration& cfg, const ConfigContext& ctx, const Answer& a) {
    F(cfg, ctx, a.bytes);
}
// The channel is fixed per row; the third connection string is taken by Ignored instead.
template <int Channel>
void ConnectionStore(ModuleConfiguration& cfg, const ConfigContext&, const Answer& a) {
    ConnectionString(cfg, Channel, a.text);
}
template <bool Second>  // users 6..10
void TcpUserStore(ModuleConfiguration& cfg, const ConfigContext&, const Answer& a) {
    TcpUser(cfg, Second, a.bytes);
}
template <int Category>
void DscStore(ModuleConfiguration& cfg, const ConfigContext&, const Answer& a) {
    DscUsed(cfg, Category, a.bytes);
}
// The answer's bytes through a record's decoder into one member of the configuration; a
// payload the decoder refuses changes nothing.
template <auto Decode, auto Member>
void Decoded(ModuleConfiguration& cfg, const ConfigContext&, const Answer& answer) {
    // Member is a pointer to a ModuleConfiguration member, so the row names the field the decoded
    // value goes into.
    if (const auto value = Decode(answer.bytes)) cfg.*Member = *value;
}
// Taken (so the read steps on) and kept nowhere.
void Ignored(ModuleConfiguration&, const ConfigContext&, const Answer&) {}

// Rows with Ignored still take their answers, so the read moves on to the next code.
const StoreRow kStoreRows[] = {
    {cmd::kNetworkNames, BytesStore<NetworkNames>},
    {cmd::kReadConnectionString1, ConnectionStore<0>},
    {cmd::kReadApn, TextStore<Apn>},
    {cmd::kReadApnUserName, TextStore<ApnUserName>},
    {cmd::kReadApnPassword, TextStore<ApnPassword>},
    {cmd::kReadTCPCR, BytesStore<Tcpcr>},
    {cmd::kReadConnectionString2, ConnectionStore<1>},
    {cmd::kReadConnectionString3, Ignored},
    {cmd::kReadUsbPassword, TextStore<UsbPassword>},
    {cmd::kReadAccount, BytesStore<ReserveAccount>},
    {cmd::kReadOwnerName, TextStore<OwnerName>},
    {cmd::kReadKRD2CR, BytesStore<Krd2cr>},
    {cmd::kReadPhoneNumber, BytesStore<PhoneNumber>},
    {cmd::kReadSMSPSTNCR, BytesStore<SmsPstncr>},
    {cmd::kReadSmsPhrase, ContextStore<SmsPhrase>},
    {cmd::kReadHelpText, Ignored},
    {cmd::kReadInputSetting, ContextStore<InputSetting>},
    {cmd::kReadItemName, ContextStore<ItemName>},
    {cmd::kReadPgmPhoneNumber, BytesStore<PgmPhoneNumber>},
    {cmd::kReadOutputSetting, BytesStore<OutputSetting>},
    {cmd::kReadInputSmsText, ContextStore<InputSmsText>},
    {cmd::kReadAccessPin, Decoded<kAccessPinRecord.decode, &ModuleConfiguration::accessPin>},
    {cmd::kReadSmsBackupPhoneNumber, BytesStore<SmsBackupPhoneNumber>},
    {cmd::kReadModemData, TextStore<ModemData>},
    {cmd::kReadSimPin, TextStore<SimPin>},
    {cmd::kReadHeartBeatEventId, BytesStore<HeartBeatEventId>},
    {cmd::kReadPhoneNumberAdditionalCR, BytesStore<PhoneNumberAdditionalCR>},
    {cmd::kReadCPCR, Ignored},  // always written as 0; the value read is not used
    {cmd::kReadAes128Key, BytesStore<Aes128Key>},
    {cmd::kReadZoneVoiceIndex, BytesStore<ZoneVoiceIndex>},
    {cmd::kReadPstnKissOff, Decoded<kKissOffRecord.decode, &ModuleConfiguration::kissOffSeconds>},
    {cmd::kReadAlarmSettings, BytesStore<AlarmSettings>},
    {cmd::kReadVoiceLanguageName, TextStore<VoiceLanguageName>},
    {cmd::kReadMagellanPcPassword,
     Decoded<kMagellanPasswordRecord.decode, &ModuleConfiguration::magellanPassword>},
    {cmd::kReadDscUsedUsers, DscStore<itemname::kUsers>},
    {cmd::kReadSysBI, Decoded<&DecodeSysBI, &ModuleConfiguration::sysBI>},
    {cmd::kReadDscUsedModules, DscStore<itemname::kModules>},
    {cmd::kReadDscUsedZones, DscStore<itemname::kZones>},
    {cmd::kReadTcpUser, TcpUserStore<false>},
    {cmd::kReadSelectedNetwork, ContextStore<SelectedNetwork>},
    {cmd::kReadUnicodePhrase, BytesStore<UnicodePhrase>},
    {cmd::kReadDscUsedPgms, DscStore<itemname::kPgms>},
    {cmd::kReadDscUsedPartitions, DscStore<itemname::kPartitions>},
    {cmd::kReadCustomCidSms, BytesStore<CustomCidSms>},
    {cmd::kReadCustomCidSmsPhoneNumberCR, ContextStore<CustomCidSmsPhoneNumberCR>},
    {cmd::kReadTcpUser2, TcpUserStore<true>},
};

}  // namespace

// The view points into the static table, so it stays valid for the whole run.
std::span<const StoreRow> StoreRows() {
    return kStoreRows;
}

}  // namespace krd5::config::handlers
