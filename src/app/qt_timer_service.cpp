/*
 * Implements TimerService with one precise single-shot QTimer per started timer, kept in timers_
 * under an id that grows by one each time. now() is the time elapsed since construction. A timer
 * leaves the map when it fires or is stopped, so a stopped id's callback never runs.
 */
#include "app/qt_timer_service.h"

#include <QTimer>

namespace krd5::app {

QtTimerService::QtTimerService(QObject* parent) : QObject(parent) { clock_.start(); }

QtTimerService::~QtTimerService() {
    for (auto& [id, timer] : timers_) delete timer;
}

Duration QtTimerService::now() const {
    return std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(clock_.nsecsElapsed()));
}

TimerService::TimerId QtTimerService::startTimer(Duration delay, std::function<void()> fire) {
    const TimerId id = ++lastId_;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
    timer->setInterval(static_cast<int>(ms < 0 ? 0 : ms));
    connect(timer, &QTimer::timeout, this, [this, id, fire = std::move(fire)] {
        auto it = timers_.find(id);
        // Erasing before fire() lets the callback start or stop timers itself; deleteLater is used
        // because the timer is still emitting its signal.
        if (it == timers_.end()) return;
        it->second->deleteLater();
        timers_.erase(it);
        fire();
    });
    timers_.emplace(id, timer);
    timer->start();
    return id;
}

void QtTimerService::stopTimer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

}  // namespace krd5::app
