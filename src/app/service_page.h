#pragma once
// The service page "Log" (shown in the service mode only): the lamps of the module's state,
// "Read KRD5 Settings" and the checks of the language file.

#include <QString>
#include <QWidget>

class QPushButton;

namespace krd5::app {

class Prompts;
class StatusLamp;

class ServicePage : public QWidget {
    Q_OBJECT
  public:
    // The checks' messages go to prompts; the language file is comps.txt in programFolder.
    ServicePage(Prompts* prompts, QString programFolder, QWidget* parent = nullptr);
    // The lamps follow the module link's flags.
    void ShowLamps(bool busy, bool monitoring, bool error);
    // The live logs: a button under the others and the panel beside them.
    void AddLiveLogs(QWidget* button, QWidget* panel);
    // "Comps OK?" (the phrase counts of the languages loaded at start) and "Add phrase to
    // comps.txt" (the new phrase's index told, then the counts checked again).
    void CompsOk();
    void AddPhrase();

    StatusLamp* LedBusy = nullptr;
    StatusLamp* LedMonitoring = nullptr;
    StatusLamp* LedError = nullptr;
    QPushButton* ButtonReadSettings = nullptr;
    QPushButton* ButtonCompsOk = nullptr;
    QPushButton* ButtonAddPhrase = nullptr;

  private:
    Prompts* prompts_;
    QString programFolder_;
};

}  // namespace krd5::app
