// A full read-all over the real hidapi transport: TKRD2 on one side, the module simulator
// playing the device end of an emulated hidraw node on the other.
#include <gtest/gtest.h>

#include <atomic>

#include "event_loop.h"
#include "hid/hid_transport.h"
#include "link/link_driver.h"
#include "link/tkrd2.h"
#include "sim/module_simulator.h"
#include "support/count_every_answer.h"
#include "umockdev_module.h"

namespace krd5::hid {
namespace {

using namespace std::chrono_literals;

using testsupport::CountEveryAnswer;

// The device end: what is written to the node goes to the simulator (report ID taken off);
// what the simulator reports is read from the node. The node itself stands for the plug.
class SimulatedDeviceEnd : public ModuleTransport::Sink {
  public:
    SimulatedDeviceEnd(test::EventLoop& loop, test::UmockdevModule& bed, int device)
        : module(loop), bed_(bed), device_(device) {
        module.setSink(this);
        // As the module does, it streams status reports; the link's first report after the
        // claim only primes the sequence.
        module.setMonitoringPeriod(50ms);
        module.start();
        bed.setWriteHandler([this, &loop](int dev, const tduomenys& report) {
            if (dev != device_ || report.empty()) return;
            tduomenys request(report.begin() + 1, report.end());
            loop.post([this, request] { module.write(request); });
        });
    }
    ~SimulatedDeviceEnd() override {
        bed_.setWriteHandler({});
        module.stop();
    }
    void moduleArrived(const ModuleDeviceInfo&) override {}
    void moduleRemoved() override {}
    void reportArrived(const tduomenys& data) override { bed_.pushReport(device_, data); }

    sim::ModuleSimulator module;

  private:
    test::UmockdevModule& bed_;
    int device_;
};

// Hands the transport's calls (from its threads) to the loop's thread, in order.
class HandOff : public ModuleTransport::Sink {
  public:
    HandOff(test::EventLoop& loop, LinkDriver& glue) : loop_(loop), glue_(glue) {}
    void moduleArrived(const ModuleDeviceInfo& info) override {
        loop_.post([this, info] { glue_.moduleArrived(info); });
    }
    void moduleRemoved() override {
        loop_.post([this] { glue_.moduleRemoved(); });
    }
    void reportArrived(const tduomenys& data) override {
        loop_.post([this, data] { glue_.reportArrived(data); });
    }

  private:
    test::EventLoop& loop_;
    LinkDriver& glue_;
};

class HidReadAllTest : public ::testing::Test {
  protected:
    HidReadAllTest()
        : device(bed.add({})),
          deviceEnd(loop, bed, device),
          link(loop),
          glue(link, transport),
          handOff(loop, glue) {
        transport.setSink(&handOff);
        CountEveryAnswer(link, answers);
        link.OnRequestWritten = [this](TKRD2&, const tduomenys& r) {
            ended = ended || r[0] == 0x41;
        };
        // As the configurator does: the read starts a little after the connection.
        link.OnConnect = [this](TKRD2& k) { loop.startTimer(150ms, [&k] { k.StartReadAll(); }); };
    }
    ~HidReadAllTest() override { transport.stop(); }

    test::UmockdevModule bed;
    test::EventLoop loop;
    int device;
    SimulatedDeviceEnd deviceEnd;
    TKRD2 link;
    HidTransport transport{HidTransport::Options{100ms, 50ms}};
    LinkDriver glue;
    HandOff handOff;
    int answers = 0;
    bool ended = false;
};

TEST_F(HidReadAllTest, ReadsEveryRecordThroughTheHidrawNode) {
    deviceEnd.module.storeRecord(
        0x09, {'W', 'o', 'r', 'k', 's', 'h', 'o', 'p', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
    std::string owner;
    link.OnKRDOwnerName = [&](TKRD2&, const std::string& s) {
        ++answers;
        owner = s;
    };
    transport.start();
    ASSERT_TRUE(loop.runUntil([&] { return ended || link.ReadFailed(); }, 30s));
    EXPECT_FALSE(link.ReadFailed());
    EXPECT_EQ(answers, 423);
    EXPECT_EQ(owner, "Workshop");
    EXPECT_EQ(link.ProductName(), "KRD5 v.1.50m 2");
    EXPECT_EQ(link.ReleaseNumber(), "0150");
    // Every request crossed the node as report ID 0 and the 63 request bytes.
    const auto written = bed.written(device);
    ASSERT_EQ(written.size(), 424u);
    for (const auto& r : written) {
        ASSERT_EQ(r.size(), 64u);
        EXPECT_EQ(r[0], 0);
    }
    EXPECT_EQ(written.front()[1], 0x80);
    EXPECT_EQ(written.back()[1], 0x41);
}

TEST_F(HidReadAllTest, UnplugInTheMiddleOfAReadAllStopsTheLinkWriting) {
    bool disconnected = false;
    int itemNames = 0;
    link.OnDisconnect = [&](TKRD2&) { disconnected = true; };
    link.OnItemName = [&](TKRD2&, const tduomenys&) {
        if (++itemNames == 20) bed.remove(device);
    };
    transport.start();
    ASSERT_TRUE(loop.runUntil([&] { return disconnected; }, 10s));
    EXPECT_FALSE(link.Connected());
    const auto writtenAtUnplug = bed.written(device).size();
    loop.runUntil([] { return false; }, 300ms);
    EXPECT_EQ(bed.written(device).size(), writtenAtUnplug);
    EXPECT_FALSE(ended);
}

}  // namespace
}  // namespace krd5::hid
