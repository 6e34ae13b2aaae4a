// The configuration model and the page rules that turn it into record bytes and back.

#include <gtest/gtest.h>

#include "config/module_configuration.h"
#include "config/page_rules.h"
#include "config_test_support.h"
#include "link/payloads.h"

namespace krd5::config {
namespace {

using test::TestCatalogue;

TEST(ModuleKindTest, FlagsFromTypeAndVersion) {
    struct Case {
        const char* type;
        int version;
        ModuleKind kind;  // basic, krd3, noRelays, advanced
    } cases[] = {
        {"KRD4M", 2999, {true, false, false, false}},
        {"krd4m", 3000, {false, false, true, false}},
        {"KRD4M module", 4000, {false, false, true, true}},
        {"KRD3M", 100, {true, true, false, false}},
        {"KRD3", 100, {false, true, false, false}},
        {"KRD5 v.1.50m", 150, {false, false, true, true}},
        {"other", 9999, {false, false, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModuleKind::From(c.type, c.version), c.kind) << c.type << " " << c.version;
}

TEST(LinkFactsTest, FirmwareAtLeast) {
    LinkFacts f;
    f.connected = true;
    f.firmwareVersion = 150;
    f.firmwareLetter = "d";
    EXPECT_TRUE(f.FirmwareAtLeast(150));
    EXPECT_TRUE(f.FirmwareAtLeast(150, "d"));
    EXPECT_FALSE(f.FirmwareAtLeast(150, "m"));
    EXPECT_TRUE(f.FirmwareAtLeast(111, "z"));
    EXPECT_FALSE(f.FirmwareAtLeast(151));
    f.firmwareLetter.clear();
    EXPECT_FALSE(f.FirmwareAtLeast(150, "a"));
    f.recording = true;
    EXPECT_TRUE(f.FirmwareAtLeast(999, "z"));
    f.recording = false;
    f.connected = false;
    EXPECT_TRUE(f.FirmwareAtLeast(999, "z"));
}

TEST(ConnectionWordTest, ProtocolAndChannelTwoModeAsShownAndWritten) {
    ModuleConfiguration cfg = NewConfiguration();
    cfg.firmware = FirmwareFacts::Of(149, "");
    // protocol 0 and a protocol beyond the three-entry list both show the first entry (written 1);
    // channel 2 mode 2 shows "Reserve" and is written as 3.
    cfg.connection.value = 0x0 | (0x5u << 4) | (2u << 8);
    EXPECT_EQ(cfg.connection.ProtocolIndex(0, 3), 0);
    EXPECT_EQ(cfg.connection.ProtocolIndex(1, 3), 0);
    EXPECT_EQ(cfg.connection.Channel2(), ConnectionWord::Channel2Mode::Reserve);
    std::uint32_t w = ConnectionWordForWrite(cfg);
    EXPECT_EQ(w & 0xFFu, 0x11u);
    EXPECT_EQ((w >> 8) & 3u, 3u);
    // Hidden "Put same to PSTN" boxes (before 150 "m") always write their bits set.
    EXPECT_EQ(w & (ConnectionWord::kChannel1SamePstn | ConnectionWord::kChannel2SamePstn),
              ConnectionWord::kChannel1SamePstn | ConnectionWord::kChannel2SamePstn);
    ModuleConfiguration fw150m = cfg;
    fw150m.firmware = FirmwareFacts::Of(150, "m");
    w = ConnectionWordForWrite(fw150m);
    EXPECT_EQ(w & (ConnectionWord::kChannel1SamePstn | ConnectionWord::kChannel2SamePstn), 0u);
    // With firmware 150 the list has four entries: protocol 4 stays.
    cfg.connection.value = 0x4;
    fw150m.connection.value = 0x4;
    EXPECT_EQ(ConnectionWordForWrite(fw150m) & 0xFu, 4u);
    EXPECT_EQ(ConnectionWordForWrite(cfg) & 0xFu, 1u);
}

TEST(ControlWordTest, WriteMaskAndWorkModeBits) {
    ModuleConfiguration cfg = NewConfiguration();
    cfg.control.value = 0xFFFFFFFFu;
    cfg.workMode = WorkMode::Magellan;
    // bit 7 (module only), bit 1, bits 26-31 are not written; the work mode bits come from the
    // mode.
    EXPECT_EQ(ControlWordForWrite(cfg), 0x03FFFF7Du | ModuleControlWord::kModeMagellan);
    cfg.control.value = ModuleControlWord::kModeMagellan;
    cfg.workMode = WorkMode::Communicator;
    EXPECT_EQ(ControlWordForWrite(cfg), 0u);
    ModuleControlWord c;
    c.SetRestartHours(6);
    c.SetHeartbeatPeriod(600);
    EXPECT_EQ(c.value, (5u << 3) | (600u << 8));
    EXPECT_EQ(c.RestartHours(), 6);
    EXPECT_EQ(c.HeartbeatPeriod(), 600);
}

TEST(ControlWordTest, MasksHoldTheBitsEachUseWrites) {
    // The bit lists of a write of every setting, a factory default and a template.
    auto bits = [](std::initializer_list<std::pair<int, int>> ranges) {
        std::uint32_t m = 0;
        for (const auto& [first, last] : ranges)
            for (int b = first; b <= last; ++b) m |= 1u << b;
        return m;
    };
    EXPECT_EQ(ModuleControlWord::kWriteMask,
              bits({{0, 0}, {2, 2}, {3, 5}, {6, 6}, {8, 23}, {24, 24}, {25, 25}}));
    EXPECT_EQ(ModuleControlWord::kFactoryMask,
              bits({{0, 0}, {2, 2}, {3, 5}, {6, 6}, {8, 23}, {25, 25}}));
    EXPECT_EQ(ModuleControlWord::kTemplateMask, bits({{0, 0}, {2, 2}, {3, 5}, {8, 23}, {24, 24}}));
}

TEST(ContactIdEventTest, EncodeAndDecode) {
    const std::uint8_t digits[3] = {1, 3, 0};
    EXPECT_EQ(EncodeCidEvent(6, digits, 1, 5), (tduomenys{0x06, 0x13, 0x00, 0x10, 0x05}));
    DecodedCidEvent d = DecodeCidEvent({0x07, 0x40, 0x10, 0x80, 0x63});
    EXPECT_EQ(d.key, "3401");
    EXPECT_EQ(d.group, 8);
    EXPECT_EQ(d.zone, 63);
    EXPECT_EQ(DecodeCidEvent({0x06, 0x13, 0x00, 0x10, 0x05}).key, "1130");
    EXPECT_EQ(DecodeCidEvent({0x05, 0x13, 0x00, 0x10, 0x05}).qualifier, 1);
}

tduomenys InputRecord(int index, std::uint8_t flags, std::uint8_t maxv, std::uint8_t sens,
                      std::uint16_t secs, tduomenys event) {
    tduomenys r{static_cast<std::uint8_t>(index),
                flags,
                maxv,
                sens,
                static_cast<std::uint8_t>(secs >> 8),
                static_cast<std::uint8_t>(secs & 0xFF)};
    r.insert(r.end(), event.begin(), event.end());
    return r;
}

TEST(InputRulesTest, ShowStoresWhatThePageShows) {
    auto cat = TestCatalogue();
    tInput in;
    // Burglary 130, partition 1, zone 5, restore, NC, send CID, max violations 7, 200 ms.
    ASSERT_TRUE(
        ShowInput(in, 2, InputRecord(2, 0x49, 7, 2, 3725, {0x06, 0x13, 0x00, 0x10, 0x05}), cat));
    EXPECT_EQ(in.function, 1);
    EXPECT_EQ(in.contactType, 1);
    EXPECT_TRUE(in.restore);
    EXPECT_EQ(in.maxViolations, 1);    // above 1 reads as 1
    EXPECT_EQ(in.sensitivityMs, 400);  // kept within 400..2500
    EXPECT_EQ(in.noReactionSeconds, 3725);
    EXPECT_EQ(in.eventIndex, 0);
    EXPECT_EQ(in.groupIndex, 0);  // partition 1
    EXPECT_EQ(in.zoneIndex, 4);   // zone 5
    InputWire w = BuildInput(in, 2, cat);
    EXPECT_EQ(w.flags, 0x49);
    EXPECT_EQ(w.maxViolations, 1);
    EXPECT_EQ(w.sensitivity100, 4);
    EXPECT_EQ(w.event, (tduomenys{0x06, 0x13, 0x00, 0x10, 0x05}));
}

TEST(InputRulesTest, EdgeCasesOfShowingAndBuilding) {
    auto cat = TestCatalogue();
    struct Case {
        const char* what;
        tduomenys record;
        bool shown;
        int eventIndex;
        std::uint8_t writtenFlags;
        tduomenys writtenEvent;
    } cases[] = {
        // Fire allows no restore and is a 24-hour event: bit 6 dropped, bit 5 set from the entry.
        {"no restore",
         InputRecord(0, 0x41, 0, 10, 0, {0x06, 0x11, 0x00, 0x10, 0x01}),
         true,
         1,
         0x21,
         {0x06, 0x11, 0x00, 0x10, 0x01}},
        // Zone 70 and partition 0 lie outside their ranges: the initial indexes (partition 1,
        // zone = input number) are written.
        {"out of range",
         InputRecord(3, 0x01, 0, 10, 0, {0x06, 0x13, 0x00, 0x00, 0x70}),
         true,
         0,
         0x01,
         {0x06, 0x13, 0x00, 0x10, 0x04}},
        // A key the catalogue lacks: no selection, the event bytes kept and written back.
        {"missing key",
         InputRecord(1, 0x22, 0, 10, 0, {0x06, 0x99, 0x91, 0x23, 0x45}),
         true,
         -1,
         0x22,
         {0x06, 0x99, 0x91, 0x23, 0x45}},
        // Two entries named "Burglary": the controls follow the first (partition/zone, restore
        // allowed) while the event digits come from the selected entry (131).
        {"same name",
         InputRecord(0, 0x41, 0, 10, 0, {0x06, 0x13, 0x10, 0x20, 0x07}),
         true,
         4,
         0x41,
         {0x06, 0x13, 0x10, 0x20, 0x07}},
    };
    for (const auto& c : cases) {
        tInput in;
        int idx = c.record[0];
        EXPECT_EQ(ShowInput(in, idx, c.record, cat), c.shown) << c.what;
        EXPECT_EQ(in.eventIndex, c.eventIndex) << c.what;
        InputWire w = BuildInput(in, idx, cat);
        EXPECT_EQ(w.flags, c.writtenFlags) << c.what;
        EXPECT_EQ(w.event, c.writtenEvent) << c.what;
    }
}

TEST(InputRulesTest, FunctionThreeOrMoreLeavesTheInputAsItWas) {
    auto cat = TestCatalogue();
    tInput in;
    in.smsText = "kept";
    in.function = 2;
    tInput before = in;
    EXPECT_FALSE(ShowInput(in, 0, InputRecord(0, 0x03, 1, 9, 9, {0x06, 0x13, 0, 0x10, 1}), cat));
    EXPECT_EQ(in, before);
    EXPECT_FALSE(ShowInput(in, 0, tduomenys(10, 0), cat));  // short record
    EXPECT_EQ(in, before);
}

TEST(OutputRulesTest, FunctionForcesSwitchingMode) {
    struct Case {
        std::uint8_t flags;
        std::uint8_t written;
    } cases[] = {
        {0x09, 0x09}, {0x01, 0x09}, {0x03, 0x0B},        {0x0E, 0x06},
        {0x00, 0x00}, {0x08, 0x08}, {0xF8 | 0x02, 0x2A},  // bits 4, 6, 7 dropped, inversion kept,
                                                          // pulse forced
    };
    for (const auto& c : cases) {
        tOutput o;
        o.flags = c.flags;
        o.duration = 10;
        EXPECT_EQ(BuildOutput(o).flags, c.written) << int(c.flags);
        EXPECT_EQ(BuildOutput(o).duration, 10);
    }
    EXPECT_TRUE(OutputCodeOffered(6, true));
    EXPECT_FALSE(OutputCodeOffered(6, false));
    EXPECT_FALSE(OutputCodeOffered(4, true));
    EXPECT_FALSE(OutputCodeOffered(5, true));
}

TEST(AlarmSettingsTest, ShowingAndBuilding) {
    struct Case {
        std::uint8_t b12, b13;
        int tech, log, motion, ping;
        std::uint8_t built12, built13;  // after building the shown controls back
    } cases[] = {
        {0x00, 0x00, 0, 0, 0, 4, 0x00, 0x14},   // ping bits 0 show the default, written 5
        {0x00, 0x1C, 0, 0, 0, 4, 0x00, 0x14},   // ping 7 with six items: the default
        {0xA4, 0x00, -1, 1, 0, 4, 0xE4, 0x14},  // technical info 5: no selection, written as 7
        {0x4A, 0x68, 2, 2, 4, 1, 0x4A, 0x68},  // motion 4 = bits 0-1 of byte 12 (2) and bit 7 of 13
    };
    for (const auto& c : cases) {
        AlarmSettingsBlock a;
        tduomenys block(16, 0x5A);
        block[12] = c.b12;
        block[13] = c.b13;
        ShowAlarmSettings(a, block);
        EXPECT_EQ(a.technicalInfo, c.tech);
        EXPECT_EQ(a.eventLog, c.log);
        EXPECT_EQ(a.motionDetection, c.motion);
        EXPECT_EQ(a.pingIndex, c.ping);
        EXPECT_FALSE(a.changed);
        BuildAlarmSettings(a, false);
        EXPECT_EQ(a.block[12], c.built12) << int(c.b12);
        EXPECT_EQ(a.block[13], c.built13) << int(c.b13);
        EXPECT_EQ(a.block[0], 0x5A);  // other bytes carried unchanged
        EXPECT_EQ(a.changed, c.built12 != c.b12 || c.built13 != c.b13);
    }
}

TEST(AlarmSettingsTest, FactoryBuildAndShortBlock) {
    AlarmSettingsBlock a;
    ShowAlarmSettings(a, tduomenys(16, 0xFF));
    SetDefaultAlarmSettings(a);
    BuildAlarmSettings(a, true);
    EXPECT_EQ(a.block[6] & 0x03, 0x03);
    EXPECT_EQ(a.block[7] & 0x80, 0x80);
    // Technical info and event log "No"; the hidden motion detection period is carried (0xFF
    // shows no selection, which builds as all ones: byte 12 bits 0-1 and byte 13 bit 7).
    EXPECT_EQ(a.block[12], 0x03);
    EXPECT_EQ(a.block[13] & 0x7C, 0x14);  // ping 5, stay connected and every event off
    EXPECT_EQ(a.block[13] & 0x80, 0x80);
    EXPECT_EQ(a.block[13] & 0x03, 0x03);  // bits the page does not own are carried
    EXPECT_TRUE(a.changed);

    AlarmSettingsBlock s;
    ShowAlarmSettings(s, tduomenys{1, 2, 3});
    s.technicalInfo = 3;
    BuildAlarmSettings(s, false);
    EXPECT_EQ(s.block, (tduomenys{1, 2, 3}));
    EXPECT_FALSE(s.changed);
}

TEST(AlarmSettingsTest, ABlockNeverReportedKeepsTheControlsValues) {
    // A configuration made from a template without a module: the controls hold the values and
    // there is no block; building must not lose them on the way into a write or a recording.
    AlarmSettingsBlock a;
    a.technicalInfo = 2;
    a.reportUserNames = false;
    a.reportZoneNames = false;
    a.saveEventLog = true;
    BuildAlarmSettings(a, false);
    ASSERT_EQ(a.block.size(), 16u);
    EXPECT_EQ(a.block[12] >> 5, 2);
    EXPECT_EQ(a.block[7] & 0x80, 0);
    EXPECT_EQ(a.block[6] & 0x03, 0x02);

    AlarmSettingsBlock shown;
    ShowAlarmSettings(shown, a.block);
    EXPECT_EQ(shown.technicalInfo, 2);
    EXPECT_FALSE(shown.reportUserNames);
    EXPECT_FALSE(shown.reportZoneNames);
    EXPECT_TRUE(shown.saveEventLog);
}

TEST(AlarmSettingsTest, RegisterRequestFollowsUntilClicked) {
    AlarmSettingsBlock a;
    a.everyEvent = true;
    UpdateRegisterRequest(a);
    EXPECT_TRUE(a.registerRequest);
    a.everyEvent = false;
    UpdateRegisterRequest(a);
    EXPECT_FALSE(a.registerRequest);
    a.registerClicked = true;
    a.everyEvent = true;
    UpdateRegisterRequest(a);
    EXPECT_FALSE(a.registerRequest);
}

TEST(ZoneVoiceTest, WireForm) {
    ZoneVoiceIndexes zv;
    ApplyZoneVoiceRecord(zv, {5, 1, 2, 0, 0xFF, 0, 0, 0, 0});
    EXPECT_EQ(zv.rows[5][0], 701);
    EXPECT_EQ(zv.rows[5][1], 702);
    EXPECT_EQ(zv.rows[5][3], 0);
    EXPECT_EQ(ZoneVoiceRecord(zv, 5), (tduomenys{5, 1, 2, 0, 0, 0, 0, 0, 0}));
    zv.rows[6] = {954, 700, 955, 0, 0, 0, 0, 0};
    EXPECT_EQ(ZoneVoiceRecord(zv, 6), (tduomenys{6, 254, 0, 0, 0, 0, 0, 0, 0}));
    ZoneVoiceIndexes before = zv;
    ApplyZoneVoiceRecord(zv, {64, 1, 1, 1, 1, 1, 1, 1, 1});
    ApplyZoneVoiceRecord(zv, {5, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(zv, before);
}

TEST(ScalarRulesTest, KissOffHeartbeatKeysPins) {
    EXPECT_EQ(KissOffUnits(1.2), 2400);
    EXPECT_EQ(KissOffUnits(1.0), 0x07D0);
    EXPECT_EQ(KissOffUnits(0.8), 1600);
    EXPECT_NEAR(KissOffSeconds(2200), 1.1, 1e-12);
    EXPECT_EQ(HeartbeatEventValue("602"), 0x602);
    EXPECT_EQ(HeartbeatEventValue("6x"), 0x600);
    EXPECT_EQ(HeartbeatEventValue(""), 0);
    EXPECT_EQ(KeyBytes("1A"), (tduomenys{0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    try {
        KeyBytes("0g");
        FAIL() << "a key with g must be refused";
    } catch (const HexError& e) {
        EXPECT_EQ(std::string(e.what()), "Ne HEX 0g");
    }
}

TEST(AlarmPanelNamesTest, Bitmaps) {
    AlarmPanelNames names;
    for (int u : {0, 1, 2, 3, 40}) names.inUse[2][u] = true;
    EXPECT_EQ(names.BuildInUseBitmap(3), (tduomenys{0x0F, 0, 0, 0, 0, 0x01, 0, 0}));
    names.inUse[0][20] = true;
    names.ApplyInUseBitmap(1, {0x01, 0x80});
    EXPECT_TRUE(names.inUse[0][0]);
    EXPECT_TRUE(names.inUse[0][15]);
    EXPECT_FALSE(names.inUse[0][1]);
    EXPECT_TRUE(names.inUse[0][20]);  // beyond the delivered bytes: kept
    names.ApplyInUseBitmap(1, {0x81, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(names.inUse[0][7]);
    EXPECT_FALSE(names.inUse[0][20]);
}

TEST(CustomSmsTest, UnionMasksAndEntryBytes) {
    ModuleConfiguration cfg = NewConfiguration();
    cfg.users[0].phone = "111";
    cfg.users[0].customSms = {3, 5};
    cfg.users[1].customSms = {7};  // no number: not in the union
    cfg.users[2].phone = "222";
    cfg.users[2].customSms = {5, 9};
    auto u = CustomSmsUnion(cfg);
    EXPECT_EQ(u, (std::vector<int>{3, 5, 9}));
    RecomputeCustomSmsMasks(cfg, u);
    EXPECT_EQ(cfg.users[0].customSmsMask, 0x3u);
    EXPECT_EQ(cfg.users[1].customSmsMask, 0u);
    EXPECT_EQ(cfg.users[2].customSmsMask, 0x6u);

    // Placeholders: the phrase texts found in the description become 0x01..0x03 with flags.
    PhraseSource p;
    p.phrase = [](int n) -> std::string {
        if (n == 1) return "zone";
        if (n == 174) return "user";
        if (n == 50) return "Alarm ZONE by USER";
        return "";
    };
    tduomenys b = CustomSmsEntryBytes(test::CustomSms(true, 0x0182, 1, 3, 50, "unused"), p);
    ASSERT_EQ(b.size(), 60u);
    EXPECT_EQ(b[0], 0x01 | 0x02 | 0x04 | 0x10);
    EXPECT_EQ(b[1], 0x82);
    EXPECT_EQ(b[2], 0x01);
    EXPECT_EQ(b[3], 1);
    EXPECT_EQ(b[4], 3);
    std::u16string text = BytesToWideBE(b, 5, 50);
    EXPECT_EQ(text.substr(0, 12), std::u16string(u"Alarm \x01 by \x03"));
    EXPECT_EQ(b[59], 0);
}

TEST(CustomSmsTest, MaskMatchesTheModulesEntries) {
    ModuleConfiguration cfg = NewConfiguration();
    auto list = test::TestCustomSms();  // entry i: code 100 + i, restore when i is odd
    cfg.currentCidSms[0] = {true, 0x01, 104, 1, 4, u""};  // event 104 -> entry 4
    cfg.currentCidSms[1] = {true, 0x03, 105, 1, 4, u""};  // restore 105 -> entry 5
    cfg.currentCidSms[2] = {true, 0x03, 104, 1, 4, u""};  // restore 104: no such entry
    cfg.currentCidSms[3] = {true, 0x81, 106, 1, 4, u""};  // bit 7: matches nothing
    ApplyCustomSmsMask(cfg, list, 4, 0x0F);
    EXPECT_EQ(cfg.users[4].customSms, (std::vector<int>{4, 5}));
    EXPECT_EQ(cfg.users[4].customSmsMask, 0x0Fu);
    EXPECT_TRUE(cfg.customSmsArrived);
}

TEST(FactoryDefaultsTest, ResetValues) {
    ModuleConfiguration cfg = NewConfiguration();
    cfg.channels[0].address = "x";
    cfg.users[3].phone = "123";
    cfg.accessPin = "1";
    cfg.outputs[1].flags = 0x21;
    ResetToFactoryDefaults(cfg, test::TestPhrases());
    EXPECT_EQ(cfg.channels[0].address, "");
    EXPECT_EQ(cfg.channels[0].account, "0000");
    EXPECT_EQ(cfg.users[3], UserRecord{});
    EXPECT_EQ(cfg.accessPin, "5820");
    EXPECT_EQ(cfg.magellanPassword, "3961");
    EXPECT_EQ(cfg.outputs[1], tOutput{});
    EXPECT_EQ(cfg.inputs[2].smsText, "P233");
    EXPECT_EQ(cfg.control.HeartbeatPeriod(), 600);
    EXPECT_EQ(cfg.control.RestartHours(), 6);
    EXPECT_EQ(cfg.smsPstn.ShortCallSeconds(), 3);
    EXPECT_EQ(cfg.smsPstn.TestIntervalDays(), 3);
    EXPECT_TRUE(cfg.smsPstn.LimitedTroubleSms());
    EXPECT_DOUBLE_EQ(cfg.kissOffSeconds, 0.8);
    EXPECT_EQ(cfg.panel.Name(1, 0), "P191");
    EXPECT_EQ(cfg.panel.Name(2, 0), "P210");
    EXPECT_EQ(cfg.panel.Name(3, 63), "P2063");
    EXPECT_EQ(cfg.panel.Name(4, 7), "P228");
    EXPECT_EQ(cfg.panel.Name(5, 15), "P15516");
    EXPECT_EQ(cfg.smsPhrases[0], "P1");
    EXPECT_EQ(cfg.smsPhrases[16], "P144");
    EXPECT_EQ(cfg.smsPhrases[19], "P158");
    EXPECT_EQ(cfg.unicodePhrases[0], u"P174");
    EXPECT_EQ(cfg.unicodePhrases[12], u"P469");
    EXPECT_EQ(cfg.unicodePhrases[13], u"");
    EXPECT_EQ(cfg.panel.BuildInUseBitmap(3), (tduomenys{0x0F, 0, 0, 0, 0, 0x01, 0, 0}));
    EXPECT_EQ(cfg.panel.BuildInUseBitmap(4), (tduomenys{0x01, 0, 0, 0, 0, 0, 0, 0}));

    // Locked: the protected GPRS settings keep their values.
    ModuleConfiguration locked = NewConfiguration();
    locked.channels[0].address = "10.0.0.1";
    locked.usbPassword = "pw";
    locked.control.SetGprsProtected(true);
    ResetToFactoryDefaults(locked, test::TestPhrases(), true);
    EXPECT_EQ(locked.channels[0].address, "10.0.0.1");
    EXPECT_EQ(locked.usbPassword, "pw");
    EXPECT_TRUE(locked.control.GprsProtected());
}

}  // namespace
}  // namespace krd5::config
