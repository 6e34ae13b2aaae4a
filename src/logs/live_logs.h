#pragma once
// The monitoring reports of a connected module and the log lists kept for the run: the status
// block behind the lamps, the GPRS log of the modem traffic, the raw-record log of live
// event-log records, and the saving of both lists as enciphered files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/codecs.h"
#include "logs/log_context.h"

namespace krd5::logs {

// Bits of the modem flags (status byte 1).
namespace modemflag {
inline constexpr std::uint8_t kPresent = 0x01;
inline constexpr std::uint8_t kGsmAttached = 0x02;
inline constexpr std::uint8_t kSetUp = 0x04;
inline constexpr std::uint8_t kConnected = 0x08;
inline constexpr std::uint8_t kOpeningConnection = 0x10;
inline constexpr std::uint8_t kTcpSending = 0x20;
inline constexpr std::uint8_t kPoweredUp = 0x40;
}  // namespace modemflag

// The modem operations; the same bit in the request register MC55iCR and in the register of
// requests in process MC55iSR.
namespace modemop {
inline constexpr std::uint8_t kSetup = 0x01;
inline constexpr std::uint8_t kGetFlags = 0x02;
inline constexpr std::uint8_t kConnect = 0x04;
inline constexpr std::uint8_t kDisconnect = 0x08;
inline constexpr std::uint8_t kTcpSend = 0x10;
inline constexpr std::uint8_t kReset = 0x20;
inline constexpr std::uint8_t kCheckPresent = 0x40;
inline constexpr std::uint8_t kReadData = 0x80;
}  // namespace modemop

// Bits of the TCP status word TCPSR (status byte 4 high, byte 5 low).
namespace tcpstatus {
inline constexpr std::uint16_t kConnecting = 0x0001;
inline constexpr std::uint16_t kConnected = 0x0002;
inline constexpr std::uint16_t kMessageSent = 0x0020;
inline constexpr std::uint16_t kSending = 0x0200;
}  // namespace tcpstatus

// The status block of a monitoring report (bytes 0..7).
struct StatusBlock {
    static constexpr std::size_t kLength = 8;
    static constexpr int kSignalBarMaximum = 5;

    std::uint8_t flags = 0;         // byte 0, the flag byte of every report
    std::uint8_t modemFlags = 0;    // byte 1, modemflag bits
    std::uint8_t modemControl = 0;  // byte 2, MC55iCR: operations requested
    std::uint8_t modemStatus = 0;   // byte 3, MC55iSR: operations in process
    std::uint16_t tcpStatus = 0;    // bytes 4 and 5, TCPSR; bits 12-15 the signal level
    std::uint8_t buffered = 0;      // byte 6, messages waiting in the buffer
    std::uint8_t sent = 0;          // byte 7, messages sent

    // Empty for a block shorter than 8 bytes.
    static std::optional<StatusBlock> Parse(const tduomenys& data);

    bool TcpConnecting() const { return (tcpStatus & tcpstatus::kConnecting) != 0; }
    bool TcpConnected() const { return (tcpStatus & tcpstatus::kConnected) != 0; }
    bool TcpSending() const { return (tcpStatus & tcpstatus::kSending) != 0; }
    bool MessageSent() const { return (tcpStatus & tcpstatus::kMessageSent) != 0; }
    bool ModemFlag(std::uint8_t bit) const { return (modemFlags & bit) != 0; }
    bool Requested(std::uint8_t op) const { return (modemControl & op) != 0; }
    bool InProcess(std::uint8_t op) const { return (modemStatus & op) != 0; }
    // GSM signal level, byte 4 bits 4-7 (0..15; the bar shows up to kSignalBarMaximum).
    int SignalLevel() const { return tcpStatus >> 12; }
};

// The registers of the last status block that prefix a ">>" line of the GPRS log.
struct RegisterPrefix {
    std::uint8_t modemControl = 0;
    std::uint8_t modemStatus = 0;
    std::uint8_t modemFlags = 0;
    std::uint16_t tcpStatus = 0;
};

// A modem-traffic fragment of a monitoring report (bytes 8.. after the status block).
struct ModemFragment {
    bool towardsModem = false;  // byte 8 bit 6: "<<"; clear: from the modem, ">>"
    std::string text;           // the characters as sent (bytes 10..9+n that the report holds)
};
// Empty when the report holds no fragment header.
std::optional<ModemFragment> ParseModemFragment(const tduomenys& data);

// The GPRS log line of a fragment: CR removed, LF made a blank, zero bytes made ".". A ">>"
// fragment with putRegisters becomes the register line, CR LF, ">>" and the text (no date-time).
std::string GprsLogLine(const ModemFragment& fragment, bool putRegisters,
                        const RegisterPrefix& registers, std::string_view dateTime);

// The GPRS log is saved once it holds more lines than this.
inline constexpr std::size_t kGprsLogSaveLines = 15000;

// "2026_1_5 7_4": the time part of log file names, numbers without leading zeros.
std::string LogFileTime(const LocalDateTime& t);
// "<last save> - <now>", both as LogFileTime.
std::string LogFileBaseName(const LocalDateTime& lastSave, const LocalDateTime& now);
inline constexpr std::string_view kGprsLogSuffix = ".gsl";
inline constexpr std::string_view kRecordLogSuffix = "_comm.gsl";

// The folder of the log files: the per-user data folder ($XDG_DATA_HOME, or ~/.local/share)
// + "KRD5 Loader/Logs" (on Windows the shared application-data folder).
std::filesystem::path DefaultLogFolder();

struct SaveLogsResult {
    std::vector<std::filesystem::path> written;  // in the order written
    std::vector<std::filesystem::path> failed;   // files that could not be written
    std::string failure;                         // why the first of them could not
    // What to show the user: the last file written, otherwise the folder.
    std::filesystem::path toShow;
};

class LiveLogs {
  public:
    // The last save time starts as the clock's time now (program start).
    explicit LiveLogs(LogClock clock = {});

    // A status block arrived: remembered for the register prefix unless shorter than 8 bytes.
    std::optional<StatusBlock> StatusArrived(const tduomenys& data);
    // A modem-traffic fragment arrived: its line is appended to the GPRS log and returned.
    std::optional<std::string> FragmentArrived(const tduomenys& data, bool putRegisters);
    // True when the GPRS log holds more than kGprsLogSaveLines lines.
    bool SaveDue() const { return gprsLog_.size() > kGprsLogSaveLines; }

    void AddRawLine(std::string line) { rawLog_.push_back(std::move(line)); }

    const std::vector<std::string>& GprsLog() const { return gprsLog_; }
    const std::vector<std::string>& RawLog() const { return rawLog_; }
    const RegisterPrefix& Registers() const { return registers_; }
    const LocalDateTime& LastSave() const { return lastSave_; }

    // Writes the lists that have lines into the folder (created when missing) as
    // "<base>.gsl" and "<base>_comm.gsl", enciphered with the pass phrase, and empties them,
    // also when a write fails. The current time becomes the last save time. When a file of that
    // name is there already (two saves in one minute), " (2)", " (3)"... follows the name.
    SaveLogsResult SaveLogs(const std::filesystem::path& folder, std::string_view passPhrase);

  private:
    LogClock clock_;
    LocalDateTime lastSave_;
    RegisterPrefix registers_;
    std::vector<std::string> gprsLog_;
    std::vector<std::string> rawLog_;
};

}  // namespace krd5::logs
