#pragma once
// A small scripted module for the link's tests: it records every written request and, when
// asked to, answers each read after a latency with a report carrying the read's code, index
// and sub-index, and every other request with an idle report that clears the busy bit.

#include <functional>
#include <vector>

#include "link/link_driver.h"
#include "link/timer_service.h"
#include "link/transport.h"

namespace krd5::test {

class FakeModule : public ModuleTransport {
  public:
    explicit FakeModule(VirtualClock& clock) : clock_(clock) {}

    void setSink(Sink* sink) override { sink_ = sink; }
    void start() override {}
    void stop() override {}
    bool write(const tduomenys& request) override {
        writes.push_back(request);
        writeTimes.push_back(clock_.now());
        if (unplugAtWrite && writes.size() == unplugAtWrite) {
            unplug();
            return true;
        }
        if (!answering) return true;
        tduomenys answer = answerFor ? answerFor(request) : DefaultAnswer(request);
        if (answer.empty()) return true;
        clock_.startTimer(latency, [this, answer] {
            if (plugged_) report(answer);
        });
        return true;
    }

    // Plugs the module in with a product name; the first report follows right away.
    void plug(const std::string& product = "KRD5 v.1.50m 0", std::uint8_t flags = 0) {
        plugged_ = true;
        sink_->moduleArrived({product, "SN123", 0x0150});
        tduomenys idle(63, 0);
        idle[0] = flags;
        report(idle);
    }
    void unplug() {
        plugged_ = false;
        sink_->moduleRemoved();
    }
    // Sends a report with the next sequence number (the sequence bits of byte 0 are replaced).
    void report(tduomenys data) {
        data.resize(63, 0);
        sequence_ = (sequence_ + 1) & 3;
        data[0] = static_cast<std::uint8_t>((data[0] & 0xFC) | sequence_);
        sink_->reportArrived(data);
    }
    // Sends a report exactly as given (sequence bits included).
    void raw(const tduomenys& data) { sink_->reportArrived(data); }

    static tduomenys DefaultAnswer(const tduomenys& request) {
        tduomenys a(63, 0);
        const std::uint8_t code = request[0];
        if (code >= 0x80 || code == 0x45) {
            a[1] = code;
            a[2] = request[1];
            a[3] = request[2];
        }
        return a;
    }

    std::vector<tduomenys> writes;
    std::vector<Duration> writeTimes;
    bool answering = true;
    Duration latency = std::chrono::milliseconds(1);
    std::size_t unplugAtWrite = 0;  // 1-based; 0 = never
    std::function<tduomenys(const tduomenys&)> answerFor;

  private:
    VirtualClock& clock_;
    Sink* sink_ = nullptr;
    bool plugged_ = false;
    int sequence_ = 0;
};

}  // namespace krd5::test
