/*
 * Turns driver inputs into serialized steps: RunSerialized runs one input, timer firing or outside
 * pump to completion before the next starts. Each report updates the status flags, feeds the
 * monitoring events, and reaches ParseResponse only when its sequence bits change. Outgoing
 * requests and pauses wait in queue_, which PumpNow drains one write at a time, holding back while
 * busy, during the pacing period after a write, and while a pause runs. While template recording
 * is on, requests are appended to recording_ instead of being queued. FirmwareAtLeast gates
 * features on the version and letter parsed from the product name.
 */
#include "link/tkrd2.h"

#include "link/requests.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace krd5 {

namespace {

// The header record of a recording: [length - 1][marker] and the text that names the
// recording's origin (a tab between the version and "P:1").
inline constexpr std::uint8_t kRecordingHeaderMarker = 0xFE;
inline constexpr char kRecordingHeaderText[] = "L:KRD5 v9.99\tP:1";

// ParseFirmware keeps at most kFirmwareMaxDigits digits after the mark; with none it uses
// kFirmwareDefaultVersion, the same value as FirmwareId's default.
inline constexpr char kFirmwareMark[] = "v.";
inline constexpr int kFirmwareMaxDigits = 4;
inline constexpr int kFirmwareDefaultVersion = 100;

// Four upper-case hex digits, zero-padded: 0x1A2 gives "01A2". The buffer holds the four digits
// and the terminator.
std::string HexWord(std::uint16_t v) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
    return buf;
}

// Zero-fills a short request and cuts a long one, so every write and every recorded request is
// kRequestLength bytes.
tduomenys NormalizedRequest(const tduomenys& request) {
    tduomenys r = request;
    r.resize(kRequestLength, 0);
    return r;
}

}  // namespace

// For a text of n characters the record is n + 2 bytes: [n - 1][marker][text], without the
// terminator.
tduomenys TemplateRecordingHeader() {
    const std::string text = kRecordingHeaderText;
    tduomenys out(2 + text.size(), 0);
    out[0] = static_cast<std::uint8_t>(text.size() - 1);
    out[1] = kRecordingHeaderMarker;
    for (std::size_t i = 0; i < text.size(); ++i) out[2 + i] = static_cast<std::uint8_t>(text[i]);
    return out;
}

// Digits are gathered anywhere after the mark, even when other characters separate them. The
// letter is the first lower-case letter after the mark. Example: "X v.12b)" examines '1', '2' and
// 'b' but not ')', giving version 12 and letter "b".
FirmwareId ParseFirmware(const std::string& productName) {
    FirmwareId id;
    const std::size_t mark = productName.find(kFirmwareMark);
    // Without the mark the FirmwareId defaults stand: version 100, no letter.
    if (mark == std::string::npos || productName.empty()) return id;
    // The last character of the product name is never examined.
    const std::size_t limit = productName.size() - 1;
    int value = 0;
    int digits = 0;
    for (std::size_t i = mark + 2; i < limit; ++i) {
        const char c = productName[i];
        if (c >= '0' && c <= '9' && digits < kFirmwareMaxDigits) {
            value = value * 10 + (c - '0');
            ++digits;
        }
        if (c >= 'a' && c <= 'z' && id.letter.empty()) id.letter = std::string(1, c);
    }
    id.version = digits > 0 ? value : kFirmwareDefaultVersion;
    return id;
}

// ---- Timer ----

void TKRD2::Timer::Start(Duration period, std::function<void()> fire) {
    // Stopping first keeps one Timer from owning two service timers. The lambda clears id_ before
    // fire, so Running() is false inside the callback and fire may restart this same Timer.
    Stop();
    id_ = service_.startTimer(period, [this, fire = std::move(fire)] {
        id_ = 0;
        fire();
    });
}

// Id 0 means not running; it is never passed to the service.
void TKRD2::Timer::Stop() {
    if (id_ != 0) service_.stopTimer(id_);
    id_ = 0;
}

// ---- Construction ----

TKRD2::TKRD2(TimerService& timers)
    : timers_(timers),
      pacingTimer_(timers, kPacingPeriod),
      pauseTimer_(timers, Duration{0}),
      readFailureTimer_(timers, kReadFailurePeriod),
      resendTimer_(timers, kResendPeriod),
      firstAnswerTimer_(timers, kFirstAnswerPeriod) {}

TKRD2::~TKRD2() = default;

void TKRD2::SetWriter(Writer writer) {
    writer_ = std::move(writer);
}
TKRD2::ObserverId TKRD2::AddTraceObserver(Trace trace) {
    // Ids start at 1 and are never reused, so removing an old id cannot remove a newer observer.
    traceObservers_.emplace_back(++lastObserver_, std::move(trace));
    return lastObserver_;
}

void TKRD2::RemoveTraceObserver(ObserverId id) {
    std::erase_if(traceObservers_, [id](const auto& o) { return o.first == id; });
}

void TKRD2::TraceData(TraceDirection dir, const tduomenys& data) {
    if (traceObservers_.empty()) return;
    // An observer may remove itself (or another) while being told.
    const auto observers = traceObservers_;
    // Because the copy is taken first, an observer removed during this loop still receives the
    // current data.
    for (const auto& [id, trace] : observers)
        if (trace) trace(dir, data);
}

// A nested call only appends its step. The outermost call drains inputs_ in FIFO order, including
// steps queued by the steps themselves. Because exceptions are caught, running_ is always reset
// after the drain.
void TKRD2::RunSerialized(std::function<void()> step) {
    inputs_.push_back(std::move(step));
    if (running_) return;
    running_ = true;
    while (!inputs_.empty()) {
        auto next = std::move(inputs_.front());
        inputs_.pop_front();
        try {
            next();
        } catch (...) {
            // Errors inside event handlers end the handling of that input silently.
        }
    }
    running_ = false;
}

// ---- Driver inputs ----

void TKRD2::DeviceClaimed(const ModuleDeviceInfo& info) {
    // info is captured by value because the step may run after this call returns.
    RunSerialized([this, info] { DoConnected(info); });
}

void TKRD2::DeviceRemoved() {
    RunSerialized([this] { DoDisconnected(); });
}

void TKRD2::ReportArrived(const tduomenys& data) {
    RunSerialized([this, data] { HandleReport(data); });
}

// Not serialized: queued completions are called with false right away, and Send and Delay refuse
// from now on.
void TKRD2::SetClosing() {
    closing_ = true;
    DropQueue();
}

void TKRD2::DoConnected(const ModuleDeviceInfo& info) {
    connected_ = true;
    // The first report after connecting only sets lastSequence_; it is not parsed as an answer.
    skipNextReport_ = true;
    serialNumber_ = info.serialNumber;
    releaseNumber_ = HexWord(info.releaseNumber);
    productName_ = info.productName;
    firmware_ = ParseFirmware(productName_);
    if (OnConnect) OnConnect(*this);
    Pump();
}

void TKRD2::DoDisconnected() {
    connected_ = false;
    monitoring_ = false;
    error_ = false;
    busy_ = false;
    serialNumber_.clear();
    releaseNumber_.clear();
    productName_.clear();
    // Nothing queued for the module that went away may reach the next one.
    DropQueue();
    if (OnDisconnect) OnDisconnect(*this);
}

// Answers are parsed only when the sequence bits change. With lastSequence_ at 1, flags 0x81 give
// s = 1 and are skipped as a repeat, while 0x82 gives s = 2 and is parsed. The busy bit is 0x80.
void TKRD2::HandleReport(const tduomenys& data) {
    TraceData(TraceDirection::In, data);
    // A short report is read as if zero-filled: nothing past its end is ever read.
    tduomenys p = data;
    if (p.size() < kRequestLength) p.resize(kRequestLength, 0);
    const std::uint8_t flags = p[kReportFlagByte];
    busy_ = (flags & flagbits::kBusy) != 0;
    error_ = (flags & flagbits::kError) != 0;
    monitoring_ = (flags & flagbits::kMonitoring) != 0;
    passwordRequired_ = (flags & flagbits::kPasswordRequired) != 0;
    locked_ = (flags & flagbits::kLocked) != 0;
    try {
        if (p[kReportCodeByte] != kEventLogCode && monitoring_) DoMonitoringReport(p);
        const int s = flags & flagbits::kSequenceMask;
        if (s != lastSequence_) {
            lastSequence_ = s;
            if (!skipNextReport_) ParseResponse(p);
        }
        skipNextReport_ = false;
    } catch (...) {
        // The rest of this report's handling is skipped without a message.
    }
    Pump();  // the busy bit may have cleared
}

void TKRD2::DoMonitoringReport(const tduomenys& p) {
    if (OnState) {
        // After the padding in HandleReport, p holds at least kRequestLength bytes, so the first
        // eight are always there.
        tduomenys state(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(kStateBlockLength));
        OnState(*this, state);
    }
    if (OnUsart) {
        const int u = p[kUsartSequenceByte] & flagbits::kSequenceMask;
        const std::size_t n = p[kUsartLengthByte];
        // The fragment keeps its header. For n = 5 it is bytes 0..14: ten header bytes and five
        // data bytes. A repeated sequence or a zero length sends nothing.
        if (u != lastUsartSequence_ && n > 0) {
            lastUsartSequence_ = u;
            // The fragment length comes from the module: never read past the report.
            const std::size_t end = std::min(p.size(), kUsartHeaderLength + n);
            tduomenys fragment(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(end));
            OnUsart(*this, fragment);
        }
    }
}

// Unlike HandleReport, this parses with no trace, no flag update and no sequence check.
bool TKRD2::DoResponseReport(const tduomenys& report) {
    tduomenys p = report;
    if (p.size() < kRequestLength) p.resize(kRequestLength, 0);
    try {
        ParseResponse(p);
        return true;
    } catch (...) {
        return false;
    }
}

bool TKRD2::FeedSyntheticReport(std::uint8_t code, const tduomenys& payload) {
    tduomenys p(kRequestLength, 0);
    p[kReportCodeByte] = code;
    CopyBytesRange(p, payload, kReportPayloadByte, payload.size(), 0);
    return DoResponseReport(p);
}

// ---- Sending ----

TKRD2::Ticket TKRD2::Send(const tduomenys& request, Completion done) {
    const tduomenys r = NormalizedRequest(request);
    // Recording is checked before the connection, so a template can be recorded with no module
    // attached.
    if (templateFlag_) {
        RecordRequest(r);
        return 0;
    }
    if (!connected_ || closing_) return 0;
    QueueItem item;
    item.request = r;
    item.done = std::move(done);
    return Enqueue(std::move(item));
}

TKRD2::Ticket TKRD2::SendRequest(std::uint8_t code, std::uint8_t index, std::uint8_t sub,
                                 Completion done) {
    // The request is noted, and an undescribed code reported, even when nothing can be sent.
    NoteRequest(code, index, sub, true);
    if (!CanSend()) return 0;
    return Send(request::Read(code, index, sub), std::move(done));
}

void TKRD2::NoteRequest(std::uint8_t code, std::uint8_t index, std::uint8_t sub,
                        bool reportUndescribed) {
    lastCode_ = code;
    lastIndex_ = index;
    lastSub_ = sub;
    // A code with no template length is reported as two hex digits; for example 0x9F is reported
    // as "9F".
    if (reportUndescribed && !TemplateLength(code) && USBCommandNotDescribedEvent) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(code));
        USBCommandNotDescribedEvent(*this, hex);
    }
}

TKRD2::Ticket TKRD2::Delay(int milliseconds, Completion done) {
    if (templateFlag_ || closing_) return 0;
    QueueItem item;
    item.pause = true;
    // A negative delay becomes zero.
    item.pauseLength = std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    item.done = std::move(done);
    return Enqueue(std::move(item));
}

TKRD2::Ticket TKRD2::Enqueue(QueueItem item) {
    // Tickets start at 1. Pump may write the item at once, so the returned ticket can already have
    // left the queue, and WhenWritten then returns false.
    item.ticket = ++lastTicket_;
    const Ticket t = item.ticket;
    queue_.push_back(std::move(item));
    Pump();
    return t;
}

bool TKRD2::WhenWritten(Ticket ticket, Completion done) {
    for (auto& item : queue_)
        if (item.ticket == ticket) {
            if (!item.done) {
                item.done = std::move(done);
            } else {
                // Both completions get the same result, the earlier one first.
                item.done = [first = std::move(item.done), second = std::move(done)](bool written) {
                    first(written);
                    second(written);
                };
            }
            return true;
        }
    return false;
}

void TKRD2::Pump() {
    if (running_) {
        PumpNow();
        return;
    }
    // Called from outside any input (a page sending on its own): run as one serialized step,
    // so that a transport answering from inside write() is handled after the write.
    RunSerialized([this] { PumpNow(); });
}

// pumping_ stops re-entry when a writer or completion calls Send. Items queued that way are picked
// up by the loop already running. A pause at the head is honored even while disconnected; requests
// behind it are failed only once it ends.
void TKRD2::PumpNow() {
    if (pumping_) return;
    pumping_ = true;
    while (!queue_.empty() && !pacing_ && !pausing_) {
        QueueItem& head = queue_.front();
        if (closing_) break;
        if (head.pause) {
            pausing_ = true;
            pauseTimer_.Start(head.pauseLength,
                              [this] { RunSerialized([this] { PauseFired(); }); });
            break;
        }
        if (!connected_) {
            QueueItem item = std::move(head);
            queue_.pop_front();
            if (item.done) item.done(false);
            continue;
        }
        if (busy_) break;
        QueueItem item = std::move(head);
        queue_.pop_front();
        busy_ = true;  // cleared again by the next report whose bit 7 is clear
        TraceData(TraceDirection::Out, item.request);
        // A missing or refusing writer still sets busy_ and starts pacing, exactly like a good
        // write.
        const bool ok = writer_ ? writer_(item.request) : false;
        pacing_ = true;
        // pacingEnds_ only feeds PacingLeft; the timer is what ends pacing.
        pacingEnds_ = timers_.now() + kPacingPeriod;
        pacingTimer_.Start([this] { RunSerialized([this] { PacingFired(); }); });
        if (ok) {
            // Only a write the writer accepted restarts the walk timers. The first-answer timer
            // restarts only if it is still running.
            if (item.restartsWalkTimers && reading_) {
                RestartWalkTimers();
                if (item.restartsFirstAnswer && firstAnswerTimer_.Running())
                    firstAnswerTimer_.Start(
                        [this] { RunSerialized([this] { FirstAnswerFired(); }); });
            }
            if (OnRequestWritten) OnRequestWritten(*this, item.request);
        }
        if (item.done) item.done(ok);
    }
    pumping_ = false;
}

Duration TKRD2::PacingLeft() const {
    if (!pacing_) return Duration{0};
    // Clamped at zero: with the end at 10 ms and now at 12 ms, the result is 0.
    return std::max(Duration{0}, pacingEnds_ - timers_.now());
}

void TKRD2::PacingFired() {
    pacing_ = false;
    PumpNow();
}

void TKRD2::PauseFired() {
    pausing_ = false;
    // The check guards against DropQueue having already emptied the queue before this firing ran.
    if (!queue_.empty() && queue_.front().pause) {
        QueueItem item = std::move(queue_.front());
        queue_.pop_front();
        if (item.done) item.done(true);
    }
    PumpNow();
}

void TKRD2::DropQueue() {
    pacingTimer_.Stop();
    pauseTimer_.Stop();
    pacing_ = false;
    pausing_ = false;
    // Swapping first means completions that queue new items add them to the fresh queue, not to
    // the list being iterated. busy_ is left as it is.
    std::deque<QueueItem> dropped;
    dropped.swap(queue_);
    for (auto& item : dropped)
        if (item.done) item.done(false);
}

// ---- Template recording ----

void TKRD2::BeginTemplateRecording() {
    recording_ = TemplateRecordingHeader();
    templateFlag_ = true;
}

// The recording is cleared here, so GetTemplateRecording must be called before this.
void TKRD2::EndTemplateRecording() {
    templateFlag_ = false;
    recording_.clear();
}

void TKRD2::RecordRequest(const tduomenys& request) {
    // Setting bit 7 turns a write code into its read code: 0x05 gives 0x85. request[0] always
    // exists because Send normalizes the length.
    const std::uint8_t code = static_cast<std::uint8_t>(request[0] | 0x80);
    const auto n = TemplateLength(code);
    if (!n || *n == 0) return;
    // [n - 1][read code][request bytes 1..n]: exactly the module's answer to the matching read.
    tduomenys record(2 + *n, 0);
    record[0] = static_cast<std::uint8_t>(*n - 1);
    record[1] = code;
    CopyBytesRange(record, request, 2, *n, 1);
    recording_.reserve(recording_.size() + record.size());
    for (std::uint8_t b : record) recording_.push_back(b);
    TraceData(TraceDirection::Recorded, record);
}

// ---- Firmware ----

bool TKRD2::FirmwareAtLeast(int version, const std::string& letter) const {
    // While recording or disconnected every feature counts as available. With firmware 12 "b":
    // (12, "a") and (12, "") are true, (13) is false. An empty firmware letter compares below any
    // letter.
    if (templateFlag_) return true;
    if (!connected_) return true;
    if (letter.empty()) return firmware_.version >= version;
    if (firmware_.version > version) return true;
    if (firmware_.version < version) return false;
    return firmware_.letter.compare(letter) >= 0;
}

}  // namespace krd5
