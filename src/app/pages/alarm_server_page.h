#pragma once
// Wizard page "Alarm server": what the module reports to the alarm server service and what it
// keeps private, whether it stays connected for control over GPRS and how often it pings the
// server, the system's identifier and the remote-application users registered at the server,
// and whether the module is asked to register with the server after the settings were sent.
// The block's bits are built and read by the configuration core; the page shows the controls.

#include <QList>
#include <functional>

#include "app/pages/page.h"
#include "config/write_plan.h"
#include "link/tkrd2.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace krd5::app {

// The alarm server's answers to the register / send-data command: three end states and two
// progress states, the first set bit of the report winning.
enum class AlarmServerState { None, Done, Refused, NoAnswer, Connecting, Sending };
AlarmServerState AlarmServerStateOf(const tduomenys& payload);

class AlarmServerPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageAlarmServer", 0, 0, "Alarm server"};
    // Shows the link's alarm-server status reports; runPlan deletes a registered user; blink
    // draws the eye to the register box when it changed by itself.
    explicit AlarmServerPage(PageServices services = {}, QWidget* parent = nullptr);

    void Show(const Configuration& cfg, const PageOffers& offers) override;
    bool Retranslate() override;

    // Binds the link's alarm-server status reports to this page.
    void LinkBound() override;
    // What the module's firmware offers: "Control via GPRS" and the register box from 150,
    // "Alarm server info" from 1.11g.
    void ApplyFirmware(const Configuration& cfg);
    // A module was connected: what it offers, and no alarm-server status yet.
    void ModuleConnected(const Configuration& cfg) override;
    // An alarm-server status report (payloads shorter than 3 bytes are ignored).
    void ShowServerStatus(const tduomenys& payload);
    AlarmServerState ServerState() const { return state_; }
    // "Delete selected user": the selected row is deleted at the server and emptied.
    void DeleteRegisteredUser();

    // ---- Controls (component names as in the language file) ----
    QGroupBox* GroupReporting = nullptr;
    QLabel* LabelTechnicalInfo = nullptr;
    QComboBox* ComboTechnicalInfo = nullptr;
    QLabel* LabelEventLog = nullptr;
    QComboBox* ComboEventLog = nullptr;
    QLabel* LabelMotionDetection = nullptr;     // hidden
    QComboBox* ComboMotionDetection = nullptr;  // hidden; the value is carried
    QCheckBox* CheckEveryEvent = nullptr;
    QGroupBox* GroupPrivacy = nullptr;
    QCheckBox* CheckReportUserNames = nullptr;
    QCheckBox* CheckReportZoneNames = nullptr;
    QCheckBox* CheckSaveEventLog = nullptr;
    QGroupBox* GroupControlViaGprs = nullptr;
    QCheckBox* CheckStayConnected = nullptr;
    QLabel* LabelPingPeriod = nullptr;
    QComboBox* ComboPingPeriod = nullptr;
    QCheckBox* CheckRegister = nullptr;
    QLabel* LabelServerStatus = nullptr;
    // The status line's texts, translated with the page and never shown themselves.
    QLabel* LabelStatusDone = nullptr;
    QLabel* LabelStatusRefused = nullptr;
    QLabel* LabelStatusNoAnswer = nullptr;
    QLabel* LabelStatusConnecting = nullptr;
    QLabel* LabelStatusSending = nullptr;
    QGroupBox* GroupAlarmServerInfo = nullptr;
    QLabel* LabelSystemBI = nullptr;
    QLineEdit* EditSystemBI = nullptr;
    QLabel* LabelRegisteredUsers = nullptr;
    QListWidget* ListRegisteredUsers = nullptr;
    QPushButton* ButtonDeleteUser = nullptr;

  private:
    void ApplyRules();
    void AutomaticRegisterRequest();
    void ShowRegisteredUsers(const Configuration& cfg);
    void ShowStatusText();

    const config::ConfigContext* context_ = nullptr;
    AlarmServerState state_ = AlarmServerState::None;
};

}  // namespace krd5::app
