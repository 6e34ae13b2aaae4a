// The network-list refresh on the virtual clock against the simulated module's scan: the scan
// request, entry 0 asked once a second while the module scans, the other entries at once, the
// selected network last, the end of the exchange, and the two-minute time-out.

#include <gtest/gtest.h>

#include <vector>

#include "config/link_binding.h"
#include "config/network_refresh.h"
#include "config/page_rules.h"
#include "config/report_handlers.h"
#include "config_test_support.h"
#include "link/link_driver.h"
#include "sim/module_simulator.h"

namespace krd5::config {
namespace {

using namespace std::chrono_literals;

// One request as the link wrote it: the virtual time it went out, its first byte (the command
// code) and its second byte (the entry index for name requests).
struct Written {
    Duration at;
    std::uint8_t code;
    std::uint8_t index;
};

// Members are built in declaration order, so the clock exists before the link, the simulator and
// the refresh that take it; the refresh is built last from the link and the clock.
struct Rig {
    Rig() : link(clock), sim(clock), driver(link, sim), ctx(test::TestContext(false)) {
        sim.setFirmware(150, 'm');
        // Every written request is logged with the virtual time, which lets the tests measure the
        // spacing between requests and their order.
        link.OnRequestWritten = [this](TKRD2&, const tduomenys& r) {
            written.push_back({clock.now(), r[0], r[1]});
        };
        driver.Attach();
        BindReportHandlers(link, cfg, ctx);
        refresh.Bind();
        // Each ending pushes its time-out flag, so a test can check that there was exactly one
        // ending and whether it came from the time-out.
        refresh.ended = [this](bool timedOut) { endings.push_back(timedOut); };
        refresh.reportHandled = [this] { ++reports; };
    }
    // The simulator is stopped before the members are destroyed.
    ~Rig() { sim.stop(); }
    // Starts the module and lets 50 ms of virtual time run so the link connects, then clears the
    // log so that requests made while connecting are not counted.
    void Plug() {
        sim.start();
        clock.advance(50ms);
        ASSERT_TRUE(link.Connected());
        written.clear();
    }
    // Keeps the log order, so index i is the i-th request with that code.
    std::vector<Written> Requests(std::uint8_t code) const {
        std::vector<Written> out;
        for (const Written& w : written)
            if (w.code == code) out.push_back(w);
        return out;
    }

    VirtualClock clock;
    TKRD2 link;
    sim::ModuleSimulator sim;
    LinkDriver driver;
    ConfigContext ctx;
    ModuleConfiguration cfg;
    NetworkRefresh refresh{link, clock};
    std::vector<bool> endings;
    int reports = 0;
    std::vector<Written> written;
};

// Command codes of the requests: scan start, network-name entry, selected network, and end of
// exchange.
constexpr std::uint8_t kScan = 0x46, kNames = 0x45, kSelected = 0xAB, kEnd = 0x41;

TEST(NetworkRefreshTest, EntryZeroIsAskedOnceASecondWhileTheModuleScansThenTheRestAtOnce) {
    Rig rig;
    rig.sim.setNetworks({{2, "Tele2", "24603", 40}, {1, "Bite", "24602", 13}});
    rig.sim.setScanDuration(3s);
    rig.Plug();
    int starts = 0;
    rig.refresh.started = [&] { ++starts; };
    const Duration begin = rig.clock.now();
    // Both readiness flags are true; the test of refused starts shows what each false flag gives.
    ASSERT_EQ(rig.refresh.Begin(true, true), NetworkRefresh::Outcome::Started);
    EXPECT_EQ(starts, 1);
    // Ten seconds covers the 3 s scan plus the remaining requests.
    rig.clock.advance(10s);

    ASSERT_FALSE(rig.written.empty());
    EXPECT_EQ(rig.written.front().code, kScan);
    // Entry 0 while the scan runs (3 s): at once, then once a second.
    const auto names = rig.Requests(kNames);
    // At least four asks for entry 0 during the 3 s scan (at about 0, 1, 2 and 3 s), then one ask
    // for each of entries 1..7.
    ASSERT_GE(names.size(), 4u + 7u);
    std::size_t zeros = 0;
    while (zeros < names.size() && names[zeros].index == 0) ++zeros;
    // Four or five asks, depending on where the scan's end falls against the one-second tick.
    EXPECT_GE(zeros, 4u);
    EXPECT_LE(zeros, 5u);
    // Each gap between asks for entry 0 is one second, with under 100 ms of slack.
    for (std::size_t i = 1; i < zeros; ++i) {
        const Duration gap = names[i].at - names[i - 1].at;
        EXPECT_GE(gap, 1000ms) << i;
        EXPECT_LT(gap, 1100ms) << i;
    }
    EXPECT_LT(names[0].at - begin, 100ms);
    // Then entries 1..7 follow at once (empty ones included), each asked once.
    ASSERT_EQ(names.size(), zeros + 7);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(names[zeros + i].index, i + 1);
        // For i = 0 this measures from the last ask for entry 0, so entry 1 follows the end of the
        // scan at once.
        EXPECT_LT(names[zeros + i].at - names[zeros + i - 1].at, 100ms);
    }
    // The selected network last, then the end of the exchange.
    const auto selected = rig.Requests(kSelected);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_GT(selected[0].at, names.back().at);
    ASSERT_EQ(rig.written.back().code, kEnd);
    EXPECT_EQ(rig.Requests(kEnd).size(), 1u);
    // One ending, flagged as not timed out.
    EXPECT_EQ(rig.endings, std::vector<bool>{false});
    EXPECT_FALSE(rig.refresh.Running());
    EXPECT_GT(rig.reports, 8);

    // The list is the module's, the network in use first.
    ASSERT_EQ(rig.cfg.networks.size(), 2u);
    // Only the first six characters are compared: "Tele2" followed by the first padding blank.
    EXPECT_EQ(rig.cfg.networks[0].name.substr(0, 6), "Tele2 ");  // as the module pads it
    EXPECT_EQ(rig.cfg.networks[0].status, 2);
    EXPECT_EQ(rig.cfg.networks[1].code, "24602");
    EXPECT_EQ(rig.cfg.networks[1].signal, 13);
}

// A one-hour scan never finishes, so only the two-minute limit can end the refresh.
TEST(NetworkRefreshTest, AScanThatNeverEndsStopsAfterTwoMinutes) {
    Rig rig;
    rig.sim.setScanDuration(std::chrono::hours(1));
    rig.Plug();
    const Duration begin = rig.clock.now();
    ASSERT_EQ(rig.refresh.Begin(true, true), NetworkRefresh::Outcome::Started);
    // At 119 s the refresh is still running; 2 s more crosses the 120 s limit.
    rig.clock.advance(119s);
    EXPECT_TRUE(rig.refresh.Running());
    EXPECT_TRUE(rig.endings.empty());
    rig.clock.advance(2s);
    EXPECT_FALSE(rig.refresh.Running());
    EXPECT_EQ(rig.endings, std::vector<bool>{true});
    ASSERT_EQ(rig.written.back().code, kEnd);
    // The end request goes out within 100 ms after the two-minute mark.
    EXPECT_GE(rig.written.back().at - begin, 120s);
    EXPECT_LT(rig.written.back().at - begin, 120s + 100ms);
    // Only entry 0 was ever asked, about once a second, and nothing more after the time-out.
    const auto names = rig.Requests(kNames);
    // About one ask per second over 120 s, giving 119 to 121 asks once both edges are allowed for.
    EXPECT_GE(names.size(), 119u);
    EXPECT_LE(names.size(), 121u);
    for (const Written& w : names) EXPECT_EQ(w.index, 0);
    EXPECT_TRUE(rig.Requests(kSelected).empty());
    const std::size_t count = rig.written.size();
    // Ten more seconds write nothing, and the entry counter is back at 0.
    rig.clock.advance(10s);
    EXPECT_EQ(rig.written.size(), count);
    EXPECT_EQ(rig.refresh.Counter(), 0);
}

TEST(NetworkRefreshTest, NothingIsSentWithoutAModuleOrWithTheModemNotReady) {
    Rig rig;
    // Before Plug there is no module, and NoModule is returned whatever the flags are.
    EXPECT_EQ(rig.refresh.Begin(true, true), NetworkRefresh::Outcome::NoModule);
    rig.Plug();
    // A false first flag gives NotSetUp whatever the second flag is; only a true first flag with a
    // false second flag gives NotAttached.
    EXPECT_EQ(rig.refresh.Begin(false, true), NetworkRefresh::Outcome::NotSetUp);
    EXPECT_EQ(rig.refresh.Begin(false, false), NetworkRefresh::Outcome::NotSetUp);
    EXPECT_EQ(rig.refresh.Begin(true, false), NetworkRefresh::Outcome::NotAttached);
    // None of the refused starts writes anything, even after 3 s.
    rig.clock.advance(3s);
    EXPECT_TRUE(rig.written.empty());
    EXPECT_FALSE(rig.refresh.Running());
}

// Reports fed by hand: the marks the refresh takes from each network report.
tduomenys Page(std::uint8_t index, std::uint8_t status, const std::string& name, bool wait,
               std::uint8_t level = 20, std::size_t length = 30) {
    // Builds a network report of 30 bytes: index, status, a name from byte 2 on, and the signal
    // level in byte 29 with the wait flag in its top bit (for example, wait with level 20 gives
    // 0x94); length can cut it shorter.
    tduomenys p(30, 0);
    p[0] = index;
    p[1] = status;
    for (std::size_t i = 0; i < name.size(); ++i) p[2 + i] = static_cast<std::uint8_t>(name[i]);
    p[22] = '1';
    p[29] = static_cast<std::uint8_t>((wait ? 0x80 : 0) | level);
    p.resize(length);
    return p;
}

TEST(NetworkRefreshTest, TheContinueMarkComesFromEntryZeroAndTheWaitFlag) {
    struct Case {
        const char* what;
        std::vector<tduomenys> reports;  // fed one after the other, each answering a request
        // The counter is the index of the entry asked next.
        int counter;                     // the entry asked next
    };
    const Case cases[] = {
        {"entry 0 named, no wait flag", {Page(0, 1, "A", false)}, 1},
        {"entry 0 without a name", {Page(0, 1, "", false)}, 0},
        {"entry 0 with the wait flag", {Page(0, 1, "A", true)}, 0},
        {"entry 0 with no network", {Page(0, 0, "A", false)}, 0},
        {"empty entries go on", {Page(0, 2, "A", false), Page(1, 0, "", true)}, 2},
        {"a later entry with the wait flag holds",
         {Page(0, 2, "A", false), Page(1, 1, "B", true)},
         1},
        {"and keeps holding once it clears",
         {Page(0, 2, "A", false), Page(1, 1, "B", true), Page(1, 1, "B", false)},
         1},
        {"a short report is not one", {Page(0, 1, "A", false, 20, 29)}, 0},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, so each counter starts at 0.
        Rig rig;
        rig.Plug();
        // The simulator's own answers are dropped, so only the hand-fed reports move the refresh.
        rig.sim.dropAnswers(1000);  // only acknowledged: every report comes from here
        ASSERT_EQ(rig.refresh.Begin(true, true), NetworkRefresh::Outcome::Started);
        for (const tduomenys& p : c.reports) {
            // 1100 ms passes first, so that the request this report answers has gone out.
            rig.clock.advance(1100ms);  // the request this report answers went out
            rig.refresh.NetworkReport(p);
        }
        // Only a named entry 0 without the wait flag, in a full 30-byte report, advances to 1. An
        // entry with status 0 advances even with the wait flag set. A named later entry with the
        // wait flag holds the counter, even after the flag clears.
        EXPECT_EQ(rig.refresh.Counter(), c.counter) << c.what;
        EXPECT_TRUE(rig.refresh.Running()) << c.what;
    }
}

TEST(NetworkRefreshTest, AModuleThatGoesAwayEndsNothingAndSendsNothing) {
    Rig rig;
    rig.sim.setScanDuration(std::chrono::hours(1));
    rig.Plug();
    ASSERT_EQ(rig.refresh.Begin(true, true), NetworkRefresh::Outcome::Started);
    rig.clock.advance(2500ms);
    rig.sim.unplug();
    // A Stop after the module has gone sends no end request and does not call ended, so no ending
    // is recorded and no request goes out for 200 s.
    rig.refresh.Stop();
    const std::size_t count = rig.written.size();
    rig.clock.advance(200s);
    EXPECT_EQ(rig.written.size(), count);
    EXPECT_TRUE(rig.endings.empty());
    EXPECT_FALSE(rig.refresh.Running());
}

// ---- How the list shows its entries ----

TEST(NetworkListTest, SignalAsFiveStars) {
    // Filled and hollow star characters.
    const std::u16string f = u"\u2605", h = u"\u2606";
    const struct {
        int level;
        std::u16string text;
    } cases[] = {
        {0, u"N/A"},              // 0 %
        {1, f + h + h + h + h},   // 2 %
        {13, f + f + h + h + h},  // 21 %
        {12, f + h + h + h + h},  // 19 %
        {26, f + f + f + h + h},  // 41 %
        {38, f + f + f + h + h},  // 60 %: not above 60
        {39, f + f + f + f + h},  // 62 %
        {51, f + f + f + f + f},  // 81 %
        {63, f + f + f + f + f},  // 100 %
    };
    // The level is shown as a percentage of 63, rounded, with "N/A" for 0. There is one filled
    // star, plus one for each of 20, 40, 60 and 80 % that the value is above: for example, 38
    // gives 60 %, which is not above 60, so three stars.
    for (const auto& c : cases) EXPECT_EQ(NetworkSignalText(c.level), c.text) << c.level;
}

TEST(NetworkListTest, TheNetworkInUseIsMarkedCurrent) {
    PhraseSource phrases;
    // The name carries trailing blanks as the module pads it, and the caption drops them.
    NetworkEntry e{2, "Tele2               ", "24603", 40};
    // Only status 2 adds the "current" suffix; statuses 1 and 3 do not.
    EXPECT_EQ(NetworkCaption(e, u"current", phrases), u"Tele2 (current)");
    e.status = 1;
    EXPECT_EQ(NetworkCaption(e, u"current", phrases), u"Tele2");
    e.status = 3;
    EXPECT_EQ(NetworkCaption(e, u"current", phrases), u"Tele2");
}

TEST(NetworkListTest, ANewListChecksNothingUntilTheSelectedNetworkArrives) {
    ModuleConfiguration cfg;
    const ConfigContext ctx = test::TestContext(false);
    cfg.networkManual = true;
    cfg.networkCode = "24601";
    cfg.networks = {{1, "Old", "24601", 20}};
    // An entry-0 name report starts a new list: the old list is replaced and the checked code is
    // cleared, while the manual choice stays.
    handlers::NetworkNames(cfg, Page(0, 1, "New", false));
    ASSERT_EQ(cfg.networks.size(), 1u);
    EXPECT_EQ(cfg.networkCode, "");  // a "Manual" with nothing checked writes the empty code
    EXPECT_TRUE(cfg.networkManual);
    // A five-digit code not in the list becomes an extra checked entry.
    tduomenys selected(7, 0);
    for (int i = 0; i < 5; ++i) selected[static_cast<std::size_t>(i)] = '7';
    // A code missing from the list is appended as a new entry and becomes the checked code.
    handlers::SelectedNetwork(cfg, ctx, selected);
    ASSERT_EQ(cfg.networks.size(), 2u);
    EXPECT_EQ(cfg.networks[1].code, "77777");
    EXPECT_EQ(cfg.networkCode, "77777");
}

}  // namespace
}  // namespace krd5::config
