#pragma once
// The main screen: the module's kind and work mode, a card with what the module told about
// itself, the language list, the manuals, factory default, the way into the wizard and the
// template last opened. The window connects its buttons; the screen only shows.

#include <QWidget>
#include <functional>

#include "config/module_configuration.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace krd5::app {

class MainScreen : public QWidget {
    Q_OBJECT
  public:
    explicit MainScreen(QWidget* parent = nullptr);
    // The wrapped description takes the room the columns leave it: the screen's height does not
    // follow its width, so the window's scroll area sizes it by its minimum and shows no bars
    // at the window's own size.
    bool hasHeightForWidth() const override { return false; }

    // The selected work mode plainly marked, the others plain; the mode's description below
    // (phrase 54, 142 or 156, each backslash a line break).
    void ShowWorkMode(config::WorkMode mode);
    QRadioButton* WorkModeButton(config::WorkMode mode) const;
    // The template's file name, or the language's "None" when none is open.
    void ShowOpenedFile(const QString& fileName);
    // The module card: type, serial number, firmware, and once the settings were read (or a
    // template opened) the USB password and the GPRS lock; hidden while no module or template
    // told them.
    void ShowModule(const config::ModuleConfiguration& cfg, bool gprsLocked, bool known,
                    bool settingsRead);
    // "Manual" and each manual button show when programFolder's "Manuals" holds that manual
    // in the chosen language (or in English).
    void ShowManuals(const QString& programFolder);
    // The file of a manual, empty when it is gone (the buttons are shown again then).
    QString ManualFile(bool wiring, const QString& programFolder);
    // After a language was applied: the texts it gave become the screen's words.
    void LanguageApplied();
    // A press on a work-mode button that is not checked: the button does not check itself;
    // the mode changes only when the window applies it.
    std::function<void(config::WorkMode)> workModeClicked;

    QGroupBox* GroupBoxKrdType = nullptr;
    QRadioButton* RadioAlarmSystem = nullptr;
    QRadioButton* RadioCommunicator = nullptr;
    QRadioButton* RadioAdvanced = nullptr;
    QRadioButton* RadioMagellan = nullptr;
    QLabel* LabelDescription = nullptr;
    QLabel* LabelLanguage = nullptr;
    QComboBox* ComboBoxLanguage = nullptr;
    QLabel* LabelManual = nullptr;
    QPushButton* ButtonWiringManual = nullptr;
    QPushButton* ButtonUserManual = nullptr;
    QPushButton* ButtonFactoryDefault = nullptr;
    QPushButton* ButtonCheckUpdates = nullptr;  // "Check for updates"
    QPushButton* ButtonConfigurationWizard = nullptr;
    QPushButton* ButtonManualConfiguration = nullptr;
    QGroupBox* GroupBoxTemplates = nullptr;
    QLabel* LabelOpened = nullptr;
    QLabel* LabelOpenedFile = nullptr;
    // The module card; the captions and the words of its values come from the language file.
    QGroupBox* GroupBoxModule = nullptr;
    QLabel* LabelCardType = nullptr;
    QLabel* LabelCardSerial = nullptr;
    QLabel* LabelCardFirmware = nullptr;
    QLabel* LabelCardUsbPassword = nullptr;
    QLabel* LabelCardGprsLock = nullptr;
    QLabel* LabelCardPasswordOn = nullptr;   // "in use"
    QLabel* LabelCardPasswordOff = nullptr;  // "not used"
    QLabel* LabelCardLocked = nullptr;       // "locked"
    QLabel* LabelCardUnlocked = nullptr;     // "open"
    QLabel* ValueCardType = nullptr;
    QLabel* ValueCardSerial = nullptr;
    QLabel* ValueCardFirmware = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString noneText_ = QStringLiteral("None");
    QString openedFile_;
};

// Colours of the configurator (TColor 29928 is RGB 232, 116, 0): the orange of the module,
// darkened where white text stands on it so that the text keeps a contrast of 4.5:1 or more.
inline constexpr int kOrangeRgb[3] = {232, 116, 0};
inline constexpr int kPanelRgb[3] = {160, 70, 0};

}  // namespace krd5::app
