#include "app/session_view.h"

#include "app/pages/module_text_edit.h"
#include "app/progress_window.h"
#include "app/prompts.h"
#include "app/ui_language.h"

namespace krd5::app {

namespace {
constexpr int kPhraseReadFailed = 39;
constexpr int kPhrasePasswordTitle = 315;
constexpr int kPhrasePasswordPrompt = 316;
using State = config::ModuleSession::State;
}  // namespace

SessionView::SessionView(config::ModuleSession& session, TKRD2& link, SessionViewServices services)
    : session_(session),
      services_(std::move(services)),
      notDescribedTimer_(*services_.timers, 0, [this] { ShowCommandNotDescribed(); }) {
    session_.OnPasswordWanted = [this](bool retry) { AskPassword(retry); };
    session_.OnState = [this](State state) {
        if (state == State::Reading) services_.progress->ShowReading();
    };
    // Still reading: the caption says so; a window the user closed stays closed.
    session_.OnReadProgress = [this](std::size_t, std::size_t) {
        services_.progress->SetReadingCaption();
    };
    link.USBCommandNotDescribedEvent = [this](TKRD2&, const std::string& code) {
        // Told from a timer, outside the module link's call chain, and never twice at once.
        if (notDescribedTold_) return;
        notDescribedTold_ = true;
        notDescribedCode_ = code;
        notDescribedTimer_.start();
    };
}

void SessionView::ReadEnded(bool failed) {
    services_.progress->CloseWindow(!failed);
    if (failed) services_.prompts->Message(Phrase(kPhraseReadFailed), DialogKind::Error, kButtonOk);
}

void SessionView::Disconnected() {
    services_.progress->CloseWindow(false);
}

void SessionView::Stop() {
    stopped_ = true;
    notDescribedTimer_.stop();
}

void SessionView::AskPassword(bool retry) {
    if (passwordBoxOpen_) return;  // the open box answers for the module that asks now
    passwordBoxOpen_ = true;
    const QString title = Phrase(kPhrasePasswordTitle);
    QString prompt = Phrase(kPhrasePasswordPrompt);
    if (retry && services_.wrongPasswordText)
        prompt = services_.wrongPasswordText() + QStringLiteral("\n\n") + prompt;
    // The password travels in the form the Security page stores it; a text the module's
    // password cannot hold is refused in the box itself and asked again.
    std::optional<QString> password;
    config::TextEntry entry;
    while ((password = services_.prompts->InputText(title, prompt, QString(), true))) {
        entry = EnterModuleText(config::TextField::UsbPassword, *password);
        if (entry.ok()) break;
        prompt = RefusalMessage(config::TextField::UsbPassword, *entry.refusal, title) +
                 QStringLiteral("\n\n") + Phrase(kPhrasePasswordPrompt);
    }
    passwordBoxOpen_ = false;
    // The module may have gone while the box was open: the answer only counts for a module
    // that still asks.
    if (stopped_ || session_.state() != State::WantsPassword) return;
    if (!password) {
        session_.Cancel();
        services_.terminate(0);
        return;
    }
    session_.GivePassword(entry.bytes);
}

void SessionView::ShowCommandNotDescribed() {
    services_.prompts->Message(QStringLiteral("USB command (") +
                                   QString::fromLatin1(notDescribedCode_.c_str()) +
                                   QStringLiteral(") not described in template file!)"),
                               DialogKind::Error, kButtonOk);
    notDescribedTold_ = false;
}

}  // namespace krd5::app
