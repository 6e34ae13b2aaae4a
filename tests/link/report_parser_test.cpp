/*
 * Tests the answer parser of TKRD2. The fixture swaps the counting handlers for recording ones, so
 * each delivery is appended to got along with the code it was bound for. Reports go in either
 * whole through DoResponseReport (flags at byte 0, code at byte 1, payload from byte 2) or as a
 * code plus payload through FeedSyntheticReport, which fills the rest of the 63-byte report.
 * ParseAnswer is checked on its own, without a link. ParserStepTest runs a read-all walk against a
 * module that never answers, so each write it sees is the step the parser took from a fed answer.
 */
#include <gtest/gtest.h>

#include <map>

#include "link_fixture.h"

namespace krd5::test {
namespace {

using std::chrono::milliseconds;

// Every event's delivery, recorded.
struct Delivery {
    // Key of the handler that recorded the delivery; each kind of event fills only its own field
    // below.
    int code = 0;
    std::string text;
    tduomenys bytes;
    std::uint32_t dword = 0;
    // Only the 0x96 handler sets this; -1 marks a delivery without an index.
    int idx = -1;
};

class ReportParserTest : public LinkTest {
  protected:
    // BindAllResponses must run first so the assignments below replace its handlers; codes not
    // replaced here keep reporting into otherCodes.
    ReportParserTest() {
        BindAllResponses(link, otherCodes);
        // Replace the counting handlers with recording ones, keyed by the handler's code.
        auto text = [this](int code) {
            // The code is captured per handler, so one factory serves every text event and each
            // delivery still carries its own code.
            return [this, code](TKRD2&, const std::string& s) {
                got.push_back({code, s, {}, 0, -1});
            };
        };
        auto bytes = [this](int code) {
            return [this, code](TKRD2&, const tduomenys& d) {
                got.push_back({code, {}, d, 0, -1});
            };
        };
        link.OnConnectionString = text(0x80);
        link.OnKRDOwnerName = text(0x89);
        link.OnVoiceLanguageName = text(0xA0);
        link.OnModemData = text(0x97);
        // 0x9B delivers a 32-bit number rather than bytes or text.
        link.OnCPCR = [this](TKRD2&, std::uint32_t v) { got.push_back({0x9B, {}, {}, v, -1}); };
        // 0x96 delivers an index together with its text.
        link.OnAdditionalSMSText = [this](TKRD2&, int i, const std::string& s) {
            got.push_back({0x96, s, {}, 0, i});
        };
        // Each entry holds a member pointer to an event; link.*ev assigns a recording handler to
        // that member.
        for (auto [code, ev] : std::map<int, TDuomenysArriveEvent TKRD2::*>{
                 {0x45, &TKRD2::OnNetworkNames},
                 {0x84, &TKRD2::OnTCPCR},
                 {0x88, &TKRD2::OnReserveAccount},
                 {0x8A, &TKRD2::OnKRD2CR},
                 {0x8B, &TKRD2::OnPhoneNumber},
                 {0x8C, &TKRD2::OnSMSPSTNCR},
                 {0x8D, &TKRD2::OnSMSPhrase},
                 {0x8E, &TKRD2::OnHelpText},
                 {0x8F, &TKRD2::OnInputSetting},
                 {0x90, &TKRD2::OnItemName},
                 {0x91, &TKRD2::OnPGMPhoneNumber},
                 {0x92, &TKRD2::OnOutputSetting},
                 {0x93, &TKRD2::OnInputSMSText},
                 {0x94, &TKRD2::OnAccessPIN},
                 {0x95, &TKRD2::OnSMSBackupPhoneNumber},
                 {0x99, &TKRD2::OnHeartBeatEventId},
                 {0x9A, &TKRD2::OnPhoneNumberAdditionalCR},
                 {0x9C, &TKRD2::OnAES128Key},
                 {0x9D, &TKRD2::OnZoneVoiceIndex},
                 {0x9E, &TKRD2::OnPSTNKissOff},
                 {0x9F, &TKRD2::OnAlarmSettings},
                 {0xA2, &TKRD2::OnMagellanPCPassword},
                 {0xA3, &TKRD2::OnKeybusData},
                 {0xA5, &TKRD2::OnDSCUsedUsers},
                 {0xA6, &TKRD2::OnASStatus},
                 {0xA7, &TKRD2::OnSysBI},
                 {0xA8, &TKRD2::OnDSCUsedModules},
                 {0xA9, &TKRD2::OnDSCUsedZones},
                 {0xAA, &TKRD2::OnTCPUser},
                 {0xAB, &TKRD2::OnSelectedNetwork},
                 {0xAC, &TKRD2::OnUnicodePhrase},
                 {0xAD, &TKRD2::OnDSCUsedPgms},
                 {0xAE, &TKRD2::OnDSCUsedPartitions},
                 {0xAF, &TKRD2::OnCustomCIDSMS},
                 {0xB0, &TKRD2::OnCustomCIDSMSPhoneNumberCR},
                 {0xB1, &TKRD2::OnTCPUser2}})
            link.*ev = bytes(code);
    }
    // A report whose payload bytes are 2, 3, 4 ... (byte i holds i).
    static tduomenys Counting(std::uint8_t code) {
        // Flags byte 0 stays zero. Because byte i holds i, the first delivered byte gives the
        // offset in the report where a slice starts, and the last byte gives where it ends.
        tduomenys r(63, 0);
        for (std::size_t i = 2; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i);
        r[1] = code;
        return r;
    }
    std::vector<int> otherCodes;  // events not recorded in detail
    std::vector<Delivery> got;
};

TEST_F(ReportParserTest, ByteEventsDeliverTheirLengthFromTheirStart) {
    // Worked example: 0xAB delivers 7 bytes starting at report byte 3, so the check expects 3
    // first and 3 + 7 - 1 = 9 last.
    const std::map<int, std::pair<std::size_t, std::uint8_t>> expected = {
        // code: (bytes delivered, first byte delivered = its report position)
        {0x45, {30, 2}}, {0x84, {4, 2}},  {0x88, {5, 2}},  {0x8A, {4, 2}},  {0x8B, {17, 2}},
        {0x8C, {4, 2}},  {0x8D, {17, 2}}, {0x8E, {17, 2}}, {0x8F, {11, 2}}, {0x90, {18, 2}},
        {0x91, {17, 2}}, {0x92, {4, 2}},  {0x93, {51, 2}}, {0x94, {4, 2}},  {0x95, {17, 2}},
        {0x99, {2, 2}},  {0x9A, {2, 2}},  {0x9C, {17, 2}}, {0x9D, {9, 2}},  {0x9E, {2, 2}},
        {0x9F, {16, 2}}, {0xA2, {2, 2}},  {0xA3, {61, 2}}, {0xA5, {8, 2}},  {0xA6, {3, 2}},
        {0xA7, {4, 2}},  {0xA8, {2, 2}},  {0xA9, {8, 2}},  {0xAA, {59, 2}}, {0xAB, {7, 3}},
        {0xAC, {51, 2}}, {0xAD, {2, 2}},  {0xAE, {1, 2}},  {0xAF, {61, 2}}, {0xB0, {5, 2}},
        {0xB1, {59, 2}},
    };
    for (const auto& [code, want] : expected) {
        got.clear();
        EXPECT_TRUE(link.DoResponseReport(Counting(static_cast<std::uint8_t>(code))));
        ASSERT_EQ(got.size(), 1u) << code;
        EXPECT_EQ(got[0].code, code);
        ASSERT_EQ(got[0].bytes.size(), want.first) << code;
        EXPECT_EQ(got[0].bytes[0], want.second) << code;
        // This holds only because the bytes count up, which is what makes the slice contiguous.
        EXPECT_EQ(got[0].bytes.back(), want.second + want.first - 1) << code;
    }
}

TEST_F(ReportParserTest, TextsLoseTrailingBlanksButKeepZeroBytes) {
    link.FeedSyntheticReport(0x89, TextToBytes("Ona" + std::string(13, ' ')));
    // The rest of the report is zero, so the 16-character owner name is "Ona" plus 13 NULs, and
    // NULs are not trimmed.
    link.FeedSyntheticReport(0x89, {'O', 'n', 'a', 0, 0});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, "Ona");
    EXPECT_EQ(got[1].text, std::string("Ona") + std::string(13, '\0'));
    // 0x97 text has a fixed width of 28, so 28 of the 40 bytes are kept.
    link.FeedSyntheticReport(0x97, tduomenys(40, 'M'));
    EXPECT_EQ(got[2].text, std::string(28, 'M'));
}

TEST_F(ReportParserTest, CardinalIndexedAndLengthPrefixedTexts) {
    // The first byte is the most significant: 12 34 56 78 gives 0x12345678.
    link.FeedSyntheticReport(0x9B, {0x12, 0x34, 0x56, 0x78});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].dword, 0x12345678u);

    // The leading 3 is the index; the trailing blanks after "Hello" are trimmed.
    tduomenys additional = TextToBytes("\x03Hello" + std::string(45, ' '));
    link.FeedSyntheticReport(0x96, additional);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].idx, 3);
    EXPECT_EQ(got[1].text, "Hello");

    // For 0xA0 the first byte is a length, so 3 keeps "Eng" out of "English".
    link.FeedSyntheticReport(0xA0, {3, 'E', 'n', 'g', 'l', 'i', 's', 'h'});
    // A length past the text gives the text.
    link.FeedSyntheticReport(0xA0, TextToBytes("\x28Lt" + std::string(47, ' ')));
    // An empty payload leaves the length byte at zero, which gives an empty text.
    link.FeedSyntheticReport(0xA0, {});
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[2].text, "Eng");
    EXPECT_EQ(got[3].text, "Lt");
    EXPECT_EQ(got[4].text, "");
}

TEST_F(ReportParserTest, ShortAndUnknownReports) {
    // Short reports are read as if zero-filled; nothing past them is read.
    EXPECT_TRUE(link.DoResponseReport({0, 0x9B, 0x12}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].dword, 0x12000000u);
    EXPECT_TRUE(link.DoResponseReport({0, 0xAF}));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].bytes, tduomenys(61, 0));
    // An empty report reports success and delivers nothing.
    EXPECT_TRUE(link.DoResponseReport({}));
    // A synthetic payload longer than the report is cut, never dropped.
    EXPECT_TRUE(link.FeedSyntheticReport(0xAF, tduomenys(100, 7)));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].bytes, tduomenys(61, 7));

    // These codes have no handler entry, so got keeps its 3 deliveries.
    for (int code : {0, 0x44, 0x46, 0x7F, 0xA1, 0xA4, 0xB2, 0xFF})
        link.FeedSyntheticReport(static_cast<std::uint8_t>(code), {1, 2});
    EXPECT_EQ(got.size(), 3u);
}

// Parsing is a function of the report alone: the same value with or without a link.
TEST(ParseAnswer, ValuesOfEachKindAndNothingForUnknownCodes) {
    tduomenys report(63, 0);
    report[1] = 0x89;  // owner name: text of 16
    const std::string owner = "Ona" + std::string(13, ' ');
    std::copy(owner.begin(), owner.end(), report.begin() + 2);
    auto text = ParseAnswer(report);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->code, 0x89);
    EXPECT_EQ(text->kind, AnswerKind::Text);
    EXPECT_EQ(text->text, "Ona");
    // Text answers step by code alone; their payload is the 61 bytes after the flags and code.
    EXPECT_EQ(text->step, AnswerStep::Code);
    EXPECT_EQ(text->payload.size(), 61u);

    auto cardinal = ParseAnswer({0, 0x9B, 0x12, 0x34, 0x56, 0x78});  // short: zero-filled
    ASSERT_TRUE(cardinal);
    EXPECT_EQ(cardinal->cardinal, 0x12345678u);
    EXPECT_EQ(cardinal->payload.size(), 61u);

    // An item-name answer steps by both index and sub-index, taken from payload bytes 0 and 1.
    auto item = ParseAnswer({0, 0x90, 5, 15, 'G'});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->bytes.size(), 18u);
    EXPECT_EQ(item->step, AnswerStep::CodeIndexSub);
    EXPECT_EQ(item->stepIndex, 5);
    EXPECT_EQ(item->stepSub, 15);

    auto network = ParseAnswer({0, 0xAB, 9, '2', '4', '6'});
    ASSERT_TRUE(network);
    EXPECT_EQ(network->bytes, (tduomenys{'2', '4', '6', 0, 0, 0, 0}));  // byte 2 skipped

    // Event-log records carry no step, so they never move a walk on.
    auto log = ParseAnswer({0, 0xA3, 1});
    ASSERT_TRUE(log);
    EXPECT_EQ(log->step, AnswerStep::None);

    // Unknown codes give an empty optional rather than an answer with no data.
    for (int code : {0, 0x44, 0x7F, 0xA1, 0xA4, 0xB2, 0xFF})
        EXPECT_FALSE(ParseAnswer({0, static_cast<std::uint8_t>(code), 1, 2})) << code;
}

// The answer event carries what the code's own event delivers, and fires only when that one is
// bound.
TEST_F(ReportParserTest, AnswerEventComesWithTheCodesEvent) {
    std::vector<Answer> answers;
    link.OnAnswer = [&](TKRD2&, const Answer& a) { answers.push_back(a); };
    // stepIndex comes from the first payload byte (3), which is also the first byte handed to the
    // code's event.
    link.FeedSyntheticReport(0x8B, {3, 0x41, '3', '7', '0'});
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(answers[0].bytes, got[0].bytes);
    EXPECT_EQ(answers[0].stepIndex, 3);
    // With OnAPN cleared, code 0x81 has nothing bound, so OnAnswer stays silent for it as well.
    link.OnAPN = {};
    link.FeedSyntheticReport(0x81, {'a'});
    EXPECT_EQ(answers.size(), 1u);
}

// A code's store takes its answer on its own (the code's event unbound) and runs between the
// answer event and the code's own event; unbinding either leaves the other.
TEST_F(ReportParserTest, AStoreTakesTheAnswerBeforeTheCodesEvent) {
    std::vector<std::string> order;
    link.OnAnswer = [&](TKRD2&, const Answer&) { order.push_back("answer"); };
    link.SetAnswerStore(0x81, [&](TKRD2&, const Answer& a) { order.push_back("store " + a.text); });
    link.OnAPN = [&](TKRD2&, const std::string& s) { order.push_back("event " + s); };
    // The blank padding fills the text field; the store and the event both see it trimmed.
    const auto blanks = [](std::string s) {
        s.resize(50, ' ');
        return tduomenys(s.begin(), s.end());
    };
    link.FeedSyntheticReport(0x81, blanks("apn"));
    EXPECT_EQ(order, (std::vector<std::string>{"answer", "store apn", "event apn"}));

    order.clear();
    link.OnAPN = {};
    // A store alone is enough to keep the code bound.
    EXPECT_TRUE(link.AnswerBound(0x81));
    link.FeedSyntheticReport(0x81, blanks("x"));
    EXPECT_EQ(order, (std::vector<std::string>{"answer", "store x"}));

    order.clear();
    // With neither store nor event left, not even OnAnswer fires.
    link.SetAnswerStore(0x81, {});
    EXPECT_FALSE(link.AnswerBound(0x81));
    link.FeedSyntheticReport(0x81, {'y'});
    EXPECT_TRUE(order.empty());

    // UnbindAnswer takes both.
    link.SetAnswerStore(0x81, [&](TKRD2&, const Answer&) { order.push_back("store"); });
    link.OnAPN = [&](TKRD2&, const std::string&) { order.push_back("event"); };
    link.UnbindAnswer(0x81);
    EXPECT_FALSE(link.AnswerBound(0x81));
}

TEST_F(ReportParserTest, HandlerErrorIsReportedAsFailure) {
    // The exception does not escape; it turns into a false return.
    link.OnAPN = [](TKRD2&, const std::string&) { throw std::runtime_error("x"); };
    EXPECT_FALSE(link.FeedSyntheticReport(0x81, {'a'}));
}

class ParserStepTest : public ReportParserTest {
  protected:
    void SetUp() override {
        Plug();
        // The module clears its busy bit but never answers: every write comes from a step.
        module.answerFor = [](const tduomenys&) { return tduomenys(63, 0); };
        link.StartReadAll();
        clock.advance(milliseconds(10));
        // Drops the writes that started the walk, so the checks see only the steps.
        module.writes.clear();
    }
    std::vector<std::string> Written() {
        // Gives the queue time to send the step before the writes are collected as hex of code,
        // index and sub-index.
        clock.advance(milliseconds(10));
        std::vector<std::string> out;
        for (const auto& w : module.writes) out.push_back(BytesToHex(w, 0, 3));
        module.writes.clear();
        return out;
    }
};

TEST_F(ParserStepTest, StepsTakeCodeIndexAndSubFromTheAnswer) {
    link.FeedSyntheticReport(0x88, {1, '1', '2', '3', '4'});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes[0], 1);
    EXPECT_EQ(Written(), std::vector<std::string>{"890000"});  // index 1 was the last account
    // Category 2 has 16 numbers (0..15), so sub 15 is its last; the walk moves to category 3, sub
    // 0, which is "900300".
    link.FeedSyntheticReport(0x90, {2, 15});
    EXPECT_EQ(Written(), std::vector<std::string>{"900300"});
    // Index 7 is the last of the eight 0x45 records, so the next request is 0xAB.
    link.FeedSyntheticReport(0x45, {7});
    EXPECT_EQ(Written(), std::vector<std::string>{"AB0000"});
    // Index 0 is not the last, so the same code repeats with index 1.
    link.FeedSyntheticReport(0x88, {0});
    EXPECT_EQ(Written(), std::vector<std::string>{"880100"});
}

TEST_F(ParserStepTest, EventLogStatusAndUnboundAnswersNeverStep) {
    link.FeedSyntheticReport(0xA3, {1});
    link.FeedSyntheticReport(0xA6, {0, 0, 0x10});
    // 0xA4 is not parsed, so only 0xA3 and 0xA6 are recorded.
    link.FeedSyntheticReport(0xA4, {});
    EXPECT_EQ(got.size(), 2u);
    EXPECT_TRUE(Written().empty());
    link.OnAPN = nullptr;
    // An unbound answer takes no step, yet the walk keeps running.
    link.FeedSyntheticReport(0x81, {'a'});
    EXPECT_TRUE(Written().empty());
    EXPECT_TRUE(link.Reading());
    link.FeedSyntheticReport(0x82, {'a'});
    EXPECT_EQ(Written(), std::vector<std::string>{"830000"});
}

}  // namespace
}  // namespace krd5::test
