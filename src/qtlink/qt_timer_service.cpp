/*
 * Maps each one-shot request onto a Qt timer of this object, with two maps kept in step: our id to
 * the Qt id and callback, and the Qt id back to our id. A firing timer is killed and both entries
 * are erased before its callback runs, so the callback may start or stop timers itself.
 */
#include "qtlink/qt_timer_service.h"

#include <QTimerEvent>

namespace krd5::qtlink {

QtTimerService::QtTimerService(QObject* parent) : QObject(parent) {}

QtTimerService::~QtTimerService() {
    for (const auto& [id, p] : timers_) killTimer(p.qtId);
}

Duration QtTimerService::now() const {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - epoch_);
}

TimerService::TimerId QtTimerService::startTimer(Duration delay, std::function<void()> fire) {
    const auto us = std::max<std::int64_t>(0, delay.count());
    // A negative delay counts as zero and microseconds round up, so 4500 µs asks Qt for (4500 +
    // 999) / 1000 = 5 ms.
    const int ms = static_cast<int>((us + 999) / 1000);
    const int qtId = QObject::startTimer(std::chrono::milliseconds(ms), Qt::PreciseTimer);
    // Qt gives 0 when it cannot start a timer; no id is used up and 0 is returned.
    if (qtId == 0) return 0;
    const TimerId id = ++lastId_;
    timers_[id] = Pending{qtId, std::move(fire)};
    byQtId_[qtId] = id;
    return id;
}

void QtTimerService::stopTimer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    killTimer(it->second.qtId);
    byQtId_.erase(it->second.qtId);
    timers_.erase(it);
}

void QtTimerService::timerEvent(QTimerEvent* event) {
    const int qtId = event->timerId();
    killTimer(qtId);  // one shot
    auto byQt = byQtId_.find(qtId);
    if (byQt == byQtId_.end()) return;
    auto it = timers_.find(byQt->second);
    byQtId_.erase(byQt);
    if (it == timers_.end()) return;
    auto fire = std::move(it->second.fire);
    timers_.erase(it);
    fire();
}

}  // namespace krd5::qtlink
