#pragma once
// The one receiver of the module's live logs: the event-log records (request 0xA3's answers),
// the status blocks (OnState) and the modem-traffic fragments (OnUsart). Records are decoded
// into rows for the log window and their raw lines kept; status blocks and GPRS log lines are
// handed on as signals, so the service page and the GSM modem page's mirror share one source.
// When the GPRS log passes its limit the logs are saved silently and gprsLogSaved() tells the
// boxes to clear.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "link/codecs.h"
#include "logs/event_log_decoder.h"
#include "logs/live_logs.h"

namespace krd5 {
class TKRD2;
}

namespace krd5::app {

class LogSaver;

class LiveLogDispatcher : public QObject {
    Q_OBJECT
  public:
    LiveLogDispatcher(logs::LiveLogs& lists, logs::EventLogDecoder& decoder, LogSaver& saver,
                      bool fullLog, QObject* parent = nullptr);

    // Binds OnState, OnUsart and the event-log record event of the link to this dispatcher.
    void Bind(TKRD2& link);
    // Unbinds them (closing: nothing arrives any more).
    void Unbind(TKRD2& link);

    // "Put Registers into LOG" of the service page.
    std::function<bool()> putRegisters;

    void StateArrived(const tduomenys& data);
    void UsartArrived(const tduomenys& data);
    void RecordArrived(const tduomenys& data);

    const logs::LiveLogs& Lists() const { return lists_; }

  Q_SIGNALS:
    void statusArrived(const krd5::logs::StatusBlock& status);
    void gprsLineAdded(const QString& line);
    void gprsLogSaved();
    // A live record that gives rows, decoded (the rows with their texts).
    void recordDecoded(const krd5::logs::DecodedRecord& record);

  private:
    logs::LiveLogs& lists_;
    logs::EventLogDecoder& decoder_;
    LogSaver& saver_;
    bool fullLog_;
};

}  // namespace krd5::app
