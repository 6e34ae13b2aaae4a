// The GPRS and Security pages: channel reactions, typed and pasted input, colours, protocol
// lists, the SMS backup numbers, the APN finder, the boxes of the Security page, and the lock
// cycle of a protected module in the window.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest/QTest>

#include "app/main_screen.h"
#include "app/pages/gprs_page.h"
#include "app/pages/module_text_edit.h"
#include "app/pages/security_page.h"
#include "config/write_plan.h"
#include "langqt/apply_language.h"
#include "page_harness.h"
#include "type_text.h"
#include "window_fixture.h"

namespace krd5::app::testing {
namespace {

// Pale red that the page paints into a field's Base colour when the field lacks a value it needs;
// the colour checks below compare against it exactly, so a change of this shade on the page must
// be made here too.
const QColor kWarning(255, 234, 234);

class GprsPageTest : public ::testing::Test {
  protected:
    void SetUp() override { App(); }
    // The link is built from the clock, so the clock must stay declared above it, since members
    // are constructed in declaration order.
    VirtualClock clock;
    TKRD2 link{clock};
};

// Harness around a GprsPage wired to the fixture's link and clock; it starts from a new
// configuration and shows it, so every test begins with channel 1 unused.
struct Gprs : PageHarness<GprsPage> {
    Gprs(TKRD2& link, VirtualClock& clock) : PageHarness<GprsPage>(WithLink(link, clock)) {
        cfg = config::NewConfiguration();
        Show();
    }
    GprsPage::Channel& Ch(int i) const { return page->channels[static_cast<std::size_t>(i)]; }
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the signal is raised by hand to run the page's reaction as a real pick in the list would.
    void Choose(QComboBox* combo, int index) const {
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }
    static QColor Base(QWidget* w) { return w->palette().color(QPalette::Base); }
};

TEST_F(GprsPageTest, ChannelReactionsAndFieldColours) {
    Gprs h(link, clock);
    GprsPage::Channel& ch1 = h.Ch(0);
    EXPECT_FALSE(ch1.address->isEnabled());
    EXPECT_FALSE(ch1.useKey->isEnabled());
    EXPECT_TRUE(h.page->PanelManageSmsBackup->isHidden());
    // An unused channel's address is disabled and takes the application's Button colour as its
    // background, while the APN field keeps the normal Base colour.
    EXPECT_EQ(Gprs::Base(ch1.address), QApplication::palette(ch1.address).color(QPalette::Button));
    EXPECT_EQ(Gprs::Base(h.page->EditApn), QApplication::palette().color(QPalette::Base));

    // Choosing index 1 marks channel 1 used, enables its fields and shows the manage panel; the
    // empty address, port and APN then all turn the warning colour.
    h.Choose(ch1.channel, 1);
    EXPECT_TRUE(h.cfg.connection.Channel1Used());
    EXPECT_TRUE(ch1.address->isEnabled());
    EXPECT_FALSE(h.page->PanelManageSmsBackup->isHidden());
    EXPECT_EQ(Gprs::Base(ch1.address), kWarning);  // empty address and port
    EXPECT_EQ(Gprs::Base(ch1.port), kWarning);
    EXPECT_EQ(Gprs::Base(h.page->EditApn), kWarning);  // a channel used without an APN
    // Typed keys are filtered one at a time: the blank and "!" are dropped and the rest kept, so
    // "my host!.lt" stores "myhost.lt" and the warning goes.
    QTest::keyClicks(ch1.address, "my host!.lt");      // typed: letters, digits, "." (and "-")
    EXPECT_EQ(h.cfg.channels[0].address, "myhost.lt");
    EXPECT_NE(Gprs::Base(ch1.address), kWarning);
    // The port keeps digits only and at most five: "a" is dropped and of "1234567" only "12345" is
    // kept.
    QTest::keyClicks(ch1.port, "12a34567");
    EXPECT_EQ(h.cfg.channels[0].port, "12345");
    EXPECT_NE(Gprs::Base(ch1.port), kWarning);
    ch1.address->selectAll();
    // Unlike typing, a paste with any disallowed character is refused as a whole, so the field and
    // the configuration keep "myhost.lt" and the message names the first bad character with its
    // code point.
    ch1.address->insert("a,b;c\td.e");  // pasted: refused at its first comma, nothing dropped
    EXPECT_EQ(h.cfg.channels[0].address, "myhost.lt");
    EXPECT_EQ(ch1.address->text(), "myhost.lt");
    EXPECT_TRUE(LastRefusalMessage(ch1.address).startsWith("\",\" (U+002C) cannot be entered in"))
        << LastRefusalMessage(ch1.address).toStdString();

    // Channel 2 "Reserve" is 3 in the mode bits.
    h.Choose(h.Ch(1).channel, 2);
    // Channel 2's mode sits in bits 8 and 9 of the connection word; list index 2 is stored as 3,
    // so the list index is not the stored value.
    EXPECT_EQ((h.cfg.connection.value >> 8) & 3u, 3u);
    EXPECT_TRUE(h.Ch(1).address->isEnabled());
    h.Choose(h.Ch(1).channel, 0);
    EXPECT_FALSE(h.Ch(1).address->isEnabled());
}

TEST_F(GprsPageTest, AccountsAndKeysTypedAndPasted) {
    Gprs h(link, clock);
    GprsPage::Channel& ch1 = h.Ch(0);
    h.Choose(ch1.channel, 1);
    ch1.account->clear();
    // Typing keeps digits and B to F, upper-cased: "a" and "-" are dropped, so "1ab-c" stores
    // "1BC".
    QTest::keyClicks(ch1.account, "1ab-c");  // typed: 0-9 and B-F, upper-cased
    EXPECT_EQ(h.cfg.channels[0].account, "1BC");
    ch1.account->selectAll();
    // "x" and "-" are outside the set, so the whole paste is refused and "1BC" stays; "9bcd" below
    // is all allowed and replaces it upper-cased.
    ch1.account->insert("x-9z12");  // pasted: refused whole, the account stays
    EXPECT_EQ(h.cfg.channels[0].account, "1BC");
    ch1.account->selectAll();
    ch1.account->insert("9bcd");  // a paste the account holds is taken, upper-cased
    EXPECT_EQ(h.cfg.channels[0].account, "9BCD");
    // The key takes 0-9 and A to F: "G" is dropped, so "0aG1f" becomes "0A1F"; the paste "12:G4"
    // holds ":" and "G" and is refused whole.
    QTest::keyClicks(ch1.key, "0aG1f");
    EXPECT_EQ(h.cfg.channels[0].key, "0A1F");
    ch1.key->selectAll();
    ch1.key->insert("12:G4");
    EXPECT_EQ(h.cfg.channels[0].key, "0A1F");
    EXPECT_TRUE(LastRefusalMessage(ch1.key).contains("A to F"))
        << LastRefusalMessage(ch1.key).toStdString();
    // The typed "x" leaves the stored event ID at "602"; the heartbeat test below shows this box
    // keeps digits only.
    QTest::keyClicks(h.page->EditHeartbeatEvent, "x");
    EXPECT_EQ(h.cfg.heartbeatEventId, "602");

    // A key with a letter beyond F (from a template) stops the send at the key, with nothing sent.
    h.cfg.channels[0].key = "12G4";
    h.cfg.apn = "internet";
    h.cfg.channels[0].port = "1";
    h.cfg.channels[0].address = "a";
    const config::PlanResult sent = config::SendAllSettings(h.cfg, h.ctx);
    ASSERT_FALSE(sent.ok());
    // rfind from position 0 is a prefix test: it returns 0 only when the fixed text starts with
    // "Ne HEX ".
    EXPECT_EQ(sent.error.error.FixedText().rfind("Ne HEX ", 0), 0u) << sent.error.error.FixedText();
}

TEST_F(GprsPageTest, KeyPanelHeartbeatAndProtocolLists) {
    Gprs h(link, clock);
    GprsPage::Channel& ch1 = h.Ch(0);
    // Before any module: the five designed names.
    ASSERT_EQ(ch1.protocol->count(), 5);
    // Before module facts are applied the list holds five names; index 2 shows the key panel and
    // index 3 hides it again.
    EXPECT_EQ(ch1.protocol->itemText(0), "Enigma II");
    EXPECT_EQ(ch1.protocol->itemText(4), "Patriot IP");
    h.Choose(ch1.channel, 1);
    EXPECT_TRUE(ch1.keyPanel->isHidden());
    h.Choose(ch1.protocol, 2);
    EXPECT_FALSE(ch1.keyPanel->isHidden());
    EXPECT_TRUE(ch1.key->isHidden());
    // The key field appears only once the "use key" box is checked, which also sets the key bit
    // for channel index 0.
    ch1.useKey->click();
    EXPECT_TRUE(h.cfg.connection.KeyInUse(0));
    EXPECT_FALSE(ch1.key->isHidden());
    h.Choose(ch1.protocol, 3);  // index 3 needs a module with firmware 1.50o
    EXPECT_TRUE(ch1.keyPanel->isHidden());

    // A module with 1.50o: four phrase entries; index 3 shows the key panel; "Put same to
    // PSTN" offered.
    h.cfg.identity.typeText = "KRD5";
    // ApplyModuleFacts rebuilds the list from type and firmware: with 1.50o four entries remain
    // and index 3 is kept, so the key panel shows and "Put same to PSTN" is offered.
    h.cfg.firmware = config::FirmwareFacts::Of(150, "o");
    h.page->ApplyModuleFacts(h.cfg);
    EXPECT_EQ(ch1.protocol->count(), 4);
    EXPECT_EQ(ch1.protocol->currentIndex(), 3);
    EXPECT_FALSE(ch1.keyPanel->isHidden());
    EXPECT_TRUE(ch1.samePstn->isVisibleTo(h.page.get()));
    // With 1.11g the list shrinks to three entries; index 3 no longer exists, so the choice falls
    // back to index 0 and the PSTN offer goes.
    h.cfg.firmware = config::FirmwareFacts::Of(111, "g");
    h.page->ApplyModuleFacts(h.cfg);
    EXPECT_EQ(ch1.protocol->count(), 3);
    EXPECT_EQ(ch1.protocol->currentIndex(), 0);  // beyond the list: the first entry
    EXPECT_FALSE(ch1.samePstn->isVisibleTo(h.page.get()));

    // Heartbeat boxes.
    EXPECT_FALSE(h.page->SpinHeartbeatPeriod->isEnabled());
    h.page->CheckBoxHeartbeat->click();
    EXPECT_TRUE(h.page->SpinHeartbeatPeriod->isEnabled());
    EXPECT_TRUE(h.cfg.control.Heartbeat());
    h.page->CheckBoxHeartbeatEvent->click();
    EXPECT_TRUE(h.page->EditHeartbeatEvent->isEnabled());
    // With the field enabled, typing over the selection keeps digits only: "7a1" stores "71".
    h.page->EditHeartbeatEvent->selectAll();
    QTest::keyClicks(h.page->EditHeartbeatEvent, "7a1");
    EXPECT_EQ(h.cfg.heartbeatEventId, "71");
    // Unchecking writes "602" back into both the configuration and the field and disables it, so
    // the custom "71" is not kept.
    h.page->CheckBoxHeartbeatEvent->click();
    EXPECT_EQ(h.cfg.heartbeatEventId, "602");
    EXPECT_EQ(h.page->EditHeartbeatEvent->text(), "602");
    EXPECT_FALSE(h.page->EditHeartbeatEvent->isEnabled());
}

TEST_F(GprsPageTest, SmsBackupNumbersAndTheirMark) {
    Gprs h(link, clock);
    EXPECT_TRUE(h.page->PanelSmsBackupNumbers->isHidden());
    // Users 1 and 3 have a number and the SMS backup bit; user 4 has the bit but an empty number
    // and is left out, so the label reads "111, 333".
    h.cfg.users[1] = {"111", 0, config::userbits::kSmsBackup, 0, {}};
    h.cfg.users[3] = {"333", 0, config::userbits::kSmsBackup, 0, {}};
    h.cfg.users[4] = {"", 0, config::userbits::kSmsBackup, 0, {}};
    h.page->ShowSmsBackupNumbers();
    EXPECT_FALSE(h.page->PanelSmsBackupNumbers->isHidden());
    EXPECT_EQ(h.page->LabelSmsBackupList->text(), "111, 333");
    // The mark shows while channel 1 is unused and hides once it is chosen.
    EXPECT_FALSE(h.page->LabelSmsBackupMark->isHidden());  // channel 1 not used
    h.Choose(h.Ch(0).channel, 1);
    EXPECT_TRUE(h.page->LabelSmsBackupMark->isHidden());
    QSignalSpy manage(h.page.get(), &GprsPage::manageSmsBackup);
    h.page->ButtonManageSmsBackup->click();
    EXPECT_EQ(manage.count(), 1);
}

// Two locations as tab-separated text with CRLF line ends: lines starting with "&" give a location
// and the number the finder matches against the nation, the others an operator and its APNs, Bite
// having two.
std::vector<TAPNItem> TwoLocations() {
    return ReadApnList(
        "&Latvia\t140\r\nLMT\tinternet.lmt.lv\r\n&Lithuania\t141\r\n"
        "Bite\tbanga\tgprs.bite\r\nTele2\tinternet.tele2.lt\r\n",
        0);
}

TEST_F(GprsPageTest, ApnFinderStartsAtTheNationAndCopiesTheChoice) {
    Gprs h(link, clock);
    h.page->SetApnList(TwoLocations());
    // userNation replaces the locale lookup; 141 matches Lithuania, so the finder opens there on
    // the first operator and that operator's first APN.
    h.page->userNation = [] { return 141; };
    h.page->ButtonApnSearch->click();
    ASSERT_FALSE(h.page->PanelApnFinder->isHidden());
    EXPECT_EQ(h.page->ComboBoxLocation->currentText(), "Lithuania");
    EXPECT_EQ(h.page->ComboBoxOperator->currentText(), "Bite");
    EXPECT_EQ(h.page->ComboBoxApn->count(), 2);
    EXPECT_EQ(h.page->ComboBoxApn->currentText(), "banga");
    EXPECT_FALSE(h.page->ButtonApnOk->isHidden());
    // Index 1 picks Bite's second APN; OK copies it into the configuration and the APN field and
    // closes the finder.
    h.page->ComboBoxApn->setCurrentIndex(1);
    h.page->ButtonApnOk->click();
    EXPECT_EQ(h.cfg.apn, "gprs.bite");
    EXPECT_EQ(h.page->EditApn->text(), "gprs.bite");
    EXPECT_TRUE(h.page->PanelApnFinder->isHidden());

    // No nation, or one without a location: nothing selected and only Cancel.
    for (int nation : {0, 94}) {
        // Nation 0 and nation 94, which has no location in this list, both leave the location
        // unselected, with operator, APN and OK hidden so Cancel is the only way out.
        h.page->userNation = [nation] { return nation; };
        h.page->ButtonApnSearch->click();
        EXPECT_EQ(h.page->ComboBoxLocation->currentIndex(), -1);
        EXPECT_TRUE(h.page->ComboBoxOperator->isHidden());
        EXPECT_TRUE(h.page->ComboBoxApn->isHidden());
        EXPECT_TRUE(h.page->ButtonApnOk->isHidden());
        EXPECT_FALSE(h.page->ButtonApnCancel->isHidden());
        h.page->ButtonApnCancel->click();
        EXPECT_TRUE(h.page->PanelApnFinder->isHidden());
    }
    // A missing or garbage list: an empty location list.
    for (auto list : {LoadApnList("/nonexistent/APN.txt", 0), ReadApnList("\x01\xff garbage", 0)}) {
        // A file that cannot be opened and bytes that parse to no location both give an empty
        // location list.
        h.page->SetApnList(list);
        h.page->ButtonApnSearch->click();
        EXPECT_EQ(h.page->ComboBoxLocation->count(), 0);
        h.page->ButtonApnCancel->click();
    }
}

TEST_F(GprsPageTest, TheNationComesFromTheLocale) {
    // Both variables are saved so the caller's environment can be restored; qgetenv returns a null
    // array for an unset variable, which the restore uses to unset it again instead of setting it
    // empty.
    const QByteArray all = qgetenv("LC_ALL"), lang = qgetenv("LANG");
    qunsetenv("LC_ALL");
    qputenv("LANG", "lt_LT.UTF-8");
    EXPECT_EQ(GprsPage::NationOfEnvironment(), 141);
    qputenv("LANG", "C");
    EXPECT_EQ(GprsPage::NationOfEnvironment(), 0);
    // Set again, LC_ALL wins over LANG, which is still "C", and gives 94.
    qputenv("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(GprsPage::NationOfEnvironment(), 94);
    all.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", all);
    lang.isNull() ? qunsetenv("LANG") : qputenv("LANG", lang);
}

TEST_F(GprsPageTest, SecurityBoxesAndTheirInterplay) {
    PageHarness<SecurityPage> h;
    SecurityPage& s = *h.page;
    EXPECT_EQ(s.EditUsbPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(s.EditUsbPassword->toolTip(), "Enter password");
    // The password field is disabled while both boxes are unchecked; checking either one enables
    // it.
    EXPECT_FALSE(s.EditUsbPassword->isEnabled());  // both boxes unchecked
    s.CheckBoxGprsProtection->click();
    EXPECT_TRUE(h.cfg.control.GprsProtected());
    EXPECT_TRUE(s.EditUsbPassword->isEnabled());
    // The USB box clears and disables the GPRS protection box.
    s.CheckBoxUsbPassword->click();
    // Checking the USB box unchecks and disables GPRS protection, clearing its bit while setting
    // the USB one.
    EXPECT_FALSE(s.CheckBoxGprsProtection->isChecked());
    EXPECT_FALSE(s.CheckBoxGprsProtection->isEnabled());
    EXPECT_TRUE(h.cfg.control.UsbPassword());
    EXPECT_FALSE(h.cfg.control.GprsProtected());
    QTest::keyClicks(s.EditUsbPassword, "secret");
    EXPECT_EQ(h.cfg.usbPassword, "secret");
    // The module keeps 16 characters: the 17th key is refused with a message.
    QTest::keyClicks(s.EditUsbPassword, "0123456789ab");
    // The limit is 16 characters: "secret" and ten digits fill it, so "a" and "b" are refused and
    // the message mentions 16.
    EXPECT_EQ(h.cfg.usbPassword, "secret0123456789");
    EXPECT_TRUE(LastRefusalMessage(s.EditUsbPassword).contains("16"));
    s.EditUsbPassword->selectAll();
    QTest::keyClicks(s.EditUsbPassword, "secret");
    EXPECT_EQ(h.cfg.usbPassword, "secret");
    // Unchecking the USB box re-enables GPRS protection and disables the field, yet the password
    // stays in the configuration.
    s.CheckBoxUsbPassword->click();
    EXPECT_TRUE(s.CheckBoxGprsProtection->isEnabled());
    EXPECT_FALSE(s.EditUsbPassword->isEnabled());
    EXPECT_EQ(h.cfg.usbPassword, "secret");  // still written while disabled

    // The owner name field comes on with the module's settings; locked hides all but it.
    EXPECT_FALSE(SecurityPage().EditOwnerName->isEnabled());
    // A page that has shown no settings keeps the owner name disabled; Show enables it and fills
    // in "Ann".
    h.cfg.ownerName = "Ann";
    h.Show();
    EXPECT_TRUE(s.EditOwnerName->isEnabled());
    EXPECT_EQ(s.EditOwnerName->text(), "Ann");
    s.ShowLocked(true);
    EXPECT_TRUE(s.CheckBoxUsbPassword->isHidden());
    EXPECT_TRUE(s.CheckBoxGprsProtection->isHidden());
    EXPECT_TRUE(s.EditUsbPassword->isHidden());
    EXPECT_FALSE(s.EditOwnerName->isHidden());
    s.ShowLocked(false);
    EXPECT_FALSE(s.EditUsbPassword->isHidden());
}

// The password field has its caption beside it; the placeholder and the hint are the
// caption's hint, in the language shown.
TEST_F(GprsPageTest, ThePasswordFieldHasItsCaptionAndTranslatedPlaceholder) {
    LanguageTable languages;
    ASSERT_TRUE(
        LoadLanguageFile(std::string(KRD5_SOURCE_DATA_DIR) + "/comps.txt", languages.kalbos).ok);
    PageHarness<SecurityPage> h;
    SecurityPage& s = *h.page;
    // The label is the field's buddy, so its mnemonic moves focus to the field.
    EXPECT_EQ(s.LabelUsbPassword->buddy(), s.EditUsbPassword);
    EXPECT_EQ(s.EditUsbPassword->placeholderText(), "Enter password");
    // Lithuanian is applied before English, so the second pass proves the English texts are put
    // back rather than left from construction.
    const struct {
        int language;
        const char* caption;
        const char* placeholder;
    } cases[] = {{1, "Slaptažodis:", "Įveskite slaptažodį"}, {0, "Password:", "Enter password"}};
    for (const auto& c : cases) {
        // Each form of the language is searched for the LabelUsbPassword component, whose text and
        // hint go to the label; Retranslate then gives that hint to the field's placeholder and
        // tooltip.
        for (const tforma& form : languages.kalbos.at(static_cast<std::size_t>(c.language)).forms)
            for (const tkomponentas& k : form.components)
                if (k.name == "LabelUsbPassword")
                    ApplyComponentText(languages, c.language, s.LabelUsbPassword, k.classname,
                                       k.text, k.hint);
        s.Retranslate();
        EXPECT_EQ(s.LabelUsbPassword->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(s.EditUsbPassword->placeholderText(), QString::fromUtf8(c.placeholder));
        EXPECT_EQ(s.EditUsbPassword->toolTip(), QString::fromUtf8(c.placeholder));
    }
    s.ShowLocked(true);
    EXPECT_TRUE(s.LabelUsbPassword->isHidden());
}

// ------------------------------------------------------------------------------ in the window

class LockWindowTest : public WindowTest {};
using Type = ScriptedPrompts::Asked::Type;

TEST_F(LockWindowTest, ALockedModuleHidesTheProtectedControlsUntilUnlocked) {
    // The simulated module is protected with "4321", so after reading the window must show the
    // GPRS lock.
    module.setPassword("4321");
    module.setSettingsProtected(true);
    StartAndRead();
    Run(600);
    GprsPage& gprs = window->page<GprsPage>();
    auto* security = &window->page<SecurityPage>();
    ASSERT_TRUE(window->GprsLockShown());
    const GprsPage::Channel& ch1 = gprs.channels[0];
    const GprsPage::Channel& ch2 = gprs.channels[1];
    // Every control the lock must hide: both channels' controls, the key and manage panels, the
    // heartbeat controls, the USB and GPRS protection controls, and the save-template and
    // factory-default buttons.
    auto lockedList = [&]() -> std::vector<QWidget*> {
        std::vector<QWidget*> out;
        for (const GprsPage::Channel* ch : {&ch1, &ch2})
            for (QWidget* w : std::initializer_list<QWidget*>{
                     ch->labelChannel, ch->channel, ch->labelAddress, ch->address, ch->labelColon,
                     ch->labelPort, ch->port, ch->labelProtocol, ch->protocol, ch->transport})
                out.push_back(w);
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ch1.keyPanel, gprs.PanelManageSmsBackup, gprs.CheckBoxHeartbeat,
                 gprs.SpinHeartbeatPeriod, gprs.CheckBoxHeartbeatEvent, gprs.EditHeartbeatEvent,
                 security->CheckBoxUsbPassword, security->CheckBoxGprsProtection,
                 security->EditUsbPassword, window->ButtonSaveTemplate,
                 window->mainScreen().ButtonFactoryDefault})
            out.push_back(w);
        return out;
    };
    for (QWidget* w : lockedList()) EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{
             ch1.account, ch2.account, gprs.EditApn, gprs.EditApnPassword, security->EditOwnerName})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();

    // Counts the requests the module has received whose first byte is 0x87; the wrong and the
    // right password together must add exactly one.
    auto count87 = [&] {
        return std::count_if(module.requests().begin(), module.requests().end(),
                             [](const tduomenys& r) { return r[0] == 0x87; });
    };
    const auto before = count87();
    // A wrong password shows the wrong-password label and keeps the lock; 1100 ms of virtual time
    // pass after each click before the outcome is checked.
    gprs.EditGprsPassword->setText("1111");
    gprs.ButtonGprsUnlock->click();
    Run(1100);
    EXPECT_FALSE(gprs.LabelGprsWrongPassword->isHidden());
    EXPECT_TRUE(window->GprsLockShown());
    gprs.EditGprsPassword->setText("4321");
    gprs.ButtonGprsUnlock->click();
    Run(1100);
    EXPECT_FALSE(window->GprsLockShown());
    EXPECT_EQ(count87(), before + 1);
    // Back, except what the configuration hides anyway (channel 1 not used: no manage panel,
    // the key panel only with its protocols).
    for (QWidget* w : std::initializer_list<QWidget*>{
             ch1.labelChannel, ch1.channel, ch1.address, ch1.port, ch1.protocol, ch2.channel,
             gprs.CheckBoxHeartbeat, security->CheckBoxUsbPassword, security->EditUsbPassword,
             window->ButtonSaveTemplate})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
}

TEST_F(LockWindowTest, AKeyThatIsNotHexStopsTheSendWithNothingSent) {
    StartAndRead();
    window->EnterWizard();
    GprsPage& gprs = window->page<GprsPage>();
    // A key pasted with a letter beyond F is refused in the box: nothing of it is stored, so the
    // send that follows goes out with the key the page shows.
    QLineEdit* key = gprs.channels[0].key;
    // The key the configuration holds now; after the refused paste both the box and the
    // configuration must still show it.
    const std::string kept = window->Configuration().channels[0].key;
    key->selectAll();
    key->insert("12G4");
    EXPECT_EQ(key->text(), QString::fromStdString(kept));
    EXPECT_EQ(window->Configuration().channels[0].key, kept);
    EXPECT_TRUE(LastRefusalMessage(key).contains("\"G\"")) << LastRefusalMessage(key).toStdString();
    // Cleared so that only prompts raised by the send are inspected.
    prompts.asked.clear();
    QTest::mouseClick(window->ButtonSendData, Qt::LeftButton);
    Run(500);
    for (const auto& asked : prompts.asked)
        EXPECT_FALSE(asked.text.contains("Ne HEX ")) << asked.text.toStdString();
}

TEST_F(LockWindowTest, ALithuanianUsbPasswordSetInTheWindowLetsTheInstallerBackIn) {
    StartAndRead();
    // Language index 1 changes how the window encodes text; 10 ms let the change take effect
    // before the wizard opens.
    window->mainScreen().ComboBoxLanguage->setCurrentIndex(1);  // Testish: Windows-1257
    Run(10);
    window->EnterWizard();
    window->StepClick(kPageSecurity);
    auto* security = &window->page<SecurityPage>();
    security->CheckBoxUsbPassword->click();
    TypeText(security->EditUsbPassword, QString::fromUtf8("Šarūnas1"));
    security->EditOwnerName->selectAll();
    TypeText(security->EditOwnerName, QString::fromUtf8("Šarūnas Žukauska"));
    // One byte a letter: the 16 characters fill the module's 16 bytes.
    EXPECT_EQ(window->Configuration().ownerName,
              "\xD0"
              "ar\xFB"
              "nas \xDE"
              "ukauska");
    // SendAllSettings writes everything and RunUntilRead waits for the window to read the module
    // again; no prompt may have been raised meanwhile.
    window->SendAllSettings();
    RunUntilRead();
    ASSERT_TRUE(prompts.asked.empty()) << prompts.asked[0].text.toStdString();
    const auto password = module.storedRecord(0x07);
    ASSERT_TRUE(password);
    // The first eight bytes of the module's record 0x07 must be "Šarūnas1" in the window's
    // encoding, one byte per letter.
    EXPECT_EQ(std::string(password->begin(), password->begin() + 8),
              "\xD0"
              "ar\xFB"
              "nas1");

    // Plugged in again, the module asks for its password; the same text typed in the box
    // opens it at the first try.
    module.unplug();
    // 200 ms let the window see the module gone before it is plugged again.
    Run(200);
    // The scripted answer gives the same text at the first password prompt, so one input prompt is
    // expected, terminated stays -1 and the owner name is read back.
    prompts.inputAnswers = {QString::fromUtf8("Šarūnas1")};
    module.plug();
    RunUntilRead();
    EXPECT_EQ(prompts.Count(Type::Input), 1);
    EXPECT_EQ(terminated, -1);
    EXPECT_FALSE(window->link().PasswordRequired());
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::MainScreen);
    EXPECT_EQ(security->EditOwnerName->text(), QString::fromUtf8("Šarūnas Žukauska"));

    // A letter the password cannot hold in this language is refused in the box itself and the
    // box asked again, with nothing sent to the module.
    module.unplug();
    Run(200);
    prompts.asked.clear();
    // The first answer holds "Ω", which this encoding cannot hold: it is refused in the box, the
    // prompt asked again, and the second answer opens the module.
    prompts.inputAnswers = {QString::fromUtf8("Ωmega"), QString::fromUtf8("Šarūnas1")};
    const std::size_t before = module.requests().size();
    module.plug();
    RunUntilRead();
    ASSERT_EQ(prompts.Count(Type::Input), 2);
    EXPECT_TRUE(prompts.asked[1].text.contains(QString::fromUtf8("\"Ω\" (U+03A9)")))
        << prompts.asked[1].text.toStdString();
    // Only requests since this plug are scanned; exactly one with first byte 0x42 is expected, so
    // the refused answer sent none.
    std::size_t unlocks = 0;
    for (std::size_t i = before; i < module.requests().size(); ++i)
        if (!module.requests()[i].empty() && module.requests()[i][0] == 0x42) ++unlocks;
    EXPECT_EQ(unlocks, 1u);
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::MainScreen);
}

}  // namespace
}  // namespace krd5::app::testing
