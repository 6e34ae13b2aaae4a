// The write plans: checks, firmware and lock conditions, and the exact request bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "config/link_binding.h"
#include "config/page_rules.h"
#include "config/write_plan.h"
#include "config_test_support.h"

namespace krd5::config {
namespace {

// Collects the distinct first bytes of the plan's requests, which these tests read as the request
// code. The set tells which kinds of request a plan holds, not how many of each.
std::set<std::uint8_t> Codes(const WritePlan& plan) {
    std::set<std::uint8_t> out;
    for (const auto& r : plan.Requests()) out.insert(r[0]);
    return out;
}

// Keeps each request whose first byte equals code, in plan order. Indexes such as [0] or [63]
// therefore follow the order in which the plan writes them.
std::vector<tduomenys> WithCode(const WritePlan& plan, std::uint8_t code) {
    std::vector<tduomenys> out;
    for (const auto& r : plan.Requests())
        if (r[0] == code) out.push_back(r);
    return out;
}

// One line per step: "P <ms>" for a pause, else the request in hex without its trailing zeros.
std::string PlanText(const WritePlan& plan) {
    std::ostringstream out;
    for (const auto& s : plan.steps) {
        if (s.IsPause()) {
            out << "P " << s.pauseMs << "\n";
            continue;
        }
        // Trailing zero bytes are trimmed, but at least the first byte is kept, so an all-zero
        // request still prints its code byte. For example, a request 12 09 00 00 prints only its
        // first two bytes.
        std::size_t n = s.request.size();
        while (n > 1 && s.request[n - 1] == 0) --n;
        out << BytesToHex(s.request, 0, n) << "\n";
    }
    return out.str();
}

// Compares with a checked-in fixture; KRD5_UPDATE_GOLDEN=1 rewrites the fixture instead.
void ExpectGolden(const WritePlan& plan, const std::string& name) {
    std::string path = std::string(KRD5_TEST_FIXTURES_DIR) + "/config/" + name;
    std::string text = PlanText(plan);
    // Only the presence of the variable is checked, so any value, even empty or 0, rewrites the
    // fixture. In that mode the test passes without comparing anything.
    if (std::getenv("KRD5_UPDATE_GOLDEN")) {
        // Binary mode is used both here and for the read below, so the "\n" line endings reach the
        // file and the comparison unchanged.
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // ASSERT_TRUE returns only from this helper, so a missing fixture fails the calling test but
    // lets it go on to its next case.
    ASSERT_TRUE(in) << "missing fixture " << path;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << "plan differs from " << path;
}

// Each case edits a representative configuration. A phrase of 0 means the send must succeed; any
// other phrase is the expected error phrase, together with the wizard page it points to.
TEST(SendChecksTest, PinAndChannels) {
    struct Case {
        const char* what;
        std::function<void(ModuleConfiguration&)> edit;
        int phrase;
        WizardPage page;
    } cases[] = {
        {"complete", [](ModuleConfiguration&) {}, 0, WizardPage::None},
        {"pin of 3", [](ModuleConfiguration& c) { c.accessPin = "123"; }, 92, WizardPage::Users},
        {"ch1 no port", [](ModuleConfiguration& c) { c.channels[0].port.clear(); }, 82,
         WizardPage::Gprs},
        {"no apn", [](ModuleConfiguration& c) { c.apn.clear(); }, 82, WizardPage::Gprs},
        {"ch2 no address", [](ModuleConfiguration& c) { c.channels[1].address.clear(); }, 82,
         WizardPage::Gprs},
        {"ch2 unused, empty",
         [](ModuleConfiguration& c) {
             // With channel 2 set to not used, an entirely empty channel 2 passes, unlike the "ch2
             // no address" case where the mode is unchanged.
             c.connection.SetChannel2(ConnectionWord::Channel2Mode::NotUsed);
             c.channels[1] = {};
         },
         0, WizardPage::None},
        {"pin first",
         [](ModuleConfiguration& c) {
             c.accessPin = "";
             c.apn.clear();
         },
         92, WizardPage::Users},
    };
    for (const auto& c : cases) {
        ModuleConfiguration cfg = test::RepresentativeConfiguration();
        c.edit(cfg);
        // The copy is taken after the edit, so the comparison below shows that a failing send
        // leaves the configuration exactly as it was given.
        ModuleConfiguration before = cfg;
        PlanResult r = SendAllSettings(cfg, test::TestContext());
        EXPECT_EQ(r.ok(), c.phrase == 0) << c.what;
        if (!r.ok()) {
            EXPECT_EQ(r.error.phrase, c.phrase) << c.what;
            EXPECT_EQ(r.error.page, c.page) << c.what;
            EXPECT_EQ(cfg, before) << c.what;
        }
        // While recording every check passes.
        ModuleConfiguration rec = before;
        ConfigContext ctx = test::TestContext();
        // With recording on, even the bad pin and the empty channel fields pass, so every case
        // must succeed here.
        ctx.link.recording = true;
        EXPECT_TRUE(SendAllSettings(rec, ctx).ok()) << c.what;
    }
}

// A key holding a letter beyond F stops the whole send before anything goes out.
TEST(SendChecksTest, BadKeyStopsThePlanWhole) {
    // Both channels are tried in turn, and the same error and page are expected whichever key
    // holds the bad letter.
    for (int channel = 0; channel < 2; ++channel) {
        ModuleConfiguration cfg = test::RepresentativeConfiguration();
        cfg.channels[channel].key = "00G1";
        // The alarm block is marked changed so that the final comparison also shows that a failed
        // send does not clear that mark.
        cfg.alarm.changed = true;
        ModuleConfiguration before = cfg;
        PlanResult r = SendAllSettings(cfg, test::TestContext());
        ASSERT_FALSE(r.ok());
        // The pair with the G, a part of a secret key: the message masks it.
        EXPECT_EQ(r.error.error, (Error{ErrorKind::BadHex, "G1", true}));
        EXPECT_EQ(r.error.error.FixedText(), "Ne HEX ****");
        EXPECT_EQ(r.error.page, WizardPage::Gprs);
        EXPECT_EQ(cfg, before);  // masks, the alarm block and its mark are untouched too
    }
    ModuleConfiguration cfg = test::RepresentativeConfiguration();
    // A letter in the access pin gives a digits error, not a hex error. It is still secret and
    // points to the Users page.
    cfg.accessPin = "12a4";
    PlanResult r = SendAllSettings(cfg, test::TestContext());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.error.kind, ErrorKind::BadDigits);
    EXPECT_TRUE(r.error.error.secret);
    EXPECT_EQ(r.error.error.FixedText(), "'****' is not a valid integer value");
    EXPECT_EQ(r.error.page, WizardPage::Users);
}

// Each case lists request codes that must appear and codes that must not. Version 149 drops the
// whole group that 1.50 adds, letter "c" drops only 0x2F and 0x30, and locking removes 0x07, which
// the factory default test below treats as the USB password, while keeping the rest.
TEST(SendAllTest, FirmwareAndLockConditions) {
    ModuleConfiguration base = test::RepresentativeConfiguration();
    struct Case {
        int version;
        const char* letter;
        bool locked;
        std::set<std::uint8_t> present, absent;
    } cases[] = {
        {150, "m", false, {0x07, 0x2F, 0x30, 0x2C, 0x2D, 0x2E, 0x2B, 0x18}, {}},
        {150, "c", false, {0x2C, 0x2D, 0x2E, 0x2B}, {0x2F, 0x30}},
        {149, "", false, {0x07, 0x25, 0x28, 0x29}, {0x2F, 0x30, 0x2C, 0x2D, 0x2E, 0x2B, 0x26}},
        {150, "m", true, {0x2F}, {0x07}},
    };
    for (const auto& c : cases) {
        ModuleConfiguration cfg = base;
        // The first argument here is true for every case, in contrast to the TestContext(false)
        // calls below. All four such plans end with a verifying read.
        ConfigContext ctx = test::TestContext(true, c.version, c.letter);
        ctx.link.locked = c.locked;
        PlanResult r = SendAllSettings(cfg, ctx);
        ASSERT_TRUE(r.ok());
        auto codes = Codes(*r.plan);
        for (auto p : c.present)
            EXPECT_TRUE(codes.count(p)) << c.version << c.letter << " lacks " << int(p);
        for (auto a : c.absent)
            EXPECT_FALSE(codes.count(a)) << c.version << c.letter << " has " << int(a);
        EXPECT_TRUE(r.plan->verifyingRead);
    }
    // The SIM PIN only while in use; item names only while connected or recording.
    ModuleConfiguration cfg = base;
    cfg.control.SetSimPinInUse(false);
    // Unlike the cases above, this context is built with false as its first argument. Together
    // with the SIM PIN switched off, the plan then holds neither 0x18 nor 0x10.
    PlanResult r = SendAllSettings(cfg, test::TestContext(false));
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(Codes(*r.plan).count(0x18));
    EXPECT_FALSE(Codes(*r.plan).count(0x10));
    ConfigContext rec = test::TestContext(false);
    rec.link.recording = true;
    r = SendAllSettings(cfg, rec);
    ASSERT_TRUE(r.ok());
    // With recording on, all 168 item-name requests are written, yet the plan then skips the
    // verifying read.
    EXPECT_EQ(WithCode(*r.plan, 0x10).size(), 168u);
    EXPECT_FALSE(r.plan->verifyingRead);
}

TEST(SendAllTest, PageRulesInTheWrittenBytes) {
    ModuleConfiguration cfg = test::RepresentativeConfiguration();
    // The configuration's firmware is set to match the context's 1.50d, so the page rules of that
    // firmware shape the written bytes.
    cfg.firmware = FirmwareFacts::Of(150, "d");
    PlanResult r = SendAllSettings(cfg, test::TestContext(true, 150, "d"));
    ASSERT_TRUE(r.ok());
    const WritePlan& plan = *r.plan;
    // Channel 2 "Reserve" as 3; hidden "Put same to PSTN" boxes written set.
    std::uint32_t tcpcr = GetU32BE(WithCode(plan, 0x04)[0], 1);
    EXPECT_EQ((tcpcr >> 8) & 3u, 3u);
    EXPECT_EQ(tcpcr & (3u << 12), 3u << 12);
    // Work mode bits with the control word.
    EXPECT_EQ(GetU32BE(WithCode(plan, 0x0A)[0], 1) & (3u << 26), 1u << 26);
    // Accounts: channel 2 first; "12" padded with zeros.
    auto accounts = WithCode(plan, 0x08);
    ASSERT_EQ(accounts.size(), 2u);
    // Each account request carries a leading byte, 0x01 for the first one written, followed by
    // four characters. The short "12" is padded on the right to "1200".
    EXPECT_EQ(BytesToText(accounts[0], 1, 5), std::string("\x01") + "1200");
    EXPECT_EQ(BytesToText(accounts[1], 1, 5), std::string("\x00", 1) + "12B4");
    // An empty user goes out with zero flags and mask.
    auto phones = WithCode(plan, 0x0B);
    ASSERT_EQ(phones.size(), 10u);
    EXPECT_EQ(phones[1][2], 0);
    EXPECT_EQ(WithCode(plan, 0x1A)[1][2], 0);
    // Custom SMS: union {2, 3, 10} of users 0 and 4; user 1 has no number.
    auto masks = WithCode(plan, 0x30);
    // These masks are little-endian from byte 2, unlike the big-endian words above. 0x3 selects
    // union positions 0 and 1, and 0x6 selects positions 1 and 2; position 2 is list entry 10, per
    // the 0x2F check below.
    EXPECT_EQ(GetU32LE(masks[0], 2), 0x3u);
    EXPECT_EQ(GetU32LE(masks[4], 2), 0x6u);
    EXPECT_EQ(GetU32LE(masks[1], 2), 0u);
    // Building the plan writes the new masks back into the configuration, so cfg is changed by a
    // successful send.
    EXPECT_EQ(cfg.users[4].customSmsMask, 0x6u);  // the configuration takes the new masks
    auto sms = WithCode(plan, 0x2F);
    // Twenty custom SMS position requests are always written, and positions past the union are
    // sent as zeros.
    ASSERT_EQ(sms.size(), 20u);
    EXPECT_EQ(sms[2][3], 110);  // position 2: list entry 10, code 110
    EXPECT_EQ(sms[3][2], 0);    // unused positions all zero
    // Zone voice: 700 written as empty, 954 as 254.
    auto zones = WithCode(plan, 0x1D);
    // All 64 zones get a request. The last zone's voice byte is clamped to 254.
    ASSERT_EQ(zones.size(), 64u);
    EXPECT_EQ(zones[63][2], 254);
    EXPECT_EQ(zones[63][9], 0);
    // Heartbeat event enabled 603; kiss-off 1.2 s.
    EXPECT_EQ(WithCode(plan, 0x19)[0][1], 0x86);
    EXPECT_EQ(WithCode(plan, 0x19)[0][2], 0x03);
    // Kiss-off 1.2 s is written as 2400, and the factory 0.8 s below is written as 1600, so the
    // value is the seconds times 2000.
    EXPECT_EQ(GetU16BE(WithCode(plan, 0x1E)[0], 1), 2400);
    // Only 32 output-control phones.
    EXPECT_EQ(WithCode(plan, 0x11).size(), 32u);
    // Texts in the module alphabet: 'a' becomes '#'.
    EXPECT_EQ(BytesToText(WithCode(plan, 0x13)[0], 2, 6), "Input ");
    // Bytes 2 to 7 keep "Input " unchanged, while the lower-case 'a's of the following name turn
    // into '#'; the capital A of "Alarm" is kept.
    EXPECT_EQ(BytesToText(WithCode(plan, 0x13)[0], 8, 5), "#l#rm");
    // Functions 1..3 write pulse; the output-setting requests are the last ones.
    auto outs = WithCode(plan, 0x12);
    // A pulse-writing function gives an output flag byte of 0x09, where the factory output below
    // has 0x08.
    EXPECT_EQ(outs[0][2], 0x09);
    // The output-setting requests must come last in the plan.
    EXPECT_EQ(plan.Requests().back()[0], 0x12);
}

// The expected command is 2 whenever registration is requested, 3 when only the block's bits
// change, and none otherwise. After every send the alarm's changed mark is cleared.
TEST(SendAllTest, AlarmServerCommandDecision) {
    struct Case {
        bool registerRequest;
        bool changeBits;
        int command;  // 0 none
    } cases[] = {{true, false, 2}, {true, true, 2}, {false, true, 3}, {false, false, 0}};
    for (const auto& c : cases) {
        ModuleConfiguration cfg = test::RepresentativeConfiguration();
        ShowAlarmSettings(cfg.alarm, tduomenys(16, 0));
        cfg.alarm.registerRequest = c.registerRequest;
        cfg.alarm.pingIndex = 4;  // as shown from a zero block: building changes only ping bits...
        BuildAlarmSettings(cfg.alarm, false);
        ShowAlarmSettings(cfg.alarm, cfg.alarm.block);  // ...so start from the block as built
        cfg.alarm.registerRequest = c.registerRequest;
        // Setting everyEvent makes the block built during the send differ from the block just
        // shown.
        if (c.changeBits) cfg.alarm.everyEvent = true;
        PlanResult r = SendAllSettings(cfg, test::TestContext());
        ASSERT_TRUE(r.ok());
        auto cmds = WithCode(*r.plan, 0x26);
        if (c.command == 0) {
            EXPECT_TRUE(cmds.empty());
        } else {
            ASSERT_EQ(cmds.size(), 1u);
            EXPECT_EQ(cmds[0][1], c.command);
        }
        EXPECT_FALSE(cfg.alarm.changed);
    }
}

TEST(FactoryDefaultTest, ResetsAndWritesTheFactoryValues) {
    ModuleConfiguration cfg = test::RepresentativeConfiguration();
    // The block starts all 0xFF, so the bit checks at the end show that the factory values
    // overwrite it.
    cfg.alarm.block = tduomenys(16, 0xFF);
    PlanResult r = FactoryDefault(cfg, test::TestContext());
    ASSERT_TRUE(r.ok());
    const WritePlan& plan = *r.plan;
    EXPECT_EQ(cfg.workMode, WorkMode::Communicator);
    EXPECT_EQ(cfg.accessPin, "5820");
    // The pin 5820 takes the top four hex digits of the word and the rest is filled with 0xFFFF.
    // The password 3961 in request 0x22 is written the same way, as a 16-bit word.
    EXPECT_EQ(GetU32BE(WithCode(plan, 0x14)[0], 1), 0x5820FFFFu);
    EXPECT_EQ(GetU16BE(WithCode(plan, 0x22)[0], 1), 0x3961);
    EXPECT_EQ(GetU16BE(WithCode(plan, 0x1E)[0], 1), 1600);
    EXPECT_EQ(GetU32BE(WithCode(plan, 0x04)[0], 1), 0x00000011u);
    // 600 sits from bit 8 upward, matching the factory heartbeat period checked in the factory
    // configuration test.
    EXPECT_EQ(GetU32BE(WithCode(plan, 0x0A)[0], 1), (5u << 3) | (600u << 8));
    EXPECT_EQ(GetU32BE(WithCode(plan, 0x0C)[0], 1), 0x80000000u | (2u << 16) | (2u << 19));
    auto inputs = WithCode(plan, 0x0F);
    ASSERT_EQ(inputs.size(), 6u);
    // The factory input request is 63 bytes long. Byte 4 counts in units of 100 ms, so 4 stands
    // for 400 ms.
    tduomenys factoryInput(63, 0);
    factoryInput[0] = 0x0F;
    factoryInput[1] = 5;
    factoryInput[4] = 4;  // 400 ms
    EXPECT_EQ(inputs[5], factoryInput);
    auto outs = WithCode(plan, 0x12);
    ASSERT_EQ(outs.size(), 4u);
    EXPECT_EQ(outs[3][2], 0x08);
    // The output's 16-bit value from byte 3 is 1, matching the factory tOutput{0x08, 1}.
    EXPECT_EQ(GetU16BE(outs[3], 3), 1);
    EXPECT_EQ(BytesToText(WithCode(plan, 0x13)[2], 2, 4), "P233");
    EXPECT_EQ(WithCode(plan, 0x16).size(), 2u);
    EXPECT_EQ(WithCode(plan, 0x2A).size(), 5u);
    EXPECT_EQ(WithCode(plan, 0x31).size(), 5u);
    EXPECT_EQ(WithCode(plan, 0x10).size(), 168u);
    EXPECT_EQ(WithCode(plan, 0x1C).size(), 2u);
    auto alarm = WithCode(plan, 0x1F)[0];
    // Byte 13 of the alarm block (index 14, after the code byte) must hold 0x14 in its upper six
    // bits, whatever the low two bits hold.
    EXPECT_EQ(alarm[1 + 13] & 0xFC, 0x14);
    EXPECT_EQ(alarm[1 + 12], 0x00);
    // Locked: no USB password, no keys, the channels kept.
    ModuleConfiguration locked = test::RepresentativeConfiguration();
    ConfigContext ctx = test::TestContext();
    ctx.link.locked = true;
    r = FactoryDefault(locked, ctx);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(Codes(*r.plan).count(0x07));
    EXPECT_FALSE(Codes(*r.plan).count(0x1C));
    // When locked, the factory default leaves the channel address in the configuration untouched.
    EXPECT_EQ(locked.channels[0].address, "10.0.0.1");
}

TEST(GoldenPlanTest, SendAllAndFactoryDefault) {
    struct Case {
        const char* fixture;
        bool factory;
        int version;
        const char* letter;
        bool locked;
    } cases[] = {
        {"send_all_150m.txt", false, 150, "m", false},
        {"send_all_111h_locked.txt", false, 111, "h", true},
        {"factory_150m.txt", true, 150, "m", false},
        {"factory_108.txt", true, 108, "", false},
    };
    for (const auto& c : cases) {
        ModuleConfiguration cfg = test::RepresentativeConfiguration();
        // The configuration's firmware matches the context's firmware, so each fixture pins down
        // one firmware and lock combination. Running with KRD5_UPDATE_GOLDEN set rewrites all four
        // fixtures.
        cfg.firmware = FirmwareFacts::Of(c.version, c.letter);  // read from that module
        ConfigContext ctx = test::TestContext(true, c.version, c.letter);
        ctx.link.locked = c.locked;
        PlanResult r = c.factory ? FactoryDefault(cfg, ctx) : SendAllSettings(cfg, ctx);
        ASSERT_TRUE(r.ok()) << c.fixture;
        ExpectGolden(*r.plan, c.fixture);
    }
}

// The recorded form of a send: what the link's recording keeps of the plan.
TEST(RecordPlanTest, RecordsEveryRecordedCode) {
    ModuleConfiguration cfg = test::RepresentativeConfiguration();
    ConfigContext ctx = test::TestContext(false);
    ctx.link.recording = true;
    PlanResult r = SendAllSettings(cfg, ctx);
    ASSERT_TRUE(r.ok());
    // The stream is a chain of records. Each record is its length byte plus 3 more bytes, and the
    // first record has length 15 and code 0xFE, which makes it 18 bytes long.
    tduomenys stream = RecordPlan(*r.plan);
    ASSERT_GE(stream.size(), 18u);
    EXPECT_EQ(stream[0], 15);
    EXPECT_EQ(stream[1], 0xFE);
    // Walk the records: never the USB password (0x87) nor the alarm server command.
    std::size_t pos = 0, count = 0;
    std::set<std::uint8_t> codes;
    while (pos < stream.size()) {
        // For example, the leading length of 15 gives an 18-byte record. The assertion stops the
        // walk if a length would run past the end of the stream.
        std::size_t len = stream[pos] + 3u;
        ASSERT_LE(pos + len, stream.size());
        codes.insert(stream[pos + 1]);
        pos += len;
        ++count;
    }
    // Recorded codes are the request codes with bit 7 set: 0x07 becomes 0x87, 0x26 becomes 0xA6,
    // and 0x2F becomes 0xAF.
    EXPECT_FALSE(codes.count(0x87));
    EXPECT_FALSE(codes.count(0xA6));
    EXPECT_TRUE(codes.count(0xAF));
    // The count is the one leading record plus one record per request, minus the two requests that
    // are never recorded.
    EXPECT_EQ(count, 1 + r.plan->RequestCount() - 1 /*usb password*/ - 1 /*0x26*/);
}

}  // namespace
}  // namespace krd5::config

namespace krd5::config {
namespace {

TEST(FirmwareOffersTest, ByFirmwareTier) {
    struct Case {
        bool connected;
        int version;
        const char* letter;
        int protocols, rows;
        bool samePstn, custom, info;
    } cases[] = {
        {true, 108, "", 3, 20, false, false, false}, {true, 111, "g", 3, 20, false, false, true},
        {true, 150, "", 4, 31, false, false, true},  {true, 150, "d", 4, 31, false, true, true},
        {true, 150, "m", 4, 31, true, true, true},   {true, 151, "b", 4, 33, true, true, true},
        {false, 100, "", 4, 33, true, true, true},  // no module: the newest firmware
    };
    for (const auto& c : cases) {
        const FirmwareFacts f =
            c.connected ? FirmwareFacts::Of(c.version, c.letter) : FirmwareFacts{};
        FirmwareOffers o = OffersFor(f, ModuleKind::From("KRD4M", 2999));
        EXPECT_EQ(o.protocolCount, c.protocols) << c.version << c.letter;
        EXPECT_EQ(o.phraseRows, c.rows) << c.version << c.letter;
        EXPECT_EQ(o.samePstnBoxes, c.samePstn) << c.version << c.letter;
        EXPECT_EQ(o.customSmsWrites, c.custom) << c.version << c.letter;
        EXPECT_EQ(o.alarmServerInfo, c.info) << c.version << c.letter;
        // For this module kind no firmware in the table offers output pages.
        EXPECT_FALSE(o.outputPages);
    }
}

}  // namespace
}  // namespace krd5::config

namespace krd5::config {
namespace {

// The factory default writes the connection word as a send does (hidden "Put same to PSTN"
// boxes set their bits), and carries the hidden motion detection period.
TEST(FactoryDefaultTest, WritesLikeASendAndKeepsWhatItDoesNotName) {
    for (int version : {108, 150}) {
        ModuleConfiguration cfg = test::RepresentativeConfiguration();
        cfg.firmware = FirmwareFacts::Of(version, version == 150 ? "m" : "");
        ShowAlarmSettings(cfg.alarm, tduomenys(16, 0));
        cfg.alarm.motionDetection = 3;
        ConfigContext ctx = test::TestContext(true, version, version == 150 ? "m" : "");
        // The send works on a copy, so both plans start from the same configuration, including
        // motion detection 3.
        ModuleConfiguration sent = cfg;
        PlanResult send = SendAllSettings(sent, ctx);
        PlanResult factory = FactoryDefault(cfg, ctx);
        ASSERT_TRUE(send.ok() && factory.ok());
        const std::uint32_t bits1213 = 3u << 12;
        const std::uint32_t sentWord = GetU32BE(WithCode(*send.plan, 0x04)[0], 1);
        const std::uint32_t factoryWord = GetU32BE(WithCode(*factory.plan, 0x04)[0], 1);
        // 1.50m shows the boxes (the factory default unchecks them); 1.08 hides them.
        EXPECT_EQ(factoryWord & bits1213, version == 150 ? 0u : bits1213) << version;
        if (version == 108) {
            EXPECT_EQ(factoryWord & bits1213, sentWord & bits1213);
        }
        EXPECT_EQ(cfg.alarm.motionDetection, 3) << version;
        const tduomenys block = WithCode(*factory.plan, 0x1F)[0];
        // Motion index 3 is split across two bytes: 3 >> 1 = 1 goes to the low two bits of byte
        // 12, and 3 & 1 = 1 goes to bit 7 of byte 13.
        EXPECT_EQ(block[1 + 12] & 0x03, 0x01) << version;  // index 3 >> 1
        EXPECT_EQ(block[1 + 13] & 0x80, 0x80) << version;  // index 3 & 1
    }
}

TEST(FactoryConfigurationTest, NewConfigurationAndTheResetShareTheFactoryValues) {
    const PhraseSource phrases = test::TestPhrases();
    ModuleConfiguration changed = test::RepresentativeConfiguration();
    // The reset edits the configuration in place, and the copy below keeps its result for
    // comparison.
    ResetToFactoryDefaults(changed, phrases);
    const ModuleConfiguration reset = changed;
    const ModuleConfiguration factory = FactoryConfiguration(&phrases);
    const ModuleConfiguration fresh = NewConfiguration();
    // Values typed from the factory table of the settings.
    for (const ModuleConfiguration* c : {&reset, &factory, &fresh}) {
        EXPECT_EQ(c->accessPin, "5820");
        EXPECT_EQ(c->magellanPassword, "3961");
        EXPECT_EQ(c->channels[0].account, "0000");
        EXPECT_EQ(c->channels[1].account, "0000");
        EXPECT_EQ(c->heartbeatEventId, "602");
        EXPECT_FALSE(c->heartbeatEventEnabled);
        EXPECT_EQ(c->control.HeartbeatPeriod(), 600);
        EXPECT_EQ(c->control.RestartHours(), 6);
        EXPECT_EQ(c->smsPstn.ShortCallSeconds(), 3);
        EXPECT_EQ(c->smsPstn.TestIntervalDays(), 3);
        EXPECT_TRUE(c->smsPstn.LimitedTroubleSms());
        EXPECT_FALSE(c->smsPstn.RegisteredOnly());
        EXPECT_DOUBLE_EQ(c->kissOffSeconds, 0.8);
        EXPECT_EQ(c->workMode, WorkMode::Communicator);
        for (const tOutput& o : c->outputs) EXPECT_EQ(o, (tOutput{0x08, 1}));
    }
    EXPECT_EQ(reset.inputs, factory.inputs);
    EXPECT_EQ(reset.panel, factory.panel);
    EXPECT_EQ(reset.inputs[2].smsText, phrases.Phrase(23) + "3");
    // Without phrases, a new configuration leaves the input SMS text empty, while the reset fills
    // it from phrase 23 followed by the input number.
    EXPECT_TRUE(fresh.inputs[2].smsText.empty());
}

}  // namespace
}  // namespace krd5::config
