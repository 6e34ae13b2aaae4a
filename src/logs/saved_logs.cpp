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
        if (start > 0) out.timeText += ':';
        out.timeText += line.substr(start, tab - start);
        start = tab + 1;
    }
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

SavedLogResult OpenSavedLog(const std::filesystem::path& file, std::string_view passPhrase,
                            EventLogDecoder& decoder, bool fullLog) {
    std::vector<std::string> lines;
    if (!LoadEncryptedTextFile(file, passPhrase, lines)) {
        SavedLogResult result;
        result.status = SavedLogResult::Status::NotReadable;
        return result;
    }
    return DecodeSavedLogLines(lines, decoder, fullLog);
}

}  // namespace krd5::logs
