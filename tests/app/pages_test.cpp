/*
 * Builds each wizard page alone and checks it. The tests cover the page table's order, names,
 * titles and phrase numbers; a test page whose four bound controls show a configuration and write
 * edits back; the GPRS page unlocking a simulated module through a module session on a virtual
 * clock; tooltip hints; and file filter conversion. Every test first makes the one shared
 * QApplication through the fixture, because no widget can exist before it. Pages with their own
 * configuration run inside PageHarness, which attaches that configuration and shows it before the
 * test touches the widgets.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <functional>

#include "app/hints.h"
#include "app/pages/advanced_page.h"
#include "app/pages/alarm_server_page.h"
#include "app/pages/gprs_page.h"
#include "app/pages/gsm_modem_page.h"
#include "app/pages/inputs_page.h"
#include "app/pages/outputs_control_page.h"
#include "app/pages/outputs_page.h"
#include "app/pages/phrases_page.h"
#include "app/pages/security_page.h"
#include "app/pages/summary_page.h"
#include "app/pages/users_page.h"
#include "app/pages/wizard_pages.h"
#include "app/pages/zone_voice_page.h"
#include "app/prompts.h"
#include "config/module_session.h"
#include "link/link_driver.h"
#include "link/timer_service.h"
#include "page_harness.h"
#include "sim/module_simulator.h"

namespace krd5::app::testing {
namespace {

// Makes the QApplication on the first call and returns the same one after that; it is never
// deleted. argc and argv are static because QApplication needs them to stay valid for as long as
// it lives.
QApplication& App() {
    static int argc = 1;
    static char name[] = "app_pages_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class PagesTest : public ::testing::Test {
  protected:
    // Widgets cannot be made before a QApplication exists, so each test makes or reuses it before
    // its body runs.
    void SetUp() override { App(); }
};

// The page table in page order: each row makes its page alone, with its component name, its
// designed title and its phrases.
TEST_F(PagesTest, ThePageTableMakesEveryWizardPageAloneInPageOrder) {
    // One expected row per page: objectName, designed title, and the title and subtitle phrase
    // numbers.
    struct Case {
        const char* name;
        const char* title;
        int titlePhrase, subtitlePhrase;
    };
    const Case cases[] = {
        {"WizardPageUsers", "Users", 55, 56},
        {"WizardPageGprs", "GPRS", 57, 58},
        {"WizardPageInputs", "Inputs", 59, 60},
        {"WizardPageOutputs", "Outputs", 61, 62},
        {"WizardPageOutputsControl", "Outputs control", 63, 64},
        {"WizardPageSecurity", "Security", 65, 66},
        {"WizardPageGsmModem", "GSM Modem", 67, 68},
        {"WizardPageAdvanced", "Advanced settings", 147, 148},
        {"WizardPagePhrases", "Phrases", 90, 91},
        {"WizardPageAlarmServer", "Alarm server", 0, 0},
        {"WizardPageZoneVoice", "Zone voice indexes", 149, 150},
        {"WizardPageSummary", "Summary", 69, 70},
    };
    // Stops the test if the two tables differ in length, so the indexed loop below never reads
    // past the end of cases.
    ASSERT_EQ(std::size(cases), kWizardPages.size());
    // One VirtualClock serves both as the link's clock and as the TimerService passed through
    // WithLink.
    VirtualClock clock;
    TKRD2 link(clock);
    for (std::size_t i = 0; i < kWizardPages.size(); ++i) {
        const Case& c = cases[i];
        // Each page is made from its table entry and deleted at the end of its own iteration, so
        // no two pages are alive at once.
        std::unique_ptr<Page> page(kWizardPages[i].make(WithLink(link, clock)));
        EXPECT_EQ(page->objectName(), c.name) << i;
        EXPECT_EQ(page->title()->text(), c.title) << c.name;
        EXPECT_EQ(page->titlePhrase(), c.titlePhrase) << c.name;
        EXPECT_EQ(page->subtitlePhrase(), c.subtitlePhrase) << c.name;
        // With no language loaded, Retranslate reports false and leaves the designed title, which
        // the next line checks.
        EXPECT_FALSE(page->Retranslate()) << c.name;  // no language: the designed title stays
        EXPECT_EQ(page->title()->text(), c.title) << c.name;
    }
}

// A page with one control of each kind bound to the configuration.
class BoundPage : public Page {
  public:
    static constexpr PageSpec kSpec = {"WizardPageBound", 0, 0, "Bound"};
    // The four controls are children of body(), so Find reaches them by objectName. Each binding
    // pairs a getter, used when the page is shown, with a setter, used on an edit.
    BoundPage() : Page(kSpec) {
        auto* apn = new QLineEdit(body());
        apn->setObjectName(QStringLiteral("EditApn"));
        auto* heartbeat = new QCheckBox(body());
        heartbeat->setObjectName(QStringLiteral("CheckHeartbeat"));
        auto* mode = new QComboBox(body());
        mode->setObjectName(QStringLiteral("ComboMode"));
        // The binding casts the combo index straight to config::WorkMode, so the item order must
        // follow the enum; the test relies on index 3 being Magellan and index 2 being Advanced.
        mode->addItems({"Communicator", "Alarm system", "Advanced", "Magellan"});
        auto* restart = new QSpinBox(body());
        restart->setObjectName(QStringLiteral("SpinRestart"));
        // The range 1..8 bounds what reaches SetRestartHours; the values 5 and 6 used by the test
        // lie inside it.
        restart->setRange(1, 8);
        bindings().LineEdit(
            apn, [](const Configuration& c) { return QString::fromStdString(c.apn); },
            [](Configuration& c, const QString& t) { c.apn = t.toStdString(); });
        bindings().CheckBox(
            heartbeat, [](const Configuration& c) { return c.heartbeatEventEnabled; },
            [](Configuration& c, bool on) { c.heartbeatEventEnabled = on; });
        bindings().ComboBox(
            mode, [](const Configuration& c) { return static_cast<int>(c.workMode); },
            [](Configuration& c, int i) { c.workMode = static_cast<config::WorkMode>(i); });
        bindings().SpinBox(
            restart, [](const Configuration& c) { return c.control.RestartHours(); },
            [](Configuration& c, int h) { c.control.SetRestartHours(h); });
        // The casts give all four pointers one type so they fit a single braced list.
        for (QWidget* w : {static_cast<QWidget*>(apn), static_cast<QWidget*>(heartbeat),
                           static_cast<QWidget*>(mode), static_cast<QWidget*>(restart)})
            bodyLayout()->addWidget(w);
    }
};

TEST_F(PagesTest, BoundControlsShowTheConfigurationAndWriteEditsAtOnce) {
    PageHarness<BoundPage> h;
    int edits = 0;
    // Counts every edited signal, so the test can tell showing the configuration apart from
    // editing it.
    QObject::connect(h.page.get(), &Page::edited, [&] { ++edits; });
    h.cfg.apn = "internet";
    h.cfg.heartbeatEventEnabled = true;
    h.cfg.workMode = config::WorkMode::Magellan;
    h.cfg.control.SetRestartHours(5);
    // The fields were set after the harness first showed cfg, so Show is needed for the controls
    // to pick them up.
    h.Show();
    EXPECT_EQ(h.Find<QLineEdit>("EditApn")->text(), "internet");
    EXPECT_TRUE(h.Find<QCheckBox>("CheckHeartbeat")->isChecked());
    EXPECT_EQ(h.Find<QComboBox>("ComboMode")->currentIndex(), 3);
    EXPECT_EQ(h.Find<QSpinBox>("SpinRestart")->value(), 5);
    EXPECT_EQ(edits, 0);  // showing is not editing

    QLineEdit* apn = h.Find<QLineEdit>("EditApn");
    // The field still shows "internet", so it is cleared before typing; cfg.apn must end up
    // exactly "gprs.lt".
    apn->clear();
    QTest::keyClicks(apn, "gprs.lt");
    EXPECT_EQ(h.cfg.apn, "gprs.lt");
    // The click flips the box from the shown true to false, and the binding writes false straight
    // into cfg.
    h.Find<QCheckBox>("CheckHeartbeat")->click();
    EXPECT_FALSE(h.cfg.heartbeatEventEnabled);
    QComboBox* mode = h.Find<QComboBox>("ComboMode");
    mode->setFocus();
    // Key_Up moves the combo from index 3 (Magellan) to index 2 (Advanced).
    QTest::keyClick(mode, Qt::Key_Up);
    EXPECT_EQ(h.cfg.workMode, config::WorkMode::Advanced);
    // One step up takes the restart hours from 5 to 6.
    h.Find<QSpinBox>("SpinRestart")->stepUp();
    EXPECT_EQ(h.cfg.control.RestartHours(), 6);
    // Each of the four controls was edited at least once, so more than three edited signals have
    // arrived.
    EXPECT_GT(edits, 3);

    // Detached from a configuration, edits go nowhere and nothing breaks.
    h.page->Attach(nullptr);
    // The field itself still changes, but with no configuration attached the setter has nowhere to
    // write, and cfg.apn keeps its value.
    QTest::keyClicks(apn, "x");
    EXPECT_EQ(h.cfg.apn, "gprs.lt");
}

// The GPRS page with the module session it hands "Unlock" to, and no window.
TEST_F(PagesTest, TheGprsPageAloneUnlocksAModuleThatKeepsItsSettingsLocked) {
    VirtualClock clock;
    sim::ModuleSimulator module(clock);
    // The simulated module has password "4321" and protected settings, so the GPRS page will need
    // an unlock.
    module.setPassword("4321");
    module.setSettingsProtected(true);
    TKRD2 link(clock);
    // The driver carries the link's traffic to and from the simulated module.
    LinkDriver driver(link, module);
    driver.Attach();
    config::ModuleConfiguration read;
    config::ConfigContext ctx;
    config::ModuleSession::Options options;
    // The session reads the module into `read`, which is kept apart from the harness's own cfg.
    options.readInto = &read;
    config::ModuleSession session(link, clock, ctx, options);
    module.start();
    // Virtual time moves in 50 ms steps, for at most 200 steps or 10 s, until the session reaches
    // Ready.
    for (int i = 0; i < 200 && session.state() != config::ModuleSession::State::Ready; ++i)
        clock.advance(std::chrono::milliseconds(50));
    ASSERT_EQ(session.state(), config::ModuleSession::State::Ready);

    PageServices services = WithLink(link, clock);
    // The page and the session are joined only through these two callbacks: the typed password
    // goes to UnlockGprs, and the result comes back through GprsUnlockEnded.
    services.unlockGprs = [&](const std::string& password) { session.UnlockGprs(password); };
    PageHarness<GprsPage> h(services);
    session.OnUnlockEnded = [&](bool unlocked) { h.page->GprsUnlockEnded(unlocked); };
    h.page->ModuleConnected(h.cfg);
    // ModuleConnected starts the 500 ms delay before the lock panel shows. At 499 ms it must still
    // be hidden, and one more millisecond shows it.
    clock.advance(std::chrono::milliseconds(499));
    QWidget* panel = h.Find("PanelGprsLock");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());  // the lock shows 500 ms after the connection
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(panel->isVisible());
    // The wrong password "1111" is typed, and 1100 ms of virtual time lets the exchange finish.
    // The panel stays up with the wrong-password label.
    QTest::keyClicks(h.Find<QLineEdit>("EditGprsPassword"), "1111");
    QTest::mouseClick(h.Find<QPushButton>("ButtonGprsUnlock"), Qt::LeftButton);
    clock.advance(std::chrono::milliseconds(1100));
    EXPECT_TRUE(h.Find<QLabel>("LabelGprsWrongPassword")->isVisible());
    EXPECT_TRUE(panel->isVisible());
    h.Find<QLineEdit>("EditGprsPassword")->setText("4321");
    // Only requests sent after this index count toward the check for the read that follows the
    // unlock.
    const std::size_t before = module.requests().size();
    // Return in the password field starts the unlock, just as the button does.
    QTest::keyClick(h.Find<QLineEdit>("EditGprsPassword"), Qt::Key_Return);
    clock.advance(std::chrono::milliseconds(1100));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(h.page->LockShown());
    // Unlocked, the page reads the USB password.
    bool passwordRead = false;
    // Looks for any request, after the unlock started, whose first byte is 0x87; at(0) throws if a
    // request is empty.
    for (std::size_t i = before; i < module.requests().size(); ++i)
        passwordRead |= module.requests()[i].at(0) == 0x87;
    EXPECT_TRUE(passwordRead);
    // Stops the simulator before the link, driver and session on this stack are destroyed.
    module.stop();
}

TEST_F(PagesTest, HintsShowAtOnceAndWrapAtFiveHundredPixels) {
    HintStyle style;
    // A wake-up delay of 0 shows tooltips at once.
    EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_WakeUpDelay), 0);
    const QFontMetrics metrics(QApplication::font());
    const QString text =
        QString("Write every setting to the module, then read it back. ").repeated(8);
    // The sentence is repeated eight times, which is long enough to force at least one break at
    // the 500-pixel width.
    const QString wrapped = WrapHint(text, metrics);
    EXPECT_GT(wrapped.count('\n'), 0);
    for (const QString& line : wrapped.split('\n')) EXPECT_LE(metrics.horizontalAdvance(line), 500);
    // Splitting both texts into words shows that wrapping only swaps spaces for line breaks.
    // SkipEmptyParts drops the empty piece after the text's trailing space.
    EXPECT_EQ(wrapped.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts),
              text.split(' ', Qt::SkipEmptyParts));  // no word lost
    EXPECT_EQ(WrapHint("short hint", metrics), "short hint");
    // A short hint comes back unchanged, and a break already in the text is kept.
    EXPECT_EQ(WrapHint("two\nlines", metrics), "two\nlines");
}

TEST_F(PagesTest, FileFiltersNameTheirMasksOnce) {
    // The masks after '|' lose their separators and are set in brackets after the description; a
    // description that already names its masks in brackets gets them only once. "Logs|*.gsl" has
    // no bracket, so "(*.gsl)" is added.
    EXPECT_EQ(QtFileFilter("Templates (*.tpl, *.mpf)|*.tpl; *.mpf"), "Templates (*.tpl *.mpf)");
    EXPECT_EQ(QtFileFilter("Recorded templates (*.mpf)|*.mpf"), "Recorded templates (*.mpf)");
    EXPECT_EQ(QtFileFilter("Logs|*.gsl"), "Logs (*.gsl)");
}

}  // namespace
}  // namespace krd5::app::testing
