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
    for (std::size_t i = 0; i + 1 < module.writes.size(); ++i) {
        const int code = module.writes[i][0];
        EXPECT_TRUE(code == 0x45 || code <= c.lastCode) << "request " << i << " code " << code;
    }
}

// Request counts per tier: 348 records up to 0xA2; each later code adds its records
// (0xA5 1, 0xA7 1, 0xA8 1, 0xA9 1, 0xAA+0x45+0xAB+0xAC+0xAD+0xAE 5+8+1+20+1+1,
// 0xAF+0xB0 20+10, 0xB1 5).
INSTANTIATE_TEST_SUITE_P(FirmwareTiers, ReadAllTierTest,
                         ::testing::Values(TierCase{"KRD5 v.1.07z 0", 0xA2, 348},
                                           TierCase{"KRD5 v.1.08 0", 0xA5, 349},
                                           TierCase{"KRD5 v.1.11g 0", 0xA7, 350},
                                           TierCase{"KRD5 v.1.11h 0", 0xA8, 351},
                                           TierCase{"KRD5 v.1.11j 0", 0xA9, 352},
                                           TierCase{"KRD5 v.1.50 0", 0xAE, 388},
                                           TierCase{"KRD5 v.1.50d 0", 0xB0, 418},
                                           TierCase{"KRD5 v.1.50m 0", 0xB1, 423}));

}  // namespace
}  // namespace krd5::test
