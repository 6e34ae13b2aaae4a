// The read-all walk: every answer sends the read of the next record, through a fixed table,
// up to a last code that depends on the firmware. Three timers watch the walk.

#include <array>
#include <cstdio>

#include "link/command_codes.h"
#include "link/read_all_table.h"
#include "link/requests.h"
#include "link/tkrd2.h"

namespace krd5 {

namespace {

const std::array<ReadAllEntry, 46> kReadTable = {{
    {0x80, 0, 0}, {0x81, 0, 0},  {0x82, 0, 0}, {0x83, 0, 0}, {0x84, 0, 0},  {0x85, 0, 0},
    {0x86, 0, 0}, {0x87, 0, 0},  {0x88, 1, 0}, {0x89, 0, 0}, {0x8A, 0, 0},  {0x8B, 9, 0},
    {0x8C, 0, 0}, {0x8D, 19, 0}, {0x8E, 2, 0}, {0x8F, 5, 0}, {0x90, 5, 63}, {0x91, 31, 0},
    {0x92, 3, 0}, {0x93, 5, 0},  {0x94, 0, 0}, {0x95, 0, 0}, {0x97, 0, 0},  {0x98, 0, 0},
    {0x99, 0, 0}, {0x9A, 9, 0},  {0x9B, 0, 0}, {0x9C, 1, 0}, {0x9D, 63, 0}, {0x9E, 0, 0},
    {0x9F, 0, 0}, {0xA0, 0, 0},  {0xA2, 0, 0}, {0xA5, 0, 0}, {0xA7, 0, 0},  {0xA8, 0, 0},
    {0xA9, 0, 0}, {0xAA, 4, 0},  {0x45, 7, 0}, {0xAB, 0, 0}, {0xAC, 19, 0}, {0xAD, 0, 0},
    {0xAE, 0, 0}, {0xAF, 19, 0}, {0xB0, 9, 0}, {0xB1, 4, 0},
}};

// Item names start at category 1; each category has its own highest number.
inline constexpr std::uint8_t kItemNameFirstCategory = 1;
int ItemNameHighestNumber(int category) {
    switch (category) {
        case 1:
            return 63;  // zones
        case 2:
            return 15;  // modules
        case 3:
            return 63;  // users
        case 4:
            return 7;  // partitions
        case 5:
            return 15;  // PGMs
        default:
            return 63;
    }
}

// The module needs a moment after each output setting before the next read.
inline constexpr int kAfterOutputSettingPauseMs = 1;

}  // namespace

const ReadAllEntry* ReadAllTable(std::size_t& count) {
    count = kReadTable.size();
    return kReadTable.data();
}

std::uint8_t TKRD2::ReadAllLastCode() const {
    std::uint8_t last = cmd::kReadTcpUser2;
    if (!FirmwareAtLeast(150, "m")) last = cmd::kReadCustomCidSmsPhoneNumberCR;
    if (!FirmwareAtLeast(150, "d")) last = cmd::kReadDscUsedPartitions;
    if (!FirmwareAtLeast(150)) last = cmd::kReadDscUsedZones;
    if (!FirmwareAtLeast(111, "j")) last = cmd::kReadDscUsedModules;
    if (!FirmwareAtLeast(111, "h")) last = cmd::kReadSysBI;
    if (!FirmwareAtLeast(111, "g")) last = cmd::kReadDscUsedUsers;
    if (!FirmwareAtLeast(108)) last = cmd::kReadMagellanPcPassword;
    return last;
}

std::size_t TKRD2::ReadAllRequestCount() const {
    const std::uint8_t last = ReadAllLastCode();
    std::size_t count = 0;
    for (const ReadAllEntry& entry : kReadTable) {
        if (entry.code > last) break;
        if (entry.code == cmd::kReadItemName) {
            for (int category = kItemNameFirstCategory; category <= entry.highestIndex; ++category)
                count += static_cast<std::size_t>(ItemNameHighestNumber(category)) + 1;
            continue;
        }
        count += static_cast<std::size_t>(entry.highestIndex + 1) * (entry.highestSub + 1);
    }
    return count;
}

bool TKRD2::CountWalkRequest(std::uint8_t code, std::uint8_t index, std::uint8_t sub) {
    if (walkGaveUp_) return false;
    ++walkRequests_;
    std::size_t pos = 0;
    while (pos < kReadTable.size() && kReadTable[pos].code != code) ++pos;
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
    const std::uint8_t lastCode = ReadAllLastCode();
    std::size_t pos = 0;
    while (pos < kReadTable.size() && kReadTable[pos].code != code) ++pos;
    if (pos == kReadTable.size()) {
        reading_ = false;
        readFailed_ = true;
        return;
    }
    if (!reading_ || walkGaveUp_) return;
    const ReadAllEntry& entry = kReadTable[pos];

    int highestSub = entry.highestSub;
    if (code == cmd::kReadItemName) highestSub = ItemNameHighestNumber(index);
    if (code == cmd::kReadOutputSetting) Delay(kAfterOutputSettingPauseMs);

    const int nextSub = sub + 1;
    if (nextSub <= highestSub) {
        RestartWalkTimers();
        SendWalkRequest(code, index, static_cast<std::uint8_t>(nextSub), false);
        return;
    }
    const int nextIndex = index + 1;
    if (nextIndex <= entry.highestIndex) {
        RestartWalkTimers();
        SendWalkRequest(code, static_cast<std::uint8_t>(nextIndex), 0, false);
        return;
    }
    const std::size_t following = pos + 1;
    if (following >= kReadTable.size() || kReadTable[following].code > lastCode) {
        reading_ = false;
        readFailed_ = false;
        readFailureTimer_.Stop();
        resendTimer_.Stop();
        // A first-answer timer still running would re-arm the watch of a finished walk.
        firstAnswerTimer_.Stop();
        EndOfExchange();
        return;
    }
    const std::uint8_t next = kReadTable[following].code;
    RestartWalkTimers();
    SendWalkRequest(next, next == cmd::kReadItemName ? kItemNameFirstCategory : 0, 0, false);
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
