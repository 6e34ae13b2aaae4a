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

#include "link/codecs.h"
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

struct SavedLogResult {
    enum class Status {
        Ok,
        NotReadable,  // the file is missing or cannot be read: no rows
        NotHex,       // a line is not hexadecimal: the rows before it are kept
    };
    Status status = Status::Ok;
    std::vector<LogRow> rows;
    std::string error;        // NotHex: the "Ne HEX " message
    std::size_t badLine = 0;  // NotHex: the 1-based number of that line
};

// Decodes deciphered lines in order with the decoder (records from a file).
SavedLogResult DecodeSavedLogLines(const std::vector<std::string>& lines, EventLogDecoder& decoder,
                                   bool fullLog);
// The same on the deciphered text of a whole file (lines end in CR LF or LF).
SavedLogResult DecodeSavedLogText(std::string_view text, EventLogDecoder& decoder, bool fullLog);
// Reads and deciphers the file with the pass phrase, then decodes it.
SavedLogResult OpenSavedLog(const std::filesystem::path& file, std::string_view passPhrase,
                            EventLogDecoder& decoder, bool fullLog);

}  // namespace krd5::logs
