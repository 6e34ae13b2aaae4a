#pragma once
// TimerService on Qt's event loop: one-shot precise timers of the thread that owns the
// service. The link's 4 ms pacing needs Qt::PreciseTimer; coarse timers may be 5 % late.

#include <QObject>

#include <chrono>
#include <map>

#include "link/timer_service.h"

namespace krd5::qtlink {

class QtTimerService : public QObject, public TimerService {
  public:
    explicit QtTimerService(QObject* parent = nullptr);
    ~QtTimerService() override;

    Duration now() const override;
    // delay is rounded up to whole milliseconds (Qt's timer unit).
    TimerId startTimer(Duration delay, std::function<void()> fire) override;
    void stopTimer(TimerId id) override;

    std::size_t pending() const { return timers_.size(); }

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    struct Pending {
        int qtId = 0;
        std::function<void()> fire;
    };
    // Our own ids never repeat, so a stale id cannot stop a later timer that Qt gave the
    // same number.
    TimerId lastId_ = 0;
    std::map<TimerId, Pending> timers_;
    std::map<int, TimerId> byQtId_;
    std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
};

}  // namespace krd5::qtlink
