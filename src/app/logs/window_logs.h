#pragma once
// The configurator's logs as the window uses them: the run's live logs and their decoder, the
// dispatcher fed by the module link, the saving into the log folder, the log window and the
// service page's live panel with its "Show log window" button.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "logs/event_log_decoder.h"
#include "logs/live_logs.h"

class QPushButton;
class QWidget;

namespace krd5 {
class TKRD2;
}

namespace krd5::app {

class LiveLogDispatcher;
class LiveLogPanel;
class LogSaver;
class Prompts;
class ServicePage;
class TLogF;

struct WindowLogsServices {
    TKRD2* link = nullptr;
    Prompts* prompts = nullptr;
    QString logFolder;  // the run's log files (empty: the default log folder)
    bool fullLog = false;
    // The open dialog of saved logs (several files); empty: Qt's file dialog.
    std::function<QStringList(const QString& folder)> chooseLogFiles;
    // Whether the service page's GPRS log is in view now.
    std::function<bool()> gprsLogInView;
    // The alarm server's name, as its step shows it.
    std::function<QString()> alarmServerName;
};

class WindowLogs : public QObject {
    Q_OBJECT
  public:
    // window: the log window's parent; service: the page that gets the live panel.
    WindowLogs(WindowLogsServices services, QWidget* window, ServicePage& service);
    ~WindowLogs() override;

    // The link's state, monitoring and event-log reports reach the logs (Unbind: no more).
    void Bind();
    void Unbind();
    // The log window's module lamp.
    void ModuleConnected(bool connected);
    // The run's live logs saved into the log folder; with showResult the file manager shows them.
    void Save(bool showResult);
    void ShowLogWindow();
    // The log window's alarm-server box bears the service's name (after a language change).
    void NameAlarmServerBox();

    TLogF& Window() const { return *logForm_; }
    LiveLogPanel* Panel() const { return panel_; }
    QPushButton* ShowButton() const { return showButton_; }
    const logs::LiveLogs& Live() const { return liveLogs_; }

  Q_SIGNALS:
    void statusArrived(const logs::StatusBlock& status);

  private:
    WindowLogsServices services_;
    logs::LiveLogs liveLogs_;  // made now: the start time of the live logs
    logs::EventLogDecoder decoder_;
    std::unique_ptr<LogSaver> saver_;
    LiveLogDispatcher* dispatcher_ = nullptr;
    TLogF* logForm_ = nullptr;
    LiveLogPanel* panel_ = nullptr;
    QPushButton* showButton_ = nullptr;
};

}  // namespace krd5::app
