/*
 * Shared test helpers that build a ConfigContext and ModuleConfiguration with known, non-default
 * contents. TestContext combines the link state, the visible phrase source, the six-entry Contact
 * ID catalogue and the 24 custom SMS entries into one context. RepresentativeConfiguration fills
 * most settings with recognisable values that the template tests compare against or look up by
 * key. StoreBytes pushes raw bytes through the report store rows, as a module answer would. Each
 * function returns a fresh value, so tests can change their copies freely.
 */
#pragma once
// Small shared pieces of the configuration tests: a phrase source with visible texts and a
// tiny Contact ID catalogue and custom SMS list.

#include <string>
#include <vector>

#include "config/config_context.h"
#include "config/module_configuration.h"
#include "config/report_handlers.h"

namespace krd5::config::test {

// Phrase n reads "P<n>"; the module alphabet maps 'a' to '#' so conversions are visible.
inline PhraseSource TestPhrases() {
    PhraseSource p;
    p.phrase = [](int n) { return "P" + std::to_string(n); };
    // Only 'a' is changed, so any text without '#' survives a round trip through both mappings.
    p.pcToModule = [](std::string_view s) {
        std::string o(s);
        for (char& c : o)
            if (c == 'a') c = '#';
        return o;
    };
    p.moduleToPc = [](std::string_view s) {
        std::string o(s);
        for (char& c : o)
            if (c == '#') c = 'a';
        return o;
    };
    return p;
}

// Builds a catalogue entry from a four-digit key: a leading '3' gives qualifier 7, any other digit
// 6, and digits 1 to 3 become eventDigits; "3401" gives qualifier 7 and digits 4, 0, 1. The key
// must hold at least four digit characters.
inline TCIDDescription Cid(const std::string& name, const std::string& key, const std::string& k1,
                           const std::string& k2, bool restore, bool h24) {
    TCIDDescription d;
    d.displayName = d.defaultName = name;
    d.key = key;
    d.qualifier = key[0] == '3' ? 7 : 6;
    for (int i = 0; i < 3; ++i) d.eventDigits[i] = static_cast<std::uint8_t>(key[1 + i] - '0');
    d.firstKeyword = k1;
    d.secondKeyword = k2;
    d.restoreAllowed = restore;
    d.twentyFourHour = h24;
    d.keyValid = true;
    return d;
}

// The entry position is the catalogue index given in each trailing comment.
inline std::vector<TCIDDescription> TestCatalogue() {
    return {
        Cid("Burglary", "1130", "partition", "zone", true, false),  // 0
        Cid("Fire", "1110", "partition", "zone", false, true),      // 1
        Cid("Opening", "1401", "partition", "user", true, false),   // 2
        Cid("Tamper", "1137", "null", "module", false, false),      // 3
        Cid("Burglary", "1131", "user", "null", false, true),       // 4: same name as 0
        Cid("Closing", "3401", "partition", "user", false, false),  // 5
    };
}

inline TCustomCIDSMS CustomSms(bool restore, int code, int k1, int k2, int phrase,
                               const std::string& text) {
    TCustomCIDSMS e;
    e.restore = restore;
    e.code = code;
    e.firstKind = k1;
    e.secondKind = k2;
    e.phraseNumber = phrase;
    e.description = text;
    return e;
}

// 24 entries with codes 100 to 123, kinds 1 and 4 and phrase -1; odd positions are restore events,
// so "Event 1" restores and "Event 0" does not.
inline std::vector<TCustomCIDSMS> TestCustomSms() {
    std::vector<TCustomCIDSMS> v;
    for (int i = 0; i < 24; ++i)
        v.push_back(CustomSms(i % 2 == 1, 100 + i, 1, 4, -1, "Event " + std::to_string(i)));
    return v;
}

// Defaults to a connected 1.50m module, the same firmware the representative configuration claims.
inline ConfigContext TestContext(bool connected = true, int version = 150,
                                 std::string letter = "m") {
    ConfigContext ctx;
    ctx.link.connected = connected;
    ctx.link.firmwareVersion = version;
    ctx.link.firmwareLetter = std::move(letter);
    ctx.phrases = TestPhrases();
    ctx.catalogue = TestCatalogue();
    ctx.customSms = TestCustomSms();
    return ctx;
}

}  // namespace krd5::config::test

namespace krd5::config::test {

// A configuration with something other than its default in most settings.
inline ModuleConfiguration RepresentativeConfiguration() {
    ModuleConfiguration cfg = NewConfiguration();
    cfg.identity.typeText = "KRD5 v.1.50m";
    cfg.identity.firmwareVersion = 150;
    cfg.identity.firmwareLetter = "m";
    // Called after the identity fields are set, so the module kind follows that identity.
    ApplyModuleKind(cfg);
    cfg.workMode = WorkMode::Advanced;
    // Each channel lists address, port, account and key in that order; channels[1]'s "ABC" key and
    // "12" account are shorter than channel 0's.
    cfg.channels[0] = {"10.0.0.1", "5000", "12B4", "00112233445566778899AABBCCDDEEFF"};
    cfg.channels[1] = {"backup.example", "5001", "12", "ABC"};
    cfg.connection.SetChannel1Used(true);
    cfg.connection.SetChannel2(ConnectionWord::Channel2Mode::Reserve);
    cfg.connection.SetProtocolIndex(0, 2);
    cfg.connection.SetProtocolIndex(1, 1);
    cfg.connection.SetUdp(1, true);
    cfg.connection.SetKeyInUse(0, true);
    cfg.connection.SetSamePstn(0, true);
    cfg.apn = "internet";
    cfg.apnUserName = "user";
    cfg.apnPassword = "secret";
    cfg.usbPassword = "usbpw";
    cfg.ownerName = "Owner";
    cfg.control.SetUsbPassword(true);
    cfg.control.SetHeartbeat(true);
    cfg.control.SetHeartbeatPeriod(900);
    cfg.control.SetSimPinInUse(true);
    cfg.simPin = "1234";
    cfg.heartbeatEventEnabled = true;
    cfg.heartbeatEventId = "603";
    cfg.smsPstn.SetRegisteredOnly(true);
    cfg.smsPstn.SetTestIntervalDays(2);
    cfg.accessPin = "123456";
    cfg.magellanPassword = "1203";
    cfg.users[0] = {"37060000001", 0x41, 0x90, 0, {2, 3}};
    // An empty phone with all flag bits set, so flags are carried even without a number.
    cfg.users[1] = {"", 0xFF, 0xFF, 0, {7}};
    // The test of the round trip relies on this user having both phone type bits.
    cfg.users[4] = {"37060000004", 0x08, 0x40, 0, {3, 10}};
    cfg.pgmPhones[0] = {"37061111111", 0x80};
    cfg.pgmPhones[31] = {"37061111131", 0xC0};
    cfg.pgmPhones[40] = {"37061111140", 0x40};  // beyond 31: never written
    for (int i = 0; i < 6; ++i) {
        cfg.inputs[i].smsText = "Input alarm " + std::to_string(i + 1);
        cfg.inputs[i].function = i % 3;
        cfg.inputs[i].eventIndex = i % 4;
        // Sensitivity runs 400, 700 up to 1900 ms and the no-reaction time 0 to 300 s, so each
        // input differs.
        cfg.inputs[i].sensitivityMs = 400 + 300 * i;
        cfg.inputs[i].noReactionSeconds = static_cast<std::uint16_t>(60 * i);
        cfg.inputs[i].restore = true;
    }
    cfg.outputs[0] = {0x01, 10};
    cfg.outputs[1] = {0x26, 3};
    cfg.outputs[2] = {0x08, 65535};
    cfg.panel.Name(1, 0) = "Hall";
    cfg.panel.Name(3, 1) = "Anna";
    cfg.panel.Name(5, 15) = "Gate";
    // Sets the in-use marks after the names, so they follow from them.
    SetDefaultInUseMarks(cfg);
    cfg.smsPhrases[0] = "Alarm";
    // Phrase 15 lies in the 15 to 18 range that the configuration template carries.
    cfg.smsPhrases[15] = "kept15";
    cfg.unicodePhrases[0] = u"\x0410\x043B\x0430\x0440\x043C";
    // A 16-byte alarm block with one non-zero first byte, compared whole after a recorded load.
    cfg.alarm.block = tduomenys(16, 0);
    cfg.alarm.block[0] = 0x42;
    cfg.alarm.technicalInfo = 2;
    cfg.alarm.stayConnected = true;
    cfg.alarm.pingIndex = 1;
    cfg.alarm.registerRequest = false;
    cfg.alarm.registerClicked = true;
    cfg.zoneVoice.rows[0] = {701, 702, 0, 0, 0, 0, 0, 0};
    cfg.zoneVoice.rows[63] = {954, 0, 0, 0, 0, 0, 0, 700};
    cfg.networkManual = true;
    cfg.networkCode = "24601";
    // Written "1,2" with the ',' separator and "1.2" with '.'.
    cfg.kissOffSeconds = 1.2;
    return cfg;
}

// Keeps bytes as the configuration's store row of the code keeps an answer that delivers them
// (as they are: shorter than a report delivers included).
inline void StoreBytes(ModuleConfiguration& cfg, const ConfigContext& ctx, std::uint8_t code,
                       const tduomenys& bytes) {
    // Wraps the bytes as an answer of the Bytes kind and runs every store row whose code matches;
    // with no matching row the configuration is left unchanged.
    Answer a;
    a.code = code;
    a.kind = AnswerKind::Bytes;
    a.bytes = bytes;
    for (const handlers::StoreRow& row : handlers::StoreRows())
        if (row.code == code) row.store(cfg, ctx, a);
}

}  // namespace krd5::config::test
