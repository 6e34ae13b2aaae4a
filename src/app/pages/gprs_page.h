#pragma once
// Wizard page "GPRS": the two reporting channels, the APN with its finder, the heartbeat and the
// SMS backup numbers; while the module keeps its GPRS settings locked, a panel that unlocks them
// with the module's password and the channel settings hidden. 500 ms after a connection the page
// shows the lock state the module reported; "Unlock" hands the password to the module session,
// which polls the lock until the module unlocks (the page then reads the USB password) or
// answers with an error.

#include <array>
#include <functional>
#include <vector>

#include "app/app_timer.h"
#include "app/pages/page.h"
#include "lang/data_files.h"
#include "link/tkrd2.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace krd5::app {

class GprsPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageGprs", 57, 58, "GPRS"};
    // Needs the link and the timers; "Unlock" goes to unlockGprs; the APN finder's locations
    // come from APN.txt in the program folder.
    explicit GprsPage(PageServices services, QWidget* parent = nullptr);

    void Show(const Configuration& cfg, const PageOffers& offers) override;
    bool Retranslate() override;
    // What the module's firmware changes here: the protocol lists, the "Put same to PSTN" boxes.
    void ApplyModuleFacts(const Configuration& cfg);
    // The module's facts, and its lock state 500 ms later.
    void ModuleConnected(const Configuration& cfg) override;
    void ModuleDisconnected() override { StopLockPoll(); }
    // A recorded template: the lock panel as the module reports it.
    void TemplateOpened(const Configuration&) override { ShowLockState(); }

    // A module was connected: its lock state is shown 500 ms later.
    void CheckLockSoon();
    // The module went away, or the program closes: the check stops.
    void StopLockPoll();
    // The module unlocked its settings (the lock is shown again and the USB password read) or
    // refused the password.
    void GprsUnlockEnded(bool unlocked) override;
    // Shows the lock panel as the module reports it now.
    void ShowLockState();
    // "Unlock": hands the typed password to the module session.
    void Unlock();
    bool LockShown() const { return lockShown_; }

    // The numbers of the users with "SMS backup" (after a user's notifications changed).
    void ShowSmsBackupNumbers();
    // The APN finder's locations (APN.txt) and the user's nation (a Windows nation identifier,
    // 0 for none); by default the nation of the locale the program runs in.
    void SetApnList(std::vector<TAPNItem> locations) { locations_ = std::move(locations); }
    std::function<int()> userNation;
    // The nation of the environment's locale (LC_ALL, else LANG); 0 when none is known.
    static int NationOfEnvironment();
    // "APN Search".
    void ApnSearch();

    // Channel groups: index 0 channel 1, 1 channel 2.
    struct Channel {
        QGroupBox* group = nullptr;
        std::vector<QWidget*> panels;  // CH1_Panel1..., in number order
        QLabel* labelChannel = nullptr;
        QComboBox* channel = nullptr;
        QLabel* labelAddress = nullptr;
        QLineEdit* address = nullptr;
        QLabel* labelColon = nullptr;
        QLabel* labelPort = nullptr;
        QLineEdit* port = nullptr;
        QLabel* labelProtocol = nullptr;
        QComboBox* protocol = nullptr;
        QComboBox* transport = nullptr;
        QLabel* labelAccount = nullptr;
        QLineEdit* account = nullptr;
        QWidget* keyPanel = nullptr;
        QLabel* labelKey = nullptr;
        QLineEdit* key = nullptr;
        QCheckBox* useKey = nullptr;
        QCheckBox* samePstn = nullptr;
    };
    std::array<Channel, 2> channels;
    QWidget* PanelManageSmsBackup = nullptr;
    QPushButton* ButtonManageSmsBackup = nullptr;
    QWidget* PanelSmsBackupNumbers = nullptr;
    QLabel* LabelSmsBackupNumbers = nullptr;
    QLabel* LabelSmsBackupList = nullptr;
    QLabel* LabelSmsBackupMark = nullptr;
    QGroupBox* GroupBoxGprsSettings = nullptr;
    QLabel* LabelApn = nullptr;
    QLineEdit* EditApn = nullptr;
    QPushButton* ButtonApnSearch = nullptr;
    QLabel* LabelApnUser = nullptr;
    QLineEdit* EditApnUser = nullptr;
    QLabel* LabelApnPassword = nullptr;
    QLineEdit* EditApnPassword = nullptr;
    QCheckBox* CheckBoxHeartbeat = nullptr;
    QSpinBox* SpinHeartbeatPeriod = nullptr;
    QLabel* LabelSec = nullptr;
    QCheckBox* CheckBoxHeartbeatEvent = nullptr;
    QLineEdit* EditHeartbeatEvent = nullptr;
    // APN finder
    QWidget* PanelApnFinder = nullptr;
    QLabel* LabelLocation = nullptr;
    QComboBox* ComboBoxLocation = nullptr;
    QLabel* LabelOperator = nullptr;
    QComboBox* ComboBoxOperator = nullptr;
    QLabel* LabelApnList = nullptr;
    QComboBox* ComboBoxApn = nullptr;
    QPushButton* ButtonApnOk = nullptr;
    QPushButton* ButtonApnCancel = nullptr;
    // Lock panel
    QWidget* PanelGprsLock = nullptr;
    QLabel* LabelGprsLock = nullptr;
    QLineEdit* EditGprsPassword = nullptr;
    QPushButton* ButtonGprsUnlock = nullptr;
    QLabel* LabelGprsWrongPassword = nullptr;

  Q_SIGNALS:
    // The lock panel was shown or hidden.
    void lockShownChanged(bool shown);
    // "Manage SMS Backup numbers": the Users page is wanted.
    void manageSmsBackup();

  private:
    void BuildChannel(int index);
    void BuildSettings();
    void BuildApnFinder();
    void FillProtocolLists(const Configuration& cfg);
    // Enabled states, visibility (lock included), marks and colours from the configuration.
    void UpdatePresentation();
    void LocationChosen(int index);
    void OperatorChosen(int index);

    TKRD2& link_;
    AppTimer lockCheckTimer_;
    bool lockShown_ = false;
    bool protocolsFromPhrases_ = false;
    bool protocol415_ = false;
    bool samePstnOffered_ = true;
    std::vector<TAPNItem> locations_;
};

}  // namespace krd5::app
