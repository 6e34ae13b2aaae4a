#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "link_fixture.h"

namespace krd5::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class ReadAllTest : public LinkTest {
  protected:
    ReadAllTest() { BindAllResponses(link, answered); }
    std::vector<int> answered;
};

struct TierCase {
    const char* product;
    int lastCode;
    std::size_t requests;  // reads, EndOfExchange excluded
};

class ReadAllTierTest : public ReadAllTest, public ::testing::WithParamInterface<TierCase> {};

TEST_P(ReadAllTierTest, WalksUpToTheLastCodeOfTheFirmwareAndEndsTheExchange) {
    const TierCase& c = GetParam();
    Plug(c.product);
    EXPECT_EQ(link.ReadAllLastCode(), c.lastCode);
    link.StartReadAll();
    ASSERT_TRUE(clock.runUntilIdle(seconds(60)));
    EXPECT_FALSE(link.Reading());
    EXPECT_FALSE(link.ReadFailed());
    ASSERT_EQ(module.writes.size(), c.requests + 1);
    EXPECT_EQ(module.writes.back()[0], 0x41);
    // The whole request list of the tier: the read table in its order, each entry's indexes
    // and sub-indexes, up to the tier's last code.
    struct Entry {
        int code, highestIndex, highestSub;
    };
    static const Entry kTable[46] = {
        {0x80, 0, 0}, {0x81, 0, 0},  {0x82, 0, 0}, {0x83, 0, 0}, {0x84, 0, 0},  {0x85, 0, 0},
        {0x86, 0, 0}, {0x87, 0, 0},  {0x88, 1, 0}, {0x89, 0, 0}, {0x8A, 0, 0},  {0x8B, 9, 0},
        {0x8C, 0, 0}, {0x8D, 19, 0}, {0x8E, 2, 0}, {0x8F, 5, 0}, {0x90, 5, 63}, {0x91, 31, 0},
        {0x92, 3, 0}, {0x93, 5, 0},  {0x94, 0, 0}, {0x95, 0, 0}, {0x97, 0, 0},  {0x98, 0, 0},
        {0x99, 0, 0}, {0x9A, 9, 0},  {0x9B, 0, 0}, {0x9C, 1, 0}, {0x9D, 63, 0}, {0x9E, 0, 0},
        {0x9F, 0, 0}, {0xA0, 0, 0},  {0xA2, 0, 0}, {0xA5, 0, 0}, {0xA7, 0, 0},  {0xA8, 0, 0},
        {0xA9, 0, 0}, {0xAA, 4, 0},  {0x45, 7, 0}, {0xAB, 0, 0}, {0xAC, 19, 0}, {0xAD, 0, 0},
        {0xAE, 0, 0}, {0xAF, 19, 0}, {0xB0, 9, 0}, {0xB1, 4, 0},
    };
    // Item names: categories 1..5 with 64, 16, 64, 8, 16 numbers.
    static const int kItemHighest[6] = {0, 63, 15, 63, 7, 15};
    std::vector<std::array<int, 3>> expected;
    for (const Entry& e : kTable) {
        if (e.code > c.lastCode) break;
        if (e.code == 0x90) {
            for (int category = 1; category <= 5; ++category)
                for (int n = 0; n <= kItemHighest[category]; ++n)
                    expected.push_back({e.code, category, n});
            continue;
        }
        for (int i = 0; i <= e.highestIndex; ++i) expected.push_back({e.code, i, 0});
    }
    std::vector<std::array<int, 3>> written;
    for (std::size_t i = 0; i + 1 < module.writes.size(); ++i)
        written.push_back({module.writes[i][0], module.writes[i][1], module.writes[i][2]});
    EXPECT_EQ(written, expected);
}

// Request counts per tier: 348 records up to 0xA2; each later code adds its records
// (0xA5 1, 0xA7 1, 0xA8 1, 0xA9 1, 0xAA+0x45+0xAB+0xAC+0xAD+0xAE 5+8+1+20+1+1,
// 0xAF+0xB0 20+10, 0xB1 5).
INSTANTIATE_TEST_SUITE_P(
    FirmwareTiers, ReadAllTierTest,
    ::testing::Values(TierCase{"KRD5 v.1.07z 0", 0xA2, 348}, TierCase{"KRD5 v.1.08 0", 0xA5, 349},
                      TierCase{"KRD5 v.1.11g 0", 0xA7, 350}, TierCase{"KRD5 v.1.11h 0", 0xA8, 351},
                      TierCase{"KRD5 v.1.11j 0", 0xA9, 352}, TierCase{"KRD5 v.1.50 0", 0xAE, 388},
                      TierCase{"KRD5 v.1.50d 0", 0xB0, 418},
                      TierCase{"KRD5 v.1.50m 0", 0xB1, 423}));

}  // namespace
}  // namespace krd5::test

namespace krd5::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

tduomenys Idle() {
    return tduomenys(63, 0);
}

class ReadAllTimersTest : public LinkTest {
  protected:
    ReadAllTimersTest() { BindAllResponses(link, answered); }
    // Indexes into module.writes of the requests with this code.
    std::vector<std::size_t> WritesOf(int code) const {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < module.writes.size(); ++i)
            if (module.writes[i][0] == code) out.push_back(i);
        return out;
    }
    std::vector<int> answered;
};

TEST_F(ReadAllTimersTest, ResendAfterTwoSecondsFailureAfterSix) {
    Plug();
    module.answerFor = [](const tduomenys& r) {
        return r[0] == 0x81 ? Idle() : FakeModule::DefaultAnswer(r);
    };
    link.StartReadAll();
    clock.advance(milliseconds(100));
    const auto first = WritesOf(0x81);
    ASSERT_EQ(first.size(), 1u);
    const Duration written = module.writeTimes[first[0]];

    clock.runUntil(written + seconds(2) - milliseconds(1));
    EXPECT_EQ(WritesOf(0x81).size(), 1u);
    clock.runUntil(written + seconds(2));
    ASSERT_EQ(WritesOf(0x81).size(), 2u);
    EXPECT_EQ(module.writes.back(), module.writes[first[0]]);  // the same request again

    clock.runUntil(written + seconds(6) - milliseconds(1));
    EXPECT_FALSE(link.ReadFailed());
    clock.runUntil(written + seconds(6));
    EXPECT_TRUE(link.ReadFailed());
    EXPECT_TRUE(link.Reading());
    clock.advance(seconds(30));
    EXPECT_EQ(WritesOf(0x81).size(), 2u);  // one resend only
}

TEST_F(ReadAllTimersTest, WatchCountsFromTheWriteNotFromTheQueue) {
    Plug();
    // The module stays busy after answering the first read; the next read waits in the queue.
    module.answerFor = [](const tduomenys& r) {
        tduomenys a = FakeModule::DefaultAnswer(r);
        if (r[0] == 0x80) a[0] = flagbits::kBusy;
        if (r[0] == 0x81) a = Idle();
        return a;
    };
    link.StartReadAll();
    clock.advance(seconds(3));
    EXPECT_TRUE(WritesOf(0x81).empty());
    module.report(Idle());
    const Duration written = clock.now();
    ASSERT_EQ(WritesOf(0x81).size(), 1u);
    EXPECT_EQ(module.writeTimes[WritesOf(0x81)[0]], written);
    clock.runUntil(written + seconds(6) - milliseconds(1));
    EXPECT_FALSE(link.ReadFailed());
    clock.runUntil(written + seconds(6));
    EXPECT_TRUE(link.ReadFailed());
}

TEST_F(ReadAllTimersTest, FirstAnswerThatNeverComesFailsAfterAboutTwentyTwoSeconds) {
    Plug();
    module.answerFor = [](const tduomenys&) { return Idle(); };
    const Duration start = clock.now();
    link.StartReadAll();
    clock.runUntil(start + seconds(22) - milliseconds(1));
    EXPECT_FALSE(link.ReadFailed());
    clock.runUntil(start + seconds(22));
    EXPECT_TRUE(link.ReadFailed());
    // Every write was the first read: the resend repeats it, never a stale request.
    ASSERT_GT(module.writes.size(), 1u);
    for (const auto& w : module.writes) EXPECT_EQ(w[0], 0x80);
    EXPECT_TRUE(clock.runUntilIdle(seconds(60)));
}

TEST_F(ReadAllTimersTest, WalkWithoutModuleFailsByTimer) {
    link.StartReadAll();
    EXPECT_TRUE(link.Reading());
    clock.advance(seconds(23));
    EXPECT_TRUE(link.ReadFailed());
    EXPECT_TRUE(module.writes.empty());
}

TEST_F(ReadAllTimersTest, UnplugAtSeveralPointsStopsWritingAndFailsByTimer) {
    for (std::size_t at : {1u, 2u, 17u, 200u, 423u, 424u}) {
        SCOPED_TRACE(at);
        VirtualClock c;
        TKRD2 k(c);
        FakeModule m(c);
        LinkDriver d(k, m);
        d.Attach();
        std::vector<int> log;
        BindAllResponses(k, log);
        m.plug();
        c.advance(milliseconds(10));
        m.unplugAtWrite = at;
        k.StartReadAll();
        c.advance(seconds(60));
        EXPECT_EQ(m.writes.size(), at);
        EXPECT_EQ(k.QueueLength(), 0u);
        if (at < 424) {
            EXPECT_TRUE(k.Reading());
            EXPECT_TRUE(k.ReadFailed());
        } else {
            EXPECT_FALSE(k.Reading());  // unplugged at the closing EndOfExchange
        }
        // Plugged in again, a new walk runs through.
        m.unplugAtWrite = 0;
        m.writes.clear();
        m.plug();
        c.advance(milliseconds(10));
        k.StartReadAll();
        c.advance(seconds(60));
        EXPECT_EQ(m.writes.size(), 424u);
        EXPECT_FALSE(k.Reading());
        EXPECT_FALSE(k.ReadFailed());
    }
}

TEST_F(ReadAllTimersTest, WalkTransitionsAndPauses) {
    Plug();
    link.StartReadAll();
    ASSERT_TRUE(clock.runUntilIdle(seconds(60)));
    auto find = [&](int code, int index, int sub) {
        for (std::size_t i = 0; i < module.writes.size(); ++i)
            if (module.writes[i][0] == code && module.writes[i][1] == index &&
                module.writes[i][2] == sub)
                return i;
        return module.writes.size();
    };
    const std::size_t zones63 = find(0x90, 1, 63);
    ASSERT_LT(zones63 + 1, module.writes.size());
    EXPECT_EQ(module.writes[zones63 + 1][1], 2);
    EXPECT_EQ(module.writes[zones63 + 1][2], 0);
    const std::size_t pgm15 = find(0x90, 5, 15);
    ASSERT_LT(pgm15 + 1, module.writes.size());
    EXPECT_EQ(module.writes[pgm15 + 1][0], 0x91);
    EXPECT_EQ(module.writes[pgm15 + 1][1], 0);
    EXPECT_EQ(find(0x90, 0, 0), module.writes.size());  // item names start at category 1
    EXPECT_EQ(WritesOf(0x90).size(), 168u);
    EXPECT_EQ(WritesOf(0x9D).size(), 64u);
    EXPECT_EQ(WritesOf(0x91).size(), 32u);
    EXPECT_EQ(WritesOf(0x45).size(), 8u);

    // A 1 ms pause follows each output-setting answer; every other request follows at the
    // pacing period (the module answers after 1 ms, well inside it).
    for (std::size_t i = 0; i + 1 < module.writes.size(); ++i) {
        const Duration gap = module.writeTimes[i + 1] - module.writeTimes[i];
        if (module.writes[i][0] == 0x92)
            EXPECT_EQ(gap, milliseconds(4) + milliseconds(1)) << i;
        else
            EXPECT_EQ(gap, milliseconds(4)) << i;
    }
}

TEST_F(ReadAllTimersTest, AnswerOutsideTheTableEndsTheWalkAsFailed) {
    Plug();
    module.answering = false;
    link.StartReadAll();
    link.FeedSyntheticReport(0x96, {3, 'x', 'A'});
    EXPECT_FALSE(link.Reading());
    EXPECT_TRUE(link.ReadFailed());

    // With no handler bound the answer does nothing.
    link.OnAdditionalSMSText = nullptr;
    link.StartReadAll();
    link.FeedSyntheticReport(0x96, {3, 'x', 'A'});
    EXPECT_TRUE(link.Reading());
    EXPECT_FALSE(link.ReadFailed());
}

// Answers that lost their index bytes ask for the same record again at every answer: the walk
// gives up after twice the requests of the whole table and sends nothing more.
TEST_F(ReadAllTimersTest, AnswersThatNeverMoveOnEndTheWalkAsFailed) {
    struct Case {
        const char* product;
        std::size_t tableRequests;  // a whole walk of the tier
    };
    for (const Case& c : {Case{"KRD5 v.1.50m 0", 423}, Case{"KRD5 v.1.07z 0", 348}}) {
        SCOPED_TRACE(c.product);
        module.writes.clear();
        Plug(c.product);
        EXPECT_EQ(link.ReadAllRequestCount(), c.tableRequests);
        module.answerFor = [](const tduomenys& r) {
            tduomenys a = FakeModule::DefaultAnswer(r);
            a[2] = a[3] = 0;  // code only: the index and sub-index are gone
            return a;
        };
        link.StartReadAll();
        clock.advance(seconds(10));
        EXPECT_TRUE(link.Reading());
        EXPECT_TRUE(link.ReadFailed());
        const std::size_t written = module.writes.size();
        EXPECT_GE(written, 2 * c.tableRequests);
        EXPECT_LE(written, 2 * c.tableRequests + 1);
        // Neither answers nor timers send anything more.
        link.FeedSyntheticReport(0x8B, {0});
        clock.advance(seconds(60));
        EXPECT_EQ(module.writes.size(), written);
        EXPECT_TRUE(link.ReadFailed());
        // The next walk starts afresh and, with whole answers, ends well.
        module.answerFor = nullptr;
        link.StartReadAll();
        ASSERT_TRUE(clock.runUntilIdle(seconds(60)));
        EXPECT_FALSE(link.Reading());
        EXPECT_FALSE(link.ReadFailed());
        module.unplug();
    }
}

TEST_F(ReadAllTimersTest, FinishedWalkStaysFinished) {
    Plug();
    module.answerFor = [](const tduomenys&) { return Idle(); };
    link.StartReadAll();
    // The last record's answer arrives before the first one: the walk is finished.
    link.FeedSyntheticReport(0xB1, {4});
    EXPECT_FALSE(link.Reading());
    EXPECT_FALSE(link.ReadFailed());
    clock.advance(seconds(30));
    EXPECT_FALSE(link.Reading());
    EXPECT_FALSE(link.ReadFailed());
}

TEST_F(ReadAllTimersTest, HandlerErrorTakesNoStepAndTheResendTakesOver) {
    Plug();
    int calls = 0;
    link.OnConnectionString = [&](TKRD2&, const std::string&) {
        if (++calls == 1) throw std::runtime_error("page failed");
    };
    link.StartReadAll();
    clock.advance(milliseconds(100));
    EXPECT_EQ(WritesOf(0x81).size(), 0u);
    clock.advance(seconds(2));
    EXPECT_EQ(WritesOf(0x80).size(), 2u);
    clock.advance(milliseconds(100));
    EXPECT_EQ(WritesOf(0x81).size(), 1u);
}

TEST_F(ReadAllTimersTest, FirstAnswerStopsTheFirstAnswerTimer) {
    Plug();
    module.answerFor = [](const tduomenys& r) {
        return r[0] == 0x81 ? Idle() : FakeModule::DefaultAnswer(r);
    };
    link.StartReadAll();
    clock.advance(milliseconds(100));
    // Without the first-answer timer the failure comes 6 s after the second read was written.
    const Duration written = module.writeTimes[WritesOf(0x81)[0]];
    clock.runUntil(written + seconds(6));
    EXPECT_TRUE(link.ReadFailed());
}

}  // namespace
}  // namespace krd5::test
