// The hidapi transport against a module's hidraw node emulated by umockdev.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "hid/hid_transport.h"
#include "umockdev_module.h"

namespace krd5::hid {
namespace {

using namespace std::chrono_literals;
using test::FakeModuleFacts;
using test::UmockdevModule;

// Records what the transport tells, from whichever thread, and lets the test wait for it.
class WaitingSink : public ModuleTransport::Sink {
  public:
    void moduleArrived(const ModuleDeviceInfo& info) override {
        std::lock_guard lock(mutex_);
        arrivals_.push_back(info);
        events_.push_back('A');
        wake_.notify_all();
    }
    void moduleRemoved() override {
        std::lock_guard lock(mutex_);
        ++removals_;
        events_.push_back('R');
        wake_.notify_all();
    }
    void reportArrived(const tduomenys& data) override {
        std::lock_guard lock(mutex_);
        reports_.push_back(data);
        events_.push_back('r');
        wake_.notify_all();
    }
    bool waitArrivals(std::size_t n, std::chrono::milliseconds limit = 3s) {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, limit, [&] { return arrivals_.size() >= n; });
    }
    bool waitRemovals(int n, std::chrono::milliseconds limit = 3s) {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, limit, [&] { return removals_ >= n; });
    }
    bool waitReports(std::size_t n, std::chrono::milliseconds limit = 3s) {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, limit, [&] { return reports_.size() >= n; });
    }
    std::vector<ModuleDeviceInfo> arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    std::vector<tduomenys> reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    std::string events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<ModuleDeviceInfo> arrivals_;
    int removals_ = 0;
    std::vector<tduomenys> reports_;
    std::string events_;
};

tduomenys Request(std::uint8_t code, std::uint8_t fill) {
    tduomenys r(63, fill);
    r[0] = code;
    return r;
}

class HidTransportTest : public ::testing::Test {
  protected:
    HidTransportTest() { transport.setSink(&sink); }
    ~HidTransportTest() override { transport.stop(); }

    UmockdevModule bed;
    WaitingSink sink;
    HidTransport transport{HidTransport::Options{100ms, 50ms}};
};

TEST_F(HidTransportTest, ClaimsOnlyTheModulesIdsAndReadsItsFacts) {
    FakeModuleFacts other;
    other.productId = 0x4736;
    other.product = "Not the module";
    const int stranger = bed.add(other);
    FakeModuleFacts facts;
    facts.product = "KRD5 v.1.11h 2";
    facts.serial = "SN-0042";
    facts.release = 0x0111;
    const int module = bed.add(facts);

    transport.start();
    ASSERT_TRUE(sink.waitArrivals(1));
    auto info = sink.arrivals().front();
    EXPECT_EQ(info.productName, "KRD5 v.1.11h 2");
    EXPECT_EQ(info.serialNumber, "SN-0042");
    EXPECT_EQ(info.releaseNumber, 0x0111);
    EXPECT_EQ(bed.openCount(module), 1);
    EXPECT_EQ(bed.openCount(stranger), 0);
    EXPECT_TRUE(transport.lastError().empty());
}

TEST_F(HidTransportTest, WritesReportIdZeroAndTheRequestAndDeliversReadsWhole) {
    const int module = bed.add({});
    transport.start();
    ASSERT_TRUE(sink.waitArrivals(1));

    const tduomenys request = Request(0x8F, 0x5A);
    ASSERT_TRUE(transport.write(request));
    ASSERT_TRUE(transport.write(tduomenys{0x41}));  // short requests go out zero-filled
    auto written = bed.written(module);
    ASSERT_EQ(written.size(), 2u);
    ASSERT_EQ(written[0].size(), 64u);
    EXPECT_EQ(written[0][0], 0);
    EXPECT_EQ(tduomenys(written[0].begin() + 1, written[0].end()), request);
    tduomenys endOfExchange(64, 0);
    endOfExchange[1] = 0x41;
    EXPECT_EQ(written[1], endOfExchange);

    tduomenys first = Request(0x01, 0x11);
    tduomenys second = Request(0x02, 0x22);
    bed.pushReport(module, first);
    bed.pushReport(module, second);
    ASSERT_TRUE(sink.waitReports(2));
    auto reports = sink.reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], first);
    EXPECT_EQ(reports[1], second);
}

// How fast a plug is noticed is the watcher's poll period; the test only checks that it is.
TEST_F(HidTransportTest, ClaimsAModulePluggedInAfterStart) {
    transport.start();
    bed.add({});
    ASSERT_TRUE(sink.waitArrivals(1, 5s));
}

TEST_F(HidTransportTest, UnplugInTheMiddleOfATransferIsNoticedAndEndsWrites) {
    const int module = bed.add({});
    transport.start();
    ASSERT_TRUE(sink.waitArrivals(1));
    ASSERT_TRUE(transport.write(Request(0x80, 0)));  // the module never answers it
    bed.remove(module);
    ASSERT_TRUE(sink.waitRemovals(1, 5s));
    EXPECT_FALSE(transport.write(Request(0x81, 0)));
    EXPECT_EQ(sink.events(), "AR");

    // Plugged in again, it is claimed again.
    bed.add({});
    ASSERT_TRUE(sink.waitArrivals(2));
}

TEST_F(HidTransportTest, StopReleasesTheModuleAndTellsNothing) {
    const int module = bed.add({});
    transport.start();
    ASSERT_TRUE(sink.waitArrivals(1));
    transport.stop();
    EXPECT_TRUE(bed.waitOpenCount(module, 0, 2s));
    EXPECT_FALSE(transport.write(Request(0x80, 0)));
    EXPECT_EQ(sink.events(), "A");
}

// Two programs on one module would read each other's answers: the second waits, says once
// that the module is in use, and claims it as soon as the first lets go.
TEST_F(HidTransportTest, AModuleAnotherTransportHoldsIsWaitedForAndTakenOnceFree) {
    const int module = bed.add({});
    transport.start();
    ASSERT_TRUE(sink.waitArrivals(1));

    WaitingSink secondSink;
    HidTransport second(HidTransport::Options{100ms, 50ms});
    second.setSink(&secondSink);
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> told;
    second.setErrorHandler([&](const std::string& text) {
        std::lock_guard lock(m);
        told.push_back(text);
        cv.notify_all();
    });
    second.start();
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 3s, [&] { return !told.empty(); }));
    }
    EXPECT_EQ(second.lastProblem(), HidTransport::ClaimProblem::InUse);
    EXPECT_NE(told.front().find("in use by another program"), std::string::npos) << told.front();
    EXPECT_NE(told.front().find(bed.devnode(module)), std::string::npos);
    EXPECT_EQ(told.front().find('\n'), std::string::npos);
    EXPECT_FALSE(second.write(Request(0x81, 0)));
    ASSERT_TRUE(transport.write(Request(0x80, 0)));
    EXPECT_EQ(bed.written(module).size(), 1u);  // only the holder's write reached the module
    EXPECT_EQ(bed.openCount(module), 1);        // the waiting one keeps no descriptor open

    transport.stop();
    ASSERT_TRUE(secondSink.waitArrivals(1, 5s));
    EXPECT_TRUE(second.lastError().empty());
    ASSERT_TRUE(second.write(Request(0x82, 0)));
    ASSERT_EQ(bed.written(module).size(), 2u);
    EXPECT_EQ(bed.written(module)[1][1], 0x82);
    second.stop();
    std::lock_guard lock(m);
    EXPECT_EQ(told.size(), 1u);  // later polls found it in use again without saying so twice
}

// Writes from the link's thread while the read thread delivers reports: every report arrives
// whole and in order, every write reaches the module.
TEST_F(HidTransportTest, WritesWhileReportsArriveLoseNothing) {
    const int module = bed.add({});
    transport.start();
    ASSERT_TRUE(sink.waitArrivals(1));
    constexpr int kCount = 60;
    // The emulated node takes reports once its first call went through (a real node at once).
    ASSERT_TRUE(transport.write(Request(0x41, 0)));
    std::thread device([&] {
        for (int i = 0; i < kCount; ++i)
            bed.pushReport(module, Request(0x80, static_cast<std::uint8_t>(i)));
    });
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(transport.write(Request(0x01, static_cast<std::uint8_t>(i))));
    device.join();
    ASSERT_TRUE(sink.waitReports(kCount, 10s));
    const auto reports = sink.reports();
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(reports[i][1], i) << i;
    const auto written = bed.written(module);
    ASSERT_EQ(written.size(), static_cast<std::size_t>(kCount + 1));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(written[i + 1][2], i) << i;
}

// Stations on a hub: four transports of one process enumerate at once (under one lock) and each
// claims a module of its own; unplugging one module ends only its transport's claim.
TEST_F(HidTransportTest, FourTransportsOnAHubClaimFourModulesEachOnce) {
    std::vector<int> modules;
    for (int i = 0; i < 4; ++i) {
        FakeModuleFacts facts;
        facts.serial = "SN-" + std::to_string(i);
        modules.push_back(bed.add(facts));
    }
    std::vector<std::unique_ptr<WaitingSink>> sinks;
    std::vector<std::unique_ptr<HidTransport>> stations;
    transport.start();
    ASSERT_TRUE(sink.waitArrivals(1));
    sinks.push_back(nullptr);
    for (int i = 1; i < 4; ++i) {
        sinks.push_back(std::make_unique<WaitingSink>());
        stations.push_back(std::make_unique<HidTransport>(HidTransport::Options{20ms, 50ms}));
        stations.back()->setSink(sinks.back().get());
        stations.back()->start();
    }
    std::map<std::string, int> claimedBy;  // serial number -> transport
    claimedBy[sink.arrivals().front().serialNumber] = 0;
    for (int i = 1; i < 4; ++i) {
        ASSERT_TRUE(sinks[i]->waitArrivals(1, 5s)) << i;
        claimedBy[sinks[i]->arrivals().front().serialNumber] = i;
    }
    EXPECT_EQ(claimedBy.size(), 4u);  // four different modules
    for (int m : modules) EXPECT_EQ(bed.openCount(m), 1) << m;

    // The module of the third transport goes away: only that transport is told.
    const std::string third = sinks[2]->arrivals().front().serialNumber;
    bed.remove(modules[static_cast<std::size_t>(std::stoi(third.substr(3)))]);
    ASSERT_TRUE(sinks[2]->waitRemovals(1, 5s));
    EXPECT_EQ(sink.events(), "A");
    EXPECT_EQ(sinks[1]->events(), "A");
    EXPECT_EQ(sinks[3]->events(), "A");
    for (auto& t : stations) t->stop();
}

// Every open file of a hidraw node has its own queue of input reports: another program opening
// the node neither takes the holder's answers nor drops the ones a third file has not read yet.
TEST_F(HidTransportTest, EveryOpenFileOfTheNodeGetsEveryReportInItsOwnQueue) {
    const int module = bed.add({});
    transport.start();
    ASSERT_TRUE(sink.waitArrivals(1));
    ASSERT_TRUE(transport.write(Request(0x41, 0)));
    const int early = ::open(bed.devnode(module).c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(early, 0);
    std::uint8_t buffer[64];
    // Its first call goes through once the emulated node has taken the file (a real one at once).
    EXPECT_LT(::read(early, buffer, sizeof buffer), 0);
    for (std::uint8_t i = 1; i <= 3; ++i) bed.pushReport(module, Request(0x80, i));
    ASSERT_TRUE(sink.waitReports(3));

    // Opened after the reports: starts empty, and its opening drops nothing of the others'.
    const int late = ::open(bed.devnode(module).c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(late, 0);
    EXPECT_LT(::read(late, buffer, sizeof buffer), 0);
    for (std::uint8_t i = 1; i <= 3; ++i) {
        ASSERT_EQ(::read(early, buffer, sizeof buffer), 63) << int(i);
        EXPECT_EQ(tduomenys(buffer, buffer + 63), Request(0x80, i));
    }
    EXPECT_LT(::read(early, buffer, sizeof buffer), 0);
    ::close(late);
    ::close(early);
    bed.pushReport(module, Request(0x80, 4));
    ASSERT_TRUE(sink.waitReports(4));
    const auto reports = sink.reports();
    for (std::uint8_t i = 1; i <= 4; ++i) EXPECT_EQ(reports[i - 1], Request(0x80, i));
}

// Takes from the calling thread (and the threads it starts) the capabilities that let root
// open any file, so that file permissions apply to it as to a user.
bool DropFileAccessOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

TEST_F(HidTransportTest, ANodeTheUserMayNotOpenGivesTheUdevRuleAdvice) {
    const int module = bed.add({});
    ASSERT_EQ(::chmod(bed.devnode(module).c_str(), 0), 0);
    std::string told;
    std::string last;
    std::size_t arrivals = 0;
    bool dropped = false;
    // The transport runs in a thread of a user who may not open the node.
    std::thread user([&] {
        dropped = DropFileAccessOverride();
        if (!dropped) return;
        WaitingSink userSink;
        HidTransport userTransport(HidTransport::Options{100ms, 50ms});
        userTransport.setSink(&userSink);
        std::mutex m;
        std::condition_variable cv;
        int calls = 0;
        userTransport.setErrorHandler([&](const std::string& text) {
            std::lock_guard lock(m);
            told = text;
            ++calls;
            cv.notify_all();
        });
        userTransport.start();
        {
            std::unique_lock lock(m);
            cv.wait_for(lock, 3s, [&] { return calls > 0; });
        }
        // Later scans (every 100 ms) try to open it again but tell it only once.
        std::this_thread::sleep_for(350ms);
        userTransport.stop();
        last = userTransport.lastError();
        arrivals = userSink.arrivals().size();
        EXPECT_EQ(calls, 1);
    });
    user.join();
    ASSERT_TRUE(dropped) << "cannot drop the file access capabilities";
    EXPECT_NE(told.find("permission denied"), std::string::npos) << told;
    EXPECT_NE(told.find(bed.devnode(module)), std::string::npos);
    EXPECT_NE(told.find("60-krd5.rules"), std::string::npos);
    EXPECT_NE(told.find("uaccess"), std::string::npos);
    EXPECT_EQ(last, told);
    EXPECT_EQ(arrivals, 0u);
}

}  // namespace
}  // namespace krd5::hid
