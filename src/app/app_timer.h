#pragma once
// A window timer of the configurator on the program's TimerService: one-shot or periodic,
// restartable, stopped when destroyed. In the program the service runs on QTimer; in tests on a
// virtual clock, so that every timed reaction of the window runs deterministically.

#include <functional>

#include "link/timer_service.h"

namespace krd5::app {

class AppTimer {
  public:
    AppTimer(TimerService& service, int intervalMs, std::function<void()> fire,
             bool periodic = false)
        : service_(service), intervalMs_(intervalMs), fire_(std::move(fire)), periodic_(periodic) {}
    ~AppTimer() { stop(); }
    AppTimer(const AppTimer&) = delete;
    AppTimer& operator=(const AppTimer&) = delete;

    void start() { start(intervalMs_); }
    void start(int intervalMs) {
        stop();
        intervalMs_ = intervalMs;
        id_ = service_.startTimer(std::chrono::milliseconds(intervalMs_), [this] { fired(); });
    }
    void stop() {
        if (id_ != 0) service_.stopTimer(id_);
        id_ = 0;
    }
    bool active() const { return id_ != 0; }
    int interval() const { return intervalMs_; }

  private:
    void fired() {
        id_ = 0;
        if (periodic_) start();
        fire_();
    }
    TimerService& service_;
    int intervalMs_;
    std::function<void()> fire_;
    bool periodic_;
    TimerService::TimerId id_ = 0;
};

}  // namespace krd5::app
