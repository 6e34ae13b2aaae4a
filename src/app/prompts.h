#pragma once
// Everything the configurator asks the user goes through this interface: message boxes, input
// boxes, file dialogs and the print dialog. The program shows Qt dialogs; tests install a scripted
// implementation. A prompt may run a nested event loop: timers, reports and plug events go on while
// it is open, so every caller re-checks the state it depends on after the prompt returned.

#include <QString>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace krd5::app {

enum class DialogKind { Warning, Error, Information, Confirmation, Custom };

enum DialogButton : unsigned {
    kButtonNone = 0,
    kButtonYes = 1u << 0,
    kButtonNo = 1u << 1,
    kButtonOk = 1u << 2,
    kButtonCancel = 1u << 3,
};
using DialogButtons = unsigned;

class Prompts {
  public:
    virtual ~Prompts() = default;
    // The translated message box: returns the button pressed (Cancel or No when closed).
    virtual DialogButton Message(const QString& text, DialogKind kind, DialogButtons buttons) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<QString> InputText(const QString& title, const QString& prompt,
                                             const QString& initial, bool secret) = 0;
    // File dialogs; an empty result means cancelled. filter is in Qt's form.
    virtual QString OpenFileName(const QString& title, const QString& folder,
                                 const QString& filter) = 0;
    virtual QString SaveFileName(const QString& title, const QString& folder, const QString& filter,
                                 const QString& defaultSuffix) = 0;
    // The print dialog on this printer: the installer picks the printer (or a PDF file) and the
    // number of copies, which the printer then holds. False when cancelled; by default nothing
    // is printed.
    virtual bool PrintDialog(QPrinter& printer);
};

// The dialogs of the program. Message boxes are the translated WideMessagedlg.
class QtPrompts : public Prompts {
  public:
    explicit QtPrompts(std::function<QWidget*()> parent) : parent_(std::move(parent)) {}

    DialogButton Message(const QString& text, DialogKind kind, DialogButtons buttons) override;
    std::optional<QString> InputText(const QString& title, const QString& prompt,
                                     const QString& initial, bool secret) override;
    QString OpenFileName(const QString& title, const QString& folder,
                         const QString& filter) override;
    QString SaveFileName(const QString& title, const QString& folder, const QString& filter,
                         const QString& defaultSuffix) override;
    bool PrintDialog(QPrinter& printer) override;

  private:
    std::function<QWidget*()> parent_;
};

// "Name (*.a)|*.a; *.b" as the program's filters are written, in Qt's form "Name (*.a) (*.a *.b)".
QString QtFileFilter(const QString& pipeFilter);

}  // namespace krd5::app
