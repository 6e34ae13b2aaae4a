#pragma once
// Saved record logs opened for the log window: read, deciphered and decoded in order on a
// thread of their own (or, for tests, step by step on the caller's), and handed over in
// batches of compact records. A full hand-over queue holds the reading back, so memory stays
// bounded however slowly the batches are taken.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logs/event_log_decoder.h"
#include "logs/log_record_store.h"
#include "logs/saved_logs.h"

namespace krd5::logs {

class SavedLogLoader {
  public:
    enum class Mode {
        Thread,  // decoded on a thread of the loader's
        Steps,   // decoded inside Take(), a batch at a time
    };
    struct Progress {
        std::size_t file = 0;  // 0-based, of files
        std::size_t files = 0;
        std::uint64_t bytesRead = 0;  // of every file so far
        std::uint64_t bytesTotal = 0;
    };
    // How a file ended; status Ok for one read to its end.
    struct FileResult {
        std::filesystem::path file;
        SavedLogResult::Status status = SavedLogResult::Status::Ok;
        std::string error;
        std::size_t badLine = 0;
        FileError fileError = FileError::None;
    };
    static constexpr std::size_t kBatchRows = 8192;
    static constexpr std::size_t kQueuedBatches = 16;

    // The files are decoded in order as records from a file, from the given decoder state on,
    // with the clock for lines without a date-time.
    SavedLogLoader(std::vector<std::filesystem::path> files, std::string passPhrase, bool fullLog,
                   DecoderState start, LogClock clock, Mode mode);
    // Stops the reading and waits for the thread.
    ~SavedLogLoader();
    SavedLogLoader(const SavedLogLoader&) = delete;
    SavedLogLoader& operator=(const SavedLogLoader&) = delete;

    // The batches decoded since the last call, about maxRows rows at most (at least one batch
    // when one is ready).
    std::vector<LogRecordBatch> Take(std::size_t maxRows);
    // Every file read (or the loading stopped) and every batch taken.
    bool Done() const;
    // Stops the reading; batches not yet taken are dropped.
    void Stop();
    Progress CurrentProgress() const;
    // The files finished so far, in order.
    std::vector<FileResult> Results() const;

  private:
    bool Step(LogRecordBatch& batch);  // false when no file is left
    void Run();

    // Touched by the decoding side only.
    std::vector<std::filesystem::path> files_;
    std::string passPhrase_;
    bool fullLog_;
    EventLogDecoder decoder_;
    std::unique_ptr<SavedLogReader> reader_;
    std::size_t file_ = 0;
    std::uint64_t bytesBefore_ = 0;  // of the files before the current one
    std::size_t lines_ = 0;

    Mode mode_;
    mutable std::mutex mutex_;
    std::condition_variable space_;
    std::deque<LogRecordBatch> queue_;
    std::vector<FileResult> results_;
    Progress progress_;
    bool finished_ = false;  // the decoding side has no more batches
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace krd5::logs
