#include "sim/module_records.h"

#include <array>
#include <string>
#include <string_view>

namespace krd5::sim {
namespace {

constexpr std::array<RecordKind, 46> kKinds{{
    //  code  len  indexed first last numbered writable
    {0x00, 50, false, 0, 0, false, true},   // GPRS channel 1 server
    {0x01, 50, false, 0, 0, false, true},   // APN
    {0x02, 32, false, 0, 0, false, true},   // APN user name
    {0x03, 32, false, 0, 0, false, true},   // APN password
    {0x04, 4, false, 0, 0, false, true},    // TCPCR
    {0x05, 50, false, 0, 0, false, true},   // GPRS channel 2 server
    {0x06, 50, false, 0, 0, false, false},  // connection string 3 (module's own)
    {0x07, 16, false, 0, 0, false, true},   // USB password
    {0x08, 5, true, 0, 1, false, true},     // account numbers
    {0x09, 16, false, 0, 0, false, true},   // owner name
    {0x0A, 4, false, 0, 0, false, true},    // KRD2CR
    {0x0B, 17, true, 0, 9, false, true},    // user phone numbers
    {0x0C, 4, false, 0, 0, false, true},    // SMSPSTNCR
    {0x0D, 17, true, 0, 19, false, true},   // SMS phrases
    {0x0E, 48, true, 0, 2, false, true},    // help text parts
    {0x0F, 11, true, 0, 5, false, true},    // input settings
    {0x10, 18, true, 1, 5, true, true},     // item names
    {0x11, 17, true, 0, 31, false, true},   // output-control phone numbers
    {0x12, 4, true, 0, 3, false, true},     // output settings
    {0x13, 51, true, 0, 5, false, true},    // input SMS texts
    {0x14, 4, false, 0, 0, false, true},    // access PIN
    {0x15, 16, false, 0, 0, false, true},   // SMS backup phone number
    {0x16, 51, true, 0, 1, false, true},    // additional SMS texts
    {0x17, 28, false, 0, 0, false, false},  // modem data (module's own)
    {0x18, 8, false, 0, 0, false, true},    // SIM PIN
    {0x19, 2, false, 0, 0, false, true},    // heartbeat event
    {0x1A, 2, true, 0, 9, false, true},     // second notification bytes
    {0x1B, 4, false, 0, 0, false, true},    // CPCR
    {0x1C, 17, true, 0, 1, false, true},    // AES-128 keys
    {0x1D, 9, true, 0, 63, false, true},    // zone voice indexes
    {0x1E, 2, false, 0, 0, false, true},    // telephone-line kiss-off
    {0x1F, 16, false, 0, 0, false, true},   // alarm-server settings
    {0x20, 50, false, 0, 0, false, false},  // voice language name (module's own)
    {0x22, 2, false, 0, 0, false, true},    // Magellan PC password
    {0x25, 8, false, 0, 0, false, true},    // DSC users in use
    {0x27, 4, false, 0, 0, false, false},   // system block (module's own)
    {0x28, 2, false, 0, 0, false, true},    // DSC modules in use
    {0x29, 8, false, 0, 0, false, true},    // DSC zones in use
    {0x2A, 59, true, 0, 4, false, true},    // remote-application users 1..5
    {0x2B, 8, false, 0, 0, false, true},    // selected network
    {0x2C, 51, true, 0, 19, false, true},   // UTF-16 phrases
    {0x2D, 2, false, 0, 0, false, true},    // DSC PGMs in use
    {0x2E, 1, false, 0, 0, false, true},    // DSC partitions in use
    {0x2F, 61, true, 0, 19, false, true},   // custom Contact ID SMS texts
    {0x30, 5, true, 0, 9, false, true},     // custom SMS selection per user
    {0x31, 59, true, 0, 4, false, true},    // remote-application users 6..10
}};

tduomenys Blanks(std::size_t n) {
    return tduomenys(n, ' ');
}

// index byte followed by text padded with blanks to width
tduomenys IndexedText(std::uint8_t index, std::string_view text, std::size_t width) {
    tduomenys r(1 + width, ' ');
    r[0] = index;
    for (std::size_t i = 0; i < text.size() && i < width; ++i)
        r[1 + i] = static_cast<std::uint8_t>(text[i]);
    return r;
}

tduomenys Word(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

tduomenys ZerosAfterIndex(std::uint8_t index, std::size_t length) {
    tduomenys r(length, 0);
    r[0] = index;
    return r;
}

// Contact ID event of the factory input settings: qualifier 1, group 01, the given event code
// and zone.
tduomenys ContactIdEvent(int event, int zone) {
    const int group = 1;
    return {6, static_cast<std::uint8_t>((event / 100) << 4 | (event / 10 % 10)),
            static_cast<std::uint8_t>((event % 10) << 4 | group / 10),
            static_cast<std::uint8_t>((group % 10) << 4 | zone / 100),
            static_cast<std::uint8_t>((zone / 10 % 10) << 4 | zone % 10)};
}

}  // namespace

const RecordKind* FindRecordKind(std::uint8_t writeCode) {
    for (const auto& k : kKinds)
        if (k.writeCode == writeCode) return &k;
    return nullptr;
}

int LastItemNumber(std::uint8_t category) {
    switch (category) {
        case 1:
            return 63;  // zones
        case 2:
            return 15;  // modules
        case 3:
            return 63;  // users
        case 4:
            return 7;  // partitions
        case 5:
            return 15;  // PGM outputs
        default:
            return -1;
    }
}

bool ValidRecordKey(const RecordKind& kind, std::uint8_t index, std::uint8_t number) {
    if (!kind.indexed) return true;
    if (index < kind.firstIndex || index > kind.lastIndex) return false;
    if (kind.numbered) return number <= LastItemNumber(index);
    return true;
}

bool IsProtectedRecord(std::uint8_t writeCode) {
    switch (writeCode) {
        case 0x00:
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x07:
        case 0x08:
        case 0x1C:
            return true;
        default:
            return false;
    }
}

tduomenys FactoryRecord(const RecordKind& kind, std::uint8_t index, std::uint8_t number) {
    switch (kind.writeCode) {
        case 0x00:
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x05:
        case 0x06:
        case 0x07:
        case 0x09:
        case 0x18:
            return Blanks(kind.length);
        case 0x04:  // both channels unused, first protocol, TCP, no key
            return Word(0x00000011);
        case 0x08:  // account "0000"
            return {index, '0', '0', '0', '0'};
        case 0x0A:  // heartbeat off, period 600 s, modem restart every 6 h
            return Word(600u << 8 | (6u - 1) << 3);
        case 0x0B:
        case 0x11:  // no number, no flags
        {
            tduomenys r(17, ' ');
            r[0] = index;
            r[1] = 0;
            return r;
        }
        case 0x0C:  // limited trouble SMS, test every 3 days, short call 3 s
            return Word(1u << 31 | (3u - 1) << 19 | (3u - 1) << 16);
        case 0x0D: {
            static constexpr std::array<std::string_view, 20> kPhrases{
                "Arm",      "Disarm", "Stay",        "Status",     "Out1 on", "Out1 off", "Out2 on",
                "Out2 off", "Alarm",  "Restore",     "Fire",       "Panic",   "Tamper",   "Trouble",
                "AC loss",  "AC ok",  "Low battery", "Battery ok", "Test",    "Info"};
            return IndexedText(index, kPhrases[index % kPhrases.size()], 16);
        }
        case 0x0E:
            return IndexedText(index, "", 47);
        case 0x0F: {  // not used, 400 ms sensitivity, no delay
            static constexpr std::array<int, 6> kEvents{130, 130, 130, 130, 110, 120};
            tduomenys r{index, 0, 0, 4, 0, 0};
            tduomenys ev = ContactIdEvent(kEvents[index % kEvents.size()], index + 1);
            r.insert(r.end(), ev.begin(), ev.end());
            return r;
        }
        case 0x10: {
            static constexpr std::array<std::string_view, 6> kNames{"",     "Zone",      "Module",
                                                                    "User", "Partition", "PGM"};
            // zones, partitions and PGMs count from 1; modules and users from 0
            const bool fromOne = index == 1 || index == 4 || index == 5;
            std::string name = std::string(kNames[index < kNames.size() ? index : 0]) +
                               std::to_string(number + (fromOne ? 1 : 0));
            tduomenys r = IndexedText(index, "", 17);
            r[1] = number;
            for (std::size_t i = 0; i < name.size() && i < 16; ++i)
                r[2 + i] = static_cast<std::uint8_t>(name[i]);
            return r;
        }
        case 0x12:  // settings byte 8, pulse length 1 s
            return {index, 8, 0, 1};
        case 0x13:
            return IndexedText(index, "Input " + std::to_string(index + 1), 50);
        case 0x14:  // access PIN 5820
            return Word(0x5820FFFF);
        case 0x15: {  // disabled, no number
            tduomenys r = Blanks(16);
            r[0] = 0;
            return r;
        }
        case 0x16:
            return IndexedText(index,
                               index == 0 ? "GPRS communication failed" : "GPRS statistics:", 50);
        case 0x17: {
            tduomenys r = Blanks(kind.length);
            std::string_view text = "MC55i REVISION 03.001";
            for (std::size_t i = 0; i < text.size(); ++i) r[i] = static_cast<std::uint8_t>(text[i]);
            return r;
        }
        case 0x19:  // heartbeat event 602, check off
            return {0x06, 0x02};
        case 0x1A:
            return {index, 0};
        case 0x1B:
            return Word(0);
        case 0x1C:
        case 0x1D:
        case 0x2A:
        case 0x2C:
        case 0x2F:
        case 0x30:
        case 0x31:
            return ZerosAfterIndex(index, kind.length);
        case 0x1E:  // 0.8 s in 0.5 ms units
            return {0x06, 0x40};
        case 0x1F: {  // report zone and user names, save the event log, ping every 10 min
            tduomenys r(16, 0);
            r[6] = 0x03;
            r[7] = 0x80;
            r[13] = 5 << 2;
            return r;
        }
        case 0x20: {
            std::string_view name = "English";
            tduomenys r = Blanks(kind.length);
            r[0] = static_cast<std::uint8_t>(name.size());
            for (std::size_t i = 0; i < name.size(); ++i)
                r[1 + i] = static_cast<std::uint8_t>(name[i]);
            return r;
        }
        case 0x22:  // Magellan PC password 3961
            return {0x39, 0x61};
        case 0x25:
            return {0x0F, 0, 0, 0, 0, 0x01, 0, 0};
        case 0x27:
            return {0x45, 0x23, 0x01, 0x00};
        case 0x28:
        case 0x2D:
            return {0x03, 0};
        case 0x29:
            return {0xFF, 0, 0, 0, 0, 0, 0, 0};
        case 0x2B:  // automatic network selection
            return tduomenys(8, 0);
        case 0x2E:
            return {0x01};
        default:
            return tduomenys(kind.length, 0);
    }
}

}  // namespace krd5::sim
