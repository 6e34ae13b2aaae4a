#include "config/module_session.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "config/link_binding.h"

namespace krd5::config {

ModuleSession::ModuleSession(TKRD2& link, TimerService& timers, ConfigContext& ctx, Options options)
    : link_(link), timers_(timers), ctx_(ctx), options_(options), alive_(std::make_shared<int>(0)) {
    if (options_.readInto) {
        BindReportHandlers(link_, *options_.readInto, ctx_);
        bound_ = options_.readInto;
    }
    link_.OnConnect = [this](TKRD2&) { LinkChanged(true); };
    link_.OnDisconnect = [this](TKRD2&) { LinkChanged(false); };
    // A module the link claimed before the session was built is reacted to as well.
    if (link_.Connected()) LinkChanged(true);
}

ModuleSession::~ModuleSession() {
    Stop();
    link_.OnConnect = {};
    link_.OnDisconnect = {};
    if (bound_) UnbindReportHandlers(link_);
}

void ModuleSession::Stop() {
    stopped_ = true;
    Stop(timer_);
    Stop(linkTimer_);
    Stop(unlockTimer_);
}

void ModuleSession::Stop(TimerService::TimerId& timer) {
    if (timer != 0) timers_.stopTimer(timer);
    timer = 0;
}

void ModuleSession::SetState(State s) {
    state_ = s;
    ctx_.link = FactsOf(link_);
    if (OnState) OnState(s);
}

void ModuleSession::After(int ms, void (ModuleSession::*step)()) {
    Stop(timer_);
    timer_ = timers_.startTimer(std::chrono::milliseconds(ms), [this, step] {
        timer_ = 0;
        (this->*step)();
    });
}

bool ModuleSession::LoggedIn() const {
    return state_ == State::LoggedIn || state_ == State::Reading || state_ == State::Ready ||
           state_ == State::ReadFailed;
}

// ------------------------------------------------------------------ connection

void ModuleSession::LinkChanged(bool connect) {
    // Plug and unplug are reacted to from a timer, outside the link's call chain; a module
    // unplugged and plugged again within it is one disconnection and one connection.
    (connect ? connectSeen_ : disconnectSeen_) = true;
    if (stopped_ || linkTimer_ != 0) return;
    linkTimer_ = timers_.startTimer(std::chrono::milliseconds(kConnectReactionMs), [this] {
        linkTimer_ = 0;
        const bool connectSeen = std::exchange(connectSeen_, false);
        const bool disconnectSeen = std::exchange(disconnectSeen_, false);
        if ((disconnectSeen || !link_.Connected()) && state_ != State::NoModule) Disconnected();
        if (connectSeen && link_.Connected()) Connected();
    });
}

void ModuleSession::Connected() {
    Stop(timer_);
    Stop(unlockTimer_);
    ++connections_;
    passwordAsked_ = false;
    passwordTried_ = false;
    lockedOnConnect_ = false;
    loggedInOnce_ = false;
    unlock_ = Unlock::None;
    pendingRead_ = nullptr;
    if (options_.readInto) ApplyConnectedModule(*options_.readInto, Identity());
    link_.SendHour();
    SetState(State::Settling);
    if (OnConnected) OnConnected();
    if (state_ == State::Settling) After(kSettleMs, &ModuleSession::CheckPassword);
}

void ModuleSession::Disconnected() {
    Stop(timer_);
    Stop(unlockTimer_);
    pendingRead_ = nullptr;
    if (unlock_ == Unlock::Unlocking) unlock_ = Unlock::None;
    const bool was = state_ != State::NoModule;
    SetState(State::NoModule);
    if (was && OnDisconnected) OnDisconnected();
}

bool ModuleSession::Gone() {
    if (link_.Connected()) return false;
    Disconnected();
    return true;
}

ModuleIdentity ModuleSession::Identity() const {
    return {link_.ProductName(), link_.SerialNumber(), link_.FirmwareVersion(),
            link_.FirmwareLetter()};
}

// ------------------------------------------------------------------ password

void ModuleSession::CheckPassword() {
    if (Gone()) return;
    if (link_.PasswordRequired()) {
        passwordAsked_ = true;
        SetState(State::WantsPassword);
        if (OnPasswordWanted) OnPasswordWanted(passwordTried_);
        return;
    }
    // The read asked for (ReadSoon), else on the connection's first login the read into the
    // configuration the session fills.
    ModuleConfiguration* read = std::exchange(pendingRead_, nullptr);
    if (!loggedInOnce_) {
        // Locked GPRS settings on a module that asked for no password (a login unlocks them).
        if (!passwordAsked_ && link_.Locked()) lockedOnConnect_ = true;
        if (!read) read = options_.readInto;
        loggedInOnce_ = true;
    }
    SetState(State::LoggedIn);
    if (read && state_ == State::LoggedIn) StartRead(*read);
}

void ModuleSession::GivePassword(const std::string& password) {
    if (stopped_ || state_ != State::WantsPassword || Gone()) return;
    passwordTried_ = true;
    SetState(State::LoggingIn);
    const TKRD2::Ticket ticket = link_.Unlock(password);
    std::weak_ptr<int> alive = alive_;
    const int connection = connections_;
    // The check counts from the moment the login was written, not from when it was queued.
    if (!link_.WhenWritten(ticket, [this, alive, connection](bool written) {
            if (alive.expired() || stopped_ || connection != connections_ ||
                state_ != State::LoggingIn)
                return;
            if (!written) {
                Gone();
                return;
            }
            After(kLoginCheckMs, &ModuleSession::CheckPassword);
        }))
        After(kLoginCheckMs, &ModuleSession::CheckPassword);
}

void ModuleSession::Cancel() {
    if (state_ != State::WantsPassword) return;
    Stop(timer_);
    SetState(State::Cancelled);
}

// ------------------------------------------------------------------ GPRS unlock

void ModuleSession::UnlockGprs(const std::string& password) {
    if (stopped_ || !LoggedIn() || Gone()) return;
    if (!link_.Locked()) {
        EndUnlock(true);
        return;
    }
    unlock_ = Unlock::Unlocking;
    unlockStarted_ = timers_.now();
    link_.Unlock(password);
    Stop(unlockTimer_);
    unlockTimer_ = timers_.startTimer(std::chrono::milliseconds(options_.unlockPollMs), [this] {
        unlockTimer_ = 0;
        PollUnlock();
    });
}

void ModuleSession::PollUnlock() {
    if (Gone()) return;
    if (!link_.Locked()) {
        EndUnlock(true);
        return;
    }
    // The module tells a wrong password with its error bit; a limit, when set, ends the wait.
    const bool overTime =
        options_.unlockLimitMs > 0 &&
        timers_.now() - unlockStarted_ + std::chrono::milliseconds(options_.unlockPollMs) >
            std::chrono::milliseconds(options_.unlockLimitMs);
    if (link_.Error() || overTime) {
        EndUnlock(false);
        return;
    }
    unlockTimer_ = timers_.startTimer(std::chrono::milliseconds(options_.unlockPollMs), [this] {
        unlockTimer_ = 0;
        PollUnlock();
    });
}

void ModuleSession::EndUnlock(bool unlocked) {
    unlock_ = unlocked ? Unlock::Unlocked : Unlock::Refused;
    ctx_.link = FactsOf(link_);
    if (OnUnlockEnded) OnUnlockEnded(unlocked);
}

// ------------------------------------------------------------------ read of every setting

bool ModuleSession::ReadSoon(ModuleConfiguration& cfg) {
    if (stopped_ || !LoggedIn() || state_ == State::Reading || !link_.Connected()) return false;
    // The password check runs first, as after a connection: a module that asks again is
    // logged in before the read.
    pendingRead_ = &cfg;
    After(options_.readStartDelayMs, &ModuleSession::CheckPassword);
    return true;
}

bool ModuleSession::StartRead(ModuleConfiguration& cfg) {
    if (stopped_ || !LoggedIn() || state_ == State::Reading || Gone()) return false;
    pendingRead_ = nullptr;
    if (bound_ != &cfg) {
        if (bound_) UnbindReportHandlers(link_);
        BindReportHandlers(link_, cfg, ctx_);
        bound_ = &cfg;
    }
    ApplyConnectedModule(cfg, Identity());
    progress_ = 0;
    SetState(State::Reading);
    link_.StartReadAll();
    Progress();
    LookAgain();
    return true;
}

// No look while the link's pacing period after a write runs: nothing goes out before it has
// passed, and a look then would wake the program just before the next write. The look as it
// passes tells the request it lets out (or that the answers ended the read).
void ModuleSession::LookAgain() {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(link_.PacingLeft());
    After(std::max(options_.readWatchMs, static_cast<int>(left.count())),
          &ModuleSession::WatchRead);
}

void ModuleSession::Progress() {
    const std::size_t total = link_.ReadAllRequestCount();
    const std::size_t done = std::min(link_.ReadAllRecordsRequested(), total);
    if (done == progress_) return;
    progress_ = done;
    if (OnReadProgress) OnReadProgress(done, total);
}

void ModuleSession::WatchRead() {
    if (Gone()) return;
    // The reading flag clear ends the watch (a walk the link ended on an unexpected report
    // clears it with the failure flag set); the failure flag while still reading is the
    // link's watchdog.
    const bool ended = !link_.Reading() || link_.ReadFailed();
    if (!ended) {
        Progress();
        LookAgain();
        return;
    }
    const bool failed = link_.ReadFailed();
    if (!failed) Progress();
    SetState(failed ? State::ReadFailed : State::Ready);
    if (OnReadEnded) OnReadEnded(failed);
}

}  // namespace krd5::config
