#pragma once
// Turns one event-log record of the module into the rows of the log viewer and, for a record
// that arrived live, into the line of the raw-record log.
//
// A record is up to 61 bytes: byte 0 is its type, the rest its body. The module enciphers
// bytes 0..47 with AES-128 (ECB); a live record of 48 bytes or more is deciphered here before
// it is decoded. Records read back from a saved log are stored deciphered and are never
// deciphered again. The decoder keeps a little state between records (the last SMS headers of
// both directions, whether the previous record was an "SMS IN TEXT"), so one decoder serves one
// stream of records in order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/codecs.h"
#include "logs/log_context.h"
#include "logs/log_filters.h"

namespace krd5::logs {

// One row of the log viewer.
struct LogRow {
    std::string dateTime;      // the given time text, or the local date and time of decoding
    std::u16string entry;      // the SHORT column
    std::u16string data;       // the DATA column
    std::uint8_t kind = 0;     // decides which filter box shows the row
    std::uint32_t colour = 0;  // background, 0xRRGGBB
    friend bool operator==(const LogRow&, const LogRow&) = default;
};

// Row kind of the "DATA" row that follows every record read from a file.
inline constexpr std::uint8_t kRawDataKind = 254;
// Length of a record as the module sends it, and of its enciphered head.
inline constexpr std::size_t kEventLogRecordLength = 61;
inline constexpr std::size_t kEncipheredHeadLength = 48;

// The SMS of one direction whose user data the text records carry: what its header said, and
// how far the text records after it have read.
struct SmsStream {
    std::uint8_t codingScheme = 0;
    std::uint8_t userDataLength = 0;  // septets (7-bit) or octets, the user-data header included
    bool userDataHeader = false;
    std::uint8_t headerOctets = 0;  // the user-data header with its length octet, once read
    std::uint8_t consumed = 0;      // octets of the user data the earlier text records held
    std::uint8_t carry = 0;         // the last of those octets (a character may straddle)
    friend bool operator==(const SmsStream&, const SmsStream&) = default;
};

// What the decoder keeps between records. With the state before a record, the record decodes
// to the same rows again (the log window makes row texts only when they are shown).
struct DecoderState {
    SmsStream in;
    SmsStream out;
    bool previousWasSmsInText = false;
    friend bool operator==(const DecoderState&, const DecoderState&) = default;
};

struct DecodedRecord {
    tduomenys record;                    // the record as decoded (deciphered when live)
    std::vector<LogRow> rows;            // in order
    std::optional<std::string> rawLine;  // live records: date-time, tab, hex of the record
    // What gives the same rows again: DecodeDeciphered(record, live, fullLog, dateTime) on a
    // decoder in the state before.
    std::string dateTime;
    DecoderState before;
    bool live = false;
    bool fullLog = false;
};

class EventLogDecoder {
  public:
    explicit EventLogDecoder(LogTexts texts = {}, LogClock clock = {});

    // The AES key text of live records; by default the log-record key in force (link/secrets.h).
    void SetRecordKey(std::string keyText) { recordKey_ = std::move(keyText); }

    // live: the record came from the module (deciphered here, raw line made) rather than from
    // a saved log (a "DATA" row added). fullLog: the full-log setting. timeText: the row's
    // date-time; none or empty means now.
    DecodedRecord Decode(const tduomenys& bytes, bool live, bool fullLog,
                         const std::optional<std::string>& timeText = std::nullopt);
    // The same for a record that is already deciphered (a live record decoded again).
    DecodedRecord DecodeDeciphered(tduomenys record, bool live, bool fullLog,
                                   const std::optional<std::string>& timeText = std::nullopt);

    // Masks the access code of the first "SMS IN TEXT" after another record in records from a
    // file and with full log too, as live records are masked (for sharing a decoded log); the
    // record's "DATA" row then shows only its type byte.
    void MaskAccessCodes(bool on) { maskAlways_ = on; }

    // Rows of the kinds the filter hides are not made (for a caller that shows only the
    // others); none: every row is made.
    void ShowOnly(std::optional<LogFilter> filter) { only_ = filter; }

    // Forgets the state kept between records.
    void Reset();
    const DecoderState& State() const { return state_; }
    void SetState(const DecoderState& state) { state_ = state; }

    const LogTexts& Texts() const { return texts_; }
    const LogClock& Clock() const { return clock_; }

  private:
    struct Context;

    void DecodeRules(Context& c);
    void DecodeGprs(Context& c);
    std::u16string UserDataText(const tduomenys& rec, SmsStream& sms) const;

    LogTexts texts_;
    LogClock clock_;
    std::optional<std::string> recordKey_;
    DecoderState state_;
    bool maskAlways_ = false;
    std::optional<LogFilter> only_;
};

// The alarm-server command name of a command number; the empty text for an unknown one.
std::u16string AlarmServerCommandName(unsigned command, const LogTexts& texts);

// Contact ID text "E130 01 005" from four packed bytes: event code in the first byte and the
// high nibble of the second, group in the next two nibbles, zone in the last three.
std::u16string ContactIdText(bool restore, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                             std::uint8_t b3);

}  // namespace krd5::logs
