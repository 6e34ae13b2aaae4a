// The connection sequence on the virtual clock against the simulated module: the PC's hour, the
// password check 100 ms later, logins checked 100 ms after they were written, the GPRS unlock
// poll, and the read of every setting into the configuration.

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
        link.OnConnect = [this](TKRD2&) { connects++; };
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
    int connects = 0;
    std::vector<std::pair<Duration, std::uint8_t>> written;
};

TEST(ModuleSessionTest, HourThenReadOfEverySettingIntoTheConfiguration) {
    Rig rig;
    rig.sim.setSerialNumber("SN42");
    rig.Plug();
    ModuleSession session(rig.link, rig.clock, rig.ctx);
    std::vector<State> states;
    session.OnState = [&](State s) { states.push_back(s); };
    const Duration connectedAt = rig.clock.now();
    session.Connected(&rig.cfg);
    // Identity and firmware facts before anything is read.
    EXPECT_EQ(rig.cfg.identity.serialNumber, "SN42");
    EXPECT_EQ(rig.cfg.firmware, FirmwareFacts::Of(150, "m"));
    rig.RunUntil([&] { return session.state() == State::Ready; });
    ASSERT_EQ(session.state(), State::Ready);
    EXPECT_EQ(states.front(), State::Settling);
    EXPECT_EQ((std::vector<State>(states.begin(), states.begin() + 3)),
              (std::vector<State>{State::Settling, State::LoggedIn, State::Reading}));
    // The hour goes out first; the read starts 100 ms after the connection.
    EXPECT_EQ(rig.written.front().second, cmd::kSendHour);
    EXPECT_GE(rig.WrittenAt(cmd::kReadBit) - connectedAt, 100ms);
    EXPECT_FALSE(session.PasswordAsked());
    EXPECT_TRUE(rig.ctx.link.connected);
    EXPECT_EQ(rig.ctx.link.firmwareVersion, 150);
}

TEST(ModuleSessionTest, PasswordAskedUntilTheModuleTakesIt) {
    Rig rig;
    rig.sim.setPassword("secret");
    rig.sim.setPasswordOnConnect(true);
    rig.Plug();
    ModuleSession session(rig.link, rig.clock, rig.ctx);
    std::vector<bool> asked;
    session.OnPasswordWanted = [&](bool retry) { asked.push_back(retry); };
    session.Connected();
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

TEST(ModuleSessionTest, LockedGprsSettingsUnlockWithTheirPasswordOrStayRefused) {
    for (const char* password : {"secret", "wrong"}) {
        Rig rig;
        rig.sim.setPassword("secret");
        rig.sim.setSettingsProtected(true);
        rig.Plug();
        ModuleSession session(rig.link, rig.clock, rig.ctx);
        session.Connected();
        rig.RunUntil([&] { return session.state() == State::LoggedIn; });
        ASSERT_EQ(session.state(), State::LoggedIn) << password;
        EXPECT_TRUE(session.LockedOnConnect());
        EXPECT_TRUE(rig.ctx.link.locked);
        session.UnlockGprs(password);
        EXPECT_EQ(session.state(), State::Unlocking);
        rig.RunUntil([&] { return session.state() != State::Unlocking; });
        EXPECT_EQ(session.state(),
                  std::string(password) == "secret" ? State::LoggedIn : State::UnlockRefused)
            << password;
        EXPECT_EQ(rig.ctx.link.locked, std::string(password) != "secret");
    }
}

TEST(ModuleSessionTest, UnplugAndSilenceEndTheSequence) {
    {
        Rig rig;
        rig.Plug();
        ModuleSession session(rig.link, rig.clock, rig.ctx);
        session.Connected(&rig.cfg);
        rig.RunUntil([&] { return session.state() == State::Reading; });
        rig.sim.unplug();
        rig.RunUntil([&] { return session.state() == State::NoModule; }, 1s);
        EXPECT_EQ(session.state(), State::NoModule);
    }
    {
        // A module that stops answering: the link's watchdog fails the read.
        Rig rig;
        rig.Plug();
        ModuleSession session(rig.link, rig.clock, rig.ctx);
        session.Connected();
        rig.RunUntil([&] { return session.state() == State::LoggedIn; });
        rig.sim.setStuckBusy(true);
        session.StartRead(rig.cfg);
        rig.RunUntil([&] { return session.state() != State::Reading; }, std::chrono::seconds(60));
        EXPECT_EQ(session.state(), State::ReadFailed);
    }
    {
        // Connected while the module is already gone, and a session ended mid-login.
        Rig rig;
        ModuleSession session(rig.link, rig.clock, rig.ctx);
        session.Connected(&rig.cfg);
        EXPECT_EQ(session.state(), State::NoModule);
        rig.sim.setPasswordOnConnect(true);
        rig.Plug();
        auto inner = std::make_unique<ModuleSession>(rig.link, rig.clock, rig.ctx);
        inner->Connected();
        rig.RunUntil([&] { return inner->state() == State::WantsPassword; });
        inner->GivePassword("x");
        inner.reset();
        rig.clock.advance(1s);  // the login's completion and timers find no session
    }
}

}  // namespace
}  // namespace krd5::config
