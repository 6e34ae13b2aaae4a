/*
 * Drives the GSM network list refresh as a state machine fed by the link's report events and by
 * timers. Begin checks the module and modem, asks the modem to scan, arms the overall time-out and
 * calls Step. Step asks for entries 0 to 7 in turn, then the selected network, and then calls
 * Finish. Each report clears its awaiting mark and calls Step again, or arms the one-second retry.
 * Bind routes the link's events here through wrappers that hold only a weak pointer to self_, so
 * they stay harmless after this object is gone.
 */
#include "config/network_refresh.h"

#include "link/payloads.h"

namespace krd5::config {

NetworkRefresh::NetworkRefresh(TKRD2& link, TimerService& timers)
    : link_(link), timers_(timers), self_(std::make_shared<NetworkRefresh*>(this)) {}

// The weak pointers in the wrappers fail to lock from here on; the timers are stopped so that
// their lambdas, which capture this, never run.
NetworkRefresh::~NetworkRefresh() {
    // The wrappers left on the link (it may be gone already) turn into the plain handlers.
    self_.reset();
    StopTimer(retryTimer_);
    StopTimer(timeoutTimer_);
}

void NetworkRefresh::Bind() {
    if (bound_) return;
    bound_ = true;
    innerNames_ = link_.OnNetworkNames;
    innerSelected_ = link_.OnSelectedNetwork;
    const std::weak_ptr<NetworkRefresh*> self = self_;
    // Runs the handler that was there before, then the refresh, then reportHandled, whether a
    // refresh is running or not.
    link_.OnNetworkNames = [self, inner = innerNames_](TKRD2& sender, const tduomenys& p) {
        if (inner) inner(sender, p);
        if (const auto me = self.lock()) {
            (*me)->NetworkReport(p);
            if ((*me)->reportHandled) (*me)->reportHandled();
        }
    };
    link_.OnSelectedNetwork = [self, inner = innerSelected_](TKRD2& sender, const tduomenys& p) {
        if (inner) inner(sender, p);
        if (const auto me = self.lock()) {
            (*me)->SelectedNetworkReport();
            if ((*me)->reportHandled) (*me)->reportHandled();
        }
    };
}

void NetworkRefresh::Unbind() {
    if (!bound_) return;
    bound_ = false;
    link_.OnNetworkNames = innerNames_;
    link_.OnSelectedNetwork = innerSelected_;
}

NetworkRefresh::Outcome NetworkRefresh::Begin(bool modemSetUp, bool gsmAttached) {
    if (!link_.Connected()) return Outcome::NoModule;
    if (!modemSetUp) return Outcome::NotSetUp;
    if (!gsmAttached) return Outcome::NotAttached;
    // Clears any earlier run, including its timers, before the new marks are set.
    Reset();
    link_.StartNetworkScan();
    link_.Delay(kNetworkRequestPauseMs);
    counter_ = 0;
    namesPending_ = true;
    selectedPending_ = true;
    running_ = true;
    continue_ = false;
    timeoutTimer_ = timers_.startTimer(kNetworkRefreshTimeout, [this] {
        timeoutTimer_ = 0;
        TimedOut();
    });
    if (started) started();
    Step();
    return Outcome::Started;
}

void NetworkRefresh::Stop() {
    Reset();
}

void NetworkRefresh::Step() {
    if (!running_) return;
    // Entries 0 to 7 are asked one at a time; each request waits for its report before Step runs
    // again.
    if (namesPending_ && counter_ < kNetworkEntries) {
        awaitingName_ = true;
        link_.ReadNetworkNames(counter_);
        link_.Delay(kNetworkRequestPauseMs);
        return;
    }
    namesPending_ = false;
    if (selectedPending_) {
        selectedPending_ = false;
        awaitingSelected_ = true;
        link_.ReadSelectedNetwork();
        link_.Delay(kNetworkRequestPauseMs);
        return;
    }
    Finish();
}

void NetworkRefresh::NetworkReport(const tduomenys& payload) {
    // A report that was not asked for, or that comes after the end, does not advance the counter.
    if (!running_ || !awaitingName_) return;
    const std::optional<NetworkPage> page = DecodeNetworkPage(payload);
    if (!page) return;  // too short: as if it never came
    awaitingName_ = false;
    if (page->hasNetwork()) {
        // continue_ carries over from entry to entry: once entry 0 comes back named, later entries
        // go on at once unless one shows the wait flag; an entry without a network keeps the last
        // decision.
        if (page->page == 0 && !page->name.empty()) continue_ = true;
        if (page->scanning) continue_ = false;
    }
    if (continue_) {
        ++counter_;
        Step();
        return;
    }
    // The module is still scanning: the same entry is asked again a second later.
    retryTimer_ = timers_.startTimer(kNetworkRetryPeriod, [this] {
        retryTimer_ = 0;
        Step();
    });
}

void NetworkRefresh::SelectedNetworkReport() {
    if (!running_ || !awaitingSelected_) return;
    awaitingSelected_ = false;
    Step();
}

void NetworkRefresh::Finish() {
    running_ = false;
    StopTimer(timeoutTimer_);
    if (ended) ended(false);
    link_.EndOfExchange();
}

void NetworkRefresh::TimedOut() {
    const bool wasRunning = running_;
    // The run is reset before ended fires; a time-out after Finish or Stop ends nothing.
    Reset();
    if (!wasRunning) return;
    if (ended) ended(true);
    link_.EndOfExchange();
}

void NetworkRefresh::Reset() {
    StopTimer(retryTimer_);
    StopTimer(timeoutTimer_);
    counter_ = 0;
    running_ = namesPending_ = selectedPending_ = continue_ = false;
    awaitingName_ = awaitingSelected_ = false;
}

void NetworkRefresh::StopTimer(TimerService::TimerId& id) {
    // The id is zeroed in every case, so stopping twice is harmless.
    if (id != 0) timers_.stopTimer(id);
    id = 0;
}

}  // namespace krd5::config
