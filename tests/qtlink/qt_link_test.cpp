// The Qt driver of the link: Qt timers and the hand-over of transport calls to the owner thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <thread>

#include "link/tkrd2.h"
#include "qtlink/qt_link_driver.h"
#include "qtlink/qt_timer_service.h"
#include "sim/module_simulator.h"

namespace krd5::qtlink {
namespace {

using namespace std::chrono_literals;

// Spins the event loop until the condition holds or the limit passes.
template <typename Condition>
bool RunUntil(Condition done, std::chrono::milliseconds limit = 5000ms) {
    QElapsedTimer t;
    t.start();
    // Spins processEvents for at most 5 ms a pass, so queued timers and calls handed over from
    // other threads run on this thread. The limit is checked before each pass, and false is
    // returned once it has passed.
    while (!done()) {
        if (t.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Timers fire by due time, not by start order: started at 120, 0 and 60 ms, they fire as 0, 3, 6.
// The 1 ms timer stopped at once never fires, and nothing is left pending.
TEST(QtTimerService, FiresOnceInDueOrderAndStoppedOrStaleIdsDoNothing) {
    QtTimerService timers;
    std::vector<int> fired;
    // Real time: the gaps leave room for a busy machine to pause the test between the calls.
    timers.startTimer(120ms, [&] { fired.push_back(6); });
    timers.startTimer(0ms, [&] { fired.push_back(0); });
    timers.startTimer(60ms, [&] { fired.push_back(3); });
    const auto stopped = timers.startTimer(1ms, [&] { fired.push_back(1); });
    timers.stopTimer(stopped);
    ASSERT_TRUE(RunUntil([&] { return fired.size() == 3; }));
    EXPECT_EQ(fired, (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(timers.pending(), 0u);

    // An id that has fired is stale; stopping it must not hit a newer timer.
    const auto first = timers.startTimer(0ms, [&] { fired.push_back(10); });
    ASSERT_TRUE(RunUntil([&] { return fired.size() == 4; }));
    timers.startTimer(1ms, [&] { fired.push_back(11); });
    // The new timer exists before the stale id is stopped. If that stop reached it, 11 would never
    // fire and RunUntil would return false.
    timers.stopTimer(first);
    ASSERT_TRUE(RunUntil([&] { return fired.size() == 5; }));
    EXPECT_EQ(fired.back(), 11);
    EXPECT_GE(timers.now(), Duration{0});
}

// A transport that talks from a thread of its own, as the hidapi transport does.
class ThreadedTransport : public ModuleTransport {
  public:
    // Joins the sending thread, so it does not outlive the transport that owns it.
    ~ThreadedTransport() override { stop(); }
    void setSink(Sink* sink) override { sink_ = sink; }
    void start() override {
        // Every sink call happens on this new thread, with no pause: an arrival, 200 reports, then
        // removal.
        thread_ = std::thread([this] {
            sink_->moduleArrived({"KRD5 v.1.50m 2", "SN", 0x0150});
            for (int i = 0; i < 200; ++i) {
                tduomenys report(63, 0);
                // Byte 5 holds the report's index, 0 to 199, for the order check. Byte 0 cycles
                // through 0 to 3.
                report[0] = static_cast<std::uint8_t>(i & 3);
                report[5] = static_cast<std::uint8_t>(i);
                sink_->reportArrived(report);
            }
            sink_->moduleRemoved();
        });
    }
    bool write(const tduomenys&) override { return true; }
    void stop() override {
        if (thread_.joinable()) thread_.join();
    }

  private:
    Sink* sink_ = nullptr;
    std::thread thread_;
};

TEST(QtLinkDriver, CallsFromATransportThreadReachTheLinkOnItsOwnThreadInOrder) {
    QtTimerService timers;
    TKRD2 link(timers);
    ThreadedTransport transport;
    std::vector<int> seen;
    bool wrongThread = false;
    bool connected = false;
    bool disconnected = false;
    link.OnConnect = [&](TKRD2&) { connected = true; };
    // Disconnect counts only if all 200 reports were seen before it, so removal must not overtake
    // any queued report.
    link.OnDisconnect = [&](TKRD2&) { disconnected = seen.size() == 200; };
    link.AddTraceObserver([&](TKRD2::TraceDirection d, const tduomenys& r) {
        // Every traced report must reach the observer on the application's thread. A call from any
        // other thread sets the flag.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) wrongThread = true;
        if (d == TKRD2::TraceDirection::In) seen.push_back(r[5]);
    });
    {
        // The driver lives only in this block: the loop spins until the disconnect is seen, and
        // then the driver is destroyed before the assertions.
        QtLinkDriver driver(link, transport);
        transport.start();
        ASSERT_TRUE(RunUntil([&] { return disconnected; }));
    }
    EXPECT_TRUE(connected);
    EXPECT_FALSE(wrongThread);
    ASSERT_EQ(seen.size(), 200u);
    // Each value equals its index, so reports reached the link in the order they were sent.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i);
}

TEST(QtLinkDriver, ReadAllAgainstTheSimulatorOnQtTimers) {
    QtTimerService timers;
    TKRD2 link(timers);
    sim::ModuleSimulator module(timers);
    module.setFirmware(108);  // a short walk
    int answers = 0;
    bool ended = false;
    link.OnConnectionString = [&](TKRD2&, const std::string&) { ++answers; };
    link.OnItemName = [&](TKRD2&, const tduomenys&) { ++answers; };
    // ended is set by the first written request whose first byte is 0x41 and stays set after that.
    link.OnRequestWritten = [&](TKRD2&, const tduomenys& r) { ended = ended || r[0] == 0x41; };
    // The walk starts from the connect event, as soon as the simulator is seen.
    link.OnConnect = [&](TKRD2& k) { k.StartReadAll(); };
    QtLinkDriver driver(link, module);
    module.start();
    // Unbound events stall the walk, so bind the rest to a counter as well.
    link.OnAPN = link.OnUserName = link.OnPassword = link.OnConnectionString2 =
        link.OnConnectionString3 = link.OnUSBPassword = link.OnKRDOwnerName = link.OnModemData =
            link.OnSIMpin =
                link.OnVoiceLanguageName = [&](TKRD2&, const std::string&) { ++answers; };
    link.OnTCPCR = link.OnReserveAccount = link.OnKRD2CR = link.OnPhoneNumber = link.OnSMSPSTNCR =
        link.OnSMSPhrase = link.OnHelpText = link.OnInputSetting = link.OnPGMPhoneNumber =
            link.OnOutputSetting = link.OnInputSMSText = link.OnAccessPIN =
                link.OnSMSBackupPhoneNumber = link.OnHeartBeatEventId =
                    link.OnPhoneNumberAdditionalCR = link.OnAES128Key = link.OnZoneVoiceIndex =
                        link.OnPSTNKissOff = link.OnAlarmSettings = link.OnMagellanPCPassword =
                            link.OnDSCUsedUsers = [&](TKRD2&, const tduomenys&) { ++answers; };
    link.OnCPCR = [&](TKRD2&, std::uint32_t) { ++answers; };
    // Allows 20 s of real time. A read failure also ends the wait, so a failed walk shows at once
    // instead of running to the time limit.
    ASSERT_TRUE(RunUntil([&] { return ended || link.ReadFailed(); }, 20000ms));
    EXPECT_FALSE(link.ReadFailed());
    EXPECT_FALSE(link.Reading());
    EXPECT_EQ(link.ReadAllLastCode(), 165);
    EXPECT_EQ(answers, 349);  // every record up to code 165
}

}  // namespace
}  // namespace krd5::qtlink

int main(int argc, char** argv) {
    // The application exists for the whole run, so each test's processEvents has an application
    // thread and event loop to serve the Qt timers and the driver.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
