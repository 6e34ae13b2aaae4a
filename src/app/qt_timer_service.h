#pragma once
// TimerService on Qt's event loop: precise one-shot QTimers on the thread that owns this object.

#include <QElapsedTimer>
#include <QObject>
#include <map>

#include "link/timer_service.h"

class QTimer;

namespace krd5::app {

class QtTimerService : public QObject, public TimerService {
    Q_OBJECT
  public:
    explicit QtTimerService(QObject* parent = nullptr);
    ~QtTimerService() override;
    Duration now() const override;
    TimerId startTimer(Duration delay, std::function<void()> fire) override;
    void stopTimer(TimerId id) override;

  private:
    QElapsedTimer clock_;
    TimerId lastId_ = 0;
    std::map<TimerId, QTimer*> timers_;
};

}  // namespace krd5::app
