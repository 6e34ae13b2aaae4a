#pragma once
// The service page "Log" (shown in the service mode only): the lamps of the module's state,
// "Read KRD5 Settings" and the checks of the language file.

#include <QWidget>

class QPushButton;

namespace krd5::app {

class StatusLamp;

class ServicePage : public QWidget {
    Q_OBJECT
  public:
    explicit ServicePage(QWidget* parent = nullptr);
    // The lamps follow the module link's flags.
    void ShowLamps(bool busy, bool monitoring, bool error);
    // The live logs: a button under the others and the panel beside them.
    void AddLiveLogs(QWidget* button, QWidget* panel);

    StatusLamp* LedBusy = nullptr;
    StatusLamp* LedMonitoring = nullptr;
    StatusLamp* LedError = nullptr;
    QPushButton* ButtonReadSettings = nullptr;
    QPushButton* ButtonCompsOk = nullptr;
    QPushButton* ButtonAddPhrase = nullptr;
};

}  // namespace krd5::app
