// The Advanced settings page: the kiss-off spin, and the event-log request of the Magellan
// work mode 100 ms after the pages were rebuilt.

#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QtTest/QTest>

#include "app/pages/advanced_page.h"
#include "config/config_test_support.h"
#include "config/page_rules.h"
#include "link/payloads.h"
#include "page_harness.h"
#include "window_fixture.h"

namespace krd5::app::testing {
namespace {

class AdvancedPageTest : public ::testing::Test {
  protected:
    QDoubleSpinBox* Spin() { return page.page->SpinKissOff; }
    // Stores a module's kiss-off report (16 bits, units of 0.5 ms) and shows it.
    void Report(int wire) {
        config::test::StoreBytes(
            page.cfg, page.ctx, 0x9E,
            {static_cast<std::uint8_t>(wire >> 8), static_cast<std::uint8_t>(wire)});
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
        EXPECT_EQ(KissOffUnits(page.cfg.kissOffSeconds), c.wire);
    }
    Report(2200);
    Spin()->stepUp();
    EXPECT_EQ(KissOffUnits(page.cfg.kissOffSeconds), 2400);
    Spin()->stepDown();
    Spin()->stepDown();
    Spin()->stepDown();
    Spin()->stepDown();
    EXPECT_EQ(KissOffUnits(page.cfg.kissOffSeconds), 1600);  // stops at 0.8
}

TEST_F(AdvancedPageTest, AModuleValueOutsideTheRangeIsShownAsItComesAndAStepLandsInside) {
    // A value from the module outside 0.8..1.5 s is shown and written back as it came; the
    // arrows never step outside the limits: the first step goes to the nearest limit.
    const struct {
        int wire;
        const char* shown;
        bool up;
        int afterStep;
        const char* afterShown;
    } cases[] = {
        {3400, "1.7 s", false, 3000, "1.5 s"},  // down from 1.7 s: 1.5 s, not 1.6 s
        {3400, "1.7 s", true, 3400, "1.7 s"},   // up from above: no higher
        {1200, "0.6 s", true, 1600, "0.8 s"},   // up from 0.6 s: 0.8 s, not 0.7 s
        {1200, "0.6 s", false, 1200, "0.6 s"},  // down from below: no lower
    };
    for (const auto& c : cases) {
        Report(c.wire);
        EXPECT_EQ(Spin()->text(), c.shown) << c.wire;
        EXPECT_EQ(KissOffUnits(page.cfg.kissOffSeconds), c.wire);
        c.up ? Spin()->stepUp() : Spin()->stepDown();
        EXPECT_EQ(KissOffUnits(page.cfg.kissOffSeconds), c.afterStep) << c.wire;
        EXPECT_EQ(Spin()->text(), c.afterShown) << c.wire;
    }
    // Once inside, the usual range holds.
    Report(3400);
    Spin()->stepDown();
    EXPECT_DOUBLE_EQ(Spin()->minimum(), 0.8);
    EXPECT_DOUBLE_EQ(Spin()->maximum(), 1.5);
    Spin()->stepUp();
    EXPECT_EQ(KissOffUnits(page.cfg.kissOffSeconds), 3000);
    Spin()->stepDown();
    EXPECT_EQ(KissOffUnits(page.cfg.kissOffSeconds), 2800);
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

TEST_F(AdvancedWindowTest, ARecordedTemplateAsksForTheEventLogAConfigurationTemplateDoesNot) {
    SetWorkModeMagellan();
    StartAndRead();
    ASSERT_EQ(window->WorkMode(), config::WorkMode::Magellan);
    Run(500);  // the read's own request is over
    window->EnterWizard();
    const QString tpl = folder.filePath("site.tpl"), mpf = folder.filePath("site.mpf");
    for (const QString& file : {tpl, mpf}) {
        prompts.fileAnswers = {file};
        window->SaveTemplate();
        ASSERT_TRUE(QFile::exists(file));
    }
    const struct {
        QString file;
        bool asks;
    } cases[] = {{tpl, false}, {mpf, true}, {tpl, false}};
    for (const auto& c : cases) {
        const std::size_t from = module.requests().size();
        prompts.fileAnswers = {c.file};
        window->LoadTemplate();
        ASSERT_EQ(window->Configuration().workMode, config::WorkMode::Magellan);
        Run(300);
        EXPECT_EQ(FindRequest(0xA3, from).has_value(), c.asks) << c.file.toStdString();
    }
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
