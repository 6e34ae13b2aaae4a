/*
 * Connects the configuration to a TKRD2 link. It binds one store callback per answer code so
 * answers fill the configuration, and it snapshots link facts and exposes a language table as a
 * PhraseSource. It also runs write plans: it sends their requests in order, reports when the last
 * one was written, and optionally starts a verifying read 100 ms later. RecordPlan instead runs a
 * plan on a throwaway link to get its template record stream.
 */
#include "config/link_binding.h"

#include <memory>

#include "config/report_handlers.h"
#include "lang/language.h"
#include "link/timer_service.h"

namespace krd5::config {

void BindReportHandlers(TKRD2& link, ModuleConfiguration& cfg, const ConfigContext& ctx) {
    // The lambdas capture raw pointers, so cfg and ctx must stay alive until UnbindReportHandlers
    // runs.
    ModuleConfiguration* c = &cfg;
    const ConfigContext* x = &ctx;
    for (const handlers::StoreRow& row : handlers::StoreRows())
        link.SetAnswerStore(
            row.code, [c, x, store = row.store](TKRD2&, const Answer& a) { store(*c, *x, a); });
}

void UnbindReportHandlers(TKRD2& link) {
    // Binding an empty function for every same code clears what BindReportHandlers set.
    for (const handlers::StoreRow& row : handlers::StoreRows()) link.SetAnswerStore(row.code, {});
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
    // last stays equal to the step count when the plan is empty or holds only pauses. The loop
    // scans backwards to find the last real request.
    std::size_t last = plan.steps.size();
    for (std::size_t i = plan.steps.size(); i-- > 0;)
        if (!plan.steps[i].IsPause()) {
            last = i;
            break;
        }
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        const PlanStep& s = plan.steps[i];
        if (s.IsPause()) {
            // Under the Acknowledgement policy, pause steps are skipped without any delay.
            if (policy == PausePolicy::Fixed) link.Delay(s.pauseMs);
            continue;
        }
        if (i == last && lastWritten) {
            // Only the last request carries the callback. When Send returns 0 and the link is not
            // recording a template, the request is reported as not written at once. For example, a
            // plan of [req, pause, req, pause] attaches the callback to step 2.
            if (link.Send(s.request, [lastWritten](bool written) { lastWritten(written); }) == 0 &&
                !link.TemplateFlag())
                lastWritten(false);
        } else {
            link.Send(s.request);
        }
    }
    // A plan without any request still reports "written", so a verifying read can follow it.
    if (last == plan.steps.size() && lastWritten) lastWritten(true);
}

void ExecutePlanWithVerifyingRead(TKRD2& link, TimerService& timers, const WritePlan& plan,
                                  PausePolicy policy, std::function<void()> readStarted) {
    if (!plan.verifyingRead) {
        ExecutePlan(link, plan, policy);
        return;
    }
    // link and timers are captured by pointer and must outlive the 100 ms timer.
    TKRD2* l = &link;
    TimerService* t = &timers;
    ExecutePlan(link, plan, policy, [l, t, readStarted](bool written) {
        if (!written) return;
        t->startTimer(std::chrono::milliseconds(kVerifyingReadDelayMs), [l, readStarted] {
            // The link may disconnect during the delay; the read is then abandoned and readStarted
            // never runs.
            if (!l->Connected()) return;
            l->StartReadAll();
            if (readStarted) readStarted();
        });
    });
}

tduomenys RecordPlan(const WritePlan& plan) {
    // A local link on a virtual clock records the plan without touching any device. Pause steps
    // are left out of the stream.
    VirtualClock clock;
    TKRD2 link(clock);
    link.BeginTemplateRecording();
    for (const PlanStep& s : plan.steps)
        if (!s.IsPause()) link.Send(s.request);
    // The recording is taken before EndTemplateRecording is called.
    tduomenys stream = link.GetTemplateRecording();
    link.EndTemplateRecording();
    return stream;
}

}  // namespace krd5::config
