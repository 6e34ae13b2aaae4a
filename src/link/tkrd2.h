#pragma once
// TKRD2: the connection to one module, as a state machine that owns no thread and no real timer.
//
// How a driver feeds it:
//   - Construct it with a TimerService (QTimer-based in the programs, VirtualClock in tests) and
//     give it a writer with SetWriter (normally LinkDriver does both, see link_driver.h).
//   - Call DeviceClaimed(info) when the transport has claimed the module, DeviceRemoved() when it
//     went away, ReportArrived(data) for every input report, in arrival order, on the thread that
//     runs the TimerService. Calls made while TKRD2 is already handling an input (for example a
//     transport that answers from inside write()) are queued and handled right after it, so every
//     input runs to completion before the next one starts.
//   - TKRD2 writes 63-byte requests through the writer, one at a time: only while connected, not
//     closing, not busy (bit 7 of the last report clear) and at least one pacing period (4 ms)
//     after the previous write. Requests wait in an outgoing queue until then.
//   - Timers (pacing, pauses, the read-all watch) are started on the TimerService; their firing
//     comes back into TKRD2 by itself.
// Events are public std::function members taking the sender first; an empty one is not fired.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/codecs.h"
#include "link/command_table.h"
#include "link/timer_service.h"
#include "link/transport.h"

namespace krd5 {

class TKRD2;

// Event types of the module link; every handler receives the sender first.
using TNotifyEvent = std::function<void(TKRD2& sender)>;
using TStringArriveEvent = std::function<void(TKRD2& sender, const std::string& output)>;
using TUSARTStringArriveEvent = std::function<void(TKRD2& sender, const tduomenys& data)>;
using TDWORDArriveEvent = std::function<void(TKRD2& sender, std::uint32_t data)>;
using TIndexedStringArriveEvent = std::function<void(TKRD2& sender, int idx, const std::string& s)>;
using TDuomenysArriveEvent = std::function<void(TKRD2& sender, const tduomenys& data)>;

// Flag byte: byte 0 of every input report.
namespace flagbits {
inline constexpr std::uint8_t kBusy = 0x80;
inline constexpr std::uint8_t kError = 0x40;
inline constexpr std::uint8_t kMonitoring = 0x20;
inline constexpr std::uint8_t kPasswordRequired = 0x10;
inline constexpr std::uint8_t kLocked = 0x04;
inline constexpr std::uint8_t kSequenceMask = 0x03;
}  // namespace flagbits

// Positions in an input report (the report ID dropped).
inline constexpr std::size_t kReportFlagByte = 0;
// (the answer code and payload positions: command_table.h)
// Monitoring report: the live status block is bytes 0..7, the modem-traffic fragment follows
// with its sequence in byte 8 (bits 0-1) and its length in byte 9.
inline constexpr std::size_t kStateBlockLength = 8;
inline constexpr std::size_t kUsartSequenceByte = 8;
inline constexpr std::size_t kUsartLengthByte = 9;
inline constexpr std::size_t kUsartHeaderLength = 10;

// Event-log record answers never take the monitoring path.
inline constexpr std::uint8_t kEventLogCode = 0xA3;

// Timing of the link.
inline constexpr Duration kPacingPeriod = std::chrono::milliseconds(4);
inline constexpr Duration kReadFailurePeriod = std::chrono::milliseconds(6000);
inline constexpr Duration kResendPeriod = std::chrono::milliseconds(2000);
inline constexpr Duration kFirstAnswerPeriod = std::chrono::milliseconds(4000);
// The first answer of a read-all gets its deadline pushed back this many times.
inline constexpr int kFirstAnswerExtensions = 3;

// The header record that starts every template recording.
tduomenys TemplateRecordingHeader();

// Firmware facts parsed from a product name.
struct FirmwareId {
    int version = 100;
    std::string letter;  // empty or one lower-case letter
};
FirmwareId ParseFirmware(const std::string& productName);

class TKRD2 {
  public:
    // Identifies one item of the outgoing queue; 0 means "not queued".
    using Ticket = std::uint64_t;
    // Called once per queued item: written is true when the request went to the writer and the
    // writer accepted it (for a pause: when the pause has run out); false when the item was
    // dropped (unplug, close) or the writer refused it.
    using Completion = std::function<void(bool written)>;
    // Hands one 63-byte request to the device; false when it could not be written.
    using Writer = std::function<bool(const tduomenys& request)>;
    // Every report in, request out and record recorded passes the trace observers; they only
    // watch (whatever a program needs from the answers comes from the answer events).
    enum class TraceDirection { In, Out, Recorded };
    using Trace = std::function<void(TraceDirection, const tduomenys&)>;
    using ObserverId = std::uint64_t;
    // An answer the link has taken (its event is bound), as a value, before its event fires.
    using AnswerEvent = std::function<void(TKRD2& sender, const Answer& answer)>;

    explicit TKRD2(TimerService& timers);
    ~TKRD2();
    TKRD2(const TKRD2&) = delete;
    TKRD2& operator=(const TKRD2&) = delete;

    // ---- Driver inputs ----
    void SetWriter(Writer writer);
    ObserverId AddTraceObserver(Trace trace);
    void RemoveTraceObserver(ObserverId id);
    void DeviceClaimed(const ModuleDeviceInfo& info);
    void DeviceRemoved();
    void ReportArrived(const tduomenys& data);
    // The program is closing: nothing is written any more and the queue is dropped. Final.
    void SetClosing();

    // ---- Published events of the connection ----
    TNotifyEvent OnConnect;
    TNotifyEvent OnDisconnect;
    TDuomenysArriveEvent OnState;
    TUSARTStringArriveEvent OnUsart;
    TStringArriveEvent USBCommandNotDescribedEvent;
    // Fired when a request has been handed to the device (after the writer returned).
    TDuomenysArriveEvent OnRequestWritten;
    // Every answer taken, typed (see command_table.h), before the code's own event.
    AnswerEvent OnAnswer;

    // ---- The store of each answer code ----
    // The handler that keeps an answer (the configuration binds one for every code it stores),
    // fired after OnAnswer and before the code's own event. An answer with either bound is
    // taken and steps the read of every setting; a record without an event of its own (a row
    // that names none) is bound only here. An empty handler unbinds.
    void SetAnswerStore(std::uint8_t code, AnswerEvent store);

    // ---- Response events (one per answer code) ----
    TDuomenysArriveEvent OnNetworkNames;               // 69
    TStringArriveEvent OnConnectionString;             // 128
    TStringArriveEvent OnAPN;                          // 129
    TStringArriveEvent OnUserName;                     // 130
    TStringArriveEvent OnPassword;                     // 131
    TDuomenysArriveEvent OnTCPCR;                      // 132
    TStringArriveEvent OnConnectionString2;            // 133
    TStringArriveEvent OnConnectionString3;            // 134
    TStringArriveEvent OnUSBPassword;                  // 135
    TDuomenysArriveEvent OnReserveAccount;             // 136
    TStringArriveEvent OnKRDOwnerName;                 // 137
    TDuomenysArriveEvent OnKRD2CR;                     // 138
    TDuomenysArriveEvent OnPhoneNumber;                // 139
    TDuomenysArriveEvent OnSMSPSTNCR;                  // 140
    TDuomenysArriveEvent OnSMSPhrase;                  // 141
    TDuomenysArriveEvent OnHelpText;                   // 142
    TDuomenysArriveEvent OnInputSetting;               // 143
    TDuomenysArriveEvent OnItemName;                   // 144
    TDuomenysArriveEvent OnPGMPhoneNumber;             // 145
    TDuomenysArriveEvent OnOutputSetting;              // 146
    TDuomenysArriveEvent OnInputSMSText;               // 147
    TDuomenysArriveEvent OnAccessPIN;                  // 148
    TDuomenysArriveEvent OnSMSBackupPhoneNumber;       // 149
    TIndexedStringArriveEvent OnAdditionalSMSText;     // 150
    TStringArriveEvent OnModemData;                    // 151
    TStringArriveEvent OnSIMpin;                       // 152
    TDuomenysArriveEvent OnHeartBeatEventId;           // 153
    TDuomenysArriveEvent OnPhoneNumberAdditionalCR;    // 154
    TDWORDArriveEvent OnCPCR;                          // 155
    TDuomenysArriveEvent OnAES128Key;                  // 156
    TDuomenysArriveEvent OnZoneVoiceIndex;             // 157
    TDuomenysArriveEvent OnPSTNKissOff;                // 158
    TDuomenysArriveEvent OnAlarmSettings;              // 159
    TStringArriveEvent OnVoiceLanguageName;            // 160
    TDuomenysArriveEvent OnMagellanPCPassword;         // 162
    TDuomenysArriveEvent OnKeybusData;                 // 163
    TDuomenysArriveEvent OnDSCUsedUsers;               // 165
    TDuomenysArriveEvent OnASStatus;                   // 166
    TDuomenysArriveEvent OnSysBI;                      // 167
    TDuomenysArriveEvent OnDSCUsedModules;             // 168
    TDuomenysArriveEvent OnDSCUsedZones;               // 169
    TDuomenysArriveEvent OnTCPUser;                    // 170
    TDuomenysArriveEvent OnSelectedNetwork;            // 171
    TDuomenysArriveEvent OnUnicodePhrase;              // 172
    TDuomenysArriveEvent OnDSCUsedPgms;                // 173
    TDuomenysArriveEvent OnDSCUsedPartitions;          // 174
    TDuomenysArriveEvent OnCustomCIDSMS;               // 175
    TDuomenysArriveEvent OnCustomCIDSMSPhoneNumberCR;  // 176
    TDuomenysArriveEvent OnTCPUser2;                   // 177

    // ---- Sending ----
    bool CanSend() const { return connected_ || templateFlag_; }
    // Queues a request (63 bytes; a shorter one is zero-filled, a longer one cut). While
    // recording, records it instead and returns 0. Returns 0 when it was dropped at once.
    Ticket Send(const tduomenys& request, Completion done = {});
    // Remembers (code, index, sub) as the last request, reports an undescribed code, and
    // queues [code, index, sub, 0...] when CanSend.
    Ticket SendRequest(std::uint8_t code, std::uint8_t index, std::uint8_t sub,
                       Completion done = {});
    // A pause in the outgoing queue; it starts once everything before it has been written and
    // the pacing period after that write has passed. Nothing is queued while recording.
    Ticket Delay(int milliseconds, Completion done = {});
    // Adds a completion to a request or pause still waiting in the queue; false when the ticket
    // is no longer queued (already written, dropped, or never queued).
    bool WhenWritten(Ticket ticket, Completion done);
    // The ticket of the item queued last (0 before the first one).
    Ticket LastTicket() const { return lastTicket_; }
    std::size_t QueueLength() const { return queue_.size(); }
    bool QueueIdle() const { return queue_.empty() && !pacing_; }
    // How long the pacing period after the last write still runs (zero once it has passed):
    // nothing is written before then.
    Duration PacingLeft() const;

    // ---- Template recording ----
    void BeginTemplateRecording();
    void EndTemplateRecording();
    tduomenys GetTemplateRecording() const { return recording_; }
    bool TemplateFlag() const { return templateFlag_; }

    // ---- Facts for the pages ----
    bool Connected() const { return connected_; }
    bool Busy() const { return busy_; }
    bool Error() const { return error_; }
    bool Monitoring() const { return monitoring_; }
    bool PasswordRequired() const { return passwordRequired_; }
    bool Locked() const { return locked_; }
    bool Closing() const { return closing_; }
    const std::string& ProductName() const { return productName_; }
    const std::string& SerialNumber() const { return serialNumber_; }
    const std::string& ReleaseNumber() const { return releaseNumber_; }
    int FirmwareVersion() const { return firmware_.version; }
    const std::string& FirmwareLetter() const { return firmware_.letter; }
    bool FirmwareAtLeast(int version, const std::string& letter = {}) const;

    // ---- Report parser ----
    // Turns one report (byte 1 = code, payload from byte 2) into its event and steps the
    // read-all. A report shorter than 63 bytes is read as if zero-filled. False when a handler
    // raised an error (no step then was taken).
    bool DoResponseReport(const tduomenys& report);
    // A synthetic answer (template replay): [0, code, payload...] through the same parser.
    bool FeedSyntheticReport(std::uint8_t code, const tduomenys& payload);

    // ---- Read-all walk ----
    void StartReadAll();
    void StepReadAll(std::uint8_t code, std::uint8_t index, std::uint8_t sub);
    bool Reading() const { return reading_; }
    bool ReadFailed() const { return readFailed_; }
    // The highest read code the walk requests for the module's firmware.
    std::uint8_t ReadAllLastCode() const;
    // The store or the event of an answer code is bound / unbinds both (the command rows name
    // each code's event).
    bool AnswerBound(std::uint8_t code) const;
    void UnbindAnswer(std::uint8_t code);
    // The module's firmware reads this row in the walk.
    bool Walks(const CommandFacts& row) const;
    // The number of reads a whole walk requests for the module's firmware.
    std::size_t ReadAllRequestCount() const;
    // The records the running (or last) walk has asked for so far, each counted once: resends
    // and repeated answers do not count, so a whole walk ends at ReadAllRequestCount().
    std::size_t ReadAllRecordsRequested() const { return walkRecords_; }
    // A walk that has sent more than kWalkRequestAllowance times its requests, the last of its
    // table's count of them without reaching a record further on (answers that keep asking for
    // the same records again), ends as failed; so does one past kWalkRequestCeiling times, which
    // walks running twice over (an answer repeated with a sequence of its own) could reach.
    static constexpr std::size_t kWalkRequestAllowance = 2;
    static constexpr std::size_t kWalkRequestCeiling = 8;

    // ---- Write requests (codes below 0x80) ----
    // Every request method returns the ticket of the queued request (0 when nothing was queued:
    // no module, recording, or a buffer too short to send).
    Ticket WriteConnectionString1(const std::string& text);
    Ticket WriteApn(const std::string& text);
    Ticket WriteApnUserName(const std::string& text);
    Ticket WriteApnPassword(const std::string& text);
    Ticket WriteTCPCR(std::uint32_t value);
    Ticket WriteConnectionString2(const std::string& text);
    Ticket WriteUsbPassword(const std::string& text);
    Ticket WriteAccount(int index, const std::string& text);
    Ticket WriteOwnerName(const std::string& text);
    Ticket WriteKRD2CR(std::uint32_t value);
    Ticket WritePhoneNumber(int index, std::uint8_t control, const std::string& text);
    Ticket WriteSMSPSTNCR(std::uint32_t value);
    Ticket WriteSmsPhrase(int index, const std::string& text);
    Ticket WriteHelpText(int index, const std::string& text);
    // sensitivityMs is sent in units of 100 ms; event is the 5-byte Contact ID event.
    Ticket WriteInputSetting(int index, std::uint8_t flags, std::uint8_t maxViolations,
                             int sensitivityMs, std::uint16_t noReactionSeconds,
                             const tduomenys& event);
    Ticket WriteItemName(int category, int number, const std::string& text);
    Ticket WritePgmPhoneNumber(int index, std::uint8_t mask, const std::string& text);
    Ticket WriteOutputSetting(int index, std::uint8_t flags, std::uint16_t duration);
    Ticket WriteInputSmsText(int index, const std::string& text);
    Ticket WriteAccessPin(const std::string& digits);  // raises ConversionError on a non-digit
    Ticket WriteSmsBackupPhoneNumber(std::uint8_t flag, const std::string& text);
    Ticket WriteAdditionalSmsText(int index, const std::string& text);
    Ticket WriteSimPin(const std::string& text);
    Ticket WriteHeartBeatEventId(bool enabled, std::uint16_t value);
    Ticket WritePhoneNumberAdditionalCR(int index, std::uint8_t control);
    Ticket WriteCPCR(std::uint32_t value);
    Ticket WriteAes128Key(int index, const std::string& key);
    Ticket WriteZoneVoiceIndex(const tduomenys& record);  // zone, eight phrase bytes
    Ticket WritePstnKissOff(std::uint16_t value);
    Ticket WriteAlarmSettings(const tduomenys& bytes);
    Ticket WriteMagellanPcPassword(const std::string& text);
    Ticket WriteDscUsedUsers(const tduomenys& bytes);
    Ticket WriteDscUsedModules(const tduomenys& bytes);
    Ticket WriteDscUsedZones(const tduomenys& bytes);
    Ticket WriteTcpUser(int index, const std::u16string& name);
    Ticket WriteSelectedNetwork(const std::string& code);
    Ticket WriteUnicodePhrase(int index, const std::u16string& text);
    Ticket WriteDscUsedPgms(const tduomenys& bytes);
    Ticket WriteDscUsedPartitions(const tduomenys& bytes);
    Ticket WriteCustomCidSms(int index, const tduomenys& bytes);
    Ticket WriteCustomCidSmsPhoneNumberCR(int index, std::uint32_t value);
    Ticket WriteTcpUser2(int index, const std::u16string& name);

    // ---- Commands ----
    Ticket AlarmServerCommand(std::uint8_t value);
    Ticket EndOfExchange();
    Ticket Unlock(const std::string& password);
    Ticket SendHour();          // the PC's current local hour
    Ticket SendHour(int hour);  // 0..23
    Ticket ReadNetworkNames(int page);
    Ticket StartNetworkScan();
    Ticket RequestEventLog(std::uint8_t mode);

    // ---- Reads with their own method ----
    Ticket ReadConnectionString1();
    Ticket ReadUsbPassword();
    Ticket ReadSmsPhrase(int index);
    Ticket ReadHelpText(int index);
    Ticket ReadInputSetting(int index);
    Ticket ReadItemName(int category, int number);
    Ticket ReadPgmPhoneNumber(int index);
    Ticket ReadOutputSetting(int index);
    Ticket ReadAdditionalSmsText(int index);
    Ticket ReadSelectedNetwork();

  private:
    struct QueueItem {
        Ticket ticket = 0;
        bool pause = false;
        tduomenys request;
        Duration pauseLength{0};
        bool restartsWalkTimers = false;   // a read-all request: its write restarts the watch
        bool restartsFirstAnswer = false;  // the first request of a read-all
        Completion done;
    };
    class Timer {
      public:
        Timer(TimerService& service, Duration period) : service_(service), period_(period) {}
        ~Timer() { Stop(); }
        void Start(Duration period, std::function<void()> fire);
        void Start(std::function<void()> fire) { Start(period_, std::move(fire)); }
        void Stop();
        bool Running() const { return id_ != 0; }

      private:
        TimerService& service_;
        Duration period_;
        TimerService::TimerId id_ = 0;
    };

    // Runs an input (or a timer firing) to completion; one started while another runs waits.
    void RunSerialized(std::function<void()> step);
    void DoConnected(const ModuleDeviceInfo& info);
    void DoDisconnected();
    void HandleReport(const tduomenys& data);
    void ParseResponse(const tduomenys& p);  // raises what a handler raises
    void DoMonitoringReport(const tduomenys& p);
    void RecordRequest(const tduomenys& request);
    Ticket Enqueue(QueueItem item);
    void Pump();
    void PumpNow();
    void DropQueue();
    void PacingFired();
    void PauseFired();
    void TraceData(TraceDirection dir, const tduomenys& data);
    void FireAnswer(const Answer& answer);
    Ticket SendWalkRequest(std::uint8_t code, std::uint8_t index, std::uint8_t sub, bool first);
    // Remembers (code, index, sub) as the last request; tells an undescribed code when asked.
    void NoteRequest(std::uint8_t code, std::uint8_t index, std::uint8_t sub,
                     bool reportUndescribed);
    void RestartWalkTimers();
    void ReadFailureFired();
    void ResendFired();
    void FirstAnswerFired();
    // Counts one more request of the walk; false (and the walk ended as failed) past its
    // allowance.
    bool CountWalkRequest(std::uint8_t code, std::uint8_t index, std::uint8_t sub);

    TimerService& timers_;
    Writer writer_;
    std::vector<std::pair<ObserverId, Trace>> traceObservers_;
    ObserverId lastObserver_ = 0;

    // Last request recorded by SendRequest (code 0 = none).
    std::uint8_t lastCode_ = 0, lastIndex_ = 0, lastSub_ = 0;
    bool templateFlag_ = false;
    tduomenys recording_;
    Timer pacingTimer_;
    Timer pauseTimer_;
    Timer readFailureTimer_;
    Timer resendTimer_;
    Timer firstAnswerTimer_;
    bool connected_ = false;
    bool reading_ = false;
    bool readFailed_ = false;
    // Requests the running walk has sent (resends included); past its allowance the walk has
    // given up and sends nothing more until the next start.
    std::size_t walkRequests_ = 0;
    std::uint32_t walkFurthest_ = 0;  // the furthest record requested, as its walk order
    std::size_t walkFurthestAt_ = 0;  // the request that reached it
    std::size_t walkRecords_ = 0;     // records asked for, each once
    bool walkGaveUp_ = false;
    bool closing_ = false;
    int firstAnswerCount_ = 0;
    bool busy_ = false, error_ = false, monitoring_ = false, passwordRequired_ = false,
         locked_ = false;
    std::string productName_, serialNumber_, releaseNumber_;
    FirmwareId firmware_;
    int lastSequence_ = 0;
    int lastUsartSequence_ = 0;
    bool skipNextReport_ = false;

    std::deque<QueueItem> queue_;
    Ticket lastTicket_ = 0;
    bool pacing_ = false;   // the pacing period after the last write has not passed yet
    Duration pacingEnds_{0};
    bool pausing_ = false;  // the head of the queue is a running pause
    bool pumping_ = false;
    std::deque<std::function<void()>> inputs_;
    std::map<std::uint8_t, AnswerEvent> stores_;
    bool running_ = false;
};

}  // namespace krd5
