#include "config/link_binding.h"

#include <memory>

#include "config/report_handlers.h"
#include "lang/language.h"
#include "link/timer_service.h"

namespace krd5::config {

void BindReportHandlers(TKRD2& link, ModuleConfiguration& cfg, const ConfigContext& ctx) {
    namespace h = handlers;
    ModuleConfiguration* c = &cfg;
    const ConfigContext* x = &ctx;
    auto text = [c](void (*f)(ModuleConfiguration&, const std::string&)) {
        return [c, f](TKRD2&, const std::string& s) { f(*c, s); };
    };
    auto bytes = [c](void (*f)(ModuleConfiguration&, const tduomenys&)) {
        return [c, f](TKRD2&, const tduomenys& p) { f(*c, p); };
    };
    auto bytesCtx = [c,
                     x](void (*f)(ModuleConfiguration&, const ConfigContext&, const tduomenys&)) {
        return [c, x, f](TKRD2&, const tduomenys& p) { f(*c, *x, p); };
    };
    auto dsc = [c](int category) {
        return [c, category](TKRD2&, const tduomenys& p) { h::DscUsed(*c, category, p); };
    };

    link.OnNetworkNames = bytes(&h::NetworkNames);
    link.OnConnectionString = [c](TKRD2&, const std::string& s) { h::ConnectionString(*c, 0, s); };
    link.OnAPN = text(&h::Apn);
    link.OnUserName = text(&h::ApnUserName);
    link.OnPassword = text(&h::ApnPassword);
    link.OnTCPCR = bytes(&h::Tcpcr);
    link.OnConnectionString2 = [c](TKRD2&, const std::string& s) { h::ConnectionString(*c, 1, s); };
    link.OnConnectionString3 = [](TKRD2&, const std::string&) {};
    link.OnUSBPassword = text(&h::UsbPassword);
    link.OnReserveAccount = bytes(&h::ReserveAccount);
    link.OnKRDOwnerName = text(&h::OwnerName);
    link.OnKRD2CR = bytes(&h::Krd2cr);
    link.OnPhoneNumber = bytes(&h::PhoneNumber);
    link.OnSMSPSTNCR = bytes(&h::SmsPstncr);
    link.OnSMSPhrase = bytesCtx(&h::SmsPhrase);
    link.OnHelpText = [](TKRD2&, const tduomenys&) {};
    link.OnInputSetting = bytesCtx(&h::InputSetting);
    link.OnItemName = bytesCtx(&h::ItemName);
    link.OnPGMPhoneNumber = bytes(&h::PgmPhoneNumber);
    link.OnOutputSetting = bytes(&h::OutputSetting);
    link.OnInputSMSText = bytesCtx(&h::InputSmsText);
    link.OnAccessPIN = bytes(&h::AccessPin);
    link.OnSMSBackupPhoneNumber = bytes(&h::SmsBackupPhoneNumber);
    link.OnModemData = text(&h::ModemData);
    link.OnSIMpin = text(&h::SimPin);
    link.OnHeartBeatEventId = bytes(&h::HeartBeatEventId);
    link.OnPhoneNumberAdditionalCR = bytes(&h::PhoneNumberAdditionalCR);
    link.OnCPCR = [](TKRD2&, std::uint32_t) {};  // always written as 0; the value read is not used
    link.OnAES128Key = bytes(&h::Aes128Key);
    link.OnZoneVoiceIndex = bytes(&h::ZoneVoiceIndex);
    link.OnPSTNKissOff = bytes(&h::PstnKissOff);
    link.OnAlarmSettings = bytes(&h::AlarmSettings);
    link.OnVoiceLanguageName = text(&h::VoiceLanguageName);
    link.OnMagellanPCPassword = bytes(&h::MagellanPcPassword);
    link.OnDSCUsedUsers = dsc(3);
    link.OnSysBI = bytes(&h::SysBI);
    link.OnDSCUsedModules = dsc(2);
    link.OnDSCUsedZones = dsc(1);
    link.OnTCPUser = [c](TKRD2&, const tduomenys& p) { h::TcpUser(*c, false, p); };
    link.OnSelectedNetwork = bytesCtx(&h::SelectedNetwork);
    link.OnUnicodePhrase = bytes(&h::UnicodePhrase);
    link.OnDSCUsedPgms = dsc(5);
    link.OnDSCUsedPartitions = dsc(4);
    link.OnCustomCIDSMS = bytes(&h::CustomCidSms);
    link.OnCustomCIDSMSPhoneNumberCR = bytesCtx(&h::CustomCidSmsPhoneNumberCR);
    link.OnTCPUser2 = [c](TKRD2&, const tduomenys& p) { h::TcpUser(*c, true, p); };
}

void UnbindReportHandlers(TKRD2& link) {
    for (const CommandFacts* row : WalkOrder()) link.UnbindAnswer(row->code);
}

LinkFacts FactsOf(const TKRD2& link) {
    LinkFacts f;
    f.connected = link.Connected();
    f.recording = link.TemplateFlag();
    f.locked = link.Locked();
    f.firmwareVersion = link.FirmwareVersion();
    f.firmwareLetter = link.FirmwareLetter();
    return f;
}

PhraseSource PhrasesOf(const LanguageTable& languages) {
    const LanguageTable* l = &languages;
    PhraseSource p;
    p.phrase = [l](int n) { return l->GetPhrase(n); };
    p.phraseWide = [l](int n) { return l->GetPhraseWide(n); };
    p.pcToModule = [l](std::string_view s) { return l->PcToModuleText(s); };
    p.moduleToPc = [l](std::string_view s) { return l->ModuleToPcText(s); };
    p.wideToAnsi = [l](std::u16string_view s) { return l->WideToLanguageText(s); };
    p.ansiToWide = [l](std::string_view s) { return l->LanguageTextToWide(s); };
    return p;
}

void ExecutePlan(TKRD2& link, const WritePlan& plan, PausePolicy policy,
                 std::function<void(bool)> lastWritten) {
    std::size_t last = plan.steps.size();
    for (std::size_t i = plan.steps.size(); i-- > 0;)
        if (!plan.steps[i].IsPause()) {
            last = i;
            break;
        }
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        const PlanStep& s = plan.steps[i];
        if (s.IsPause()) {
            if (policy == PausePolicy::Fixed) link.Delay(s.pauseMs);
            continue;
        }
        if (i == last && lastWritten) {
            if (link.Send(s.request, [lastWritten](bool written) { lastWritten(written); }) == 0 &&
                !link.TemplateFlag())
                lastWritten(false);
        } else {
            link.Send(s.request);
        }
    }
    if (last == plan.steps.size() && lastWritten) lastWritten(true);
}

void ExecutePlanWithVerifyingRead(TKRD2& link, TimerService& timers, const WritePlan& plan,
                                  PausePolicy policy, std::function<void()> readStarted) {
    if (!plan.verifyingRead) {
        ExecutePlan(link, plan, policy);
        return;
    }
    TKRD2* l = &link;
    TimerService* t = &timers;
    ExecutePlan(link, plan, policy, [l, t, readStarted](bool written) {
        if (!written) return;
        t->startTimer(std::chrono::milliseconds(kVerifyingReadDelayMs), [l, readStarted] {
            if (!l->Connected()) return;
            l->StartReadAll();
            if (readStarted) readStarted();
        });
    });
}

tduomenys RecordPlan(const WritePlan& plan) {
    VirtualClock clock;
    TKRD2 link(clock);
    link.BeginTemplateRecording();
    for (const PlanStep& s : plan.steps)
        if (!s.IsPause()) link.Send(s.request);
    tduomenys stream = link.GetTemplateRecording();
    link.EndTemplateRecording();
    return stream;
}

}  // namespace krd5::config
