// A module read into a configuration and written into a second module: the second module then
// holds the first one's records, except where the pages normalise a value on the way.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "config/link_binding.h"
#include "config/write_plan.h"
#include "config_test_support.h"
#include "link/link_driver.h"
#include "sim/module_records.h"
#include "sim/module_simulator.h"

namespace krd5::config {
namespace {

using namespace std::chrono_literals;

struct Module {
    explicit Module(VirtualClock& clock) : link(clock), sim(clock), driver(link, sim) {
        sim.setFirmware(150, 'd');
        driver.Attach();
        sim.start();
    }
    ~Module() { sim.stop(); }
    TKRD2 link;
    sim::ModuleSimulator sim;
    LinkDriver driver;
};

void RunUntil(VirtualClock& clock, const std::function<bool()>& done) {
    Duration end = clock.now() + std::chrono::seconds(120);
    while (!done() && clock.now() < end) clock.advance(1ms);
}

void Send(VirtualClock& clock, Module& m, const WritePlan& plan) {
    bool finished = false;
    ExecutePlan(m.link, plan, PausePolicy::Fixed, [&](bool) { finished = true; });
    RunUntil(clock, [&] { return finished && m.link.QueueIdle(); });
    clock.advance(50ms);
}

std::string Key(std::uint8_t code, int index, int number) {
    std::ostringstream s;
    s << std::hex << int(code) << ":" << std::dec << index << ":" << number;
    return s.str();
}

// Every writable record of the module whose bytes differ between the two simulators.
std::set<std::string> Differences(const sim::ModuleSimulator& a, const sim::ModuleSimulator& b) {
    std::set<std::string> out;
    for (int code = 0; code < 0x80; ++code) {
        const sim::RecordKind* kind = sim::FindRecordKind(static_cast<std::uint8_t>(code));
        if (!kind || !kind->writable) continue;
        int firstIndex = kind->indexed ? kind->firstIndex : 0,
            lastIndex = kind->indexed ? kind->lastIndex : 0;
        for (int i = firstIndex; i <= lastIndex; ++i) {
            int lastNumber = kind->numbered ? sim::LastItemNumber(static_cast<std::uint8_t>(i)) : 0;
            for (int n = 0; n <= lastNumber; ++n) {
                auto c = static_cast<std::uint8_t>(code);
                auto idx = static_cast<std::uint8_t>(i), num = static_cast<std::uint8_t>(n);
                if (!sim::ValidRecordKey(*kind, idx, num)) continue;
                if (a.record(c, idx, num) != b.record(c, idx, num)) out.insert(Key(c, i, n));
            }
        }
    }
    return out;
}

tduomenys Payload(std::initializer_list<std::uint8_t> head, std::size_t length) {
    tduomenys p(head);
    p.resize(length, 0);
    return p;
}

TEST(SimulatorRoundTripTest, ReadAllThenWriteIntoASecondModule) {
    VirtualClock clock;
    Module first(clock), second(clock);
    clock.advance(50ms);
    ASSERT_TRUE(first.link.Connected());
    ASSERT_TRUE(second.link.Connected());
    ConfigContext ctx = test::TestContext();
    ctx.link = FactsOf(first.link);

    // Fill the first module with a whole configuration, as our own send writes it...
    ModuleConfiguration seed = test::RepresentativeConfiguration();
    seed.control.SetUsbPassword(false);
    PlanResult seeded = SendAllSettings(seed, ctx);
    ASSERT_TRUE(seeded.ok());
    Send(clock, first, *seeded.plan);

    // ...then put values into it that our pages show or write differently.
    auto& s1 = first.sim;
    ASSERT_TRUE(s1.storeRecord(
        0x04, Payload({0x00, 0x00, 0x0A, 0x13}, 4)));  // ch2 mode 2, same-PSTN bits clear
    ASSERT_TRUE(s1.storeRecord(0x0A, Payload({0x00, 0x02, 0x58, 0x2C}, 4)));  // SIM PIN not in use
    ASSERT_TRUE(s1.storeRecord(0x18, Payload({'9', '8', '7', '6', ' ', ' ', ' ', ' '}, 8)));
    ASSERT_TRUE(s1.storeRecord(0x0E, Payload({1, 'H', 'e', 'l', 'p'}, 48)));
    ASSERT_TRUE(s1.storeRecord(0x1D, Payload({5, 1, 2, 0, 0xFF}, 9)));
    // Fire (1110) allows no restore: the restore bit is not written back.
    ASSERT_TRUE(
        s1.storeRecord(0x0F, Payload({1, 0x41, 0, 10, 0, 0, 0x06, 0x11, 0x00, 0x10, 0x02}, 11)));
    // A key the catalogue lacks: the event bytes go back as read.
    ASSERT_TRUE(
        s1.storeRecord(0x0F, Payload({2, 0x01, 1, 10, 0, 0, 0x06, 0x99, 0x90, 0x10, 0x01}, 11)));
    // Function 3 is not shown: the input is written as the page shows it (as before the read).
    ASSERT_TRUE(
        s1.storeRecord(0x0F, Payload({3, 0x03, 0, 10, 0, 0, 0x06, 0x13, 0x00, 0x10, 0x04}, 11)));
    // Output function 5 is not offered: likewise.
    ASSERT_TRUE(s1.storeRecord(0x12, Payload({3, 0x05, 0x00, 0x07}, 4)));
    ASSERT_TRUE(s1.storeRecord(0x1B, Payload({0x12, 0x34, 0x56, 0x78}, 4)));

    // Read the first module into a configuration.
    ModuleConfiguration cfg = NewConfiguration();
    BindReportHandlers(first.link, cfg, ctx);
    first.link.StartReadAll();
    RunUntil(clock, [&] { return !first.link.Reading() || first.link.ReadFailed(); });
    ASSERT_FALSE(first.link.Reading());
    ASSERT_FALSE(first.link.ReadFailed());
    EXPECT_EQ(cfg.connection.Channel2(), ConnectionWord::Channel2Mode::Reserve);
    EXPECT_EQ(cfg.inputs[2].eventIndex, -1);

    // Write it into the second module.
    ctx.link = FactsOf(second.link);
    PlanResult plan = SendAllSettings(cfg, ctx);
    ASSERT_TRUE(plan.ok());
    Send(clock, second, *plan.plan);

    std::set<std::string> expected = {
        "4:0:0",   // channel 2 mode 2 written as 3; hidden "Put same to PSTN" bits written set
        "18:0:0",  // SIM PIN written only while in use
        "e:1:0",   // the help text is never written
        "1d:5:0",  // zone voice 255 written as 0
        "f:1:0",   // restore bit the catalogue entry does not allow
        "f:3:0",   // function 3 not shown: the page's input is written
        "12:3:0",  // output function 5 not shown: the page's output is written
        "1b:0:0",  // CPCR always written as 0
    };
    EXPECT_EQ(Differences(first.sim, second.sim), expected);
}

}  // namespace
}  // namespace krd5::config

namespace krd5::config {
namespace {

// The verifying read counts from the moment the plan's last request went to the device.
TEST(VerifyingReadTest, StartsAHundredMillisecondsAfterTheLastWrite) {
    VirtualClock clock;
    Module module(clock);
    module.sim.setAnswerLatency(std::chrono::milliseconds(2));
    clock.advance(50ms);
    ASSERT_TRUE(module.link.Connected());
    ConfigContext ctx = test::TestContext();
    ctx.link = FactsOf(module.link);
    ModuleConfiguration cfg = test::RepresentativeConfiguration();
    cfg.control.SetUsbPassword(false);
    PlanResult plan = SendAllSettings(cfg, ctx);
    ASSERT_TRUE(plan.ok());
    const tduomenys last = plan.plan->Requests().back();
    Duration lastWritten{-1}, firstRead{-1};
    module.link.OnRequestWritten = [&](TKRD2&, const tduomenys& r) {
        if (r == last) lastWritten = clock.now();
        if (r[0] == 0x80 && firstRead.count() < 0) firstRead = clock.now();
    };
    ModuleConfiguration readBack = NewConfiguration();
    BindReportHandlers(module.link, readBack, ctx);
    bool started = false;
    Duration queued = clock.now();
    ExecutePlanWithVerifyingRead(module.link, clock, *plan.plan, PausePolicy::Fixed,
                                 [&] { started = true; });
    RunUntil(clock,
             [&] { return started && (!module.link.Reading() || module.link.ReadFailed()); });
    ASSERT_TRUE(started);
    ASSERT_GE(lastWritten.count(), 0);
    ASSERT_GE(firstRead.count(), 0);
    // The plan takes far longer than 100 ms to write, so a read timed from the queueing would
    // have started in its middle.
    EXPECT_GT(lastWritten - queued, std::chrono::milliseconds(1000));
    EXPECT_GE(firstRead - lastWritten, std::chrono::milliseconds(kVerifyingReadDelayMs));
    EXPECT_LT(firstRead - lastWritten, std::chrono::milliseconds(kVerifyingReadDelayMs + 10));
    EXPECT_FALSE(module.link.ReadFailed());
    EXPECT_EQ(readBack.apn, "internet");
}

}  // namespace
}  // namespace krd5::config
