#include "app/sample_module.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "link/payloads.h"
#include "sim/module_simulator.h"

namespace krd5::app {

namespace {

constexpr std::size_t kRecordLength = 61;

// A record of the given type: the bytes that follow the type, then zeros.
tduomenys Record(std::uint8_t type, std::initializer_list<std::uint8_t> body = {}) {
    tduomenys r{type};
    r.insert(r.end(), body.begin(), body.end());
    r.resize(kRecordLength, 0);
    return r;
}

// A record of the given type whose bytes from 1 on are a text.
tduomenys TextRecord(std::uint8_t type, std::string_view text) {
    tduomenys r{type};
    r.insert(r.end(), text.begin(), text.end());
    r.resize(kRecordLength, 0);
    return r;
}

void PutLe(tduomenys& r, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) r[at + static_cast<std::size_t>(i)] = (value >> (8 * i)) & 0xFF;
}

void PutText(tduomenys& r, std::size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), r.begin() + static_cast<std::ptrdiff_t>(at));
}

// An alarm-server or tunnel packet: the body (from byte 1) starts with "K"; the system
// identifier at body bytes 2..5, the sequence at 20..21 and the command at 23..24, each least
// significant byte first.
tduomenys ServerPacket(std::uint8_t type, std::uint16_t command, std::uint32_t system,
                       std::uint16_t sequence) {
    constexpr std::size_t kBody = 1;
    tduomenys r = Record(type);
    r[kBody] = 'K';
    PutLe(r, kBody + 2, system, 4);
    PutLe(r, kBody + 20, sequence, 2);
    PutLe(r, kBody + 23, command, 2);
    return r;
}

// A Contact ID packet of the "Enigma II" receivers as sent: the account at 5..8, the qualifier
// digit at 11 and event code, group and zone at 12..19.
tduomenys E2Packet(std::uint8_t type, std::string_view account, char qualifier,
                   std::string_view event) {
    tduomenys r = Record(type);
    PutText(r, 5, account);
    r[11] = static_cast<std::uint8_t>(qualifier);
    PutText(r, 12, event);
    return r;
}

// The semi-octets of a phone number, low nibble first, F filling an odd last one.
std::vector<std::uint8_t> SemiOctets(std::string_view digits) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const std::uint8_t low = static_cast<std::uint8_t>(digits[i] - '0');
        const std::uint8_t high =
            i + 1 < digits.size() ? static_cast<std::uint8_t>(digits[i + 1] - '0') : 0x0F;
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return out;
}

// An SMS-DELIVER header with its service-centre part, 8-bit text of the given length.
tduomenys SmsDeliver(std::string_view centre, std::string_view sender, std::uint8_t length) {
    tduomenys r{12};
    const std::vector<std::uint8_t> sc = SemiOctets(centre);
    r.push_back(static_cast<std::uint8_t>(sc.size() + 1));  // service-centre part: type + digits
    r.push_back(0x91);
    r.insert(r.end(), sc.begin(), sc.end());
    r.push_back(0x04);  // first-octet: no user-data header
    r.push_back(static_cast<std::uint8_t>(sender.size()));
    r.push_back(0x91);
    const std::vector<std::uint8_t> from = SemiOctets(sender);
    r.insert(r.end(), from.begin(), from.end());
    r.push_back(0x00);  // protocol identifier
    r.push_back(0x04);  // data coding: 8-bit
    for (std::uint8_t b : {0x62, 0x21, 0x51, 0x11, 0x91, 0x51, 0x00}) r.push_back(b);  // time
    r.push_back(length);
    r.resize(kRecordLength, 0);
    return r;
}

// An SMS-SUBMIT header, 8-bit text of the given length.
tduomenys SmsSubmit(std::string_view destination, std::uint8_t length) {
    tduomenys r{15, 0x00, 0x11, 0x00};
    r.push_back(static_cast<std::uint8_t>(destination.size()));
    r.push_back(0x91);
    const std::vector<std::uint8_t> to = SemiOctets(destination);
    r.insert(r.end(), to.begin(), to.end());
    r.push_back(0x00);  // protocol identifier
    r.push_back(0x04);  // data coding: 8-bit
    r.push_back(0xA7);  // validity period
    r.push_back(length);
    r.resize(kRecordLength, 0);
    return r;
}

// A Contact ID event as the alarm panel's records carry it: qualifier byte (1 new, 7 restore)
// at 1, the packed event code, group and zone at 4..7 (PSTN) or 2..5 (panel buses).
tduomenys PanelEvent(std::uint8_t type, std::uint8_t qualifier, std::size_t at) {
    tduomenys r = Record(type, {qualifier});
    const std::uint8_t packed[] = {0x13, 0x00, 0x10, 0x05};  // 130, group 01, zone 005
    std::copy(std::begin(packed), std::end(packed), r.begin() + static_cast<std::ptrdiff_t>(at));
    return r;
}

}  // namespace

void StockSampleHouse(sim::ModuleSimulator& module) {
    // Zone and user names, marks and the zones' voice phrases.
    auto itemName = [&module](int kind, int slot, std::string_view text) {
        tduomenys record(18, ' ');
        record[0] = static_cast<std::uint8_t>(kind);
        record[1] = static_cast<std::uint8_t>(slot);
        std::copy(text.begin(), text.end(), record.begin() + 2);
        module.storeRecord(0x10, record);
    };
    const char* const zones[] = {"Front door", "Hall", "Kitchen", "Living room", "Garage"};
    for (int i = 0; i < 5; ++i) itemName(1, i, zones[i]);
    itemName(3, 0, "Installer");
    itemName(3, 1, "Owner");
    itemName(4, 0, "House");
    itemName(5, 0, "Gate");
    itemName(2, 0, "Keypad");
    module.storeRecord(0x29, {0x1F, 0, 0, 0, 0, 0, 0, 0});
    module.storeRecord(0x25, {0x03, 0, 0, 0, 0, 0, 0, 0});
    module.storeRecord(0x2E, {0x01});
    module.storeRecord(0x1D, {0, 35, 0, 0, 0, 0, 0, 0, 0});  // front door
    module.storeRecord(0x1D, {2, 1, 0, 0, 0, 0, 0, 0, 0});   // kitchen
    module.storeRecord(0x1D, {4, 24, 25, 0, 0, 0, 0, 0, 0});
    // What the GSM modem and alarm server pages show: the networks the modem found (the
    // second one chosen by hand), the modem's live state, the users registered at the server.
    module.setNetworks({{2, "Tele2", "24603", 44},
                        {1, "Bite GSM", "24602", 29},
                        {1, "Telia LT", "24601", 12},
                        {3, "LMT", "24701", 5}});
    module.storeRecord(0x2B, {0, '2', '4', '6', '0', '2', 0, 0});
    module.storeRecord(0x27, {0x00, 0x01, 0xE2, 0x40});
    for (std::uint8_t i = 0; i < 2; ++i) {
        tduomenys user(59, 0);
        user[0] = i;
        const char16_t* name = i == 0 ? u"Jonas" : u"Ona";
        for (std::size_t c = 0; name[c]; ++c) user[10 + 2 * c] = static_cast<std::uint8_t>(name[c]);
        module.storeRecord(0x2A, user);
    }
    module.setStatusBlock({0x4F, 0x00, 0x00, 0x40, 0x02, 2, 17});
    // Users page: two numbers with their notifications.
    module.storeRecord(0x0B, EncodeUserPhone({0, 0x43, "37060012345"}));
    module.storeRecord(0x1A, EncodePhoneAdditional({0, 0x02}));
    module.storeRecord(0x0B, EncodeUserPhone({1, 0x80, "37060054321"}));
    module.storeRecord(0x1A, EncodePhoneAdditional({1, 0x10}));
    // GPRS page: channel 1 used, with the key panel of its protocol.
    module.storeRecord(0x00, EncodeText("192.168.1.10:5001", 50));
    module.storeRecord(0x01, EncodeText("internet", 50));
    module.storeRecord(0x04, EncodeRegister((1u << 11) | 3u | (1u << 25)));
    // An installed module's inputs, outputs and remote-control numbers, for their pages.
    auto text = [](std::uint8_t index, std::uint8_t mask, std::string value, std::size_t width,
                   bool masked) {
        tduomenys r{index};
        if (masked) r.push_back(mask);
        value.resize(width, ' ');
        r.insert(r.end(), value.begin(), value.end());
        return r;
    };
    module.storeRecord(0x0F, {0, 0x01 | 0x20 | 0x40, 0, 4, 0, 0, 0x06, 0x11, 0x00, 0x10, 0x01});
    module.storeRecord(0x0F, {1, 0x01 | 0x08 | 0x40, 1, 6, 0, 30, 0x06, 0x13, 0x00, 0x10, 0x02});
    module.storeRecord(0x0F, {2, 0x02 | 0x08, 0, 8, 0x0E, 0x10, 0x06, 0x13, 0x00, 0x10, 0x03});
    module.storeRecord(0x0F, {3, 0x01, 0, 4, 0, 0, 0x06, 0x12, 0x10, 0x10, 0x05});
    module.storeRecord(0x13, text(2, 0, "Garage door opened", 50, false));
    module.storeRecord(0x12, {0, 0x01 | 0x08, 0, 5});
    module.storeRecord(0x12, {1, 0x00, 0, 1});
    module.storeRecord(0x11, text(0, 0x80, "37061234567", 15, true));
    module.storeRecord(0x11, text(1, 0xC0, "37069876543", 15, true));
    module.storeRecord(0x11, text(2, 0x40, "4915112345678", 15, true));
}

std::vector<tduomenys> SampleLogRecords() {
    constexpr std::uint32_t kSystem = 1234567;
    return {
        TextRecord(55, "Module started"),
        Record(38, {1, 0}),  // input 1 violated
        Record(39, {2, 1}),  // output 2 off
        PanelEvent(3, 1, 4),
        PanelEvent(3, 7, 4),
        // An SMS command in (the access code masked) and an alarm SMS out.
        SmsDeliver("37069999999", "37061234567", 11),
        TextRecord(37, "1234 STATUS"),
        SmsSubmit("37060012345", 12),
        TextRecord(17, "Alarm zone 1"),
        TextRecord(68, "STATUS"),
        Record(53, {1}),
        TextRecord(49, "\"internet\",192.168.1.10:5001"),
        E2Packet(18, "1234", '1', "13001005"),
        TextRecord(35, "+37060000000"),
        TextRecord(36, "+CLIP: \"+37060000000\",145"),
        Record(8, {0x01, 0x02, 0x03}),
        PanelEvent(10, 1, 2),
        Record(40, {1}),
        PanelEvent(43, 1, 2),
        ServerPacket(4, 16, kSystem, 7),
        ServerPacket(5, 16, kSystem, 7),
        ServerPacket(6, 2, kSystem, 8),
        ServerPacket(7, 2, kSystem, 8),
    };
}

}  // namespace krd5::app
