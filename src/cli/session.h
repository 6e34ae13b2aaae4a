#pragma once
// One module behind the same link, driver and connection sequence the configurator uses: the
// real module through hidapi or the simulated one. A connection logs in as the configurator
// does (the PC's hour, the USB password while the module asks for it, the read of every
// setting), writes plans and checks what the module holds afterwards.
//
// Failures are thrown as CliError with the one line to print; they are thrown only from the
// waiting functions, never from inside a link event.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "cli/terminal.h"
#include "config/config_context.h"
#include "config/module_configuration.h"
#include "config/module_session.h"
#include "config/write_plan.h"
#include "link/link_driver.h"
#include "link/timer_service.h"
#include "link/tkrd2.h"

namespace krd5::sim {
class ModuleSimulator;
class SimulatorStateFile;
}  // namespace krd5::sim
namespace krd5::hid {
class HidTransport;
}
namespace krd5::qtlink {
class QtTimerService;
class QtLinkDriver;
}  // namespace krd5::qtlink

namespace krd5::cli {

struct CliError : std::runtime_error {
    explicit CliError(const std::string& line, int code = kExitFailure)
        : std::runtime_error(line), exitCode(code) {}
    int exitCode;
    // What a script is told besides the line (--json): the kind of failure (empty: "usage" for
    // a usage error, "failure" otherwise), the file and line it is about, and the records that
    // read back differently.
    std::string kind;
    std::string file;
    int fileLine = 0;
    std::vector<std::string> differed;

    CliError& As(std::string k) {
        kind = std::move(k);
        return *this;
    }
    CliError& About(std::string f, int lineNumber = 0) {
        file = std::move(f);
        fileLine = lineNumber;
        return *this;
    }
};
// The serial number of the module this thread's command last connected to; empty before the
// first connection (a failure names the module it happened on).
const std::string& LastModuleSerial();
void ForgetModuleSerial();
// Ctrl+C or a termination signal arrived while waiting.
struct Interrupted : std::exception {};

// Installs the SIGINT/SIGTERM handler that makes waits throw Interrupted.
void InstallInterruptHandler();
bool InterruptRequested();
// What Ctrl+C does, from inside the process (tests): every wait throws Interrupted from now on,
// until ClearInterrupt().
void RequestInterrupt();
void ClearInterrupt();

// One record that read back differently after a write.
struct RecordMismatch {
    std::uint8_t writeCode = 0;
    tduomenys key;                  // index (and number) bytes of the record
    tduomenys written;              // the record bytes the write sent
    std::optional<tduomenys> read;  // the module's answer; empty when it gave none
};

// What the verifying read is compared with: the records of a plan that this firmware's read of
// every setting reads back, the last write of a record winning.
struct ExpectedRecord {
    std::uint8_t writeCode = 0;
    tduomenys key;
    tduomenys bytes;
    std::uint32_t compareMask = 0xFFFFFFFFu;  // KRD2CR: the bits the write sets
};
std::vector<ExpectedRecord> ExpectedRecords(const config::WritePlan& plan, const TKRD2& link,
                                            std::uint32_t controlWordMask);
// One line of --trace: "> " for a request written to the module, "< " for a report received,
// then its bytes as two-digit hexadecimal numbers separated by blanks (63 normally). Unless
// showSecrets, the bytes of passwords, PINs and keys are "**" (see CarriesSecret).
std::string TraceLine(bool written, const tduomenys& data, bool showSecrets);

// Where krd5's waits run: the Qt event loop in real time (the program), or a virtual clock that
// only moves while a wait runs (tests run the commands in process on it, with the simulated
// module attached directly).
class WaitClock {
  public:
    virtual ~WaitClock() = default;
    virtual TimerService& Timers() = 0;
    // Runs until done() or timeoutMs of this clock's time (negative: no limit); false on
    // timeout. Throws Interrupted on Ctrl+C.
    virtual bool WaitFor(const std::function<bool()>& done, int timeoutMs) = 0;
    // True for a clock whose timers fire only inside WaitFor, on this thread.
    virtual bool Virtual() const = 0;
};
// The program's clock: QTimer and the Qt event loop.
std::unique_ptr<WaitClock> MakeRealTimeClock();
// The tests' clock: time moves 1 ms a step while a wait runs; a wait without limit that is
// still waiting after an hour of it ends as if Ctrl+C had been pressed (Interrupted).
class VirtualWaitClock : public WaitClock {
  public:
    TimerService& Timers() override { return clock_; }
    bool WaitFor(const std::function<bool()>& done, int timeoutMs) override;
    bool Virtual() const override { return true; }
    VirtualClock& Clock() { return clock_; }

  private:
    VirtualClock clock_;
};

// One module for one krd5 command: its transport (the real module through hidapi or the
// simulated one), the link, and the connection sequence the configurator runs too
// (config::ModuleSession). The waits run on the options' clock (the Qt event loop without one).
class ModuleConnection {
  public:
    ModuleConnection(const Options& options, config::ConfigContext& ctx, Progress& progress);
    ~ModuleConnection();
    ModuleConnection(const ModuleConnection&) = delete;
    ModuleConnection& operator=(const ModuleConnection&) = delete;

    // Waits for a module (a few seconds; forever when waitForever) and logs in. With
    // needUnlocked, locked GPRS settings are unlocked with --password or refused.
    void Connect(bool waitForever, bool needUnlocked);
    // Reads every setting into cfg (cleared first).
    void ReadAll(config::ModuleConfiguration& cfg);
    // Writes the plan, then reads the module back into cfg and compares. Returns the records
    // that differ.
    std::vector<RecordMismatch> WriteAndVerify(const config::WritePlan& plan,
                                               config::ModuleConfiguration& cfg,
                                               std::uint32_t controlWordMask,
                                               std::size_t* compared = nullptr);
    // Waits until the module is unplugged (provisioning); the simulated one is unplugged now.
    void WaitForRemoval();
    // The simulated module, provisioning: plugs in the next one (fresh, next serial number);
    // false when no more are to come.
    bool PlugNextSimulated();

    // Where the module is plugged in, for provisioning lines: the USB port path from sysfs
    // ("1-2.3"), "simulator" for the simulated one; empty when not known.
    std::string Station() const;

    TKRD2& Link() { return *link_; }
    WaitClock& Clock() { return *clock_; }
    // The simulated module (its knobs, for tests); nullptr with the real module.
    sim::ModuleSimulator* Simulator() { return simulator_.get(); }
    bool PasswordAskedOnConnect() const { return passwordAsked_; }
    bool LockedOnConnect() const { return lockedOnConnect_; }
    int RequestsWritten() const { return requestsWritten_; }
    // The requests the last WriteAndVerify wrote before its verifying read.
    int LastWriteRequests() const { return lastWriteRequests_; }
    // Saves the simulated module's records to --simulator-state (when given and changed).
    void SaveSimulatorState();

  private:
    bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
        return clock_->WaitFor(done, timeoutMs);
    }
    void Pause(int ms);
    void RequireConnected();
    // The USB password for a login: --password first, then asked on the terminal.
    std::string AskUsbPassword();
    void UnlockGprs();
    std::string ModuleName() const;
    // The number of the next simulated module (shared by the stations of a batch).
    int NextSimulated();

    const Options& options_;
    config::ConfigContext& ctx_;
    Progress& progress_;
    std::unique_ptr<WaitClock> ownClock_;
    WaitClock* clock_ = nullptr;
    std::unique_ptr<TKRD2> link_;
    std::unique_ptr<config::ModuleSession> sequence_;  // the connection sequence
    std::unique_ptr<sim::ModuleSimulator> simulator_;
    std::unique_ptr<sim::SimulatorStateFile> stateFile_;  // --simulator-state, held for the run
    std::unique_ptr<hid::HidTransport> hid_;
    std::unique_ptr<qtlink::QtLinkDriver> driver_;
    std::unique_ptr<LinkDriver> directDriver_;  // the simulator on the virtual clock
    bool passwordAsked_ = false;
    bool lockedOnConnect_ = false;
    bool passwordTried_ = false;
    int requestsWritten_ = 0;
    int lastWriteRequests_ = 0;
    TKRD2::ObserverId traceObserver_ = 0;
    int simulatedPlugged_ = 0;
    int connectionUsed_ = 0;  // the sequence's connection Connect last logged in on
    // Answers captured during a verifying read: (read code, key) -> payload.
    bool capturing_ = false;
    std::map<std::pair<std::uint8_t, tduomenys>, tduomenys> answers_;
};

}  // namespace krd5::cli
