/*
 * Tests the TKRD2 link core against a FakeModule driven by a virtual clock. It covers
 * firmware-string parsing and comparison, connect and disconnect events, report-sequence priming
 * and duplicate suppression, and the monitoring path that splits off state and USART fragments. It
 * also checks the send queue: one request in flight, held while the module is busy, at least 4 ms
 * between writes, delays as queue items, tickets for completion, and dropping everything on unplug
 * or close. EagerModule answers from inside write() to test reentrancy. The last tests cover
 * template recording, which captures requests as length-and-code records instead of writing them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "link/command_codes.h"
#include "link_fixture.h"

namespace krd5::test {
namespace {

using std::chrono::milliseconds;

// Builds a full 63-byte report with flags at byte 0, code at byte 1 and the payload from byte 2.
tduomenys Report(std::uint8_t flags, std::uint8_t code = 0,
                 std::vector<std::uint8_t> payload = {}) {
    tduomenys r(63, 0);
    r[0] = flags;
    r[1] = code;
    for (std::size_t i = 0; i < payload.size(); ++i) r[2 + i] = payload[i];
    return r;
}

// ---- Firmware ----

struct FirmwareCase {
    std::string product;
    int version;
    std::string letter;
};

TEST(FirmwareParse, ReadsDigitsAndLetterButNeverTheLastCharacter) {
    // The version is made of up to four digits after a lower-case "v." with dots skipped, and
    // defaults to 100. A letter after the digits counts only if it is not the string's last
    // character; "v.x y" shows that the letter is still read when there are no digits.
    const FirmwareCase cases[] = {
        {"KRD5 v.1.11h 2", 111, "h"},
        {"KRD5 v.1.50m", 150, ""},  // the final letter is the last character
        {"KRD5 v.1.50m2", 150, "m"},
        {"KRD5 module", 100, ""},     // no "v."
        {"KRD5 v.x y", 100, "x"},     // no digit
        {"v.1.2.3.4.5 9", 1234, ""},  // at most four digits
        {"KRD5 v.", 100, ""},
        {"", 100, ""},
        {"KRD5 V.1.11h 2", 100, ""},  // upper-case mark is not the mark
    };
    for (const auto& c : cases) {
        FirmwareId id = ParseFirmware(c.product);
        EXPECT_EQ(id.version, c.version) << c.product;
        EXPECT_EQ(id.letter, c.letter) << c.product;
    }
}

TEST_F(LinkTest, FirmwareAtLeastComparesVersionThenLetter) {
    EXPECT_TRUE(link.FirmwareAtLeast(999, "z"));  // no module counts as the newest
    Plug("KRD5 v.1.11h 2");
    struct {
        int version;
        const char* letter;
        bool expected;
    } cases[] = {
        {111, "", true},  {112, "", false}, {110, "z", true},  {112, "a", false},
        {111, "h", true}, {111, "g", true}, {111, "j", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(link.FirmwareAtLeast(c.version, c.letter), c.expected) << c.version << c.letter;
    EXPECT_EQ(link.ReleaseNumber(), "0150");
    EXPECT_EQ(link.SerialNumber(), "SN123");
}

TEST_F(LinkTest, NoLetterIsBelowAnyLetter) {
    Plug("KRD5 v.1.50 0");
    // "v.1.50 0" has a blank after the digits, so its letter is empty, and an empty letter ranks
    // below "a".
    EXPECT_FALSE(link.FirmwareAtLeast(150, "a"));
    EXPECT_TRUE(link.FirmwareAtLeast(150));
}

// ---- Connection steps ----

TEST_F(LinkTest, ConnectAndDisconnectSteps) {
    int connects = 0, disconnects = 0;
    // Connected() is already true when OnConnect fires, and already false when OnDisconnect fires.
    link.OnConnect = [&](TKRD2& sender) {
        EXPECT_EQ(&sender, &link);
        EXPECT_TRUE(sender.Connected());
        ++connects;
    };
    link.OnDisconnect = [&](TKRD2& sender) {
        EXPECT_FALSE(sender.Connected());
        ++disconnects;
    };
    // The three flag bits passed with the plug become readable at once through the matching
    // getters.
    module.plug("KRD5 v.1.50m 0",
                flagbits::kPasswordRequired | flagbits::kLocked | flagbits::kError);
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(link.PasswordRequired());
    EXPECT_TRUE(link.Locked());
    EXPECT_TRUE(link.Error());
    module.unplug();
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(link.Error());
    EXPECT_TRUE(link.ProductName().empty());
    // The password and lock bits and the firmware keep their last values.
    EXPECT_TRUE(link.PasswordRequired());
    EXPECT_TRUE(link.Locked());
    EXPECT_EQ(link.FirmwareVersion(), 150);
}

TEST_F(LinkTest, FirstReportAfterClaimOnlyPrimesTheSequence) {
    std::vector<int> answered;
    BindAllResponses(link, answered);
    module.answering = false;
    module.plug();  // the first report is an idle one
    // The plugged report primed the sequence, so this one is parsed; 137 is 0x89.
    module.report(Report(0, 0x89, {'A', 'B'}));
    EXPECT_EQ(answered, std::vector<int>{137});

    // After a new claim the first report is not parsed even when it carries an answer.
    module.unplug();
    // A new claim resets the priming, so the next report only sets the sequence.
    link.DeviceClaimed({"KRD5 v.1.50m 0", "", 0});
    module.report(Report(0, 0x89, {'C'}));
    EXPECT_EQ(answered, std::vector<int>{137});
}

TEST_F(LinkTest, RepeatedSequenceUpdatesFlagsButIsNotParsedTwice) {
    std::vector<int> answered;
    BindAllResponses(link, answered);
    Plug();
    tduomenys r = Report(0x02, 0x89);
    module.raw(r);  // sequence 2 differs from the priming report's
    ASSERT_EQ(answered.size(), 1u);
    // The sequence bits stay at 2, so the flags are taken but the answer is not parsed again.
    r[0] = flagbits::kBusy | flagbits::kLocked | 0x02;  // same sequence bits
    module.raw(r);
    EXPECT_EQ(answered.size(), 1u);
    EXPECT_TRUE(link.Busy());
    EXPECT_TRUE(link.Locked());
}

TEST_F(LinkTest, MonitoringPath) {
    std::vector<tduomenys> states, usart;
    std::vector<int> answered;
    BindAllResponses(link, answered);
    link.OnState = [&](TKRD2&, const tduomenys& d) { states.push_back(d); };
    link.OnUsart = [&](TKRD2&, const tduomenys& d) { usart.push_back(d); };
    Plug();

    // Report byte 8 is the fragment sequence and byte 9 the fragment length. OnUsart gets the
    // report up to the fragment's end: 10 + 3 = 13 bytes, with '+' at index 12.
    tduomenys m = Report(flagbits::kMonitoring | 1, 0x11,
                         {0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x01, 3, 'A', 'T', '+'});
    module.raw(m);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].size(), 8u);
    ASSERT_EQ(usart.size(), 1u);
    EXPECT_EQ(usart[0].size(), 13u);
    EXPECT_EQ(usart[0][12], '+');

    // Same fragment sequence: OnState again (the monitoring path ignores the report sequence
    // only for the parse), no second OnUsart.
    m[0] = flagbits::kMonitoring | 2;
    module.raw(m);
    EXPECT_EQ(states.size(), 2u);
    EXPECT_EQ(usart.size(), 1u);

    // An empty fragment fires nothing.
    m[0] = flagbits::kMonitoring | 3;
    m[8] = 2;
    m[9] = 0;
    module.raw(m);
    EXPECT_EQ(usart.size(), 1u);

    // An event-log record never takes the monitoring path, even with bit 5 set.
    module.raw(Report(flagbits::kMonitoring | 0, 0xA3, {0, 0, 0, 0, 0, 0, 3, 5}));
    EXPECT_EQ(states.size(), 3u);
    EXPECT_EQ(usart.size(), 1u);
    EXPECT_EQ(answered.back(), 163);
}

TEST_F(LinkTest, UsartFragmentLongerThanTheReportIsCutAtTheReport) {
    std::vector<tduomenys> usart;
    link.OnUsart = [&](TKRD2&, const tduomenys& d) { usart.push_back(d); };
    Plug();
    tduomenys m = Report(flagbits::kMonitoring | 1);
    m[8] = 1;
    // 10 + 200 passes the report's end, so the delivery is cut to 63 bytes.
    m[9] = 200;
    module.raw(m);
    ASSERT_EQ(usart.size(), 1u);
    EXPECT_EQ(usart[0].size(), 63u);
    // A short report is read as if zero-filled.
    module.raw(tduomenys{flagbits::kMonitoring | 2, 0, 0, 0, 0, 0, 0, 0, 2, 70});
    ASSERT_EQ(usart.size(), 2u);
    EXPECT_EQ(usart[1].size(), 63u);
}

TEST_F(LinkTest, HandlerErrorEndsTheReportSilently) {
    Plug();
    int calls = 0;
    link.OnState = [&](TKRD2&, const tduomenys&) {
        ++calls;
        throw std::runtime_error("page failed");
    };
    link.OnKRDOwnerName = [&](TKRD2&, const std::string&) { ++calls; };
    // Monitoring stays true below, so the flags were applied before the handler threw.
    module.raw(Report(flagbits::kMonitoring | 1, 0x89));
    EXPECT_EQ(calls, 1);  // the parse after the failing monitoring handler is skipped
    EXPECT_TRUE(link.Monitoring());
}

// ---- Send discipline ----

TEST_F(LinkTest, OneRequestAtATimeWithBusyAndPacing) {
    Plug();
    module.latency = milliseconds(1);
    // Only the first request goes out at once; the other four wait behind it.
    for (int i = 0; i < 5; ++i) link.SendHour(i);
    EXPECT_EQ(module.writes.size(), 1u);
    EXPECT_EQ(link.QueueLength(), 4u);
    clock.advance(milliseconds(100));
    ASSERT_EQ(module.writes.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(module.writes[i][1], i);
    // At least 4 ms between two writes; a module that answers at once is written to every 4 ms.
    for (std::size_t i = 1; i < module.writeTimes.size(); ++i)
        EXPECT_EQ(module.writeTimes[i] - module.writeTimes[i - 1], milliseconds(4)) << i;
}

TEST_F(LinkTest, NoTwoWritesCloserThanFourMilliseconds) {
    Plug();
    module.latency = Duration{0};  // the module clears its busy bit at once
    for (int i = 0; i < 20; ++i) {
        link.SendHour(i % 24);
        // Delays of 0 to 4 ms are mixed in; none of them may bring two writes closer than the
        // pacing.
        if (i % 3 == 0) link.Delay(i % 5);
    }
    clock.advance(milliseconds(500));
    ASSERT_EQ(module.writes.size(), 20u);
    for (std::size_t i = 1; i < module.writeTimes.size(); ++i)
        EXPECT_GE(module.writeTimes[i] - module.writeTimes[i - 1], milliseconds(4)) << i;
}

TEST_F(LinkTest, ModuleStuckBusyHoldsTheQueue) {
    Plug();
    // With no reports coming, the link never sees the busy bit clear, so the second request waits.
    module.answering = false;
    link.SendHour(1);
    link.SendHour(2);
    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(module.writes.size(), 1u);
    module.report(Report(flagbits::kBusy));
    clock.advance(milliseconds(10));
    EXPECT_EQ(module.writes.size(), 1u);
    // Only a report with the busy bit clear releases the queue.
    module.report(Report(0));
    clock.advance(milliseconds(10));
    EXPECT_EQ(module.writes.size(), 2u);
}

TEST_F(LinkTest, UnplugAndCloseDropTheQueue) {
    Plug();
    module.answering = false;
    std::vector<bool> done;
    auto record = [&](bool written) { done.push_back(written); };
    link.Send(NewRequest(cmd::kSendHour), record);
    link.Send(NewRequest(cmd::kSendHour), record);
    link.Delay(50, record);
    // The first Send was written at once and completed with true; the second Send and the Delay
    // are still queued.
    EXPECT_EQ(done, std::vector<bool>{true});
    module.unplug();
    // Unplugging completes each queued item with false, in queue order.
    EXPECT_EQ(done, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(link.QueueLength(), 0u);
    EXPECT_EQ(link.Send(NewRequest(cmd::kSendHour)), 0u);  // no module: dropped at once

    module.plug();
    clock.advance(milliseconds(10));
    link.SendHour(3);
    link.SendHour(4);
    // From here nothing more is written: hour 4, queued before, and hour 5, sent after, never go
    // out.
    link.SetClosing();
    module.report(Report(0));
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(module.writes.size(), 2u);
    link.SendHour(5);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(module.writes.size(), 2u);
}

TEST_F(LinkTest, DelayIsAQueueItemCountedFromThePacingAfterTheLastWrite) {
    Plug();
    Duration pauseDone{};
    link.SendHour(1);
    link.Delay(50, [&](bool ok) {
        EXPECT_TRUE(ok);
        pauseDone = clock.now();
    });
    link.SendHour(2);
    clock.advance(milliseconds(200));
    ASSERT_EQ(module.writes.size(), 2u);
    // The 50 ms pause starts once the 4 ms pacing after the first write ends: 4 + 50 = 54 ms.
    EXPECT_EQ(pauseDone - module.writeTimes[0], milliseconds(4) + milliseconds(50));
    EXPECT_GE(module.writeTimes[1], pauseDone);
}

TEST_F(LinkTest, WrittenEventAndCompletionComeAfterTheWrite) {
    Plug();
    std::vector<int> order;
    link.OnRequestWritten = [&](TKRD2&, const tduomenys& r) { order.push_back(r[1]); };
    link.SendHour(7);
    link.Send(
        [] {
            tduomenys r = NewRequest(cmd::kSendHour);
            r[1] = 8;
            return r;
        }(),
        [&](bool ok) { order.push_back(ok ? 100 : -1); });
    clock.advance(milliseconds(100));
    // OnRequestWritten fires for each write, and the completion callback (100) comes only after
    // the written event for its request.
    EXPECT_EQ(order, (std::vector<int>{7, 8, 100}));
}

TEST_F(LinkTest, ChainingOnTheLastRequestOfAPlan) {
    Plug();
    module.latency = milliseconds(3);
    link.WriteOwnerName("A");
    link.Delay(5);
    const TKRD2::Ticket last = link.WriteApn("apn");
    EXPECT_EQ(last, link.LastTicket());
    Duration writtenAt{};
    // True means the callback was registered for a request still pending.
    EXPECT_TRUE(link.WhenWritten(last, [&](bool ok) {
        EXPECT_TRUE(ok);
        writtenAt = clock.now();
    }));
    clock.advance(milliseconds(100));
    ASSERT_EQ(module.writes.size(), 2u);
    EXPECT_EQ(writtenAt, module.writeTimes[1]);
    EXPECT_FALSE(link.WhenWritten(last, [](bool) {}));  // already written

    module.answering = false;
    link.SendHour(1);
    const TKRD2::Ticket stuck = link.SendHour(2);
    std::vector<bool> results;
    EXPECT_TRUE(link.WhenWritten(stuck, [&](bool ok) { results.push_back(ok); }));
    EXPECT_TRUE(link.WhenWritten(stuck, [&](bool ok) { results.push_back(!ok); }));
    module.unplug();
    // Both callbacks get false on unplug; the second stores !ok, so true.
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    // With no module, requests are dropped and the ticket is 0.
    EXPECT_EQ(link.WriteApn("x"), 0u);
}

// A transport that answers from inside write(): the answer is handled after the write.
class EagerModule : public ModuleTransport {
  public:
    void setSink(Sink* s) override { sink = s; }
    void start() override {}
    void stop() override {}
    // Calls the sink before returning, so the link receives an answer while it is still inside its
    // own write.
    bool write(const tduomenys& request) override {
        ++writes;
        tduomenys a(63, 0);
        // The sequence changes with each answer, so none is taken as a repeat.
        a[0] = static_cast<std::uint8_t>(++seq & 3);
        // Codes from 0x80 and 0x45 are echoed as answers; any other code gets code 0, which is not
        // parsed.
        a[1] = request[0] >= 0x80 || request[0] == 0x45 ? request[0] : 0;
        // Echoing the index and sub-index lets the parser take the walk's next step from each
        // answer.
        a[2] = request[1];
        a[3] = request[2];
        sink->reportArrived(a);
        return true;
    }
    Sink* sink = nullptr;
    int writes = 0;
    int seq = 0;
};

TEST(LinkReentrancy, AnswerFromInsideWriteIsHandledAfterIt) {
    VirtualClock clock;
    TKRD2 link(clock);
    EagerModule module;
    LinkDriver driver(link, module);
    driver.Attach();
    std::vector<int> answered;
    BindAllResponses(link, answered);
    link.DeviceClaimed({"KRD5 v.1.50m 0", "", 0});
    // The first report after a claim only primes the sequence, so it is sent before the walk
    // starts.
    module.sink->reportArrived(tduomenys(63, 0));
    link.StartReadAll();
    ASSERT_TRUE(clock.runUntilIdle(std::chrono::minutes(1)));
    // 423 reads plus the closing request give 424 writes, with one parsed answer per read.
    EXPECT_EQ(module.writes, 424);
    EXPECT_EQ(answered.size(), 423u);
    EXPECT_FALSE(link.Reading());
}

// ---- Template recording ----

TEST_F(LinkTest, TemplateRecordingWithoutModule) {
    EXPECT_FALSE(link.CanSend());
    link.BeginTemplateRecording();
    EXPECT_TRUE(link.CanSend());
    // While recording, every firmware check passes, so no request is held back by version.
    EXPECT_TRUE(link.FirmwareAtLeast(1000, "z"));
    link.WriteOwnerName("Jonas");
    link.WriteUsbPassword("secret");  // template length 0: neither recorded nor sent
    link.WriteCustomCidSmsPhoneNumberCR(1, 0x01020304);
    link.EndOfExchange();  // 0xC1 is not in the table: not recorded
    EXPECT_EQ(link.Delay(5), 0u);
    const tduomenys rec = link.GetTemplateRecording();

    // Each record is a length byte, a code, then data, where the length is one less than the data
    // size: 16 bytes of text give 15.
    tduomenys expected = {15, 0xFE};
    for (char c : std::string("L:KRD5 v9.99\tP:1"))
        expected.push_back(static_cast<std::uint8_t>(c));
    expected.push_back(15);
    expected.push_back(0x89);
    for (char c : std::string("Jonas           ")) expected.push_back(static_cast<std::uint8_t>(c));
    // The record holds index 1, then the value 0x01020304 with its low byte first: 4, 3, 2, 1.
    expected.insert(expected.end(), {4, 0xB0, 1, 4, 3, 2, 1});
    EXPECT_EQ(rec, expected);

    link.EndTemplateRecording();
    EXPECT_FALSE(link.TemplateFlag());
    // Ending the recording clears both the flag and the recorded bytes.
    EXPECT_TRUE(link.GetTemplateRecording().empty());
    EXPECT_FALSE(link.CanSend());
}

TEST_F(LinkTest, RecordingWhileConnectedWritesNothing) {
    Plug();
    link.BeginTemplateRecording();
    link.WriteKRD2CR(0x11223344);
    clock.advance(milliseconds(100));
    EXPECT_TRUE(module.writes.empty());
    const tduomenys rec = link.GetTemplateRecording();
    const tduomenys tail(rec.end() - 6, rec.end());
    // 0x8A stores its value high byte first: 0x11223344 becomes 11 22 33 44, length 3 for 4 data
    // bytes.
    EXPECT_EQ(tail, (tduomenys{3, 0x8A, 0x11, 0x22, 0x33, 0x44}));
}

TEST_F(LinkTest, UndescribedCodeIsReported) {
    std::vector<std::string> undescribed;
    link.USBCommandNotDescribedEvent = [&](TKRD2&, const std::string& s) {
        undescribed.push_back(s);
    };
    link.SendRequest(0x41, 0, 0);
    link.SendRequest(0x8A, 0, 0);
    link.SendRequest(0xA3, 0, 0);
    // 0x8A is described, so only 0x41 and 0xA3 are reported, as two-digit hex.
    EXPECT_EQ(undescribed, (std::vector<std::string>{"41", "A3"}));
}

}  // namespace
}  // namespace krd5::test
