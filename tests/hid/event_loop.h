/*
 * Implements TimerService for tests on one std::mutex. post() appends to a first-in, first-out
 * queue of work, startTimer() files the callback in a map ordered by due time and id, and both
 * wake the condition variable. runUntil() takes one item at a time under the lock and runs it with
 * the lock released, so the item may itself post work or start timers without deadlocking. Times
 * count from the loop's construction on the steady clock.
 */
#pragma once
// A small real-time event loop for tests that need threads without Qt: work posted from any
// thread and one-shot timers run on the thread that calls run(), in order.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "link/timer_service.h"

namespace krd5::test {

class EventLoop : public TimerService {
  public:
    Duration now() const override {
        return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - epoch_);
    }
    TimerId startTimer(Duration delay, std::function<void()> fire) override {
        std::lock_guard lock(mutex_);
        const TimerId id = ++lastId_;
        // Keying by (due, id) keeps timers with equal due times in the order they were started,
        // since ids only grow. A negative delay is treated as zero, so that timer is due at once.
        timers_.emplace(std::make_pair(now() + std::max(delay, Duration{0}), id), std::move(fire));
        wake_.notify_all();
        return id;
    }
    void stopTimer(TimerId id) override {
        std::lock_guard lock(mutex_);
        // An id that has already fired or was never issued is not found, and nothing happens. The
        // scan is linear because the map is ordered by due time, not by id.
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->first.second == id) {
                timers_.erase(it);
                return;
            }
    }
    // Thread-safe.
    void post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(work));
        wake_.notify_all();
    }
    // Runs posted work and due timers until done() holds (checked between items) or the limit
    // passes; false on the limit.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex_);
                for (;;) {
                    // Posted work is taken before any due timer, so a steady stream of posts can
                    // hold timers back.
                    if (!posted_.empty()) {
                        next = std::move(posted_.front());
                        posted_.pop_front();
                        break;
                    }
                    if (!timers_.empty() && timers_.begin()->first.first <= now()) {
                        next = std::move(timers_.begin()->second);
                        timers_.erase(timers_.begin());
                        break;
                    }
                    if (std::chrono::steady_clock::now() >= end) return false;
                    // Sleeps until the limit or the earliest due time, whichever comes first. The
                    // due time is turned back into a time point by adding it to epoch_. Because
                    // post() and startTimer() notify, new work cuts the wait short.
                    auto until = end;
                    if (!timers_.empty())
                        until = std::min(
                            until,
                            epoch_ +
                                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    timers_.begin()->first.first));
                    wake_.wait_until(lock, until);
                }
            }
            next();
        }
        return true;
    }

  private:
    const std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> posted_;
    // Starts at 0, so the first id handed out is 1.
    TimerId lastId_ = 0;
    std::map<std::pair<Duration, TimerId>, std::function<void()>> timers_;
};

}  // namespace krd5::test
