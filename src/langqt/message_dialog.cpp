/*
 * Builds and shows the translated message box. BuildMessageDialog turns a button bit set into a
 * MessageDialogSpec, walking kButtons so buttons appear in table order, and replaces the title and
 * the Yes, No and Cancel captions with non-empty phrases of the language. WideMessagedlg hands
 * that spec to the presenter in g_presenter, or to the static Qt presenter when none is set, which
 * shows a QMessageBox and maps the clicked button back to a ModalResult through the same table.
 */
#include "langqt/message_dialog.h"

#include "langqt/qt_text.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace krd5 {
namespace {

struct ButtonInfo {
    MsgDlgBtn button;
    const char* caption;  // the toolkit's own caption
    QMessageBox::ButtonRole role;
    ModalResult result;
    int phrase;  // 0: the toolkit's caption stays
};

// Table order is the order buttons are shown and the order BuildMessageDialog tests the bits; only
// Yes, No and Cancel have phrases, the rest keep the caption given here.
constexpr ButtonInfo kButtons[] = {
    {mbYes, "&Yes", QMessageBox::YesRole, mrYes, kPhraseButtonYes},
    {mbNo, "&No", QMessageBox::NoRole, mrNo, kPhraseButtonNo},
    {mbOK, "OK", QMessageBox::AcceptRole, mrOk, 0},
    {mbCancel, "Cancel", QMessageBox::RejectRole, mrCancel, kPhraseButtonCancel},
    {mbAbort, "&Abort", QMessageBox::RejectRole, mrAbort, 0},
    {mbRetry, "&Retry", QMessageBox::AcceptRole, mrRetry, 0},
    {mbIgnore, "&Ignore", QMessageBox::AcceptRole, mrIgnore, 0},
    {mbAll, "&All", QMessageBox::YesRole, mrAll, 0},
    {mbNoToAll, "N&o to All", QMessageBox::NoRole, mrNoToAll, 0},
    {mbYesToAll, "Yes to &All", QMessageBox::YesRole, mrYesToAll, 0},
    {mbHelp, "&Help", QMessageBox::HelpRole, mrHelp, 0},
};

// Finds the entry for a single button bit; any other value, including two bits together, falls
// back to the OK entry, so ResultOf gives mrOk for it.
const ButtonInfo& InfoOf(MsgDlgBtn button) {
    for (const ButtonInfo& info : kButtons)
        if (info.button == button) return info;
    return kButtons[2];
}

class QtMessagePresenter : public MessagePresenter {
  public:
    ModalResult Show(const MessageDialogSpec& dialog) override {
        // The active window parents the box; with no active window the box has no parent.
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(dialog.title);
        // Messages carry texts of files and modules (a template's Language line, a module's
        // name): shown as they are, never read as markup that could load images or files.
        box.setTextFormat(Qt::PlainText);
        box.setText(dialog.text);
        switch (dialog.kind) {
            case MsgDlgType::warning:
                box.setIcon(QMessageBox::Warning);
                break;
            case MsgDlgType::error:
                box.setIcon(QMessageBox::Critical);
                break;
            case MsgDlgType::information:
                box.setIcon(QMessageBox::Information);
                break;
            case MsgDlgType::confirmation:
                box.setIcon(QMessageBox::Question);
                break;
            case MsgDlgType::custom:
                box.setIcon(QMessageBox::NoIcon);
                break;
        }
        std::vector<std::pair<QAbstractButton*, ModalResult>> results;
        QAbstractButton* escape = nullptr;
        for (const auto& [button, caption] : dialog.buttons) {
            const ButtonInfo& info = InfoOf(button);
            QPushButton* b = box.addButton(caption, info.role);
            results.emplace_back(b, info.result);
            // Cancel always becomes the escape button; otherwise the first No does. E.g. Yes|No
            // gives No, and Yes|No|Cancel gives Cancel.
            if (button == mbCancel || (button == mbNo && escape == nullptr)) escape = b;
        }
        if (escape != nullptr) box.setEscapeButton(escape);
        box.exec();
        // Maps the clicked button back through the pairs collected above. When none of them was
        // clicked, a box with an escape button answers mrCancel even if that button is No, and a
        // box without one answers mrNone.
        for (const auto& [b, result] : results)
            if (box.clickedButton() == b) return result;
        return escape != nullptr ? ResultOf(mbCancel) : mrNone;
    }
};

// Constructed on first use and kept for the rest of the program.
QtMessagePresenter& QtPresenter() {
    static QtMessagePresenter presenter;
    return presenter;
}

// Not owned; null selects the Qt presenter.
MessagePresenter* g_presenter = nullptr;

QString DefaultTitle(MsgDlgType kind) {
    switch (kind) {
        case MsgDlgType::warning:
            return QStringLiteral("Warning");
        case MsgDlgType::error:
            return QStringLiteral("Error");
        case MsgDlgType::information:
            return QStringLiteral("Information");
        case MsgDlgType::confirmation:
            return QStringLiteral("Confirmation");
        case MsgDlgType::custom:
            break;
    }
    // custom has no fixed title and falls back to the application name.
    return QApplication::applicationName();
}

int TitlePhrase(MsgDlgType kind) {
    switch (kind) {
        case MsgDlgType::warning:
            return kPhraseTitleWarning;
        case MsgDlgType::error:
            return kPhraseTitleError;
        case MsgDlgType::information:
            return kPhraseTitleInformation;
        case MsgDlgType::confirmation:
            return kPhraseTitleConfirmation;
        case MsgDlgType::custom:
            break;
    }
    // 0 means no phrase, so BuildMessageDialog keeps the default title.
    return 0;
}

}  // namespace

ModalResult ResultOf(MsgDlgBtn button) {
    return InfoOf(button).result;
}

MessageDialogSpec BuildMessageDialog(std::u16string_view message, MsgDlgType kind, unsigned buttons,
                                     const LanguageTable& languages) {
    // A phrase of 0, or a phrase that reads empty in the current language, gives the fallback;
    // e.g. mbOK has no phrase and always shows "OK".
    auto phraseOr = [&](int phrase, const QString& fallback) {
        if (phrase == 0) return fallback;
        QString text = ToQString(languages.GetPhraseWide(phrase));
        return text.isEmpty() ? fallback : text;
    };
    MessageDialogSpec spec;
    spec.kind = kind;
    spec.text = ToQString(message);
    spec.title = phraseOr(TitlePhrase(kind), DefaultTitle(kind));
    // Bits with no table entry are ignored; mbOK|mbCancel gives OK and then Cancel.
    for (const ButtonInfo& info : kButtons)
        if ((buttons & info.button) != 0)
            spec.buttons.emplace_back(info.button,
                                      phraseOr(info.phrase, QString::fromLatin1(info.caption)));
    return spec;
}

void SetMessagePresenter(MessagePresenter* presenter) {
    g_presenter = presenter;
}

MessagePresenter& CurrentMessagePresenter() {
    return g_presenter != nullptr ? *g_presenter : QtPresenter();
}

ModalResult WideMessagedlg(std::u16string_view message, MsgDlgType kind, unsigned buttons,
                           const LanguageTable& languages) {
    return CurrentMessagePresenter().Show(BuildMessageDialog(message, kind, buttons, languages));
}

ModalResult WideMessagedlg(std::u16string_view message, MsgDlgType kind, unsigned buttons) {
    // Uses the program's shared table from Languages().
    return WideMessagedlg(message, kind, buttons, Languages());
}

}  // namespace krd5
