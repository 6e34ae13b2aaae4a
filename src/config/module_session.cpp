#include "config/module_session.h"

#include <chrono>
#include <memory>

#include "config/link_binding.h"

namespace krd5::config {

ModuleSession::ModuleSession(TKRD2& link, TimerService& timers, ConfigContext& ctx)
    : link_(link), timers_(timers), ctx_(ctx), alive_(std::make_shared<int>(0)) {}

ModuleSession::~ModuleSession() {
    StopTimer();
    if (bound_) UnbindReportHandlers(link_);
}

void ModuleSession::SetState(State s) {
    state_ = s;
    ctx_.link = FactsOf(link_);
    if (OnState) OnState(s);
}

void ModuleSession::StopTimer() {
    if (timer_ != 0) timers_.stopTimer(timer_);
    timer_ = 0;
}

void ModuleSession::After(int ms, void (ModuleSession::*step)()) {
    StopTimer();
    timer_ = timers_.startTimer(std::chrono::milliseconds(ms), [this, step] {
        timer_ = 0;
        (this->*step)();
    });
}

bool ModuleSession::Gone() {
    if (link_.Connected()) return false;
    StopTimer();
    SetState(State::NoModule);
    return true;
}

void ModuleSession::Connected(ModuleConfiguration* readInto) {
    StopTimer();
    readInto_ = readInto;
    passwordAsked_ = false;
    passwordTried_ = false;
    lockedOnConnect_ = false;
    if (!link_.Connected()) {
        SetState(State::NoModule);
        return;
    }
    if (readInto_) ApplyConnectedModule(*readInto_, Identity());
    link_.SendHour();
    SetState(State::Settling);
    After(kSettleMs, &ModuleSession::CheckPassword);
}

void ModuleSession::Disconnected() {
    StopTimer();
    SetState(State::NoModule);
}

void ModuleSession::CheckPassword() {
    if (Gone()) return;
    if (link_.PasswordRequired()) {
        passwordAsked_ = true;
        SetState(State::WantsPassword);
        if (OnPasswordWanted) OnPasswordWanted(passwordTried_);
        return;
    }
    // Locked GPRS settings on a module that asked for no password (a login unlocks them too).
    if (!passwordAsked_ && link_.Locked()) lockedOnConnect_ = true;
    SetState(State::LoggedIn);
    if (readInto_) StartRead(*readInto_);
}

void ModuleSession::GivePassword(const std::string& password) {
    if (state_ != State::WantsPassword || Gone()) return;
    passwordTried_ = true;
    SetState(State::LoggingIn);
    const TKRD2::Ticket ticket = link_.Unlock(password);
    std::weak_ptr<int> alive = alive_;
    // The check counts from the moment the login was written, not from when it was queued.
    if (!link_.WhenWritten(ticket, [this, alive](bool written) {
            if (alive.expired() || state_ != State::LoggingIn) return;
            if (!written) {
                Gone();
                return;
            }
            After(kLoginCheckMs, &ModuleSession::CheckPassword);
        }))
        After(kLoginCheckMs, &ModuleSession::CheckPassword);
}

void ModuleSession::Cancel() {
    StopTimer();
    SetState(State::Cancelled);
}

void ModuleSession::UnlockGprs(const std::string& password) {
    if (state_ != State::LoggedIn || Gone()) return;
    if (!link_.Locked()) {
        SetState(State::LoggedIn);
        return;
    }
    unlockPolls_ = 0;
    SetState(State::Unlocking);
    link_.Unlock(password);
    After(kUnlockPollMs, &ModuleSession::PollUnlock);
}

void ModuleSession::PollUnlock() {
    if (Gone()) return;
    if (!link_.Locked()) {
        SetState(State::LoggedIn);
        return;
    }
    // The module reports a wrong password with its error bit; else it is given 3 s.
    if (link_.Error() || ++unlockPolls_ >= kUnlockPolls) {
        SetState(State::UnlockRefused);
        return;
    }
    After(kUnlockPollMs, &ModuleSession::PollUnlock);
}

void ModuleSession::StartRead(ModuleConfiguration& cfg) {
    if (Gone()) return;
    if (bound_ != &cfg) {
        if (bound_) UnbindReportHandlers(link_);
        BindReportHandlers(link_, cfg, ctx_);
        bound_ = &cfg;
    }
    ApplyConnectedModule(cfg, Identity());
    SetState(State::Reading);
    link_.StartReadAll();
    After(kReadWatchMs, &ModuleSession::WatchRead);
}

ModuleIdentity ModuleSession::Identity() const {
    return {link_.ProductName(), link_.SerialNumber(), link_.FirmwareVersion(),
            link_.FirmwareLetter()};
}

void ModuleSession::WatchRead() {
    if (Gone()) return;
    // The reading flag clear ends the watch (a walk the link ended on an unexpected report
    // clears it with the failure flag set); the failure flag while still reading is the
    // link's watchdog.
    if (!link_.Reading()) {
        SetState(link_.ReadFailed() ? State::ReadFailed : State::Ready);
        return;
    }
    if (link_.ReadFailed()) {
        SetState(State::ReadFailed);
        return;
    }
    After(kReadWatchMs, &ModuleSession::WatchRead);
}

}  // namespace krd5::config
