// The rules that correct or filter a value on its way to the module, alone and as the template
// applier uses them: a template whose values sit at their limits or one past them is corrected as
// the pages would correct it, never wrapped.

#include <gtest/gtest.h>

#include <map>

#include "config/config_templates.h"
#include "config/page_rules.h"
#include "config/value_rules.h"
#include "config/write_plan.h"
#include "config_test_support.h"

namespace krd5::config {
namespace {

// Each input goes through three limits at once: duration to 1..65535, no-reaction time to
// 0..65535, and heartbeat to 10..65000; values outside are clamped, never wrapped to 16 bits.
TEST(ValueRulesTest, NumbersAreCorrectedToTheControlsLimits) {
    // Pulse length: 00:00:01 to 18:12:15; no-reaction time up to 18:12:15; heartbeat 10-65000 s.
    const struct {
        std::int64_t in;
        std::uint16_t duration, noReaction;
        int heartbeat;
    } cases[] = {
        {-1, 1, 0, 10},
        {0, 1, 0, 10},
        {1, 1, 1, 10},
        {9, 9, 9, 10},
        {10, 10, 10, 10},
        {65000, 65000, 65000, 65000},
        {65001, 65001, 65001, 65000},
        {65535, 65535, 65535, 65000},
        {65536, 65535, 65535, 65000},
        {70000, 65535, 65535, 65000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CorrectDuration(c.in), c.duration) << c.in;
        EXPECT_EQ(CorrectNoReaction(c.in), c.noReaction) << c.in;
        EXPECT_EQ(CorrectHeartbeatPeriod(c.in), c.heartbeat) << c.in;
    }
    // The kiss-off time is clamped into 0.8..1.5 seconds.
    EXPECT_DOUBLE_EQ(CorrectKissOff(0.7), 0.8);
    EXPECT_DOUBLE_EQ(CorrectKissOff(1.2), 1.2);
    EXPECT_DOUBLE_EQ(CorrectKissOff(1.6), 1.5);
}

TEST(ValueRulesTest, TextsAreFilteredAsTheFieldsFilterThem) {
    // Fifty characters is the SMS text limit: 51 are cut to 50, and 50 stay as they are.
    const std::string fifty(50, 'x');
    // SMS line breaks of any kind become single spaces; PINs keep up to 8 digits; the Magellan
    // password is upper-cased, loses A and G and keeps 4 characters; ports keep up to 5 digits;
    // addresses keep dots, dashes and bytes above 127, drop other punctuation and stop at 44
    // characters.
    const struct {
        const char* what;
        std::string (*rule)(std::string_view);
        std::string in, out;
    } cases[] = {
        {"sms lines", InputSmsText, "Alarm\r\nzone 1\nback door\rnow",
         "Alarm zone 1 back door now"},
        {"sms 51", InputSmsText, fifty + "y", fifty},
        {"sms 50", InputSmsText, fifty, fifty},
        {"pin", PinDigits, "12a34-56 78", "12345678"},
        {"pin 9", PinDigits, "123456789", "12345678"},
        {"magellan", MagellanPasswordText, "b1cf", "B1CF"},
        {"magellan A and G", MagellanPasswordText, "A1G2", "12"},
        {"magellan 5", MagellanPasswordText, "39612", "3961"},
        {"port", PortText, "50a0 1", "5001"},
        {"port 6", PortText, "123456", "12345"},
        {"address dash", AddressText, "alarm-gw.example.net", "alarm-gw.example.net"},
        {"address punctuation", AddressText, "host_name!,\t1.lt", "hostname1.lt"},
        {"address above 127", AddressText, "\xE9kis.lt", "\xE9kis.lt"},
        {"address 45", AddressText, std::string(45, 'a'), std::string(44, 'a')},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rule(c.in), c.out) << c.what;
}

TEST(ValueRulesTest, BoxesAndListsFollowTheirPages) {
    ModuleConfiguration cfg = NewConfiguration();
    // Checking the USB password box clears GPRS protection.
    cfg.control.SetGprsProtected(true);
    SetUsbPasswordInUse(cfg.control, false);
    EXPECT_TRUE(cfg.control.GprsProtected());  // unchecking leaves it
    SetUsbPasswordInUse(cfg.control, true);
    EXPECT_TRUE(cfg.control.UsbPassword());
    EXPECT_FALSE(cfg.control.GprsProtected());

    cfg.heartbeatEventId = "605";
    // Enabling keeps the custom event id, while disabling sets it back to 602.
    SetHeartbeatEventEnabled(cfg, true);
    EXPECT_EQ(cfg.heartbeatEventId, "605");
    SetHeartbeatEventEnabled(cfg, false);
    EXPECT_EQ(cfg.heartbeatEventId, "602");

    // A user marked with both phone types keeps only the Android bit; the iPhone bit is cleared
    // and the push bit stays.
    UserRecord both{"1", userbits::kAndroid, userbits::kIPhone | userbits::kPush, 0, {}};
    NormalisePhoneType(both);
    EXPECT_EQ(both.flags1, userbits::kAndroid);
    EXPECT_EQ(both.flags2, userbits::kPush);

    // A channel set to "Used" with a protocol outside the list falls back to the first entry.
    cfg.firmware = FirmwareFacts::Of(149, "");
    // Both channel protocol fields start at values outside the list for firmware 149, so setting
    // either mode replaces them with protocol 1.
    cfg.connection.value = 0x4u | (0x0u << 4);
    SetChannelMode(cfg, 0, ConnectionWord::Channel2Mode::Used);
    SetChannelMode(cfg, 1, ConnectionWord::Channel2Mode::Reserve);
    EXPECT_TRUE(cfg.connection.Channel1Used());
    EXPECT_EQ(cfg.connection.RawProtocol(0), 1);
    EXPECT_EQ(cfg.connection.RawProtocol(1), 1);
    EXPECT_EQ(cfg.connection.Channel2(), ConnectionWord::Channel2Mode::Reserve);

    // Output function 6 only with firmware 150; codes 1-3 force "Pulse", 6 forces it off.
    cfg.outputs[0] = {0x20, 5};
    // Function 6 is refused on firmware 149, and the output is left untouched.
    EXPECT_FALSE(SetOutputFunction(cfg, 0, 6));
    EXPECT_EQ(cfg.outputs[0], (tOutput{0x20, 5}));
    EXPECT_TRUE(SetOutputFunction(cfg, 0, 2));
    // Code 2 forces the pulse bit on, keeps the other flag bit 0x20 and replaces the old function
    // 5.
    EXPECT_EQ(cfg.outputs[0].flags, 0x20 | outputbits::kPulse | 2);
    cfg.firmware = FirmwareFacts{};
    // With default firmware facts, function 6 is accepted and clears the pulse bit that was set
    // just before.
    EXPECT_TRUE(SetOutputFunction(cfg, 0, 6));
    EXPECT_EQ(cfg.outputs[0].flags, 0x20 | 6);
    EXPECT_FALSE(SetOutputFunction(cfg, 0, 4));
}

TEST(ValueRulesTest, ChangingTheWorkModeStartsEveryListOver) {
    const ConfigContext ctx = test::TestContext(false);
    ModuleConfiguration cfg = test::RepresentativeConfiguration();
    // Output 2 gets function 2 plus pulse and inversion, to show that a mode change clears only
    // the function bits.
    cfg.outputs[2] = {0x02 | outputbits::kPulse | outputbits::kInversion, 9};
    ChangeWorkMode(cfg, WorkMode::Magellan, ctx.catalogue);
    EXPECT_EQ(cfg.workMode, WorkMode::Magellan);
    for (int i = 0; i < kInputCount; ++i) {
        EXPECT_EQ(cfg.inputs[i].function, 0) << i;
        EXPECT_EQ(cfg.inputs[i].eventIndex, 0) << i;
    }
    // The function field of every output becomes 0, while output 2 keeps its other bits and its
    // duration.
    for (const tOutput& o : cfg.outputs) EXPECT_EQ(o.flags & outputbits::kFunctionMask, 0);
    EXPECT_EQ(cfg.outputs[2].flags, outputbits::kPulse | outputbits::kInversion);
    EXPECT_EQ(cfg.outputs[2].duration, 9);
}

// A module reporting a pulse length of 0 shows 00:00:01, and the next send writes 1.
TEST(ValueRulesTest, ZeroDurationFromTheModuleIsWrittenBackAsOneSecond) {
    ModuleConfiguration cfg = test::RepresentativeConfiguration();
    ConfigContext ctx = test::TestContext(false);
    tduomenys stream = ModuleInfoRecordBytes();
    const tduomenys record{0x02, 0x92, 1, 0x00, 0x00, 0x00};  // L = 2: index 1, flags 0, length 0
    stream.insert(stream.end(), record.begin(), record.end());
    // The record is replayed through ReplayRecords, and the zero length is corrected to 1 on the
    // way in.
    ReplayRecords(cfg, SplitRecordStream(stream), ctx);
    EXPECT_EQ(cfg.outputs[1].duration, 1);
    PlanResult r = SendAllSettings(cfg, ctx);
    ASSERT_TRUE(r.ok());
    // Only the 0x12 request for output 1 is checked; it carries the length big-endian at bytes
    // 3-4.
    for (const tduomenys& q : r.plan->Requests())
        if (q[0] == 0x12 && q[1] == 1) {
            EXPECT_EQ(GetU16BE(q, 3), 1);
        }
}

// Every value of a configuration template at its limit or one past it: the loaded configuration
// and the bytes a send makes of it hold the corrected values.
TEST(ValueRulesTest, TemplateValuesAtAndPastTheirLimitsAreCorrectedNotWrapped) {
    const ConfigContext ctx = test::TestContext(false);
    ModuleConfiguration source = test::RepresentativeConfiguration();
    // The template is built from a full configuration so every key exists; the edits replace only
    // the chosen values.
    const TemplateKeyList keys = BuildConfigurationTemplate(source, ctx, "English");
    const std::string fifty(50, 's');
    // Each value sits at a limit or one past it; KRD2CR holds the heartbeat period from bit 8 up,
    // so 9 << 8 is a period of 9, one below the minimum of 10.
    const std::map<std::string, std::string> edits = {
        {"NoSenseInterval0", "65535"},
        {"NoSenseInterval1", "65536"},
        {"NoSenseInterval2", "70000"},
        {"NoSenseInterval3", "0"},
        {"ImpLength0", "0"},
        {"ImpLength1", "1"},
        {"ImpLength2", "65535"},
        {"ImpLength3", "65536"},
        {"Violations0", "2"},
        {"Sensivity0", "3"},
        {"Sensivity1", "26"},
        {"InputSMSPhrase0", fifty + "x"},
        {"InputSMSPhrase1", "two\r\nlines"},
        {"KRD2CR", std::to_string(9u << 8)},
        {"AccessPIN", "123456789"},
        {"SIM_PIN", "98765432x1"},
        {"Magellan911", "3961b"},
        {"ConnectionString1", "alarm-gw.example.net:123456"},
        {"ConnectionString2", std::string(45, 'h') + ":5001"},
        {"PhoneNr0", "1234567890123456"},
        {"KISS_OFF", "1.6"},
        {"AS_technical_info", "5"},
        {"AS_event_log", "4"},
    };
    // Copies the template in its own order, swapping in the value of any key found in changes.
    auto withEdits = [&](const std::map<std::string, std::string>& changes) {
        TemplateKeyList k;
        for (const auto& [key, value] : keys.entries()) {
            auto it = changes.find(key);
            k.add(key, it != changes.end() ? it->second : value);
        }
        return k;
    };
    ModuleConfiguration cfg = NewConfiguration();
    // Starting from a new configuration means no value from source can hide a correction that did
    // not happen.
    ASSERT_TRUE(ApplyConfigurationTemplate(cfg, withEdits(edits), ctx, {"English"}).ok);

    // For no-reaction time, 65535 stays, 65536 and 70000 clamp to 65535, and 0 stays.
    const std::uint16_t noReaction[] = {65535, 65535, 65535, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cfg.inputs[i].noReactionSeconds, noReaction[i]) << i;
    // For pulse length, 0 and 1 give 1, and 65535 and 65536 give 65535.
    const std::uint16_t durations[] = {1, 1, 65535, 65535};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cfg.outputs[i].duration, durations[i]) << i;
    // Violations 2 reads back as 1, and sensitivities 3 and 26 come out as 400 and 2500 ms.
    EXPECT_EQ(cfg.inputs[0].maxViolations, 1);
    EXPECT_EQ(cfg.inputs[0].sensitivityMs, 400);
    EXPECT_EQ(cfg.inputs[1].sensitivityMs, 2500);
    EXPECT_EQ(cfg.inputs[0].smsText, fifty);
    EXPECT_EQ(cfg.inputs[1].smsText, "two lines");
    EXPECT_EQ(cfg.control.HeartbeatPeriod(), 10);
    EXPECT_EQ(cfg.accessPin, "12345678");
    EXPECT_EQ(cfg.simPin, "98765432");
    EXPECT_EQ(cfg.magellanPassword, "3961");
    EXPECT_EQ(cfg.channels[0].address, "alarm-gw.example.net");
    EXPECT_EQ(cfg.channels[0].port, "12345");
    EXPECT_EQ(cfg.channels[1].address, std::string(44, 'h'));
    // The 16-digit phone number is cut to 15 digits.
    EXPECT_EQ(cfg.users[0].phone, "123456789012345");
    EXPECT_DOUBLE_EQ(cfg.kissOffSeconds, 1.5);
    // An AS_technical_info of 5 ends up as -1, while an AS_event_log of 4 is kept.
    EXPECT_EQ(cfg.alarm.technicalInfo, -1);
    EXPECT_EQ(cfg.alarm.eventLog, 4);

    // What a send writes: the corrected values, not the wrapped ones (70000 would be 4464).
    PlanResult r = SendAllSettings(cfg, ctx);
    ASSERT_TRUE(r.ok());
    // 0x0F requests for inputs 0-3 carry the no-reaction time at bytes 5-6, 0x12 requests carry
    // output duration at bytes 3-4, and 0x0A carries the control word.
    for (const tduomenys& q : r.plan->Requests()) {
        if (q[0] == 0x0F && q[1] < 4) {
            EXPECT_EQ(GetU16BE(q, 5), noReaction[q[1]]) << int(q[1]);
        } else if (q[0] == 0x12) {
            EXPECT_EQ(GetU16BE(q, 3), durations[q[1]]) << int(q[1]);
        } else if (q[0] == 0x0A) {
            // Bits 8-23 of the control word hold the heartbeat period; reading 10 shows the 9 was
            // raised to the minimum.
            EXPECT_EQ((GetU32BE(q, 1) >> 8) & 0xFFFFu, 10u);
        }
    }

    // The heartbeat period past its upper limit.
    ModuleConfiguration high = NewConfiguration();
    ASSERT_TRUE(ApplyConfigurationTemplate(
                    high, withEdits({{"KRD2CR", std::to_string(65001u << 8)}}), ctx, {"English"})
                    .ok);
    // 65001 << 8 decodes to a period of 65001, which is clamped down to 65000.
    EXPECT_EQ(high.control.HeartbeatPeriod(), 65000);
}

}  // namespace
}  // namespace krd5::config
