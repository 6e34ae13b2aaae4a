/*
 * Parses the monitoring reports of a connected module and keeps the run's log lists. StatusArrived
 * saves the registers of each full status block, and FragmentArrived formats each modem fragment
 * with whatever registers were saved last, so a status block must arrive before the fragments
 * meant to carry its values. Raw lines come in through AddRawLine. SaveLogs writes both lists as
 * enciphered files named after the span since the last save, then empties them.
 */
#include "logs/live_logs.h"

#include <cstdio>
#include <cstdlib>

#include "link/ciphers.h"

namespace krd5::logs {

namespace {
// A fragment has a control byte at 8, its text length n at 9, and the text from byte 10 onward.
constexpr std::size_t kFragmentControlByte = 8;
constexpr std::size_t kFragmentLengthByte = 9;
constexpr std::size_t kFragmentText = 10;
constexpr std::uint8_t kTowardsModem = 0x40;

std::string Hex2(unsigned v, int digits) {
    char buf[16];
    // The width comes from digits, giving zero-padded uppercase hex: 0x1A with 4 digits gives
    // "001A". A wider value is not cut.
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}
}  // namespace

std::optional<StatusBlock> StatusBlock::Parse(const tduomenys& data) {
    if (data.size() < kLength) return std::nullopt;
    StatusBlock b;
    b.flags = data[0];
    b.modemFlags = data[1];
    b.modemControl = data[2];
    b.modemStatus = data[3];
    // Big-endian: bytes 0x30, 0x02 give 0x3002, which is signal level 3 with the connected bit
    // set.
    b.tcpStatus = static_cast<std::uint16_t>(data[4] << 8 | data[5]);
    b.buffered = data[6];
    b.sent = data[7];
    return b;
}

std::optional<ModemFragment> ParseModemFragment(const tduomenys& data) {
    // At least 10 bytes are needed, so the length byte exists.
    if (data.size() <= kFragmentLengthByte) return std::nullopt;
    ModemFragment f;
    f.towardsModem = (data[kFragmentControlByte] & kTowardsModem) != 0;
    const std::size_t n = data[kFragmentLengthByte];
    // A report shorter than n allows is cut at its end: with 12 bytes and n = 5, only bytes 10 and
    // 11 are read.
    for (std::size_t i = kFragmentText; i < data.size() && i < kFragmentText + n; ++i)
        f.text.push_back(static_cast<char>(data[i]));
    return f;
}

std::string GprsLogLine(const ModemFragment& fragment, bool putRegisters,
                        const RegisterPrefix& registers, std::string_view dateTime) {
    std::string text;
    for (char ch : fragment.text) {
        if (ch == '\r') continue;
        // "OK\r\n\0" becomes "OK .".
        text += ch == '\n' ? ' ' : ch == '\0' ? '.' : ch;
    }
    if (fragment.towardsModem) return std::string(dateTime) + " << " + text;
    if (putRegisters)
        return "MC55iCR:" + Hex2(registers.modemControl, 2) + " MC55iSR" +
               Hex2(registers.modemStatus, 2) + " MC55iFlags" + Hex2(registers.modemFlags, 2) +
               " TCPSR" + Hex2(registers.tcpStatus, 4) + "\r\n>>" + text;
    return std::string(dateTime) + " >> " + text;
}

std::string LogFileTime(const LocalDateTime& t) {
    return std::to_string(t.year) + "_" + std::to_string(t.month) + "_" + std::to_string(t.day) +
           " " + std::to_string(t.hour) + "_" + std::to_string(t.minute);
}

std::string LogFileBaseName(const LocalDateTime& lastSave, const LocalDateTime& now) {
    return LogFileTime(lastSave) + " - " + LogFileTime(now);
}

std::filesystem::path DefaultLogFolder() {
    std::filesystem::path base;
#ifdef _WIN32
    if (const char* p = std::getenv("ProgramData"); p != nullptr && *p != '\0') base = p;
#else
    // XDG_DATA_HOME is used only when it is an absolute path.
    if (const char* p = std::getenv("XDG_DATA_HOME"); p != nullptr && *p == '/')
        base = p;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        base = std::filesystem::path(home) / ".local" / "share";
#endif
    // This is the fallback when no environment variable gives a folder.
    if (base.empty()) base = std::filesystem::temp_directory_path();
    return base / "KRD5 Loader" / "Logs";
}

LiveLogs::LiveLogs(LogClock clock) : clock_(std::move(clock)) {
    lastSave_ = clock_.Now().value_or(LocalDateTime{});
}

std::optional<StatusBlock> LiveLogs::StatusArrived(const tduomenys& data) {
    auto block = StatusBlock::Parse(data);
    if (block)
        registers_ = {block->modemControl, block->modemStatus, block->modemFlags, block->tcpStatus};
    return block;
}

std::optional<std::string> LiveLogs::FragmentArrived(const tduomenys& data, bool putRegisters) {
    auto fragment = ParseModemFragment(data);
    if (!fragment) return std::nullopt;
    // The line uses the registers in force when the fragment arrives.
    gprsLog_.push_back(GprsLogLine(*fragment, putRegisters, registers_, clock_.NowText()));
    return gprsLog_.back();
}

SaveLogsResult LiveLogs::SaveLogs(const std::filesystem::path& folder,
                                  std::string_view passPhrase) {
    // Without a clock reading, the previous save time is reused, giving "X - X".
    const LocalDateTime now = clock_.Now().value_or(lastSave_);
    std::string base = LogFileBaseName(lastSave_, now);
    lastSave_ = now;
    std::error_code ec;
    // Errors are dropped here, so a folder that cannot be made shows up only as failed writes.
    std::filesystem::create_directories(folder, ec);
    // Names go by the minute: a second save within the same minute (a busy GPRS log fills up in
    // seconds) gets " (2)", " (3)"... instead of replacing the files of the first.
    const auto taken = [&](const std::string& name) {
        // Only the files of lists that will be written are checked. An existing file belonging to
        // an empty list does not force a suffix.
        return (!gprsLog_.empty() &&
                std::filesystem::exists(folder / (name + std::string(kGprsLogSuffix)), ec)) ||
               (!rawLog_.empty() &&
                std::filesystem::exists(folder / (name + std::string(kRecordLogSuffix)), ec));
    };
    if (taken(base)) {
        int n = 2;
        while (taken(base + " (" + std::to_string(n) + ")")) ++n;
        base += " (" + std::to_string(n) + ")";
    }
    SaveLogsResult result;
    const auto save = [&](std::vector<std::string>& list, std::string_view suffix) {
        if (list.empty()) return;
        const std::filesystem::path file = folder / (base + std::string(suffix));
        const SaveResult saved = SaveEncryptedTextFile(file, passPhrase, list);
        (saved ? result.written : result.failed).push_back(file);
        // Only the first failure's reason is kept. The list is cleared whether or not the write
        // succeeded.
        if (!saved && result.failure.empty()) result.failure = SaveErrorText(saved);
        list.clear();
    };
    save(gprsLog_, kGprsLogSuffix);
    save(rawLog_, kRecordLogSuffix);
    // The last list written is the raw-record log when it has lines.
    result.toShow = result.written.empty() ? folder : result.written.back();
    return result;
}

}  // namespace krd5::logs
