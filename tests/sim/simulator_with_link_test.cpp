// The simulator as the link sees it: TKRD2 driven through LinkDriver on a virtual clock.
#include <gtest/gtest.h>

#include <map>

#include "link/ciphers.h"
#include "link/link_driver.h"
#include "link/secrets.h"
#include "link/tkrd2.h"
#include "sim/module_simulator.h"

namespace krd5::sim {
namespace {

using namespace std::chrono_literals;

// Fixture that wires a TKRD2 link and a ModuleSimulator to one VirtualClock through a LinkDriver,
// and records every settings answer by the code the test gives its event, so tests only move
// virtual time and inspect the maps.
class SimulatorWithLinkTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, so clock exists before link and sim receive it, and
    // both exist before driver is built from them; the request hook keeps only the first byte of
    // each written request.
    SimulatorWithLinkTest() : link(clock), sim(clock), driver(link, sim) {
        driver.Attach();
        BindAll();
        link.OnRequestWritten = [this](TKRD2&, const tduomenys& r) { written.push_back(r[0]); };
    }
    // Runs before the members are destroyed, so the simulator stops while the driver and link it
    // talks to are still alive.
    ~SimulatorWithLinkTest() override { sim.stop(); }

    // Text events keep only the latest string per code, while byte events keep every block in
    // arrival order, so repeated answers such as item names can be counted and indexed.
    void BindAll() {
        auto text = [this](int code) {
            return [this, code](TKRD2&, const std::string& s) {
                ++answers[code];
                texts[code] = s;
            };
        };
        auto bytes = [this](int code) {
            return [this, code](TKRD2&, const tduomenys& d) {
                ++answers[code];
                blocks[code].push_back(d);
            };
        };
        link.OnNetworkNames = bytes(69);
        link.OnConnectionString = text(128);
        link.OnAPN = text(129);
        link.OnUserName = text(130);
        link.OnPassword = text(131);
        link.OnTCPCR = bytes(132);
        link.OnConnectionString2 = text(133);
        link.OnConnectionString3 = text(134);
        link.OnUSBPassword = text(135);
        link.OnReserveAccount = bytes(136);
        link.OnKRDOwnerName = text(137);
        link.OnKRD2CR = bytes(138);
        link.OnPhoneNumber = bytes(139);
        link.OnSMSPSTNCR = bytes(140);
        link.OnSMSPhrase = bytes(141);
        link.OnHelpText = bytes(142);
        link.OnInputSetting = bytes(143);
        link.OnItemName = bytes(144);
        link.OnPGMPhoneNumber = bytes(145);
        link.OnOutputSetting = bytes(146);
        link.OnInputSMSText = bytes(147);
        link.OnAccessPIN = bytes(148);
        link.OnSMSBackupPhoneNumber = bytes(149);
        link.OnModemData = text(151);
        link.OnSIMpin = text(152);
        link.OnHeartBeatEventId = bytes(153);
        link.OnPhoneNumberAdditionalCR = bytes(154);
        // This answer carries a number, which is not kept: code 155 appears in answers only, never
        // in texts or blocks.
        link.OnCPCR = [this](TKRD2&, std::uint32_t) { ++answers[155]; };
        link.OnAES128Key = bytes(156);
        link.OnZoneVoiceIndex = bytes(157);
        link.OnPSTNKissOff = bytes(158);
        link.OnAlarmSettings = bytes(159);
        link.OnVoiceLanguageName = text(160);
        link.OnMagellanPCPassword = bytes(162);
        link.OnKeybusData = bytes(163);
        link.OnDSCUsedUsers = bytes(165);
        link.OnASStatus = bytes(166);
        link.OnSysBI = bytes(167);
        link.OnDSCUsedModules = bytes(168);
        link.OnDSCUsedZones = bytes(169);
        link.OnTCPUser = bytes(170);
        link.OnSelectedNetwork = bytes(171);
        link.OnUnicodePhrase = bytes(172);
        link.OnDSCUsedPgms = bytes(173);
        link.OnDSCUsedPartitions = bytes(174);
        link.OnCustomCIDSMS = bytes(175);
        link.OnCustomCIDSMSPhoneNumberCR = bytes(176);
        link.OnTCPUser2 = bytes(177);
    }

    // The ASSERT_TRUE ends only this helper on failure, not the calling test.
    void Connect() {
        sim.start();
        clock.advance(10ms);
        ASSERT_TRUE(link.Connected());
    }
    // Sums over all codes, so one read-all's 423 includes, for example, 168 item names and 64 zone
    // voice indices.
    int TotalAnswers() const {
        int n = 0;
        for (const auto& [code, count] : answers) n += count;
        return n;
    }
    // Runs a read-all to its end (or its failure) on virtual time.
    void ReadAll() {
        link.StartReadAll();
        // Steps of 1 ms until the walk ends or fails, capped at 100000 steps (100 s of virtual
        // time) so a stalled walk cannot hang the test.
        for (int i = 0; i < 100000 && link.Reading() && !link.ReadFailed(); ++i) clock.advance(1ms);
        clock.advance(10ms);  // the closing EndOfExchange goes out after one more pacing period
    }

    VirtualClock clock;
    TKRD2 link;
    ModuleSimulator sim;
    LinkDriver driver;
    std::map<int, int> answers;
    std::map<int, std::string> texts;
    std::map<int, std::vector<tduomenys>> blocks;
    std::vector<int> written;
};

TEST_F(SimulatorWithLinkTest, ReadAllOfTheNewestFirmwareReads423RecordsAtThePacingRate) {
    Connect();
    EXPECT_EQ(link.FirmwareVersion(), 150);
    EXPECT_EQ(link.FirmwareLetter(), "m");
    const auto start = clock.now();
    ReadAll();
    // Removes the fixed 10 ms that ReadAll adds after its loop, leaving only the walk itself.
    const auto took = clock.now() - start - 10ms;
    EXPECT_FALSE(link.Reading());
    EXPECT_FALSE(link.ReadFailed());
    EXPECT_EQ(TotalAnswers(), 423);
    EXPECT_EQ(answers[144], 168);
    EXPECT_EQ(answers[157], 64);
    EXPECT_EQ(answers[145], 32);
    EXPECT_EQ(answers[177], 5);
    // Fatal check first, because back() on an empty vector is undefined.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), 0x41);
    // One request per pacing period: the module never holds the walk up.
    EXPECT_LE(took, 423 * 4ms + 10ms);
    // Factory values the pages rely on.
    EXPECT_EQ(blocks[138].front(), (tduomenys{0x00, 0x02, 0x58, 0x28}));
    EXPECT_EQ(texts[137], "");
    EXPECT_EQ(blocks[143][0][7], 0x13);  // IN1 Burglary (1130)
}

// Uses count() for the absent codes because operator[] would insert a zero entry and the checks
// would no longer tell "never answered" apart.
TEST_F(SimulatorWithLinkTest, OlderFirmwareEndsTheWalkEarlier) {
    // Set before Connect so the simulator runs as the older firmware from the start of the
    // session.
    sim.setFirmware(149);
    Connect();
    ReadAll();
    EXPECT_FALSE(link.ReadFailed());
    EXPECT_EQ(answers.count(170), 0u);
    EXPECT_EQ(answers.count(69), 0u);
    EXPECT_EQ(answers[169], 1);
    EXPECT_EQ(written.back(), 0x41);
}

TEST_F(SimulatorWithLinkTest, WrittenSettingsComeBackInTheNextReadAll) {
    Connect();
    link.WriteOwnerName("Joe's garage");
    link.WriteItemName(5, 15, "Gate");
    link.WriteTcpUser2(4, u"Ona");
    link.WriteSelectedNetwork("24602");
    link.WriteCustomCidSmsPhoneNumberCR(9, 0x01020304);
    // Gives the five writes virtual time to go out and be answered before the read-all starts.
    clock.advance(100ms);
    ReadAll();
    EXPECT_FALSE(link.ReadFailed());
    EXPECT_EQ(texts[137], "Joe's garage");
    const auto& names = blocks[144];
    ASSERT_EQ(names.size(), 168u);
    EXPECT_EQ(std::string(names.back().begin() + 2, names.back().begin() + 6), "Gate");
    // The first byte is the index 4 passed to WriteTcpUser2 and byte 10 holds the first letter of
    // the name.
    EXPECT_EQ(blocks[177].back()[0], 4);
    EXPECT_EQ(blocks[177].back()[10], 'O');
    EXPECT_EQ(std::string(blocks[171].front().begin(), blocks[171].front().begin() + 5), "24602");
    // The index 9 comes first, then 0x01020304 low byte first: 0x04, 0x03, 0x02, 0x01.
    EXPECT_EQ(blocks[176].back(), (tduomenys{9, 4, 3, 2, 1}));
}

// The walk is already 200 ms in when one answer is dropped; the count is checked with GE because a
// resent request can add answers beyond the 423 of a clean walk.
TEST_F(SimulatorWithLinkTest, ALostAnswerIsResentAndTheWalkCompletes) {
    Connect();
    link.StartReadAll();
    clock.advance(200ms);
    sim.dropAnswers(1);
    ReadAll();
    EXPECT_FALSE(link.Reading());
    EXPECT_FALSE(link.ReadFailed());
    EXPECT_GE(TotalAnswers(), 423);
}

// A wrong password sets Error and leaves the link locked; the right one clears Error, the lock and
// the password demand, after which the USB password reads back as the one set on the simulator.
TEST_F(SimulatorWithLinkTest, PasswordExchangeAsTheConfiguratorSeesIt) {
    sim.setPassword("1234");
    sim.setPasswordOnConnect(true);
    sim.setSettingsProtected(true);
    Connect();
    EXPECT_TRUE(link.PasswordRequired());
    EXPECT_TRUE(link.Locked());
    link.Unlock("9999");
    clock.advance(50ms);
    EXPECT_TRUE(link.Error());
    EXPECT_TRUE(link.Locked());
    link.Unlock("1234");
    clock.advance(50ms);
    EXPECT_FALSE(link.Error());
    EXPECT_FALSE(link.Locked());
    EXPECT_FALSE(link.PasswordRequired());
    link.ReadUsbPassword();
    clock.advance(50ms);
    EXPECT_EQ(texts[135], "1234");
}

TEST_F(SimulatorWithLinkTest, MonitoringReportsFeedTheLampsAndTheGprsLogButNoAnswer) {
    std::vector<tduomenys> states;
    std::vector<tduomenys> usart;
    link.OnState = [&](TKRD2&, const tduomenys& d) { states.push_back(d); };
    link.OnUsart = [&](TKRD2&, const tduomenys& d) { usart.push_back(d); };
    Connect();
    link.ReadConnectionString1();
    clock.advance(20ms);
    // Taken after the connection-string answer has settled, so any change afterwards could only
    // come from the two monitoring reports.
    const int before = TotalAnswers();
    sim.sendMonitoringReport(ModemFragment{true, "AT+CSQ\r\n"});
    sim.sendMonitoringReport(ModemFragment{false, "+CSQ: 17,0\r\n"});
    clock.advance(20ms);
    EXPECT_EQ(TotalAnswers(), before);
    ASSERT_GE(states.size(), 2u);
    ASSERT_EQ(usart.size(), 2u);
    // The modem text starts after the first 10 bytes of each USART block.
    EXPECT_EQ(std::string(usart[0].begin() + 10, usart[0].end()), "AT+CSQ\r\n");
    EXPECT_EQ(std::string(usart[1].begin() + 10, usart[1].end()), "+CSQ: 17,0\r\n");
    EXPECT_TRUE(link.Monitoring());
}

// Each record is 61 bytes; its first 48 (three AES blocks) are deciphered with the log record key
// and must start with the simulator's own record, while the remaining bytes are not checked.
TEST_F(SimulatorWithLinkTest, EventLogFetchDeliversEveryRecordEnciphered) {
    Connect();
    link.RequestEventLog(2);
    link.EndOfExchange();
    clock.advance(200ms);
    const auto& records = blocks[163];
    ASSERT_EQ(records.size(), sim.eventLog().size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(records[i].size(), 61u);
        tduomenys head = AesDecryptBlocks(tduomenys(records[i].begin(), records[i].begin() + 48),
                                          Secrets().logRecordKey);
        const auto& expected = sim.eventLog()[i];
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), head.begin())) << "record " << i;
    }
}

// With the module unplugged at its tenth request, the simulator has logged only the nine before it
// and the link must report itself disconnected.
TEST_F(SimulatorWithLinkTest, UnplugAtARequestDisconnectsTheLink) {
    Connect();
    sim.unplugAtRequest(10);
    ReadAll();
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(sim.requests().size(), 9u);
}

}  // namespace
}  // namespace krd5::sim
