#pragma once
// The translated message box: the toolkit's message dialog with its title and its Yes, No and
// Cancel captions taken from phrases of the current language. Its text is always plain text.
//
// The dialog is described first (MessageDialogSpec) and then handed to a presenter. The program
// shows it with Qt; tests and the prompt interface install their own presenter, which answers
// without a window.

#include "lang/language.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace krd5 {

enum class MsgDlgType { warning, error, information, confirmation, custom };

// Button set: any combination, shown in this order.
enum MsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};

// The dialog's modal result: which button closed it.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrHelp = 11,
};

struct MessageDialogSpec {
    QString title;
    QString text;
    MsgDlgType kind = MsgDlgType::information;
    // The buttons in the order shown, each with its caption.
    std::vector<std::pair<MsgDlgBtn, QString>> buttons;
};

// The modal result a button gives.
ModalResult ResultOf(MsgDlgBtn button);

// The dialog as it is shown: the toolkit's default title and captions, then the phrases of the
// current language of the table over them. An empty phrase (no language loaded) keeps the
// toolkit's text, so a box shown before the language file loaded still has a title.
MessageDialogSpec BuildMessageDialog(std::u16string_view message, MsgDlgType kind, unsigned buttons,
                                     const LanguageTable& languages);

class MessagePresenter {
  public:
    virtual ~MessagePresenter() = default;
    virtual ModalResult Show(const MessageDialogSpec& dialog) = 0;
};

// The presenter that WideMessagedlg uses; nullptr puts the Qt message box back. The presenter
// is not owned.
void SetMessagePresenter(MessagePresenter* presenter);
MessagePresenter& CurrentMessagePresenter();

// Shows the message modally through the current presenter and returns its modal result.
ModalResult WideMessagedlg(std::u16string_view message, MsgDlgType kind, unsigned buttons);
ModalResult WideMessagedlg(std::u16string_view message, MsgDlgType kind, unsigned buttons,
                           const LanguageTable& languages);

}  // namespace krd5
