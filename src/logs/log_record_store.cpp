/*
 * Keeps log records compactly and makes their row texts again on demand. A LogRecordBatch packs
 * each record's date-time and bytes into one string, its row kinds into a byte array, and its
 * starting decoder state into a Record. Append rebases these offsets and row numbers onto the
 * store's arrays and extends rowRecord_ and visible_. Row finds a row's record, restores the saved
 * decoder state and decodes the bytes again, keeping recent results in a 64-slot table. Rows given
 * with their texts skip this and live in literal_.
 */
#include "logs/log_record_store.h"

#include <algorithm>
#include <limits>

namespace krd5::logs {

void LogRecordBatch::Add(const DecodedRecord& d) {
    if (d.rows.empty()) return;  // nothing to show; each record keeps the state it needs
    Record r;
    r.at = text_.size();
    // The date-time is cut to 65535 bytes to fit timeLength, and the row count to 255; kinds of
    // rows past the 255th of one record are not kept.
    r.timeLength = static_cast<std::uint16_t>(
        std::min<std::size_t>(d.dateTime.size(), std::numeric_limits<std::uint16_t>::max()));
    r.length = static_cast<std::uint32_t>(d.record.size());
    r.firstRow = static_cast<std::uint32_t>(kinds_.size());
    r.rows = static_cast<std::uint8_t>(std::min<std::size_t>(d.rows.size(), 255));
    r.flags = static_cast<std::uint8_t>((d.live ? kLive : 0) | (d.fullLog ? kFullLog : 0));
    r.before = d.before;
    // The text is the date-time, then the bytes, so RowsOf finds the time at r.at and the bytes at
    // r.at + timeLength.
    text_.append(d.dateTime, 0, r.timeLength);
    text_.append(d.record.begin(), d.record.end());
    for (std::size_t i = 0; i < r.rows; ++i) kinds_.push_back(d.rows[i].kind);
    records_.push_back(r);
}

LogRecordStore::LogRecordStore(LogTexts texts) : decoder_(std::move(texts)) {
    // Fills shows_ from the starting filter; without this call every kind would be hidden, since
    // shows_ starts all false.
    SetFilter(filter_);
}

std::size_t LogRecordStore::VisibleIn(const LogRecordBatch& batch) const {
    return static_cast<std::size_t>(std::count_if(batch.kinds_.begin(), batch.kinds_.end(),
                                                  [this](std::uint8_t k) { return shows_[k]; }));
}

std::size_t LogRecordStore::VisibleIn(const DecodedRecord& decoded) const {
    return static_cast<std::size_t>(
        std::count_if(decoded.rows.begin(), decoded.rows.end(),
                      [this](const LogRow& r) { return shows_[r.kind]; }));
}

void LogRecordStore::Append(const DecodedRecord& decoded) {
    LogRecordBatch one;
    one.Add(decoded);
    Append(std::move(one));
}

void LogRecordStore::Append(LogRecordBatch&& batch) {
    if (batch.Empty()) return;
    const std::uint64_t textBase = text_.size();
    const auto rowBase = static_cast<std::uint32_t>(kinds_.size());
    // An empty store takes the batch's text by move instead of copying it.
    if (records_.empty() && text_.empty()) {
        text_ = std::move(batch.text_);
    } else {
        text_ += batch.text_;
    }
    for (Record r : batch.records_) {
        // Batch offsets and row numbers start at zero, so they are shifted by the store's sizes
        // before the append. For example, a batch record with firstRow 0, appended after 500 rows,
        // gets firstRow 500.
        r.at += textBase;
        r.firstRow += rowBase;
        const auto index = static_cast<std::uint32_t>(records_.size());
        // Every row of the record maps back to the record's index, so Row finds its record with
        // one lookup.
        rowRecord_.insert(rowRecord_.end(), r.rows, index);
        records_.push_back(r);
    }
    kinds_.insert(kinds_.end(), batch.kinds_.begin(), batch.kinds_.end());
    AddVisible(rowBase);
}

void LogRecordStore::AppendRow(const LogRow& row) {
    Record r;
    // For a literal row, at is an index into literal_ rather than a text offset; the kLiteral flag
    // tells Row which it is.
    r.at = literal_.size();
    r.firstRow = static_cast<std::uint32_t>(kinds_.size());
    r.rows = 1;
    r.flags = LogRecordBatch::kLiteral;
    rowRecord_.push_back(static_cast<std::uint32_t>(records_.size()));
    records_.push_back(r);
    kinds_.push_back(row.kind);
    literal_.push_back(row);
    AddVisible(r.firstRow);
}

void LogRecordStore::AddVisible(std::uint32_t firstRow) {
    // Only rows from firstRow on are scanned, so an append costs only its own rows and visible_
    // stays in row order.
    for (auto row = firstRow; row < kinds_.size(); ++row)
        if (shows_[kinds_[row]]) visible_.push_back(row);
}

void LogRecordStore::Clear() {
    text_ = {};
    records_ = {};
    kinds_ = {};
    rowRecord_ = {};
    visible_ = {};
    literal_ = {};
    // made_ is reset as well; otherwise a cached slot could return old rows for a new record that
    // reuses the same number.
    made_ = {};
}

void LogRecordStore::SetFilter(const LogFilter& filter) {
    filter_ = filter;
    // There is one flag per possible kind byte, so the visibility test in AddVisible and VisibleIn
    // is a plain array lookup.
    for (std::size_t k = 0; k < shows_.size(); ++k)
        shows_[k] = filter_.Shows(static_cast<std::uint8_t>(k));
    visible_.clear();
    AddVisible(0);
}

const std::vector<LogRow>& LogRecordStore::RowsOf(std::uint32_t record) {
    // The slot is the record number modulo 64, so records 3 and 67 share a slot and evict each
    // other.
    Made& slot = made_[record % kMadeRecords];
    if (slot.record == record) return slot.rows;
    const Record& r = records_[record];
    const char* at = text_.data() + r.at;
    const std::string time(at, r.timeLength);
    tduomenys bytes(reinterpret_cast<const std::uint8_t*>(at + r.timeLength),
                    reinterpret_cast<const std::uint8_t*>(at + r.timeLength + r.length));
    // The decoder must start from the state it had before this record when the record was first
    // decoded, or rows that depend on earlier records would come out differently.
    decoder_.SetState(r.before);
    DecodedRecord d =
        decoder_.DecodeDeciphered(std::move(bytes), (r.flags & LogRecordBatch::kLive) != 0,
                                  (r.flags & LogRecordBatch::kFullLog) != 0, time);
    if (time.empty())  // the clock could not be read when the record came
        for (LogRow& row : d.rows) row.dateTime.clear();
    slot.record = record;
    slot.rows = std::move(d.rows);
    return slot.rows;
}

LogRow LogRecordStore::Row(std::uint32_t row) {
    const std::uint32_t record = rowRecord_[row];
    const Record& r = records_[record];
    if ((r.flags & LogRecordBatch::kLiteral) != 0) return literal_[r.at];
    const std::vector<LogRow>& rows = RowsOf(record);
    // sub is the row's place within its record, since firstRow is the number of the record's first
    // row.
    const std::size_t sub = row - r.firstRow;
    if (sub < rows.size()) return rows[sub];
    // Not made again as it was first (cannot happen with one decoder): the kind at least.
    LogRow missing;
    missing.kind = kinds_[row];
    missing.colour = 0xFFFFFF;
    return missing;
}

std::size_t LogRecordStore::MemoryBytes() const {
    std::size_t literal = 0;
    for (const LogRow& r : literal_)
        literal += sizeof r + r.dateTime.capacity() + 2 * (r.entry.capacity() + r.data.capacity());
    return text_.capacity() + records_.capacity() * sizeof(Record) + kinds_.capacity() +
           rowRecord_.capacity() * sizeof(std::uint32_t) +
           visible_.capacity() * sizeof(std::uint32_t) + literal;
}

}  // namespace krd5::logs
