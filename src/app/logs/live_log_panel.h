#pragma once
// The live part of the service page "Log": the lamps of the TCP engine, the modem's control
// and status registers and its flags, the signal bar and the two message counters, all fed by
// the module's status blocks; the GPRS log box with its "Lock", "Put Registers into LOG",
// "Clear", "Show log form" and "Save log" controls; and the hidden "Keybus Log" panel.

#include <QWidget>
#include <array>
#include <functional>

#include "app/logs/status_lamp.h"
#include "logs/live_logs.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace krd5::app {

// "name" as typed, with ".txt" added when it has no extension.
QString WithTextExtension(const QString& name);

struct LiveLogPanelServices {
    std::function<void()> showLogForm;
    std::function<void()> saveLogs;     // the run's logs saved, the result shown
    std::function<void()> getEventLog;  // request 0xA3 mode 2, then the end of the exchange
    // The save dialog of the "Keybus Log" text; empty when cancelled.
    std::function<QString()> chooseKeybusFile;
};

class LiveLogPanel : public QWidget {
  public:
    explicit LiveLogPanel(LiveLogPanelServices services, QWidget* parent = nullptr);

    // A status block arrived: the lamps, the signal bar and the counters.
    void ShowStatus(const logs::StatusBlock& status);
    // Every lamp of the panel off (no module connected).
    void SwitchLampsOff();
    // A GPRS log line: it goes into the box when the page is shown in service mode and "Lock"
    // is unchecked.
    void GprsLineAdded(const QString& line, bool shownInServiceMode);
    void ClearGprsBox();
    bool PutRegisters() const;
    // The lamps in the order the panel shows them (TCP engine, control rows request then
    // process, flags).
    const std::vector<StatusLamp*>& Lamps() const { return lamps_; }

    // ---- Controls (component names as in the language file) ----
    QGroupBox* GroupTcpEngine = nullptr;
    StatusLamp* LedTcpConnecting = nullptr;
    StatusLamp* LedTcpConnected = nullptr;
    StatusLamp* LedTcpSending = nullptr;
    StatusLamp* LedMessageSent = nullptr;
    QLabel* LabelGsmSignal = nullptr;
    QProgressBar* SignalBar = nullptr;
    QGroupBox* GroupModemControl = nullptr;
    QLabel* LabelRequest = nullptr;
    QLabel* LabelProcess = nullptr;
    // In the rows' order: CheckPresent, Setup, GetFlags, Reset, Connect, TCP send, Read Data,
    // Disconnect.
    std::array<QLabel*, 8> ControlRowLabels{};
    std::array<StatusLamp*, 8> RequestLamps{};
    std::array<StatusLamp*, 8> ProcessLamps{};
    QGroupBox* GroupModemFlags = nullptr;
    StatusLamp* LedPoweredUp = nullptr;
    StatusLamp* LedPresent = nullptr;
    StatusLamp* LedSettedUp = nullptr;
    StatusLamp* LedGsmAttached = nullptr;
    StatusLamp* LedOpeningConnection = nullptr;
    StatusLamp* LedModemConnected = nullptr;
    StatusLamp* LedModemTcpSending = nullptr;
    QLabel* LabelBufferCount = nullptr;
    QLabel* BufferCount = nullptr;
    QLabel* LabelSentCount = nullptr;
    QLabel* SentCount = nullptr;
    QPlainTextEdit* GprsLogBox = nullptr;
    QCheckBox* CheckBoxLock = nullptr;
    QCheckBox* CheckBoxPutRegisters = nullptr;
    QPushButton* ButtonClearGprsLog = nullptr;
    QPushButton* ButtonShowLogForm = nullptr;
    QPushButton* ButtonSaveGprsLog = nullptr;
    QPushButton* SaveLog = nullptr;     // hidden
    QWidget* PanelKeybusLog = nullptr;  // hidden
    QLabel* LabelKeybusLog = nullptr;
    QPlainTextEdit* KeybusLogBox = nullptr;
    QPushButton* ButtonKeybusClear = nullptr;
    QPushButton* ButtonKeybusSave = nullptr;
    QPushButton* ButtonKeybusGet = nullptr;
    QPushButton* ButtonKeybusExpand = nullptr;

    static constexpr int kKeybusPanelHeight = 19;
    static constexpr int kKeybusPanelExpandedHeight = 250;

  private:
    void SaveKeybusLog();

    LiveLogPanelServices services_;
    std::vector<StatusLamp*> lamps_;
};

}  // namespace krd5::app
