// The connection sequence both programs run, on the virtual clock against the simulated module:
// the reaction to plug and unplug, the PC's hour, the password check 100 ms later, logins checked
// 100 ms after they were written, the GPRS unlock poll (the window's 500 ms, krd5's 100 ms with
// its 3 s limit), and the read of every setting with its progress.

#include <gtest/gtest.h>

#include <vector>

#include "config/module_session.h"
#include "config_test_support.h"
#include "link/command_codes.h"
#include "link/link_driver.h"
#include "sim/module_simulator.h"

namespace krd5::config {
namespace {

using namespace std::chrono_literals;
using State = ModuleSession::State;

struct Rig {
    explicit Rig(char letter = 'm', int version = 150)
        : link(clock),
          sim(clock),
          driver(link, sim),
          ctx(test::TestContext(false)),
          cfg(NewConfiguration()) {
        sim.setFirmware(version, letter);
        link.OnRequestWritten = [this](TKRD2&, const tduomenys& r) {
            written.push_back({clock.now(), r[0]});
        };
        driver.Attach();
    }
    ~Rig() { sim.stop(); }
    void Plug() {
        sim.start();
        RunUntil([&] { return link.Connected(); });
    }
    void RunUntil(const std::function<bool()>& done, Duration limit = std::chrono::seconds(60)) {
        const Duration end = clock.now() + limit;
        while (!done() && clock.now() < end) clock.advance(1ms);
    }
    // When the request with this code was written, the n-th time.
    Duration WrittenAt(std::uint8_t code, int n = 0) const {
        for (const auto& [at, c] : written)
            if (c == code && n-- == 0) return at;
        return Duration{-1};
    }

    VirtualClock clock;
    TKRD2 link;
    sim::ModuleSimulator sim;
    LinkDriver driver;
    ConfigContext ctx;
    ModuleConfiguration cfg;
    std::vector<std::pair<Duration, std::uint8_t>> written;
};

using Options = ModuleSession::Options;

Options ReadingInto(ModuleConfiguration& cfg) {
    Options o;
    o.readInto = &cfg;
    return o;
}

TEST(ModuleSessionTest, PlugThenHourThenReadOfEverySettingWithItsProgress) {
    Rig rig;
    rig.sim.setSerialNumber("SN42");
    ModuleSession session(rig.link, rig.clock, rig.ctx, ReadingInto(rig.cfg));
    std::vector<State> states;
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    std::vector<bool> ended;
    std::string serialAtConnect;
    session.OnState = [&](State s) { states.push_back(s); };
    session.OnConnected = [&] { serialAtConnect = rig.cfg.identity.serialNumber; };
    session.OnReadProgress = [&](std::size_t done, std::size_t total) {
        progress.push_back({done, total});
    };
    session.OnReadEnded = [&](bool failed) { ended.push_back(failed); };
    rig.Plug();
    const Duration pluggedAt = rig.clock.now();
    rig.RunUntil([&] { return session.state() == State::Ready; });
    ASSERT_EQ(session.state(), State::Ready);
    // Identity and firmware facts before anything is read.
    EXPECT_EQ(serialAtConnect, "SN42");
    EXPECT_EQ(rig.cfg.firmware, FirmwareFacts::Of(150, "m"));
    EXPECT_EQ((std::vector<State>{State::Settling, State::LoggedIn, State::Reading, State::Ready}),
              states);
    // The hour goes out first; the read starts 100 ms after the connection.
    EXPECT_EQ(rig.written.front().second, cmd::kSendHour);
    EXPECT_GE(rig.WrittenAt(cmd::kReadBit) - pluggedAt, 100ms);
    EXPECT_FALSE(session.PasswordAsked());
    EXPECT_EQ(session.Connections(), 1);
    EXPECT_TRUE(rig.ctx.link.connected);
    EXPECT_EQ(rig.ctx.link.firmwareVersion, 150);
    EXPECT_EQ(ended, std::vector<bool>{false});
    // Progress climbs one record at a time to the walk's whole count, never past it.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, rig.link.ReadAllRequestCount());
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].second, rig.link.ReadAllRequestCount());
        if (i > 0) {
            EXPECT_GT(progress[i].first, progress[i - 1].first);
        }
    }
}

// A timer service over the rig's clock that keeps when each timer it started falls due.
struct WatchedTimers : TimerService {
    explicit WatchedTimers(VirtualClock& c) : clock(c) {}
    Duration now() const override { return clock.now(); }
    TimerId startTimer(Duration delay, std::function<void()> fire) override {
        due.push_back(clock.now() + delay);
        return clock.startTimer(delay, std::move(fire));
    }
    void stopTimer(TimerId id) override { clock.stopTimer(id); }
    VirtualClock& clock;
    std::vector<Duration> due;
};

// The read's 1 ms watch looks at the read every millisecond, but never inside the pacing period
// after a write (nothing goes out then, and a look would wake the program just before the next
// write): it looks as the period ends, when the request it lets out is told at once. An answer
// that keeps the module waiting past the period is watched every millisecond.
TEST(ModuleSessionTest, TheReadWatchSleepsThroughThePacingPeriods) {
    for (const Duration latency : {Duration{0}, Duration{6ms}}) {
        Rig rig;
        rig.sim.setAnswerLatency(latency);
        WatchedTimers timers(rig.clock);
        ModuleSession session(rig.link, timers, rig.ctx, ReadingInto(rig.cfg));
        std::vector<Duration> toldAt;  // when progress n was told, at index n - 1
        session.OnReadProgress = [&](std::size_t done, std::size_t) {
            toldAt.resize(done, Duration{-1});
            toldAt[done - 1] = rig.clock.now();
        };
        rig.Plug();
        rig.RunUntil([&] { return session.state() == State::Ready; });

        std::vector<Duration> walk;
        for (const auto& [at, code] : rig.written)
            if (code != cmd::kSendHour && code != cmd::kEndOfExchange) walk.push_back(at);
        ASSERT_EQ(walk.size(), 423u);
        ASSERT_EQ(toldAt.size(), 423u);
        for (std::size_t k = 0; k < walk.size(); ++k)
            EXPECT_LE(toldAt[k] - walk[k], Duration{1ms}) << k;
        std::vector<Duration> looks;
        for (const Duration t : timers.due)
            if (t > walk.front()) looks.push_back(t);
        ASSERT_GT(looks.size(), 1u);
        for (const Duration look : looks)
            for (const Duration w : walk)
                EXPECT_FALSE(look > w && look < w + kPacingPeriod) << look.count();
        for (std::size_t i = 1; i < looks.size(); ++i)
            EXPECT_LE(looks[i] - looks[i - 1], kPacingPeriod);
    }
}

TEST(ModuleSessionTest, ProgressReachesTheWholeWalkOnEveryFirmwareTier) {
    // The walk's length differs by firmware; the progress ends where the walk ends.
    for (const auto& [version, letter] :
         std::vector<std::pair<int, char>>{{107, 'a'}, {111, 'g'}, {150, 'c'}, {150, 'm'}}) {
        Rig rig(letter, version);
        ModuleSession session(rig.link, rig.clock, rig.ctx, ReadingInto(rig.cfg));
        std::size_t last = 0;
        session.OnReadProgress = [&](std::size_t done, std::size_t) { last = done; };
        rig.Plug();
        rig.RunUntil([&] { return session.state() == State::Ready; });
        // Every request written after the hour is one of the walk (no resends here), but for
        // the end of the exchange that closes it.
        std::size_t walk = 0;
        for (const auto& [at, code] : rig.written)
            walk += code != cmd::kSendHour && code != cmd::kEndOfExchange;
        EXPECT_EQ(last, walk) << version << letter;
        EXPECT_EQ(last, rig.link.ReadAllRequestCount()) << version << letter;
        if (version == 150 && letter == 'm') {
            EXPECT_EQ(last, 423u);  // the whole walk
        }
    }
}

TEST(ModuleSessionTest, PasswordAskedUntilTheModuleTakesIt) {
    Rig rig;
    rig.sim.setPassword("secret");
    rig.sim.setPasswordOnConnect(true);
    ModuleSession session(rig.link, rig.clock, rig.ctx);
    std::vector<bool> asked;
    session.OnPasswordWanted = [&](bool retry) { asked.push_back(retry); };
    rig.Plug();
    rig.RunUntil([&] { return session.state() == State::WantsPassword; });
    ASSERT_EQ(asked, (std::vector<bool>{false}));
    session.GivePassword("wrong");
    rig.RunUntil([&] { return asked.size() == 2; });
    ASSERT_EQ(asked, (std::vector<bool>{false, true}));
    // Asked again 100 ms after the login was written.
    const Duration loginAt = rig.WrittenAt(cmd::kUnlock, 0);
    EXPECT_GE(rig.clock.now() - loginAt, 100ms);
    EXPECT_LT(rig.clock.now() - loginAt, 110ms);
    session.GivePassword("secret");
    rig.RunUntil([&] { return session.state() == State::LoggedIn; });
    EXPECT_EQ(session.state(), State::LoggedIn);
    EXPECT_TRUE(session.PasswordAsked());
    session.StartRead(rig.cfg);
    rig.RunUntil([&] { return session.state() != State::Reading; });
    EXPECT_EQ(session.state(), State::Ready);
}

TEST(ModuleSessionTest, PasswordAnsweredFromInsideTheEventOrRefused) {
    // A modal box answers inside the event: a wrong answer first, then the right one; the read
    // into the configuration follows the login. Cancel stops the sequence with nothing read.
    for (const bool cancel : {false, true}) {
        Rig rig;
        rig.sim.setPassword("secret");
        rig.sim.setPasswordOnConnect(true);
        ModuleSession session(rig.link, rig.clock, rig.ctx, ReadingInto(rig.cfg));
        int asked = 0;
        session.OnPasswordWanted = [&](bool retry) {
            EXPECT_EQ(retry, asked > 0);
            ++asked;
            if (cancel)
                session.Cancel();
            else
                session.GivePassword(asked == 1 ? "wrong" : "secret");
        };
        rig.Plug();
        rig.RunUntil(
            [&] { return session.state() == State::Ready || session.state() == State::Cancelled; });
        EXPECT_EQ(session.state(), cancel ? State::Cancelled : State::Ready);
        EXPECT_EQ(asked, cancel ? 1 : 2);
        if (cancel) {
            rig.clock.advance(1s);
            EXPECT_EQ(rig.WrittenAt(cmd::kReadBit), Duration{-1}) << "nothing read";
        }
    }
}

TEST(ModuleSessionTest, GprsUnlockPollsAtItsPeriodUntilUnlockedRefusedOrOutOfTime) {
    struct Case {
        const char* name;
        const char* password;
        int pollMs, limitMs;
        Duration latency;  // the module's answer latency
        ModuleSession::Unlock outcome;
        Duration endsBefore;  // after the unlock started
    };
    using U = ModuleSession::Unlock;
    const std::vector<Case> cases = {
        {"window, right password", "secret", 500, 0, 0ms, U::Unlocked, 600ms},
        {"window, wrong password", "wrong", 500, 0, 0ms, U::Refused, 600ms},
        {"krd5, right password", "secret", 100, 3000, 0ms, U::Unlocked, 200ms},
        {"krd5, wrong password", "wrong", 100, 3000, 0ms, U::Refused, 200ms},
        {"krd5, slow module past the limit", "secret", 100, 3000, 5s, U::Refused, 3100ms},
        {"window, slow module waited for", "secret", 500, 0, 5s, U::Unlocked, 16s},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.sim.setPassword("secret");
        rig.sim.setSettingsProtected(true);
        Options o;
        o.unlockPollMs = c.pollMs;
        o.unlockLimitMs = c.limitMs;
        ModuleSession session(rig.link, rig.clock, rig.ctx, o);
        std::vector<bool> ended;
        session.OnUnlockEnded = [&](bool unlocked) { ended.push_back(unlocked); };
        rig.Plug();
        rig.RunUntil([&] { return session.state() == State::LoggedIn; });
        ASSERT_EQ(session.state(), State::LoggedIn) << c.name;
        EXPECT_TRUE(session.LockedOnConnect());
        EXPECT_TRUE(rig.ctx.link.locked);
        rig.sim.setAnswerLatency(c.latency);
        const Duration startedAt = rig.clock.now();
        session.UnlockGprs(c.password);
        EXPECT_EQ(session.unlock(), U::Unlocking) << c.name;
        rig.RunUntil([&] { return session.unlock() != U::Unlocking; });
        const Duration took = rig.clock.now() - startedAt;
        EXPECT_EQ(session.unlock(), c.outcome) << c.name;
        EXPECT_EQ(ended, std::vector<bool>{c.outcome == U::Unlocked}) << c.name;
        // Ends on a poll: a whole number of periods after the start, within the bound.
        EXPECT_EQ(took % std::chrono::milliseconds(c.pollMs), Duration{0}) << c.name;
        EXPECT_LT(took, c.endsBefore) << c.name;
        EXPECT_EQ(rig.ctx.link.locked, c.outcome != U::Unlocked) << c.name;
        EXPECT_EQ(session.state(), State::LoggedIn) << "the unlock leaves the state alone";
    }
}

TEST(ModuleSessionTest, ReadSoonStartsTheReadAfterItsDelay) {
    Rig rig;
    ModuleSession session(rig.link, rig.clock, rig.ctx);
    EXPECT_FALSE(session.ReadSoon(rig.cfg)) << "no module";
    rig.Plug();
    rig.RunUntil([&] { return session.state() == State::LoggedIn; });
    const Duration askedAt = rig.clock.now();
    EXPECT_TRUE(session.ReadSoon(rig.cfg));
    rig.RunUntil([&] { return session.state() == State::Reading; });
    EXPECT_FALSE(session.ReadSoon(rig.cfg)) << "a read runs";
    EXPECT_FALSE(session.StartRead(rig.cfg)) << "a read runs";
    rig.RunUntil([&] { return session.state() == State::Ready; });
    ASSERT_EQ(session.state(), State::Ready);
    const Duration firstRead = rig.WrittenAt(cmd::kReadBit) - askedAt;
    EXPECT_GE(firstRead, 100ms);
    EXPECT_LT(firstRead, 110ms);
}

TEST(ModuleSessionTest, UnplugReplugAndSilence) {
    {
        // Unplugged during the read: the sequence stops, told once, no read end; plugged
        // again: a new connection and a new read.
        Rig rig;
        ModuleSession session(rig.link, rig.clock, rig.ctx, ReadingInto(rig.cfg));
        int disconnections = 0;
        std::vector<bool> ended;
        session.OnDisconnected = [&] { ++disconnections; };
        session.OnReadEnded = [&](bool failed) { ended.push_back(failed); };
        rig.Plug();
        rig.RunUntil([&] { return session.state() == State::Reading; });
        rig.sim.unplug();
        rig.RunUntil([&] { return session.state() == State::NoModule; }, 1s);
        EXPECT_EQ(session.state(), State::NoModule);
        rig.clock.advance(10s);
        EXPECT_EQ(disconnections, 1);
        EXPECT_TRUE(ended.empty());
        rig.sim.plug();
        rig.RunUntil([&] { return session.state() == State::Ready; });
        EXPECT_EQ(session.state(), State::Ready);
        EXPECT_EQ(session.Connections(), 2);
        EXPECT_EQ(ended, std::vector<bool>{false});
    }
    {
        // A module that stops answering: the link's watchdog fails the read.
        Rig rig;
        ModuleSession session(rig.link, rig.clock, rig.ctx);
        std::vector<bool> ended;
        session.OnReadEnded = [&](bool failed) { ended.push_back(failed); };
        rig.Plug();
        rig.RunUntil([&] { return session.state() == State::LoggedIn; });
        rig.sim.setStuckBusy(true);
        session.StartRead(rig.cfg);
        rig.RunUntil([&] { return session.state() != State::Reading; }, std::chrono::seconds(60));
        EXPECT_EQ(session.state(), State::ReadFailed);
        EXPECT_EQ(ended, std::vector<bool>{true});
    }
    {
        // A module claimed before the session was built, and a session ended mid-login: the
        // login's completion and the timers find no session.
        Rig rig;
        rig.sim.setPasswordOnConnect(true);
        rig.Plug();
        auto inner = std::make_unique<ModuleSession>(rig.link, rig.clock, rig.ctx);
        rig.RunUntil([&] { return inner->state() == State::WantsPassword; });
        ASSERT_EQ(inner->state(), State::WantsPassword);
        inner->GivePassword("x");
        inner.reset();
        rig.clock.advance(1s);
        EXPECT_FALSE(rig.link.OnConnect) << "the link's events are given back";
    }
    {
        // Stopped (the program closes): nothing reacts to a connection any more.
        Rig rig;
        ModuleSession session(rig.link, rig.clock, rig.ctx, ReadingInto(rig.cfg));
        session.Stop();
        rig.Plug();
        rig.clock.advance(1s);
        EXPECT_EQ(session.state(), State::NoModule);
        EXPECT_TRUE(rig.written.empty());
    }
}

}  // namespace
}  // namespace krd5::config
