/*
 * Starts update checks on worker threads and turns each result into what the window shows. Both
 * start methods go through StartWorkerSoon, whose 1 ms timer creates the worker. The worker hands
 * its result to OnUpdateCheckDone on this object's thread. The destructor cancels pending start
 * timers, then interrupts and waits for live workers.
 */
#include "update/update_checker.h"

#include <algorithm>
#include <chrono>

namespace krd5::update {

UpdateChecker::UpdateChecker(UpdateCheckerServices services, bool autoUpdate, QObject* parent)
    : QObject(parent), services_(std::move(services)), autoUpdate_(autoUpdate) {}

UpdateChecker::~UpdateChecker() {
    // A start timer left running would fire into a destroyed object.
    for (TimerService::TimerId id : startTimers_) services_.timers->stopTimer(id);
    // All workers are asked to stop before any is waited on, so their stops overlap.
    for (const QPointer<UpdateWorker>& w : workers_)
        if (w) w->requestInterruption();
    // A worker stops within about 100 ms unless it is inside a name lookup.
    for (const QPointer<UpdateWorker>& w : workers_)
        if (w) w->wait(QDeadlineTimer(5000));
}

void UpdateChecker::StartUpdateCheck() {
    // The host is tested only when showNoUpdateHost is set; without that callback the check starts
    // anyway.
    if (services_.showNoUpdateHost && !DescriptorUrl(services_.options().hosts.updateHost)) {
        services_.showNoUpdateHost();
        return;
    }
    manual_ = true;
    checkStarted_ = true;
    StartWorkerSoon();
}

void UpdateChecker::StartAutomaticUpdateCheck() {
    if (!autoUpdate_ || checkStarted_) return;
    checkStarted_ = true;
    StartWorkerSoon();
}

// The worker is created after the calling handler has returned.
void UpdateChecker::StartWorkerSoon() {
    // The id is shared because startTimer returns it only after the lambda that needs it was
    // built.
    auto id = std::make_shared<TimerService::TimerId>(0);
    *id = services_.timers->startTimer(std::chrono::milliseconds(1), [this, id] {
        std::erase(startTimers_, *id);
        // Self-deleted workers leave null QPointers, which are dropped here so the list does not
        // grow with every check.
        workers_.erase(std::remove_if(workers_.begin(), workers_.end(),
                                      [](const QPointer<UpdateWorker>& w) { return w.isNull(); }),
                       workers_.end());
        ++workersStarted_;
        workers_.push_back(UpdateWorker::Start(
            services_.options(), this, [this](const CheckResult& r) { OnUpdateCheckDone(r); }));
    });
    startTimers_.push_back(*id);
}

void UpdateChecker::OnUpdateCheckDone(const CheckResult& result) {
    ++checksDone_;
    last_ = result;
    if (result.end != CheckEnd::Found || !result.descriptor.found) return;
    descriptor_ = result.descriptor;
    const std::optional<int> firmware =
        services_.moduleFirmware ? services_.moduleFirmware() : std::nullopt;
    offers_ = DecideUpdates(descriptor_, services_.ownVersionText, firmware);
    // Example: own version "1.40" against loaderVersion "1.41" with a link sets offers.loader, so
    // updates show even after an automatic check.
    if (offers_.Any()) {
        if (services_.showUpdates) services_.showUpdates(SectionsFor(descriptor_, offers_));
    } else if (manual_) {
        // Cleared first: a box runs a nested event loop in which another check may end.
        manual_ = false;
        if (services_.showNoUpdate) services_.showNoUpdate();
    }
}

}  // namespace krd5::update
