/*
 * Turns a configuration into an ordered list of write requests and pauses: BuildSendAll for a full
 * send, BuildFactory for a factory reset. Both run through Guarded, which builds on a copy because
 * the builders also change the configuration, and copies it back only when no HexError or
 * ConversionError was thrown. The Append helpers push onto one step vector, through a Steps
 * wrapper or directly, so the call order in a builder is the order the module receives the writes.
 * SendAllSettings runs CheckBeforeSend first; FactoryDefault does not.
 */
#include "config/write_plan.h"

#include <stdexcept>

#include "config/page_rules.h"
#include "link/payloads.h"
#include "link/requests.h"

namespace krd5::config {

namespace {
// Pause lengths in milliseconds as stored in PlanStep::pauseMs; the additional SMS texts get the
// longest.
constexpr int kPause = 5;
constexpr int kPause10 = 10;
constexpr int kPause20 = 20;
constexpr int kAdditionalSmsPause = 50;
// Command codes for AlarmServerCommand: register and send data, or announce that the alarm
// settings changed.
constexpr std::uint8_t kRegisterSendData = 2;
constexpr std::uint8_t kAlarmSettingsChanged = 3;

// Holds a reference to the step vector and must not outlive it; steps pushed through it and
// straight onto the same vector interleave in call order. RequestPause adds a 5 ms pause unless
// told otherwise.
struct Steps {
    std::vector<PlanStep>& v;
    void Request(tduomenys r) { v.push_back(PlanStep{PlanStep::Kind::Request, std::move(r), 0}); }
    void Pause(int ms = kPause) { v.push_back(PlanStep{PlanStep::Kind::Pause, {}, ms}); }
    void RequestPause(tduomenys r, int ms = kPause) {
        Request(std::move(r));
        Pause(ms);
    }
};
}  // namespace

std::size_t WritePlan::RequestCount() const {
    std::size_t n = 0;
    // Counts every step that is not a pause, so it equals Requests().size().
    for (const auto& s : steps) n += s.IsPause() ? 0 : 1;
    return n;
}

std::vector<tduomenys> WritePlan::Requests() const {
    std::vector<tduomenys> out;
    for (const auto& s : steps)
        if (!s.IsPause()) out.push_back(s.request);
    return out;
}

int WritePlan::TotalPauseMs() const {
    int n = 0;
    for (const auto& s : steps) n += s.IsPause() ? s.pauseMs : 0;
    return n;
}

FirmwareOffers OffersFor(const FirmwareFacts& link, const ModuleKind& kind) {
    FirmwareOffers o;
    // Most offers hang on firmware 150 alone, the letter-qualified ones on that version with the
    // letter; phrase rows step from 20 to 31 at 150 and to 33 at 151 "b".
    bool fw150 = link.AtLeast(150);
    o.protocolCount = fw150 ? 4 : 3;
    o.samePstnBoxes = link.AtLeast(150, "m");
    o.gsmNetworks = fw150;
    o.controlViaGprs = fw150;
    o.alarmServerInfo = link.AtLeast(111, "g");
    o.customSmsGroup = fw150;
    o.customSmsWrites = link.AtLeast(150, "d");
    o.outputArmDisarm = fw150;
    o.secondRemoteUsers = link.AtLeast(150, "m");
    o.phraseRows = link.AtLeast(151, "b") ? 33 : fw150 ? 31 : 20;
    o.outputPages = !kind.basic;
    o.relayOutputs = !kind.noRelays;
    o.advancedMode = kind.advanced;
    return o;
}

std::string ConnectionText(const GprsChannel& ch) {
    return ch.port.empty() ? ch.address : ch.address + ":" + ch.port;
}

std::optional<PlanError> CheckBeforeSend(const ModuleConfiguration& cfg, const LinkFacts& link) {
    // While recording, no checks are made.
    if (link.recording) return std::nullopt;
    if (cfg.accessPin.size() < kMinAccessPinLength)
        return PlanError{kPhrasePinTooShort, WizardPage::Users, {}};
    auto complete = [&](const GprsChannel& ch) {
        // A channel is complete only with address, port and the shared APN, so an empty APN fails
        // whichever channel is in use; channel 2 is checked in any mode but NotUsed, reserve
        // included.
        return !ch.address.empty() && !ch.port.empty() && !cfg.apn.empty();
    };
    if ((cfg.connection.Channel1Used() && !complete(cfg.channels[0])) ||
        (cfg.connection.Channel2() != ConnectionWord::Channel2Mode::NotUsed &&
         !complete(cfg.channels[1])))
        return PlanError{kPhraseChannelIncomplete, WizardPage::Gprs, {}};
    return std::nullopt;
}

void AppendItemNames(std::vector<PlanStep>& v, const ModuleConfiguration& cfg,
                     const ConfigContext& ctx) {
    // Item names are queued only with a live link or a recording; otherwise nothing is added.
    if (!ctx.link.connected && !ctx.link.recording) return;
    Steps s{v};
    for (int c = 1; c <= kItemCategoryCount; ++c)
        for (int i = 0; i < ItemCount(c); ++i)
            s.RequestPause(request::Write(kItemNameRecord,
                                          {c, i, ctx.phrases.PcToModule(cfg.panel.Name(c, i))}));
}

void AppendPhrases(std::vector<PlanStep>& v, const ModuleConfiguration& cfg,
                   const ConfigContext& ctx) {
    Steps s{v};
    // The 20 SMS phrases always go; the 20 wide phrases only with firmware 150.
    for (int i = 0; i < 20; ++i)
        s.RequestPause(request::SmsPhrase(i, ctx.phrases.PcToModule(cfg.smsPhrases[i])));
    if (ctx.link.FirmwareAtLeast(150))
        for (int i = 0; i < 20; ++i)
            s.RequestPause(request::Write(kWidePhraseRecord, {i, cfg.unicodePhrases[i]}));
}

void AppendZoneVoiceIndexes(std::vector<PlanStep>& v, const ModuleConfiguration& cfg) {
    Steps s{v};
    for (int z = 0; z < kZoneCount; ++z)
        s.RequestPause(request::ZoneVoiceIndex(ZoneVoiceRecord(cfg.zoneVoice, z)));
}

void AppendDeleteAllRegisteredUsers(std::vector<PlanStep>& v, const ConfigContext& ctx) {
    Steps s{v};
    // Five empty user entries, each with a 10 ms pause; the second set of five needs firmware 150
    // "m".
    for (int i = 0; i < 5; ++i) s.RequestPause(request::Write(kTcpUserRecord, {i, u""}), kPause10);
    if (ctx.link.FirmwareAtLeast(150, "m"))
        for (int i = 0; i < 5; ++i)
            s.RequestPause(request::Write(kTcpUser2Record, {i, u""}), kPause10);
}

namespace {

void AppendInUseMarks(Steps& s, const ModuleConfiguration& cfg, const ConfigContext& ctx) {
    // The number passed to BuildInUseBitmap picks the category: 3 users, 2 modules, 1 zones, and
    // with firmware 150 also 5 PGMs and 4 partitions.
    s.RequestPause(request::DscUsedUsers(cfg.panel.BuildInUseBitmap(3)), kPause10);
    s.RequestPause(request::DscUsedModules(cfg.panel.BuildInUseBitmap(2)), kPause10);
    s.RequestPause(request::DscUsedZones(cfg.panel.BuildInUseBitmap(1)), kPause10);
    if (ctx.link.FirmwareAtLeast(150)) {
        s.RequestPause(request::DscUsedPgms(cfg.panel.BuildInUseBitmap(5)), kPause10);
        s.RequestPause(request::DscUsedPartitions(cfg.panel.BuildInUseBitmap(4)), kPause10);
    }
}

void AppendUsers(Steps& s, const ModuleConfiguration& cfg, const ConfigContext& ctx) {
    bool masks = ctx.link.FirmwareAtLeast(150, "d");
    for (int i = 0; i < kUserCount; ++i) {
        const UserRecord& u = cfg.users[i];
        bool empty = u.phone.empty();
        s.RequestPause(
            request::Write(kUserPhoneRecord, {i, empty ? std::uint8_t{0} : u.flags1, u.phone}));
        s.RequestPause(
            request::Write(kPhoneAdditionalRecord, {i, empty ? std::uint8_t{0} : u.flags2}));
        if (masks)
            s.RequestPause(
                request::Write(kCustomSmsSelectionRecord, {i, empty ? 0 : u.customSmsMask}));
    }
}

void AppendInputs(Steps& s, const ModuleConfiguration& cfg, const ConfigContext& ctx) {
    for (int i = 0; i < kInputCount; ++i) {
        // Each input costs two requests: its settings, then its SMS text.
        InputWire w = BuildInput(cfg.inputs[i], i, ctx.catalogue);
        s.RequestPause(request::InputSetting(i, w.flags, w.maxViolations, w.sensitivity100,
                                             w.noReactionSeconds, w.event));
        s.RequestPause(request::InputSmsText(i, ctx.phrases.PcToModule(cfg.inputs[i].smsText)));
    }
}

void AppendOutputs(Steps& s, const ModuleConfiguration& cfg) {
    for (int i = 0; i < kOutputCount; ++i) {
        OutputWire w = BuildOutput(cfg.outputs[i]);
        s.RequestPause(request::OutputSetting(i, w.flags, w.duration));
    }
}

void AppendPgmPhones(Steps& s, const ModuleConfiguration& cfg) {
    for (int i = 0; i < kPgmPhonesOnModule; ++i)
        s.RequestPause(
            request::Write(kPgmPhoneRecord, {i, cfg.pgmPhones[i].mask, cfg.pgmPhones[i].phone}));
}

// The whole send, built on a copy; raises HexError / ConversionError on a bad key or PIN.
// The texts both plans write in the same order, each followed by a pause: the two connection
// texts, the APN with its login, the USB password (never while the module is locked) and the
// accounts of channel 2 and channel 1.
void AppendGprsTexts(Steps& s, const ModuleConfiguration& cfg, const LinkFacts& link) {
    s.RequestPause(request::ConnectionString1(ConnectionText(cfg.channels[0])));
    s.RequestPause(request::ConnectionString2(ConnectionText(cfg.channels[1])));
    s.RequestPause(request::Apn(cfg.apn));
    s.RequestPause(request::ApnUserName(cfg.apnUserName));
    s.RequestPause(request::ApnPassword(cfg.apnPassword));
    // A locked module gets no USB password request, so the list is one write shorter.
    if (!link.locked) s.RequestPause(request::UsbPassword(cfg.usbPassword));
    // Channel 2's account (index 1) is written before channel 1's.
    s.RequestPause(request::Write(kAccountRecord, {1, cfg.channels[1].account}));
    s.RequestPause(request::Write(kAccountRecord, {0, cfg.channels[0].account}));
}

WritePlan BuildSendAll(ModuleConfiguration& cfg, const ConfigContext& ctx) {
    const LinkFacts& link = ctx.link;
    WritePlan plan;
    // A recording is not read back afterwards; a live send is.
    plan.verifyingRead = !link.recording;
    Steps s{plan.steps};

    s.RequestPause(request::Write(kCpcrRecord, 0));
    AppendGprsTexts(s, cfg, link);
    // The owner name, access PIN, both keys and the Magellan password are queued without a pause
    // of their own.
    s.Request(request::OwnerName(cfg.ownerName));
    s.RequestPause(request::Write(kTcpcrRecord, ConnectionWordForWrite(cfg)));
    s.RequestPause(request::Write(kKrd2crRecord, ControlWordForWrite(cfg)));
    if (cfg.control.SimPinInUse()) s.RequestPause(request::SimPin(cfg.simPin));

    if (link.FirmwareAtLeast(150, "d")) {
        // Slot k takes the entry at the k-th union index; a slot past the list or with an index
        // outside the catalogue gets a zeroed body of kWriteBody bytes. The masks are recomputed
        // from the same union before AppendUsers writes them, so each user's mask matches the slot
        // numbering just sent.
        std::vector<int> unionList = CustomSmsUnion(cfg);
        for (int k = 0; k < kCustomSmsCount; ++k) {
            tduomenys bytes(customsms::kWriteBody, 0);
            if (k < static_cast<int>(unionList.size()) && unionList[k] >= 0 &&
                unionList[k] < static_cast<int>(ctx.customSms.size()))
                bytes = CustomSmsEntryBytes(ctx.customSms[unionList[k]], ctx.phrases);
            s.RequestPause(request::CustomCidSms(k, bytes));
        }
        RecomputeCustomSmsMasks(cfg, unionList);
    }
    AppendUsers(s, cfg, ctx);
    s.RequestPause(request::Write(kSmsPstncrRecord, cfg.smsPstn.value));
    AppendItemNames(plan.steps, cfg, ctx);
    AppendPgmPhones(s, cfg);
    s.Request(request::Write(kAccessPinRecord, cfg.accessPin));
    s.RequestPause(request::HeartBeatEventId(cfg.heartbeatEventEnabled,
                                             HeartbeatEventValue(cfg.heartbeatEventId)));
    // KeyBytes converts the key text; a HexError thrown here ends the build in Guarded and points
    // to the GPRS page.
    s.Request(request::Aes128Key(0, KeyBytes(cfg.channels[0].key)));
    s.Request(request::Aes128Key(1, KeyBytes(cfg.channels[1].key)));
    s.RequestPause(request::Write(kKissOffRecord, cfg.kissOffSeconds));
    AppendZoneVoiceIndexes(plan.steps, cfg);
    // BuildAlarmSettings fills cfg.alarm.block, so it must run before the block is queued; false
    // selects the send form, the factory plan passes true.
    BuildAlarmSettings(cfg.alarm, false);
    s.RequestPause(request::AlarmSettings(cfg.alarm.block));
    s.Request(request::Write(kMagellanPasswordRecord, cfg.magellanPassword));
    AppendPhrases(plan.steps, cfg, ctx);
    s.Pause(kPause10);
    AppendInUseMarks(s, cfg, ctx);
    if (link.FirmwareAtLeast(150)) {
        // The register box is shown with firmware 150.
        if (cfg.alarm.registerRequest)
            s.Request(request::AlarmServerCommand(kRegisterSendData));
        else if (cfg.alarm.changed)
            s.Request(request::AlarmServerCommand(kAlarmSettingsChanged));
        cfg.alarm.changed = false;
        s.Pause(kPause10);
        // An automatic network selection writes an empty code.
        s.RequestPause(request::Write(kSelectedNetworkRecord,
                                      cfg.networkManual ? cfg.networkCode : std::string()));
    }
    AppendInputs(s, cfg, ctx);
    AppendOutputs(s, cfg);
    return plan;
}

WritePlan BuildFactory(ModuleConfiguration& cfg, const ConfigContext& ctx) {
    const LinkFacts& link = ctx.link;
    WritePlan plan;
    plan.verifyingRead = !link.recording;
    Steps s{plan.steps};

    // The work mode is forced to Communicator before the reset; the Cpcr write carries no
    // configuration value, so queueing it before the reset changes nothing.
    ApplyWorkMode(cfg, WorkMode::Communicator);
    s.RequestPause(request::Write(kCpcrRecord, 0));
    ResetToFactoryDefaults(cfg, ctx.phrases, link.locked);
    // The two keys are blanked only when the module is not locked.
    if (!link.locked) {
        s.Request(request::Aes128Key(0, KeyBytes(std::string())));
        s.Request(request::Aes128Key(1, KeyBytes(std::string())));
    }
    AppendGprsTexts(s, cfg, link);
    s.RequestPause(request::OwnerName(cfg.ownerName));
    // The factory word is built as a send builds it: hidden "Put same to PSTN" boxes set their
    // bits.
    s.RequestPause(
        request::Write(kTcpcrRecord, ConnectionWordForWrite(cfg) & ConnectionWord::kFactoryMask));
    s.RequestPause(
        request::Write(kKrd2crRecord, cfg.control.value & ModuleControlWord::kFactoryMask));
    s.RequestPause(request::SimPin(std::string()));
    s.RequestPause(request::Write(kSmsPstncrRecord, cfg.smsPstn.value));

    bool fw150d = link.FirmwareAtLeast(150, "d");
    if (fw150d)
        for (int k = 0; k < kCustomSmsCount; ++k) s.RequestPause(request::CustomCidSms(k, {}));
    AppendUsers(s, cfg, ctx);
    // Inputs, outputs and output-control phones as the reset left them: the factory values.
    AppendInputs(s, cfg, ctx);
    AppendOutputs(s, cfg);
    AppendPgmPhones(s, cfg);

    s.RequestPause(request::HeartBeatEventId(cfg.heartbeatEventEnabled,
                                             HeartbeatEventValue(cfg.heartbeatEventId)));
    s.RequestPause(request::Write(kAccessPinRecord, cfg.accessPin));
    // Both additional SMS texts get 50 ms pauses.
    for (int i = 0; i < 2; ++i)
        s.RequestPause(request::AdditionalSmsText(i, ctx.phrases.PcToModule(cfg.additionalSms[i])),
                       kAdditionalSmsPause);
    s.RequestPause(request::Write(kKissOffRecord, cfg.kissOffSeconds));
    AppendZoneVoiceIndexes(plan.steps, cfg);
    BuildAlarmSettings(cfg.alarm, true);
    s.RequestPause(request::AlarmSettings(cfg.alarm.block));
    s.Request(request::Write(kMagellanPasswordRecord, cfg.magellanPassword));
    s.Pause(kPause20);

    AppendInUseMarks(s, cfg, ctx);
    if (link.FirmwareAtLeast(150)) {
        // With firmware 150 the registered users are deleted and the network selection is blanked.
        AppendDeleteAllRegisteredUsers(plan.steps, ctx);
        s.RequestPause(request::Write(kSelectedNetworkRecord, std::string()));
    }
    // Phrases and item names come last here, after the in-use marks.
    AppendPhrases(plan.steps, cfg, ctx);
    AppendItemNames(plan.steps, cfg, ctx);
    return plan;
}

// Whether a text the checks refuse comes from a password, PIN or key of the configuration.
bool IsSecretValue(const ModuleConfiguration& cfg, const std::string& text) {
    // An empty text never counts; a secret counts when either text contains the other, so a
    // fragment of a PIN and a text holding the whole PIN are both flagged.
    if (text.empty()) return false;
    const auto within = [&](const std::string& secret) {
        return !secret.empty() &&
               (secret.find(text) != std::string::npos || text.find(secret) != std::string::npos);
    };
    return within(cfg.accessPin) || within(cfg.simPin) || within(cfg.magellanPassword) ||
           within(cfg.usbPassword) || within(cfg.apnPassword) || within(cfg.channels[0].key) ||
           within(cfg.channels[1].key);
}

PlanResult Guarded(ModuleConfiguration& cfg, const ConfigContext& ctx,
                   WritePlan (*build)(ModuleConfiguration&, const ConfigContext&)) {
    // A throw leaves cfg exactly as it was; only a finished build is moved back.
    ModuleConfiguration work = cfg;
    PlanResult result;
    try {
        result.plan = build(work, ctx);
    } catch (const HexError& e) {
        // The error carries the refused text and the secret flag, checked against cfg as it was
        // before the build; other exception types are not caught here.
        result.error = PlanError{
            0, WizardPage::Gprs, {ErrorKind::BadHex, e.input(), IsSecretValue(cfg, e.input())}};
        return result;
    } catch (const ConversionError& e) {
        result.error = PlanError{
            0, WizardPage::Users, {ErrorKind::BadDigits, e.input(), IsSecretValue(cfg, e.input())}};
        return result;
    }
    cfg = std::move(work);
    return result;
}

}  // namespace

PlanResult SendAllSettings(ModuleConfiguration& cfg, const ConfigContext& ctx) {
    // The checks run on cfg before anything is built; a failing check returns a result with no
    // plan.
    if (auto err = CheckBeforeSend(cfg, ctx.link)) {
        PlanResult r;
        r.error = *err;
        return r;
    }
    return Guarded(cfg, ctx, &BuildSendAll);
}

PlanResult FactoryDefault(ModuleConfiguration& cfg, const ConfigContext& ctx) {
    return Guarded(cfg, ctx, &BuildFactory);
}

}  // namespace krd5::config
