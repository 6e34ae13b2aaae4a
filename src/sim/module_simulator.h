#pragma once
// A module simulator that stands in the KRD5 module's place behind the transport interface.
// It answers requests as the module does: every request is acknowledged by a report with the
// busy bit clear; an answer carries a new sequence number, an acknowledgement and a monitoring
// report repeat the last one. Written records are stored and read back byte for byte; records
// never written read as the module's factory values.
//
// Everything runs on the thread of the timer service given to the constructor: write() must be
// called there, and the sink hears from the simulator only from timer callbacks, never from
// inside write().

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "link/codecs.h"
#include "link/timer_service.h"
#include "link/transport.h"

namespace krd5::sim {

// The first line of a simulator state file: its format and the format's version.
inline constexpr std::string_view kStateHeader = "KRD5SIM 1";

// Flag byte of every input report (data byte 0).
inline constexpr std::uint8_t kFlagBusy = 0x80;
inline constexpr std::uint8_t kFlagError = 0x40;
inline constexpr std::uint8_t kFlagMonitoring = 0x20;
inline constexpr std::uint8_t kFlagPasswordRequired = 0x10;
inline constexpr std::uint8_t kFlagLocked = 0x04;
inline constexpr std::uint8_t kSequenceMask = 0x03;

// One entry of the modem's list of GSM networks.
struct NetworkEntry {
    std::uint8_t status = 1;  // 1..3; 2 = in use
    std::string name;         // up to 20 characters
    std::string code;         // numeric operator code, up to 7 characters
    std::uint8_t level = 0;   // signal 0..63
};

// A piece of the serial traffic between the module and its modem.
struct ModemFragment {
    bool towardsModem = false;
    std::string text;
};

class ModuleSimulator : public ModuleTransport {
  public:
    explicit ModuleSimulator(TimerService& timers);
    ~ModuleSimulator() override;
    ModuleSimulator(const ModuleSimulator&) = delete;
    ModuleSimulator& operator=(const ModuleSimulator&) = delete;

    // ModuleTransport
    void setSink(Sink* sink) override;
    void start() override;
    bool write(const tduomenys& request) override;
    void stop() override;

    // --- Identity -------------------------------------------------------------------------
    // Firmware version as the module's product string carries it: 150 and 'm' give
    // "KRD5 v.1.50m 2" (letter 0 for none). The string always ends in a hardware digit.
    void setFirmware(int version, char letter = 0);
    void setProductString(std::string product);
    const std::string& productString() const { return info_.productName; }
    void setSerialNumber(std::string serial) { info_.serialNumber = std::move(serial); }
    void setReleaseNumber(std::uint16_t release) { info_.releaseNumber = release; }
    const ModuleDeviceInfo& deviceInfo() const { return info_; }

    // --- Plugging -------------------------------------------------------------------------
    // The module starts plugged in. Plugging it in announces it (and its first status
    // report) once the transport has been started; unplugging tells the sink at once.
    void plug();
    void unplug();
    bool plugged() const { return plugged_; }

    // --- Password and lock ----------------------------------------------------------------
    // The USB password record, its text padded with blanks to 16 characters.
    void setPassword(std::string_view password);
    // KRD2CR bit 0 (ask for the password on connect) and bit 25 (settings protected), in
    // force at once. The same bits written over USB take effect at the next connection.
    void setPasswordOnConnect(bool on);
    void setSettingsProtected(bool on);
    // The module's own error indication, independent of a wrong password.
    void setError(bool on);
    // KRD2CR bit 7, which only the module sets: the SIM card refused its PIN.
    void setSimPinRefused(bool on) { simPinRefused_ = on; }
    bool passwordRequired() const;
    bool locked() const;
    bool error() const { return errorKnob_ || wrongPassword_; }

    // --- Timing and faults ------------------------------------------------------------------
    // Time from a request to the module's report about it.
    void setAnswerLatency(Duration latency) { latency_ = latency; }
    // The next count requests get no answer: only an acknowledgement clears the busy bit.
    void dropAnswers(int count) { dropCount_ = count; }
    // Every report about a request is sent 1 + times times, the copies with the same bytes.
    void setRepeatAnswers(int times) { repeatCount_ = times; }
    // While stuck, the module acknowledges with the busy bit set and answers nothing; requests
    // that arrive meanwhile are worked off when it comes free.
    void setStuckBusy(bool stuck);
    // The n-th request written from now on (1 = the next) finds the module unplugged: it is
    // not taken and the module goes away. 0 switches this off.
    void unplugAtRequest(int n) { unplugAt_ = n; }
    // Cuts every input report to n data bytes (63 normally).
    void setReportLength(std::size_t n) { reportLength_ = n; }

    // --- Network scan, event log, alarm server, monitoring --------------------------------
    void setNetworks(std::vector<NetworkEntry> networks) { networks_ = std::move(networks); }
    void setScanDuration(Duration d) { scanDuration_ = d; }
    bool scanning() const { return scanning_; }
    // Event-log records in the clear (up to 61 bytes each); request 0xA3 with mode 2 sends
    // them, enciphered, one report each, spaced by the interval.
    void setEventLog(std::vector<tduomenys> records) { eventLog_ = std::move(records); }
    const std::vector<tduomenys>& eventLog() const { return eventLog_; }
    void setEventLogInterval(Duration d) { eventLogInterval_ = d; }
    // Status bytes (report byte 2) sent under 0xA6 after command 0x26, spaced by the interval.
    void setAlarmServerStatuses(std::vector<std::uint8_t> statuses) {
        alarmServerStatuses_ = std::move(statuses);
    }
    void setAlarmServerInterval(Duration d) { alarmServerInterval_ = d; }
    // Status block bytes 1..7 of monitoring reports.
    void setStatusBlock(const std::array<std::uint8_t, 7>& block) { statusBlock_ = block; }
    // Sends one monitoring report now, with a modem-traffic fragment when given (texts longer
    // than one report holds go out as several fragments).
    void sendMonitoringReport(const std::optional<ModemFragment>& fragment = std::nullopt);
    // Sends a status-only monitoring report every period while plugged in; zero stops it.
    void setMonitoringPeriod(Duration period);
    // Sends one event-log record as the module does live (enciphered, under 0xA3).
    void sendLiveLogRecord(const tduomenys& record);

    // --- Stored records ---------------------------------------------------------------------
    // The record as written, when it was written (write code, index, number).
    std::optional<tduomenys> storedRecord(std::uint8_t writeCode, std::uint8_t index = 0,
                                          std::uint8_t number = 0) const;
    // The record as a read answers it: written bytes or the factory value.
    tduomenys record(std::uint8_t writeCode, std::uint8_t index = 0, std::uint8_t number = 0) const;
    // Stores a record as a write would (no lock checks); false for an unknown code, a wrong
    // length or an index outside the record's range.
    bool storeRecord(std::uint8_t writeCode, const tduomenys& payload);
    std::size_t storedRecordCount() const { return records_.size(); }
    // Forgets every written record: the module is back at its factory values.
    void clearRecords() { records_.clear(); }

    // The stored records as text (one "CC HEX" line per record) and back. Loading replaces
    // every stored record and fails as a whole, with a message naming the line.
    std::string saveRecords() const;
    bool loadRecords(std::string_view text, std::string* error = nullptr);
    bool saveStateFile(const std::filesystem::path& file, std::string* error = nullptr) const;
    bool loadStateFile(const std::filesystem::path& file, std::string* error = nullptr);

    // --- Observation for tests ----------------------------------------------------------------
    const std::vector<tduomenys>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }  // long runs that do not look at them
    // Called with every request the module takes, before it works on it.
    void setRequestObserver(std::function<void(const tduomenys&)> observer) {
        requestObserver_ = std::move(observer);
    }
    std::optional<int> lastHour() const { return lastHour_; }
    std::uint8_t sequence() const { return sequence_; }
    std::uint32_t krd2cr() const;

  private:
    using Key = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>;

    void schedule(Duration delay, std::function<void()> fire);
    void cancelAll();
    void announce();
    void goAway();
    void work(const tduomenys& request);
    void handleWrite(const tduomenys& request);
    std::optional<tduomenys> answerRead(const tduomenys& request) const;
    tduomenys networkPage(std::uint8_t page) const;
    void startEventLog();
    void startAlarmServer();
    void sendAnswer(std::uint8_t code, const tduomenys& payload);
    void sendAcknowledgement();
    void sendReport(tduomenys report, int copies);
    void deliver(const tduomenys& report);
    void scheduleMonitoring();
    void sendMonitoringNow(const std::optional<ModemFragment>& fragment);
    std::uint8_t flagByte(bool busy, bool monitoring) const;
    tduomenys encipheredLogRecord(const tduomenys& record) const;

    TimerService& timers_;
    Sink* sink_ = nullptr;
    ModuleDeviceInfo info_;
    bool started_ = false;
    bool plugged_ = true;
    bool announced_ = false;
    std::set<TimerService::TimerId> pending_;
    std::vector<tduomenys> held_;

    std::map<Key, tduomenys> records_;
    std::uint8_t sequence_ = 0;
    std::uint8_t fragmentSequence_ = 0;
    bool unlocked_ = false;
    // The protection bits as they were when the connection began.
    bool askPassword_ = false;
    bool protectSettings_ = false;
    bool wrongPassword_ = false;
    bool errorKnob_ = false;
    bool simPinRefused_ = false;
    bool stuckBusy_ = false;
    bool scanning_ = false;
    Duration latency_{0};
    int dropCount_ = 0;
    int repeatCount_ = 0;
    int unplugAt_ = 0;
    std::size_t reportLength_ = kRequestLength;
    std::vector<NetworkEntry> networks_;
    Duration scanDuration_ = std::chrono::seconds(3);
    std::vector<tduomenys> eventLog_;
    Duration eventLogInterval_ = std::chrono::milliseconds(5);
    std::vector<std::uint8_t> alarmServerStatuses_{0x08, 0x04, 0x10};
    Duration alarmServerInterval_ = std::chrono::milliseconds(200);
    std::array<std::uint8_t, 7> statusBlock_{0x47, 0, 0, 0x30, 0x02, 0, 0};
    Duration monitoringPeriod_{0};
    std::uint64_t monitoringGeneration_ = 0;
    std::vector<tduomenys> requests_;
    std::function<void(const tduomenys&)> requestObserver_;
    std::optional<int> lastHour_;
};

}  // namespace krd5::sim
