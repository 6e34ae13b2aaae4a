/*
 * Writes and reads saved log lines, each made of tab-separated date-time fields followed by the
 * record in hex. SavedLogReader reads a file in 256 KiB pieces, deciphers each piece with rc4_ set
 * up from the pass phrase, and splits the result into lines of bounded length. ParseSavedLogLine
 * turns one line into a time text and record bytes. OpenSavedLog and DecodeSavedLogLines run the
 * decoder over every line and collect the rows, stopping at the first bad line.
 */
#include "logs/saved_logs.h"

#include "link/ciphers.h"

namespace krd5::logs {

std::string RawRecordLine(std::string_view dateTime, const tduomenys& record) {
    std::string line(dateTime);
    line += '\t';
    line += BytesToHex(record);
    return line;
}

SavedLogLine ParseSavedLogLine(std::string_view line) {
    SavedLogLine out;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string_view::npos;
         tab = line.find('\t', start)) {
        // Every field that ends in a tab joins the time text, separated by ':'. For example,
        // "12\t30\t0A1B" gives the time "12:30" and the record from "0A1B".
        if (start > 0) out.timeText += ':';
        out.timeText += line.substr(start, tab - start);
        start = tab + 1;
    }
    // A line without a tab has an empty time text and is read entirely as hex; HexToBytes signals
    // bad hex by throwing HexError, which callers catch.
    out.record = HexToBytes(line.substr(start));
    return out;
}

SavedLogResult DecodeSavedLogLines(const std::vector<std::string>& lines, EventLogDecoder& decoder,
                                   bool fullLog) {
    SavedLogResult result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SavedLogLine line;
        try {
            line = ParseSavedLogLine(lines[i]);
        } catch (const HexError& e) {
            result.status = SavedLogResult::Status::NotHex;
            result.error = e.what();
            // badLine is 1-based, and the rows of earlier lines stay in the result.
            result.badLine = i + 1;
            return result;
        }
        DecodedRecord decoded = decoder.Decode(line.record, false, fullLog, line.timeText);
        for (LogRow& row : decoded.rows) result.rows.push_back(std::move(row));
    }
    return result;
}

SavedLogResult DecodeSavedLogText(std::string_view text, EventLogDecoder& decoder, bool fullLog) {
    return DecodeSavedLogLines(SplitTextLines(text), decoder, fullLog);
}

SavedLogReader::SavedLogReader(const std::filesystem::path& file, std::string_view passPhrase)
    : rc4_(passPhrase) {
    openError_ = file_.Open(file, kSavedLogFileLimit);
    // A cipher that failed to set up is reported as a file that cannot be read, so every Read
    // returns ReadFailed.
    if (openError_ == FileError::None && !rc4_.Ok()) openError_ = FileError::CannotRead;
}

bool SavedLogReader::Fill() {
    constexpr std::size_t kPiece = 256 * 1024;
    if (atEnd_ || openError_ != FileError::None) return false;
    // Bytes before scan_ belong to lines already returned; dropping them moves the unfinished line
    // to the front, which Read relies on.
    pending_.erase(0, scan_);
    scan_ = 0;
    const std::size_t used = pending_.size();
    pending_.resize(used + kPiece);
    auto* at = reinterpret_cast<std::uint8_t*>(pending_.data()) + used;
    const std::size_t n = file_.Read(at, kPiece);
    pending_.resize(used + n);
    // A read of zero bytes and a failed decipher both end the file: the piece is dropped and
    // atEnd_ set, so later calls read nothing more.
    if (n == 0 || !rc4_.Apply(at, n)) {
        pending_.resize(used);
        atEnd_ = true;
        return false;
    }
    bytesRead_ += n;
    return true;
}

SavedLogReader::Next SavedLogReader::Read(SavedLogLine& line) {
    if (openError_ != FileError::None) return Next::ReadFailed;
    std::size_t end = std::string::npos;
    std::size_t searched = scan_;
    // Searches only bytes not yet searched, reading more while no line end turns up.
    while ((end = pending_.find('\n', searched)) == std::string::npos) {
        const std::size_t held = pending_.size() - scan_;  // of the line, without its end
        // Stops reading once the unfinished line exceeds kLongestSavedLogLine, so a file without
        // line ends holds at most that plus one piece.
        if (held > kLongestSavedLogLine || !Fill()) break;
        // The held bytes were already searched, so the search resumes right after them.
        searched = held;  // Fill moved the line to the front
    }
    if (ReadError() != FileError::None) return Next::ReadFailed;
    // Nothing remains after the last line end, so the file is over.
    if (end == std::string::npos && scan_ == pending_.size()) return Next::End;
    ++lineNumber_;
    // A last line without a line end runs to the end of the data.
    const std::size_t stop = end == std::string::npos ? pending_.size() : end;
    std::size_t length = stop - scan_;
    if (length > kLongestSavedLogLine) return Next::TooLong;
    // A CRLF line end loses its carriage return.
    if (length > 0 && pending_[scan_ + length - 1] == '\r') --length;
    const std::string_view text(pending_.data() + scan_, length);
    // scan_ moves past the line before parsing, so a line that is not hex is still consumed.
    scan_ = end == std::string::npos ? pending_.size() : end + 1;
    try {
        line = ParseSavedLogLine(text);
    } catch (const HexError& e) {
        error_ = e.what();
        return Next::NotHex;
    }
    return Next::Line;
}

SavedLogResult OpenSavedLog(const std::filesystem::path& file, std::string_view passPhrase,
                            EventLogDecoder& decoder, bool fullLog) {
    SavedLogResult result;
    SavedLogReader reader(file, passPhrase);
    SavedLogLine line;
    while (true) {
        switch (reader.Read(line)) {
            case SavedLogReader::Next::Line: {
                DecodedRecord decoded = decoder.Decode(line.record, false, fullLog, line.timeText);
                for (LogRow& row : decoded.rows) result.rows.push_back(std::move(row));
                continue;
            }
            case SavedLogReader::Next::End:
                return result;
            case SavedLogReader::Next::NotHex:
                result.status = SavedLogResult::Status::NotHex;
                result.error = reader.Error();
                result.badLine = reader.LineNumber();
                return result;
            case SavedLogReader::Next::TooLong:
                result.status = SavedLogResult::Status::LineTooLong;
                result.badLine = reader.LineNumber();
                return result;
            case SavedLogReader::Next::ReadFailed:
                // Nothing of a file that cannot be read is shown, as when it was read whole.
                result = SavedLogResult{};
                result.status = SavedLogResult::Status::NotReadable;
                result.fileError =
                    reader.OpenError() != FileError::None ? reader.OpenError() : reader.ReadError();
                return result;
        }
    }
}

}  // namespace krd5::logs
