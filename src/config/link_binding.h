#pragma once
// Where the configuration meets the module link: the report handlers bound to the link's events,
// the link's facts for the configuration functions, the language as a phrase source, and a write
// plan executed or recorded by the link.

#include <functional>

#include "config/config_context.h"
#include "config/module_configuration.h"
#include "config/write_plan.h"
#include "link/tkrd2.h"

class LanguageTable;

namespace krd5::config {

// Binds the store row of every answer code the configuration keeps (handlers::StoreRows: every
// code the read of every setting walks, the ones that keep nothing included so that the walk
// steps on) as the code's store on the link; the codes' own events stay the program's. The
// additional SMS text stays unbound, as the module's answer to it is never asked for. cfg and
// ctx must outlive the binding.
void BindReportHandlers(TKRD2& link, ModuleConfiguration& cfg, const ConfigContext& ctx);
// Unbinds what BindReportHandlers bound.
void UnbindReportHandlers(TKRD2& link);

LinkFacts FactsOf(const TKRD2& link);
// The phrases and code pages of a language table's current language.
PhraseSource PhrasesOf(const LanguageTable& languages);

enum class PausePolicy {
    Fixed,            // every pause item of the plan runs
    Acknowledgement,  // pauses are skipped: the link's busy bit and pacing alone space requests
};

// Queues the plan on the link. lastWritten runs once the last request was handed over to the
// device (true) or dropped (false); the verifying read counts from there.
void ExecutePlan(TKRD2& link, const WritePlan& plan, PausePolicy policy,
                 std::function<void(bool written)> lastWritten = {});

inline constexpr int kVerifyingReadDelayMs = 100;

// Queues the plan and, when it asks for one, starts the verifying read 100 ms after its last
// request was handed over to the device (not when the plan was queued). readStarted runs when
// the read starts; nothing starts when the last request was dropped.
void ExecutePlanWithVerifyingRead(TKRD2& link, TimerService& timers, const WritePlan& plan,
                                  PausePolicy policy, std::function<void()> readStarted = {});

// The record stream the link's template recording makes of a plan (module-information record
// first).
tduomenys RecordPlan(const WritePlan& plan);

}  // namespace krd5::config
