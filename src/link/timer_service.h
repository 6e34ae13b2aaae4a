#pragma once
// One-shot timers and a monotonic clock, as the link and the simulator need them. The Qt
// driver implements this with QTimer; tests use VirtualClock, where time only moves when the
// test says so.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace krd5 {

using Duration = std::chrono::microseconds;

class TimerService {
  public:
    using TimerId = std::uint64_t;  // 0 is never a timer
    virtual ~TimerService() = default;
    virtual Duration now() const = 0;
    // Calls fire once, after delay, on the service's thread.
    virtual TimerId startTimer(Duration delay, std::function<void()> fire) = 0;
    // Cancels a timer that has not fired; unknown or fired timers are ignored.
    virtual void stopTimer(TimerId id) = 0;
};

// Virtual time: nothing fires until advance() or runUntilIdle() moves the clock. Timers with
// the same due time fire in the order they were started.
class VirtualClock : public TimerService {
  public:
    Duration now() const override { return now_; }
    TimerId startTimer(Duration delay, std::function<void()> fire) override {
        TimerId id = ++lastId_;
        timers_.emplace(std::make_pair(now_ + (delay.count() < 0 ? Duration{0} : delay), id),
                        std::move(fire));
        return id;
    }
    void stopTimer(TimerId id) override {
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->first.second == id) {
                timers_.erase(it);
                return;
            }
    }
    // Moves time forward by d, firing every timer that falls due on the way, in order.
    void advance(Duration d) { runUntil(now_ + d); }
    // Fires timers due up to t (including those started by timers on the way); time ends at t.
    void runUntil(Duration t) {
        while (!timers_.empty() && timers_.begin()->first.first <= t) fireFirst();
        if (t > now_) now_ = t;
    }
    // Fires timers until none is left or the limit of virtual time is reached; returns false
    // when timers are still pending at the limit.
    bool runUntilIdle(Duration limit = std::chrono::hours(1)) {
        Duration end = now_ + limit;
        while (!timers_.empty() && timers_.begin()->first.first <= end) fireFirst();
        return timers_.empty();
    }
    bool idle() const { return timers_.empty(); }
    std::size_t pending() const { return timers_.size(); }

  private:
    void fireFirst() {
        auto it = timers_.begin();
        now_ = std::max(now_, it->first.first);
        auto fire = std::move(it->second);
        timers_.erase(it);
        fire();
    }
    Duration now_{0};
    TimerId lastId_ = 0;
    std::map<std::pair<Duration, TimerId>, std::function<void()>> timers_;
};

}  // namespace krd5
