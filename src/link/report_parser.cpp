// The response parser: one answer report becomes one typed event, then the read-all steps.
// Report layout: byte 0 flags, byte 1 response code, bytes 2..62 payload (for indexed records
// byte 2 is the record index and, for item names, byte 3 the number inside the category).

#include <array>

#include "link/command_codes.h"
#include "link/tkrd2.h"

namespace krd5 {

namespace {

inline constexpr std::size_t kIndexByte = 2;
inline constexpr std::size_t kSubIndexByte = 3;
// The selected-network answer skips its first payload byte.
inline constexpr std::size_t kSelectedNetworkFrom = 3;

enum class Kind { Text, Bytes, Cardinal, IndexedText, LengthPrefixedText };
// What the read-all step receives after the event.
enum class Step { None, Code, CodeIndex, CodeIndexSub };

struct Entry {
    std::uint8_t code;
    Kind kind;
    std::size_t n;  // bytes or characters delivered
    Step step;
    TStringArriveEvent TKRD2::*text = nullptr;
    TDuomenysArriveEvent TKRD2::*bytes = nullptr;
    TDWORDArriveEvent TKRD2::*cardinal = nullptr;
    TIndexedStringArriveEvent TKRD2::*indexed = nullptr;
    std::size_t from = kReportPayloadByte;
};

Entry T(std::uint8_t code, std::size_t n, TStringArriveEvent TKRD2::*ev, Step step = Step::Code) {
    return Entry{code, Kind::Text, n, step, ev};
}
Entry B(std::uint8_t code, std::size_t n, TDuomenysArriveEvent TKRD2::*ev, Step step = Step::Code,
        std::size_t from = kReportPayloadByte) {
    Entry e{code, Kind::Bytes, n, step};
    e.bytes = ev;
    e.from = from;
    return e;
}

const std::array<Entry, 49>& ResponseTable() {
    using S = Step;
    static const std::array<Entry, 49> table = [] {
        std::array<Entry, 49> t = {
            B(cmd::kNetworkNames, 30, &TKRD2::OnNetworkNames, S::CodeIndex),
            T(cmd::kReadConnectionString1, 50, &TKRD2::OnConnectionString),
            T(cmd::kReadApn, 50, &TKRD2::OnAPN),
            T(cmd::kReadApnUserName, 32, &TKRD2::OnUserName),
            T(cmd::kReadApnPassword, 32, &TKRD2::OnPassword),
            B(cmd::kReadTCPCR, 4, &TKRD2::OnTCPCR),
            T(cmd::kReadConnectionString2, 50, &TKRD2::OnConnectionString2),
            T(cmd::kReadConnectionString3, 50, &TKRD2::OnConnectionString3),
            T(cmd::kReadUsbPassword, 16, &TKRD2::OnUSBPassword),
            B(cmd::kReadAccount, 5, &TKRD2::OnReserveAccount, S::CodeIndex),
            T(cmd::kReadOwnerName, 16, &TKRD2::OnKRDOwnerName),
            B(cmd::kReadKRD2CR, 4, &TKRD2::OnKRD2CR),
            B(cmd::kReadPhoneNumber, 17, &TKRD2::OnPhoneNumber, S::CodeIndex),
            B(cmd::kReadSMSPSTNCR, 4, &TKRD2::OnSMSPSTNCR),
            B(cmd::kReadSmsPhrase, 17, &TKRD2::OnSMSPhrase, S::CodeIndex),
            B(cmd::kReadHelpText, 17, &TKRD2::OnHelpText, S::CodeIndex),
            B(cmd::kReadInputSetting, 11, &TKRD2::OnInputSetting, S::CodeIndex),
            B(cmd::kReadItemName, 18, &TKRD2::OnItemName, S::CodeIndexSub),
            B(cmd::kReadPgmPhoneNumber, 17, &TKRD2::OnPGMPhoneNumber, S::CodeIndex),
            B(cmd::kReadOutputSetting, 4, &TKRD2::OnOutputSetting, S::CodeIndex),
            B(cmd::kReadInputSmsText, 51, &TKRD2::OnInputSMSText, S::CodeIndex),
            B(cmd::kReadAccessPin, 4, &TKRD2::OnAccessPIN),
            B(cmd::kReadSmsBackupPhoneNumber, 17, &TKRD2::OnSMSBackupPhoneNumber),
            Entry{cmd::kReadAdditionalSmsText, Kind::IndexedText, 51, S::CodeIndex},
            T(cmd::kReadModemData, 28, &TKRD2::OnModemData),
            T(cmd::kReadSimPin, 8, &TKRD2::OnSIMpin),
            B(cmd::kReadHeartBeatEventId, 2, &TKRD2::OnHeartBeatEventId),
            B(cmd::kReadPhoneNumberAdditionalCR, 2, &TKRD2::OnPhoneNumberAdditionalCR,
              S::CodeIndex),
            Entry{cmd::kReadCPCR, Kind::Cardinal, 4, S::Code},
            B(cmd::kReadAes128Key, 17, &TKRD2::OnAES128Key, S::CodeIndex),
            B(cmd::kReadZoneVoiceIndex, 9, &TKRD2::OnZoneVoiceIndex, S::CodeIndex),
            B(cmd::kReadPstnKissOff, 2, &TKRD2::OnPSTNKissOff),
            B(cmd::kReadAlarmSettings, 16, &TKRD2::OnAlarmSettings),
            Entry{cmd::kReadVoiceLanguageName, Kind::LengthPrefixedText, 50, S::Code,
                  &TKRD2::OnVoiceLanguageName},
            B(cmd::kReadMagellanPcPassword, 2, &TKRD2::OnMagellanPCPassword),
            B(cmd::kEventLogRecord, 61, &TKRD2::OnKeybusData, S::None),
            B(cmd::kReadDscUsedUsers, 8, &TKRD2::OnDSCUsedUsers),
            B(cmd::kAlarmServerStatus, 3, &TKRD2::OnASStatus, S::None),
            B(cmd::kReadSysBI, 4, &TKRD2::OnSysBI),
            B(cmd::kReadDscUsedModules, 2, &TKRD2::OnDSCUsedModules),
            B(cmd::kReadDscUsedZones, 8, &TKRD2::OnDSCUsedZones),
            B(cmd::kReadTcpUser, 59, &TKRD2::OnTCPUser, S::CodeIndex),
            B(cmd::kReadSelectedNetwork, 7, &TKRD2::OnSelectedNetwork, S::Code,
              kSelectedNetworkFrom),
            B(cmd::kReadUnicodePhrase, 51, &TKRD2::OnUnicodePhrase, S::CodeIndex),
            B(cmd::kReadDscUsedPgms, 2, &TKRD2::OnDSCUsedPgms),
            B(cmd::kReadDscUsedPartitions, 1, &TKRD2::OnDSCUsedPartitions),
            B(cmd::kReadCustomCidSms, 61, &TKRD2::OnCustomCIDSMS, S::CodeIndex),
            B(cmd::kReadCustomCidSmsPhoneNumberCR, 5, &TKRD2::OnCustomCIDSMSPhoneNumberCR,
              S::CodeIndex),
            B(cmd::kReadTcpUser2, 59, &TKRD2::OnTCPUser2, S::CodeIndex),
        };
        for (auto& e : t) {
            if (e.code == cmd::kReadAdditionalSmsText) e.indexed = &TKRD2::OnAdditionalSMSText;
            if (e.code == cmd::kReadCPCR) e.cardinal = &TKRD2::OnCPCR;
        }
        return t;
    }();
    return table;
}

const Entry* FindEntry(std::uint8_t code) {
    for (const auto& e : ResponseTable())
        if (e.code == code) return &e;
    return nullptr;
}

// L characters from byte 2, trailing blanks removed (zero bytes are kept).
std::string TextAt(const tduomenys& p, std::size_t from, std::size_t n) {
    return TrimRightSpaces(BytesToText(p, from, n));
}

}  // namespace

void TKRD2::ParseResponse(const tduomenys& report) {
    // Every read below stays inside 63 bytes.
    tduomenys p = report;
    if (p.size() < kRequestLength) p.resize(kRequestLength, 0);
    const std::uint8_t code = p[kReportCodeByte];
    const Entry* e = FindEntry(code);
    if (!e) return;

    bool bound = false;
    switch (e->kind) {
        case Kind::Text:
        case Kind::LengthPrefixedText:
            bound = static_cast<bool>(this->*(e->text));
            break;
        case Kind::Bytes:
            bound = static_cast<bool>(this->*(e->bytes));
            break;
        case Kind::Cardinal:
            bound = static_cast<bool>(this->*(e->cardinal));
            break;
        case Kind::IndexedText:
            bound = static_cast<bool>(this->*(e->indexed));
            break;
    }
    if (!bound) return;  // no event and no step

    if (code == cmd::kReadConnectionString1) firstAnswerTimer_.Stop();

    switch (e->kind) {
        case Kind::Text:
            (this->*(e->text))(*this, TextAt(p, e->from, e->n));
            break;
        case Kind::LengthPrefixedText: {
            // Byte 2 is a length k; the name is characters 2..k+1 of the trimmed 50-character text.
            const std::size_t k = p[kIndexByte];
            const std::string text = TextAt(p, e->from, e->n);
            (this->*(e->text))(*this, text.size() > 1 ? text.substr(1, k) : std::string());
            break;
        }
        case Kind::Bytes: {
            tduomenys data(p.begin() + static_cast<std::ptrdiff_t>(e->from),
                           p.begin() + static_cast<std::ptrdiff_t>(e->from + e->n));
            (this->*(e->bytes))(*this, data);
            break;
        }
        case Kind::Cardinal:
            (this->*(e->cardinal))(*this, GetU32BE(p, e->from));
            break;
        case Kind::IndexedText: {
            const std::string text = TextAt(p, e->from, e->n);
            (this->*(e->indexed))(*this, p[kIndexByte],
                                  text.empty() ? std::string() : text.substr(1));
            break;
        }
    }

    switch (e->step) {
        case Step::None:
            break;
        case Step::Code:
            StepReadAll(code, 0, 0);
            break;
        case Step::CodeIndex:
            StepReadAll(code, p[kIndexByte], 0);
            break;
        case Step::CodeIndexSub:
            StepReadAll(code, p[kIndexByte], p[kSubIndexByte]);
            break;
    }
}

}  // namespace krd5
