#include "cli/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <set>

#include "config/link_binding.h"
#include "config/module_texts.h"
#include "lang/language.h"
#include "hid/hid_transport.h"
#include "link/command_codes.h"
#include "link/read_all_table.h"
#include "qtlink/qt_link_driver.h"
#include "qtlink/qt_timer_service.h"
#include "sim/module_simulator.h"

namespace krd5::cli {

using namespace std::chrono_literals;

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) {
    g_interrupted = 1;
}

constexpr int kModuleSearchMs = 3000;   // the HID transport scans every 250 ms
constexpr int kReadStartDelayMs = 100;  // read start after connection and after a write
constexpr int kStallMs = 8000;          // no request handed over for this long: the module stopped
constexpr std::size_t kUsbPasswordLength = 16;

std::string SimulatedSerial(int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "KRD5SIM%03d", n);
    return buf;
}

// The read codes the read of every setting asks for with this link's firmware, in table order.
std::set<std::uint8_t> ReadCodesOf(const TKRD2& link) {
    std::size_t count = 0;
    const ReadAllEntry* table = ReadAllTable(count);
    const std::uint8_t last = link.ReadAllLastCode();
    std::set<std::uint8_t> codes;
    for (std::size_t i = 0; i < count; ++i) {
        codes.insert(table[i].code);
        if (table[i].code == last) break;
    }
    return codes;
}

int ExpectedReadCount(const TKRD2& link) {
    std::size_t count = 0;
    const ReadAllEntry* table = ReadAllTable(count);
    const std::uint8_t last = link.ReadAllLastCode();
    int total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += (table[i].highestIndex + 1) * (table[i].highestSub + 1);
        if (table[i].code == last) break;
    }
    return total;
}

std::uint32_t Word(const tduomenys& b) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | (i < b.size() ? b[i] : 0u);
    return v;
}

}  // namespace

void InstallInterruptHandler() {
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool InterruptRequested() {
    return g_interrupted != 0;
}

std::size_t RecordKeyLength(std::uint8_t readCode) {
    std::size_t count = 0;
    const ReadAllEntry* table = ReadAllTable(count);
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].code == readCode)
            return table[i].highestSub > 0 ? 2 : table[i].highestIndex > 0 ? 1 : 0;
    return 0;
}

std::string TraceLine(bool written, const tduomenys& data) {
    std::string line = written ? ">" : "<";
    static const char* digits = "0123456789ABCDEF";
    for (std::uint8_t b : data) {
        line += ' ';
        line += digits[b >> 4];
        line += digits[b & 0x0F];
    }
    return line;
}

std::vector<ExpectedRecord> ExpectedRecords(const config::WritePlan& plan, const TKRD2& link,
                                            std::uint32_t controlWordMask) {
    const std::set<std::uint8_t> reads = ReadCodesOf(link);
    std::vector<ExpectedRecord> out;
    std::map<std::pair<std::uint8_t, tduomenys>, std::size_t> position;
    for (const tduomenys& r : plan.Requests()) {
        if (r.empty()) continue;
        const std::uint8_t c = r[0];
        // The alarm server command has no read; the CPCR read-back is not used.
        if (c >= cmd::kReadBit || c == cmd::kAlarmServerCommand || c == cmd::kWriteCPCR) continue;
        const auto readCode = static_cast<std::uint8_t>(c | cmd::kReadBit);
        if (!reads.count(readCode)) continue;
        std::optional<std::size_t> length = TemplateLength(readCode);
        if (!length) continue;
        std::size_t n = *length;
        if (n == 0 && c == cmd::kWriteUsbPassword) n = kUsbPasswordLength;
        if (n == 0 || r.size() < 1 + n) continue;
        ExpectedRecord e;
        e.writeCode = c;
        e.bytes.assign(r.begin() + 1, r.begin() + 1 + static_cast<std::ptrdiff_t>(n));
        const std::size_t k = RecordKeyLength(readCode);
        e.key.assign(e.bytes.begin(),
                     e.bytes.begin() + static_cast<std::ptrdiff_t>(std::min(k, n)));
        if (c == cmd::kWriteKRD2CR) e.compareMask = controlWordMask;
        auto [it, inserted] = position.emplace(std::make_pair(c, e.key), out.size());
        if (inserted)
            out.push_back(std::move(e));
        else
            out[it->second] = std::move(e);
    }
    return out;
}

ModuleSession::ModuleSession(const Options& options, config::ConfigContext& ctx, Progress& progress)
    : options_(options), ctx_(ctx), progress_(progress) {
    timers_ = std::make_unique<qtlink::QtTimerService>();
    link_ = std::make_unique<TKRD2>(*timers_);
    sequence_ = std::make_unique<config::ModuleSession>(*link_, *timers_, ctx_);
    link_->OnRequestWritten = [this](TKRD2&, const tduomenys&) { ++requestsWritten_; };
    // The verifying read compares what the module answered, as the link took it.
    link_->OnAnswer = [this](TKRD2&, const Answer& answer) {
        if (!capturing_ || answer.code < cmd::kReadBit) return;
        const std::size_t k = RecordKeyLength(answer.code);
        const tduomenys& payload = answer.payload;
        answers_[{answer.code,
                  tduomenys(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(k))}] =
            payload;
    };
    if (options_.trace)
        traceObserver_ = link_->AddTraceObserver([](TKRD2::TraceDirection d,
                                                    const tduomenys& data) {
            if (d == TKRD2::TraceDirection::Recorded) return;
            std::fprintf(stderr, "%s\n", TraceLine(d == TKRD2::TraceDirection::Out, data).c_str());
            std::fflush(stderr);
        });
    ModuleTransport* transport = nullptr;
    if (options_.simulator) {
        simulator_ = std::make_unique<sim::ModuleSimulator>(*timers_);
        simulator_->setFirmware(options_.simulator->firmwareVersion,
                                options_.simulator->firmwareLetter);
        if (options_.simulatorModules > 0)
            simulator_->setSerialNumber(SimulatedSerial(++simulatedPlugged_));
        // A state file that is not there yet is made at the end; one that cannot even be looked
        // at (a folder on its path that may not be searched) is told.
        std::error_code ec;
        const bool stateExists =
            !options_.simulatorState.empty() &&
            std::filesystem::symlink_status(options_.simulatorState, ec).type() !=
                std::filesystem::file_type::not_found;
        if (stateExists && ec)
            throw CliError("simulator state " + options_.simulatorState + ": cannot be read (" +
                           ec.message() + ")");
        if (stateExists) {
            std::string error;
            if (!simulator_->loadStateFile(options_.simulatorState, &error))
                throw CliError("simulator state " + error);
        }
        transport = simulator_.get();
    } else {
        hid_ = std::make_unique<hid::HidTransport>();
        transport = hid_.get();
    }
    driver_ = std::make_unique<qtlink::QtLinkDriver>(*link_, *transport);
    transport->start();
}

ModuleSession::~ModuleSession() {
    sequence_.reset();
    if (traceObserver_) link_->RemoveTraceObserver(traceObserver_);
    link_->OnAnswer = {};
    link_->OnRequestWritten = {};
    link_->SetClosing();
    driver_.reset();
    simulator_.reset();
    hid_.reset();
    link_.reset();
    timers_.reset();
}

bool ModuleSession::WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake;  // wakes the loop now and then, so that signals and time-outs are seen
    wake.start(50);
    while (!done()) {
        if (InterruptRequested()) throw Interrupted{};
        if (timeoutMs >= 0 && clock.elapsed() >= timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void ModuleSession::Pause(int ms) {
    WaitFor([] { return false; }, ms);
}

std::string ModuleSession::ModuleName() const {
    return "module " + (link_->SerialNumber().empty() ? std::string("(no serial number)")
                                                      : link_->SerialNumber());
}

void ModuleSession::RequireConnected() {
    if (!link_->Connected())
        throw CliError("The module went away (unplugged or no longer answering on USB)");
}

void ModuleSession::Connect(bool waitForever, bool needUnlocked) {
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
    if (!link_->Connected()) {
        const std::string e = hidError();
        if (hid_ && hid_->lastProblem() == hid::HidTransport::ClaimProblem::InUse)
            throw CliError(
                "The KRD5 module stayed in use by another program: close that program (the "
                "configurator or another krd5) and run this command again");
        if (!e.empty()) throw CliError(e);
        if (!found || !link_->Connected())
            throw CliError("No KRD5 module found: plug the module in by USB (or use --simulator)");
    }
    // The connection sequence the configurator runs: the PC's hour, 100 ms later the password
    // check, a login for as long as the module asks for its password.
    sequence_->Connected();
    using State = config::ModuleSession::State;
    passwordTried_ = false;
    while (true) {
        WaitFor(
            [this] {
                const State s = sequence_->state();
                return (s != State::Settling && s != State::LoggingIn) || !link_->Connected();
            },
            kStallMs);
        RequireConnected();
        if (sequence_->state() != State::WantsPassword) break;
        sequence_->GivePassword(AskUsbPassword());
    }
    if (sequence_->state() != State::LoggedIn)
        throw CliError("The module stopped answering while logging in");
    passwordAsked_ = sequence_->PasswordAsked();
    lockedOnConnect_ = sequence_->LockedOnConnect() || link_->Locked();
    if (needUnlocked && link_->Locked()) UnlockGprs();
}

namespace {
// A password given in UTF-8 (an option, a file, standard input or the terminal) in the form the
// configurator's Security page stores the same text in the same language: the current language's
// code page. A character the module's password cannot hold is refused by name.
std::string UsbPasswordBytes(const std::string& utf8) {
    const config::TextEntry entry = config::EnterTextUtf8(
        config::TextField::UsbPassword, utf8, Languages().TableOf(kCurrentLanguage));
    if (entry.ok()) return entry.bytes;
    const config::TextRefusal& r = *entry.refusal;
    if (r.reason == config::TextRefusal::Reason::TooLong)
        throw CliError("The USB password is too long: the module keeps at most " +
                       std::to_string(r.limit) + " characters");
    throw CliError("The USB password cannot hold the character " +
                   config::DescribeCharacterUtf8(r.character) +
                   " in the current language's code page (choose the language the password was "
                   "set in with --language)");
}
}  // namespace

std::string ModuleSession::AskUsbPassword() {
    std::string password;
    if (options_.password && !passwordTried_) {
        password = *options_.password;
    } else if (StdinIsTerminal()) {
        if (passwordTried_) progress_.Note("Wrong USB password.");
        std::optional<std::string> typed = AskPassword("USB password of " + ModuleName() + ": ");
        if (!typed) throw CliError("The module asks for its USB password and none was given");
        password = *typed;
    } else if (passwordTried_) {
        throw CliError("Wrong USB password: the module still asks for its password");
    } else {
        throw CliError("The module asks for its USB password: give it with --password");
    }
    passwordTried_ = true;
    return UsbPasswordBytes(password);
}

void ModuleSession::UnlockGprs() {
    if (!options_.password)
        throw CliError(
            "The module's GPRS settings are locked: give their password with --password to unlock "
            "them");
    using State = config::ModuleSession::State;
    sequence_->UnlockGprs(UsbPasswordBytes(*options_.password));
    WaitFor([this] { return sequence_->state() != State::Unlocking || !link_->Connected(); }, -1);
    RequireConnected();
    if (sequence_->state() != State::LoggedIn)
        throw CliError("Module locked: the password did not unlock its GPRS settings");
}

void ModuleSession::ReadAll(config::ModuleConfiguration& cfg) {
    RequireConnected();
    using State = config::ModuleSession::State;
    const int start = requestsWritten_;
    progress_.Begin("Reading settings", ExpectedReadCount(*link_));
    sequence_->StartRead(cfg);
    WaitFor(
        [&] {
            progress_.Step(requestsWritten_ - start);
            return sequence_->state() != State::Reading;
        },
        -1);
    RequireConnected();
    if (sequence_->state() != State::Ready)
        throw CliError("The module stopped answering: the read of every setting failed");
    WaitFor([this] { return link_->QueueIdle() || !link_->Connected(); }, kStallMs);
    progress_.Step(ExpectedReadCount(*link_));
    progress_.Finish();
}

std::vector<RecordMismatch> ModuleSession::WriteAndVerify(const config::WritePlan& plan,
                                                          config::ModuleConfiguration& cfg,
                                                          std::uint32_t controlWordMask,
                                                          std::size_t* compared) {
    RequireConnected();
    ctx_.link = config::FactsOf(*link_);
    const std::vector<ExpectedRecord> expected = ExpectedRecords(plan, *link_, controlWordMask);
    const int start = requestsWritten_;
    progress_.Begin("Writing settings", static_cast<int>(plan.RequestCount()));
    auto finished = std::make_shared<std::optional<bool>>();
    config::ExecutePlan(*link_, plan, config::PausePolicy::Fixed,
                        [finished](bool written) { *finished = written; });
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    int seen = requestsWritten_;
    bool stalled = false;
    WaitFor(
        [&] {
            if (requestsWritten_ != seen) {
                seen = requestsWritten_;
                sinceWrite.restart();
            }
            progress_.Step(requestsWritten_ - start);
            stalled = sinceWrite.elapsed() > kStallMs;
            return finished->has_value() || !link_->Connected() || stalled;
        },
        -1);
    if (stalled && !finished->has_value())
        throw CliError("The module stopped answering during the write");
    RequireConnected();
    if (!**finished) throw CliError("The write was cut off: the module went away");
    progress_.Finish();

    // The verifying read, 100 ms after the last request was handed over.
    Pause(kReadStartDelayMs);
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
    for (const ExpectedRecord& e : expected) {
        auto it = answers_.find({static_cast<std::uint8_t>(e.writeCode | cmd::kReadBit), e.key});
        RecordMismatch m{e.writeCode, e.key, e.bytes, std::nullopt};
        if (it == answers_.end()) {
            out.push_back(m);
            continue;
        }
        tduomenys got = it->second;
        got.resize(e.bytes.size(), 0);
        const bool same = e.compareMask != 0xFFFFFFFFu
                              ? (Word(got) & e.compareMask) == (Word(e.bytes) & e.compareMask)
                              : got == e.bytes;
        if (!same) {
            m.read = got;
            out.push_back(m);
        }
    }
    if (compared) *compared = expected.size();
    return out;
}

void ModuleSession::WaitForRemoval() {
    if (simulator_) {
        simulator_->unplug();
        WaitFor([this] { return !link_->Connected(); }, 2000);
        return;
    }
    if (!link_->Connected()) return;
    progress_.Note("Unplug " + ModuleName() + " and plug in the next module.");
    WaitFor([this] { return !link_->Connected(); }, -1);
}

bool ModuleSession::PlugNextSimulated() {
    if (!simulator_ || simulatedPlugged_ >= options_.simulatorModules) return false;
    simulator_->clearRecords();
    simulator_->setSerialNumber(SimulatedSerial(++simulatedPlugged_));
    simulator_->plug();
    return true;
}

void ModuleSession::SaveSimulatorState() {
    if (!simulator_ || options_.simulatorState.empty()) return;
    std::string error;
    if (!simulator_->saveStateFile(options_.simulatorState, &error))
        throw CliError("simulator state: " + error);
}

}  // namespace krd5::cli
