// The Users page: numbers, the notifications tree and its rules, custom Contact ID SMS entries,
// the PIN and Magellan password fields; alone on a configuration of its own, and in the window
// against the simulated module.

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "app/main_screen.h"
#include "app/pages/gprs_page.h"
#include "app/pages/users_page.h"
#include "config/page_actions.h"
#include "link/payloads.h"
#include "page_harness.h"
#include "window_fixture.h"

namespace krd5::app::testing {
namespace {

namespace n = config::notify;
using namespace config::userbits;

class UsersPageTest : public ::testing::Test {
  protected:
    void SetUp() override { App(); }
};

TCustomCIDSMS Entry(int code, bool restore, const char* description) {
    TCustomCIDSMS e;
    e.code = code;
    e.restore = restore;
    e.description = description;
    return e;
}

struct Users : PageHarness<UsersPage> {
    explicit Users(ScriptedPrompts* prompts = nullptr,
                   std::vector<TCustomCIDSMS> list = {Entry(130, false, "Burglary"),
                                                      Entry(130, true, "Burglary restore"),
                                                      Entry(401, false, "Opened"),
                                                      Entry(20000, false, "Never shown"),
                                                      Entry(-1, false, "Never shown")})
        : PageHarness<UsersPage>(Services(this, prompts)) {
        cfg = config::NewConfiguration();
        ctx.customSms = std::move(list);
        cfg.firmware = config::FirmwareFacts::Of(150, "m");
        Show();
    }
    QTreeWidgetItem* Row(int id) const { return page->NotificationRow(id); }
    void Check(int id, bool on = true) const {
        Row(id)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    void CheckEntry(int entry, bool on = true) const {
        page->CustomSmsRow(entry)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    bool Checked(int id) const { return Row(id)->checkState(0) == Qt::Checked; }
    bool EntryChecked(int entry) const {
        return page->CustomSmsRow(entry)->checkState(0) == Qt::Checked;
    }
    // The number typed into a row of the list, as the in-place editor commits it.
    void Type(int row, const QString& text) const {
        page->VSTUsers->topLevelItem(row)->setText(1, text);
    }
    QString Number(int row) const { return page->VSTUsers->topLevelItem(row)->text(1); }

    // Immediate writes are collected; a read runs while reading is set.
    static PageServices Services(Users* self, Prompts* prompts) {
        PageServices s;
        s.prompts = prompts;
        s.runPlan = [self](const config::WritePlan& p) { self->plans.push_back(p); };
        s.reading = [self] { return self->reading; };
        return s;
    }
    std::vector<config::WritePlan> plans;
    bool reading = false;
};

TEST_F(UsersPageTest, NumbersKeepDigitsAndRefuseADuplicate) {
    ScriptedPrompts prompts;
    Users h(&prompts);
    h.Type(0, "+370 (600) abc 12345678901234");  // letters dropped, cut to 15 digits
    EXPECT_EQ(h.cfg.users[0].phone, "370600123456789");
    EXPECT_EQ(h.Number(0), "370600123456789");
    EXPECT_TRUE(prompts.asked.empty());

    h.Type(1, "370600123456789");
    ASSERT_EQ(prompts.asked.size(), 1u);  // phrase 81
    EXPECT_EQ(h.cfg.users[1].phone, "");
    EXPECT_EQ(h.Number(1), "");
    h.Type(1, "");  // an empty number may repeat
    h.Type(2, "");
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(h.page->VSTUsers->topLevelItemCount(), 10);
}

// A person clicks once on a row's number (or its "No") and types: the framed editor opens on
// the first click, on that row, and Enter stores the digits.
TEST_F(UsersPageTest, OneClickEditsTheNumberInAFramedBox) {
    Users h;
    QTreeWidget* list = h.page->VSTUsers;
    h.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.page.get()));
    for (int column : {1, 0}) {
        const int row = 3 + column;
        QTreeWidgetItem* item = list->topLevelItem(row);
        const QRect cell = list->visualItemRect(item);
        EXPECT_NE(list->currentItem(), item);
        const QPoint at(list->header()->sectionViewportPosition(column) + 8, cell.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        auto* editor = list->viewport()->findChild<QLineEdit*>(QStringLiteral("EditUserNumber"));
        ASSERT_NE(editor, nullptr) << "column " << column;
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(editor->styleSheet().contains(QStringLiteral("border: 1px solid")));
        // On the row clicked, tall enough for its framed text.
        EXPECT_TRUE(editor->geometry().intersects(list->visualItemRect(item)));
        EXPECT_GE(editor->height(), editor->fontMetrics().height() + 2);
        QTest::keyClicks(editor, QStringLiteral("8 6a0") + QString::number(column));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();  // the editor commits and closes once control returns
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(h.cfg.users[static_cast<std::size_t>(row)].phone, "860" + std::to_string(column));
        EXPECT_EQ(list->viewport()->findChild<QLineEdit*>(QStringLiteral("EditUserNumber")),
                  nullptr);
    }
}

TEST_F(UsersPageTest, TreeRulesShowAndHideRowsAndStoreAtOnce) {
    Users h;
    h.Type(0, "111");
    EXPECT_TRUE(h.Checked(n::kSimplePhone));
    // "Mandatory Call" unchecks and disables "Call on Alarm".
    h.Check(n::kCallOnAlarm);
    EXPECT_EQ(h.cfg.users[0].flags1, kCallOnAlarm);
    h.Check(n::kMandatoryCall);
    EXPECT_FALSE(h.Checked(n::kCallOnAlarm));
    EXPECT_TRUE(h.Row(n::kCallOnAlarm)->isDisabled());
    EXPECT_EQ(h.cfg.users[0].flags1, kMandatoryCall);
    h.Check(n::kMandatoryCall, false);
    EXPECT_FALSE(h.Row(n::kCallOnAlarm)->isDisabled());

    // The interval rows show only under a checked "Periodic SMS test"; choosing one sets the
    // common interval.
    EXPECT_TRUE(h.Row(n::kFirstInterval)->isHidden());
    h.Check(n::kPeriodicTest);
    EXPECT_FALSE(h.Row(n::kFirstInterval)->isHidden());
    EXPECT_TRUE(h.Checked(n::kFirstInterval + 2));  // 3 days by default
    h.Check(n::kFirstInterval);
    EXPECT_FALSE(h.Checked(n::kFirstInterval + 2));
    EXPECT_EQ(h.cfg.smsPstn.TestIntervalDays(), 1);
    h.Check(n::kFirstInterval, false);  // a radio row stays chosen
    EXPECT_TRUE(h.Checked(n::kFirstInterval));

    // Phone type radios: iPhone then Android.
    h.Check(n::kIPhone);
    EXPECT_FALSE(h.Checked(n::kSimplePhone));
    EXPECT_EQ(h.cfg.users[0].flags2, kIPhone);
    h.Check(n::kAndroid);
    EXPECT_EQ(h.cfg.users[0].flags2, 0);
    EXPECT_EQ(h.cfg.users[0].flags1 & kAndroid, kAndroid);

    // "SMS backup" hides the call, periodic and forwarding rows and shows "Prohibit module
    // control"; unchecking brings them back and drops "Prohibit module control".
    h.Check(n::kForwardUnknownSms);
    EXPECT_TRUE(h.Row(n::kProhibitControl)->isHidden());
    h.Check(n::kSmsBackup);
    for (int id : {n::kCallOnAlarm, n::kMandatoryCall, n::kPeriodicTest, n::kForwardUnknownSms}) {
        EXPECT_TRUE(h.Row(id)->isHidden()) << id;
        EXPECT_FALSE(h.Checked(id)) << id;
    }
    EXPECT_TRUE(h.Row(n::kFirstInterval)->isHidden());
    EXPECT_FALSE(h.Row(n::kProhibitControl)->isHidden());
    h.Check(n::kProhibitControl);
    EXPECT_EQ(h.cfg.users[0].flags2, kSmsBackup | kProhibitControl);
    h.Check(n::kSmsBackup, false);
    EXPECT_TRUE(h.Row(n::kProhibitControl)->isHidden());
    EXPECT_FALSE(h.Row(n::kCallOnAlarm)->isHidden());
    EXPECT_EQ(h.cfg.users[0].flags2, 0);
}

TEST_F(UsersPageTest, FlagsSurviveAFocusChangeAndAnEmptyNumberKeepsNone) {
    Users h;
    h.Type(0, "111");
    h.Check(n::kAlarmSms);
    h.Check(n::kPgmStateReports);
    h.page->FocusUser(1);
    EXPECT_FALSE(h.Checked(n::kAlarmSms));
    h.Check(n::kTroubleSms);  // user 1 has no number: nothing is kept for it
    EXPECT_EQ(h.cfg.users[1].flags1, 0);
    h.Type(1, "222");  // the number makes the tree's choice the user's
    EXPECT_EQ(h.cfg.users[1].flags1, kTroubleSms);
    h.page->FocusUser(0);
    EXPECT_TRUE(h.Checked(n::kAlarmSms));
    EXPECT_TRUE(h.Checked(n::kPgmStateReports));
    EXPECT_FALSE(h.Checked(n::kTroubleSms));
    EXPECT_EQ(h.cfg.users[0].flags1, kAlarmSms);
    EXPECT_EQ(h.cfg.users[0].flags2, kPgmStateReports);

    // A user read with both phone types shows Android; loading applies the rules.
    h.cfg.users[2] = {"333", kAndroid | kCallOnAlarm | kMandatoryCall, kIPhone, 0, {}};
    h.page->FocusUser(2);
    EXPECT_TRUE(h.Checked(n::kAndroid));
    EXPECT_FALSE(h.Checked(n::kIPhone));
    EXPECT_FALSE(h.Checked(n::kCallOnAlarm));
    EXPECT_EQ(h.cfg.users[2].flags1, kAndroid | kMandatoryCall);
    EXPECT_EQ(h.cfg.users[2].flags2, 0);
}

TEST_F(UsersPageTest, SmsBackupWithoutEventNotificationsIsBoldAndRed) {
    Users h;
    h.Type(0, "111");
    h.cfg.connection.SetChannel1Used(true);
    h.Check(n::kSmsBackup);
    QTreeWidgetItem* backup = h.Row(n::kSmsBackup);
    EXPECT_TRUE(backup->font(0).bold());
    EXPECT_EQ(backup->foreground(0).color(), QColor(255, 0, 0));
    EXPECT_FALSE(backup->toolTip(0).isEmpty());
    EXPECT_TRUE(h.Row(n::kArmingSms)->font(0).bold());
    h.Check(n::kArmingSms);
    EXPECT_FALSE(backup->font(0).bold());
    EXPECT_TRUE(backup->toolTip(0).isEmpty());
    h.cfg.connection.SetChannel1Used(false);  // channel 1 not used: the warning again
    h.page->FocusUser(0);
    EXPECT_TRUE(backup->font(0).bold());
}

TEST_F(UsersPageTest, CustomSmsRowsByCategory) {
    Users h;
    QTreeWidgetItem* group = h.Row(n::kCustomSmsGroup);
    EXPECT_FALSE(group->isHidden());
    // Entries 3 (20 000) and 4 (-1) have no row; 130 and 401 lie in two categories.
    ASSERT_EQ(group->childCount(), 2);
    EXPECT_EQ(h.page->CustomSmsRow(0)->parent(), group->child(0));
    EXPECT_EQ(h.page->CustomSmsRow(2)->parent(), group->child(1));
    EXPECT_EQ(h.page->CustomSmsRow(3), nullptr);
    EXPECT_EQ(h.page->CustomSmsRow(4), nullptr);
    EXPECT_EQ(h.page->CustomSmsRow(0)->text(0), "E130 - Burglary");
    EXPECT_EQ(h.page->CustomSmsRow(1)->text(0), "R130 - Burglary restore");
    // Checking the group row unfolds it.
    group->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(group->isExpanded());
    group->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(group->isExpanded());

    // The entries checked are the user's, in the tree's order; a phone picture where "Alarm
    // SMS" already reports the code.
    h.Type(0, "111");
    h.CheckEntry(2);
    h.CheckEntry(0);
    EXPECT_EQ(h.cfg.users[0].customSms, (std::vector<int>{0, 2}));
    EXPECT_TRUE(h.page->CustomSmsRow(1)->icon(0).isNull());
    h.Check(n::kAlarmSms);
    EXPECT_FALSE(h.page->CustomSmsRow(1)->icon(0).isNull());
    EXPECT_TRUE(h.page->CustomSmsRow(0)->icon(0).isNull());  // checked: no picture

    // Without firmware 150 the group is not shown.
    h.cfg.firmware = config::FirmwareFacts::Of(111, "g");
    h.Show();
    EXPECT_TRUE(group->isHidden());
}

TEST_F(UsersPageTest, TwentyCustomEntriesOverAllUsersAtMost) {
    std::vector<TCustomCIDSMS> list;
    for (int i = 0; i < 22; ++i) list.push_back(Entry(100 + i, false, "E"));
    Users h(nullptr, list);
    h.Type(0, "111");
    for (int i = 0; i < 20; ++i) h.CheckEntry(i);
    EXPECT_EQ(h.cfg.users[0].customSms.size(), 20u);
    EXPECT_EQ(h.page->CustomSmsRow(20)->foreground(0).color(), QColor(192, 192, 192));
    EXPECT_NE(h.page->CustomSmsRow(5)->foreground(0).color(), QColor(192, 192, 192));
    h.CheckEntry(20);  // a 21st: refused
    EXPECT_FALSE(h.EntryChecked(20));
    EXPECT_EQ(h.cfg.users[0].customSms.size(), 20u);
    // Another user may still take an entry that is already in use.
    h.page->FocusUser(1);
    h.Type(1, "222");
    h.CheckEntry(21);
    EXPECT_FALSE(h.EntryChecked(21));
    h.CheckEntry(7);
    EXPECT_TRUE(h.EntryChecked(7));
    EXPECT_EQ(h.cfg.users[1].customSms, std::vector<int>{7});
    // Giving one up frees a place.
    h.page->FocusUser(0);
    h.CheckEntry(3, false);
    h.page->FocusUser(1);
    h.CheckEntry(21);
    EXPECT_TRUE(h.EntryChecked(21));
}

TEST_F(UsersPageTest, AccessPinAndMagellanPassword) {
    Users h;
    QLineEdit* pin = h.Find<QLineEdit>("EditAccessPin");
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    pin->clear();
    QTest::keyClicks(pin, "1a2");
    EXPECT_EQ(h.cfg.accessPin, "12");
    EXPECT_EQ(pin->palette().color(QPalette::Base), QColor(255, 234, 234));  // 15395583
    pin->selectAll();
    pin->insert("98x7654321");  // pasted: letters dropped, 8 digits kept
    EXPECT_EQ(h.cfg.accessPin, "98765432");
    EXPECT_EQ(pin->text(), "98765432");
    EXPECT_NE(pin->palette().color(QPalette::Base), QColor(255, 234, 234));

    QLineEdit* magellan = h.Find<QLineEdit>("EditMagellanPassword");
    EXPECT_EQ(magellan->text(), "3961");
    EXPECT_EQ(magellan->echoMode(), QLineEdit::Password);
    magellan->clear();
    QTest::keyClicks(magellan, "1aBcz9");  // 0-9 and B-F, upper-cased, 4 at most
    EXPECT_EQ(h.cfg.magellanPassword, "1BC9");

    // The rows of the work modes.
    EXPECT_FALSE(h.page->PanelAccessPin->isHidden());
    EXPECT_TRUE(h.page->PanelMagellanPassword->isHidden());
    h.page->ShowWorkMode(config::WorkMode::Magellan);
    EXPECT_TRUE(h.page->PanelAccessPin->isHidden());
    EXPECT_FALSE(h.page->PanelMagellanPassword->isHidden());
    h.page->ShowWorkMode(config::WorkMode::Advanced);
    EXPECT_TRUE(h.page->PanelAccessPin->isHidden());
    EXPECT_TRUE(h.page->PanelMagellanPassword->isHidden());
    EXPECT_TRUE(h.page->CheckBoxArmOnShortCall->isHidden());

    h.Find<QCheckBox>("CheckBoxRegisteredOnly")->click();
    EXPECT_TRUE(h.cfg.smsPstn.RegisteredOnly());
}

TEST_F(UsersPageTest, TheAccessPinRowStaysWhileThePinCannotBeSent) {
    // The row belongs to the Communicator mode; in the other modes it stays while the PIN has
    // fewer than the 4 digits a send needs.
    struct Case {
        config::WorkMode mode;
        const char* pin;
        bool shown;
    };
    const Case cases[] = {
        {config::WorkMode::Communicator, "5820", true},
        {config::WorkMode::Communicator, "", true},
        {config::WorkMode::Advanced, "5820", false},
        {config::WorkMode::Magellan, "12345678", false},
        {config::WorkMode::Advanced, "123", true},
        {config::WorkMode::Magellan, "", true},
    };
    Users h;
    for (const Case& c : cases) {
        h.cfg.accessPin = c.pin;
        h.page->ShowWorkMode(c.mode);
        EXPECT_EQ(!h.page->PanelAccessPin->isHidden(), c.shown)
            << static_cast<int>(c.mode) << " \"" << c.pin << "\"";
    }
}

TEST_F(UsersPageTest, ClearSelectedNumberWritesTheUserAtOnce) {
    Users h;
    std::vector<config::WritePlan>& plans = h.plans;
    h.reading = true;
    h.Type(3, "333");
    h.page->FocusUser(3);
    h.Check(n::kAlarmSms);
    h.Check(n::kPush);
    QPushButton* clear = h.Find<QPushButton>("ButtonClearNumber");
    clear->click();  // ignored while a read runs
    EXPECT_TRUE(plans.empty());
    EXPECT_EQ(h.cfg.users[3].phone, "333");
    h.reading = false;
    clear->click();
    ASSERT_EQ(plans.size(), 1u);
    const std::vector<tduomenys> requests = plans[0].Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0][0], 0x0B);
    EXPECT_EQ(requests[0][1], 3);
    EXPECT_EQ(requests[0][2], 0);
    EXPECT_EQ(requests[1][0], 0x1A);
    EXPECT_EQ(requests[1][2], 0);
    EXPECT_EQ(requests[2][0], 0x41);
    EXPECT_EQ(h.cfg.users[3], config::UserRecord{});
    EXPECT_EQ(h.Number(3), "");
    EXPECT_FALSE(h.Checked(n::kAlarmSms));
    EXPECT_EQ(h.page->FocusedUser(), 3);
}

TEST_F(UsersPageTest, BasicModuleHidesTheCallRowsAndAModeChangeFocusesUserZero) {
    Users h;
    h.cfg.identity.typeText = "KRD3M";
    config::ApplyModuleKind(h.cfg);
    ASSERT_TRUE(h.cfg.kind.basic);
    h.Show();
    EXPECT_TRUE(h.Row(n::kCallOnAlarm)->isHidden());
    EXPECT_TRUE(h.Row(n::kMandatoryCall)->isHidden());
    EXPECT_TRUE(h.page->CheckBoxSmartphone->isHidden());
    h.page->FocusUser(4);
    h.page->WorkModeChosen();
    EXPECT_EQ(h.page->FocusedUser(), 0);
    EXPECT_FALSE(h.Row(n::kCallOnAlarm)->isDisabled());
}

// ------------------------------------------------------------------------------ in the window

class UsersWindowTest : public WindowTest {};

// The pages of the table that show each other's settings: the GPRS page lists the users with
// "SMS backup" as they are chosen and sends the installer back to them.
TEST_F(UsersWindowTest, TheGprsPageFollowsTheUsersSmsBackupAndLeadsBackToThem) {
    StartAndRead();
    window->EnterWizard();
    auto& users = window->page<UsersPage>();
    auto& gprs = window->page<GprsPage>();
    users.VSTUsers->topLevelItem(2)->setText(1, "37060000002");
    users.FocusUser(2);
    EXPECT_FALSE(gprs.LabelSmsBackupList->text().contains("37060000002"));
    users.NotificationRow(n::kSmsBackup)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(gprs.LabelSmsBackupList->text().contains("37060000002"));
    users.NotificationRow(n::kSmsBackup)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(gprs.LabelSmsBackupList->text().contains("37060000002"));
    window->StepClick(kPageGprs);
    gprs.ButtonManageSmsBackup->click();
    EXPECT_EQ(window->CurrentWizardPage(), kPageUsers);
}

TEST_F(UsersWindowTest, AUserEditedAndSentIsWrittenAndReadBackTheSame) {
    WriteFile("CustomCIDSMS.txt",
              "1\t130\tpartition\tzone\t-1\t\t\tBurglary\r\n"
              "3\t130\tpartition\tzone\t-1\t\t\tBurglary restore\r\n");
    StartAndRead();
    window->EnterWizard();
    auto* users = &window->page<UsersPage>();
    users->VSTUsers->topLevelItem(0)->setText(1, "+370 600 12345");
    users->NotificationRow(n::kAlarmSms)->setCheckState(0, Qt::Checked);
    users->NotificationRow(n::kSmsBackup)->setCheckState(0, Qt::Checked);
    users->CustomSmsRow(1)->setCheckState(0, Qt::Checked);
    // A focus change and a step change on the way.
    users->FocusUser(1);
    window->StepClick(kPageGprs);
    window->StepClick(kPageUsers);
    users->FocusUser(0);
    QTest::mouseClick(window->ButtonSendData, Qt::LeftButton);
    RunUntilRead();

    const auto phone = module.storedRecord(0x0B, 0);
    ASSERT_TRUE(phone);
    const auto decoded = DecodeUserPhone(*phone);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->control, kAlarmSms);
    EXPECT_EQ(decoded->number, "37060012345");
    const auto second = module.storedRecord(0x1A, 0);
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)[1], kSmsBackup);
    const auto entry = module.storedRecord(0x2F, 0);
    ASSERT_TRUE(entry);
    const auto sms = DecodeCustomCidSms(*entry);
    ASSERT_TRUE(sms);
    EXPECT_EQ(sms->flags & 0x03, 0x03);  // in use, restore
    EXPECT_EQ(sms->cidCode, 130);
    EXPECT_EQ(sms->text, u"Burglary restore");
    const auto mask = module.storedRecord(0x30, 0);
    ASSERT_TRUE(mask);
    EXPECT_EQ(DecodeCustomSmsSelection(*mask)->mask, 1u);

    // Read back: the same tree.
    users->FocusUser(0);
    EXPECT_EQ(users->VSTUsers->topLevelItem(0)->text(1), "37060012345");
    EXPECT_EQ(users->NotificationRow(n::kAlarmSms)->checkState(0), Qt::Checked);
    EXPECT_EQ(users->NotificationRow(n::kSmsBackup)->checkState(0), Qt::Checked);
    EXPECT_EQ(users->CustomSmsRow(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(users->CustomSmsRow(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(window->Configuration().users[0].customSms, std::vector<int>{1});
}

TEST_F(UsersWindowTest, ASendRefusedForAShortPinInMagellanModeLeadsToThePin) {
    ASSERT_TRUE(module.storeRecord(0x14, EncodeAccessPin("12")));
    StartAndRead();
    prompts.messageAnswers = {kButtonYes};
    QTest::mouseClick(window->mainScreen().RadioMagellan, Qt::LeftButton);
    ASSERT_EQ(window->WorkMode(), WorkModeValue::Magellan);
    window->EnterWizard();
    window->StepClick(kPageGprs);
    prompts.asked.clear();
    QTest::mouseClick(window->ButtonSendData, Qt::LeftButton);
    ASSERT_EQ(prompts.Messages(), std::vector<QString>{"E92"});
    EXPECT_FALSE(window->progressWindow().Showing());
    auto* users = &window->page<UsersPage>();
    EXPECT_EQ(window->CurrentWizardPage(), kPageUsers);
    ASSERT_TRUE(users->EditAccessPin->isVisible());
    users->EditAccessPin->selectAll();
    QTest::keyClicks(users->EditAccessPin, "4321");
    prompts.asked.clear();
    QTest::mouseClick(window->ButtonSendData, Qt::LeftButton);
    RunUntilRead();
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(module.storedRecord(0x14).value_or(tduomenys{}), EncodeAccessPin("4321"));
}

TEST_F(UsersWindowTest, ALanguageChangeRetranslatesTheTreeAndTheLists) {
    // The two test languages with the carriers of some tree rows and of the channel list.
    auto language = [](const char* name, int charset, const char* prefix, bool english) {
        QByteArray text = TestLanguage(name, charset, prefix, english);
        const QByteArray rows =
            english ? "&CheckBoxAlarmSms\tTTntCheckBox\tAlarm SMS\t\r\n"
                      "&LabelDays\tTTntLabel\tdays\t\r\n"
                      "&ComboBoxChannel1\tTTntComboBox\tNot used\tUsed\t\r\n"
                    : "&CheckBoxAlarmSms\tTTntCheckBox\tAliarmo SMS\t\r\n"
                      "&LabelDays\tTTntLabel\td.\t\r\n"
                      "&ComboBoxChannel1\tTTntComboBox\tNenaudojamas\tNaudojamas\t\r\n";
        const int form1 = text.indexOf("\r\n", text.indexOf("=Form1")) + 2;
        text.insert(form1, rows);
        return text;
    };
    WriteFile("comps.txt",
              language("English", 0, "E", true) + language("Testish", 186, "T", false));
    WriteFile("CustomCIDSMS.txt", "1\t130\tpartition\tzone\t-1\t\t\tBurglary\r\n");
    StartAndRead();
    window->EnterWizard();
    auto* users = &window->page<UsersPage>();
    auto& gprs = window->page<GprsPage>();
    gprs.channels[0].channel->setCurrentIndex(1);
    Q_EMIT gprs.channels[0].channel->activated(1);
    EXPECT_EQ(users->NotificationRow(n::kAlarmSms)->text(0), "Alarm SMS");
    window->ChooseLanguage("Testish");
    EXPECT_EQ(users->NotificationRow(n::kAlarmSms)->text(0), "Aliarmo SMS");
    EXPECT_EQ(users->NotificationRow(n::kFirstInterval + 1)->text(0), "2 d.");
    EXPECT_EQ(users->NotificationRow(n::kCustomSmsGroup)->text(0), "T317");
    EXPECT_EQ(users->NotificationRow(n::kCustomSmsGroup)->child(0)->text(0), "T321");
    EXPECT_EQ(users->VSTUsers->headerItem()->text(1), "T41");
    EXPECT_EQ(users->VSTUsers->toolTip(), "T103");
    EXPECT_TRUE(users->LabelOutputControlExamples->toolTip().startsWith("T44\n   T45\n"));
    // The lists keep their selection in the new language.
    EXPECT_EQ(gprs.channels[0].channel->currentText(), "Naudojamas");
    EXPECT_EQ(gprs.channels[0].protocol->currentText(), "T412");
    EXPECT_EQ(gprs.channels[0].protocol->count(), 4);
}

}  // namespace
}  // namespace krd5::app::testing
