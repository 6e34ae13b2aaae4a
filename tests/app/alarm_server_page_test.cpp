// The alarm server page alone (offscreen) and in the window against the simulated module: the
// controls shown from the stored block and built back into it, the every-event and register
// rules, the registered users and their deletion, the firmware's groups, the server's status
// reports and what "Send data to Module" asks of the server.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>

#include "app/pages/alarm_server_page.h"
#include "config/page_rules.h"
#include "langqt/apply_language.h"
#include "page_harness.h"
#include "window_fixture.h"

namespace krd5::app::testing {
namespace {

// Runs the page offscreen with no link: the write plans and blinks the page asks for are caught in
// plans and blinked, so tests read them back instead of watching a module.
class AlarmServerPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // App() comes first so that an application object exists before the harness builds any
        // widget.
        App();
        PageServices s;
        s.runPlan = [this](const config::WritePlan& plan) { plans.push_back(plan); };
        s.blink = [this](const QList<QWidget*>& controls, const QList<QTreeWidgetItem*>&) {
            blinked.append(controls);
        };
        h = std::make_unique<PageHarness<AlarmServerPage>>(s);
        // Every test starts as if connected to firmware 150, letter "m"; the deletion test swaps
        // the letter to compare the plans built for each.
        h->ctx = Context(true, 150, "m");
    }
    // Only the link fields are set; the rest of the context keeps its defaults.
    static config::ConfigContext Context(bool connected, int version, const char* letter) {
        config::ConfigContext ctx;
        ctx.link.connected = connected;
        ctx.link.firmwareVersion = version;
        ctx.link.firmwareLetter = letter;
        return ctx;
    }
    // A block as the module reports it, with bytes 12 and 13 given.
    void ShowBlock(std::uint8_t b12, std::uint8_t b13, std::size_t length = 16) {
        // A block of 13 bytes or fewer has no bytes 12 and 13, so it stays all zero and the guard
        // keeps the writes inside the vector.
        tduomenys block(length, 0);
        if (length > 13) {
            block[12] = b12;
            block[13] = b13;
        }
        // The block is stored into cfg.alarm first; Show then fills the controls from cfg, as a
        // read from the module would.
        config::ShowAlarmSettings(h->cfg.alarm, block);
        h->Show();
    }
    AlarmServerPage& Page() { return *h->page; }

    std::unique_ptr<PageHarness<AlarmServerPage>> h;
    std::vector<config::WritePlan> plans;
    QList<QWidget*> blinked;
};

TEST_F(AlarmServerPageTest, TheControlsShowTheBlockAsTheModuleReportedIt) {
    struct Case {
        std::uint8_t b12, b13;
        // The expected combo indexes; -1 means no item selected.
        int technical, eventLog, ping;
        bool everyEvent, stay;
    };
    const Case cases[] = {
        {0x00, 0x00, 0, 0, 4, false, false},   // ping bits 0: "10 min. (default)"
        {0x00, 0x1C, 0, 0, 4, false, false},   // ping bits 7 with six items: the default
        {0x00, 0x04, 0, 0, 0, false, false},   // ping bits 1: "1 min."
        {0x00, 0x18, 0, 0, 5, false, false},   // ping bits 6: "15 min."
        {0xA4, 0x00, -1, 1, 4, false, false},  // technical info 5: no selection
        {0x6C, 0x60, 3, 3, 4, true, true},
    };
    // Each case shows a fresh block, so nothing carries over from the one before; failures print
    // the byte that decides the field.
    for (const Case& c : cases) {
        ShowBlock(c.b12, c.b13);
        EXPECT_EQ(Page().ComboTechnicalInfo->currentIndex(), c.technical) << int(c.b12);
        EXPECT_EQ(Page().ComboEventLog->currentIndex(), c.eventLog) << int(c.b12);
        // Ping index comes from bits 2 to 4 of byte 13: 0x04 >> 2 is 1 and gives index 0, 0x18 >>
        // 2 is 6 and gives index 5, while 0 and 0x1C >> 2 = 7 both fall back to index 4, the
        // default.
        EXPECT_EQ(Page().ComboPingPeriod->currentIndex(), c.ping) << int(c.b13);
        EXPECT_EQ(Page().CheckEveryEvent->isChecked(), c.everyEvent);
        EXPECT_EQ(Page().CheckStayConnected->isChecked(), c.stay);
        // The every-event rule.
        EXPECT_EQ(Page().ComboEventLog->isEnabled(), !c.everyEvent);
        // Ping period is editable only while Stay connected is checked, as in the last case.
        EXPECT_EQ(Page().ComboPingPeriod->isEnabled(), c.stay);
    }
    EXPECT_EQ(Page().ComboPingPeriod->itemText(4), "10 min. (default)");
    // Technical info 5 is built back as 7: the list shows no selection.
    ShowBlock(0xA4, 0x00);
    // Byte 12 >> 5 reads its top three bits: 0xA4 >> 5 is 5, which the combo cannot show, and with
    // nothing selected the build writes 7 there.
    config::BuildAlarmSettings(h->cfg.alarm, false);
    EXPECT_EQ(h->cfg.alarm.block[12] >> 5, 7);
    // Motion detection is carried, not shown.
    EXPECT_FALSE(Page().ComboMotionDetection->isVisibleTo(&Page()));
    EXPECT_FALSE(Page().LabelMotionDetection->isVisibleTo(&Page()));
}

TEST_F(AlarmServerPageTest, EditsGoIntoTheBlockAndAShortBlockIsCarriedAsItCame) {
    ShowBlock(0x00, 0x00);
    // setCurrentIndex alone emits no activated signal, and the page acts on activated, so the test
    // emits it to stand for a user's pick.
    Page().ComboTechnicalInfo->setCurrentIndex(2);
    Q_EMIT Page().ComboTechnicalInfo->activated(2);
    Page().CheckStayConnected->click();
    Page().ComboPingPeriod->setCurrentIndex(1);
    Q_EMIT Page().ComboPingPeriod->activated(1);
    Page().CheckReportZoneNames->click();  // was clear in the zero block
    config::BuildAlarmSettings(h->cfg.alarm, false);
    // Technical info index 2 lands in the top three bits: 2 << 5 is 0x40.
    EXPECT_EQ(h->cfg.alarm.block[12], 2 << 5);
    // 0x20 is Stay connected; ping index 1 is written as bits 2, so 2 << 2 = 0x08 and the byte is
    // 0x28.
    EXPECT_EQ(h->cfg.alarm.block[13], 0x20 | 2 << 2);
    // Report zone names is bit 0 of byte 6.
    EXPECT_EQ(h->cfg.alarm.block[6], 0x01);
    EXPECT_TRUE(h->cfg.alarm.changed);

    // Fifteen bytes, one short of the usual sixteen: after an edit the build leaves it byte for
    // byte and does not mark it changed.
    const tduomenys shortBlock{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    config::ShowAlarmSettings(h->cfg.alarm, shortBlock);
    h->Show();
    Page().CheckEveryEvent->click();
    config::BuildAlarmSettings(h->cfg.alarm, false);
    EXPECT_EQ(h->cfg.alarm.block, shortBlock);
    EXPECT_FALSE(h->cfg.alarm.changed);
}

TEST_F(AlarmServerPageTest, TheRegisterBoxFollowsTheSettingsUntilTheInstallerClicksIt) {
    ShowBlock(0x00, 0x00);
    EXPECT_FALSE(Page().CheckRegister->isChecked());
    // Turning every event on checks Register by itself, disables the event log and blinks the box
    // once.
    Page().CheckEveryEvent->click();
    EXPECT_TRUE(Page().CheckRegister->isChecked());
    EXPECT_TRUE(h->cfg.alarm.registerRequest);
    EXPECT_FALSE(Page().ComboEventLog->isEnabled());
    ASSERT_EQ(blinked.size(), 1);
    EXPECT_EQ(blinked[0], Page().CheckRegister);
    Page().CheckEveryEvent->click();
    EXPECT_FALSE(Page().CheckRegister->isChecked());
    Page().ComboEventLog->setCurrentIndex(1);
    Q_EMIT Page().ComboEventLog->activated(1);
    EXPECT_TRUE(Page().CheckRegister->isChecked());
    Page().CheckStayConnected->click();  // still checked: no change, no blink
    // Three blinks: the check on every event, the uncheck when it went off, and the check on the
    // event-log choice; Stay connected left the box as it was.
    EXPECT_EQ(blinked.size(), 3);

    // One click and it is the installer's.
    Page().CheckRegister->click();
    // After the installer's own click the box no longer follows the settings, and registerClicked
    // records that.
    EXPECT_FALSE(h->cfg.alarm.registerRequest);
    EXPECT_TRUE(h->cfg.alarm.registerClicked);
    Page().CheckEveryEvent->click();
    EXPECT_FALSE(Page().CheckRegister->isChecked());
    // A fresh read with settings that would check the box leaves it as the installer set it, with
    // no blink.
    ShowBlock(0x20, 0x40);  // a new read does not undo the click
    EXPECT_FALSE(Page().CheckRegister->isChecked());
    EXPECT_EQ(blinked.size(), 3);
}

TEST_F(AlarmServerPageTest, RegisteredUsersAreListedAndDeletedOneByOne) {
    h->cfg.registeredUsers[0] = u"Ann";
    h->cfg.registeredUsers[4] = u"Ona";
    h->cfg.sysBI = 12345;
    h->Show();
    // The system ID is padded with zeros to ten digits; 4294967295, the largest 32-bit value,
    // fills all ten.
    EXPECT_EQ(Page().EditSystemBI->text(), "0000012345");
    EXPECT_TRUE(Page().EditSystemBI->isReadOnly());
    // The list has as many rows as registeredUserRows, empty names included: five before the test
    // sets ten.
    ASSERT_EQ(Page().ListRegisteredUsers->count(), 5);
    EXPECT_EQ(Page().ListRegisteredUsers->item(4)->text(), "Ona");
    h->cfg.registeredUserRows = 10;
    h->cfg.registeredUsers[6] = u"Jonas";
    h->cfg.sysBI = 4294967295u;
    h->Show();
    EXPECT_EQ(Page().EditSystemBI->text(), "4294967295");
    ASSERT_EQ(Page().ListRegisteredUsers->count(), 10);

    // Nothing selected: nothing happens.
    Page().ButtonDeleteUser->click();
    // Delete with no row selected builds no plan.
    EXPECT_TRUE(plans.empty());

    struct Case {
        const char* letter;
        std::vector<std::uint8_t> codes;  // 0 for a pause
    };
    // Letter "m" sends 0x31, waits 10 ms and ends with 0x41; letter "d" skips the 0x31 step.
    const Case cases[] = {{"m", {0x31, 0, 0x41}}, {"d", {0, 0x41}}};
    for (const Case& c : cases) {
        plans.clear();
        // The name is put back each round because the previous round's delete emptied it.
        h->cfg.registeredUsers[6] = u"Jonas";
        h->ctx = Context(true, 150, c.letter);
        h->Show();
        Page().ListRegisteredUsers->setCurrentRow(6);
        Page().ButtonDeleteUser->click();
        ASSERT_EQ(plans.size(), 1u) << c.letter;
        std::vector<std::uint8_t> codes;
        for (const config::PlanStep& s : plans[0].steps) {
            // A pause is recorded as 0 so the plan reads as one list of codes.
            codes.push_back(s.IsPause() ? 0 : s.Code());
            if (s.IsPause()) {
                EXPECT_EQ(s.pauseMs, 10);
            }
            if (s.Code() == 0x31) {
                EXPECT_EQ(s.request[1], 1);  // the second range's index 1
            }
        }
        EXPECT_EQ(codes, c.codes) << c.letter;
        // Only the selected row is emptied, in cfg and in the list; row 4 keeps its name.
        EXPECT_TRUE(h->cfg.registeredUsers[6].empty());
        EXPECT_EQ(Page().ListRegisteredUsers->item(6)->text(), "");
        EXPECT_EQ(Page().ListRegisteredUsers->item(4)->text(), "Ona");
    }
}

// Control via GPRS, and Register with it, show only from firmware 150; the info group shows from
// 111 with letter "g", not with "f", and not on 110 at all.
TEST_F(AlarmServerPageTest, GroupsFollowTheModulesFirmware) {
    const struct {
        config::FirmwareFacts firmware;
        bool control, info;
    } cases[] = {
        {config::FirmwareFacts::Of(150, ""), true, true},
        {config::FirmwareFacts::Of(149, "z"), false, true},
        {config::FirmwareFacts::Of(111, "g"), false, true},
        {config::FirmwareFacts::Of(111, "f"), false, false},
        {config::FirmwareFacts::Of(110, "z"), false, false},
    };
    for (const auto& c : cases) {
        h->cfg.firmware = c.firmware;
        // ModuleConnected reads cfg.firmware and sets the groups without a Show.
        Page().ModuleConnected(h->cfg);
        EXPECT_EQ(Page().GroupControlViaGprs->isVisibleTo(&Page()), c.control)
            << c.firmware.version << c.firmware.letter;
        EXPECT_EQ(Page().CheckRegister->isVisibleTo(&Page()), c.control);
        EXPECT_EQ(Page().GroupAlarmServerInfo->isVisibleTo(&Page()), c.info)
            << c.firmware.version << c.firmware.letter;
    }
}

TEST_F(AlarmServerPageTest, TheServersStatusReportsShowOnTheStatusLine) {
    const struct {
        std::uint8_t bits;
        AlarmServerState state;
        // A pointer to the label member whose text the status line must copy for that report.
        QLabel* AlarmServerPage::*text;
    } cases[] = {
        {0x04, AlarmServerState::Sending, &AlarmServerPage::LabelStatusSending},
        {0x08, AlarmServerState::Connecting, &AlarmServerPage::LabelStatusConnecting},
        {0x0C, AlarmServerState::Connecting, &AlarmServerPage::LabelStatusConnecting},
        {0x20, AlarmServerState::NoAnswer, &AlarmServerPage::LabelStatusNoAnswer},
        {0x28, AlarmServerState::NoAnswer, &AlarmServerPage::LabelStatusNoAnswer},
        {0x80, AlarmServerState::Refused, &AlarmServerPage::LabelStatusRefused},
        {0xA0, AlarmServerState::Refused, &AlarmServerPage::LabelStatusRefused},
        {0x10, AlarmServerState::Done, &AlarmServerPage::LabelStatusDone},
        {0x90, AlarmServerState::Done, &AlarmServerPage::LabelStatusDone},
    };
    for (const auto& c : cases) {
        // Only the third byte decides: the first two are 0xFF and change nothing.
        Page().ShowServerStatus({0xFF, 0xFF, c.bits});
        // When several bits are set, the later state in the list wins: 0x0C is Connecting, 0x28 No
        // answer, 0xA0 Refused and 0x90 Done.
        EXPECT_EQ(Page().ServerState(), c.state) << int(c.bits);
        EXPECT_EQ(Page().LabelServerStatus->text(), (Page().*c.text)->text()) << int(c.bits);
        // The source labels stay hidden; they only hold the texts.
        EXPECT_FALSE((Page().*c.text)->isVisibleTo(&Page()));
    }
    // No bit of the five, or a report too short: the line stays.
    Page().ShowServerStatus({0, 0, 0x43});
    Page().ShowServerStatus({0, 0x10});
    EXPECT_EQ(Page().ServerState(), AlarmServerState::Done);
    // A new module starts without one.
    Page().ModuleConnected(h->cfg);
    EXPECT_EQ(Page().LabelServerStatus->text(), "");
}

TEST_F(AlarmServerPageTest, EveryControlHasItsTextsInBothShippedLanguagesAndListsKeepTheirChoice) {
    // The shipped language file is read from the source tree, not from a copy next to the test.
    QFile file(QStringLiteral(KRD5_SOURCE_DATA_DIR "/comps.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    LanguageTable languages;
    ReadLanguageFile(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                     languages.kalbos);
    ASSERT_GE(languages.kalbos.size(), 2u);
    ShowBlock(0x60, 0x0C);  // technical info 3, ping 3 min.
    // With no technical info selected, the test can check that a change of language keeps no
    // selection.
    Page().ComboTechnicalInfo->setCurrentIndex(-1);
    // Language 1, back to 0 and to 1 again, so the lists must keep their choice over two switches.
    for (int language : {1, 0, 1}) {
        int found = 0;
        for (const tforma& form : languages.kalbos[static_cast<std::size_t>(language)].forms) {
            // Only the components of Form1 are applied to the page.
            if (form.name != "Form1") continue;
            for (const tkomponentas& c : form.components)
                if (QObject* control =
                        FindComponent(&Page(), QString::fromLatin1(c.name.c_str()))) {
                    ++found;
                    ApplyComponentText(languages, language, control, c.classname, c.text, c.hint);
                }
        }
        // The same 26 controls are found in each language.
        EXPECT_EQ(found, 26) << language;
    }
    // The texts are replaced but ping index 2, from bits 3 of byte 13, stays selected.
    EXPECT_EQ(Page().ComboPingPeriod->currentIndex(), 2);
    EXPECT_EQ(Page().ComboPingPeriod->itemText(4), "10 min. (numatytasis)");
    EXPECT_EQ(Page().ComboTechnicalInfo->currentIndex(), -1);
    // The unselected technical list still holds its five items.
    EXPECT_EQ(Page().ComboTechnicalInfo->count(), 5);
    EXPECT_EQ(Page().CheckSaveEventLog->text(), QString::fromUtf8("Saugoti įvykių žurnalą"));
    // The status line is re-derived in the language shown.
    Page().ShowServerStatus({0, 0, 0x08});
    EXPECT_EQ(Page().LabelServerStatus->text(), "Signalizacijos serveris: jungiamasi...");
}

// ---- In the window, against the simulated module ----

class AlarmServerWindowTest : public WindowTest {
  protected:
    // The values of the alarm-server commands the module received since the mark.
    std::vector<int> ServerCommands(std::size_t from) const {
        // Collects the second byte of each 0x26 request since the mark, in the order the module
        // received them.
        std::vector<int> out;
        const auto& requests = module.requests();
        for (std::size_t i = from; i < requests.size(); ++i)
            if (requests[i][0] == 0x26) out.push_back(requests[i][1]);
        return out;
    }
    AlarmServerPage& Page() {
        return window->page<AlarmServerPage>();
    }
    // The mark is taken before sending, so only this send's commands are returned.
    std::vector<int> Send() {
        const std::size_t mark = module.requests().size();
        window->SendAllSettings();
        RunUntilRead();
        return ServerCommands(mark);
    }
};

TEST_F(AlarmServerWindowTest, SendAsksTheServerToRegisterOrTellsItTheSettingsChanged) {
    // The simulated module answers status queries with these bits in turn, ending on 0x10, Done.
    module.setAlarmServerStatuses({0x08, 0x04, 0x10});
    StartAndRead();
    ASSERT_TRUE(Page().CheckRegister->isVisibleTo(&Page()));
    // The box is checked: register / send data, and the server's answers are shown.
    Page().CheckRegister->setChecked(true);
    // With Register checked, Send asks the server with command 2.
    EXPECT_EQ(Send(), std::vector<int>{2});
    Run(1000);
    EXPECT_EQ(Page().ServerState(), AlarmServerState::Done);
    EXPECT_EQ(Page().LabelServerStatus->text(), Page().LabelStatusDone->text());
    // Unchecked and nothing changed: no command; a change in the block: "settings changed".
    Page().CheckRegister->setChecked(false);
    // Unchecked and nothing changed: Send asks nothing of the server.
    EXPECT_EQ(Send(), std::vector<int>{});
    Page().ComboTechnicalInfo->setCurrentIndex(3);
    Q_EMIT Page().ComboTechnicalInfo->activated(3);
    EXPECT_FALSE(Page().CheckRegister->isChecked());  // the installer's click holds
    // A block change with the box unchecked sends command 3.
    EXPECT_EQ(Send(), std::vector<int>{3});
}

TEST_F(AlarmServerWindowTest, AnOlderModuleGetsNoServerCommand) {
    // Firmware 111 "g": the info group shows, but no control group and no Register box.
    module.setFirmware(111, 'g');
    StartAndRead();
    EXPECT_FALSE(Page().CheckRegister->isVisibleTo(&Page()));
    EXPECT_FALSE(Page().GroupControlViaGprs->isVisibleTo(&Page()));
    EXPECT_TRUE(Page().GroupAlarmServerInfo->isVisibleTo(&Page()));
    Page().ComboTechnicalInfo->setCurrentIndex(3);
    Q_EMIT Page().ComboTechnicalInfo->activated(3);
    // Even after a block change, this firmware gets no 0x26 command.
    EXPECT_EQ(Send(), std::vector<int>{});
}

TEST_F(AlarmServerWindowTest, DeletingARegisteredUserWritesItEmptyAtOnce) {
    StartAndRead();
    Page().ListRegisteredUsers->setCurrentRow(1);
    const std::size_t mark = module.requests().size();
    // The delete goes to the module at once, without Send.
    Page().ButtonDeleteUser->click();
    Run(200);
    std::vector<std::uint8_t> codes;
    for (std::size_t i = mark; i < module.requests().size(); ++i)
        codes.push_back(module.requests()[i][0]);
    // Only 0x2A and then 0x41 reach the module; the 0x2A request carries the deleted row, 1.
    EXPECT_EQ(codes, (std::vector<std::uint8_t>{0x2A, 0x41}));
    EXPECT_EQ(module.requests()[mark][1], 1);
}

}  // namespace
}  // namespace krd5::app::testing
