#pragma once
// The reading/writing progress window: a small modeless dialog with an indeterminate bar. While
// it shows, the main window is disabled; that is what makes it blocking.

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace krd5::app {

class TForm5 : public QDialog {
    Q_OBJECT
  public:
    // blocked: what the window disables while it shows (the main window's client area; the
    // dialog itself, a child window of the main window, stays enabled).
    TForm5(QWidget* mainWindow, QWidget* blocked);

    // Shows the window (when hidden) with the reading or the writing caption.
    void ShowReading();
    void ShowWriting();
    // Shows the window (when hidden) with a caption of its own in place of the reading and
    // writing captions (a long exchange other than a read, such as the GSM network search).
    void ShowBusy(const QString& caption);
    // The reading caption (writing caption hidden), without showing a window the user closed.
    void SetReadingCaption();
    // Closes it and enables the main window again; nothing happens when it is hidden and not
    // held. done: the exchange it showed ended well (what a held window's end says).
    void CloseWindow(bool done = true);
    // Holds the main window for a write and its read-back: "Close" then only hides this window
    // while the main window stays disabled and the status bar says the exchange goes on, until
    // the program ends it with CloseWindow; a hidden window's end is told in the status bar.
    void Hold(QStatusBar* statusBar);
    bool Held() const { return held_; }
    bool Showing() const { return isVisible(); }
    bool Writing() const;

    QLabel* Label1 = nullptr;     // writing caption
    QLabel* Label2 = nullptr;     // reading caption
    QLabel* Label3 = nullptr;     // "Please wait..."
    QLabel* TntLabel1 = nullptr;  // result text, stays hidden
    QLabel* LabelBusy = nullptr;  // ShowBusy's caption
    QProgressBar* MDHProgress1 = nullptr;
    QPushButton* TntButton1 = nullptr;  // "Close"

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void UserClose();
    void Present(bool writing);
    void ShowCentred();
    void Finish();
    QPointer<QWidget> mainWindow_;
    QPointer<QWidget> blocked_;
    QPointer<QStatusBar> statusBar_;
    bool held_ = false;
    bool hiddenWhileHeld_ = false;
};

}  // namespace krd5::app
