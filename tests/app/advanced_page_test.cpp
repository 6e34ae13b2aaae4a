// The Advanced settings page: the kiss-off spin, and the event-log request of the Magellan
// work mode 100 ms after the pages were rebuilt.

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QtTest/QTest>

#include "app/pages/advanced_page.h"
#include "config/page_rules.h"
#include "config/report_handlers.h"
#include "page_harness.h"
#include "window_fixture.h"

namespace krd5::app::testing {
namespace {

class AdvancedPageTest : public ::testing::Test {
  protected:
    QDoubleSpinBox* Spin() { return page.page->SpinKissOff; }
    // Stores a module's kiss-off report (16 bits, units of 0.5 ms) and shows it.
    void Report(int wire) {
        config::handlers::PstnKissOff(
            page.cfg, {static_cast<std::uint8_t>(wire >> 8), static_cast<std::uint8_t>(wire)});
        page.Show();
    }

    QApplication& app = App();
    PageHarness<AdvancedPage> page;
};

TEST_F(AdvancedPageTest, TheSpinStepsByATenthBetween08And15WithoutTyping) {
    EXPECT_EQ(page.Find<QDoubleSpinBox>("SpinKissOff"), Spin());
    EXPECT_DOUBLE_EQ(Spin()->minimum(), 0.8);
    EXPECT_DOUBLE_EQ(Spin()->maximum(), 1.5);
    EXPECT_DOUBLE_EQ(Spin()->singleStep(), 0.1);
    EXPECT_EQ(Spin()->decimals(), 1);
    ASSERT_NE(Spin()->findChild<QLineEdit*>(), nullptr);
    EXPECT_TRUE(Spin()->findChild<QLineEdit*>()->isReadOnly());
    EXPECT_EQ(Spin()->text(), "0.8 s");  // the factory value
}

TEST_F(AdvancedPageTest, ModuleValuesAreShownAndStepsWrittenInHalfMilliseconds) {
    const struct {
        int wire;
        const char* shown;
    } cases[] = {{1600, "0.8 s"}, {2200, "1.1 s"}, {2400, "1.2 s"}, {3000, "1.5 s"}};
    for (const auto& c : cases) {
        Report(c.wire);
        EXPECT_EQ(Spin()->text(), c.shown) << c.wire;
        EXPECT_EQ(config::KissOffWireValue(page.cfg.kissOffSeconds), c.wire);
    }
    Report(2200);
    Spin()->stepUp();
    EXPECT_EQ(config::KissOffWireValue(page.cfg.kissOffSeconds), 2400);
    Spin()->stepDown();
    Spin()->stepDown();
    Spin()->stepDown();
    Spin()->stepDown();
    EXPECT_EQ(config::KissOffWireValue(page.cfg.kissOffSeconds), 1600);  // stops at 0.8
}

TEST_F(AdvancedPageTest, AModuleValueOutsideTheRangeIsShownAsItComes) {
    Report(3400);
    EXPECT_EQ(Spin()->text(), "1.7 s");
    EXPECT_EQ(config::KissOffWireValue(page.cfg.kissOffSeconds), 3400);  // written back as is
    Spin()->stepUp();
    EXPECT_EQ(config::KissOffWireValue(page.cfg.kissOffSeconds), 3400);  // no higher
    Spin()->stepDown();
    EXPECT_EQ(config::KissOffWireValue(page.cfg.kissOffSeconds), 3200);
    Spin()->stepDown();
    EXPECT_EQ(config::KissOffWireValue(page.cfg.kissOffSeconds), 3000);
    // Back inside, the usual range holds again.
    EXPECT_DOUBLE_EQ(Spin()->maximum(), 1.5);
    Report(1200);
    EXPECT_EQ(Spin()->text(), "0.6 s");
    EXPECT_EQ(config::KissOffWireValue(page.cfg.kissOffSeconds), 1200);
}

// ------------------------------------------------------------------ in the window

class AdvancedWindowTest : public WindowTest {
  protected:
    // Runs in steps of 1 ms until the read's watch has ended and the pages were rebuilt.
    void RunUntilPagesRefreshed() {
        const int before = window->ReadsWatched();
        for (int i = 0; i < 60000 && window->ReadsWatched() == before; ++i) Run(1);
        for (int i = 0; i < 50 && !window->page<AdvancedPage>().EventLogRequestPending(); ++i) Run(1);
    }
    std::optional<std::size_t> FindRequest(std::uint8_t code, std::size_t from) const {
        for (std::size_t i = from; i < module.requests().size(); ++i)
            if (module.requests()[i][0] == code) return i;
        return std::nullopt;
    }
    void SetWorkModeMagellan() {
        // KRD2CR, high byte first: bit 27 is the Magellan work mode.
        ASSERT_TRUE(module.storeRecord(0x0A, {0x08, 0x00, 0x00, 0x00}));
    }
};

TEST_F(AdvancedWindowTest, MagellanModeAsksForTheEventLog100MsAfterTheRefresh) {
    SetWorkModeMagellan();
    Start(true);
    RunUntilPagesRefreshed();
    ASSERT_EQ(window->WorkMode(), config::WorkMode::Magellan);
    ASSERT_TRUE(window->page<AdvancedPage>().EventLogRequestPending());
    const std::size_t from = module.requests().size();
    int waited = 0;
    while (!FindRequest(0xA3, from) && waited < 200) {
        Run(1);
        ++waited;
    }
    const auto log = FindRequest(0xA3, from);
    ASSERT_TRUE(log);
    EXPECT_GE(waited, 99);
    EXPECT_LE(waited, 104);
    EXPECT_EQ(module.requests()[*log][1], 2);  // mode 2
    Run(50);
    const auto end = FindRequest(0x41, *log);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, *log + 1);
}

TEST_F(AdvancedWindowTest, OtherWorkModesDoNotAskForTheEventLog) {
    StartAndRead();
    ASSERT_EQ(window->WorkMode(), config::WorkMode::Communicator);
    EXPECT_FALSE(window->page<AdvancedPage>().EventLogRequestPending());
    const std::size_t from = module.requests().size();
    Run(500);
    EXPECT_FALSE(FindRequest(0xA3, from));
}

TEST_F(AdvancedWindowTest, AnUnplugBeforeTheRequestStopsIt) {
    SetWorkModeMagellan();
    Start(true);
    RunUntilPagesRefreshed();
    ASSERT_TRUE(window->page<AdvancedPage>().EventLogRequestPending());
    module.unplug();
    Run(5);
    EXPECT_FALSE(window->page<AdvancedPage>().EventLogRequestPending());
}

}  // namespace
}  // namespace krd5::app::testing
