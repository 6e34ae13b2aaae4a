/*
 * Holds one static table of answer rows and derives everything else from it: lookup by answer
 * code, the read-every-setting walk order and its request counts, key lengths, template lengths,
 * record names and answer parsing. Each row pairs a CommandFacts value with a pointer to one TKRD2
 * event member, so one table serves every TKRD2 instance. ParseAnswer turns a raw report into an
 * Answer without touching any object; FireAnswer then hands that Answer to the code's registered
 * store first and the row's event second. SetAnswerStore, AnswerBound and UnbindAnswer manage the
 * stores_ map together with those event members.
 */
#include "link/command_table.h"

#include <array>
#include <cstdio>
#include <vector>

#include "link/command_codes.h"
#include "link/payloads.h"
#include "link/tkrd2.h"

namespace krd5 {

namespace {

using K = AnswerKind;
using S = AnswerStep;

// The selected-network answer skips its first payload byte.
inline constexpr std::size_t kSelectedNetworkFrom = 3;
// A template length of -1 makes TemplateLength return nullopt; it is used by the event-log record
// and the alarm-server status, which are never asked for.
inline constexpr int kNotDescribed = -1;

// Holds the facts of one answer code plus pointers to TKRD2 event members; each builder below sets
// exactly one of them, matching the row's AnswerKind, and FireAnswer and AnswerBound use that
// pointer.
struct Row {
    CommandFacts facts;
    TStringArriveEvent TKRD2::*text = nullptr;
    TDuomenysArriveEvent TKRD2::*bytes = nullptr;
    TDWORDArriveEvent TKRD2::*cardinal = nullptr;
    TIndexedStringArriveEvent TKRD2::*indexed = nullptr;

    // Walked by the read of every setting: indexes up to highestIndex, sub-indexes up to
    // highestSub.
    Row Walk(int highestIndex = 0, int highestSub = 0) const {
        // Works on a copy so the builder expressions can be chained; the casts keep only the low
        // byte, which the table's largest value, 63, fits.
        Row r = *this;
        r.facts.walk.walked = true;
        r.facts.walk.highestIndex = static_cast<std::uint8_t>(highestIndex);
        r.facts.walk.highestSub = static_cast<std::uint8_t>(highestSub);
        return r;
    }
    // Walked from this firmware on.
    Row Since(int version, const char* letter = "") const {
        // The letter is kept as a pointer, so it must be a string literal or other storage that
        // outlives the table.
        Row r = *this;
        r.facts.walk.sinceVersion = version;
        r.facts.walk.sinceLetter = letter;
        return r;
    }
};

Row T(std::uint8_t code, int length, std::size_t n, TStringArriveEvent TKRD2::*ev, const char* name,
      S step = S::Code) {
    // Text rows start at the first payload byte and deliver n characters, with trailing blanks
    // removed by TextAt.
    Row r{{code, length, K::Text, n, step, kReportPayloadByte, name}};
    r.text = ev;
    return r;
}
Row B(std::uint8_t code, int length, std::size_t n, TDuomenysArriveEvent TKRD2::*ev,
      const char* name, S step = S::Code, std::size_t from = kReportPayloadByte) {
    // from defaults to the first payload byte; only the selected-network row moves it.
    Row r{{code, length, K::Bytes, n, step, from, name}};
    r.bytes = ev;
    return r;
}
Row Cardinal(std::uint8_t code, int length, TDWORDArriveEvent TKRD2::*ev, const char* name) {
    // Always delivers 4 bytes, read big-endian by ParseAnswer.
    Row r{{code, length, K::Cardinal, 4, S::Code, kReportPayloadByte, name}};
    r.cardinal = ev;
    return r;
}
Row Indexed(std::uint8_t code, int length, std::size_t n, TIndexedStringArriveEvent TKRD2::*ev,
            const char* name) {
    // No Walk is chained on the only Indexed row (additional SMS text), so the read of every
    // setting never requests it, though its answers are still parsed and fired.
    Row r{{code, length, K::IndexedText, n, S::CodeIndex, kReportPayloadByte, name}};
    r.indexed = ev;
    return r;
}
Row LengthPrefixed(std::uint8_t code, int length, std::size_t n, TStringArriveEvent TKRD2::*ev,
                   const char* name) {
    Row r{{code, length, K::LengthPrefixedText, n, S::Code, kReportPayloadByte, name}};
    r.text = ev;
    return r;
}
// Item names: one index per category (from 1), each with its own count of items.
Row ItemNames(Row r) {
    // Categories run from itemname::kZones to itemname::kPgms, and each category's sub-index limit
    // comes from ItemCount rather than the fixed highestSub of 63.
    r.facts.walk.firstIndex = itemname::kZones;
    r.facts.walk.subPerCategory = true;
    return r;
}

// One row per answer code, in the order the read of every setting walks them (the codes it does
// not walk stand where their code falls): code, template length, what the answer delivers, its
// event (nullptr for a record without one: its store alone takes it), the name, the step; the
// walk's indexes and sub-indexes; the firmware that reads it.
const std::vector<Row>& Rows() {
    // Built once on first use and never changed afterward, so the Row and CommandFacts pointers
    // handed out by FindRow, FindCommand and WalkOrder stay valid for the program's lifetime.
    static const std::vector<Row> rows = {
        T(cmd::kReadConnectionString1, 50, 50, &TKRD2::OnConnectionString, "channel 1 connection")
            .Walk(),
        T(cmd::kReadApn, 50, 50, &TKRD2::OnAPN, "APN").Walk(),
        T(cmd::kReadApnUserName, 32, 32, &TKRD2::OnUserName, "APN user name").Walk(),
        T(cmd::kReadApnPassword, 32, 32, &TKRD2::OnPassword, "APN password").Walk(),
        B(cmd::kReadTCPCR, 4, 4, &TKRD2::OnTCPCR, "connection word").Walk(),
        T(cmd::kReadConnectionString2, 50, 50, &TKRD2::OnConnectionString2, "channel 2 connection")
            .Walk(),
        T(cmd::kReadConnectionString3, 50, 50, &TKRD2::OnConnectionString3, "connection string 3")
            .Walk(),
        T(cmd::kReadUsbPassword, 0, 16, &TKRD2::OnUSBPassword, "USB password").Walk(),
        B(cmd::kReadAccount, 5, 5, &TKRD2::OnReserveAccount, "account", S::CodeIndex).Walk(1),
        T(cmd::kReadOwnerName, 16, 16, &TKRD2::OnKRDOwnerName, "owner name").Walk(),
        B(cmd::kReadKRD2CR, 4, 4, &TKRD2::OnKRD2CR, "module control word").Walk(),
        B(cmd::kReadPhoneNumber, 17, 17, &TKRD2::OnPhoneNumber, "user phone", S::CodeIndex).Walk(9),
        B(cmd::kReadSMSPSTNCR, 4, 4, &TKRD2::OnSMSPSTNCR, "SMS/PSTN word").Walk(),
        B(cmd::kReadSmsPhrase, 17, 17, &TKRD2::OnSMSPhrase, "SMS phrase", S::CodeIndex).Walk(19),
        B(cmd::kReadHelpText, 0, 17, &TKRD2::OnHelpText, "help text", S::CodeIndex).Walk(2),
        B(cmd::kReadInputSetting, 11, 11, &TKRD2::OnInputSetting, "input settings", S::CodeIndex)
            .Walk(5),
        ItemNames(B(cmd::kReadItemName, 18, 18, &TKRD2::OnItemName, "item name", S::CodeIndexSub)
                      .Walk(itemname::kPgms, 63)),
        B(cmd::kReadPgmPhoneNumber, 17, 17, &TKRD2::OnPGMPhoneNumber, "output control phone",
          S::CodeIndex)
            .Walk(31),
        B(cmd::kReadOutputSetting, 4, 4, &TKRD2::OnOutputSetting, "output settings", S::CodeIndex)
            .Walk(3),
        B(cmd::kReadInputSmsText, 51, 51, &TKRD2::OnInputSMSText, "input SMS text", S::CodeIndex)
            .Walk(5),
        B(cmd::kReadAccessPin, 4, 4, &TKRD2::OnAccessPIN, "access PIN").Walk(),
        B(cmd::kReadSmsBackupPhoneNumber, 16, 17, &TKRD2::OnSMSBackupPhoneNumber,
          "SMS backup phone")
            .Walk(),
        Indexed(cmd::kReadAdditionalSmsText, 51, 51, &TKRD2::OnAdditionalSMSText,
                "additional SMS text"),
        T(cmd::kReadModemData, 0, 28, &TKRD2::OnModemData, "modem data").Walk(),
        T(cmd::kReadSimPin, 8, 8, &TKRD2::OnSIMpin, "SIM PIN").Walk(),
        B(cmd::kReadHeartBeatEventId, 2, 2, &TKRD2::OnHeartBeatEventId, "heartbeat event ID")
            .Walk(),
        B(cmd::kReadPhoneNumberAdditionalCR, 2, 2, &TKRD2::OnPhoneNumberAdditionalCR,
          "user options", S::CodeIndex)
            .Walk(9),
        Cardinal(cmd::kReadCPCR, 4, &TKRD2::OnCPCR, "CPCR").Walk(),
        B(cmd::kReadAes128Key, 17, 17, &TKRD2::OnAES128Key, "encryption key", S::CodeIndex).Walk(1),
        B(cmd::kReadZoneVoiceIndex, 9, 9, &TKRD2::OnZoneVoiceIndex, "zone voice indexes",
          S::CodeIndex)
            .Walk(63),
        B(cmd::kReadPstnKissOff, 2, 2, &TKRD2::OnPSTNKissOff, "PSTN kiss-off").Walk(),
        B(cmd::kReadAlarmSettings, 16, 16, &TKRD2::OnAlarmSettings, "alarm server settings").Walk(),
        LengthPrefixed(cmd::kReadVoiceLanguageName, 0, 50, &TKRD2::OnVoiceLanguageName,
                       "voice language name")
            .Walk(),
        B(cmd::kReadMagellanPcPassword, 2, 2, &TKRD2::OnMagellanPCPassword, "Magellan PC password")
            .Walk(),
        B(cmd::kEventLogRecord, kNotDescribed, 61, &TKRD2::OnKeybusData, "event-log record",
          S::None),
        B(cmd::kReadDscUsedUsers, 8, 8, &TKRD2::OnDSCUsedUsers, "panel users in use")
            .Walk()
            .Since(108),
        B(cmd::kAlarmServerStatus, kNotDescribed, 3, &TKRD2::OnASStatus, "alarm server status",
          S::None),
        B(cmd::kReadSysBI, 0, 4, &TKRD2::OnSysBI, "system block").Walk().Since(111, "g"),
        B(cmd::kReadDscUsedModules, 2, 2, &TKRD2::OnDSCUsedModules, "panel modules in use")
            .Walk()
            .Since(111, "h"),
        B(cmd::kReadDscUsedZones, 8, 8, &TKRD2::OnDSCUsedZones, "panel zones in use")
            .Walk()
            .Since(111, "j"),
        B(cmd::kReadTcpUser, 59, 59, &TKRD2::OnTCPUser, "registered user", S::CodeIndex)
            .Walk(4)
            .Since(150),
        // The network list is read after the registered users.
        B(cmd::kNetworkNames, 0, 30, &TKRD2::OnNetworkNames, "GSM network list", S::CodeIndex)
            .Walk(7)
            .Since(150),
        B(cmd::kReadSelectedNetwork, 8, 7, &TKRD2::OnSelectedNetwork, "GSM network", S::Code,
          kSelectedNetworkFrom)
            .Walk()
            .Since(150),
        B(cmd::kReadUnicodePhrase, 51, 51, &TKRD2::OnUnicodePhrase, "phrase", S::CodeIndex)
            .Walk(19)
            .Since(150),
        B(cmd::kReadDscUsedPgms, 2, 2, &TKRD2::OnDSCUsedPgms, "panel PGMs in use")
            .Walk()
            .Since(150),
        B(cmd::kReadDscUsedPartitions, 1, 1, &TKRD2::OnDSCUsedPartitions, "panel partitions in use")
            .Walk()
            .Since(150),
        B(cmd::kReadCustomCidSms, 61, 61, &TKRD2::OnCustomCIDSMS, "custom Contact ID SMS",
          S::CodeIndex)
            .Walk(19)
            .Since(150, "d"),
        B(cmd::kReadCustomCidSmsPhoneNumberCR, 5, 5, &TKRD2::OnCustomCIDSMSPhoneNumberCR,
          "user custom SMS mask", S::CodeIndex)
            .Walk(9)
            .Since(150, "d"),
        B(cmd::kReadTcpUser2, 59, 59, &TKRD2::OnTCPUser2, "registered user (2)", S::CodeIndex)
            .Walk(4)
            .Since(150, "m"),
    };
    return rows;
}

const Row* FindRow(std::uint8_t code) {
    // Linear search that returns the first row with this code; every code appears in only one row
    // of the table.
    for (const Row& r : Rows())
        if (r.facts.code == code) return &r;
    return nullptr;
}

// L characters from `from`, trailing blanks removed (zero bytes are kept).
std::string TextAt(const tduomenys& p, std::size_t from, std::size_t n) {
    // Characters are taken through BytesToText and only trailing spaces are cut, so embedded or
    // trailing zero bytes survive into the string.
    return TrimRightSpaces(BytesToText(p, from, n));
}

}  // namespace

std::uint8_t WalkFacts::HighestSubOf(std::uint8_t index) const {
    // With a fixed limit every index shares highestSub; item names instead ask ItemCount for the
    // number of items in this category.
    if (!subPerCategory) return highestSub;
    const int count = ItemCount(index);
    // An empty category (count 0) still yields 0, so the walk asks for sub-index 0 once; a
    // category of 8 items yields 7.
    return static_cast<std::uint8_t>(count > 0 ? count - 1 : 0);
}

std::size_t WalkFacts::Requests() const {
    // A row outside the walk costs no requests.
    if (!walked) return 0;
    std::size_t n = 0;
    // Each index costs its highest sub-index plus one: user phones (Walk(9), no sub-index) give
    // indexes 0..9, that is 10 requests, and a plain Walk() gives 1.
    for (int i = firstIndex; i <= highestIndex; ++i)
        n += static_cast<std::size_t>(HighestSubOf(static_cast<std::uint8_t>(i))) + 1;
    return n;
}

std::span<const CommandFacts* const> WalkOrder() {
    // Collected once from the table in its own order, so the walk follows the order of the table's
    // rows; unwalked codes such as additional SMS text are skipped.
    static const std::vector<const CommandFacts*> order = [] {
        std::vector<const CommandFacts*> out;
        for (const Row& r : Rows())
            if (r.facts.walk.walked) out.push_back(&r.facts);
        return out;
    }();
    return order;
}

std::size_t RecordKeyLength(std::uint8_t readCode) {
    const CommandFacts* f = FindCommand(readCode);
    // Example: item names (highestSub 63) have 2 key bytes, user phones (highestIndex 9) have 1,
    // and the APN has 0; an unwalked or unknown code also gives 0.
    return f && f->walk.walked ? f->walk.KeyLength() : 0;
}

const CommandFacts* FindCommand(std::uint8_t readCode) {
    const Row* r = FindRow(readCode);
    return r ? &r->facts : nullptr;
}

std::optional<std::size_t> TemplateLength(std::uint8_t code) {
    const CommandFacts* f = FindCommand(code);
    // Only a missing row or -1 means not described; a row whose template length is 0 still returns
    // 0.
    if (f == nullptr || f->templateLength < 0) return std::nullopt;
    return static_cast<std::size_t>(f->templateLength);
}

bool CarriesSecret(std::uint8_t code) {
    // Unlock carries the USB password in its request, so it is matched by its own code.
    if (code == cmd::kUnlock) return true;
    // Clearing the read bit lets one case list match both directions: 0x83 and 0x03 both reach
    // kWriteApnPassword.
    switch (static_cast<std::uint8_t>(code & ~cmd::kReadBit)) {
        case cmd::kWriteApnPassword:
        case cmd::kWriteUsbPassword:
        case cmd::kWriteAccessPin:
        case cmd::kWriteSimPin:
        case cmd::kWriteAes128Key:
        case cmd::kWriteMagellanPcPassword:
            return true;
        default:
            return false;
    }
}

std::string RecordName(std::uint8_t writeCode, const tduomenys& key) {
    // OR-ing the read bit finds the row for a write code and leaves a read code unchanged; an
    // unknown code is named "record".
    const CommandFacts* f = FindCommand(static_cast<std::uint8_t>(writeCode | cmd::kReadBit));
    char code[8];
    // Two upper-case hex digits of the code as given, so writeCode 0x0B with key {3} gives "user
    // phone (0B 3)"; key bytes follow in decimal.
    std::snprintf(code, sizeof code, "%02X", writeCode);
    std::string s = std::string(f ? f->name : "record") + " (" + code;
    for (std::uint8_t k : key) s += " " + std::to_string(k);
    return s + ")";
}

std::optional<Answer> ParseAnswer(const tduomenys& report) {
    // Works on a copy so the caller's report is left unchanged; padding with zeros lets every
    // fixed offset below be read without a bounds check.
    tduomenys p = report;
    if (p.size() < kRequestLength) p.resize(kRequestLength, 0);
    const CommandFacts* f = FindCommand(p[kReportCodeByte]);
    // Codes without a row, such as kIgnoredAnswer, end here with no Answer.
    if (f == nullptr) return std::nullopt;
    Answer a;
    a.code = f->code;
    a.kind = f->kind;
    // The raw payload is kept for every kind, alongside the decoded field.
    a.payload.assign(p.begin() + kReportPayloadByte, p.begin() + kRequestLength);
    switch (f->kind) {
        case AnswerKind::Text:
            a.text = TextAt(p, f->from, f->delivered);
            break;
        case AnswerKind::LengthPrefixedText: {
            // Byte 2 is both the length and the first character of the trimmed text: for payload
            // {7,'E','n','g','l','i','s','h',' ',' '}, k is 7 and substr(1, 7) gives "English"; a
            // text of one character or less yields an empty string.
            const std::size_t k = p[kReportIndexByte];
            const std::string text = TextAt(p, f->from, f->delivered);
            a.text = text.size() > 1 ? text.substr(1, k) : std::string();
            break;
        }
        case AnswerKind::Bytes:
            // Copies delivered bytes starting at from; the selected-network row takes 7 bytes from
            // report byte 3, that is bytes 3..9.
            a.bytes.assign(p.begin() + static_cast<std::ptrdiff_t>(f->from),
                           p.begin() + static_cast<std::ptrdiff_t>(f->from + f->delivered));
            break;
        case AnswerKind::Cardinal:
            // Big-endian from the first payload byte: bytes 00 00 01 02 give 258.
            a.cardinal = GetU32BE(p, f->from);
            break;
        case AnswerKind::IndexedText: {
            const std::string text = TextAt(p, f->from, f->delivered);
            // The text also starts at byte 2, so its first character is the index byte itself,
            // which substr(1) then drops.
            a.index = p[kReportIndexByte];
            a.text = text.empty() ? std::string() : text.substr(1);
            break;
        }
    }
    a.step = f->step;
    // Only indexed steps carry an index; stepSub is filled only for the item-name step, and the
    // other steps leave both at 0.
    if (f->step == AnswerStep::CodeIndex || f->step == AnswerStep::CodeIndexSub)
        a.stepIndex = p[kReportIndexByte];
    if (f->step == AnswerStep::CodeIndexSub) a.stepSub = p[kReportSubIndexByte];
    return a;
}

void TKRD2::SetAnswerStore(std::uint8_t code, AnswerEvent store) {
    // Passing an empty store removes the entry, so later answers for this code reach only the
    // row's event.
    if (store)
        stores_[code] = std::move(store);
    else
        stores_.erase(code);
}

// A code counts as bound when it has a store or its row's event member is set; an unknown code is
// never bound.
bool TKRD2::AnswerBound(std::uint8_t code) const {
    const Row* r = FindRow(code);
    if (r == nullptr) return false;
    if (stores_.count(code) != 0) return true;
    if (r->text) return static_cast<bool>(this->*(r->text));
    if (r->bytes) return static_cast<bool>(this->*(r->bytes));
    if (r->cardinal) return static_cast<bool>(this->*(r->cardinal));
    if (r->indexed) return static_cast<bool>(this->*(r->indexed));
    return false;
}

void TKRD2::UnbindAnswer(std::uint8_t code) {
    const Row* r = FindRow(code);
    if (r == nullptr) return;
    stores_.erase(code);
    // Clears both paths, the store and the event, so after this call the code fires nothing until
    // one of them is bound again.
    if (r->text) this->*(r->text) = {};
    if (r->bytes) this->*(r->bytes) = {};
    if (r->cardinal) this->*(r->cardinal) = {};
    if (r->indexed) this->*(r->indexed) = {};
}

// The store first, then the code's own event (either may be unbound; a row may name no event).
void TKRD2::FireAnswer(const Answer& a) {
    const Row* r = FindRow(a.code);
    // An unknown code fires nothing, not even a store that happens to be registered under it.
    if (r == nullptr) return;
    if (const auto store = stores_.find(a.code); store != stores_.end()) {
        const AnswerEvent keep = store->second;  // the store may rebind itself
        keep(*this, a);
    }
    // Text and length-prefixed answers both go to the row's text event; an unset event member is
    // skipped without error.
    switch (a.kind) {
        case AnswerKind::Text:
        case AnswerKind::LengthPrefixedText:
            if (r->text && this->*(r->text)) (this->*(r->text))(*this, a.text);
            break;
        case AnswerKind::Bytes:
            if (r->bytes && this->*(r->bytes)) (this->*(r->bytes))(*this, a.bytes);
            break;
        case AnswerKind::Cardinal:
            if (r->cardinal && this->*(r->cardinal)) (this->*(r->cardinal))(*this, a.cardinal);
            break;
        case AnswerKind::IndexedText:
            if (r->indexed && this->*(r->indexed)) (this->*(r->indexed))(*this, a.index, a.text);
            break;
    }
}

}  // namespace krd5
