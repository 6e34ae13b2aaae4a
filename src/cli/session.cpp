/*
 * Runs one krd5 command's module connection: a process-wide interrupt flag that every wait polls,
 * the --trace line format, the list of records a verifying read is compared with, the two wait
 * clocks, and ModuleConnection itself. The constructor wires a clock, the TKRD2 link, the
 * config::ModuleSession sequence, the link hooks and a transport (simulator or HID) with its
 * driver, then starts the transport. Connect must succeed before ReadAll or WriteAndVerify, which
 * call RequireConnected first. Every wait goes through the clock's WaitFor, so failures and
 * Interrupted are thrown there, never from inside a link callback.
 */
#include "cli/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <set>

#include "config/link_binding.h"
#include "config/module_texts.h"
#include "hid/hid_transport.h"
#include "lang/language.h"
#include "link/command_codes.h"
#include "link/command_table.h"
#include "qtlink/qt_link_driver.h"
#include "qtlink/qt_timer_service.h"
#include "sim/module_simulator.h"
#include "sim/state_file.h"

namespace krd5::cli {

using namespace std::chrono_literals;

namespace {

// Read by every station's thread: an atomic that is lock-free, so the signal handler may set it.
std::atomic<bool> g_interrupted{false};
// The signal handler's store relies on this; the build fails on a platform where the flag would
// need a lock.
static_assert(std::atomic<bool>::is_always_lock_free);
// One per thread, so each station of a batch remembers its own module: set by Connect, returned by
// LastModuleSerial, emptied by ForgetModuleSerial.
thread_local std::string t_lastSerial;

// Only sets the flag; the waits see it on their next turn and throw Interrupted there.
extern "C" void OnInterrupt(int) {
    g_interrupted = true;
}

// Connect's search limit when it is not told to wait forever: about twelve scans at 250 ms.
constexpr int kModuleSearchMs = 3000;   // the HID transport scans every 250 ms
constexpr int kReadStartDelayMs = 100;  // read start after connection and after a write
constexpr int kUnlockPollMs = 100;      // the GPRS unlock poll
constexpr int kUnlockLimitMs = 3000;    // ... given up after 3 s
// Used three ways: the limit of each login wait in Connect, the wait for an idle queue after
// ReadAll, and the gap between handed-over requests that WriteAndVerify treats as a stalled write.
constexpr int kStallMs = 8000;          // no request handed over for this long: the module stopped
// Stands in for the read template's length when that length is 0 and the write is the USB
// password's.
constexpr std::size_t kUsbPasswordLength = 16;

// Three digits at least: 7 gives "KRD5SIM007"; 1234 gives "KRD5SIM1234", which still fits the
// buffer.
std::string SimulatedSerial(int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "KRD5SIM%03d", n);
    return buf;
}

// The read codes the read of every setting asks for with this link's firmware.
std::set<std::uint8_t> ReadCodesOf(const TKRD2& link) {
    // The walk stops at the first row this link does not walk, so any row after it is left out
    // even if the link would walk it.
    std::set<std::uint8_t> codes;
    for (const CommandFacts* row : WalkOrder()) {
        if (!link.Walks(*row)) break;
        codes.insert(row->code);
    }
    return codes;
}

// The first four bytes as a big-endian word, zero-padded when fewer: {0x12, 0x34} gives
// 0x12340000; bytes past the fourth are ignored.
std::uint32_t Word(const tduomenys& b) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | (i < b.size() ? b[i] : 0u);
    return v;
}

}  // namespace

// sa_flags stays zero, so SA_RESTART is not set and a blocking system call the signal lands in may
// return EINTR instead of resuming.
void InstallInterruptHandler() {
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool InterruptRequested() {
    return g_interrupted;
}

void RequestInterrupt() {
    g_interrupted = true;
}

// The flag stays set once raised, so a test that interrupted a command must clear it before the
// next command can wait at all.
void ClearInterrupt() {
    g_interrupted = false;
}

// A reference to this thread's string: the next Connect on the same thread changes it.
const std::string& LastModuleSerial() {
    return t_lastSerial;
}
void ForgetModuleSerial() {
    t_lastSerial.clear();
}

// Each byte is preceded by a blank: a written {0x05, 0xAA} gives "> 05 AA", and an empty buffer
// gives just ">" or "<".
std::string TraceLine(bool written, const tduomenys& data, bool showSecrets) {
    std::string line = written ? ">" : "<";
    static const char* digits = "0123456789ABCDEF";
    // A request has its code in byte 0, a report in byte 1 after the flags. A write or answer of
    // a record with a password, PIN or key shows "**" for every byte after the code; a read
    // request carries nothing secret.
    const std::size_t codeAt = written ? 0 : kReportCodeByte;
    // A read request of a secret record (code at or above kReadBit) is shown in full; a received
    // report is masked by its code alone, whatever that code is.
    const bool mask = !showSecrets && data.size() > codeAt && CarriesSecret(data[codeAt]) &&
                      (!written || data[codeAt] < cmd::kReadBit);
    for (std::size_t i = 0; i < data.size(); ++i) {
        line += ' ';
        // The code byte and anything before it (the report's flags) stay readable, so the trace
        // still shows which record was masked.
        if (mask && i > codeAt) {
            line += "**";
            continue;
        }
        line += digits[data[i] >> 4];
        line += digits[data[i] & 0x0F];
    }
    return line;
}

// Each write request in the plan yields at most one record: its bytes after the code, cut to the
// read template's length, and its key, the first RecordKeyLength bytes of those.
std::vector<ExpectedRecord> ExpectedRecords(const config::WritePlan& plan, const TKRD2& link,
                                            std::uint32_t controlWordMask) {
    const std::set<std::uint8_t> reads = ReadCodesOf(link);
    std::vector<ExpectedRecord> out;
    // Maps (write code, key) to the record's index in out, so a repeated write keeps the first
    // write's place in the order.
    std::map<std::pair<std::uint8_t, tduomenys>, std::size_t> position;
    for (const tduomenys& r : plan.Requests()) {
        if (r.empty()) continue;
        const std::uint8_t c = r[0];
        // The alarm server command has no read; the CPCR read-back is not used.
        if (c >= cmd::kReadBit || c == cmd::kAlarmServerCommand || c == cmd::kWriteCPCR) continue;
        const auto readCode = static_cast<std::uint8_t>(c | cmd::kReadBit);
        // A record this firmware's read of every setting never asks for could not be compared.
        if (!reads.count(readCode)) continue;
        std::optional<std::size_t> length = TemplateLength(readCode);
        if (!length) continue;
        std::size_t n = *length;
        if (n == 0 && c == cmd::kWriteUsbPassword) n = kUsbPasswordLength;
        // The request must hold the code byte plus n bytes; a shorter one, or one with no length,
        // is skipped.
        if (n == 0 || r.size() < 1 + n) continue;
        ExpectedRecord e;
        e.writeCode = c;
        e.bytes.assign(r.begin() + 1, r.begin() + 1 + static_cast<std::ptrdiff_t>(n));
        const std::size_t k = RecordKeyLength(readCode);
        e.key.assign(e.bytes.begin(),
                     e.bytes.begin() + static_cast<std::ptrdiff_t>(std::min(k, n)));
        // Only KRD2CR gets a mask; every other record keeps 0xFFFFFFFF, which makes the comparison
        // byte for byte.
        if (c == cmd::kWriteKRD2CR) e.compareMask = controlWordMask;
        // A duplicate overwrites the earlier record in place: writes A(key 1), B, A(key 1 again)
        // give [A second bytes, B].
        auto [it, inserted] = position.emplace(std::make_pair(c, e.key), out.size());
        if (inserted)
            out.push_back(std::move(e));
        else
            out[it->second] = std::move(e);
    }
    return out;
}

namespace {

// The program's clock: QTimer and the Qt event loop, in real time.
class RealTimeClock : public WaitClock {
  public:
    TimerService& Timers() override { return timers_; }
    // done() is checked before the interrupt and the timeout, so a condition met just as time runs
    // out still returns true.
    bool WaitFor(const std::function<bool()>& done, int timeoutMs) override {
        QElapsedTimer clock;
        clock.start();
        // processEvents with WaitForMoreEvents sleeps until some event arrives; this timer makes
        // one arrive at least every 50 ms.
        QTimer wake;  // wakes the loop now and then, so that signals and time-outs are seen
        wake.start(50);
        while (!done()) {
            if (InterruptRequested()) throw Interrupted{};
            // A negative timeoutMs never takes this exit; only done() or Interrupted end such a
            // wait.
            if (timeoutMs >= 0 && clock.elapsed() >= timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
    bool Virtual() const override { return false; }

  private:
    qtlink::QtTimerService timers_;
};

// The virtual time after which a wait with no limit gives up, throwing Interrupted.
constexpr Duration kVirtualWaitCeiling = std::chrono::hours(1);

}  // namespace

std::unique_ptr<WaitClock> MakeRealTimeClock() {
    return std::make_unique<RealTimeClock>();
}

// The end is fixed once from the clock's current time; time moves only by the 1 ms advance in this
// loop, with done() checked before each step. A timeout of 0 returns false at once unless done()
// already holds.
bool VirtualWaitClock::WaitFor(const std::function<bool()>& done, int timeoutMs) {
    const Duration end =
        clock_.now() +
        (timeoutMs >= 0 ? Duration(std::chrono::milliseconds(timeoutMs)) : kVirtualWaitCeiling);
    while (!done()) {
        if (InterruptRequested()) throw Interrupted{};
        if (clock_.now() >= end) {
            if (timeoutMs < 0) throw Interrupted{};
            return false;
        }
        clock_.advance(1ms);
    }
    return true;
}

ModuleConnection::ModuleConnection(const Options& options, config::ConfigContext& ctx,
                                   Progress& progress)
    : options_(options), ctx_(ctx), progress_(progress) {
    // A clock given in the options is borrowed, not owned; otherwise a real-time clock is made and
    // kept in ownClock_. The clock comes first because the link and the sequence take its timers.
    if (options_.clock) {
        clock_ = options_.clock;
    } else {
        ownClock_ = MakeRealTimeClock();
        clock_ = ownClock_.get();
    }
    TimerService& timers = clock_->Timers();
    link_ = std::make_unique<TKRD2>(timers);
    // krd5 gives the GPRS settings' password 3 s, polled every 100 ms.
    config::ModuleSession::Options sequence;
    sequence.unlockPollMs = kUnlockPollMs;
    sequence.unlockLimitMs = kUnlockLimitMs;
    sequence.readStartDelayMs = kReadStartDelayMs;
    // The read's watch is the window's (every millisecond, asleep through the pacing periods).
    sequence_ = std::make_unique<config::ModuleSession>(*link_, timers, ctx_, sequence);
    // Progress counts the requests of the read that are done; the total is set by ReadAll's Begin.
    sequence_->OnReadProgress = [this](std::size_t done, std::size_t) {
        progress_.Step(static_cast<int>(done));
    };
    // WriteAndVerify reads this counter to show progress and to find a stalled write.
    link_->OnRequestWritten = [this](TKRD2&, const tduomenys&) { ++requestsWritten_; };
    // The verifying read compares what the module answered, as the link took it.
    link_->OnAnswer = [this](TKRD2&, const Answer& answer) {
        // Only answers to read codes are kept, and only while a verifying read runs.
        if (!capturing_ || answer.code < cmd::kReadBit) return;
        const std::size_t k = RecordKeyLength(answer.code);
        const tduomenys& payload = answer.payload;
        // Keyed by (read code, first k payload bytes), the same form ExpectedRecords builds; a
        // later answer for the same key replaces the earlier one.
        answers_[{answer.code,
                  tduomenys(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(k))}] =
            payload;
    };
    if (options_.trace)
        traceObserver_ = link_->AddTraceObserver(
            [secrets = options_.traceSecrets](TKRD2::TraceDirection d, const tduomenys& data) {
                // Only the Out and incoming directions are printed; Out becomes the ">" of a
                // request.
                if (d == TKRD2::TraceDirection::Recorded) return;
                std::fprintf(stderr, "%s\n",
                             TraceLine(d == TKRD2::TraceDirection::Out, data, secrets).c_str());
                std::fflush(stderr);
            });
    ModuleTransport* transport = nullptr;
    if (options_.simulator) {
        simulator_ = std::make_unique<sim::ModuleSimulator>(timers);
        simulator_->setFirmware(options_.simulator->firmwareVersion,
                                options_.simulator->firmwareLetter);
        // The serial is set only for a batch of simulated modules; with a shared counter a station
        // starts on the module of its own number without taking a number from it.
        if (options_.simulatorModules > 0)
            // A station of a batch starts on the module of its own number.
            simulator_->setSerialNumber(SimulatedSerial(
                options_.simulatedShared ? options_.stationNumber : NextSimulated()));
        if (options_.onSimulatedModule) options_.onSimulatedModule(*simulator_);
        // Held for the whole run, so that no other program works on the same module's file; a
        // state file that is not there yet is made now.
        if (!options_.simulatorState.empty()) {
            std::string error;
            stateFile_ = sim::SimulatorStateFile::Open(options_.simulatorState, *simulator_, error);
            if (!stateFile_)
                throw CliError("simulator state " + options_.simulatorState + ": " + error)
                    .As("file")
                    .About(options_.simulatorState);
        }
        transport = simulator_.get();
    } else {
        // The HID transport runs on the Qt event loop, which a virtual clock never turns.
        if (clock_->Virtual()) throw CliError("the real module needs the real-time clock");
        hid_ = std::make_unique<hid::HidTransport>();
        transport = hid_.get();
    }
    // On the virtual clock the simulator is driven directly on the waiting thread; in real time
    // the Qt driver carries the link's traffic.
    if (clock_->Virtual()) {
        // The simulator answers on the clock's own thread: attached directly.
        directDriver_ = std::make_unique<LinkDriver>(*link_, *transport);
        directDriver_->Attach();
    } else {
        driver_ = std::make_unique<qtlink::QtLinkDriver>(*link_, *transport);
    }
    // Started only after the driver is in place, so the transport's first events have somewhere to
    // go.
    transport->start();
}

// The sequence goes first because it holds the link and the timers; the hooks are emptied next so
// that no callback reaches this half-destroyed object. Drivers go before their transports, the
// link after them, and the owned clock last, since the link runs on its timers.
ModuleConnection::~ModuleConnection() {
    sequence_.reset();
    if (traceObserver_) link_->RemoveTraceObserver(traceObserver_);
    link_->OnAnswer = {};
    link_->OnRequestWritten = {};
    link_->SetClosing();
    if (simulator_ && directDriver_) simulator_->stop();
    driver_.reset();
    directDriver_.reset();
    simulator_.reset();
    hid_.reset();
    link_.reset();
    ownClock_.reset();
}

// done() never holds, so this always runs the full ms and returns false; Ctrl+C still ends it with
// Interrupted.
void ModuleConnection::Pause(int ms) {
    WaitFor([] { return false; }, ms);
}

std::string ModuleConnection::ModuleName() const {
    return "module " + (link_->SerialNumber().empty() ? std::string("(no serial number)")
                                                      : link_->SerialNumber());
}

void ModuleConnection::RequireConnected() {
    if (!link_->Connected())
        throw CliError("The module went away (unplugged or no longer answering on USB)")
            .As("module_lost");
}

// The search ends early with no module in two cases: when connected, or when the HID transport
// reports a new error and neither waitForever nor an in-use claim keeps it going. Otherwise each
// new error is noted once (toldError) and the wait goes on.
void ModuleConnection::Connect(bool waitForever, bool needUnlocked) {
    std::string toldError;
    auto hidError = [this] { return hid_ ? hid_->lastError() : std::string(); };
    const bool found = WaitFor(
        [&] {
            if (link_->Connected()) return true;
            const std::string e = hidError();
            if (e.empty() || e == toldError) return false;
            // A module another program holds is waited for: it is claimed once let go.
            const bool inUse =
                hid_ && hid_->lastProblem() == hid::HidTransport::ClaimProblem::InUse;
            if (!waitForever && !inUse) return true;
            toldError = e;
            progress_.Note(e);
            return false;
        },
        waitForever ? -1 : kModuleSearchMs);
    // The thrown kind follows the cause: a module another program holds, then the transport's own
    // error text, then no module at all.
    if (!link_->Connected()) {
        const std::string e = hidError();
        if (hid_ && hid_->lastProblem() == hid::HidTransport::ClaimProblem::InUse)
            throw CliError(
                "The KRD5 module stayed in use by another program: close that program (the "
                "configurator or another krd5) and run this command again")
                .As("module_in_use");
        if (!e.empty()) throw CliError(e).As("no_module");
        if (!found || !link_->Connected())
            throw CliError("No KRD5 module found: plug the module in by USB (or use --simulator)")
                .As("no_module");
    }
    // Recorded before the login, so a failure during it still names this module.
    t_lastSerial = link_->SerialNumber();
    // The connection sequence follows the link: the PC's hour, 100 ms later the password
    // check, a login for as long as the module asks for its password.
    using State = config::ModuleSession::State;
    // Reset so that --password is offered first on every connection.
    passwordTried_ = false;
    // Each turn waits for a connection newer than the one used last time to leave the settling and
    // login states, or for the link to drop. The wait's result is ignored: a timeout falls through
    // to the LoggedIn check below.
    while (true) {
        // A module of its own: the connection used before (provisioning) does not count.
        WaitFor(
            [this] {
                const State s = sequence_->state();
                return (sequence_->Connections() > connectionUsed_ && s != State::NoModule &&
                        s != State::Settling && s != State::LoggingIn) ||
                       !link_->Connected();
            },
            kStallMs);
        RequireConnected();
        if (sequence_->state() != State::WantsPassword) break;
        sequence_->GivePassword(AskUsbPassword());
    }
    if (!sequence_->LoggedIn())
        throw CliError("The module stopped answering while logging in").As("module_lost");
    // The next Connect, for the next module in provisioning, waits for a connection after this
    // one.
    connectionUsed_ = sequence_->Connections();
    passwordAsked_ = sequence_->PasswordAsked();
    lockedOnConnect_ = sequence_->LockedOnConnect() || link_->Locked();
    if (needUnlocked && link_->Locked()) UnlockGprs();
}

namespace {
// A password given in UTF-8 (an option, a file, standard input or the terminal) in the form the
// configurator's Security page stores the same text in the same language: the current language's
// code page. A character the module's password cannot hold is refused by name.
std::string UsbPasswordBytes(const std::string& utf8) {
    // The bytes come from the current language's text table; a refusal is either too long or a
    // character that table cannot hold.
    const config::TextEntry entry = config::EnterTextUtf8(config::TextField::UsbPassword, utf8,
                                                          Languages().TableOf(kCurrentLanguage));
    if (entry.ok()) return entry.bytes;
    const config::TextRefusal& r = *entry.refusal;
    if (r.reason == config::TextRefusal::Reason::TooLong)
        throw CliError("The USB password is too long: the module keeps at most " +
                       std::to_string(r.limit) + " characters")
            .As("bad_password");
    throw CliError("The USB password cannot hold the character " +
                   config::DescribeCharacterUtf8(r.character) +
                   " in the current language's code page (choose the language the password was "
                   "set in with --language)")
        .As("bad_password");
}
}  // namespace

// The first try uses --password; after that, or without it, the terminal is asked when stdin is
// one and prompts are allowed. With no way to ask, a second request means the given password was
// wrong.
std::string ModuleConnection::AskUsbPassword() {
    std::string password;
    if (options_.password && !passwordTried_) {
        password = *options_.password;
    } else if (StdinIsTerminal() && !options_.noPasswordPrompt) {
        if (passwordTried_) progress_.Note("Wrong USB password.");
        std::optional<std::string> typed = AskPassword("USB password of " + ModuleName() + ": ");
        if (!typed)
            throw CliError(
                std::string("The module asks for its USB password and none was given: give it "
                            "with ") +
                kPasswordForms)
                .As("password_required");
        password = *typed;
    } else if (passwordTried_) {
        throw CliError("Wrong USB password: the module still asks for its password")
            .As("wrong_password");
    } else {
        throw CliError(std::string("The module asks for its USB password: give it with ") +
                       kPasswordForms)
            .As("password_required");
    }
    // Marked before the conversion, so the next call in this login knows a password was already
    // given.
    passwordTried_ = true;
    return UsbPasswordBytes(password);
}

// Only --password can unlock; the terminal is never asked here. The wait has no limit of its own,
// and the sequence was given unlockLimitMs in the constructor.
void ModuleConnection::UnlockGprs() {
    if (!options_.password)
        throw CliError(std::string("The module's GPRS settings are locked: give their password "
                                   "with ") +
                       kPasswordForms + " to unlock them")
            .As("locked");
    using Unlock = config::ModuleSession::Unlock;
    sequence_->UnlockGprs(UsbPasswordBytes(*options_.password));
    WaitFor([this] { return sequence_->unlock() != Unlock::Unlocking || !link_->Connected(); }, -1);
    RequireConnected();
    if (sequence_->unlock() != Unlock::Unlocked)
        throw CliError("Module locked: the password did not unlock its GPRS settings").As("locked");
}

// The first wait has no limit: it ends when the sequence leaves Reading or Interrupted is thrown.
// The queue wait afterwards is capped at kStallMs, and its result is ignored.
void ModuleConnection::ReadAll(config::ModuleConfiguration& cfg) {
    RequireConnected();
    using State = config::ModuleSession::State;
    progress_.Begin("Reading settings", static_cast<int>(link_->ReadAllRequestCount()));
    sequence_->StartRead(cfg);
    WaitFor([&] { return sequence_->state() != State::Reading; }, -1);
    RequireConnected();
    if (sequence_->state() != State::Ready)
        throw CliError("The module stopped answering: the read of every setting failed")
            .As("module_lost");
    WaitFor([this] { return link_->QueueIdle() || !link_->Connected(); }, kStallMs);
    progress_.Finish();
}

std::vector<RecordMismatch> ModuleConnection::WriteAndVerify(const config::WritePlan& plan,
                                                             config::ModuleConfiguration& cfg,
                                                             std::uint32_t controlWordMask,
                                                             std::size_t* compared) {
    RequireConnected();
    // The context takes this link's facts before the expected records are built from the plan.
    ctx_.link = config::FactsOf(*link_);
    const std::vector<ExpectedRecord> expected = ExpectedRecords(plan, *link_, controlWordMask);
    const int start = requestsWritten_;
    progress_.Begin("Writing settings", static_cast<int>(plan.RequestCount()));
    // Held by a shared_ptr that the callback copies, so the callback can still store its result
    // after this function has returned or thrown.
    auto finished = std::make_shared<std::optional<bool>>();
    config::ExecutePlan(*link_, plan, config::PausePolicy::Fixed,
                        [finished](bool written) { *finished = written; });
    TimerService& timers = clock_->Timers();
    Duration lastWrite = timers.now();
    int seen = requestsWritten_;
    bool stalled = false;
    // Every change in the written count restarts the stall timer; the write counts as stalled when
    // no request was handed over for more than kStallMs.
    WaitFor(
        [&] {
            if (requestsWritten_ != seen) {
                seen = requestsWritten_;
                lastWrite = timers.now();
            }
            progress_.Step(requestsWritten_ - start);
            stalled = timers.now() - lastWrite > std::chrono::milliseconds(kStallMs);
            return finished->has_value() || !link_->Connected() || stalled;
        },
        -1);
    // A plan that finished wins over a stall seen in the same turn.
    if (stalled && !finished->has_value())
        throw CliError("The module stopped answering during the write").As("module_lost");
    RequireConnected();
    // The callback reported false: the plan ended without writing everything.
    if (!**finished)
        throw CliError("The write was cut off: the module went away").As("module_lost");
    lastWriteRequests_ = requestsWritten_ - start;
    progress_.Finish();

    // The verifying read, 100 ms after the last request was handed over.
    Pause(kReadStartDelayMs);
    // The captured answers start empty, and capturing_ is switched off on every exit, so nothing
    // outside the verifying read is recorded.
    answers_.clear();
    capturing_ = true;
    try {
        ReadAll(cfg);
    } catch (...) {
        capturing_ = false;
        throw;
    }
    capturing_ = false;

    std::vector<RecordMismatch> out;
    // A record with no captured answer is a mismatch whose read stays empty.
    for (const ExpectedRecord& e : expected) {
        auto it = answers_.find({static_cast<std::uint8_t>(e.writeCode | cmd::kReadBit), e.key});
        RecordMismatch m{e.writeCode, e.key, e.bytes, std::nullopt};
        if (it == answers_.end()) {
            out.push_back(m);
            continue;
        }
        tduomenys got = it->second;
        // The answer is cut or zero-padded to the written length, so extra bytes are not compared
        // and missing ones count as zero.
        got.resize(e.bytes.size(), 0);
        // Mask example: written 12 34 56 78, read 99 34 00 00, mask 0x00FF0000: both words give
        // 0x00340000, so the record matches.
        const bool same = e.compareMask != 0xFFFFFFFFu
                              ? (Word(got) & e.compareMask) == (Word(e.bytes) & e.compareMask)
                              : got == e.bytes;
        if (!same) {
            m.read = got;
            out.push_back(m);
        }
    }
    // Counts every expected record, including those that differed.
    if (compared) *compared = expected.size();
    return out;
}

// The simulated module is unplugged at once, with 2 s for the link to see it; for a real module
// the wait returns at once when it is already gone, and otherwise waits until it is.
void ModuleConnection::WaitForRemoval() {
    if (simulator_) {
        simulator_->unplug();
        WaitFor([this] { return !link_->Connected(); }, 2000);
        return;
    }
    if (!link_->Connected()) return;
    progress_.Note("Unplug " + ModuleName() + " and plug in the next module.");
    WaitFor([this] { return !link_->Connected(); }, -1);
}

// Pre-increment: the first number taken is 1. The shared counter of a batch is used when given,
// else this connection's own.
int ModuleConnection::NextSimulated() {
    return options_.simulatedShared ? ++*options_.simulatedShared : ++simulatedPlugged_;
}

// Returns false once the number passes simulatorModules. The records are cleared so the next
// module starts fresh, and the options' hook runs before the plug.
bool ModuleConnection::PlugNextSimulated() {
    if (!simulator_) return false;
    const int next = NextSimulated();
    if (next > options_.simulatorModules) return false;
    simulator_->clearRecords();
    simulator_->setSerialNumber(SimulatedSerial(next));
    if (options_.onSimulatedModule) options_.onSimulatedModule(*simulator_);
    simulator_->plug();
    return true;
}

// With the real module the port is the HID transport's claimed port, empty when none was claimed.
std::string ModuleConnection::Station() const {
    if (simulator_)
        return options_.stationNumber > 0 ? "simulator " + std::to_string(options_.stationNumber)
                                          : std::string("simulator");
    return hid_ ? hid_->claimedPort() : std::string();
}

// Does nothing without --simulator-state; a failed save is thrown as a file error about that path.
void ModuleConnection::SaveSimulatorState() {
    if (!stateFile_) return;
    std::string error;
    if (!stateFile_->Save(error))
        throw CliError("simulator state " + options_.simulatorState + ": " + error)
            .As("file")
            .About(options_.simulatorState);
}

}  // namespace krd5::cli
