#pragma once
// The refresh of the GSM network list: the module's modem is told to scan, then the list is read
// entry by entry. While the scan runs the module answers an entry with its wait flag (or entry 0
// without a name), and the same entry is asked again a second later; once entry 0 comes back
// named and without the wait flag the other entries follow at once, then the selected network.
// The refresh gives up after two minutes. It runs on the link's events and a TimerService, so
// the configurator and the tests (on a virtual clock) drive the same machine.

#include <functional>
#include <memory>

#include "link/codecs.h"
#include "link/timer_service.h"
#include "link/tkrd2.h"

namespace krd5::config {

inline constexpr int kPhraseModemNotSetUp = 160;
inline constexpr int kPhraseModemNotAttached = 161;
inline constexpr int kPhraseSearchingNetworks = 171;

inline constexpr Duration kNetworkRetryPeriod = std::chrono::milliseconds(1000);
inline constexpr Duration kNetworkRefreshTimeout = std::chrono::seconds(120);
inline constexpr int kNetworkRequestPauseMs = 5;
inline constexpr int kNetworkEntries = 8;

class NetworkRefresh {
  public:
    enum class Outcome {
        NoModule,     // nothing happens
        NotSetUp,     // the modem is not set up: nothing is sent
        NotAttached,  // the modem is not attached to a GSM network: nothing is sent
        Started,
    };

    NetworkRefresh(TKRD2& link, TimerService& timers);
    ~NetworkRefresh();
    NetworkRefresh(const NetworkRefresh&) = delete;
    NetworkRefresh& operator=(const NetworkRefresh&) = delete;

    // Wraps the link's network-list and selected-network events, which must already hold the
    // report handlers that store them: each report is stored first, then steps the refresh, then
    // reportHandled runs. Unbind puts the handlers back.
    void Bind();
    void Unbind();

    // "Refresh GSM Network list", with the modem's "Setted Up" and "GSM Attached" states.
    Outcome Begin(bool modemSetUp, bool gsmAttached);
    // The module went away or the program closes: timers stopped, marks reset, nothing sent.
    void Stop();

    // Inputs (Bind feeds them from the link's events).
    void NetworkReport(const tduomenys& payload);
    void SelectedNetworkReport();

    bool Running() const { return running_; }
    int Counter() const { return counter_; }

    // The refresh started (after the scan request was queued).
    std::function<void()> started;
    // The refresh ended: with the selected network read, or at the time-out.
    std::function<void(bool timedOut)> ended;
    // A network-list or selected-network report was stored (during a refresh or not).
    std::function<void()> reportHandled;

  private:
    void Step();
    void Finish();
    void TimedOut();
    void Reset();
    void StopTimer(TimerService::TimerId& id);

    TKRD2& link_;
    TimerService& timers_;
    int counter_ = 0;
    bool running_ = false;
    bool namesPending_ = false;
    bool selectedPending_ = false;
    bool continue_ = false;
    bool awaitingName_ = false;      // an entry was asked for and has not come back yet
    bool awaitingSelected_ = false;  // the selected network was asked for
    TimerService::TimerId retryTimer_ = 0;
    TimerService::TimerId timeoutTimer_ = 0;
    // The handlers Bind wrapped; the wrappers outlive this object on the link safely.
    TDuomenysArriveEvent innerNames_;
    TDuomenysArriveEvent innerSelected_;
    bool bound_ = false;
    std::shared_ptr<NetworkRefresh*> self_;
};

}  // namespace krd5::config
