#pragma once
// What the configurator shows of the module session: the USB password box (asked again, with
// the "incorrect" text, after a wrong password; Cancel ends the program), the progress window
// while the module is read and the read's failure, and the dialog for a command the read's walk
// has no length for.

#include <QString>
#include <functional>
#include <string>

#include "app/app_timer.h"
#include "config/module_session.h"

namespace krd5::app {

class Prompts;
class TForm5;

struct SessionViewServices {
    TimerService* timers = nullptr;
    Prompts* prompts = nullptr;
    TForm5* progress = nullptr;
    std::function<void(int)> terminate;  // Cancel at the password box ends the program
    // The translated "Password you entered is incorrect".
    std::function<QString()> wrongPasswordText;
};

class SessionView {
  public:
    // Takes the session's password, state and progress events and the link's "command not
    // described" event.
    SessionView(config::ModuleSession& session, TKRD2& link, SessionViewServices services);

    // The read ended (failed: the module stopped answering, which is told) or the module went
    // away: the progress window closes.
    void ReadEnded(bool failed);
    void Disconnected();
    // The program closes: nothing is asked any more.
    void Stop();

  private:
    void AskPassword(bool retry);
    void ShowCommandNotDescribed();

    config::ModuleSession& session_;
    SessionViewServices services_;
    AppTimer notDescribedTimer_;
    bool passwordBoxOpen_ = false;
    bool notDescribedTold_ = false;  // the dialog is due or open
    std::string notDescribedCode_;
    bool stopped_ = false;
};

}  // namespace krd5::app
