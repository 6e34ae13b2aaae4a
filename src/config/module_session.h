#pragma once
// The connection sequence of one module, as the configurator and krd5 both run it:
//   connected -> identity and firmware facts into the configuration, the PC's hour
//   100 ms later: while the module asks for its USB password, the password is asked for (each
//     answer goes out as a login and is checked 100 ms after it was written)
//   locked GPRS settings: unlocked with their password when one is given (polled every 100 ms)
//   the read of every setting into the configuration, watched until it ends or fails.
// Driven by the link's state and a timer service (sans-I/O): no threads and no Qt, so it runs
// on the virtual clock in tests and on the Qt timer service in the programs.

#include <functional>
#include <memory>
#include <string>

#include "config/config_context.h"
#include "config/module_configuration.h"
#include "link/timer_service.h"
#include "link/tkrd2.h"

namespace krd5::config {

class ModuleSession {
  public:
    enum class State {
        NoModule,       // nothing connected (or it went away)
        Settling,       // connected; the password check follows 100 ms after the PC's hour
        WantsPassword,  // the module asks for its USB password: GivePassword or Cancel
        LoggingIn,      // a password went out; checked again 100 ms after it was written
        LoggedIn,       // the module answers; StartRead reads it, UnlockGprs unlocks it
        Unlocking,      // the GPRS password went out; polled until unlocked or refused
        UnlockRefused,  // the module kept its GPRS settings locked
        Reading,        // the read of every setting runs
        Ready,          // every setting arrived
        ReadFailed,     // the module stopped answering during the read
        Cancelled,      // the password was not given
    };

    static constexpr int kSettleMs = 100;      // the password check after connection
    static constexpr int kLoginCheckMs = 100;  // after a login was written
    static constexpr int kUnlockPollMs = 100;  // the GPRS unlock poll
    static constexpr int kUnlockPolls = 30;    // ... given up after 3 s
    static constexpr int kReadWatchMs = 1;     // the read watch

    // ctx must outlive the session, which keeps ctx.link up to date with the link's facts.
    ModuleSession(TKRD2& link, TimerService& timers, ConfigContext& ctx);
    ~ModuleSession();
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    // Runs on every change of state (after the change).
    std::function<void(State)> OnState;
    // The module asks for its USB password; retry: a password given before was refused.
    std::function<void(bool retry)> OnPasswordWanted;

    // The link connected a module: the sequence starts. With readInto, the read of every
    // setting into that configuration follows the login at once, as the configurator does.
    void Connected(ModuleConfiguration* readInto = nullptr);
    // The module went away: everything pending stops.
    void Disconnected();
    void GivePassword(const std::string& password);
    void Cancel();
    // Unlocks locked GPRS settings with their password (from LoggedIn).
    void UnlockGprs(const std::string& password);
    // Reads every setting into cfg (from LoggedIn, Ready or ReadFailed): the module's identity
    // and firmware facts first, then every report through the report handlers. cfg must outlive
    // the read; the handlers stay bound to it until the next read or the session's end.
    void StartRead(ModuleConfiguration& cfg);

    State state() const { return state_; }
    bool PasswordAsked() const { return passwordAsked_; }  // the module asked on this connection
    bool LockedOnConnect() const { return lockedOnConnect_; }

  private:
    void SetState(State s);
    void After(int ms, void (ModuleSession::*step)());
    void StopTimer();
    void CheckPassword();
    void LoginWritten(TKRD2::Ticket ticket);
    void PollUnlock();
    void WatchRead();
    bool Gone();
    ModuleIdentity Identity() const;

    TKRD2& link_;
    TimerService& timers_;
    ConfigContext& ctx_;
    ModuleConfiguration* readInto_ = nullptr;  // the read that follows the login
    ModuleConfiguration* bound_ = nullptr;     // the configuration the handlers fill
    State state_ = State::NoModule;
    TimerService::TimerId timer_ = 0;
    bool passwordAsked_ = false;
    bool passwordTried_ = false;
    bool lockedOnConnect_ = false;
    int unlockPolls_ = 0;
    std::shared_ptr<int> alive_;  // a login's completion after the session ended does nothing
};

}  // namespace krd5::config
