/*
 * Routes the link's three callbacks into LiveLogs and EventLogDecoder and passes the results on as
 * Qt signals. Bind replaces whatever OnState, OnUsart and OnKeybusData handlers the link had. The
 * new handlers capture this, so Unbind belongs before the dispatcher goes away.
 */
#include "app/logs/live_log_dispatcher.h"

#include "app/logs/log_saver.h"
#include "link/tkrd2.h"

namespace krd5::app {

LiveLogDispatcher::LiveLogDispatcher(logs::LiveLogs& lists, logs::EventLogDecoder& decoder,
                                     LogSaver& saver, bool fullLog, QObject* parent)
    : QObject(parent), lists_(lists), decoder_(decoder), saver_(saver), fullLog_(fullLog) {}

void LiveLogDispatcher::Bind(TKRD2& link) {
    link.OnState = [this](TKRD2&, const tduomenys& data) { StateArrived(data); };
    link.OnUsart = [this](TKRD2&, const tduomenys& data) { UsartArrived(data); };
    link.OnKeybusData = [this](TKRD2&, const tduomenys& data) { RecordArrived(data); };
}

void LiveLogDispatcher::Unbind(TKRD2& link) {
    link.OnState = nullptr;
    link.OnUsart = nullptr;
    link.OnKeybusData = nullptr;
}

void LiveLogDispatcher::StateArrived(const tduomenys& data) {
    if (const auto status = lists_.StatusArrived(data)) Q_EMIT statusArrived(*status);
}

void LiveLogDispatcher::UsartArrived(const tduomenys& data) {
    // Registers are included only when putRegisters is set and returns true. A fragment that
    // completes no line emits nothing.
    const auto line = lists_.FragmentArrived(data, putRegisters && putRegisters());
    if (!line) return;
    Q_EMIT gprsLineAdded(QString::fromLatin1(line->data(), static_cast<qsizetype>(line->size())));
    // The limit is checked only after a completed line, so it is tested once per line added to the
    // list.
    if (lists_.SaveDue()) {
        saver_.Save(false);
        Q_EMIT gprsLogSaved();
    }
}

void LiveLogDispatcher::RecordArrived(const tduomenys& data) {
    logs::DecodedRecord decoded = decoder_.Decode(data, true, fullLog_);
    if (decoded.rawLine) lists_.AddRawLine(std::move(*decoded.rawLine));
    // A record with no rows still keeps its raw line but emits no signal.
    if (!decoded.rows.empty()) Q_EMIT recordDecoded(decoded);
}

}  // namespace krd5::app
