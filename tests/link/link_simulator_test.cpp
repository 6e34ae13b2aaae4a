// The link against the module simulator: whole read-all walks, writes read back, faults.

#include <gtest/gtest.h>

#include "link/link_driver.h"
#include "link/payloads.h"
#include "link/tkrd2.h"
#include "link_fixture.h"
#include "sim/module_simulator.h"

namespace krd5::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Same wiring as LinkTest, but with the module simulator as the transport. Every response event is
// logged into answered from construction, and each answer comes 2 ms after its request.
class LinkSimulatorTest : public ::testing::Test {
  protected:
    LinkSimulatorTest() : link(clock), sim(clock), driver(link, sim) {
        driver.Attach();
        BindAllResponses(link, answered);
        sim.setAnswerLatency(milliseconds(2));
    }
    void Start() {
        sim.start();
        // The simulator gets 50 ms of virtual time to connect. ASSERT_TRUE inside a void helper
        // only leaves the helper, so callers go on even if the link is not connected.
        clock.advance(milliseconds(50));
        ASSERT_TRUE(link.Connected());
    }
    // Runs a read-all to its end (or to the limit of virtual time).
    void ReadAll(Duration limit = seconds(120)) {
        // answered is cleared first, so its size counts only this walk's events.
        answered.clear();
        link.StartReadAll();
        const Duration end = clock.now() + limit;
        // The clock moves in 100 ms steps until the walk ends, fails, or the limit passes. The
        // extra step after the loop lets anything that follows the walk's end run before the test
        // checks.
        while (link.Reading() && !link.ReadFailed() && clock.now() < end)
            clock.advance(milliseconds(100));
        clock.advance(milliseconds(100));
    }
    // A request counts as a read when its code is 0x80 or above, or 0x45. This is the same rule
    // FakeModule::DefaultAnswer uses to decide what to echo.
    std::size_t ReadRequestsOf(std::size_t from = 0) const {
        std::size_t n = 0;
        for (std::size_t i = from; i < sim.requests().size(); ++i)
            if (sim.requests()[i][0] >= 0x80 || sim.requests()[i][0] == 0x45) ++n;
        return n;
    }

    VirtualClock clock;
    TKRD2 link;
    sim::ModuleSimulator sim;
    LinkDriver driver;
    std::vector<int> answered;
};

// A firmware version, its letter (0 for none), and how many records a full read-all walk reads on
// it.
struct Tier {
    int version;
    char letter;
    std::size_t records;
};

class LinkSimulatorTierTest : public LinkSimulatorTest,
                              public ::testing::WithParamInterface<Tier> {};

// Each record must be requested once and answered once, so the event count and the read-request
// count both equal the tier's record count. After the walk, 0x41 must be the last request sent.
TEST_P(LinkSimulatorTierTest, ReadAllReadsEveryRecordOnce) {
    sim.setFirmware(GetParam().version, GetParam().letter);
    Start();
    ReadAll();
    EXPECT_FALSE(link.Reading());
    EXPECT_FALSE(link.ReadFailed());
    EXPECT_EQ(answered.size(), GetParam().records);
    EXPECT_EQ(ReadRequestsOf(), GetParam().records);
    ASSERT_FALSE(sim.requests().empty());
    EXPECT_EQ(sim.requests().back()[0], 0x41);
}

// The count rises with the firmware: for example, 150 with no letter reads 388 records and 150 'm'
// reads 423. The tests below that do not call setFirmware expect 423.
INSTANTIATE_TEST_SUITE_P(Firmware, LinkSimulatorTierTest,
                         ::testing::Values(Tier{107, 'z', 348}, Tier{108, 0, 349},
                                           Tier{111, 'g', 350}, Tier{111, 'h', 351},
                                           Tier{111, 'j', 352}, Tier{150, 0, 388},
                                           Tier{150, 'd', 418}, Tier{150, 'm', 423}));

// All writes are queued at once. After one virtual second the queue must be empty, which means
// each write has been sent before the read-all starts.
TEST_F(LinkSimulatorTest, WrittenSettingsReadBack) {
    Start();
    link.WriteOwnerName("Petras");
    link.WriteKRD2CR(0x00000102);
    link.WritePhoneNumber(9, 0x41, "+37060000009");
    link.WriteItemName(5, 15, "Siren");
    link.WriteCustomCidSmsPhoneNumberCR(3, 0x000A0001);
    // The custom SMS body comes from the encoder and is written as raw bytes under index 19.
    CustomCidSms sms;
    sms.index = 19;
    sms.cidCode = 0x0130;
    sms.text = u"Gaisras";
    link.WriteCustomCidSms(19, EncodeCustomCidSmsBody(sms));
    link.WriteConnectionString1("10.0.0.1:5000");
    clock.advance(seconds(1));
    ASSERT_EQ(link.QueueLength(), 0u);

    std::string owner;
    ConnectionString server;
    std::optional<std::uint32_t> krd2cr;
    std::optional<UserPhone> phone;
    std::optional<ItemName> item;
    std::optional<CustomSmsSelection> selection;
    std::optional<CustomCidSms> custom;
    // These assignments replace the logging handlers bound in the constructor for these events.
    link.OnKRDOwnerName = [&](TKRD2&, const std::string& s) { owner = s; };
    link.OnConnectionString = [&](TKRD2&, const std::string& s) {
        server = DecodeConnectionString(s);
    };
    link.OnKRD2CR = [&](TKRD2&, const tduomenys& d) { krd2cr = DecodeRegister(d); };
    link.OnPhoneNumber = [&](TKRD2&, const tduomenys& d) {
        // The walk reads every phone slot, so only the slot that was written, index 9, is kept.
        // The other filters below work the same way.
        if (auto p = DecodeUserPhone(d); p && p->index == 9) phone = p;
    };
    link.OnItemName = [&](TKRD2&, const tduomenys& d) {
        if (auto p = DecodeItemName(d); p && p->category == 5 && p->number == 15) item = p;
    };
    link.OnCustomCIDSMSPhoneNumberCR = [&](TKRD2&, const tduomenys& d) {
        if (auto p = DecodeCustomSmsSelection(d); p && p->index == 3) selection = p;
    };
    link.OnCustomCIDSMS = [&](TKRD2&, const tduomenys& d) {
        if (auto p = DecodeCustomCidSms(d); p && p->index == 19) custom = p;
    };
    ReadAll();
    EXPECT_FALSE(link.Reading());
    EXPECT_EQ(owner, "Petras");
    EXPECT_EQ(server.address, "10.0.0.1");
    EXPECT_EQ(server.port, "5000");
    EXPECT_EQ(krd2cr, 0x00000102u);
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->number, "+37060000009");
    EXPECT_EQ(phone->control, 0x41);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, "Siren");
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->mask, 0x000A0001u);
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->cidCode, 0x0130);
    EXPECT_EQ(custom->text, u"Gaisras");
}

// About 200 ms into the walk, the simulator drops one answer. The link must resend that read and
// still finish. Recovery takes at least 2 s of virtual time, and the read count is one more than
// the 423 of a clean walk.
TEST_F(LinkSimulatorTest, DroppedAnswerIsResentAndTheWalkCompletes) {
    Start();
    sim.setAnswerLatency(milliseconds(1));
    link.StartReadAll();
    clock.advance(milliseconds(200));
    sim.dropAnswers(1);
    const Duration dropped = clock.now();
    while (link.Reading() && clock.now() < dropped + seconds(60)) clock.advance(milliseconds(100));
    EXPECT_FALSE(link.Reading());
    EXPECT_FALSE(link.ReadFailed());
    EXPECT_GE(clock.now() - dropped, seconds(2));
    EXPECT_EQ(ReadRequestsOf(), 424u);  // one read sent twice
}

// Each answer is delivered twice. The link must handle each only once, so the event count stays at
// 423.
TEST_F(LinkSimulatorTest, RepeatedAnswersAreParsedOnce) {
    Start();
    sim.setRepeatAnswers(2);
    ReadAll();
    EXPECT_FALSE(link.Reading());
    EXPECT_EQ(answered.size(), 423u);
}

// Reports are cut to 8 bytes, yet every record still yields its event.
TEST_F(LinkSimulatorTest, ShortReportsStillCarryTheWalk) {
    Start();
    sim.setReportLength(8);
    ReadAll();
    EXPECT_FALSE(link.Reading());
    EXPECT_FALSE(link.ReadFailed());
    EXPECT_EQ(answered.size(), 423u);
}

TEST_F(LinkSimulatorTest, UnplugDuringTheWalk) {
    // Each round builds its own clock, link, simulator and driver, so the disconnect in one round
    // leaves nothing behind for the next. The at-th request unplugs the module and is not
    // recorded. So exactly at - 1 requests are kept, each with one logged answer, and the walk
    // ends failed.
    for (int at : {1, 50, 300}) {
        SCOPED_TRACE(at);
        VirtualClock c;
        TKRD2 k(c);
        sim::ModuleSimulator s(c);
        LinkDriver d(k, s);
        d.Attach();
        std::vector<int> log;
        BindAllResponses(k, log);
        s.start();
        c.advance(milliseconds(50));
        s.unplugAtRequest(at);
        k.StartReadAll();
        c.advance(seconds(30));
        EXPECT_FALSE(k.Connected());
        EXPECT_TRUE(k.ReadFailed());
        EXPECT_EQ(s.requests().size(), static_cast<std::size_t>(at - 1));
        EXPECT_EQ(log.size(), static_cast<std::size_t>(at - 1));
    }
}

// The simulator stays busy for 3 s in the middle of the walk. The walk must wait and then finish
// within the next 60 s.
TEST_F(LinkSimulatorTest, StuckModuleHoldsTheWalkUntilItComesFree) {
    Start();
    link.StartReadAll();
    clock.advance(milliseconds(100));
    sim.setStuckBusy(true);
    clock.advance(seconds(3));
    sim.setStuckBusy(false);
    ReadAll(seconds(60));
    EXPECT_FALSE(link.Reading());
}

// With a password demanded on connect, the link must report PasswordRequired. Unlocking with the
// simulator's password clears it within 100 ms.
TEST_F(LinkSimulatorTest, PasswordRequiredIsSeenAndUnlockClearsIt) {
    sim.setPassword("4321");
    sim.setPasswordOnConnect(true);
    Start();
    clock.advance(milliseconds(100));
    EXPECT_TRUE(link.PasswordRequired());
    link.Unlock("4321");
    clock.advance(milliseconds(100));
    EXPECT_FALSE(link.PasswordRequired());
}

// No Start call is made: recording and replay run without a connected module, and replay goes
// through FeedSyntheticReport.
TEST_F(LinkSimulatorTest, RecordedTemplateReplaysLikeARead) {
    link.BeginTemplateRecording();
    link.WriteOwnerName("Template");
    link.WriteSmsBackupPhoneNumber(1, "+3706");
    link.WriteZoneVoiceIndex({7, 5, 0, 0, 0, 0, 0, 0, 0});
    const tduomenys rec = link.GetTemplateRecording();
    link.EndTemplateRecording();

    std::vector<std::pair<int, tduomenys>> replayed;
    std::string owner;
    link.OnKRDOwnerName = [&](TKRD2&, const std::string& s) { owner = s; };
    link.OnSMSBackupPhoneNumber = [&](TKRD2&, const tduomenys& d) {
        replayed.push_back({0x95, d});
    };
    link.OnZoneVoiceIndex = [&](TKRD2&, const tduomenys& d) { replayed.push_back({0x9D, d}); };
    // Walk the records after the header: [n - 1][code][n bytes].
    std::size_t pos = 2 + rec[0] + 1;
    // Each record needs at least its length byte and code byte. The assertion below stops the walk
    // on a body that would run past the end; for example, a length byte of 15 means a body of 16
    // bytes.
    while (pos + 2 <= rec.size()) {
        const std::size_t n = rec[pos] + 1u;
        const std::uint8_t code = rec[pos + 1];
        ASSERT_LE(pos + 2 + n, rec.size());
        EXPECT_TRUE(link.FeedSyntheticReport(
            code, tduomenys(rec.begin() + pos + 2, rec.begin() + pos + 2 + n)));
        pos += 2 + n;
    }
    EXPECT_EQ(owner, "Template");
    ASSERT_EQ(replayed.size(), 2u);
    // The recorded backup number has 16 bytes; its event delivers 17, the last one zero.
    EXPECT_EQ(replayed[0].second.size(), 17u);
    EXPECT_EQ(replayed[0].second.back(), 0);
    auto zone = DecodeZoneVoiceIndex(replayed[1].second);
    ASSERT_TRUE(zone);
    // The recorded zone byte 5 comes back as phrase 705, the same mapping ZoneVoicePhrase gives in
    // the payload tests.
    EXPECT_EQ(zone->phrases[0], 705);
}

}  // namespace
}  // namespace krd5::test
