/*
 * Simulates the module on the far end of the link, answering requests the way the real module
 * would. write() copies each request to a fixed length and hands it to work() after latency_ on
 * the timer service; work() runs the special commands, stores writes through handleWrite(), or
 * answers reads through answerRead(). Every reply leaves through sendReport() and deliver() to the
 * sink, headed by a flag byte built from the sequence, busy, error, monitoring, password and lock
 * state. Requests are taken only once start() and plug() have both happened and announce() has
 * run. Delayed work goes through schedule(), whose ids are kept in pending_ so that stop(), unplug
 * and destruction cancel them. Records never written fall back to factory values, and the store
 * can be saved to and loaded from a text file.
 */
#include "sim/module_simulator.h"

#include <algorithm>
#include <memory>

#include "link/ciphers.h"
#include "link/files.h"
#include "link/secrets.h"
#include "sim/module_records.h"

namespace krd5::sim {
namespace {

// Report layout: flag byte, response code, payload.
constexpr std::size_t kCodeByte = 1;
constexpr std::size_t kPayloadByte = 2;
constexpr std::size_t kPayloadMax = kRequestLength - kPayloadByte;  // 61

// Monitoring report layout: flag byte, status block, fragment sequence and direction,
// fragment length, fragment characters.
constexpr std::size_t kFragmentControlByte = 8;
constexpr std::size_t kFragmentLengthByte = 9;
constexpr std::size_t kFragmentTextByte = 10;
// Longer modem text is split across several monitoring reports by sendMonitoringNow.
constexpr std::size_t kFragmentMax = kRequestLength - kFragmentTextByte;  // 53
// ORed onto the fragment sequence in the control byte to mark text going towards the modem.
constexpr std::uint8_t kFragmentTowardsModem = 0x40;

// Network page layout (payload offsets).
constexpr std::size_t kNetworkPageLength = 30;
constexpr std::size_t kNetworkNameOffset = 2;
constexpr std::size_t kNetworkNameWidth = 20;
constexpr std::size_t kNetworkCodeOffset = 22;
constexpr std::size_t kNetworkCodeWidth = 7;
constexpr std::size_t kNetworkLevelOffset = 29;
// Real levels are masked to 0x3F, so they can never equal this marker.
constexpr std::uint8_t kNetworkScanning = 0x80;
// Pages 0..7 are answered; a request for a higher page gets a plain acknowledgement.
constexpr std::uint8_t kNetworkPages = 8;

// Event-log records: the first 48 bytes travel enciphered.
constexpr std::size_t kLogEncipheredLength = 48;
constexpr std::uint8_t kEventLogModeAll = 2;

constexpr std::size_t kPasswordLength = 16;

// Needs at least four bytes; for example {0x02,0x00,0x00,0x01} gives 0x02000001.
std::uint32_t BigEndian(const tduomenys& b) {
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

// Always four bytes, and storeRecord keeps them only when the kind's length is four.
tduomenys BigEndianBytes(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// A password as compared by the module: trailing blanks and zero bytes do not count.
std::string PasswordText(const tduomenys& bytes, std::size_t from, std::size_t count) {
    std::string s;
    // Bounded by both count and the buffer size, so a short buffer gives a shorter text; "1234"
    // followed by blanks and "1234" followed by zero bytes both compare as "1234".
    for (std::size_t i = from; i < from + count && i < bytes.size(); ++i)
        s.push_back(static_cast<char>(bytes[i]));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

const char kHexDigits[] = "0123456789ABCDEF";

// Upper-case, two digits per byte: {0x0A,0xFF} gives "0AFF".
std::string Hex(const tduomenys& b) {
    std::string s;
    for (auto v : b) {
        s.push_back(kHexDigits[v >> 4]);
        s.push_back(kHexDigits[v & 15]);
    }
    return s;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Any other character makes ParseHex reject the whole text.
    return -1;
}

std::optional<tduomenys> ParseHex(std::string_view text) {
    // An odd digit count is rejected, while an empty text gives an empty byte vector rather than
    // no value.
    if (text.size() % 2 != 0) return std::nullopt;
    tduomenys out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

}  // namespace

ModuleSimulator::ModuleSimulator(TimerService& timers) : timers_(timers) {
    // Digits "150" split into "1" and "50", giving "KRD5 v.1.50m 2".
    setFirmware(150, 'm');
    info_.serialNumber = "KRD5000123";
    info_.releaseNumber = 0x0150;
    networks_ = {
        {2, "LT BITE GSM", "24602", 40}, {1, "OMNITEL LT", "24601", 52}, {1, "TELE2", "24603", 23}};
    // Each inner vector is one raw log record, replayed in this order by startEventLog and
    // enciphered only when sent.
    eventLog_ = {
        {55, 'M', 'o', 'd', 'u', 'l', 'e', ' ', 's', 't', 'a', 'r', 't', 'e', 'd'},
        {38, 1, 0},                            // input 1 violated
        {3, 6, 0, 0, 0x13, 0x00, 0x10, 0x05},  // Contact ID E130 01 005 over the phone line
        {38, 2, 0},                            // input 1 restored
    };
}

ModuleSimulator::~ModuleSimulator() {
    // Stops outstanding timers so that no callback holding this pointer fires after destruction.
    cancelAll();
}

// ----- transport ---------------------------------------------------------------------------

void ModuleSimulator::setSink(Sink* sink) {
    sink_ = sink;
}

void ModuleSimulator::start() {
    if (started_) return;
    started_ = true;
    // Start and plug each check the other, so whichever comes second triggers the announcement;
    // the zero delay lets the sink callbacks run after this call returns.
    if (plugged_) schedule(Duration{0}, [this] { announce(); });
}

void ModuleSimulator::stop() {
    started_ = false;
    // Leaves plugged_ untouched, so a later start() announces again.
    announced_ = false;
    held_.clear();
    cancelAll();
}

bool ModuleSimulator::write(const tduomenys& request) {
    // Returning false means the request was not taken at all; nothing is recorded or answered.
    if (!started_ || !plugged_ || !announced_) return false;
    // unplugAt_ counts accepted writes down: with 3, the third write makes the module vanish
    // instead of handling it. The removal notice is scheduled after goAway(), so its cancelAll()
    // cannot stop it.
    if (unplugAt_ > 0 && --unplugAt_ == 0) {
        goAway();
        schedule(Duration{0}, [this] {
            if (sink_) sink_->moduleRemoved();
        });
        return false;
    }
    // Zero padding or truncation to kRequestLength lets handlers read req[1] and req[2] and slice
    // the record length out of the request without checking its size.
    tduomenys req(kRequestLength, 0);
    std::copy_n(request.begin(), std::min(request.size(), kRequestLength), req.begin());
    requests_.push_back(req);
    if (requestObserver_) requestObserver_(req);
    // While stuck busy, the request is held and a bare busy report is sent after the latency; held
    // requests are handled when setStuckBusy(false) is called.
    if (stuckBusy_) {
        held_.push_back(req);
        schedule(latency_, [this] {
            tduomenys report(kRequestLength, 0);
            report[0] = flagByte(true, false);
            sendReport(report, 1 + repeatCount_);
        });
        return true;
    }
    // The request is captured by value because the timer fires after this call returns.
    schedule(latency_, [this, req] { work(req); });
    return true;
}

// ----- identity ----------------------------------------------------------------------------

void ModuleSimulator::setFirmware(int version, char letter) {
    std::string digits = std::to_string(version);
    std::string product = "KRD5 v." + digits.substr(0, 1) + "." + digits.substr(1);
    // A zero letter leaves the version without a letter.
    if (letter != 0) product.push_back(letter);
    product += " 2";  // hardware revision, after the version
    info_.productName = product;
}

void ModuleSimulator::setProductString(std::string product) {
    info_.productName = std::move(product);
}

// ----- plugging ----------------------------------------------------------------------------

void ModuleSimulator::plug() {
    if (plugged_) return;
    plugged_ = true;
    if (started_) schedule(Duration{0}, [this] { announce(); });
}

void ModuleSimulator::unplug() {
    if (!plugged_) return;
    // Read before goAway() clears it: the sink hears of a removal only for a module it was told
    // arrived, and here it hears at once, unlike the removal on a counted-down write.
    const bool wasAnnounced = announced_;
    goAway();
    if (wasAnnounced && sink_) sink_->moduleRemoved();
}

void ModuleSimulator::goAway() {
    plugged_ = false;
    announced_ = false;
    // goAway() cancels the timer that would end the scan, so the flag is cleared here.
    scanning_ = false;
    held_.clear();
    cancelAll();
}

void ModuleSimulator::announce() {
    if (!plugged_ || !started_) return;
    announced_ = true;
    // Each connection starts unauthenticated, and a wrong password from an earlier connection is
    // forgotten.
    unlocked_ = false;
    wrongPassword_ = false;
    // The module looks at its protection bits when a PC connects: a KRD2CR written during a
    // connection changes what the next connection asks, not this one.
    const std::uint32_t control = krd2cr();
    askPassword_ = (control & kKrd2crPasswordOnConnect) != 0;
    protectSettings_ = (control & kKrd2crSettingsProtected) != 0;
    if (sink_) sink_->moduleArrived(info_);
    // The module's first report after it is claimed is a status report.
    sendMonitoringNow(std::nullopt);
    scheduleMonitoring();
}

// ----- password and lock -------------------------------------------------------------------

void ModuleSimulator::setPassword(std::string_view password) {
    // Blank-padded to 16 bytes and truncated beyond; PasswordText strips the blanks again when
    // comparing.
    tduomenys r(kPasswordLength, ' ');
    for (std::size_t i = 0; i < password.size() && i < kPasswordLength; ++i)
        r[i] = static_cast<std::uint8_t>(password[i]);
    storeRecord(code::kUsbPassword, r);
}

std::uint32_t ModuleSimulator::krd2cr() const {
    return BigEndian(record(code::kKrd2cr));
}

void ModuleSimulator::setPasswordOnConnect(bool on) {
    // Unlike a KRD2CR write over the link, which takes effect only at the next announce, these
    // setters also change the current connection.
    std::uint32_t v = krd2cr();
    v = on ? (v | kKrd2crPasswordOnConnect) : (v & ~kKrd2crPasswordOnConnect);
    storeRecord(code::kKrd2cr, BigEndianBytes(v));
    askPassword_ = on;
}

void ModuleSimulator::setSettingsProtected(bool on) {
    std::uint32_t v = krd2cr();
    v = on ? (v | kKrd2crSettingsProtected) : (v & ~kKrd2crSettingsProtected);
    storeRecord(code::kKrd2cr, BigEndianBytes(v));
    protectSettings_ = on;
}

void ModuleSimulator::setError(bool on) {
    errorKnob_ = on;
}

bool ModuleSimulator::passwordRequired() const {
    return askPassword_ && !unlocked_;
}

bool ModuleSimulator::locked() const {
    // A wrong password locks even when settings protection is off, until a correct password is
    // given.
    return (protectSettings_ && !unlocked_) || wrongPassword_;
}

// ----- faults ------------------------------------------------------------------------------

void ModuleSimulator::setStuckBusy(bool stuck) {
    // Repeating the current state sends no second busy report.
    if (stuck == stuckBusy_) return;
    stuckBusy_ = stuck;
    if (!plugged_ || !announced_) return;
    if (stuck) {
        schedule(Duration{0}, [this] {
            tduomenys report(kRequestLength, 0);
            report[0] = flagByte(true, false);
            // The busy report goes out at once and only once, without the repeat copies.
            deliver(report);
        });
    } else {
        schedule(latency_, [this] {
            // The moved-from vector is cleared to leave it empty; held requests are then handled
            // in arrival order, or an acknowledgement with the busy bit clear is sent when there
            // were none.
            auto held = std::move(held_);
            held_.clear();
            if (held.empty()) sendAcknowledgement();
            for (const auto& r : held) work(r);
        });
    }
}

// ----- request handling --------------------------------------------------------------------

void ModuleSimulator::work(const tduomenys& req) {
    // Each dropped request is acknowledged but has no effect.
    if (dropCount_ > 0) {
        --dropCount_;
        sendAcknowledgement();
        return;
    }
    const std::uint8_t c = req[0];
    // Only unlock, send-hour and end-of-exchange pass while the password is required; anything
    // else is acknowledged and ignored.
    if (passwordRequired() && c != code::kUnlock && c != code::kSendHour &&
        c != code::kEndOfExchange) {
        // Until the password is given the module takes nothing but the password.
        sendAcknowledgement();
        return;
    }
    switch (c) {
        case code::kEndOfExchange:
            sendAcknowledgement();
            return;
        case code::kUnlock: {
            // Request bytes 1..16 are compared with the stored password, trailing blanks and zeros
            // stripped from both. A wrong one sets wrongPassword_ even after an earlier success,
            // and locked() then holds until the correct one is given.
            const std::string given = PasswordText(req, 1, kPasswordLength);
            const std::string stored = PasswordText(record(code::kUsbPassword), 0, kPasswordLength);
            if (given == stored) {
                unlocked_ = true;
                wrongPassword_ = false;
            } else {
                wrongPassword_ = true;
            }
            sendAcknowledgement();
            return;
        }
        case code::kSendHour:
            lastHour_ = req[1];
            sendAcknowledgement();
            return;
        case code::kStartNetworkScan:
            scanning_ = true;
            sendAcknowledgement();
            // For scanDuration_ every network page reports the scanning marker.
            schedule(scanDuration_, [this] { scanning_ = false; });
            return;
        case code::kAlarmServerCommand:
            sendAcknowledgement();
            // Only modes 1 to 3 start the status replay, and the acknowledgement goes first so it
            // precedes the statuses.
            if (req[1] >= 1 && req[1] <= 3) startAlarmServer();
            return;
        case code::kEventLog:
            sendAcknowledgement();
            // Only mode 2 replays the stored log; other modes are just acknowledged.
            if (req[1] == kEventLogModeAll) startEventLog();
            return;
        default:
            break;
    }
    // Codes below the read flag are writes, except the network-name read, which carries no flag. A
    // write is acknowledged even when handleWrite ignores it.
    if (c < kReadFlag && c != code::kNetworkNames) {
        handleWrite(req);
        sendAcknowledgement();
        return;
    }
    // A read with no answer gets a plain acknowledgement with no code byte.
    if (auto payload = answerRead(req)) {
        sendAnswer(c, *payload);
    } else {
        sendAcknowledgement();
    }
}

void ModuleSimulator::handleWrite(const tduomenys& req) {
    const std::uint8_t c = req[0];
    const RecordKind* kind = FindRecordKind(c);
    // Unknown kinds and records only the module fills are dropped silently; work() still
    // acknowledges them.
    if (kind == nullptr || !kind->writable) return;
    tduomenys payload(req.begin() + 1, req.begin() + 1 + kind->length);
    // The key is checked before the lock rules, so an out-of-range index is dropped in any case.
    if (!ValidRecordKey(*kind, payload[0], kind->numbered ? payload[1] : 0)) return;
    if (locked()) {
        if (IsProtectedRecord(c)) return;
        // While locked, a KRD2CR write is taken but keeps both protection bits: with 0x02000001
        // stored, writing 0x00000080 stores 0x02000081.
        if (c == code::kKrd2cr) {
            // The protection bits themselves stay as they are while locked.
            const std::uint32_t keep = kKrd2crPasswordOnConnect | kKrd2crSettingsProtected;
            const std::uint32_t v = (BigEndian(payload) & ~keep) | (krd2cr() & keep);
            payload = BigEndianBytes(v);
        }
    }
    // storeRecord checks the length and the key again before storing.
    storeRecord(c, payload);
}

std::optional<tduomenys> ModuleSimulator::answerRead(const tduomenys& req) const {
    const std::uint8_t c = req[0];
    if (c == code::kNetworkNames) {
        if (req[1] >= kNetworkPages) return std::nullopt;
        return networkPage(req[1]);
    }
    if (c < kReadFlag) return std::nullopt;
    // For example 0x8A reads the record of write code 0x0A, KRD2CR.
    const std::uint8_t wc = c & ~kReadFlag;
    const RecordKind* kind = FindRecordKind(wc);
    if (kind == nullptr) return std::nullopt;
    // Kinds without an index or number read index and number 0, whatever the request holds.
    const std::uint8_t index = kind->indexed ? req[1] : 0;
    const std::uint8_t number = kind->numbered ? req[2] : 0;
    if (!ValidRecordKey(*kind, index, number)) return std::nullopt;
    tduomenys payload = record(wc, index, number);
    switch (wc) {
        case code::kUsbPassword:
            // The password never leaves a module that is still locked.
            if (passwordRequired() || locked()) payload.assign(kPasswordLength, ' ');
            break;
        case code::kSmsBackupPhone: {
            // The module answers the enabled flag, a spare byte, then the 15-digit number.
            tduomenys answer(payload.size() + 1, 0);
            answer[0] = payload[0];
            std::copy(payload.begin() + 1, payload.end(), answer.begin() + 2);
            payload = std::move(answer);
            break;
        }
        case code::kKrd2cr:
            // Bit 7 lies in the last byte and is added only to the answer, so stored and saved
            // records never hold it.
            if (simPinRefused_) payload[3] |= static_cast<std::uint8_t>(kKrd2crSimPinRefused);
            break;
        default:
            break;
    }
    return payload;
}

tduomenys ModuleSimulator::networkPage(std::uint8_t page) const {
    // Byte 0 is the page number, byte 1 the status, then a blank-padded 20-byte name, a
    // zero-padded 7-byte code and the level at byte 29; pages past the list have a blank name and
    // zeros.
    tduomenys p(kNetworkPageLength, 0);
    p[0] = page;
    std::fill_n(p.begin() + kNetworkNameOffset, kNetworkNameWidth, ' ');
    // While scanning, a page holds only its number, a blank name and the marker.
    if (scanning_) {
        p[kNetworkLevelOffset] = kNetworkScanning;
        return p;
    }
    if (page < networks_.size()) {
        const auto& n = networks_[page];
        p[1] = n.status;
        for (std::size_t i = 0; i < n.name.size() && i < kNetworkNameWidth; ++i)
            p[kNetworkNameOffset + i] = static_cast<std::uint8_t>(n.name[i]);
        for (std::size_t i = 0; i < n.code.size() && i < kNetworkCodeWidth; ++i)
            p[kNetworkCodeOffset + i] = static_cast<std::uint8_t>(n.code[i]);
        p[kNetworkLevelOffset] = n.level & 0x3F;
    }
    return p;
}

tduomenys ModuleSimulator::encipheredLogRecord(const tduomenys& record) const {
    // The record is padded or truncated to 61 bytes, the first 48 enciphered with the log key and
    // written back over the head, the rest left plain.
    tduomenys r(kPayloadMax, 0);
    std::copy_n(record.begin(), std::min(record.size(), kPayloadMax), r.begin());
    tduomenys head(r.begin(), r.begin() + kLogEncipheredLength);
    tduomenys enc = AesEncryptBlocks(head, Secrets().logRecordKey);
    std::copy(enc.begin(), enc.end(), r.begin());
    return r;
}

void ModuleSimulator::startEventLog() {
    // Records go out one interval apart, starting one interval after the request; each is
    // enciphered when scheduled, so later changes to eventLog_ do not touch a replay already
    // running.
    Duration at = eventLogInterval_;
    for (const auto& rec : eventLog_) {
        schedule(at, [this, enc = encipheredLogRecord(rec)] { sendAnswer(code::kEventLog, enc); });
        at += eventLogInterval_;
    }
}

void ModuleSimulator::sendLiveLogRecord(const tduomenys& record) {
    // A live record goes out on the next timer turn as a normal event-log answer.
    schedule(Duration{0},
             [this, enc = encipheredLogRecord(record)] { sendAnswer(code::kEventLog, enc); });
}

void ModuleSimulator::startAlarmServer() {
    // Each status goes out as the payload {0, 0, status}, one per interval, starting one interval
    // after the command.
    Duration at = alarmServerInterval_;
    for (auto status : alarmServerStatuses_) {
        schedule(at, [this, status] {
            sendAnswer(code::kAlarmServerStatus, tduomenys{0, 0, status});
        });
        at += alarmServerInterval_;
    }
}

// ----- reports -----------------------------------------------------------------------------

std::uint8_t ModuleSimulator::flagByte(bool busy, bool monitoring) const {
    // The sequence fills the masked low bits; the other bits reflect the state when the report is
    // built, not when the request arrived.
    std::uint8_t f = sequence_ & kSequenceMask;
    if (busy) f |= kFlagBusy;
    if (error()) f |= kFlagError;
    if (monitoring) f |= kFlagMonitoring;
    if (passwordRequired()) f |= kFlagPasswordRequired;
    if (locked()) f |= kFlagLocked;
    return f;
}

void ModuleSimulator::sendAnswer(std::uint8_t c, const tduomenys& payload) {
    // Only answers advance the sequence; acknowledgements and busy reports carry the current
    // value, and repeated copies of one answer share theirs.
    sequence_ = (sequence_ + 1) & kSequenceMask;
    tduomenys report(kRequestLength, 0);
    report[0] = flagByte(false, false);
    report[kCodeByte] = c;
    std::copy_n(payload.begin(), std::min(payload.size(), kPayloadMax),
                report.begin() + kPayloadByte);
    // The report is sent 1 + repeatCount_ times, identical.
    sendReport(report, 1 + repeatCount_);
}

void ModuleSimulator::sendAcknowledgement() {
    tduomenys report(kRequestLength, 0);
    report[0] = flagByte(false, false);
    sendReport(report, 1 + repeatCount_);
}

void ModuleSimulator::sendReport(tduomenys report, int copies) {
    for (int i = 0; i < copies; ++i) deliver(report);
}

void ModuleSimulator::deliver(const tduomenys& report) {
    if (!plugged_ || !announced_ || sink_ == nullptr) return;
    // A reportLength_ shorter than the built report cuts it, while a longer one leaves it at
    // kRequestLength.
    if (report.size() > reportLength_) {
        sink_->reportArrived(
            tduomenys(report.begin(), report.begin() + static_cast<std::ptrdiff_t>(reportLength_)));
    } else {
        sink_->reportArrived(report);
    }
}

void ModuleSimulator::sendMonitoringNow(const std::optional<ModemFragment>& fragment) {
    // The flag byte carries the monitoring bit, statusBlock_ is copied from byte 1, then the
    // control byte, the text length and the text follow.
    auto build = [this](std::uint8_t control, std::string_view text) {
        tduomenys report(kRequestLength, 0);
        report[0] = flagByte(false, true);
        std::copy(statusBlock_.begin(), statusBlock_.end(), report.begin() + 1);
        report[kFragmentControlByte] = control;
        report[kFragmentLengthByte] = static_cast<std::uint8_t>(text.size());
        std::copy(text.begin(), text.end(), report.begin() + kFragmentTextByte);
        deliver(report);
    };
    // With no text, one report goes out with the fragment sequence unchanged and length 0.
    if (!fragment || fragment->text.empty()) {
        build(fragmentSequence_, {});
        return;
    }
    std::string_view text = fragment->text;
    // Text is split into pieces of at most 53 characters, each with the next sequence: 120
    // characters go out as 53, 53 and 14 under s+1, s+2 and s+3.
    while (!text.empty()) {
        const std::size_t n = std::min(text.size(), kFragmentMax);
        fragmentSequence_ = (fragmentSequence_ + 1) & kSequenceMask;
        build(static_cast<std::uint8_t>(fragmentSequence_ |
                                        (fragment->towardsModem ? kFragmentTowardsModem : 0)),
              text.substr(0, n));
        text.remove_prefix(n);
    }
}

void ModuleSimulator::sendMonitoringReport(const std::optional<ModemFragment>& fragment) {
    // The fragment is copied into the callback, so the caller's value may go away.
    schedule(Duration{0}, [this, fragment] { sendMonitoringNow(fragment); });
}

void ModuleSimulator::setMonitoringPeriod(Duration period) {
    monitoringPeriod_ = period;
    // The new generation makes any chain scheduled under the old period end at its next firing; a
    // zero or negative period leaves no chain running.
    ++monitoringGeneration_;
    scheduleMonitoring();
}

void ModuleSimulator::scheduleMonitoring() {
    if (monitoringPeriod_.count() <= 0 || !plugged_ || !announced_) return;
    const auto generation = monitoringGeneration_;
    schedule(monitoringPeriod_, [this, generation] {
        // A stale chain stops here without sending and without scheduling again.
        if (generation != monitoringGeneration_) return;
        sendMonitoringNow(std::nullopt);
        scheduleMonitoring();
    });
}

// ----- timers ------------------------------------------------------------------------------

void ModuleSimulator::schedule(Duration delay, std::function<void()> fire) {
    // The id is known only after startTimer returns, yet the callback needs it, so it is shared
    // through the heap. Erasing it before fire() means fire() may schedule new timers or call
    // cancelAll().
    auto id = std::make_shared<TimerService::TimerId>(0);
    *id = timers_.startTimer(delay, [this, id, fire = std::move(fire)] {
        pending_.erase(*id);
        fire();
    });
    pending_.insert(*id);
}

void ModuleSimulator::cancelAll() {
    // Moved out first, so the set being looped over cannot change during stopTimer calls.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto id : pending) timers_.stopTimer(id);
}

// ----- stored records ----------------------------------------------------------------------

std::optional<tduomenys> ModuleSimulator::storedRecord(std::uint8_t writeCode, std::uint8_t index,
                                                       std::uint8_t number) const {
    const RecordKind* kind = FindRecordKind(writeCode);
    if (kind == nullptr) return std::nullopt;
    // Index and number count only for kinds that have them, matching the key storeRecord builds.
    auto it = records_.find({writeCode, kind->indexed ? index : 0, kind->numbered ? number : 0});
    if (it == records_.end()) return std::nullopt;
    return it->second;
}

tduomenys ModuleSimulator::record(std::uint8_t writeCode, std::uint8_t index,
                                  std::uint8_t number) const {
    if (auto stored = storedRecord(writeCode, index, number)) return *stored;
    const RecordKind* kind = FindRecordKind(writeCode);
    // An unknown code gives an empty vector.
    if (kind == nullptr) return {};
    return FactoryRecord(*kind, kind->indexed ? index : 0, kind->numbered ? number : 0);
}

bool ModuleSimulator::storeRecord(std::uint8_t writeCode, const tduomenys& payload) {
    const RecordKind* kind = FindRecordKind(writeCode);
    // The payload must match the kind's length exactly; the key is taken from payload bytes 0 and
    // 1.
    if (kind == nullptr || payload.size() != kind->length) return false;
    const std::uint8_t index = kind->indexed ? payload[0] : 0;
    const std::uint8_t number = kind->numbered ? payload[1] : 0;
    if (!ValidRecordKey(*kind, index, number)) return false;
    records_[{writeCode, index, number}] = payload;
    return true;
}

// One line per record in key order: two hex digits of write code, a blank, the hex payload, which
// already holds index and number. KRD2CR {0,0,0,1} is written as "0A 00000001".
std::string ModuleSimulator::saveRecords() const {
    std::string out(kStateHeader);
    out += '\n';
    for (const auto& [key, payload] : records_) {
        const std::uint8_t c = std::get<0>(key);
        out.push_back(kHexDigits[c >> 4]);
        out.push_back(kHexDigits[c & 15]);
        out += ' ';
        out += Hex(payload);
        out += '\n';
    }
    return out;
}

bool ModuleSimulator::loadRecords(std::string_view text, std::string* error) {
    auto fail = [error](int line, const std::string& what) {
        if (error) *error = "line " + std::to_string(line) + ": " + what;
        return false;
    };
    // Parsing into a never-started scratch simulator leaves this one's records untouched when a
    // line fails.
    ModuleSimulator scratch(timers_);
    scratch.records_.clear();
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    bool header = false;
    while (std::getline(in, line)) {
        ++number;
        // CRLF endings are tolerated; blank and '#' lines are skipped both before and after the
        // header.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (!header) {
            if (line != kStateHeader) return fail(number, "not a module simulator state");
            header = true;
            continue;
        }
        const auto space = line.find(' ');
        // The code must be exactly two characters, followed by the blank at position 2.
        if (space != 2) return fail(number, "expected a two-digit code, a blank and the record");
        auto c = ParseHex(std::string_view(line).substr(0, 2));
        auto payload = ParseHex(std::string_view(line).substr(3));
        if (!c || !payload) return fail(number, "not hexadecimal");
        // storeRecord checks kind, length and key; a later line with the same key replaces an
        // earlier one.
        if (!scratch.storeRecord((*c)[0], *payload))
            return fail(number, "not a record of the module");
    }
    // A file of only blanks and comments fails, reported at the last line counted.
    if (!header) return fail(number, "not a module simulator state");
    // The store is replaced whole, not merged; askPassword_ and protectSettings_ follow the new
    // KRD2CR only at the next announce.
    records_ = std::move(scratch.records_);
    return true;
}

bool ModuleSimulator::saveStateFile(const std::filesystem::path& file, std::string* error) const {
    // The records hold the module's passwords, PINs and keys: a new file is the owner's only.
    if (const SaveResult written = ReplaceFileBytes(file, saveRecords(), NewFileAccess::Private);
        !written) {
        if (error) *error = file.string() + ": " + SaveErrorText(written);
        return false;
    }
    return true;
}

bool ModuleSimulator::loadStateFile(const std::filesystem::path& file, std::string* error) {
    // Reading is bounded by kSimulatorStateFileLimit, and every error is prefixed with the file
    // path.
    FileBytes read = ReadFileBytes(file, kSimulatorStateFileLimit);
    if (!read) {
        if (error)
            *error = "cannot read " + file.string() + " (" +
                     FileErrorText(read.error, kSimulatorStateFileLimit) + ")";
        return false;
    }
    std::string message;
    if (!loadRecords(std::string(read.bytes.begin(), read.bytes.end()), &message)) {
        if (error) *error = file.string() + ": " + message;
        return false;
    }
    return true;
}

}  // namespace krd5::sim
