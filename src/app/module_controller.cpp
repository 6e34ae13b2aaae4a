#include "app/module_controller.h"

#include "app/pages/module_text_edit.h"
#include "app/progress_window.h"
#include "app/prompts.h"
#include "app/ui_language.h"

namespace krd5::app {

namespace {
constexpr int kPhraseReadFailed = 39;
constexpr int kPhrasePasswordTitle = 315;
constexpr int kPhrasePasswordPrompt = 316;
}  // namespace

ModuleController::ModuleController(TKRD2& link, config::ModuleConfiguration& cfg, Services services,
                                   QObject* parent)
    : QObject(parent),
      link_(link),
      cfg_(cfg),
      services_(std::move(services)),
      applyTimer_(*services_.timers, 1, [this] { ApplyTimerTimer(); }),
      timeSyncTimer_(*services_.timers, 1,
                     [this] {
                         if (link_.Connected()) link_.SendHour();
                     }),
      readStartTimer_(*services_.timers, 100, [this] { ReadStartTimer(); }),
      readWatchTimer_(*services_.timers, 1, [this] { ReadWatchTimer(); }),
      notDescribedTimer_(*services_.timers, 0, [this] { ShowCommandNotDescribed(); }) {
    link_.OnConnect = [this](TKRD2&) {
        connectPending_ = true;
        applyTimer_.start();
    };
    link_.OnDisconnect = [this](TKRD2&) {
        disconnectPending_ = true;
        applyTimer_.start();
    };
    link_.USBCommandNotDescribedEvent = [this](TKRD2&, const std::string& code) {
        CommandNotDescribed(code);
    };
}

void ModuleController::Stop() {
    stopped_ = true;
    for (AppTimer* t :
         {&applyTimer_, &timeSyncTimer_, &readStartTimer_, &readWatchTimer_, &notDescribedTimer_})
        t->stop();
}

void ModuleController::ReadSettings() {
    if (!stopped_) readStartTimer_.start();
}

void ModuleController::ApplyTimerTimer() {
    applyTimer_.stop();
    if (connectPending_) {
        connectPending_ = false;
        ConnectReaction();
    }
    if (disconnectPending_) {
        disconnectPending_ = false;
        DisconnectReaction();
    }
}

void ModuleController::ConnectReaction() {
    if (!link_.Connected()) return;  // gone again before the reaction ran
    passwordSent_ = false;
    timeSyncTimer_.start();
    config::ApplyConnectedModule(cfg_, {link_.ProductName(), link_.SerialNumber(),
                                        link_.FirmwareVersion(), link_.FirmwareLetter()});
    Q_EMIT connected();
    readStartTimer_.start();
}

void ModuleController::DisconnectReaction() {
    // A read of the module that went away cannot end well: its watch stops with it.
    readWatchTimer_.stop();
    services_.progress->CloseWindow();
    Q_EMIT disconnected();
}

void ModuleController::ReadStartTimer() {
    if (!link_.Connected()) {
        services_.progress->CloseWindow();
        return;
    }
    if (link_.PasswordRequired()) {
        AskPassword();
        return;
    }
    // Linux has no pending device installations to wait for.
    link_.StartReadAll();
    services_.progress->ShowReading();
    readWatchTimer_.start();
}

void ModuleController::AskPassword() {
    if (passwordBoxOpen_) return;  // the open box restarts this check when it closes
    passwordBoxOpen_ = true;
    QString prompt = Phrase(kPhrasePasswordPrompt);
    if (passwordSent_ && services_.wrongPasswordText)
        prompt = services_.wrongPasswordText() + QStringLiteral("\n\n") + prompt;
    // The password travels in the form the Security page stores it; a text the module's
    // password cannot hold is refused in the box itself and asked again.
    std::optional<QString> password;
    config::TextEntry entry;
    while (true) {
        password =
            services_.prompts->InputText(Phrase(kPhrasePasswordTitle), prompt, QString(), true);
        if (!password) break;
        entry = EnterModuleText(config::TextField::UsbPassword, *password);
        if (entry.ok()) break;
        prompt = RefusalMessage(config::TextField::UsbPassword, *entry.refusal,
                                Phrase(kPhrasePasswordTitle)) +
                 QStringLiteral("\n\n") + Phrase(kPhrasePasswordPrompt);
    }
    passwordBoxOpen_ = false;
    // The module may have gone (and come back) while the box was open: the answer only counts
    // for a module that is still there.
    if (stopped_ || !link_.Connected()) return;
    if (!password) {
        services_.terminate(0);
        return;
    }
    link_.Unlock(entry.bytes);
    passwordSent_ = true;
    readStartTimer_.start();
}

void ModuleController::ReadWatchTimer() {
    if (!link_.Reading()) {
        ++readsWatched_;
        services_.progress->CloseWindow();
        Q_EMIT readEnded(false);
        return;
    }
    if (link_.ReadFailed()) {
        ++readsWatched_;
        services_.progress->CloseWindow();
        services_.prompts->Message(Phrase(kPhraseReadFailed), DialogKind::Error, kButtonOk);
        Q_EMIT readEnded(true);
        return;
    }
    // Still reading: the caption says so; a window the user closed stays closed.
    services_.progress->SetReadingCaption();
    readWatchTimer_.start();
}

void ModuleController::CommandNotDescribed(const std::string& code) {
    // Shown from a timer, outside the module link's call chain, and never twice at once.
    if (notDescribedOpen_ || notDescribedQueued_) return;
    notDescribedQueued_ = true;
    notDescribedCode_ = code;
    notDescribedTimer_.start();
}

void ModuleController::ShowCommandNotDescribed() {
    notDescribedQueued_ = false;
    notDescribedOpen_ = true;
    services_.prompts->Message(QStringLiteral("USB command (") +
                                   QString::fromLatin1(notDescribedCode_.c_str()) +
                                   QStringLiteral(") not described in template file!)"),
                               DialogKind::Error, kButtonOk);
    notDescribedOpen_ = false;
}

}  // namespace krd5::app
