#pragma once
// Wizard page "GSM Modem": the SIM card's PIN, the modem's periodic restart, a mirror of the
// modem's live state fed by the module's status blocks, and the choice of GSM network with the
// refresh of the network list (the refresh itself runs in the configuration core).

#include <QString>
#include <functional>
#include <memory>

#include "app/pages/page.h"
#include "link/timer_service.h"
#include "link/tkrd2.h"
#include "logs/live_logs.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace krd5::config {
class NetworkRefresh;
}

namespace krd5::app {

class Prompts;
class StatusLamp;

class GsmModemPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageGsmModem", 67, 68, "GSM Modem"};
    // Uses the link and timers (without them the refresh does nothing), the prompts and the
    // progress window.
    explicit GsmModemPage(PageServices services = {}, QWidget* parent = nullptr);
    ~GsmModemPage() override;

    void Show(const Configuration& cfg, const PageOffers& offers) override;
    bool Retranslate() override;

    // Once the report handlers are bound to the link: the network reports also step the
    // refresh and redraw the list, the SMS/PSTN register's report enables the restart period,
    // the module control register's report shows the SIM PIN state.
    void LinkBound() override;
    // What the module's firmware offers: the "GSM Networks" group from version 150.
    void ApplyFirmware(const Configuration& cfg);
    void ModuleConnected(const Configuration& cfg) override { ApplyFirmware(cfg); }
    // The module went away or the program closes: a running refresh stops, the lamps go off.
    void ModuleDisconnected() override;
    // A status block arrived: the "GPRS Communication" lamps, the signal bar and the counters.
    void StatusArrived(const logs::StatusBlock& status) override;
    void SwitchLampsOff();
    // "Refresh GSM Network list".
    void RefreshNetworks();
    // The module went away or the program closes: a running refresh stops.
    void StopRefresh();
    bool RefreshRunning() const;
    // The operator code of the checked network, or empty when none is checked.
    QString SelectedNetworkCode() const;

    // ---- Controls (component names as in the language file) ----
    QGroupBox* GroupSimPin = nullptr;
    QCheckBox* CheckUseSimPin = nullptr;
    QLineEdit* EditSimPin = nullptr;
    QLabel* LabelIncorrectSimPin = nullptr;
    QLabel* LabelModemRestart = nullptr;
    QSpinBox* SpinModemRestart = nullptr;
    QCheckBox* CheckTcpStatistics = nullptr;  // hidden; the value is carried
    QGroupBox* GroupGprsCommunication = nullptr;
    StatusLamp* LedGsmPoweredUp = nullptr;  // hidden
    StatusLamp* LedGsmSettedUp = nullptr;
    StatusLamp* LedGsmAttachedMirror = nullptr;
    StatusLamp* LedGsmOpeningSocket = nullptr;
    StatusLamp* LedGsmConnecting = nullptr;
    StatusLamp* LedGsmConnected = nullptr;
    StatusLamp* LedGsmSending = nullptr;
    QLabel* LabelGsmSignalMirror = nullptr;
    QProgressBar* GsmSignalBar = nullptr;
    QLabel* LabelGsmBufferCount = nullptr;
    QLabel* GsmBufferCount = nullptr;
    QLabel* LabelGsmSentCount = nullptr;
    QLabel* GsmSentCount = nullptr;
    QGroupBox* GroupGsmNetworks = nullptr;
    QRadioButton* RadioNetworkAuto = nullptr;
    QRadioButton* RadioNetworkManual = nullptr;
    QTreeWidget* NetworkList = nullptr;
    QPushButton* ButtonRefreshNetworks = nullptr;

  private:
    void ShowSimPinState(const Configuration& cfg);
    void ShowPinBox(bool inUse);
    void ShowNetworks(const Configuration& cfg);
    void NetworkItemChanged(QTreeWidgetItem* item);
    void SetManual(bool manual);

    std::unique_ptr<config::NetworkRefresh> refresh_;
    const config::ConfigContext* context_ = nullptr;
    bool fillingList_ = false;
};

}  // namespace krd5::app
