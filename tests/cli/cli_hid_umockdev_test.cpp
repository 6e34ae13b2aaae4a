// krd5's module session on the real hidapi transport, against a hidraw node emulated by
// umockdev whose device end is the module simulator: the read thread's reports reach the link
// through the Qt driver's hand-over, as with a module on USB.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <thread>

#include "cli/session.h"
#include "config/link_binding.h"
#include "config/write_plan.h"
#include "krd5_running.h"
#include "sim/module_simulator.h"
#include "test_app.h"
#include "umockdev_hub.h"

namespace krd5::cli {
namespace {

using namespace std::chrono_literals;

Options RealModule() {
    Options o;
    o.quiet = true;
    return o;
}

TEST(CliOverHidrawTest, ReadWriteAndReadBackThroughTheUsbTransport) {
    test::App();
    krd5::test::EmulatedHub hub(1, "KRD5000");
    const Options options = RealModule();
    config::ConfigContext ctx;
    Progress progress(true);
    ModuleConnection session(options, ctx, progress);
    session.Connect(false, true);
    EXPECT_EQ(session.Link().SerialNumber(), "KRD5000001");
    EXPECT_EQ(session.Station(), "1-1");  // the emulated module's USB device is 1-1 in sysfs
    config::ModuleConfiguration cfg = config::NewConfiguration();
    session.ReadAll(cfg);
    cfg.apn = "internet.usb";
    ctx.link = config::FactsOf(session.Link());
    config::PlanResult plan = config::SendAllSettings(cfg, ctx);
    ASSERT_TRUE(plan.ok());
    std::size_t compared = 0;
    const auto mismatches =
        session.WriteAndVerify(*plan.plan, cfg, config::ModuleControlWord::kWriteMask, &compared);
    EXPECT_TRUE(mismatches.empty());
    EXPECT_GT(compared, 300u);
    tduomenys apn;
    hub.withSimulator(0, [&](sim::ModuleSimulator& m) { apn = m.record(0x01); });
    EXPECT_EQ(std::string(apn.begin(), apn.begin() + 12), "internet.usb");
}

// Takes from the calling thread (and the threads it starts) the capabilities that let root open
// any file, so that file permissions apply to it as to a user.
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

TEST(CliOverHidrawTest, PermissionDeniedIsOneLineNamingTheUdevRule) {
    test::App();
    krd5::test::UmockdevModule bed;
    const int node = bed.add({});
    ASSERT_EQ(::chmod(bed.devnode(node).c_str(), 0), 0);
    std::string line;
    bool dropped = false;
    bool failed = false;
    // The session runs in a thread of a user who may not open the node.
    std::thread user([&] {
        dropped = DropFileAccessOverride();
        if (!dropped) return;
        const Options options = RealModule();
        config::ConfigContext ctx;
        Progress progress(true);
        try {
            ModuleConnection session(options, ctx, progress);
            session.Connect(false, false);
        } catch (const CliError& e) {
            failed = true;
            line = e.what();
        }
    });
    user.join();
    ASSERT_TRUE(dropped) << "cannot drop the file access capabilities";
    EXPECT_TRUE(failed);
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_NE(line.find("permission denied"), std::string::npos) << line;
    EXPECT_NE(line.find("60-krd5.rules"), std::string::npos) << line;
}

TEST(CliOverHidrawTest, NoModuleFound) {
    test::App();
    krd5::test::UmockdevModule bed;  // an empty bus
    const Options options = RealModule();
    config::ConfigContext ctx;
    Progress progress(true);
    ModuleConnection session(options, ctx, progress);
    try {
        session.Connect(false, false);
        FAIL() << "connected to nothing";
    } catch (const CliError& e) {
        EXPECT_NE(std::string(e.what()).find("No KRD5 module found"), std::string::npos)
            << e.what();
        EXPECT_EQ(e.exitCode, kExitFailure);
    }
}

// Four stations of one krd5 program on the four modules of an emulated hub, through the real
// hidapi transport: each module is claimed by one station, once, and written and verified,
// except the one pulled out in the middle of its write, which fails alone with its reason;
// Ctrl+C then ends the batch with its summary.
TEST(CliOverHidrawTest, FourStationsOnAHubAndAModulePulledOutInTheMiddleOfItsWrite) {
    test::App();
    QTemporaryDir dir;
    {
        QFile seed(dir.filePath("seed.txt"));
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write(("KRD5SIM 1\n01 " + test::Hex("internet.hub", 50) + "\n").c_str());
    }
    // The template, made by krd5 from a simulated module (no USB involved).
    const test::Outcome made = test::StartProgram(
        {"read", "-o", "t.mpf", "--simulator", "--simulator-state", "seed.txt", "--quiet"},
        dir.path());
    ASSERT_EQ(made.exitCode, 0) << made.err;

    constexpr int kPulled = 2;  // the third module, on port 1-3
    krd5::test::EmulatedHub hub(4, "KRD5HUB", [](int module, sim::ModuleSimulator& m) {
        // Its read of every setting is done by then, its write not.
        if (module == kPulled) m.unplugAtRequest(500);
    });
    test::RunningKrd5 krd5(KRD5_CLI_BINARY,
                           {"write", "t.mpf", "--each", "--stations", "4", "--quiet"}, dir.path());
    const bool done = krd5.waitForLines(
        [](const std::vector<std::string>& lines) {
            int results = 0;
            for (const std::string& l : lines)
                results += l.find(": written and verified") != std::string::npos ||
                           l.find(": FAILED") != std::string::npos;
            return results == 4;
        },
        90s);
    const int status = krd5.interrupt(20s);
    ASSERT_TRUE(done) << krd5.output() << krd5.errors();
    EXPECT_EQ(status, 1) << krd5.errors();
    for (int i = 0; i < 4; ++i) {
        const std::string port = "[1-" + std::to_string(i + 1) + "] ";
        const std::string line =
            port + hub.serial(i) +
            (i == kPulled ? ": FAILED: The module went away" : ": written and verified");
        EXPECT_EQ(krd5.count(line), 1) << line << "\n" << krd5.output();
        EXPECT_EQ(krd5.count(hub.serial(i)), 1) << krd5.output();  // claimed once
        if (i == kPulled) continue;
        tduomenys apn;
        hub.withSimulator(i, [&](sim::ModuleSimulator& m) { apn = m.record(0x01); });
        EXPECT_EQ(std::string(apn.begin(), apn.begin() + 12), "internet.hub") << i;
    }
    EXPECT_EQ(krd5.count("Summary: 4 modules, 3 written and verified, 1 failed"), 1)
        << krd5.output();
}

}  // namespace
}  // namespace krd5::cli
