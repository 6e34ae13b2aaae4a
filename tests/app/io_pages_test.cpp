// The pages Inputs, Outputs and Outputs control: alone on a configuration of their own, and in
// the window against the simulated module.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "app/main_screen.h"
#include "app/pages/inputs_page.h"
#include "app/pages/module_text_edit.h"
#include "app/pages/outputs_control_page.h"
#include "app/pages/outputs_page.h"
#include "app/pages/users_page.h"
#include "config/config_test_support.h"
#include "config/notification_tree.h"
#include "config/page_rules.h"
#include "config/report_handlers.h"
#include "langqt/qt_text.h"
#include "page_harness.h"
#include "window_fixture.h"

namespace krd5::app::testing {
namespace {

using config::ModuleConfiguration;

// Made before the fixture's widgets.
struct AppFirst {
    // Base classes are built before members, so a fixture that lists this struct as a private base
    // runs App() before its PageHarness member creates any widget.
    AppFirst() { App(); }
};

using config::test::Cid;

// A small catalogue: two entries share the name "Burglary".
std::vector<TCIDDescription> Catalogue() {
    // Tests choose events by position in this list: 0 is "Burglary" 1130, 1 "Medical", 2 "Duress",
    // 3 the second "Burglary" 1131, 4 "Opening" and 5 "Test". Moving an entry changes what those
    // indexes select.
    return {Cid("Burglary", "1130", "partition", "zone", true, false),
            Cid("Medical", "1100", "partition", "zone", true, true),
            Cid("Duress", "1121", "partition", "user", false, true),
            Cid("Burglary", "1131", "module", "null", false, false),
            Cid("Opening", "1401", "partition", "user", true, false),
            Cid("Test", "1602", "null", "null", false, false)};
}

// An input setting record: index, flags, max violations, sensitivity / 100, seconds, event.
tduomenys InputRecord(int index, std::uint8_t flags, int seconds, tduomenys event) {
    // The seconds go high byte first. For example, 65 gives 0x00 and 0x41, so the largest value
    // that fits is 65535. The fixed fourth byte 5 is why a reported input shows a sensitivity of
    // 500.
    tduomenys r = {
        static_cast<std::uint8_t>(index),  flags, 0, 5, static_cast<std::uint8_t>(seconds >> 8),
        static_cast<std::uint8_t>(seconds)};
    // The event bytes follow the six header bytes unchanged. With the five-byte events the tests
    // use, each record is eleven bytes long.
    r.insert(r.end(), event.begin(), event.end());
    return r;
}

// prompts is declared before h because h's initializer takes &prompts, and members are built in
// declaration order.
class InputsPageTest : public ::testing::Test, private AppFirst {
  protected:
    InputsPageTest() {
        App();
        // The catalogue is set before Show so that the event lists are built from these six
        // entries and not from an empty catalogue.
        h.ctx.catalogue = Catalogue();
        h.Show();
    }
    // Stores a reported input record and shows the configuration, as after a read.
    void Report(const tduomenys& record) {
        // The handler is given the context as well, so the record is read against the catalogue
        // above. Show then redisplays the whole configuration, as it would after a read.
        config::handlers::InputSetting(h.cfg, h.ctx, record);
        h.Show();
    }
    // The index is zero-based: In(0) is IN1 and In(5) is IN6.
    const InputsPage::InputControls& In(int i) { return h.page->Input(i); }
    ScriptedPrompts prompts;
    PageHarness<InputsPage> h{WithPrompts(&prompts)};
};

// The reference c stays bound to IN2's controls across both reports, so the second half checks the
// same widgets after a rejected record.
TEST_F(InputsPageTest, StoredRecordsAreShownWithTheirEventAndParameters) {
    // IN2: send CID, NC, 1.3 s, 00:01:05, restore; partition 2, zone 17 of "Burglary" (1130).
    Report(InputRecord(1, 0x01 | 0x08 | 0x40, 65, {0x06, 0x13, 0x00, 0x20, 0x17}));
    const auto& c = In(1);
    EXPECT_EQ(c.function->currentIndex(), 1);
    EXPECT_EQ(c.type->currentIndex(), 1);
    // The record carries 5 hundreds of milliseconds, which the box shows as 500.
    EXPECT_EQ(c.sensitivity->value(), 500);
    // 65 seconds is shown as 0:01:05.
    EXPECT_EQ(c.noReaction->time(), QTime(0, 1, 5));
    EXPECT_EQ(c.event->currentText(), "Burglary");
    EXPECT_TRUE(c.restore->isChecked());
    EXPECT_FALSE(c.restore->isHidden());
    EXPECT_EQ(c.grid->item(0, 0)->text(), "2");
    EXPECT_EQ(c.grid->item(0, 4)->text(), "17");
    // The zone shown as "17" is looked up at zero-based index 16 in the panel's names, so the name
    // column follows the number column.
    EXPECT_EQ(c.grid->item(0, 5)->text(), QString::fromStdString(h.cfg.panel.Name(1, 16)));
    // The event key is in the catalogue, so no message is raised.
    EXPECT_TRUE(prompts.asked.empty());

    // A record with function 3 is not shown: the controls keep what they showed.
    Report(InputRecord(1, 0x03, 7, {0x06, 0x11, 0x00, 0x10, 0x01}));
    EXPECT_EQ(c.function->currentIndex(), 1);
    EXPECT_EQ(c.noReaction->time(), QTime(0, 1, 5));
    EXPECT_EQ(c.grid->item(0, 4)->text(), "17");
}

TEST_F(InputsPageTest, ParametersOutsideTheirRangeKeepTheInitialIndex) {
    struct Case {
        int input;
        tduomenys event;
        const char* group;
        const char* zone;
    };
    // Each case gives the input reported into, its event bytes, and the partition and zone (or
    // user) texts the grid must show. A value out of range falls back to a default instead of
    // being shown.
    const Case cases[] = {
        {2, {0x06, 0x13, 0x00, 0x00, 0x70}, "1", "3"},   // zone 70 of 64: zone of IN3
        {0, {0x06, 0x13, 0x00, 0x00, 0x05}, "1", "5"},   // partition 0: partition 1
        {3, {0x06, 0x13, 0x00, 0x91, 0x00}, "1", "4"},   // partition 9 of 8, zone 100
        {4, {0x06, 0x13, 0x00, 0x80, 0x64}, "8", "64"},  // the last of both
        {5, {0x06, 0x12, 0x10, 0x10, 0x63}, "1", "63"},  // user 63 of "Duress"
        {5, {0x06, 0x12, 0x10, 0x10, 0x64}, "1", "0"},   // user 64 does not exist: user 0
    };
    // The last two cases both report into IN6, so the second overwrites the first. Each check
    // therefore reads only the record just reported.
    for (const Case& c : cases) {
        Report(InputRecord(c.input, 0x01, 0, c.event));
        // Column 0 holds the partition and column 4 holds the zone or user number.
        EXPECT_EQ(In(c.input).grid->item(0, 0)->text(), c.group) << c.input;
        EXPECT_EQ(In(c.input).grid->item(0, 4)->text(), c.zone) << c.input;
    }
}

// The key in this record matches no catalogue entry, so no event can be selected and the grid has
// nothing to describe.
TEST_F(InputsPageTest, AKeyTheCatalogueLacksIsToldAndLeavesTheListWithoutSelection) {
    Report(InputRecord(0, 0x01, 0, {0x06, 0x99, 0x90, 0x10, 0x01}));
    EXPECT_EQ(In(0).event->currentIndex(), -1);
    EXPECT_TRUE(In(0).grid->isHidden());
    ASSERT_EQ(prompts.asked.size(), 1u);  // once, not once per input
    EXPECT_EQ(prompts.asked[0].text, "Corrupted CID_Descriptions.txt file");
    // The stored bytes are written back as they came.
    EXPECT_EQ(config::BuildInput(h.cfg.inputs[0], 0, h.ctx.catalogue).event,
              (tduomenys{0x06, 0x99, 0x90, 0x10, 0x01}));
}

// Only the combination "send CID" and a non-zero event with an unknown key raises the catalogue
// message. A zero event, an unused input and an SMS input stay silent.
TEST_F(InputsPageTest, OnlyAContactIdInputWithARealEventTheCatalogueLacksIsTold) {
    const tduomenys unknown = {0x06, 0x99, 0x90, 0x10, 0x01};
    const tduomenys zero = {0x00, 0x00, 0x00, 0x00, 0x00};
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint8_t, tduomenys>> inputs;  // flags and event of IN1, IN2..
        bool told;
    };
    const Case cases[] = {
        {"not used, unknown key", {{0x00, unknown}}, false},
        {"send SMS, unknown key", {{0x02, unknown}}, false},
        {"send CID, all-zero event", {{0x01, zero}}, false},
        {"send CID, unknown key", {{0x01, unknown}}, true},
        {"two inputs with unknown keys", {{0x01, unknown}, {0x01 | 0x40, unknown}}, true},
    };
    for (const Case& c : cases) {
        // Each case starts again from the factory configuration so that inputs stored by an
        // earlier case cannot raise or hide the message.
        h.cfg = config::FactoryConfiguration(nullptr);
        // Records go straight through the handler without Show. The only Show that can ask
        // anything is therefore the one after prompts are cleared.
        for (std::size_t i = 0; i < c.inputs.size(); ++i)
            config::handlers::InputSetting(
                h.cfg, h.ctx,
                InputRecord(static_cast<int>(i), c.inputs[i].first, 0, c.inputs[i].second));
        prompts.asked.clear();
        h.Show();
        // In the two-input case both inputs lack their key, yet the count is still one.
        EXPECT_EQ(prompts.asked.size(), c.told ? 1u : 0u) << c.name;
    }
    // A factory default reported back by the module: every input not used, every event zero.
    h.cfg = config::FactoryConfiguration(nullptr);
    prompts.asked.clear();
    h.Show();
    EXPECT_TRUE(prompts.asked.empty());
}

// Functions are indexed 0 for not used, 1 for send CID and 2 for send SMS. Each shows a different
// set of panels.
TEST_F(InputsPageTest, EachFunctionShowsItsControls) {
    struct Case {
        int function;
        bool parameters, event, sms;
    };
    const Case cases[] = {{0, false, false, false}, {1, true, true, false}, {2, true, false, true}};
    for (const Case& c : cases) {
        // setCurrentIndex alone does not emit activated in Qt. The test emits it to stand in for a
        // user's choice, which is what the page reacts to.
        In(0).function->setCurrentIndex(c.function);
        Q_EMIT In(0).function->activated(c.function);
        // The combo index is stored as the function value itself.
        EXPECT_EQ(h.cfg.inputs[0].function, c.function);
        EXPECT_EQ(In(0).parameters->isVisible(), c.parameters) << c.function;
        EXPECT_EQ(In(0).eventPanel->isVisible(), c.event) << c.function;
        EXPECT_EQ(In(0).smsPanel->isVisible(), c.sms) << c.function;
    }
    // The texts of the parameters strip as the designed page has them.
    EXPECT_EQ(In(0).labelParameters->text(), "Parameters:");
    EXPECT_EQ(In(0).labelMs->text(), "ms");
    EXPECT_EQ(In(0).labelHourMinSec->text(), "hour:min:sec");
    EXPECT_EQ(In(0).sensitivity->minimum(), 400);
    EXPECT_EQ(In(0).sensitivity->maximum(), 2500);
    EXPECT_EQ(In(0).sensitivity->singleStep(), 100);
}

// Typed values are rounded down to the hundred: 1250 becomes 1200, 450 becomes 400 and 1999
// becomes 1900. Values already on a hundred stay as typed.
TEST_F(InputsPageTest, TheSensitivityBoxShowsWhatIsKept) {
    // The module keeps the sensitivity in hundreds of milliseconds, 400..2500 ms.
    const struct {
        const char* typed;
        int kept;
    } cases[] = {{"1250", 1200}, {"2500", 2500}, {"450", 400}, {"1999", 1900}, {"700", 700}};
    QSpinBox* box = In(0).sensitivity;
    for (const auto& c : cases) {
        // Focus and select-all make the typed digits replace the previous value instead of adding
        // to it.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, c.typed);
        // The rounded value is stored while the text is still being typed, before focus leaves the
        // box.
        EXPECT_EQ(h.cfg.inputs[0].sensitivityMs, c.kept) << c.typed;
        EXPECT_EQ(box->value(), c.kept) << c.typed;
        // Once focus leaves, the box's text is redrawn from the kept value, so "1250" reads
        // "1200".
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->text(), QString::number(c.kept)) << c.typed;
        // The built record holds the kept value divided by 100, for example 12 for 1200.
        EXPECT_EQ(config::BuildInput(h.cfg.inputs[0], 0, h.ctx.catalogue).sensitivity100,
                  c.kept / 100);
    }
}

// 18:12:15 is 18·3600 + 12·60 + 15 = 65535 seconds, the largest two-byte value, so later times are
// pulled back to it.
TEST_F(InputsPageTest, TheNoReactionPickerStopsAt181215) {
    In(0).noReaction->setTime(QTime(18, 12, 16));
    EXPECT_EQ(In(0).noReaction->time(), QTime(18, 12, 15));
    EXPECT_EQ(h.cfg.inputs[0].noReactionSeconds, 65535);
    In(0).noReaction->setTime(QTime(23, 59, 59));
    EXPECT_EQ(In(0).noReaction->time(), QTime(18, 12, 15));
    In(0).noReaction->setTime(QTime(18, 12, 15));
    EXPECT_EQ(h.cfg.inputs[0].noReactionSeconds, 65535);
    // 0:00:59 is stored as 59 seconds.
    In(0).noReaction->setTime(QTime(0, 0, 59));
    EXPECT_EQ(h.cfg.inputs[0].noReactionSeconds, 59);
}

TEST_F(InputsPageTest, ChoosingAnEventSetsItsRulesAndTheSmsMark) {
    // IN3 is set to send CID so that its event panel and SMS mark take part.
    In(2).function->setCurrentIndex(1);
    Q_EMIT In(2).function->activated(1);
    // The mark's hint is built from SMS phrases 1 and 7 and from the name of IN3's own zone, which
    // is at index 2.
    h.cfg.smsPhrases[1] = "Alarm";
    h.cfg.smsPhrases[7] = "medical";
    h.cfg.panel.Name(1, 2) = "Hall";
    // "Duress" allows no restore: the box is unchecked and hidden; it is a 24-hour event.
    h.cfg.inputs[2].restore = true;
    In(2).event->setCurrentIndex(2);
    Q_EMIT In(2).event->activated(2);
    EXPECT_FALSE(h.cfg.inputs[2].restore);
    EXPECT_TRUE(h.cfg.inputs[2].hours24);
    EXPECT_TRUE(In(2).restore->isHidden());
    EXPECT_EQ(In(2).grid->item(0, 4)->text(), "0");  // users count from 0
    EXPECT_TRUE(In(2).smsMark->isVisible());         // 1121 sends an SMS
    // "Medical" (1100): the mark's hint is SMS phrase 1, SMS phrase 7 and the zone's name.
    In(2).event->setCurrentIndex(1);
    Q_EMIT In(2).event->activated(1);
    EXPECT_FALSE(In(2).restore->isHidden());
    // "Medical" takes a zone, and IN3's own zone number is 3.
    EXPECT_EQ(In(2).grid->item(0, 4)->text(), "3");  // zone: the input's own
    EXPECT_TRUE(In(2).smsMark->isVisible());
    EXPECT_EQ(In(2).smsMark->toolTip(), "Alarm medical Hall");
    // "Burglary" (1130) sends no SMS.
    In(2).event->setCurrentIndex(0);
    Q_EMIT In(2).event->activated(0);
    EXPECT_TRUE(In(2).smsMark->isHidden());
    // With "Send SMS" the mark is hidden whatever the event.
    In(2).event->setCurrentIndex(1);
    Q_EMIT In(2).event->activated(1);
    In(2).function->setCurrentIndex(2);
    Q_EMIT In(2).function->activated(2);
    EXPECT_TRUE(In(2).smsMark->isHidden());
}

// Index 3 is the second of the two "Burglary" entries. The page lays out its controls from the
// first entry of that name, but the built event comes from the chosen entry.
TEST_F(InputsPageTest, TwoEntriesOfOneNameShareControlsButWriteTheirOwnEvent) {
    In(0).function->setCurrentIndex(1);
    Q_EMIT In(0).function->activated(1);
    In(0).event->setCurrentIndex(3);  // the second "Burglary" (1131, module / null)
    Q_EMIT In(0).event->activated(3);
    // The controls follow the first "Burglary": partition and zone, restore offered.
    EXPECT_FALSE(In(0).restore->isHidden());
    EXPECT_EQ(In(0).grid->item(0, 4)->text(), "1");
    EXPECT_EQ(config::BuildInput(h.cfg.inputs[0], 0, h.ctx.catalogue).event,
              (tduomenys{0x06, 0x13, 0x10, 0x10, 0x01}));
}

TEST_F(InputsPageTest, TheGridMenuAndNameEditing) {
    for (int i : {0, 3}) {
        // IN1 and IN4 are set to send CID so that both have a grid.
        In(i).function->setCurrentIndex(1);
        Q_EMIT In(i).function->activated(1);
    }
    h.cfg.panel.Name(1, 2) = "Garage";
    // ParameterChoices(input, row kind) lists one-based "n: name" texts. Kind 1 gives the 64 zones
    // and kind 0 gives the 8 partitions. Zone index 2 is therefore "3: Garage".
    const QStringList zones = h.page->ParameterChoices(0, 1);
    ASSERT_EQ(zones.size(), 64);
    EXPECT_EQ(zones[2], "3: Garage");
    EXPECT_EQ(h.page->ParameterChoices(0, 0).size(), 8);
    EXPECT_EQ(h.page->ParameterChoices(0, 0)[0].left(3), "1: ");
    // Every cell of the grid lies inside it, the last arrow too.
    QTableWidget* grid = In(0).grid;
    // A cell outside the viewport could not be clicked. This is why the arrow column is checked
    // too.
    for (int column = 0; column < grid->columnCount(); ++column)
        EXPECT_TRUE(
            grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(0, column))))
            << "column " << column;
    // A click on the arrow opens the menu; choosing zone 3 shows it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 6)).center());
    ASSERT_NE(h.page->ParameterMenu(), nullptr);
    ASSERT_EQ(h.page->ParameterMenu()->actions().size(), 64);
    // Action 2 is zone 3, stored as zone index 2.
    h.page->ParameterMenu()->actions()[2]->trigger();
    // The menu is hidden so it does not stay open after the test.
    h.page->ParameterMenu()->hide();
    EXPECT_EQ(h.cfg.inputs[0].zoneIndex, 2);
    EXPECT_EQ(grid->item(0, 4)->text(), "3");
    EXPECT_EQ(grid->item(0, 5)->text(), "Garage");
    // IN4 shows zone 4; renaming it from IN4 to zone 3's grid shows in IN1 as well.
    h.page->ChooseParameter(3, 1, 2);
    h.page->RenameParameter(3, 1, "Back door");
    EXPECT_EQ(h.cfg.panel.Name(1, 2), "Back door");
    EXPECT_EQ(grid->item(0, 5)->text(), "Back door");
    // Names hold 16 characters: a longer one is refused, the name stays.
    h.page->RenameParameter(3, 1, "Back door of the garage");
    EXPECT_EQ(h.cfg.panel.Name(1, 2), "Back door");
    // Out of range choices are ignored.
    h.page->ChooseParameter(0, 1, 64);
    EXPECT_EQ(h.cfg.inputs[0].zoneIndex, 2);
}

// The parameters strip keeps its groups apart: "ms" does not run into "No reaction time:".
TEST_F(InputsPageTest, TheParametersStripKeepsItsGroupsApart) {
    In(0).function->setCurrentIndex(1);
    Q_EMIT In(0).function->activated(1);
    // Pending events are processed so the layout has placed the labels before their geometry is
    // read.
    QApplication::processEvents();
    // The gap runs from the right edge of "ms" to the left edge of "No reaction time:". It must be
    // at least one average character wide.
    const int gap = In(0).labelNoReaction->x() - In(0).labelMs->geometry().right();
    EXPECT_GE(gap, In(0).labelMs->fontMetrics().averageCharWidth());
    EXPECT_GE(In(0).labelSensitivity->x() - In(0).type->geometry().right(),
              In(0).labelMs->fontMetrics().averageCharWidth());
}

TEST_F(InputsPageTest, SmsTextIsCutAndLineBreaksBecomeBlanks) {
    // IN2 is set to send SMS so that its text box is in use.
    In(1).function->setCurrentIndex(2);
    Q_EMIT In(1).function->activated(2);
    // The module keeps 50 characters: typing stops there, with a message.
    QTest::keyClicks(In(1).smsText, QString(60, QLatin1Char('x')));
    EXPECT_EQ(h.cfg.inputs[1].smsText, std::string(50, 'x'));
    EXPECT_TRUE(LastRefusalMessage(In(1).smsText).contains("50"));
    In(1).smsText->clear();
    // textEdited is emitted directly with the line breaks a paste could bring. "\r\n" becomes a
    // single blank, not two, and "\n" becomes one.
    Q_EMIT In(1).smsText->textEdited(QStringLiteral("Door\r\nopen\nnow"));
    EXPECT_EQ(h.cfg.inputs[1].smsText, "Door open now");
    EXPECT_EQ(In(1).smsText->text(), "Door open now");
}

TEST_F(InputsPageTest, TheWarningMarkLeadsToTheUsersAlarmSms) {
    In(4).function->setCurrentIndex(2);
    Q_EMIT In(4).function->activated(2);
    // The mark shows here because no user of the factory configuration has alarm SMS.
    EXPECT_TRUE(In(4).exclamation->isVisible());
    int wanted = 0;
    // Clicking the mark only emits alarmSmsWanted. Counting the emissions shows that one click
    // gives one request.
    QObject::connect(h.page.get(), &InputsPage::alarmSmsWanted, [&] { ++wanted; });
    QTest::mouseClick(In(4).exclamation, Qt::LeftButton);
    EXPECT_EQ(wanted, 1);
    // A user with alarm SMS: the mark goes when the page is entered again.
    h.cfg.users[3].flags1 = config::userbits::kAlarmSms;
    h.page->hide();
    h.page->show();
    EXPECT_FALSE(In(4).exclamation->isVisible());
}

TEST_F(InputsPageTest, TheAdvancedCommunicatorHasFourInputs) {
    // IN6 is given a function first so the check below shows that Advanced mode resets it to 0.
    h.cfg.inputs[5].function = 1;
    config::ApplyWorkMode(h.cfg, config::WorkMode::Advanced);
    h.Show();
    EXPECT_EQ(h.cfg.inputs[5].function, 0);
    // Advanced mode keeps IN1 to IN4 and hides IN5 and IN6.
    EXPECT_TRUE(In(3).group->isVisible());
    EXPECT_FALSE(In(4).group->isVisible());
    EXPECT_FALSE(In(5).group->isVisible());
    // Communicator mode shows IN6 again.
    config::ApplyWorkMode(h.cfg, config::WorkMode::Communicator);
    h.Show();
    EXPECT_TRUE(In(5).group->isVisible());
}

TEST_F(InputsPageTest, ALanguageChangeKeepsTheChoices) {
    In(0).function->setCurrentIndex(1);
    Q_EMIT In(0).function->activated(1);
    // Event 4 is "Opening", which takes a user. Users count from 0, so index 9 chosen below shows
    // as "9", while zone index 2 shows as "3".
    In(0).event->setCurrentIndex(4);
    Q_EMIT In(0).event->activated(4);
    h.page->ChooseParameter(0, 1, 9);
    In(1).type->setCurrentIndex(1);
    Q_EMIT In(1).type->activated(1);
    // The catalogue name and IN1's type text are changed in place, as a language file would change
    // them. Retranslate must then redraw the lists without losing the selections.
    h.ctx.catalogue[4].displayName = "Atidarymas";
    In(0).type->setItemText(1, "NU");  // as the language file sets IN1's list
    h.page->Retranslate();
    EXPECT_EQ(In(0).function->currentIndex(), 1);
    EXPECT_EQ(In(0).event->currentText(), "Atidarymas");
    EXPECT_EQ(h.cfg.inputs[0].zoneIndex, 9);
    EXPECT_EQ(In(0).grid->item(0, 4)->text(), "9");
    EXPECT_EQ(In(1).type->currentIndex(), 1);
    // The other inputs' type lists are rebuilt from IN1's texts, so IN2 shows "NU" at its kept
    // index.
    EXPECT_EQ(In(1).type->currentText(), "NU");  // the copies take IN1's texts
}

// ------------------------------------------------------------------------------ outputs

class OutputsPageTest : public ::testing::Test, private AppFirst {
  protected:
    OutputsPageTest() {
        App();
        h.Show();
    }
    const OutputsPage::OutputControls& Out(int o) { return h.page->Output(o); }
    // Function codes do not match combo positions: code 6 sits at position 4. The item is found by
    // its data. The ASSERT stops only this helper, not the test.
    void Choose(int o, int code) {
        const int index = Out(o).function->findData(code);
        ASSERT_GE(index, 0) << code;
        Out(o).function->setCurrentIndex(index);
        Q_EMIT Out(o).function->activated(index);
    }
    // Lists the code stored as data in each item, in the order the combo shows them.
    QList<int> Codes(int o) {
        QList<int> codes;
        for (int k = 0; k < Out(o).function->count(); ++k)
            codes << Out(o).function->itemData(k).toInt();
        return codes;
    }
    ScriptedPrompts prompts;
    // Declared before h because Services() runs while h is initialized. The lambda reads the flag
    // at call time, so tests can switch it later.
    bool reading = false;  // the module is being read
    PageHarness<OutputsPage> h{Services()};
    PageServices Services() {
        PageServices s = WithPrompts(&prompts);
        // The page asks this lambda whether the module is being read, which lets a test suppress
        // the remote-control question.
        s.reading = [this] { return reading; };
        return s;
    }
};

TEST_F(OutputsPageTest, CaptionsAndOutputsFollowTheModuleKind) {
    struct Case {
        bool krd3, noRelays;
        const char* captions[4];
        bool relaysShown;
    };
    // KRD3 modules name the last two outputs relays. noRelays hides OC3 and OC4 instead of
    // renaming them.
    const Case cases[] = {{true, false, {"OC 1", "OC 2", "Relay 1", "Relay 2"}, true},
                          {false, false, {"OC 1", "OC 2", "OC 3", "OC 4"}, true},
                          {false, true, {"OC 1", "OC 2", "OC 3", "OC 4"}, false}};
    for (const Case& c : cases) {
        h.cfg.kind.krd3 = c.krd3;
        h.cfg.kind.noRelays = c.noRelays;
        h.Show();
        for (int o = 0; o < 4; ++o) EXPECT_EQ(Out(o).group->title(), c.captions[o]) << o;
        EXPECT_EQ(Out(2).group->isVisible(), c.relaysShown);
        EXPECT_EQ(Out(3).group->isVisible(), c.relaysShown);
        EXPECT_TRUE(Out(1).group->isVisible());
    }
}

TEST_F(OutputsPageTest, ArmDisarmIsOfferedFromFirmware150AndUnofferedCodesAreNotShown) {
    // Under the default firmware, code 6 is listed last and is shown as "Arm / Disarm".
    EXPECT_EQ(Codes(0), (QList<int>{0, 1, 2, 3, 6}));
    EXPECT_EQ(Out(0).function->itemText(4), "Arm / Disarm");
    Choose(0, 2);
    // The function code is kept in the low three bits of the flags.
    EXPECT_EQ(h.cfg.outputs[0].flags & 7, 2);
    // Firmware 111: no code 6; an output stored with it is not shown.
    h.cfg.firmware = config::FirmwareFacts::Of(111, "g");
    h.cfg.outputs[0].flags = 6;
    // 0x08 is the pulse bit and 0x20 the inversion bit (together 0x28, as
    // FunctionsSetPulseAndBiswitch shows). Only the inversion box is checked here.
    h.cfg.outputs[1].flags = 0x20 | 0x08;
    h.Show();
    EXPECT_EQ(Codes(0), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(Out(0).function->currentData().toInt(), 2);  // kept
    EXPECT_TRUE(Out(1).inversion->isChecked());
    // Codes 4 and 5 are never shown: a report with them leaves the output as it was.
    h.cfg.firmware = config::FirmwareFacts{};
    for (std::uint8_t code : {4, 5}) {
        // A report for output 2 with code 4 or 5 is not taken into the configuration, so its
        // function stays 0.
        config::handlers::OutputSetting(h.cfg, tduomenys{1, code, 0, 9});
        // Output 3 is given the code directly, bypassing the handler. The page still shows 0 for
        // it.
        h.cfg.outputs[2].flags = code;  // even when it got into the configuration
        h.Show();
        EXPECT_EQ(Out(1).function->currentData().toInt(), 0) << int(code);
        EXPECT_EQ(h.cfg.outputs[1].flags & 7, 0) << int(code);
        EXPECT_EQ(Out(2).function->currentData().toInt(), 0) << int(code);
    }
}

TEST_F(OutputsPageTest, FunctionsSetPulseAndBiswitch) {
    struct Case {
        int code;
        bool pulseChecked, pulseEnabled, biswitchEnabled;
    };
    // Codes 1 to 3 force a pulse, and code 6 forces the bistable switch. Manual (0) leaves both
    // choices enabled and keeps the bistable switch left over from code 6.
    const Case cases[] = {{1, true, true, false},
                          {2, true, true, false},
                          {3, true, true, false},
                          {6, false, false, true},
                          {0, false, true, true}};
    for (const Case& c : cases) {
        Choose(1, c.code);
        EXPECT_EQ(Out(1).pulse->isChecked(), c.pulseChecked) << c.code;
        EXPECT_EQ(Out(1).biswitch->isChecked(), !c.pulseChecked) << c.code;
        EXPECT_EQ(Out(1).pulse->isEnabled(), c.pulseEnabled) << c.code;
        EXPECT_EQ(Out(1).biswitch->isEnabled(), c.biswitchEnabled) << c.code;
        // "Duration:" and "val:min:sec" only while "Pulse".
        EXPECT_EQ(Out(1).duration->isVisible(), c.pulseChecked) << c.code;
        EXPECT_EQ(Out(1).labelDuration->isVisible(), c.pulseChecked) << c.code;
        EXPECT_EQ(Out(1).labelValMinSec->isVisible(), c.pulseChecked) << c.code;
        EXPECT_EQ((h.cfg.outputs[1].flags & 0x08) != 0, c.pulseChecked) << c.code;
    }
    // Under manual, clicking "Pulse" sets bit 0x08 and shows the duration again.
    Out(1).pulse->click();
    EXPECT_TRUE(h.cfg.outputs[1].flags & 0x08);
    EXPECT_TRUE(Out(1).duration->isVisible());
    Out(1).inversion->click();
    // 0x08 pulse plus 0x20 inversion, with code 0 in the low bits, gives 0x28.
    EXPECT_EQ(h.cfg.outputs[1].flags, 0x28);
}

TEST_F(OutputsPageTest, DurationLimits) {
    EXPECT_EQ(Out(0).duration->time(), QTime(0, 0, 1));
    struct Case {
        QTime set, shown;
        int stored;
    };
    // A zero duration is raised to 1 second, and anything above 18:12:15 is cut to 65535. 1:02:03
    // is 3600 + 120 + 3 = 3723 seconds.
    const Case cases[] = {{QTime(0, 0, 0), QTime(0, 0, 1), 1},
                          {QTime(18, 12, 16), QTime(18, 12, 15), 65535},
                          {QTime(23, 0, 0), QTime(18, 12, 15), 65535},
                          {QTime(1, 2, 3), QTime(1, 2, 3), 3723}};
    for (const Case& c : cases) {
        Out(3).duration->setTime(c.set);
        EXPECT_EQ(Out(3).duration->time(), c.shown);
        EXPECT_EQ(h.cfg.outputs[3].duration, c.stored);
    }
}

TEST_F(OutputsPageTest, AnOutputLeavingManualMayBeTakenFromTheRemoteControlList) {
    // Masks 0x80 and 0x40 mark control of output 1 and output 2.
    h.cfg.pgmPhones[4] = {"37061234567", 0x80};  // entry 5: output 1 only
    h.cfg.pgmPhones[6] = {"37069999999", 0xC0};  // output 1 and 2
    h.cfg.pgmPhones[9] = {"37060000000", 0x40};  // output 2 only
    // Answering No leaves the remote-control entries as they were.
    prompts.messageAnswers = {kButtonNo};
    Choose(0, 1);
    ASSERT_EQ(prompts.asked.size(), 1u);
    // Only the entries that control output 1 are listed, entries 5 and 7, each followed by "; ".
    // Entry 10 controls only output 2 and is left out.
    EXPECT_EQ(prompts.asked[0].text, krd5::Phrase(109) + "\n\n37061234567; 37069999999; ");
    EXPECT_EQ(prompts.asked[0].buttons, kButtonYes | kButtonNo);
    EXPECT_EQ(h.cfg.outputs[0].flags & 7, 1);  // the change stands either way
    EXPECT_EQ(h.cfg.pgmPhones[4].mask, 0x80);
    prompts.messageAnswers = {kButtonYes};
    // Output 1 is still controlled by those entries, so the question comes again. With Yes, bit
    // 0x80 is removed from them. Entry 5 then controls nothing and is emptied, number included.
    // Entry 7 keeps 0x40, and entry 10 is untouched.
    Choose(0, 2);
    EXPECT_EQ(h.cfg.pgmPhones[4], (config::PgmPhoneRecord{}));
    EXPECT_EQ(h.cfg.pgmPhones[6], (config::PgmPhoneRecord{"37069999999", 0x40}));
    EXPECT_EQ(h.cfg.pgmPhones[9], (config::PgmPhoneRecord{"37060000000", 0x40}));
    // Manual asks nothing; nor does a change while the module is being read.
    Choose(1, 0);
    reading = true;
    Choose(1, 3);
    // The total stays at two because neither change here asks anything.
    EXPECT_EQ(prompts.asked.size(), 2u);
}

// ------------------------------------------------------------------------------ outputs control

class OutputsControlPageTest : public ::testing::Test, private AppFirst {
  protected:
    OutputsControlPageTest() { App(); }
    QTableWidget* Grid() { return h.page->GridOutputsControl; }
    // Output columns start at column 2. A cell counts as ticked when it carries an icon.
    bool Image(int row, int output) { return !Grid()->item(row, 2 + output)->icon().isNull(); }
    PageHarness<OutputsControlPage> h;
};

TEST_F(OutputsControlPageTest, NumbersAreEditedInPlaceAndKeepOnlyDigits) {
    // There are 32 entries, numbered from 1 in column 0.
    EXPECT_EQ(Grid()->rowCount(), 32);
    EXPECT_EQ(Grid()->item(31, 0)->text(), "32");
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"+86-07", "8607"},
                 {"1234567890123456789", "123456789012345"},
                 {"abc", ""},
                 {" 370 600 ", "370600"}};
    for (const auto& c : cases) {
        h.page->EditPhone(3, QString::fromUtf8(c.typed));
        EXPECT_EQ(h.cfg.pgmPhones[3].phone, c.stored) << c.typed;
        EXPECT_EQ(Grid()->item(3, 1)->text(), c.stored);
    }
    // The same number twice is allowed.
    h.page->EditPhone(4, "370600");
    h.page->EditPhone(5, "370600");
    EXPECT_EQ(h.cfg.pgmPhones[5].phone, "370600");
    // A click opens the editor in the cell; what is typed there is stored the same way.
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                      Grid()->visualRect(Grid()->model()->index(7, 1)).center());
    auto* editor = Grid()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("+44 (20) 7");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor hands its text over queued
    // "+44 (20) 7" keeps only its digits, "44207".
    EXPECT_EQ(h.cfg.pgmPhones[7].phone, "44207");
    EXPECT_EQ(Grid()->item(7, 1)->text(), "44207");
}

TEST_F(OutputsControlPageTest, OutputCellsSwitchOnlyRowsWithANumber) {
    // Only 0x80 and 0x40 have cells. 0x20 stays in the mask untouched by clicks, but no cell shows
    // it.
    h.cfg.pgmPhones[0] = {"111", 0x80 | 0x20};
    h.cfg.pgmPhones[1] = {"", 0xC0};  // no number: no images
    h.Show();
    EXPECT_TRUE(Image(0, 0));
    EXPECT_FALSE(Image(0, 1));
    EXPECT_FALSE(Image(1, 0));
    EXPECT_FALSE(Image(1, 1));
    auto click = [&](int row, int column) {
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                          Grid()->visualRect(Grid()->model()->index(row, column)).center());
    };
    // Clicking column 3 adds 0x40 and leaves 0x80 and 0x20 as they were.
    click(0, 3);
    EXPECT_EQ(h.cfg.pgmPhones[0].mask, 0x80 | 0x40 | 0x20);
    EXPECT_TRUE(Image(0, 1));
    click(0, 2);
    EXPECT_EQ(h.cfg.pgmPhones[0].mask, 0x40 | 0x20);
    // Row 2 has no number, so the click leaves its mask at 0xC0.
    click(1, 2);
    EXPECT_EQ(h.cfg.pgmPhones[1].mask, 0xC0);
    // Space switches the cell under the cursor.
    Grid()->setCurrentCell(0, 2);
    // Space toggles the current cell (0, 2) back on, restoring 0x80.
    QTest::keyClick(Grid(), Qt::Key_Space);
    EXPECT_EQ(h.cfg.pgmPhones[0].mask, 0x80 | 0x40 | 0x20);
    // "Clear selected" empties the selected row.
    Grid()->selectRow(0);
    // Clearing sets the row's whole record to the empty default, number and mask alike.
    h.page->ButtonClearSelected->click();
    EXPECT_EQ(h.cfg.pgmPhones[0], (config::PgmPhoneRecord{}));
    EXPECT_EQ(Grid()->item(0, 1)->text(), "");
    EXPECT_FALSE(Image(0, 0));
}

// The tick sits in the middle of its cell, under the centred column title: the painted
// pixels of a ticked cell are centred on the cell.
TEST_F(OutputsControlPageTest, TicksAreCentredInTheirCells) {
    h.cfg.pgmPhones[0] = {"111", 0x80 | 0x40};
    h.Show();
    // Events are processed so the cells are painted before they are grabbed.
    QApplication::processEvents();
    for (int column : {2, 3}) {
        const QRect cell = Grid()->visualRect(Grid()->model()->index(0, column));
        const QImage picture = Grid()->viewport()->grab(cell).toImage();
        // The background is sampled one pixel in from the left edge, halfway down, where the tick
        // does not reach.
        const QRgb background = picture.pixel(1, picture.height() / 2);
        long sum = 0, count = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qGray(picture.pixel(x, y)) < qGray(background) - 40) {
                    sum += x;
                    ++count;
                }
        // At least 11 dark pixels are needed, so a cell without a painted tick fails instead of
        // giving a meaningless mean.
        ASSERT_GT(count, 10) << "column " << column;
        EXPECT_NEAR(static_cast<double>(sum) / count, picture.width() / 2.0, 4.0)
            << "column " << column;
    }
}

TEST_F(OutputsControlPageTest, DesignedTexts) {
    QStringList headers;
    for (int c = 0; c < 4; ++c) headers << Grid()->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"No.", "Phone number", "OC1 (1)", "OC2 (2)"}));
    EXPECT_EQ(h.page->ButtonClearSelected->text(), "Clear selected");
    const char* names[] = {"CheckBoxControlOc1", "CheckBoxControlOc2", "CheckBoxControlRelay1",
                           "CheckBoxControlRelay2"};
    const char* texts[] = {"OC1 (1)", "OC2 (2)", "Relay 1 (3)", "Relay 2 (4)"};
    for (int o = 0; o < 4; ++o) {
        // The boxes are found by object name, so renaming them in the page design breaks this
        // lookup.
        auto* box = h.Find<QCheckBox>(names[o]);
        ASSERT_NE(box, nullptr) << names[o];
        EXPECT_EQ(box->text(), texts[o]);
    }
}

// ------------------------------------------------------------------------------ in the window

class IoWindowTest : public WindowTest {
  protected:
    // Each accessor returns the window's single page of that type.
    InputsPage& Inputs() { return window->page<InputsPage>(); }
    OutputsPage& Outputs() { return window->page<OutputsPage>(); }
    OutputsControlPage& Control() {
        return window->page<OutputsControlPage>();
    }
    // Emits activated after setting the index, as a user's choice would.
    void Activate(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    // Every input, output and remote-control entry set through the pages.
    void FillPages() {
        // i % 3 gives the functions: IN1 and IN4 not used, IN2 and IN5 send CID, IN3 and IN6 send
        // SMS. The sensitivities 400 + 300·i run from 400 to 1900, all multiples of 100 and in
        // range.
        for (int i = 0; i < 6; ++i) {
            const auto& c = Inputs().Input(i);
            Activate(c.function, i % 3);
            Activate(c.type, i % 2);
            c.sensitivity->setValue(400 + 300 * i);
            c.noReaction->setTime(QTime(i, 2 * i, 3 * i));
            // IN2 takes event 0 ("Burglary") and IN5 takes event 1 ("Duress") of the catalogue
            // file written by the test. Both get partition 3. IN2 gets zone index 11, zone 12, and
            // IN5 gets user index 14, user 14.
            if (i % 3 == 1) {
                Activate(c.event, i == 1 ? 0 : 1);
                c.restore->setChecked(true);
                Inputs().ChooseParameter(i, 0, 2);
                Inputs().ChooseParameter(i, 1, 10 + i);
            } else {
                // "Input n " plus 40 "x" is 48 characters, under the 50 limit, so nothing is cut.
                c.smsText->setText(QStringLiteral("Input %1 ").arg(i + 1) + QString(40, u'x'));
                Q_EMIT c.smsText->textEdited(c.smsText->text());
            }
        }
        // OUT1 is manual, OUT2 code 1, OUT3 code 6 and OUT4 code 3. Durations of 60·o + 7 seconds
        // give 7, 67, 127 and 187. Odd outputs, OUT2 and OUT4, are inverted.
        const int codes[4] = {0, 1, 6, 3};
        for (int o = 0; o < 4; ++o) {
            const auto& c = Outputs().Output(o);
            Activate(c.function, c.function->findData(codes[o]));
            c.duration->setTime(QTime(0, o, 7));
            c.inversion->setChecked(o % 2 == 1);
        }
        // Under manual, choosing the bistable switch leaves OUT1's flags at 0.
        Outputs().Output(0).biswitch->click();
        for (int r = 0; r < 32; ++r) {
            // The "+" is dropped, so row 1 stores "37061000000", eleven digits.
            Control().EditPhone(r, QStringLiteral("+3706%1").arg(1000000 + r));
            // Rows with r % 3 != 2 toggle output r % 2, and rows with r % 4 == 0 also toggle the
            // other output. Row 1 ends with both outputs (0xC0), row 3 with neither, and row 32
            // with output 2 only (0x40).
            if (r % 3 != 2) Control().ToggleOutput(r, r % 2);
            if (r % 4 == 0) Control().ToggleOutput(r, 1 - r % 2);
        }
    }
    // What the three pages show.
    QStringList PageContents() {
        // The snapshot takes the event text only for CID inputs, and takes restore only when it is
        // shown, so values hidden under another function do not count.
        QStringList out;
        for (int i = 0; i < 6; ++i) {
            const auto& c = Inputs().Input(i);
            out << QStringLiteral("IN%1 %2 %3 %4 %5 %6 %7 %8")
                       .arg(i + 1)
                       .arg(c.function->currentIndex())
                       .arg(c.type->currentIndex())
                       .arg(c.sensitivity->value())
                       .arg(c.noReaction->time().toString())
                       .arg(c.function->currentIndex() == 1 ? c.event->currentText() : QString())
                       .arg(!c.restore->isHidden() && c.restore->isChecked())
                       .arg(c.smsText->text());
            if (c.function->currentIndex() == 1)
                out << c.grid->item(0, 0)->text() + " " + c.grid->item(0, 4)->text();
        }
        for (int o = 0; o < 4; ++o) {
            const auto& c = Outputs().Output(o);
            out << QStringLiteral("OUT%1 %2 %3 %4 %5")
                       .arg(o + 1)
                       .arg(c.function->currentText())
                       .arg(c.pulse->isChecked())
                       .arg(c.duration->time().toString())
                       .arg(c.inversion->isChecked());
        }
        QTableWidget* g = Control().GridOutputsControl;
        for (int r = 0; r < 32; ++r)
            out << g->item(r, 1)->text() + QStringLiteral(" %1%2")
                                               .arg(!g->item(r, 2)->icon().isNull())
                                               .arg(!g->item(r, 3)->icon().isNull());
        return out;
    }
};

TEST_F(IoWindowTest, PagesSentToTheModuleComeBackTheSame) {
    // The catalogue file holds two tab-separated entries, so event position 0 is "Burglary" and
    // position 1 is "Duress".
    WriteFile("CID_Descriptions.txt",
              "Burglary\t1130\tpartition\tzone\t1\t0\t-1\r\n"
              "Duress\t1121\tpartition\tuser\t0\t1\t-1\r\n");
    StartAndRead();
    FillPages();
    const QStringList before = PageContents();
    // Everything is sent to the simulated module and read back, so the pages are refilled from
    // what the module kept.
    window->SendAllSettings();
    RunUntilRead();
    EXPECT_EQ(PageContents(), before);

    // The stored records as the module holds them.
    // IN2: send CID, NC, restore, 700 ms, 01:02:03, Burglary partition 3 zone 12.
    EXPECT_EQ(module.record(0x0F, 1),
              (tduomenys{1, 0x01 | 0x08 | 0x40, 0, 7, 0x0E, 0x8B, 0x06, 0x13, 0x00, 0x30, 0x12}));
    // IN5: send CID, NO, 1600 ms, 04:08:12, Duress (24-hour, no restore) partition 3 user 14.
    EXPECT_EQ(module.record(0x0F, 4),
              (tduomenys{4, 0x01 | 0x20, 0, 16, 0x3A, 0x2C, 0x06, 0x12, 0x10, 0x30, 0x14}));
    // IN1: not used; its SMS text padded with blanks to 50.
    tduomenys sms = {0};
    // 48 characters of text plus two blanks make the 50 the module keeps.
    const std::string text = "Input 1 " + std::string(40, 'x') + "  ";
    sms.insert(sms.end(), text.begin(), text.end());
    EXPECT_EQ(module.record(0x13, 0), sms);
    // Outputs: OC1 manual on/off; OC2 arm, pulse, inverted, 00:01:07; OC3 arm/disarm; OC4 clear.
    EXPECT_EQ(module.record(0x12, 0), (tduomenys{0, 0x00, 0, 7}));
    EXPECT_EQ(module.record(0x12, 1), (tduomenys{1, 0x01 | 0x08 | 0x20, 0, 67}));
    EXPECT_EQ(module.record(0x12, 2), (tduomenys{2, 0x06, 0, 127}));
    EXPECT_EQ(module.record(0x12, 3), (tduomenys{3, 0x03 | 0x08 | 0x20, 0, 187}));
    // Entry 1 (row 0): output 1 and output 2; number padded with blanks to 15.
    tduomenys entry = {0, 0xC0};
    // Eleven digits plus four blanks fill the 15 places.
    const std::string number = "37061000000    ";
    entry.insert(entry.end(), number.begin(), number.end());
    EXPECT_EQ(module.record(0x11, 0), entry);
    EXPECT_EQ(module.record(0x11, 2)[1], 0x00);  // row 3: no output
    EXPECT_EQ(module.record(0x11, 31)[1], 0x40);
}

TEST_F(IoWindowTest, ALithuanianSmsTextReachesTheModuleInItsAlphabet) {
    for (const char* name : {"comps.txt", "CID_Descriptions.txt"}) {
        // Any earlier copy is removed first because QFile::copy does not overwrite an existing
        // file.
        QFile::remove(folder.filePath(name));
        ASSERT_TRUE(QFile::copy(QString(KRD5_SOURCE_DATA_DIR "/") + name, folder.filePath(name)));
    }
    StartAndRead();
    // Language index 1 is Lithuanian, as the texts checked below show.
    window->mainScreen().ComboBoxLanguage->setCurrentIndex(1);
    const auto& c = Inputs().Input(0);
    Activate(c.function, 2);
    c.smsText->setText(QString::fromUtf8("ą"));
    Q_EMIT c.smsText->textEdited(c.smsText->text());
    window->SendAllSettings();
    RunUntilRead();
    const tduomenys stored = module.record(0x13, 0);
    // One index byte plus the 50 text places make 51 bytes. The single letter takes one byte, the
    // second.
    ASSERT_EQ(stored.size(), 51u);
    EXPECT_EQ(stored[1], 0x0B);
    // After the read back, the box still shows the letter, so the byte is turned back into the
    // same character.
    EXPECT_EQ(c.smsText->text(), QString::fromUtf8("ą"));
    // The Lithuanian texts of the pages.
    EXPECT_EQ(Inputs().Input(0).labelParameters->text(), QString::fromUtf8("Parametrai:"));
    EXPECT_EQ(Inputs().Input(3).restore->text(), QString::fromUtf8("Atstatymas"));
    EXPECT_EQ(Outputs().Output(2).pulse->text(), QString::fromUtf8("Impulsas"));
    EXPECT_EQ(Outputs().Output(0).function->itemText(1), QString::fromUtf8("Įjungti"));
    EXPECT_EQ(Control().GridOutputsControl->horizontalHeaderItem(1)->text(),
              QString::fromUtf8("Telefono numeris"));
}

TEST_F(IoWindowTest, TheWarningMarkGoesToTheUsersPageAndAWorkModeChangeHidesTwoInputs) {
    StartAndRead();
    window->EnterWizard();
    // The wizard is entered at the inputs page so that the page change below can be seen.
    window->StepClick(kPageInputs);
    const auto& c = Inputs().Input(5);
    Activate(c.function, 2);
    // The signal is emitted directly, standing in for a click on the mark, and the window answers
    // by going to the users page.
    Q_EMIT Inputs().alarmSmsWanted();
    EXPECT_EQ(window->CurrentWizardPage(), kPageUsers);
    // The "Alarm SMS" row of the users' tree blinks: bold, then plain again after six toggles.
    auto& users = window->page<UsersPage>();
    QTreeWidgetItem* row = users.NotificationRow(config::notify::kAlarmSms);
    ASSERT_NE(row, nullptr);
    const bool bold = row->font(0).bold();
    // After 500 ms the row's font has flipped. After 3100 ms in all it is back to where it
    // started.
    Run(500);
    EXPECT_NE(row->font(0).bold(), bold);
    Run(2600);
    EXPECT_EQ(row->font(0).bold(), bold);
    // Applying Advanced mode through the window resets IN6's function and hides its group. The
    // combo then shows the reset value too.
    window->ApplyWorkMode(config::WorkMode::Advanced);
    EXPECT_EQ(window->Configuration().inputs[5].function, 0);
    EXPECT_TRUE(Inputs().Input(5).group->isHidden());
    EXPECT_EQ(Inputs().Input(5).function->currentIndex(), 0);
}

TEST_F(IoWindowTest, InputsChangedWhileThePageWasHiddenAreNotSqueezed) {
    // A stored IN1 record gives the read something to fill into the inputs page while it is off
    // screen.
    module.storeRecord(0x0F, {0, 0x01, 0, 4, 0, 0, 0x06, 0x13, 0x00, 0x10, 0x01});
    StartAndRead();  // the inputs page is filled while another page is on screen
    window->EnterWizard();
    window->StepClick(kPageInputs);
    // The short run lets the layout settle after the page comes on screen.
    Run(100);
    for (int i = 0; i < 6; ++i) {
        QGroupBox* group = Inputs().Input(i).group;
        // No group may end up smaller than its minimum size hint after being filled while hidden.
        EXPECT_GE(group->height(), group->minimumSizeHint().height()) << i;
    }
    EXPECT_GE(Inputs().Input(0).event->height(), Inputs().Input(0).event->sizeHint().height());
}

}  // namespace
}  // namespace krd5::app::testing
