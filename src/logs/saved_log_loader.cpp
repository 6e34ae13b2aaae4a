/*
 * Loads a list of saved log files in order and hands the decoded records out as batches. Step
 * reads lines from one SavedLogReader at a time, decodes them to kinds, and records a FileResult
 * when a file ends or fails. In Thread mode, Run calls Step on the loader's thread and queues
 * batches, waiting while 16 are queued, and Take pops them. In Steps mode, Take calls Step itself
 * and nothing is queued. The mutex guards the queue, results, progress and finished flag that both
 * sides share.
 */
#include "logs/saved_log_loader.h"

#include <system_error>

namespace krd5::logs {

SavedLogLoader::SavedLogLoader(std::vector<std::filesystem::path> files, std::string passPhrase,
                               bool fullLog, DecoderState start, LogClock clock, Mode mode)
    : files_(std::move(files)),
      passPhrase_(std::move(passPhrase)),
      fullLog_(fullLog),
      decoder_(LogTexts{}, std::move(clock)),  // kinds only: the texts are made when shown
      mode_(mode) {
    decoder_.SetState(start);
    progress_.files = files_.size();
    // A file whose size cannot be read adds nothing to bytesTotal.
    for (const auto& f : files_) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(f, ec);
        if (!ec) progress_.bytesTotal += size;
    }
    // The thread is started in the body, after every member Run uses has been constructed.
    if (mode_ == Mode::Thread) thread_ = std::thread([this] { Run(); });
}

SavedLogLoader::~SavedLogLoader() {
    // Stop comes first, so a thread waiting for queue space wakes up and can be joined.
    Stop();
    if (thread_.joinable()) thread_.join();
}

bool SavedLogLoader::Step(LogRecordBatch& batch) {
    SavedLogLine line;
    while (file_ < files_.size() && !stop_) {
        // The reader is created on first use and kept between calls, so a batch can end in the
        // middle of a file and the next Step continues from the next line.
        if (!reader_) reader_ = std::make_unique<SavedLogReader>(files_[file_], passPhrase_);
        FileResult result;
        // Every outcome except a decoded line ends the current file, errors included; the loader
        // then moves on to the next file.
        bool ended = true;
        switch (reader_->Read(line)) {
            case SavedLogReader::Next::Line:
                batch.Add(decoder_.Decode(line.record, false, fullLog_, line.timeText));
                ended = false;
                break;
            case SavedLogReader::Next::End:
                break;
            case SavedLogReader::Next::NotHex:
                result.status = SavedLogResult::Status::NotHex;
                result.error = reader_->Error();
                result.badLine = reader_->LineNumber();
                break;
            case SavedLogReader::Next::TooLong:
                result.status = SavedLogResult::Status::LineTooLong;
                result.badLine = reader_->LineNumber();
                break;
            case SavedLogReader::Next::ReadFailed:
                result.status = SavedLogResult::Status::NotReadable;
                result.fileError = reader_->OpenError() != FileError::None ? reader_->OpenError()
                                                                           : reader_->ReadError();
                break;
        }
        const bool full = batch.RowCount() >= kBatchRows;
        // The lock is taken only at a file's end, on a full batch, or every 1024th line (1024,
        // 2048, and so on), so the lines in between are decoded without locking.
        if (!ended && !full && (++lines_ & 1023) != 0) continue;
        std::lock_guard lock(mutex_);
        progress_.file = file_;
        progress_.bytesRead = bytesBefore_ + reader_->BytesRead();
        if (ended) {
            result.file = files_[file_];
            results_.push_back(std::move(result));
            bytesBefore_ += reader_->Size();
            reader_.reset();
            ++file_;
        }
        // A full batch returns with its file still open.
        if (full) return true;
    }
    return !batch.Empty();
}

void SavedLogLoader::Run() {
    while (!stop_) {
        LogRecordBatch batch;
        const bool more = Step(batch);
        std::unique_lock lock(mutex_);
        if (!batch.Empty()) {
            // Waits while 16 batches are queued; Take and Stop notify space_.
            space_.wait(lock, [this] { return stop_ || queue_.size() < kQueuedBatches; });
            if (!stop_) queue_.push_back(std::move(batch));
        }
        if (!more || file_ >= files_.size()) break;
    }
    std::lock_guard lock(mutex_);
    finished_ = true;
}

std::vector<LogRecordBatch> SavedLogLoader::Take(std::size_t maxRows) {
    std::vector<LogRecordBatch> taken;
    std::size_t rows = 0;
    if (mode_ == Mode::Steps) {
        // Each Step may add up to kBatchRows rows, so another batch is decoded only if that many
        // still fit. With maxRows 20000: 0 rows, then 8192 (16384 fits), then 16384 (24576 does
        // not), so it stops there.
        while (!finished_ && !stop_ && (taken.empty() || rows + kBatchRows <= maxRows)) {
            LogRecordBatch batch;
            const bool more = Step(batch);
            rows += batch.RowCount();
            if (!batch.Empty()) taken.push_back(std::move(batch));
            if (!more || file_ >= files_.size()) finished_ = true;
        }
        return taken;
    }
    std::lock_guard lock(mutex_);
    // Batches leave whole and in order; the first is taken even when it alone exceeds maxRows.
    while (!queue_.empty() && (taken.empty() || rows + queue_.front().RowCount() <= maxRows)) {
        rows += queue_.front().RowCount();
        taken.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    // Wakes the decoding thread, which may be waiting for queue space.
    space_.notify_one();
    return taken;
}

bool SavedLogLoader::Done() const {
    std::lock_guard lock(mutex_);
    // Stop clears the queue, so a stopped loader is done at once.
    return (finished_ || stop_) && queue_.empty();
}

void SavedLogLoader::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    space_.notify_all();
}

SavedLogLoader::Progress SavedLogLoader::CurrentProgress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

std::vector<SavedLogLoader::FileResult> SavedLogLoader::Results() const {
    std::lock_guard lock(mutex_);
    return results_;
}

}  // namespace krd5::logs
