// The GSM modem page alone (offscreen, the simulated module, scripted prompts) and in the
// window: the SIM PIN box, the restart period, the live mirror, the network list and its
// refresh on the virtual clock.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "app/logs/status_lamp.h"
#include "app/pages/gsm_modem_page.h"
#include "app/pages/module_text_edit.h"
#include "config/link_binding.h"
#include "config/write_plan.h"
#include "langqt/apply_language.h"
#include "link/link_driver.h"
#include "page_harness.h"
#include "window_fixture.h"

namespace krd5::app::testing {
namespace {

using namespace std::chrono_literals;

// The shipped languages, English current: the page's phrases as the program shows them.
void LoadShippedLanguages() {
    // Reads the shipped language file into the shared table after clearing it and selects index 0;
    // the asserts fail if the file cannot be read or holds fewer than two languages.
    QFile file(QStringLiteral(KRD5_SOURCE_DATA_DIR "/comps.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    Languages().Clear();
    ReadLanguageFile(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                     Languages().kalbos);
    ASSERT_GE(Languages().kalbos.size(), 2u);
    Languages().SelectLanguageIndex(0);
}

class GsmModemPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        LoadShippedLanguages();
        // Firmware 150 with letter "m" on the simulated module, and the same in the page's link
        // context below, so the page treats the module as new enough for the networks group.
        module.setFirmware(150, 'm');
        driver.Attach();
        // Each written request is logged with the virtual time, its first byte as code and its
        // second as index; later checks look only at codes.
        link.OnRequestWritten = [this](TKRD2&, const tduomenys& r) {
            written.push_back({clock.now(), r[0], r[1]});
        };
        PageServices s;
        s.link = &link;
        s.timers = &clock;
        s.prompts = &prompts;
        // Progress captions and closes are recorded in the fixture instead of shown, so tests can
        // count them.
        s.showProgress = [this](const QString& caption) { progress.push_back(caption); };
        s.closeProgress = [this] { ++progressClosed; };
        h = std::make_unique<PageHarness<GsmModemPage>>(s);
        h->ctx.link.connected = true;
        h->ctx.link.firmwareVersion = 150;
        h->ctx.link.firmwareLetter = "m";
        // Report handlers are bound so replies from the link update h->cfg; LinkBound and
        // Retranslate then give the page its link and current texts.
        config::BindReportHandlers(link, h->cfg, h->ctx);
        h->page->LinkBound();
        h->page->Retranslate();
    }
    // The harness, which holds pointers to the link and prompts, goes first; the module is stopped
    // and the shared languages emptied so the next test starts clean.
    void TearDown() override {
        h.reset();
        module.stop();
        Languages().Clear();
    }
    // Starts the module and gives the link 50 ms to connect; the log is emptied so counts cover
    // only what follows.
    void Plug() {
        module.start();
        Run(50);
        ASSERT_TRUE(link.Connected());
        written.clear();
    }
    void Run(int ms) {
        clock.advance(std::chrono::milliseconds(ms));
        QCoreApplication::processEvents();
    }
    void ReadAll() {
        link.StartReadAll();
        // At most 400 steps of 50 ms, 20 s of virtual time, before the read must be over; Show
        // then loads the read configuration into the page.
        for (int i = 0; i < 400 && link.Reading(); ++i) Run(50);
        ASSERT_FALSE(link.Reading());
        h->Show();
    }
    // Feeds the page a status block carrying only the two modem flags, which decide whether a
    // refresh may start.
    void ModemReady(bool setUp, bool attached) {
        logs::StatusBlock b;
        b.modemFlags = static_cast<std::uint8_t>((setUp ? logs::modemflag::kSetUp : 0) |
                                                 (attached ? logs::modemflag::kGsmAttached : 0));
        h->page->StatusArrived(b);
    }
    std::vector<std::uint8_t> Codes() const {
        std::vector<std::uint8_t> out;
        for (const auto& w : written) out.push_back(w.code);
        return out;
    }
    int Count(std::uint8_t code) const {
        const std::vector<std::uint8_t> codes = Codes();
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }
    GsmModemPage& Page() { return *h->page; }

    struct Written {
        Duration at;
        std::uint8_t code, index;
    };
    // Order matters: the clock is built before the module and link that take it, and the driver
    // after both; h is declared last.
    VirtualClock clock;
    sim::ModuleSimulator module{clock};
    TKRD2 link{clock};
    LinkDriver driver{link, module};
    ScriptedPrompts prompts;
    std::vector<QString> progress;
    int progressClosed = 0;
    std::vector<Written> written;
    std::unique_ptr<PageHarness<GsmModemPage>> h;
};

TEST_F(GsmModemPageTest, ThePinBoxIsReadOnlyInTheMenuColourUntilTheSimPinIsUsed) {
    QLineEdit* pin = Page().EditSimPin;
    // A read-only PIN box takes the QMenu palette's Window colour as background; in use, the
    // application's normal Base colour.
    const QColor menu = QApplication::palette("QMenu").color(QPalette::Window);
    EXPECT_TRUE(pin->isReadOnly());
    EXPECT_EQ(pin->palette().color(QPalette::Base), menu);
    Page().CheckUseSimPin->click();
    EXPECT_TRUE(h->cfg.control.SimPinInUse());
    EXPECT_FALSE(pin->isReadOnly());
    EXPECT_EQ(pin->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    // Typing keeps digits and stops at eight: of "12a-3 4567.89" the digits 1 to 8 are kept and
    // "9" is dropped.
    QTest::keyClicks(pin, "12a-3 4567.89");
    EXPECT_EQ(h->cfg.simPin, "12345678");  // digits only, at most 8
    // A PIN pasted with letters, signs or blanks is refused whole: the SIM card never gets a
    // PIN that differs from what was pasted.
    for (const char* pasted : {"12ab-34", "1234 ", " 4321", "12\t34"}) {
        // Each paste holds a letter, sign, blank or tab, so it is refused whole and the
        // eight-digit PIN stays; the all-digit "4321" below replaces it.
        pin->selectAll();
        pin->insert(QString::fromLatin1(pasted));
        EXPECT_EQ(h->cfg.simPin, "12345678") << pasted;
        EXPECT_EQ(pin->text(), "12345678") << pasted;
        EXPECT_FALSE(LastRefusalMessage(pin).isEmpty()) << pasted;
    }
    pin->selectAll();
    pin->insert(QStringLiteral("4321"));
    EXPECT_EQ(h->cfg.simPin, "4321");
    Page().CheckUseSimPin->click();
    EXPECT_TRUE(pin->isReadOnly());
    EXPECT_FALSE(h->cfg.control.SimPinInUse());

    // A module that reports the PIN refused: the group turns red and says so.
    h->cfg.control.value |= config::ModuleControlWord::kSimPinRefused;
    // Show reads the refused bit: set, the group fills red and the label shows; cleared, it takes
    // the GPRS group's Window colour and stops filling.
    h->Show();
    EXPECT_EQ(Page().GroupSimPin->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_TRUE(Page().GroupSimPin->autoFillBackground());
    EXPECT_TRUE(Page().LabelIncorrectSimPin->isVisibleTo(&Page()));
    // Accepted: the background of the page, like the groups beside it.
    h->cfg.control.value &= ~config::ModuleControlWord::kSimPinRefused;
    h->Show();
    EXPECT_EQ(Page().GroupSimPin->palette().color(QPalette::Window),
              Page().GroupGprsCommunication->palette().color(QPalette::Window));
    EXPECT_FALSE(Page().GroupSimPin->autoFillBackground());
    EXPECT_FALSE(Page().LabelIncorrectSimPin->isVisibleTo(&Page()));
}

TEST_F(GsmModemPageTest, TheModulesRegistersEnableTheRestartPeriodAndShowARefusedPin) {
    module.setSimPinRefused(true);
    Plug();
    // The restart box stays disabled until a read of the module, after which it shows the read
    // restart hours.
    EXPECT_FALSE(Page().SpinModemRestart->isEnabled());
    ReadAll();
    EXPECT_TRUE(Page().SpinModemRestart->isEnabled());
    EXPECT_EQ(Page().SpinModemRestart->value(), h->cfg.control.RestartHours());
    EXPECT_TRUE(Page().LabelIncorrectSimPin->isVisibleTo(&Page()));
    // The hours sit in bits 3 to 5 of the control word: 8 hours gives 7 there and 1 hour gives 0.
    Page().SpinModemRestart->setValue(8);
    EXPECT_EQ(h->cfg.control.RestartHours(), 8);
    EXPECT_EQ((h->cfg.control.value >> 3) & 7u, 7u);
    Page().SpinModemRestart->setValue(1);
    EXPECT_EQ((h->cfg.control.value >> 3) & 7u, 0u);
    // "Show TCP statistics" is not shown; its bit is carried.
    EXPECT_FALSE(Page().CheckTcpStatistics->isVisibleTo(&Page()));
}

TEST_F(GsmModemPageTest, TheMirrorFollowsEveryStatusBlock) {
    struct Case {
        std::array<std::uint8_t, 8> block;
        std::array<bool, 7> lamps;  // powered up, set up, attached, opening, connecting,
                                    // connected, sending
        int signal;
    };
    // Single bits of byte 1 (0x40, 0x04, 0x02, 0x10) each light one lamp; byte 5's 0x01 and 0x02
    // and byte 4's 0x02 light connecting, connected and sending; byte 4's high nibble gives the
    // signal, 0x30 giving 3.
    const Case cases[] = {
        {{0, 0x40, 0, 0, 0, 0, 0, 0}, {true, false, false, false, false, false, false}, 0},
        {{0, 0x04, 0, 0, 0, 0, 0, 0}, {false, true, false, false, false, false, false}, 0},
        {{0, 0x02, 0, 0, 0, 0, 0, 0}, {false, false, true, false, false, false, false}, 0},
        {{0, 0x10, 0, 0, 0, 0, 0, 0}, {false, false, false, true, false, false, false}, 0},
        {{0, 0, 0, 0, 0x00, 0x01, 0, 0}, {false, false, false, false, true, false, false}, 0},
        {{0, 0, 0, 0, 0x00, 0x02, 0, 0}, {false, false, false, false, false, true, false}, 0},
        {{0, 0, 0, 0, 0x02, 0x00, 0, 0}, {false, false, false, false, false, false, true}, 0},
        // Flags the mirror has no lamp for light nothing.
        {{0xFF, 0x29, 0xFF, 0xFF, 0x00, 0x20, 0, 0}, {}, 0},
        {{0, 0, 0, 0, 0x30, 0, 0, 0}, {}, 3},
        {{0, 0, 0, 0, 0xF0, 0, 0, 0}, {}, 5},  // level 15: the bar's top
    };
    for (const Case& c : cases) {
        // Parse must accept each eight-byte block; the ASSERT stops the test at the first it
        // rejects.
        const auto block = logs::StatusBlock::Parse(tduomenys(c.block.begin(), c.block.end()));
        ASSERT_TRUE(block);
        Page().StatusArrived(*block);
        const StatusLamp* lamps[] = {Page().LedGsmPoweredUp,      Page().LedGsmSettedUp,
                                     Page().LedGsmAttachedMirror, Page().LedGsmOpeningSocket,
                                     Page().LedGsmConnecting,     Page().LedGsmConnected,
                                     Page().LedGsmSending};
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_EQ(lamps[i]->IsOn(), c.lamps[i]) << i << " of block " << int(c.block[1]);
        EXPECT_EQ(Page().GsmSignalBar->value(), c.signal);
    }
    // Bytes 6 and 7 appear as the buffered and sent counts.
    const auto counts = logs::StatusBlock::Parse({0, 0, 0, 0, 0, 0, 12, 250});
    Page().StatusArrived(*counts);
    EXPECT_EQ(Page().GsmBufferCount->text(), "12");
    EXPECT_EQ(Page().GsmSentCount->text(), "250");
    EXPECT_FALSE(Page().LedGsmPoweredUp->isVisibleTo(&Page()));
    // SwitchLampsOff clears lamps lit by the block before it, as set up and connected show.
    Page().StatusArrived(*logs::StatusBlock::Parse({0, 0x7F, 0, 0, 0x02, 0x03, 0, 0}));
    Page().SwitchLampsOff();
    EXPECT_FALSE(Page().LedGsmSettedUp->IsOn());
    EXPECT_FALSE(Page().LedGsmConnected->IsOn());
}

TEST_F(GsmModemPageTest, TheListShowsTheNetworksAndTheManualChoiceIsOneOfThem) {
    // Trailing blanks are trimmed from names; Tele2, with 2 first, is marked "(current)", 13 shows
    // as two of five stars and 0 as "N/A".
    h->cfg.networks = {{2, "Tele2               ", "24603", 40},
                       {1, "Bite", "24602", 13},
                       {3, "Telia", "24601", 0}};
    h->cfg.networkManual = false;
    h->Show();
    QTreeWidget* list = Page().NetworkList;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Tele2 (current)");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "Bite");
    EXPECT_EQ(list->topLevelItem(1)->text(1), QString::fromUtf8("★★☆☆☆"));
    EXPECT_EQ(list->topLevelItem(2)->text(1), "N/A");
    EXPECT_TRUE(Page().RadioNetworkAuto->isChecked());
    EXPECT_FALSE(list->isEnabled());

    // "Manual" with nothing checked: the module gets the empty code.
    Page().RadioNetworkManual->click();
    EXPECT_TRUE(h->cfg.networkManual);
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(Page().SelectedNetworkCode(), "");
    // Plans a send from a copy so h->cfg is untouched, and returns bytes 2 to 8 of the first
    // request starting with 0x2B, or "none" if none is planned.
    const auto network = [&] {
        config::ModuleConfiguration copy = h->cfg;
        const config::PlanResult plan = config::SendAllSettings(copy, h->ctx);
        EXPECT_TRUE(plan.ok());
        for (const tduomenys& r : plan.plan->Requests())
            if (r[0] == 0x2B) return std::string(r.begin() + 2, r.begin() + 9);
        return std::string("none");
    };
    EXPECT_EQ(network(), std::string(7, '\0'));

    // Radio-style marks: one network at most, and the checked one stays checked.
    list->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // Checking a row stores its code; checking another unchecks the first, so at most one is
    // marked.
    EXPECT_EQ(h->cfg.networkCode, "24602");
    list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(h->cfg.networkCode, "24603");
    // Unchecking the marked row is undone, so the mark stays; the code is sent padded with zero
    // bytes to seven.
    list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(Page().SelectedNetworkCode(), "24603");
    EXPECT_EQ(network(), std::string("24603\0\0", 7));

    // A language change keeps the mark and the row the installer stood on.
    list->setCurrentItem(list->topLevelItem(2));
    // Retranslate rebuilds texts in language 1 but keeps the mark and the current row.
    Languages().SelectLanguageIndex(1);
    Page().Retranslate();
    EXPECT_EQ(list->topLevelItem(0)->text(0), QString::fromUtf8("Tele2 (dabartinis)"));
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(2));

    Page().RadioNetworkAuto->click();
    EXPECT_FALSE(h->cfg.networkManual);
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(network(), std::string(7, '\0'));
}

TEST_F(GsmModemPageTest, TheNetworksGroupNeedsFirmware150) {
    // The group shows from version 150 whatever the letter, hides for 149, and shows when no
    // version is known.
    const struct {
        config::FirmwareFacts firmware;
        bool shown;
    } cases[] = {
        {config::FirmwareFacts::Of(149, "z"), false},
        {config::FirmwareFacts::Of(150, ""), true},
        {config::FirmwareFacts::Of(151, "a"), true},
        {config::FirmwareFacts{}, true},  // no module's version: everything offered
    };
    for (const auto& c : cases) {
        h->cfg.firmware = c.firmware;
        Page().ApplyFirmware(h->cfg);
        EXPECT_EQ(Page().GroupGsmNetworks->isVisibleTo(&Page()), c.shown) << c.firmware.version;
    }
}

TEST_F(GsmModemPageTest, RefreshAgainstTheModulesScan) {
    // A 3 s scan: the progress window stays after 2 s and is closed by 10 s.
    module.setNetworks({{2, "Tele2", "24603", 40}, {1, "Bite", "24602", 13}});
    module.setScanDuration(3s);
    Plug();
    // The modem is marked set up and attached, so the refresh may start.
    ModemReady(true, true);
    QTest::mouseClick(Page().ButtonRefreshNetworks, Qt::LeftButton);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0], "Searching for GSM networks, please wait...");
    EXPECT_TRUE(Page().RefreshRunning());
    Run(2000);
    EXPECT_EQ(progressClosed, 0);  // the window stays while the module scans
    Run(8000);
    EXPECT_FALSE(Page().RefreshRunning());
    EXPECT_EQ(progressClosed, 1);
    EXPECT_TRUE(prompts.Messages().empty());
    ASSERT_EQ(Page().NetworkList->topLevelItemCount(), 2);
    EXPECT_EQ(Page().NetworkList->topLevelItem(0)->text(0), "Tele2 (current)");
    // The refresh starts with a 0x46 request, ends with a 0x41 one, and sends exactly one 0xAB.
    EXPECT_EQ(Codes().front(), 0x46);
    EXPECT_EQ(Codes().back(), 0x41);
    EXPECT_EQ(Count(0xAB), 1);
}

TEST_F(GsmModemPageTest, RefreshAnswersAModemThatIsNotReady) {
    // Without a module nothing happens.
    ModemReady(true, true);
    // Not plugged, a refresh does nothing: no message and no progress window.
    Page().RefreshNetworks();
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_TRUE(progress.empty());

    Plug();
    // Each message ends with the page title in brackets; the set-up flag is checked before the
    // attached one.
    const QString title = Page().title()->text();
    ModemReady(false, true);
    Page().RefreshNetworks();
    ModemReady(true, false);
    Page().RefreshNetworks();
    EXPECT_EQ(
        prompts.Messages(),
        (std::vector<QString>{"The GSM modem is not set up yet (" + title + ")",
                              "The GSM modem is not attached to the GSM network (" + title + ")"}));
    // After 2 s nothing has been written and no progress shown, so a refused refresh sends
    // nothing.
    Run(2000);
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(progress.empty());
}

TEST_F(GsmModemPageTest, AScanThatNeverEndsClosesTheWindowAfterTwoMinutes) {
    // An hour-long scan never ends here: at 119 s the window is still open, by 120.1 s closed.
    module.setScanDuration(std::chrono::hours(1));
    Plug();
    ModemReady(true, true);
    Page().RefreshNetworks();
    Run(119000);
    EXPECT_EQ(progressClosed, 0);
    Run(1100);
    EXPECT_EQ(progressClosed, 1);
    EXPECT_FALSE(Page().RefreshRunning());
    // The timeout still sends one 0x41 request but no 0xAB.
    EXPECT_EQ(Codes().back(), 0x41);
    EXPECT_EQ(Count(0x41), 1);
    EXPECT_EQ(Count(0xAB), 0);
}

TEST_F(GsmModemPageTest, EveryControlHasItsTextsInBothShippedLanguages) {
    // Both languages are applied in turn to the page controls named in form "Form1"; names with no
    // such control are skipped, and 20 must match in each.
    for (std::size_t language = 0; language < 2; ++language) {
        int found = 0;
        for (const tforma& form : Languages().kalbos[language].forms) {
            if (form.name != "Form1") continue;
            for (const tkomponentas& c : form.components) {
                QObject* control = FindComponent(&Page(), QString::fromLatin1(c.name.c_str()));
                if (!control) continue;
                ++found;
                ApplyComponentText(Languages(), static_cast<int>(language), control, c.classname,
                                   c.text, c.hint);
            }
        }
        EXPECT_EQ(found, 20) << language;
    }
    // The last applied is Lithuanian.
    EXPECT_EQ(Page().ButtonRefreshNetworks->text(),
              QString::fromUtf8("Atnaujinti GSM tinklų sąrašą"));
    EXPECT_EQ(Page().LabelIncorrectSimPin->text(), "Neteisingas SIM PIN");
    EXPECT_EQ(Page().LedGsmOpeningSocket->text(), QString::fromUtf8("Atidaromas ryšys"));
}

// In the window: the mirror is fed by the module's status blocks, the group follows the
// connected module's firmware, and a pulled-out module stops a refresh.
class GsmModemWindowTest : public WindowTest {};

TEST_F(GsmModemWindowTest, TheWindowFeedsTheMirrorAndStopsTheRefreshWhenTheModuleGoes) {
    module.setScanDuration(std::chrono::hours(1));
    StartAndRead();
    GsmModemPage& page = window->page<GsmModemPage>();
    EXPECT_TRUE(page.GroupGsmNetworks->isVisibleTo(&page));
    // The block goes out in a monitoring report; 20 ms later the lamps, signal 4 and sent count 9
    // follow it.
    module.setStatusBlock({0x06, 0, 0, 0x40, 0x02, 4, 9});
    module.sendMonitoringReport();
    Run(20);
    EXPECT_TRUE(page.LedGsmSettedUp->IsOn());
    EXPECT_TRUE(page.LedGsmAttachedMirror->IsOn());
    EXPECT_TRUE(page.LedGsmConnected->IsOn());
    EXPECT_EQ(page.GsmSignalBar->value(), 4);
    EXPECT_EQ(page.GsmSentCount->text(), "9");

    // The hour-long scan is still running when the module is pulled out; the refresh stops and the
    // progress window closes.
    page.RefreshNetworks();
    Run(20);
    EXPECT_TRUE(window->progressWindow().Showing());
    module.unplug();
    Run(300);
    EXPECT_FALSE(page.RefreshRunning());
    EXPECT_FALSE(window->progressWindow().Showing());
    EXPECT_FALSE(page.LedGsmSettedUp->IsOn());  // the lamp timer switched the mirror off
}

TEST_F(GsmModemWindowTest, TheNetworksGroupIsHiddenForAnOlderModuleAtConnect) {
    // Firmware 149 at connect; after Start(true) and 300 ms the networks group must be hidden.
    module.setFirmware(149, 0);
    Start(true);
    Run(300);
    GsmModemPage& page = window->page<GsmModemPage>();
    EXPECT_FALSE(page.GroupGsmNetworks->isVisibleTo(&page));
}

}  // namespace
}  // namespace krd5::app::testing
