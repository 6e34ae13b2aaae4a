// The read-all walk: every answer sends the read of the next record, through the command
// table's walked rows, up to the last one the firmware reads. Three timers watch the walk.

#include <cstdio>
#include <span>

#include "link/command_codes.h"
#include "link/command_table.h"
#include "link/requests.h"
#include "link/tkrd2.h"

namespace krd5 {

namespace {

// The module needs a moment after each output setting before the next read.
inline constexpr int kAfterOutputSettingPauseMs = 1;

}  // namespace

// The walk's rows, in order; the position of a code among them (past the end: none).
std::span<const CommandFacts* const> Walk() {
    return WalkOrder();
}
std::size_t WalkPosition(std::uint8_t code) {
    const auto walk = Walk();
    std::size_t pos = 0;
    while (pos < walk.size() && walk[pos]->code != code) ++pos;
    return pos;
}

bool TKRD2::Walks(const CommandFacts& row) const {
    return row.walk.sinceVersion == 0 ||
           FirmwareAtLeast(row.walk.sinceVersion, row.walk.sinceLetter);
}

std::uint8_t TKRD2::ReadAllLastCode() const {
    std::uint8_t last = 0;
    for (const CommandFacts* row : Walk()) {
        if (!Walks(*row)) break;
        last = row->code;
    }
    return last;
}

std::size_t TKRD2::ReadAllRequestCount() const {
    std::size_t count = 0;
    for (const CommandFacts* row : Walk()) {
        if (!Walks(*row)) break;
        count += row->walk.Requests();
    }
    return count;
}

bool TKRD2::CountWalkRequest(std::uint8_t code, std::uint8_t index, std::uint8_t sub) {
    if (walkGaveUp_) return false;
    ++walkRequests_;
    const std::size_t pos = WalkPosition(code);
    const std::uint32_t order = static_cast<std::uint32_t>(pos << 16 | index << 8 | sub);
    if (order > walkFurthest_ || walkRecords_ == 0) ++walkRecords_;
    if (order > walkFurthest_) {
        walkFurthest_ = order;
        walkFurthestAt_ = walkRequests_;
    }
    const std::size_t table = ReadAllRequestCount();
    const bool stalled =
        walkRequests_ > kWalkRequestAllowance * table && walkRequests_ - walkFurthestAt_ > table;
    if (!stalled && walkRequests_ <= kWalkRequestCeiling * table) return true;
    // Answers that never move the walk on (their index bytes lost) would ask for the same
    // record for ever: the walk ends the way a silent module ends it.
    walkGaveUp_ = true;
    readFailed_ = true;
    readFailureTimer_.Stop();
    resendTimer_.Stop();
    firstAnswerTimer_.Stop();
    return false;
}

void TKRD2::RestartWalkTimers() {
    readFailureTimer_.Start([this] { RunSerialized([this] { ReadFailureFired(); }); });
    resendTimer_.Start([this] { RunSerialized([this] { ResendFired(); }); });
}

void TKRD2::StartReadAll() {
    readFailed_ = false;
    reading_ = true;
    walkRequests_ = 0;
    walkFurthest_ = 0;
    walkFurthestAt_ = 0;
    walkRecords_ = 0;
    walkGaveUp_ = false;
    RestartWalkTimers();
    firstAnswerCount_ = 0;
    firstAnswerTimer_.Start([this] { RunSerialized([this] { FirstAnswerFired(); }); });
    // Recorded as the last request, so that a resend before the first answer repeats this read.
    SendWalkRequest(cmd::kReadConnectionString1, 0, 0, true);
}

TKRD2::Ticket TKRD2::SendWalkRequest(std::uint8_t code, std::uint8_t index, std::uint8_t sub,
                                     bool first) {
    if (!CountWalkRequest(code, index, sub)) return 0;
    NoteRequest(code, index, sub, !first);
    if (!CanSend()) return 0;
    const tduomenys r = request::Read(code, index, sub);
    if (templateFlag_) {
        RecordRequest(r);
        return 0;
    }
    if (!connected_ || closing_) return 0;
    QueueItem item;
    item.request = r;
    item.restartsWalkTimers = true;
    item.restartsFirstAnswer = first;
    return Enqueue(std::move(item));
}

void TKRD2::StepReadAll(std::uint8_t code, std::uint8_t index, std::uint8_t sub) {
    const auto walk = Walk();
    const std::size_t pos = WalkPosition(code);
    if (pos == walk.size()) {
        reading_ = false;
        readFailed_ = true;
        return;
    }
    if (!reading_ || walkGaveUp_) return;
    const CommandFacts& row = *walk[pos];

    if (code == cmd::kReadOutputSetting) Delay(kAfterOutputSettingPauseMs);

    const int nextSub = sub + 1;
    if (nextSub <= row.walk.HighestSubOf(index)) {
        RestartWalkTimers();
        SendWalkRequest(code, index, static_cast<std::uint8_t>(nextSub), false);
        return;
    }
    const int nextIndex = index + 1;
    if (nextIndex <= row.walk.highestIndex) {
        RestartWalkTimers();
        SendWalkRequest(code, static_cast<std::uint8_t>(nextIndex), 0, false);
        return;
    }
    // The walk ends after the last record this firmware reads.
    const std::size_t following = pos + 1;
    if (following >= walk.size() || !Walks(*walk[following])) {
        reading_ = false;
        readFailed_ = false;
        readFailureTimer_.Stop();
        resendTimer_.Stop();
        // A first-answer timer still running would re-arm the watch of a finished walk.
        firstAnswerTimer_.Stop();
        EndOfExchange();
        return;
    }
    const CommandFacts& next = *walk[following];
    RestartWalkTimers();
    SendWalkRequest(next.code, next.walk.firstIndex, 0, false);
}

void TKRD2::ReadFailureFired() {
    // Reading stays set: the configurator sees both flags and reports the failure.
    readFailed_ = true;
}

void TKRD2::ResendFired() {
    if (!reading_ || walkGaveUp_ || lastCode_ == 0) return;
    // A request still waiting in the queue has not been lost; sending it twice gains nothing.
    for (const auto& item : queue_)
        if (!item.pause && item.request[0] == lastCode_ && item.request[1] == lastIndex_ &&
            item.request[2] == lastSub_)
            return;
    if (!CountWalkRequest(lastCode_, lastIndex_, lastSub_)) return;
    SendRequest(lastCode_, lastIndex_, lastSub_);
}

void TKRD2::FirstAnswerFired() {
    ++firstAnswerCount_;
    RestartWalkTimers();
    if (firstAnswerCount_ > kFirstAnswerExtensions) {
        firstAnswerCount_ = 0;
        return;
    }
    firstAnswerTimer_.Start([this] { RunSerialized([this] { FirstAnswerFired(); }); });
}

}  // namespace krd5
