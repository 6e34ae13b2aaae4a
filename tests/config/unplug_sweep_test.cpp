// The module pulled out before every single request of a whole read, a whole send and a factory
// default, on the oldest and the newest firmware, then plugged in again and read whole. After
// each unplug: nothing more is written and the queue is gone; a read keeps exactly the answers
// that arrived; a write leaves on the module exactly the requests it took. The read after the
// new plug gives what the module holds, also when the plug comes back while the old walk's
// resend (2 s) and failure (6 s) timers would still have been running.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config/link_binding.h"
#include "config/write_plan.h"
#include "config_test_support.h"
#include "link/link_driver.h"
#include "sim/module_simulator.h"

namespace krd5::config {
namespace {

using namespace std::chrono_literals;

struct Tier {
    const char* name;
    int version;
    char letter;
};
// The oldest firmware the walk knows (last code 0xA2) and the newest (last code 0xB1).
const Tier kTiers[] = {{"1.07", 107, 0}, {"1.50m", 150, 'm'}};

enum class Action { ReadAll, SendAll, FactoryDefault };
const char* ActionName(Action a) {
    return a == Action::ReadAll ? "read" : a == Action::SendAll ? "send" : "factory default";
}

// How long after the unplug the module comes back: at once, inside the old walk's resend
// period, between its resend and its failure, and after both.
const Duration kPlugBack[] = {1ms, 1500ms, 5500ms, 6500ms};

// A module on its own virtual clock; every write the link makes is counted, also those that
// find the module gone.
struct Bench {
    explicit Bench(const Tier& tier) : link(clock), sim(clock), driver(link, sim) {
        sim.setFirmware(tier.version, tier.letter);
        driver.Attach();
        link.SetWriter([this](const tduomenys& request) {
            ++writes;
            if (!sim.plugged()) ++writesWhileGone;
            if (beforeWrite) beforeWrite();
            return sim.write(request);
        });
        sim.start();
        clock.advance(20ms);
    }
    ~Bench() { sim.stop(); }

    // Reads the whole module into cfg; false when the walk failed.
    bool ReadAll(ModuleConfiguration& cfg, const ConfigContext& ctx) {
        BindReportHandlers(link, cfg, ctx);
        link.StartReadAll();
        const Duration end = clock.now() + 120s;
        while (link.Reading() && !link.ReadFailed() && clock.now() < end) clock.advance(5ms);
        UnbindReportHandlers(link);
        return !link.Reading() && !link.ReadFailed();
    }

    VirtualClock clock;
    TKRD2 link;
    sim::ModuleSimulator sim;
    LinkDriver driver;
    int writes = 0;
    int writesWhileGone = 0;
    std::function<void()> beforeWrite;
};

ConfigContext ContextFor(const Tier& tier) {
    return test::TestContext(true, tier.version, tier.letter ? std::string(1, tier.letter) : "");
}

// What a module of this tier holds before each sweep point: a whole configuration sent once.
std::string SeededRecords(const Tier& tier) {
    Bench b(tier);
    ModuleConfiguration cfg = test::RepresentativeConfiguration();
    cfg.control.SetUsbPassword(false);
    PlanResult plan = SendAllSettings(cfg, ContextFor(tier));
    EXPECT_TRUE(plan.ok());
    bool done = false;
    ExecutePlan(b.link, *plan.plan, PausePolicy::Fixed, [&](bool) { done = true; });
    while (!(done && b.link.QueueIdle())) b.clock.advance(5ms);
    b.clock.advance(50ms);
    return b.sim.saveRecords();
}

std::optional<WritePlan> PlanFor(Action action, const Tier& tier) {
    ModuleConfiguration cfg = NewConfiguration();
    ResetToFactoryDefaults(cfg, test::TestPhrases());
    cfg.apn = "sweep.apn";
    cfg.ownerName = "Sweep";
    cfg.control.SetUsbPassword(false);
    PlanResult r = action == Action::SendAll ? SendAllSettings(cfg, ContextFor(tier))
                                             : FactoryDefault(cfg, ContextFor(tier));
    if (!r.ok()) return std::nullopt;
    return *r.plan;
}

// The whole action without an unplug: what the module took, its records before each request,
// and for a read the configuration after each answer.
struct Reference {
    std::vector<tduomenys> requests;
    std::vector<std::string> recordsBefore;      // [i]: before request i; back(): at the end
    std::vector<ModuleConfiguration> readAfter;  // [i]: after i answers
};

Reference RunWhole(Action action, const Tier& tier, const std::string& seed) {
    Reference ref;
    Bench b(tier);
    EXPECT_TRUE(b.sim.loadRecords(seed));
    const ConfigContext ctx = ContextFor(tier);
    if (action == Action::ReadAll) {
        ModuleConfiguration cfg = NewConfiguration();
        ref.readAfter.push_back(cfg);
        // Request j goes out once the answers to the j - 1 before it have been handled.
        b.beforeWrite = [&] {
            if (b.writes > 1) ref.readAfter.push_back(cfg);
        };
        EXPECT_TRUE(b.ReadAll(cfg, ctx));
        ref.readAfter.push_back(cfg);  // after the last answer (EndOfExchange has no answer)
    } else {
        b.beforeWrite = [&] { ref.recordsBefore.push_back(b.sim.saveRecords()); };
        const auto plan = PlanFor(action, tier);
        EXPECT_TRUE(plan.has_value());
        bool done = false;
        ExecutePlan(b.link, *plan, PausePolicy::Fixed, [&](bool) { done = true; });
        while (!(done && b.link.QueueIdle())) b.clock.advance(5ms);
        b.clock.advance(50ms);
        ref.recordsBefore.push_back(b.sim.saveRecords());
    }
    ref.requests = b.sim.requests();
    return ref;
}

bool IsRead(const tduomenys& request) {
    return request[0] >= 0x80 || request[0] == 0x45 || request[0] == 0x41;
}

TEST(UnplugSweepTest, UnplugBeforeEveryRequestThenPlugInAndReadWhole) {
    std::size_t points = 0;
    for (const Tier& tier : kTiers) {
        const std::string seed = SeededRecords(tier);
        const ConfigContext ctx = ContextFor(tier);
        // A whole read of each module state that a sweep point leaves, read once.
        std::map<std::string, ModuleConfiguration> wholeReads;
        const auto wholeRead = [&](const std::string& records) -> const ModuleConfiguration& {
            auto it = wholeReads.find(records);
            if (it != wholeReads.end()) return it->second;
            Bench b(tier);
            EXPECT_TRUE(b.sim.loadRecords(records));
            ModuleConfiguration cfg = NewConfiguration();
            EXPECT_TRUE(b.ReadAll(cfg, ctx));
            return wholeReads.emplace(records, std::move(cfg)).first->second;
        };

        for (Action action : {Action::ReadAll, Action::SendAll, Action::FactoryDefault}) {
            const Reference ref = RunWhole(action, tier, seed);
            const std::size_t total = ref.requests.size();
            ASSERT_GT(total, 300u);
            for (std::size_t k = 1; k <= total; ++k) {
                SCOPED_TRACE(std::string(tier.name) + " " + ActionName(action) +
                             ", unplugged at request " + std::to_string(k));
                ++points;
                Bench b(tier);
                ASSERT_TRUE(b.sim.loadRecords(seed));
                b.sim.unplugAtRequest(static_cast<int>(k));
                ModuleConfiguration cfg = NewConfiguration();
                if (action == Action::ReadAll) {
                    BindReportHandlers(b.link, cfg, ctx);
                    b.link.StartReadAll();
                } else {
                    ExecutePlan(b.link, *PlanFor(action, tier), PausePolicy::Fixed);
                }
                const Duration limit = b.clock.now() + 120s;
                while (b.link.Connected() && b.clock.now() < limit) b.clock.advance(1ms);
                ASSERT_FALSE(b.link.Connected());
                const int writesAtUnplug = b.writes;
                b.clock.advance(kPlugBack[k % 4]);

                // Nothing after the unplug, and nothing left to write later.
                EXPECT_EQ(b.writesWhileGone, 0);
                EXPECT_EQ(b.writes, writesAtUnplug);
                EXPECT_EQ(b.writes, static_cast<int>(k));
                EXPECT_EQ(b.link.QueueLength(), 0u);
                // The module took the first k - 1 requests, as the whole action sends them.
                ASSERT_EQ(b.sim.requests().size(), k - 1);
                EXPECT_TRUE(std::equal(b.sim.requests().begin(), b.sim.requests().end(),
                                       ref.requests.begin()));
                if (action == Action::ReadAll) {
                    UnbindReportHandlers(b.link);
                    EXPECT_TRUE(cfg == ref.readAfter[k - 1]);  // what arrived, and only that
                } else {
                    EXPECT_EQ(b.sim.saveRecords(), ref.recordsBefore[k - 1]);
                }

                // Plugged in again: a whole read gives what the module holds.
                const std::string held = b.sim.saveRecords();
                b.sim.plug();
                b.clock.advance(20ms);
                ASSERT_TRUE(b.link.Connected());
                ModuleConfiguration again = NewConfiguration();
                ASSERT_TRUE(b.ReadAll(again, ctx));
                EXPECT_TRUE(again == wholeRead(held));
                for (std::size_t i = k - 1; i < b.sim.requests().size(); ++i)
                    EXPECT_TRUE(IsRead(b.sim.requests()[i])) << "request " << i;
                EXPECT_EQ(b.sim.saveRecords(), held);
                if (::testing::Test::HasFailure()) return;  // one broken point tells enough
            }
        }
    }
    EXPECT_GT(points, 2000u);
}

}  // namespace
}  // namespace krd5::config
