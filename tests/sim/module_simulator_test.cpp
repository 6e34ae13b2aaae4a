/*
 * Tests ModuleSimulator, a simulated device driven by a VirtualClock that reports module arrival,
 * removal and 63-byte reports to a ModuleTransport::Sink. The fixture registers a RecordingSink
 * before start and moves time with runUntilIdle or advance. Several tests check that reports and
 * removals arrive only as the clock runs, not from inside the call that caused them. Requests
 * carry their code in byte 0, and answers carry flags and a two-bit sequence in byte 0, the
 * request code in byte 1 and payload from byte 2. The cases cover the product string, stored and
 * factory records, passwords and protection, network scans, enciphered log records, monitoring
 * reports, injected faults, and state files.
 */
#include "sim/module_simulator.h"
#include "sim/state_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "link/ciphers.h"
#include "link/secrets.h"

namespace krd5::sim {
namespace {

using namespace std::chrono_literals;

// Keeps every callback in arrival order, so a test can inspect them after running the clock.
struct RecordingSink : ModuleTransport::Sink {
    std::vector<ModuleDeviceInfo> arrivals;
    int removals = 0;
    std::vector<tduomenys> reports;
    void moduleArrived(const ModuleDeviceInfo& info) override { arrivals.push_back(info); }
    void moduleRemoved() override { ++removals; }
    void reportArrived(const tduomenys& data) override { reports.push_back(data); }
};

// A 63-byte request, zero-filled after the given bytes. For example, Request({0x90, 2, 15}) is
// 0x90, 2, 15 and then 60 zeros.
tduomenys Request(std::initializer_list<std::uint8_t> bytes) {
    tduomenys r(63, 0);
    std::copy(bytes.begin(), bytes.end(), r.begin());
    return r;
}

// The code goes in byte 0 and the payload from byte 1, so the payload must fit in 62 bytes.
tduomenys WriteRequest(std::uint8_t code, const tduomenys& payload) {
    tduomenys r(63, 0);
    r[0] = code;
    std::copy(payload.begin(), payload.end(), r.begin() + 1);
    return r;
}

tduomenys Text(std::string_view s) {
    return tduomenys(s.begin(), s.end());
}

// An index byte, then the text padded with blanks to n bytes, n + 1 in all. For example,
// Padded("Garage door", 17, 2) is 2, 11 letters and 6 blanks.
tduomenys Padded(std::string_view s, std::size_t n, std::uint8_t index) {
    tduomenys r(n + 1, ' ');
    r[0] = index;
    std::copy(s.begin(), s.end(), r.begin() + 1);
    return r;
}

// A text field of n bytes padded with blanks.
tduomenys Field(std::string_view s, std::size_t n) {
    tduomenys r(n, ' ');
    std::copy(s.begin(), s.end(), r.begin());
    return r;
}

// Skips the flags byte and the echoed code and returns the n payload bytes from index 2.
tduomenys Payload(const tduomenys& report, std::size_t n) {
    return tduomenys(report.begin() + 2, report.begin() + 2 + static_cast<std::ptrdiff_t>(n));
}

class SimulatorTest : public ::testing::Test {
  protected:
    // The sink is set before any start, so the first arrival is recorded.
    void SetUp() override { sim.setSink(&sink); }
    // The arrival and the first status report come only once the clock runs. Clearing the reports
    // afterwards leaves later exchanges to see only their own.
    void Connect() {
        sim.start();
        clock.runUntilIdle();
        ASSERT_EQ(sink.arrivals.size(), 1u);
        sink.reports.clear();
    }
    // Writes one request and lets the module work; returns the reports it caused.
    std::vector<tduomenys> Exchange(const tduomenys& request) {
        // Clearing first makes the returned list hold only what this request caused.
        sink.reports.clear();
        EXPECT_TRUE(sim.write(request));
        clock.runUntilIdle();
        return sink.reports;
    }
    // The one answer report to a read request.
    tduomenys Read(std::initializer_list<std::uint8_t> bytes) {
        auto reports = Exchange(Request(bytes));
        EXPECT_EQ(reports.size(), 1u);
        // A zero buffer of full length stands in when nothing came, so callers may still index it
        // after the failed EXPECT.
        return reports.empty() ? tduomenys(63, 0) : reports.front();
    }

    // The clock is declared before sim, which takes it in its initializer, because members are
    // built in declaration order.
    VirtualClock clock;
    ModuleSimulator sim{clock};
    RecordingSink sink;
};

// start() alone delivers nothing; the clock must run. The first status report has the monitoring
// flag set and busy clear.
TEST_F(SimulatorTest, AnnouncesAfterStartReturnedWithItsFactsAndAStatusReport) {
    sim.setSerialNumber("SN42");
    sim.setReleaseNumber(0x0123);
    sim.start();
    EXPECT_TRUE(sink.arrivals.empty());
    clock.runUntilIdle();
    ASSERT_EQ(sink.arrivals.size(), 1u);
    EXPECT_EQ(sink.arrivals[0].productName, "KRD5 v.1.50m 2");
    EXPECT_EQ(sink.arrivals[0].serialNumber, "SN42");
    EXPECT_EQ(sink.arrivals[0].releaseNumber, 0x0123);
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].size(), 63u);
    EXPECT_EQ(sink.reports[0][0] & (kFlagMonitoring | kFlagBusy), kFlagMonitoring);
}

// The version is split as major and two digits, the letter follows, and " 2" ends the string. For
// example, 108 with no letter gives "1.08".
TEST(SimulatorFirmware, ProductStringCarriesVersionAndLetterBeforeAFinalCharacter) {
    VirtualClock clock;
    ModuleSimulator sim(clock);
    struct Case {
        int version;
        char letter;
        const char* product;
    };
    for (const auto& c : {Case{150, 'm', "KRD5 v.1.50m 2"}, Case{111, 'h', "KRD5 v.1.11h 2"},
                          Case{108, 0, "KRD5 v.1.08 2"}}) {
        sim.setFirmware(c.version, c.letter);
        EXPECT_EQ(sim.productString(), c.product);
    }
}

// A write is acknowledged with the current sequence, while a read answer takes the next one modulo
// 4, so sequence 3 is answered with 0. The read code is the write code with bit 7 set: 0x09 is
// read with 0x89.
TEST_F(SimulatorTest, WriteIsAcknowledgedWithTheSameSequenceAndAReadAnswersWithANewOne) {
    Connect();
    const std::uint8_t seq = sim.sequence();
    auto ack = Exchange(WriteRequest(0x09, Field("Owner", 16)));
    ASSERT_EQ(ack.size(), 1u);
    EXPECT_EQ(ack[0][0] & kFlagBusy, 0);
    EXPECT_EQ(ack[0][0] & kSequenceMask, seq);

    auto answer = Read({0x89});
    EXPECT_EQ(answer[0] & kFlagBusy, 0);
    EXPECT_EQ(answer[0] & kSequenceMask, (seq + 1) & 3);
    EXPECT_EQ(answer[1], 0x89);
}

// Each case's write code is its read code with bit 7 cleared, e.g. 0x8F gives 0x0F. The further
// read bytes pick which indexed record is answered.
TEST_F(SimulatorTest, WrittenRecordsReadBackAsTheSameBytes) {
    Connect();
    struct Case {
        tduomenys payload;
        std::initializer_list<std::uint8_t> read;
    };
    tduomenys item = Padded("Garage door", 17, 2);
    item[1] = 15;  // module 15
    tduomenys alarm(16);
    // Distinct bytes 0xA0 to 0xAF make any lost or shifted byte show.
    for (std::size_t i = 0; i < alarm.size(); ++i) alarm[i] = static_cast<std::uint8_t>(0xA0 + i);
    const Case cases[] = {
        {Field("10.0.0.1:5000", 50), {0x80}},
        {{3, 0x41, 2, 4, 0x01, 0x2C, 0x06, 0x13, 0x00, 0x10, 0x05}, {0x8F, 3}},
        {item, {0x90, 2, 15}},
        {{0, '2', '4', '6', '0', '2', 0, 0}, {0xAB}},
        {{9, 4, 3, 2, 1}, {0xB0, 9}},
        {alarm, {0x9F}},
    };
    for (const auto& c : cases) {
        const std::uint8_t writeCode = *c.read.begin() & 0x7F;
        const tduomenys& payload = c.payload;
        Exchange(WriteRequest(writeCode, payload));
        auto answer = Read(c.read);
        EXPECT_EQ(answer[1], *c.read.begin());
        EXPECT_EQ(Payload(answer, payload.size()), payload) << "code " << int(writeCode);
        // The record kept in the simulator must equal the payload written, not just the answer.
        EXPECT_EQ(sim.storedRecord(writeCode, payload[0], payload.size() > 1 ? payload[1] : 0),
                  payload);
    }
}

// Reads of never-written records answer factory values without storing anything, so
// storedRecordCount stays 0. Zone and user names are made from the index: zone index 0 reads
// "Zone1", user 63 "User63".
TEST_F(SimulatorTest, RecordsNeverWrittenAnswerTheFactoryValues) {
    Connect();
    struct Case {
        std::initializer_list<std::uint8_t> read;
        tduomenys expected;
    };
    const Case cases[] = {
        {{0x8A}, {0x00, 0x02, 0x58, 0x28}},    // heartbeat 600 s, restart every 6 h
        {{0x8C}, {0x80, 0x12, 0x00, 0x00}},    // limited trouble SMS, 3 days, 3 s
        {{0x84}, {0x00, 0x00, 0x00, 0x11}},    // channels unused, first protocols
        {{0x94}, {0x58, 0x20, 0xFF, 0xFF}},    // access PIN 5820
        {{0x9E}, {0x06, 0x40}},                // kiss-off 0.8 s
        {{0xA2}, {0x39, 0x61}},                // Magellan PC password 3961
        {{0x99}, {0x06, 0x02}},                // heartbeat event 602, off
        {{0x88, 1}, {1, '0', '0', '0', '0'}},  // account of channel 2
        {{0x92, 2}, {2, 8, 0, 1}},             // output 3
        {{0x8F, 0}, {0, 0, 0, 4, 0, 0, 6, 0x13, 0x00, 0x10, 0x01}},  // IN1: 1130, zone 001
        {{0x8F, 4}, {4, 0, 0, 4, 0, 0, 6, 0x11, 0x00, 0x10, 0x05}},  // IN5: 1110
        {{0x8F, 5}, {5, 0, 0, 4, 0, 0, 6, 0x12, 0x00, 0x10, 0x06}},  // IN6: 1120
        {{0xA5}, {0x0F, 0, 0, 0, 0, 0x01, 0, 0}},
        {{0xAE}, {0x01}},
        {{0x9F}, {0, 0, 0, 0, 0, 0, 0x03, 0x80, 0, 0, 0, 0, 0, 0x14, 0, 0}},
    };
    for (const auto& c : cases) {
        auto answer = Read(c.read);
        EXPECT_EQ(Payload(answer, c.expected.size()), c.expected)
            << "code " << int(*c.read.begin());
    }
    auto zone = Read({0x90, 1, 0});
    EXPECT_EQ(Payload(zone, 7), (tduomenys{1, 0, 'Z', 'o', 'n', 'e', '1'}));
    auto user = Read({0x90, 3, 63});
    EXPECT_EQ(Payload(user, 8), (tduomenys{3, 63, 'U', 's', 'e', 'r', '6', '3'}));
    EXPECT_EQ(sim.storedRecordCount(), 0u);
}

// Each of these requests gets one report carrying the unchanged sequence, i.e. an acknowledgement
// and no answer.
TEST_F(SimulatorTest, RequestsOutsideARecordsRangeAreOnlyAcknowledged) {
    Connect();
    const std::uint8_t seq = sim.sequence();
    for (const auto& request : {Request({0x90, 4, 8}), Request({0x90, 0, 0}), Request({0x8F, 6}),
                                Request({0x45, 8}), Request({0xB5}), Request({0x96, 7})}) {
        auto reports = Exchange(request);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0][0] & kSequenceMask, seq) << "code " << int(request[0]);
    }
    // Index 6 is outside the inputs read as 0 to 5 above, so this write stores nothing.
    Exchange(WriteRequest(0x0F, {6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    Exchange(WriteRequest(0x06, Field("x", 50)));  // the module's own record
    EXPECT_EQ(sim.storedRecordCount(), 0u);
}

// The first status report asks for the password.
TEST_F(SimulatorTest, PasswordOnConnectHoldsEverythingUntilTheRightPasswordIsGiven) {
    sim.setPassword("secret");
    sim.setPasswordOnConnect(true);
    sim.start();
    clock.runUntilIdle();
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_TRUE(sink.reports[0][0] & kFlagPasswordRequired);

    // Nothing is answered or stored before the password.
    auto held = Exchange(Request({0x89}));
    ASSERT_EQ(held.size(), 1u);
    // Byte 1 is 0: no code is echoed, so the read was not answered.
    EXPECT_EQ(held[0][1], 0);
    Exchange(WriteRequest(0x09, Field("x", 16)));
    EXPECT_FALSE(sim.storedRecord(0x09));

    // The password goes in a 16-byte blank-padded field under code 0x42. A wrong one sets the
    // error, locked and password flags together.
    auto wrong = Exchange(WriteRequest(0x42, Field("guess", 16)));
    ASSERT_EQ(wrong.size(), 1u);
    EXPECT_EQ(wrong[0][0] & (kFlagError | kFlagLocked | kFlagPasswordRequired),
              kFlagError | kFlagLocked | kFlagPasswordRequired);

    auto right = Exchange(WriteRequest(0x42, Field("secret", 16)));
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(right[0][0] & (kFlagError | kFlagLocked | kFlagPasswordRequired), 0);
    // Once unlocked, 0x87 returns the password from payload byte 0 at report index 2.
    EXPECT_EQ(Read({0x87})[2], 's');

    // A new connection asks again.
    sim.unplug();
    sim.plug();
    sink.reports.clear();
    clock.runUntilIdle();
    ASSERT_FALSE(sink.reports.empty());
    EXPECT_TRUE(sink.reports.back()[0] & kFlagPasswordRequired);
}

// The module asks for its password on every USB connection: protection bits written during a
// connection (a template that turns the password on) take effect at the next one, so the rest
// of the write and its read-back go through.
TEST_F(SimulatorTest, ProtectionBitsWrittenOverUsbTakeEffectAtTheNextConnection) {
    sim.setPassword("pw");
    Connect();
    const std::uint8_t protect[] = {0x02, 0x00, 0x00, 0x01};  // bits 25 and 0
    auto ack = Exchange(WriteRequest(0x0A, tduomenys(std::begin(protect), std::end(protect))));
    ASSERT_EQ(ack.size(), 1u);
    EXPECT_EQ(ack[0][0] & (kFlagPasswordRequired | kFlagLocked), 0);
    // The four bytes form the control word high byte first: 02 00 00 01 gives 0x02000001.
    EXPECT_EQ(sim.krd2cr(), 0x02000001u);
    // Neither flag is set during the connection that wrote the bits.
    EXPECT_FALSE(sim.passwordRequired());
    EXPECT_FALSE(sim.locked());
    Exchange(WriteRequest(0x01, Field("internet", 50)));  // still taken
    EXPECT_TRUE(sim.storedRecord(0x01));
    EXPECT_EQ(Payload(Read({0x8A}), 4), tduomenys(std::begin(protect), std::end(protect)));
    EXPECT_EQ(Payload(Read({0x87}), 2), Text("pw"));

    sim.unplug();
    sim.plug();
    sink.reports.clear();
    clock.runUntilIdle();
    ASSERT_FALSE(sink.reports.empty());
    // The next connection both asks for the password and is locked.
    EXPECT_EQ(sink.reports.back()[0] & (kFlagPasswordRequired | kFlagLocked),
              kFlagPasswordRequired | kFlagLocked);

    // Switched off again after the password: still asked until the next connection.
    Exchange(WriteRequest(0x42, Field("pw", 16)));
    // Clearing the bits after the password does not free this connection; the check comes at the
    // next plug.
    Exchange(WriteRequest(0x0A, {0x00, 0x00, 0x00, 0x00}));
    sim.unplug();
    sim.plug();
    sink.reports.clear();
    clock.runUntilIdle();
    ASSERT_FALSE(sink.reports.empty());
    EXPECT_EQ(sink.reports.back()[0] & (kFlagPasswordRequired | kFlagLocked), 0);
}

// With the settings protected and a password set, the connection is locked without being asked for
// the password.
TEST_F(SimulatorTest, ProtectedSettingsStayUnchangedAndThePasswordHiddenWhileLocked) {
    sim.setPassword("pw");
    sim.setSettingsProtected(true);
    Connect();
    auto apn = Exchange(WriteRequest(0x01, Field("internet", 50)));
    ASSERT_EQ(apn.size(), 1u);
    EXPECT_TRUE(apn[0][0] & kFlagLocked);
    EXPECT_FALSE(apn[0][0] & kFlagPasswordRequired);
    // Record 0x01 is refused while locked, but 0x09 is stored below.
    EXPECT_FALSE(sim.storedRecord(0x01));
    Exchange(WriteRequest(0x09, Field("Owner", 16)));
    EXPECT_TRUE(sim.storedRecord(0x09));
    // Clearing the protection bit is not taken while locked; other KRD2CR bits are.
    Exchange(WriteRequest(0x0A, {0x00, 0x02, 0x58, 0x2C}));
    // The written word 0x0002582C keeps bit 25 set: 0x0002582C | 0x02000000 = 0x0202582C.
    EXPECT_EQ(sim.krd2cr(), 0x0202582Cu);
    // While locked, the password reads as 16 blanks.
    EXPECT_EQ(Payload(Read({0x87}), 16), tduomenys(16, ' '));

    Exchange(WriteRequest(0x42, Field("pw", 16)));
    EXPECT_FALSE(sim.locked());
    EXPECT_EQ(Payload(Read({0x87}), 2), Text("pw"));
    Exchange(WriteRequest(0x01, Field("internet", 50)));
    EXPECT_TRUE(sim.storedRecord(0x01));
}

// A page read {0x45, n} answers with the page index in byte 2 and a state in byte 3, where 2 means
// in use and 0 empty. Bit 7 of payload byte 29 is the wait flag.
TEST_F(SimulatorTest, NetworkScanPagesCarryTheWaitFlagUntilTheScanEnds) {
    sim.setScanDuration(2s);
    Connect();
    auto before = Read({0x45, 0});
    EXPECT_EQ(before[1], 0x45);
    EXPECT_EQ(before[2], 0);
    EXPECT_EQ(before[3], 2);  // in use
    EXPECT_EQ(Payload(before, 30)[29] & 0x80, 0);

    sink.reports.clear();
    // 0x46 starts the scan. Only 20 ms pass before the page read, so the two-second scan is still
    // running.
    ASSERT_TRUE(sim.write(Request({0x46})));
    clock.advance(10ms);
    ASSERT_TRUE(sim.write(Request({0x45, 1})));
    clock.advance(10ms);
    ASSERT_EQ(sink.reports.size(), 2u);
    // The second report answers page 1 with the wait flag set.
    EXPECT_EQ(sink.reports[1][2], 1);
    EXPECT_EQ(sink.reports[1][2 + 29] & 0x80, 0x80);
    EXPECT_TRUE(sim.scanning());

    clock.advance(2s);
    auto after = Read({0x45, 1});
    // After the scan the flag byte is 52, whose bit 7 is clear, and the entry's text sits at fixed
    // offsets.
    EXPECT_EQ(after[2 + 29], 52);
    EXPECT_EQ(std::string(after.begin() + 4, after.begin() + 14), "OMNITEL LT");
    EXPECT_EQ(std::string(after.begin() + 24, after.begin() + 29), "24601");
    auto empty = Read({0x45, 7});
    // Page 7 holds no entry.
    EXPECT_EQ(empty[3], 0);
}

// Mode 2 of 0xA3 gives an acknowledgement, then one report per record, each with the next
// sequence. A record is padded with zeros to 61 bytes, 2 + 61 = 63. Its first 48 bytes are
// AES-enciphered with Secrets().logRecordKey, and the rest go as they are.
TEST_F(SimulatorTest, EventLogRecordsArriveEncipheredInTheirFirst48Bytes) {
    tduomenys longRecord(61);
    for (std::size_t i = 0; i < longRecord.size(); ++i)
        longRecord[i] = static_cast<std::uint8_t>(i + 1);
    sim.setEventLog({{38, 1, 0}, longRecord});
    Connect();
    std::uint8_t seq = sim.sequence();
    auto reports = Exchange(Request({0xA3, 2}));
    ASSERT_EQ(reports.size(), 3u);  // acknowledgement, then one report per record
    EXPECT_EQ(reports[0][0] & kSequenceMask, seq);
    for (std::size_t i = 1; i < reports.size(); ++i) {
        const auto& r = reports[i];
        EXPECT_EQ(r[1], 0xA3);
        seq = (seq + 1) & 3;
        EXPECT_EQ(r[0] & kSequenceMask, seq);
        tduomenys head(r.begin() + 2, r.begin() + 50);
        tduomenys clear = AesDecryptBlocks(head, Secrets().logRecordKey);
        tduomenys expected = i == 1 ? tduomenys{38, 1, 0} : longRecord;
        expected.resize(61, 0);
        // The enciphered head must differ from the plain one, so a record sent in clear fails.
        EXPECT_NE(head, tduomenys(expected.begin(), expected.begin() + 48));
        EXPECT_EQ(clear, tduomenys(expected.begin(), expected.begin() + 48));
        EXPECT_EQ(tduomenys(r.begin() + 50, r.end()),
                  tduomenys(expected.begin() + 48, expected.end()));
    }
    // Another mode sends no records.
    EXPECT_EQ(Exchange(Request({0xA3, 1})).size(), 1u);
}

// A live record is not asked for. It comes only when the clock runs, with code 0xA3, the next
// sequence and the same encipherment.
TEST_F(SimulatorTest, LiveLogRecordArrivesAsAnAnswerOfItsOwn) {
    Connect();
    const std::uint8_t seq = sim.sequence();
    sim.sendLiveLogRecord({34, 1});
    EXPECT_TRUE(sink.reports.empty());
    clock.runUntilIdle();
    ASSERT_EQ(sink.reports.size(), 1u);
    const auto& r = sink.reports[0];
    EXPECT_EQ(r[1], 0xA3);
    EXPECT_EQ(r[0] & kSequenceMask, (seq + 1) & 3);
    tduomenys clear =
        AesDecryptBlocks(tduomenys(r.begin() + 2, r.begin() + 50), Secrets().logRecordKey);
    EXPECT_EQ(clear[0], 34);
    EXPECT_EQ(clear[1], 1);
}

// These indications show in the answer's flags and control word without changing the stored word.
TEST_F(SimulatorTest, ModuleOwnIndicationsShowInTheFlagsAndTheControlWord) {
    Connect();
    sim.setError(true);
    sim.setSimPinRefused(true);
    auto answer = Read({0x8A});
    EXPECT_TRUE(answer[0] & kFlagError);
    EXPECT_FALSE(answer[0] & kFlagLocked);  // an error alone is not a wrong password
    // Report byte 5 is the lowest byte of the four-byte word at payload 2 to 5, so 0x80 there is
    // word bit 7.
    EXPECT_EQ(answer[5] & 0x80, 0x80);      // KRD2CR bit 7
    EXPECT_EQ(sim.krd2cr() & 0x80, 0u);     // the stored word is unchanged
    sim.setError(false);
    // Once the error is cleared, even a plain acknowledgement carries no error flag.
    EXPECT_FALSE(Exchange(Request({0x41}))[0][0] & kFlagError);
}

// 0x26 gives an acknowledgement and then one 0xA6 report per configured status, the status at byte
// 4. Each report takes its own sequence, so the two differ.
TEST_F(SimulatorTest, AlarmServerCommandIsFollowedByStatusReports) {
    sim.setAlarmServerStatuses({0x08, 0x80});
    Connect();
    auto reports = Exchange(Request({0x26, 1}));
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1][1], 0xA6);
    EXPECT_EQ(reports[1][4], 0x08);
    EXPECT_EQ(reports[2][1], 0xA6);
    EXPECT_EQ(reports[2][4], 0x80);
    EXPECT_NE(reports[1][0] & 3, reports[2][0] & 3);
}

// A monitoring report repeats the sequence of the last answer. Bytes 1 to 7 hold the status block.
// Byte 8 holds 0x40 and a two-bit fragment sequence, byte 9 the text length, and the text starts
// at byte 10.
TEST_F(SimulatorTest, MonitoringReportsRepeatTheLastAnswersSequence) {
    sim.setStatusBlock({0x4F, 0x01, 0x02, 0x52, 0x23, 3, 9});
    Connect();
    Read({0x89});
    const std::uint8_t seq = sim.sequence();
    sink.reports.clear();
    sim.sendMonitoringReport(ModemFragment{true, "AT\r\n"});
    EXPECT_TRUE(sink.reports.empty());  // never from inside the call
    clock.runUntilIdle();
    ASSERT_EQ(sink.reports.size(), 1u);
    const auto& r = sink.reports[0];
    EXPECT_EQ(r[0] & (kFlagMonitoring | kSequenceMask), kFlagMonitoring | seq);
    EXPECT_EQ(tduomenys(r.begin() + 1, r.begin() + 8),
              (tduomenys{0x4F, 0x01, 0x02, 0x52, 0x23, 3, 9}));
    EXPECT_EQ(r[8] & 0x40, 0x40);
    const int fragmentSeq = r[8] & 3;
    EXPECT_EQ(r[9], 4);
    EXPECT_EQ(std::string(r.begin() + 10, r.begin() + 14), "AT\r\n");

    // A long text goes out in several fragments, each with its own fragment sequence.
    sink.reports.clear();
    // A report has 63 - 10 = 53 bytes of room, so 60 characters go as 53 and 7. Without the 0x40
    // bit, byte 8 is the fragment sequence alone.
    sim.sendMonitoringReport(ModemFragment{false, std::string(60, 'x')});
    clock.runUntilIdle();
    ASSERT_EQ(sink.reports.size(), 2u);
    EXPECT_EQ(sink.reports[0][9], 53);
    EXPECT_EQ(sink.reports[1][9], 7);
    EXPECT_EQ(sink.reports[0][8], (fragmentSeq + 1) & 3);
    EXPECT_EQ(sink.reports[1][8], (fragmentSeq + 2) & 3);
    // Fragments advance their own sequence, never the answer sequence in byte 0.
    for (const auto& m : sink.reports) EXPECT_EQ(m[0] & kSequenceMask, seq);
}

// With a 100 ms period, 350 ms gives reports at 100, 200 and 300 ms. After unplug none come.
TEST_F(SimulatorTest, PeriodicMonitoringRunsOnlyWhilePluggedIn) {
    Connect();
    sim.setMonitoringPeriod(100ms);
    clock.advance(350ms);
    EXPECT_EQ(sink.reports.size(), 3u);
    sim.unplug();
    sink.reports.clear();
    clock.advance(1s);
    EXPECT_TRUE(sink.reports.empty());
    // The period is set back to zero before the fixture ends.
    sim.setMonitoringPeriod(Duration{0});
}

// With a 3 ms latency, nothing comes at 2 ms and the answer comes at 3 ms.
TEST_F(SimulatorTest, AnswerLatencyDelaysTheReport) {
    sim.setAnswerLatency(3ms);
    Connect();
    ASSERT_TRUE(sim.write(Request({0x89})));
    clock.advance(2ms);
    EXPECT_TRUE(sink.reports.empty());
    clock.advance(1ms);
    EXPECT_EQ(sink.reports.size(), 1u);
}

// One dropped answer leaves only the acknowledgement, not busy and with the same sequence. The
// next read is answered as usual.
TEST_F(SimulatorTest, DroppedAnswerLeavesOnlyAnAcknowledgement) {
    Connect();
    sim.dropAnswers(1);
    const std::uint8_t seq = sim.sequence();
    auto dropped = Exchange(Request({0x89}));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0][0] & (kSequenceMask | kFlagBusy), seq);
    EXPECT_EQ(Read({0x89})[1], 0x89);
}

// Two repeats give three reports with identical bytes, sequence included.
TEST_F(SimulatorTest, RepeatedAnswersCarryTheSameBytes) {
    Connect();
    sim.setRepeatAnswers(2);
    auto reports = Exchange(Request({0x89}));
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(reports[1], reports[2]);
}

// A stuck module sends a busy status report and answers a request with busy and no code. Once
// freed, it answers that pending request.
TEST_F(SimulatorTest, StuckModuleStaysBusyAndAnswersWhenItComesFree) {
    Connect();
    sim.setStuckBusy(true);
    clock.runUntilIdle();
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_TRUE(sink.reports[0][0] & kFlagBusy);
    auto busy = Exchange(Request({0x89}));
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_TRUE(busy[0][0] & kFlagBusy);
    EXPECT_EQ(busy[0][1], 0);
    sink.reports.clear();
    sim.setStuckBusy(false);
    clock.runUntilIdle();
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0][1], 0x89);
    EXPECT_FALSE(sink.reports[0][0] & kFlagBusy);
}

// The first request is answered. The second makes write() return false, and the removal is told
// when the clock runs. requests() keeps only the first, and a write after removal fails too.
TEST_F(SimulatorTest, UnplugAtRequestTakesTheModuleAwayInsteadOfAnswering) {
    Connect();
    sim.unplugAtRequest(2);
    EXPECT_EQ(Exchange(Request({0x89})).size(), 1u);
    sink.reports.clear();
    EXPECT_FALSE(sim.write(Request({0x8A})));
    EXPECT_EQ(sink.removals, 0);  // told from the timer thread, not inside write()
    clock.runUntilIdle();
    EXPECT_EQ(sink.removals, 1);
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_FALSE(sim.plugged());
    EXPECT_FALSE(sim.write(Request({0x8A})));
    EXPECT_EQ(sim.requests().size(), 1u);
}

// The answer is cut to 20 bytes, with flags and code still in front.
TEST_F(SimulatorTest, ShortReportsAreCut) {
    Connect();
    sim.setReportLength(20);
    auto answer = Read({0x80});
    EXPECT_EQ(answer.size(), 20u);
    EXPECT_EQ(answer[1], 0x80);
}

// Unplugging during the latency tells the removal at once and drops the pending answer. A second
// unplug tells nothing more, and a plug brings a second arrival and status report. After stop()
// nothing is told.
TEST_F(SimulatorTest, PlugAndUnplugOnCommand) {
    Connect();
    sim.setAnswerLatency(5ms);
    ASSERT_TRUE(sim.write(Request({0x89})));
    sim.unplug();  // in the middle of the exchange
    EXPECT_EQ(sink.removals, 1);
    clock.runUntilIdle();
    EXPECT_TRUE(sink.reports.empty());
    sim.unplug();
    EXPECT_EQ(sink.removals, 1);
    sim.plug();
    clock.runUntilIdle();
    EXPECT_EQ(sink.arrivals.size(), 2u);
    EXPECT_EQ(sink.reports.size(), 1u);
    sim.stop();
    sim.unplug();
    EXPECT_EQ(sink.removals, 1);  // nothing is told after stop()
}

// The written record is an enabled byte followed by the number. The answer puts a spare byte at
// report index 3, so the number starts at index 4.
TEST_F(SimulatorTest, SmsBackupNumberIsAnsweredBehindASpareByte) {
    Connect();
    tduomenys written = Padded("37060000000", 15, 1);  // enabled, number
    Exchange(WriteRequest(0x15, written));
    auto answer = Read({0x95});
    EXPECT_EQ(answer[2], 1);
    EXPECT_EQ(std::string(answer.begin() + 4, answer.begin() + 15), "37060000000");
}

// Two records saved to a file load into a second simulator with its own clock. Both hold the same
// records and give the same saveRecords text.
TEST_F(SimulatorTest, StoredRecordsSurviveASaveAndLoad) {
    Connect();
    Exchange(WriteRequest(0x09, Field("Owner", 16)));
    Exchange(WriteRequest(0x1D, {7, 1, 2, 3, 4, 5, 6, 7, 8}));
    const auto file = std::filesystem::path(testing::TempDir()) / "sim_state.txt";
    std::string error;
    ASSERT_TRUE(sim.saveStateFile(file, &error)) << error;

    VirtualClock otherClock;
    ModuleSimulator other(otherClock);
    ASSERT_TRUE(other.loadStateFile(file, &error)) << error;
    EXPECT_EQ(other.storedRecordCount(), 2u);
    EXPECT_EQ(other.storedRecord(0x1D, 7), sim.storedRecord(0x1D, 7));
    EXPECT_EQ(other.saveRecords(), sim.saveRecords());
    std::filesystem::remove(file);
}

// The state text is a header line, then lines of a two-digit code, a blank and hex bytes. Errors
// name the line, with 0 for empty text, and '#' lines count in the numbering. A refused text keeps
// the one record loaded before.
TEST(SimulatorState, BrokenStateIsRefusedWholeWithTheLineNamed) {
    VirtualClock clock;
    ModuleSimulator sim(clock);
    ASSERT_TRUE(sim.loadRecords("KRD5SIM 1\n09 4F202020202020202020202020202020\n"));
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "line 0: not a module simulator state"},
        {"something else\n", "line 1: not a module simulator state"},
        {"KRD5SIM 1\n0F 0001\n", "line 2: not a record of the module"},
        {"KRD5SIM 1\n# note\n8F 000000000000000000000000\n", "line 3: not a record of the module"},
        {"KRD5SIM 1\n09 ZZ\n", "line 2: not hexadecimal"},
        {"KRD5SIM 1\n9 00\n", "line 2: expected a two-digit code, a blank and the record"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(sim.loadRecords(c.text, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(sim.storedRecordCount(), 1u);
    }
    std::string error;
    // A file that cannot be read is reported with "cannot read".
    EXPECT_FALSE(sim.loadStateFile("/nonexistent/state", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// The state file a program holds for its run: made when missing, refused to a second holder,
// written only when the module's settings changed, never written over when it cannot be read.
TEST(SimulatorStateFile, HeldForTheRunAndWrittenOnlyWhenChanged) {
    // A fresh folder for each run, so no earlier file is found.
    const auto folder = std::filesystem::path(testing::TempDir()) / "sim_state_file";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto file = folder / "module.txt";
    const auto modified = [&] { return std::filesystem::last_write_time(file); };
    VirtualClock clock;
    ModuleSimulator first(clock), second(clock);
    std::string error;
    // Open makes the file at once and holds it, so a second Open is refused.
    auto held = SimulatorStateFile::Open(file, first, error);
    ASSERT_TRUE(held) << error;
    ASSERT_TRUE(std::filesystem::exists(file));  // made at once
    const auto made = modified();
    EXPECT_FALSE(SimulatorStateFile::Open(file, second, error));
    // rfind at position 0 tests that the message starts with this text.
    EXPECT_EQ(error.rfind("in use by another program", 0), 0u) << error;

    // Without a change, Save writes nothing, and both the write count and the modification time
    // stay.
    ASSERT_TRUE(held->Save(error));  // nothing changed: nothing written
    EXPECT_EQ(held->writes(), 0);
    EXPECT_EQ(modified(), made);
    // A stored record counts as a change: two saves give one write.
    ASSERT_TRUE(first.storeRecord(0x09, Field("Owner", 16)));
    ASSERT_TRUE(held->Save(error)) << error;
    ASSERT_TRUE(held->Save(error));
    EXPECT_EQ(held->writes(), 1);
    EXPECT_FALSE(SimulatorStateFile::Open(file, second, error)) << "still held after the save";
    // Dropping the holder releases the file, and the second simulator then loads the saved record.
    held.reset();

    auto again = SimulatorStateFile::Open(file, second, error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(second.storedRecord(0x09), Field("Owner", 16));
    again.reset();

    // A file that is no state is refused whole and left as it is.
    { std::ofstream(folder / "notes.txt") << "my notes\n"; }
    // A file that is not a state is refused, and its text is left as it was.
    ModuleSimulator third(clock);
    EXPECT_FALSE(SimulatorStateFile::Open(folder / "notes.txt", third, error));
    EXPECT_EQ(error, "line 1: not a module simulator state");
    std::ifstream notes(folder / "notes.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "my notes\n");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace krd5::sim
