#pragma once
// The rows of the log window, kept compactly: for each record its bytes, its date-time, the
// decoder's state before it and the kinds of its rows. A row's texts are made again from its
// record when the row is shown, so a year of records fits in memory, and a filter change is a
// pass over the row kinds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "logs/event_log_decoder.h"
#include "logs/log_filters.h"

namespace krd5::logs {

// Records as the store keeps them, built where they are decoded (a loading thread, say) and
// appended to the store whole.
class LogRecordBatch {
  public:
    // The record and the kinds of its rows; their texts are dropped.
    void Add(const DecodedRecord& decoded);
    std::size_t RecordCount() const { return records_.size(); }
    std::size_t RowCount() const { return kinds_.size(); }
    bool Empty() const { return records_.empty(); }
    const std::vector<std::uint8_t>& Kinds() const { return kinds_; }

  private:
    friend class LogRecordStore;
    enum Flag : std::uint8_t { kLive = 1, kFullLog = 2, kLiteral = 4 };
    struct Record {
        std::uint64_t at = 0;      // the date-time text, then the record bytes, in text_; or the
                                   // index of a row given with its texts
        std::uint32_t length = 0;  // of the record bytes
        std::uint32_t firstRow = 0;
        std::uint16_t timeLength = 0;
        std::uint8_t rows = 0;
        std::uint8_t flags = 0;
        DecoderState before;
    };
    std::string text_;
    std::vector<Record> records_;
    std::vector<std::uint8_t> kinds_;
};

class LogRecordStore {
  public:
    // The texts of rows are made with these phrases.
    explicit LogRecordStore(LogTexts texts = {});

    void Append(const DecodedRecord& decoded);
    void Append(LogRecordBatch&& batch);
    // A row given with its texts, kept as it is.
    void AppendRow(const LogRow& row);
    void Clear();

    // The rows of a batch that the filter would show.
    std::size_t VisibleIn(const LogRecordBatch& batch) const;
    std::size_t VisibleIn(const DecodedRecord& decoded) const;

    std::size_t RowCount() const { return kinds_.size(); }
    std::size_t VisibleCount() const { return visible_.size(); }
    // The number of the i-th shown row among all rows.
    std::uint32_t VisibleRow(std::size_t i) const { return visible_[i]; }
    std::uint8_t Kind(std::uint32_t row) const { return kinds_[row]; }

    const LogFilter& Filter() const { return filter_; }
    // The rows shown again: one pass over the kinds.
    void SetFilter(const LogFilter& filter);

    // The row's texts, made now from its record (the last few records are kept made).
    LogRow Row(std::uint32_t row);

    // Bytes held, for the benchmarks.
    std::size_t MemoryBytes() const;

  private:
    using Record = LogRecordBatch::Record;
    void AddVisible(std::uint32_t firstRow);
    const std::vector<LogRow>& RowsOf(std::uint32_t record);

    EventLogDecoder decoder_;
    std::string text_;
    std::vector<Record> records_;
    std::vector<std::uint8_t> kinds_;       // a row's kind
    std::vector<std::uint32_t> rowRecord_;  // a row's record
    std::vector<std::uint32_t> visible_;    // the rows the filter shows, in order
    std::vector<LogRow> literal_;           // rows given with their texts
    LogFilter filter_ = LogFilter::AtStart();
    std::array<bool, 256> shows_{};

    static constexpr std::size_t kMadeRecords = 64;
    struct Made {
        std::uint32_t record = UINT32_MAX;
        std::vector<LogRow> rows;
    };
    std::array<Made, kMadeRecords> made_;
};

}  // namespace krd5::logs
