#pragma once
// The module session of the configurator's window: the reactions to the module link's plug
// and unplug (deferred to a 1 ms timer, outside the link's call chain), the PC's hour, the USB
// password box, the start of the read of every setting 100 ms later and its watch with the
// progress window. The window reacts to its signals; it never starts a read itself.

#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "app/app_timer.h"
#include "config/module_configuration.h"
#include "link/tkrd2.h"

namespace krd5::app {

class Prompts;
class TForm5;

class ModuleController : public QObject {
    Q_OBJECT
  public:
    struct Services {
        TimerService* timers = nullptr;
        Prompts* prompts = nullptr;
        TForm5* progress = nullptr;
        std::function<void(int)> terminate;  // Cancel at the password box ends the program
        // The translated "Password you entered is incorrect".
        std::function<QString()> wrongPasswordText;
    };
    ModuleController(TKRD2& link, config::ModuleConfiguration& cfg, Services services,
                     QObject* parent = nullptr);

    // Starts a read 100 ms from now (the service button, the verifying read after a write).
    void ReadSettings();
    // The program closes: nothing reacts any more.
    void Stop();
    // Reads whose watch has ended (done or failed).
    int ReadsWatched() const { return readsWatched_; }

  Q_SIGNALS:
    // The connect reaction: the module's identity is in the configuration, a read follows.
    void connected();
    void disconnected();
    // The read's watch ended: the read finished (failed: the module link gave up; the read
    // failure was already told).
    void readEnded(bool failed);

  private:
    void ApplyTimerTimer();
    void ConnectReaction();
    void DisconnectReaction();
    void ReadStartTimer();
    void ReadWatchTimer();
    void AskPassword();
    void CommandNotDescribed(const std::string& code);
    void ShowCommandNotDescribed();

    TKRD2& link_;
    config::ModuleConfiguration& cfg_;
    Services services_;
    AppTimer applyTimer_;
    AppTimer timeSyncTimer_;
    AppTimer readStartTimer_;  // Timer2
    AppTimer readWatchTimer_;  // Timer6
    AppTimer notDescribedTimer_;
    bool connectPending_ = false;
    bool disconnectPending_ = false;
    bool passwordBoxOpen_ = false;
    bool passwordSent_ = false;  // the module asks again: the last password was wrong
    bool notDescribedOpen_ = false;
    bool notDescribedQueued_ = false;
    bool stopped_ = false;
    std::string notDescribedCode_;
    int readsWatched_ = 0;
};

}  // namespace krd5::app
