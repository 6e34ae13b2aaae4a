// krd5's module session on the real hidapi transport, against a hidraw node emulated by
// umockdev whose device end is the module simulator: the read thread's reports reach the link
// through the Qt driver's hand-over, as with a module on USB.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <thread>

#include "cli/session.h"
#include "config/link_binding.h"
#include "config/write_plan.h"
#include "qtlink/qt_timer_service.h"
#include "sim/module_simulator.h"
#include "test_app.h"
#include "umockdev_module.h"

namespace krd5::cli {
namespace {

// The device end: what is written to the node goes to the simulator (report ID taken off) on
// the test's Qt thread; what the simulator reports is read from the node.
class DeviceEnd : public ModuleTransport::Sink {
  public:
    DeviceEnd(krd5::test::UmockdevModule& bed, int device)
        : module(timers), bed_(bed), device_(device) {
        module.setSink(this);
        module.start();
        bed.setWriteHandler([this](int dev, const tduomenys& report) {
            if (dev != device_ || report.empty()) return;
            tduomenys request(report.begin() + 1, report.end());
            QMetaObject::invokeMethod(
                &context_, [this, request] { module.write(request); }, Qt::QueuedConnection);
        });
    }
    ~DeviceEnd() override {
        bed_.setWriteHandler({});
        module.stop();
    }
    void moduleArrived(const ModuleDeviceInfo&) override {}
    void moduleRemoved() override {}
    void reportArrived(const tduomenys& data) override { bed_.pushReport(device_, data); }

    qtlink::QtTimerService timers;
    sim::ModuleSimulator module;

  private:
    krd5::test::UmockdevModule& bed_;
    int device_;
    QObject context_;
};

Options RealModule() {
    Options o;
    o.quiet = true;
    return o;
}

TEST(CliOverHidrawTest, ReadWriteAndReadBackThroughTheUsbTransport) {
    test::App();
    krd5::test::UmockdevModule bed;
    const int node = bed.add({});
    DeviceEnd device(bed, node);
    const Options options = RealModule();
    config::ConfigContext ctx;
    Progress progress(true);
    ModuleConnection session(options, ctx, progress);
    session.Connect(false, true);
    EXPECT_EQ(session.Link().SerialNumber(), "KRD5000123");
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
    const tduomenys apn = device.module.record(0x01);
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

}  // namespace
}  // namespace krd5::cli
