#pragma once
// Saved record logs ("_comm.gsl"): one record a line, the date-time, a tab and the hex of the
// record after its deciphering; the whole file enciphered with RC4 under the log pass phrase.
// Reading one decodes every line as a record read from a file; a line that is not hexadecimal
// ends the file and keeps the rows decoded before it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/ciphers.h"
#include "link/codecs.h"
#include "link/files.h"
#include "logs/event_log_decoder.h"

namespace krd5::logs {

// The line of the raw-record log: date-time, tab, the record's hex (two upper-case digits a
// byte).
std::string RawRecordLine(std::string_view dateTime, const tduomenys& record);

struct SavedLogLine {
    std::string timeText;  // every field before a tab, joined with ":"
    tduomenys record;
};
// Splits one line of a saved log. Throws HexError ("Ne HEX " and the bad pair) when the part
// after the last tab is not hexadecimal; an odd last digit is ignored.
SavedLogLine ParseSavedLogLine(std::string_view line);

// The longest line a saved log may have: far above a record's line (a date-time, a tab and
// 122 hex digits). A longer line ends the file as one that is not a saved record.
inline constexpr std::size_t kLongestSavedLogLine = 64 * 1024;

// A saved log read, deciphered and split into lines as it goes: memory does not grow with the
// file. Lines end in CR LF or LF; the text after the last line end is a last line.
class SavedLogReader {
  public:
    enum class Next {
        Line,        // line holds the next line
        End,         // no more lines
        NotHex,      // the line after the last one given is not a record in hexadecimal
        TooLong,     // that line is longer than kLongestSavedLogLine
        ReadFailed,  // the file could not be read on (ReadError tells why)
    };

    SavedLogReader(const std::filesystem::path& file, std::string_view passPhrase);
    // FileError::None when the file is open (missing, not regular, too large...).
    FileError OpenError() const { return openError_; }
    FileError ReadError() const { return file_.Error(); }
    std::uint64_t Size() const { return file_.Size(); }
    std::uint64_t BytesRead() const { return bytesRead_; }

    Next Read(SavedLogLine& line);
    // NotHex: the "Ne HEX " message. NotHex and TooLong: the 1-based number of that line.
    const std::string& Error() const { return error_; }
    std::size_t LineNumber() const { return lineNumber_; }

  private:
    bool Fill();  // reads and deciphers the next piece; false at the end

    FileReader file_;
    FileError openError_ = FileError::None;
    Rc4Stream rc4_;
    std::string pending_;   // deciphered, not yet split
    std::size_t scan_ = 0;  // the start of the next line in pending_
    bool atEnd_ = false;
    std::uint64_t bytesRead_ = 0;
    std::size_t lineNumber_ = 0;
    std::string error_;
};

struct SavedLogResult {
    enum class Status {
        Ok,
        NotReadable,  // the file is missing or cannot be read: no rows
        NotHex,       // a line is not hexadecimal: the rows before it are kept
        LineTooLong,  // a line is longer than kLongestSavedLogLine: the same
    };
    Status status = Status::Ok;
    std::vector<LogRow> rows;
    std::string error;                      // NotHex: the "Ne HEX " message
    std::size_t badLine = 0;                // NotHex, LineTooLong: the 1-based number of that line
    FileError fileError = FileError::None;  // NotReadable: why
};

// Decodes deciphered lines in order with the decoder (records from a file).
SavedLogResult DecodeSavedLogLines(const std::vector<std::string>& lines, EventLogDecoder& decoder,
                                   bool fullLog);
// The same on the deciphered text of a whole file (lines end in CR LF or LF).
SavedLogResult DecodeSavedLogText(std::string_view text, EventLogDecoder& decoder, bool fullLog);
// Reads and deciphers the file with the pass phrase as it decodes it.
SavedLogResult OpenSavedLog(const std::filesystem::path& file, std::string_view passPhrase,
                            EventLogDecoder& decoder, bool fullLog);

}  // namespace krd5::logs
