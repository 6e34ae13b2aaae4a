#pragma once
// The update window: the download links of the updates a check found, each in its own section
// (all hidden until a check prepares them), and the "Check for updates automatically" box whose
// state is written to AutoUpdate when the window closes. Shown non-modal, on top, centred on the
// main window.

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "update/update_rules.h"

class QCheckBox;
class QPushButton;

namespace krd5 {
class TimerService;
namespace settings {
class LocalSettings;
}
namespace update {
class UpdateChecker;
}
}  // namespace krd5

namespace krd5::app {

class Prompts;

// A text that shows a web address and reports clicks; the text is never read as markup.
class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    explicit LinkLabel(QWidget* parent);
  Q_SIGNALS:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TFormUpdate : public QDialog {
    Q_OBJECT
  public:
    // Hands a web address to the system's browser; tests record instead.
    using OpenUrl = std::function<bool(const QUrl&)>;
    static bool OpenInBrowser(const QUrl& url);

    explicit TFormUpdate(QWidget* mainWindow, OpenUrl openUrl = OpenInBrowser);

    // Hides every section, then shows those with a link, and sets the check box.
    void Prepare(const update::UpdateSections& sections, bool autoUpdate);
    // Shows the window without blocking, on top and centred on the main window.
    void ShowCentred();
    // Opens the link's text when it is a web address (http:// or https://); false otherwise.
    bool OpenLink(const QLabel* link);

    // Told the check box's state whenever the window closes.
    std::function<void(bool autoUpdate)> closed;

    QWidget* PanelLoader = nullptr;
    QLabel* LabelLoaderUpdate = nullptr;  // "Update for KRD5 Loader is available:"
    LinkLabel* LinkLoader = nullptr;
    QWidget* PanelModule = nullptr;
    QLabel* LabelModuleUpdate = nullptr;  // "Update for KRD5 Module is available:"
    LinkLabel* LinkModule = nullptr;
    QLabel* LabelVoiceNote = nullptr;  // the firmware with English voice messages
    QWidget* PanelFut = nullptr;
    QLabel* LabelFutUpdate = nullptr;  // the firmware upgrade tool
    LinkLabel* LinkFut = nullptr;
    QCheckBox* CheckBoxAutoUpdate = nullptr;
    QPushButton* ButtonClose = nullptr;

  public Q_SLOTS:
    void done(int result) override;

  private:
    QPointer<QWidget> mainWindow_;
    OpenUrl openUrl_;
};

// The update checks of the configurator's window: the servers Settings.ini names are asked, what
// they offer is shown in the form (a check the user asked for that finds nothing says so), and
// the automatic-check choice made in the form is kept for the run and written at once.
struct WindowUpdateServices {
    TimerService* timers = nullptr;
    Prompts* prompts = nullptr;
    settings::LocalSettings* settings = nullptr;
    std::function<std::optional<int>()> moduleFirmware;  // nullopt without a module
    std::function<bool()> closing;                       // nothing is shown any more
    bool autoUpdate = false;                             // the choice read at start
    QWidget* window = nullptr;  // carries the hidden texts of the check's messages
};
std::unique_ptr<update::UpdateChecker> MakeUpdateChecker(TFormUpdate& form,
                                                         const WindowUpdateServices& services);

}  // namespace krd5::app
