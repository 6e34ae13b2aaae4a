#pragma once
// The connection sequence of one module, the one the configurator's window and krd5 both run:
//   the link claims a module -> 1 ms later (outside the link's call chain) the module's identity
//     and firmware facts go into the configuration, the PC's hour goes out, OnConnected runs
//   100 ms later: while the module asks for its USB password, OnPasswordWanted asks for it; each
//     answer (GivePassword) goes out as a login and is checked 100 ms after it was written; a
//     module that still asks took a wrong one and is asked again (retry), Cancel gives up
//   logged in: the read of every setting follows at once when the session reads on connection
//     (Options::readInto), else the program starts it (StartRead, or ReadSoon 100 ms later);
//     OnReadProgress counts its requests, OnReadEnded tells how it ended
//   locked GPRS settings: UnlockGprs sends their password and polls the lock until the module
//     unlocks or answers with its error bit (or the time limit, when one is set); OnUnlockEnded.
// The module going away at any point stops everything pending (OnDisconnected).
//
// Driven by the link's events and a timer service (sans-I/O): no threads and no Qt, so it runs
// on the virtual clock in tests and on the Qt timer service in the programs. The session takes
// the link's OnConnect and OnDisconnect for as long as it lives.
//
// Events may be answered from inside the callback (a modal password box calling GivePassword
// or Cancel) or later; a callback may run the program's event loop.

#include <cstddef>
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
        LoggedIn,       // the module answers; StartRead reads it
        Reading,        // the read of every setting runs
        Ready,          // every setting arrived
        ReadFailed,     // the module stopped answering during the read
        Cancelled,      // the password was not given
    };
    // The GPRS unlock, beside the state: it may run while logged in, reading or after a read.
    enum class Unlock { None, Unlocking, Unlocked, Refused };

    static constexpr int kConnectReactionMs = 1;  // after the link's connect or disconnect
    static constexpr int kSettleMs = 100;         // the password check after connection
    static constexpr int kLoginCheckMs = 100;     // after a login was written

    struct Options {
        // Filled on every connection: identity and firmware facts at once, every setting after
        // the login. The report handlers are bound to it when the session is built, so a
        // program binds its own extra events after building the session. nullptr: nothing is
        // read unless the program asks (StartRead).
        ModuleConfiguration* readInto = nullptr;
        // The GPRS unlock poll: every unlockPollMs until unlocked or refused; with a limit,
        // refused when still locked after unlockLimitMs (0: no limit, the module decides).
        int unlockPollMs = 500;
        int unlockLimitMs = 0;
        // ReadSoon's delay (the read after a write, a read the user asked for).
        int readStartDelayMs = 100;
        // The read's watch: how often the link's reading and failure flags are looked at (and
        // the progress told); never inside the link's pacing period after a write, which it
        // sleeps through to the period's end.
        int readWatchMs = 1;
    };

    // ctx must outlive the session, which keeps ctx.link up to date with the link's facts.
    ModuleSession(TKRD2& link, TimerService& timers, ConfigContext& ctx, Options options);
    ModuleSession(TKRD2& link, TimerService& timers, ConfigContext& ctx)
        : ModuleSession(link, timers, ctx, Options()) {}
    ~ModuleSession();
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    // ---- Events (all optional) ----
    // Every change of state (after the change).
    std::function<void(State)> OnState;
    // A module connected: its identity is in Options::readInto (when given), the hour went out.
    std::function<void()> OnConnected;
    // The module went away (fired once per connection).
    std::function<void()> OnDisconnected;
    // The module asks for its USB password; retry: a password given before was refused.
    std::function<void(bool retry)> OnPasswordWanted;
    // The read of every setting: requests of the walk sent so far, of the total for this
    // firmware (done never passes total).
    std::function<void(std::size_t done, std::size_t total)> OnReadProgress;
    // The read's watch ended: every setting arrived (false) or the module stopped answering
    // (true). Not fired when the module went away during the read.
    std::function<void(bool failed)> OnReadEnded;
    // The GPRS unlock ended: unlocked, or refused (wrong password, or the time limit).
    std::function<void(bool unlocked)> OnUnlockEnded;

    // ---- Answers and actions ----
    // The USB password (bytes as they go to the module), while the state is WantsPassword.
    void GivePassword(const std::string& password);
    // The password was not given: the sequence stops (Cancelled) until the next connection.
    void Cancel();
    // Sends the GPRS settings' password and polls the lock (logged in, reading, or after a
    // read). Settings that are not locked end at once as unlocked.
    void UnlockGprs(const std::string& password);
    // Reads every setting into cfg (logged in, or after a read): the module's identity and
    // firmware facts first, then every report through the report handlers. cfg must outlive
    // the read; the handlers stay bound to it until another configuration is read or the
    // session ends. False when no read starts (no module, not logged in, a read running).
    bool StartRead(ModuleConfiguration& cfg);
    // The same, Options::readStartDelayMs from now, after the password check (a module that
    // asks for its password again is asked for it first). False when nothing will be read.
    bool ReadSoon(ModuleConfiguration& cfg);
    // Nothing reacts any more (the program closes); final.
    void Stop();

    State state() const { return state_; }
    Unlock unlock() const { return unlock_; }
    // The module answers: logged in, reading or read.
    bool LoggedIn() const;
    bool PasswordAsked() const { return passwordAsked_; }  // the module asked on this connection
    bool LockedOnConnect() const { return lockedOnConnect_; }
    // Connections the session reacted to (a program can tell a new module from the old one).
    int Connections() const { return connections_; }

  private:
    void LinkChanged(bool connect);
    void Connected();
    void Disconnected();
    void SetState(State s);
    void After(int ms, void (ModuleSession::*step)());
    void Stop(TimerService::TimerId& timer);
    void CheckPassword();
    void PollUnlock();
    void EndUnlock(bool unlocked);
    void WatchRead();
    void LookAgain();
    void Progress();
    bool Gone();
    ModuleIdentity Identity() const;

    TKRD2& link_;
    TimerService& timers_;
    ConfigContext& ctx_;
    Options options_;
    ModuleConfiguration* bound_ = nullptr;  // the configuration the handlers fill
    ModuleConfiguration* pendingRead_ = nullptr;
    State state_ = State::NoModule;
    Unlock unlock_ = Unlock::None;
    TimerService::TimerId timer_ = 0;        // the sequence's steps and the read watch
    TimerService::TimerId linkTimer_ = 0;    // the reaction to the link's plug and unplug
    TimerService::TimerId unlockTimer_ = 0;  // the GPRS unlock poll
    Duration unlockStarted_{0};
    bool passwordAsked_ = false;
    bool passwordTried_ = false;
    bool lockedOnConnect_ = false;
    bool stopped_ = false;
    bool loggedInOnce_ = false;  // on this connection
    bool connectSeen_ = false;
    bool disconnectSeen_ = false;
    int connections_ = 0;
    std::size_t progress_ = 0;
    std::shared_ptr<int> alive_;  // a login's completion after the session ended does nothing
};

}  // namespace krd5::config
