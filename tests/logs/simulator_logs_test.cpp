// The log core on the link's own events, against the module simulator on the virtual clock:
// the simulator enciphers event-log records with code of its own, so a record that decodes
// here was deciphered as the module's records are; monitoring reports feed the lamps and the
// GPRS log.

#include <gtest/gtest.h>

#include "link/link_driver.h"
#include "link/tkrd2.h"
#include "logs/live_logs.h"
#include "logs/saved_logs.h"
#include "logs_test_support.h"
#include "sim/module_simulator.h"

namespace krd5::logs {
namespace {

using std::chrono::milliseconds;
using test::Bytes;

class SimulatorLogsTest : public ::testing::Test {
  protected:
    SimulatorLogsTest() : link(clock), sim(clock), driver(link, sim) {
        driver.Attach();
        sim.start();
        clock.advance(milliseconds(50));
    }

    VirtualClock clock;
    TKRD2 link;
    sim::ModuleSimulator sim;
    LinkDriver driver;
};

TEST_F(SimulatorLogsTest, FetchedRecordsDecodeAndTheirRawLinesOpenAgain) {
    ASSERT_TRUE(link.Connected());
    sim.setEventLog({
        Bytes{55}.Text("Module started"), Bytes{38, 1, 0},
        Bytes{3, 7, 0, 0, 0x13, 0x00, 0x10, 0x05},
        Bytes{21}.Text("\"SIA-DCS\"0042L0#1234[#1234|3401 02 017]"),
        Bytes{46, 0xAB},  // shown only from a file
    });
    EventLogDecoder decoder(test::NumberedPhrases(), test::FixedClock());
    std::vector<LogRow> rows;
    std::vector<std::string> rawLog;
    link.OnKeybusData = [&](TKRD2&, const tduomenys& payload) {
        EXPECT_EQ(payload.size(), kEventLogRecordLength);
        DecodedRecord d = decoder.Decode(payload, true, false);
        rows.insert(rows.end(), d.rows.begin(), d.rows.end());
        rawLog.push_back(*d.rawLine);
    };
    link.RequestEventLog(2);
    link.EndOfExchange();
    clock.advance(milliseconds(500));

    EXPECT_EQ(test::RowTexts(rows),
              (std::vector<std::string>{
                  "TECH INFO | P406: Module started | 55 | #FF1080",
                  "INPUT EVENT | P393 1 | 38 | #DF2000",
                  "PSTN IN | R130 01 005 | 3 | #008000",
                  "GPRS CH1 OUT SIA | R40102017 P346:1234 P349:0042 | 21 | #B74B00",
              }));
    ASSERT_EQ(rawLog.size(), 5u);
    EXPECT_EQ(rawLog[1], std::string(test::kNowText) + "\t260100" + std::string(116, '0'));

    // The raw lines saved and read back: the same rows, each with its DATA row, and the
    // serial record that only a file shows.
    EventLogDecoder reader(test::NumberedPhrases(), test::FixedClock());
    const SavedLogResult opened = DecodeSavedLogLines(rawLog, reader, false);
    std::vector<std::string> fileRows;
    for (const LogRow& r : opened.rows)
        if (r.kind != kRawDataKind) fileRows.push_back(test::RowText(r));
    std::vector<std::string> expected = test::RowTexts(rows);
    expected.push_back("SERIAL RECEIVE | AB" + std::string(118, '0') + " | 46 | #808080");
    EXPECT_EQ(fileRows, expected);
}

TEST_F(SimulatorLogsTest, MonitoringReportsFeedTheLampsAndTheGprsLog) {
    LiveLogs logs(test::FixedClock());
    std::optional<StatusBlock> lamps;
    link.OnState = [&](TKRD2&, const tduomenys& block) {
        if (auto b = logs.StatusArrived(block)) lamps = b;
    };
    link.OnUsart = [&](TKRD2&, const tduomenys& data) { logs.FragmentArrived(data, true); };
    sim.setStatusBlock({0x45, 0x12, 0x34, 0x52, 0x23, 3, 9});
    sim.sendMonitoringReport(sim::ModemFragment{false, "\r\nOK\r\n"});
    clock.advance(milliseconds(20));
    sim.sendMonitoringReport(sim::ModemFragment{true, "AT+CSQ\r\n"});
    clock.advance(milliseconds(20));

    ASSERT_TRUE(lamps.has_value());
    EXPECT_EQ(lamps->SignalLevel(), 5);
    EXPECT_TRUE(lamps->TcpConnecting());
    EXPECT_TRUE(lamps->TcpConnected());
    EXPECT_TRUE(lamps->MessageSent());
    EXPECT_TRUE(lamps->TcpSending());
    EXPECT_TRUE(lamps->ModemFlag(modemflag::kPoweredUp));
    EXPECT_TRUE(lamps->Requested(modemop::kGetFlags) && lamps->Requested(modemop::kTcpSend));
    EXPECT_FALSE(lamps->Requested(modemop::kSetup));
    EXPECT_TRUE(lamps->InProcess(modemop::kConnect) && lamps->InProcess(modemop::kReset));
    EXPECT_EQ(lamps->buffered, 3);
    EXPECT_EQ(lamps->sent, 9);
    EXPECT_EQ(logs.GprsLog(),
              (std::vector<std::string>{"MC55iCR:12 MC55iSR34 MC55iFlags45 TCPSR5223\r\n>> OK ",
                                        std::string(test::kNowText) + " << AT+CSQ "}));
}

}  // namespace
}  // namespace krd5::logs
