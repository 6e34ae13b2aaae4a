/*
 * Exercises the loader's main window end to end through the WindowTest fixture, which provides a
 * simulated module, scripted dialog answers, a settings folder and a test clock. Each test starts
 * the window, advances time with Run, plugs or unplugs the module, and then checks screens, texts,
 * the settings file and the dialogs the window raised. The language catalogue behind Languages()
 * outlives a window, so tests that start a second window clear it first. prompts records every
 * dialog in order, and terminated holds the exit code the window asked for, with -1 meaning it
 * asked for none.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QWheelEvent>
#include <QtTest/QTest>

#include "app/main_screen.h"
#include "app/pages/gprs_page.h"
#include "app/pages/page.h"
#include "app/logs/live_log_panel.h"
#include "app/logs/log_window.h"
#include "app/program_info.h"
#include "app/progress_window.h"
#include "app/service_page.h"
#include "app/update_window.h"
#include "langqt/apply_language.h"
#include "window_fixture.h"

namespace krd5::app::testing {
namespace {

using Type = ScriptedPrompts::Asked::Type;

// Copies the string's characters one by one into the byte container the module stores, so a
// fixed-width text record can be built from a literal.
tduomenys Bytes(const std::string& s) {
    return tduomenys(s.begin(), s.end());
}

TEST_F(WindowTest, StartsOnTheWaitingScreenAndAppliesTheSavedLanguage) {
    Start(false);
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::Waiting);
    EXPECT_TRUE(window->LabelPleaseConnect->isVisible());
    EXPECT_TRUE(window->ImageBackground->isVisible());
    EXPECT_TRUE(window->ButtonLoadTemplate->isVisible());
    EXPECT_EQ(window->ModuleLabel(), "No Module");
    // Run advances the test clock by milliseconds: the check before Run(100) sees the startup
    // still pending, and the check after it sees it done.
    EXPECT_FALSE(window->StartupDone());  // the languages load 100 ms after the window exists
    Run(100);
    EXPECT_TRUE(window->StartupDone());
    EXPECT_EQ(window->windowTitle(), "KRD5 Loader v.1.41");
    // "E25" and the other E-numbered texts come from the fixture's English phrases; the Testish
    // language gives T-numbered ones instead, as the language-switch test shows.
    EXPECT_EQ(window->ModuleLabel(), "E25");
    EXPECT_EQ(window->mainScreen().ComboBoxLanguage->count(), 2);
    EXPECT_EQ(window->mainScreen().ComboBoxLanguage->currentText(), "English");
    EXPECT_EQ(window->StepButton(kPageUsers)->text(), "E55");
    EXPECT_EQ(window->WizardPage(kPageAdvanced)->title()->text(), "E147");
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(QSettings(folder.filePath("Settings.ini"), QSettings::IniFormat)
                  .value("Settings/Language")
                  .toString(),
              "English");
    // The client area is 1000 x 644 on a large screen, with the four status panels.
    EXPECT_EQ(window->StatusPanels[0]->width(), 220);
    // The panel widths (220, 230, 40, 50) are fixed values, not shares of the client area.
    EXPECT_EQ(window->StatusPanels[1]->width(), 230);
    EXPECT_EQ(window->StatusPanels[2]->width(), 40);
    EXPECT_EQ(window->StatusPanels[3]->width(), 50);

    // The log window's alarm-server box bears the service's name, as its step does, in every
    // language.
    window->StepButton(kPageAlarmServer)->setText("Protegus");
    // Index 1 is the second language in the list. Switching to it retranslates the log window,
    // whose alarm-server box must still take the step button's current text rather than a phrase
    // from the file.
    window->mainScreen().ComboBoxLanguage->setCurrentIndex(1);
    EXPECT_EQ(window->logWindow().FilterBox(logs::LogBox::AlarmServer)->text(), "Protegus");
}

TEST_F(WindowTest, TheSavedLanguageIsReadAsTheUsualIniReadersDo) {
    // Each case writes a Language line in a different spelling and expects the start to resolve it
    // to the "Testish" entry. The file is then rewritten in the unquoted, exact-case form, keeping
    // its CRLF line ends.
    const struct {
        const char* line;
        const char* shown;       // the language the list shows
        const char* savedAfter;  // the file's Language line after the start
    } cases[] = {
        {"Language=\"Testish\"", "Testish", "Language=Testish"},
        {"Language='Testish'", "Testish", "Language=Testish"},
        {"Language=testish", "Testish", "Language=Testish"},
    };
    for (const auto& c : cases) {
        // A fresh window and an empty catalogue are needed for each case, because the saved
        // language is only read at startup.
        window.reset();
        Languages().Clear();
        WriteFile("Settings.ini", QByteArray("[Settings]\r\n") + c.line + "\r\n");
        Start(false);
        Run(100);
        ASSERT_TRUE(window->StartupDone());
        EXPECT_EQ(window->mainScreen().ComboBoxLanguage->currentText(), c.shown) << c.line;
        QFile ini(folder.filePath("Settings.ini"));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll(), QByteArray("[Settings]\r\n") + c.savedAfter + "\r\n") << c.line;
    }
}

TEST_F(WindowTest, SmallScreensGetScrollBars) {
    Start(false);
    // Worked cases: the client area is 1000 x 644. On 1280 x 600 the width 1020 fits but the
    // height is cut to 600 - 150 = 450. On 800 x 1024 the width is cut to 800 - 20 = 780 and the
    // height is 644 + 20 = 664.
    window->FitToScreen(QSize(1280, 600));
    EXPECT_EQ(window->size(), QSize(1020, 450));
    window->FitToScreen(QSize(800, 1024));
    EXPECT_EQ(window->size(), QSize(780, 664));
}

TEST_F(WindowTest, TheWheelScrollsThirtyPixelsANotchAndSidewaysWithShiftOrCtrl) {
    Start(false);
    // An 800 x 600 screen is smaller than the content, so both scroll bars have a range.
    // processEvents lets the layout settle before the wheel events arrive.
    window->FitToScreen(QSize(800, 600));
    QCoreApplication::processEvents();
    QWidget* viewport = window->ScrollBox->viewport();
    auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        // An angle delta of -120 is one standard notch downwards, and it is sent straight to the
        // viewport, which is where the scroll area handles wheel input.
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &e);
    };
    wheel(Qt::NoModifier);
    EXPECT_EQ(window->ScrollBox->verticalScrollBar()->value(), 30);
    EXPECT_EQ(window->ScrollBox->horizontalScrollBar()->value(), 0);
    // Shift and Ctrl each turn the notch sideways: two notches of 30 give 60 horizontally, while
    // the vertical position stays at 30.
    wheel(Qt::ShiftModifier);
    wheel(Qt::ControlModifier);
    EXPECT_EQ(window->ScrollBox->horizontalScrollBar()->value(), 60);
    EXPECT_EQ(window->ScrollBox->verticalScrollBar()->value(), 30);
}

TEST_F(WindowTest, ConnectAndDisconnectInTheSameMillisecondEndOnTheWaitingScreen) {
    Start(false);
    // Waits past the 100 ms language load so the plug is handled by a fully started window.
    Run(150);
    module.plug();
    // The unplug arrives 100 microseconds after the plug, inside the same millisecond. The connect
    // reaction must see the module already gone and stay on the waiting screen.
    clock.advance(std::chrono::microseconds(100));  // the module is claimed
    module.unplug();
    Run(5);
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::Waiting);
    EXPECT_EQ(window->ModuleLabel(), "E25");
    // A full second later, neither the progress window of a read nor any dialog may appear for the
    // module that vanished.
    Run(1000);
    EXPECT_FALSE(window->progressWindow().Showing());
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(WindowTest, MissingLanguageFileIsReportedAndStartGoesOn) {
    QFile::remove(folder.filePath("comps.txt"));
    Start(false);
    Run(100);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0], "Not found comps.txt");
    // A missing language file is only reported: no exit is requested and the window keeps its
    // built-in texts.
    EXPECT_EQ(terminated, -1);
    EXPECT_EQ(window->mainScreen().ComboBoxLanguage->count(), 0);
    EXPECT_EQ(window->windowTitle(), "KRD5 Loader v.1.41");
}

TEST_F(WindowTest, ABadLanguageFileLineIsReportedAndNothingIsApplied) {
    WriteFile("comps.txt", "%English\t0\t0\r\n$One\r\n$\r\n");
    Start(false);
    Run(100);
    EXPECT_EQ(prompts.Messages(), std::vector<QString>{"3 bloga eilute QTMcomps.txt"});
    EXPECT_EQ(window->mainScreen().ComboBoxLanguage->count(), 0);
    EXPECT_EQ(window->windowTitle(), "KRD5 Loader v.1.41");
    EXPECT_EQ(terminated, -1);
}

TEST_F(WindowTest, ASavedLanguageTheFileDoesNotHaveLeavesTheBuiltInTexts) {
    QSettings ini(folder.filePath("Settings.ini"), QSettings::IniFormat);
    ini.setValue("Settings/Language", "Klingon");
    ini.sync();
    Start(false);
    Run(100);
    // The saved name matches no language in the file, so nothing is selected. Form texts stay
    // built in, while phrases fall back to the first language.
    EXPECT_EQ(window->mainScreen().ComboBoxLanguage->currentIndex(), -1);
    EXPECT_EQ(window->windowTitle(), "KRD5 Loader v.1.41");
    EXPECT_EQ(window->mainScreen().ButtonManualConfiguration->text(), "Manual Configuration");
    EXPECT_EQ(window->ModuleLabel(), "E25");  // phrases come from the first language
    EXPECT_EQ(QSettings(folder.filePath("Settings.ini"), QSettings::IniFormat)
                  .value("Settings/Language")
                  .toString(),
              "Klingon");  // kept for a start with the language files that have it
    // Choosing a language then applies it.
    window->ChooseLanguage("Testish");
    EXPECT_EQ(window->windowTitle(), "KRD5 Programa v.1.41");
}

TEST_F(WindowTest, ContactIdCatalogueFaultsEndTheProgram) {
    struct Case {
        const char* file;  // nullptr: no file
        std::vector<QString> messages;
    };
    // With no file, E34 is shown once. The file case has one complete seven-field line and then
    // two short lines (one field and four fields), and each short line gives its own E33. Both
    // cases end the program with code 1.
    const Case cases[] = {
        {nullptr, {"E34"}},
        {"Burglary\t1130\tPartition\tZONE\t1\ttrue\t480\r\nOnly a "
         "name\r\nBad\t2130\tnull\tnull\r\n",
         {"E33", "E33"}},
    };
    for (const Case& c : cases) {
        QFile::remove(folder.filePath("CID_Descriptions.txt"));
        if (c.file) WriteFile("CID_Descriptions.txt", c.file);
        // Each case resets the recorded dialogs, the exit code and the catalogue, so the results
        // of one start do not carry into the next.
        prompts.asked.clear();
        terminated = -1;
        Languages().Clear();
        Start(false);
        Run(100);
        EXPECT_EQ(prompts.Messages(), c.messages);
        EXPECT_EQ(terminated, 1);
        window.reset();
    }
}

TEST_F(WindowTest, PlugReadsTheModuleAndShowsTheMainScreen) {
    // Record 0x09 holds the owner name padded with spaces to 16 characters. The read must trim it
    // to "Owner Ann".
    ASSERT_TRUE(module.storeRecord(0x09, Bytes("Owner Ann       ")));
    Start(false);
    Run(200);
    module.plug();
    // Two milliseconds after the plug the connect reaction has run, but the read has not yet
    // begun.
    Run(2);
    // The connect reaction ran: module label, main screen, time sync 1 ms later.
    EXPECT_EQ(window->ModuleLabel(), "KRD5 v.1.50m 2 SN: SIM0042");
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::MainScreen);
    EXPECT_FALSE(window->LabelPleaseConnect->isVisible());
    // By 120 ms the read is under way: the progress window covers a disabled ScrollBox and shows
    // only Label2.
    Run(120);
    EXPECT_TRUE(window->progressWindow().Showing());
    EXPECT_FALSE(window->ScrollBox->isEnabled());
    EXPECT_TRUE(window->progressWindow().Label2->isVisible());
    EXPECT_FALSE(window->progressWindow().Label1->isVisible());
    RunUntilRead();
    EXPECT_EQ(window->Configuration().ownerName, "Owner Ann");
    EXPECT_EQ(window->Configuration().identity.serialNumber, "SIM0042");
    EXPECT_FALSE(window->link().Reading());
    EXPECT_FALSE(window->progressWindow().Showing());
    EXPECT_TRUE(window->ScrollBox->isEnabled());
    // lastHour set on the module shows that the window wrote the time to it after connecting.
    EXPECT_TRUE(module.lastHour().has_value());
    EXPECT_TRUE(window->ModuleLabel().contains("SN: SIM0042"));
    EXPECT_EQ(window->mainScreen().LabelOpenedFile->text(), "None");
    EXPECT_TRUE(window->mainScreen().ButtonFactoryDefault->isVisible());
    EXPECT_TRUE(window->ButtonLoadTemplate->isVisible());
    EXPECT_TRUE(prompts.asked.empty());
    // The status lamp follows the module's monitoring state.
    module.setMonitoringPeriod(std::chrono::milliseconds(100));
    Run(400);
    EXPECT_EQ(window->StatusLampOn(), window->link().Monitoring());
}

TEST_F(WindowTest, PasswordIsAskedUntilTheModuleAcceptsIt) {
    module.setPassword("4321");
    module.setPasswordOnConnect(true);
    // The first answer is wrong, so the box comes back. The second matches the module's password
    // and lets the read go on.
    prompts.inputAnswers = {QString("1111"), QString("4321")};
    StartAndRead();
    ASSERT_EQ(prompts.Count(Type::Input), 2);
    EXPECT_EQ(prompts.asked[0].title, "E315");
    EXPECT_EQ(prompts.asked[0].text, "E316");
    // Asked again, the box says why.
    EXPECT_EQ(prompts.asked[1].title, "E315");
    // The repeated box puts the reason in front of the usual prompt, separated by a blank line.
    EXPECT_EQ(prompts.asked[1].text, "Password you entered is incorrect\n\nE316");
    EXPECT_EQ(terminated, -1);
    EXPECT_FALSE(window->link().PasswordRequired());
    EXPECT_FALSE(window->link().Reading());
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::MainScreen);
    EXPECT_EQ(prompts.Count(Type::Message), 0);
}

TEST_F(WindowTest, CancelAtThePasswordEndsTheProgram) {
    module.setPassword("4321");
    module.setPasswordOnConnect(true);
    // No input answer is scripted here, so the password box is cancelled. Cancelling ends the
    // program with code 0.
    Start(true);
    Run(300);
    EXPECT_EQ(prompts.Count(Type::Input), 1);
    EXPECT_EQ(terminated, 0);
    EXPECT_FALSE(window->link().Reading());
}

TEST_F(WindowTest, UnplugWhileThePasswordBoxIsOpenDropsTheAnswer) {
    module.setPassword("4321");
    module.setPasswordOnConnect(true);
    prompts.inputAnswers = {QString("4321")};
    // whileOpen runs while the modal box is open. The module is pulled and time advances inside
    // it, so the window falls back to Waiting before the answer returns, and the answer must then
    // be ignored.
    prompts.whileOpen = [this](const ScriptedPrompts::Asked&) {
        module.unplug();
        Run(50);  // the link and the window's timers go on while the box is open
        EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::Waiting);
    };
    Start(true);
    Run(300);
    EXPECT_EQ(prompts.Count(Type::Input), 1);
    EXPECT_EQ(terminated, -1);
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::Waiting);
    EXPECT_EQ(window->ModuleLabel(), "E25");
    // Plugged in again, the module is asked for its password again.
    prompts.whileOpen = nullptr;
    prompts.inputAnswers = {QString("4321")};
    module.plug();
    RunUntilRead();
    EXPECT_EQ(prompts.Count(Type::Input), 2);
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::MainScreen);
}

TEST_F(WindowTest, AReadThatFailsShowsTheReadFailure) {
    // The module drops every answer, so the read can only end by timing out. The loop waits up to
    // 600 x 100 ms for the first dialog.
    module.dropAnswers(100000);
    Start(true);
    for (int i = 0; i < 600 && prompts.asked.empty(); ++i) Run(100);
    ASSERT_EQ(prompts.Messages(), std::vector<QString>{"E39"});
    EXPECT_EQ(prompts.asked[0].kind, DialogKind::Error);
    EXPECT_FALSE(window->progressWindow().Showing());
    EXPECT_TRUE(window->ScrollBox->isEnabled());
    // A further second must bring no second report of the same failed read.
    Run(1000);
    EXPECT_EQ(prompts.asked.size(), 1u);  // shown once
}

TEST_F(WindowTest, UnplugWhileReadingClosesTheProgressWindow) {
    // A 2 ms delay per answer keeps the read running long enough to pull the module out in the
    // middle of it.
    module.setAnswerLatency(std::chrono::milliseconds(2));
    Start(true);
    Run(400);
    ASSERT_TRUE(window->progressWindow().Showing());
    ASSERT_TRUE(window->link().Reading());
    module.unplug();
    Run(2);
    EXPECT_FALSE(window->progressWindow().Showing());
    EXPECT_TRUE(window->ScrollBox->isEnabled());
    EXPECT_EQ(window->ModuleLabel(), "E25");
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::Waiting);
    // Status panel 3 is cleared together with the module label when the module goes away.
    EXPECT_TRUE(window->StatusPanelText(3).isEmpty());
    // The read of the module that went away reports nothing later.
    Run(30000);
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(WindowTest, CloseDuringAReadHidesTheProgressWindowForGood) {
    module.setAnswerLatency(std::chrono::milliseconds(2));
    Start(true);
    Run(400);
    ASSERT_TRUE(window->progressWindow().Showing());
    // TntButton1 closes only the progress window. The read behind it carries on, and the window
    // must not reappear when the read later finishes.
    QTest::mouseClick(window->progressWindow().TntButton1, Qt::LeftButton);
    Run(500);
    ASSERT_TRUE(window->link().Reading());  // the read goes on behind it
    EXPECT_FALSE(window->progressWindow().Showing());
    EXPECT_TRUE(window->ScrollBox->isEnabled());
    RunUntilRead();
    EXPECT_FALSE(window->progressWindow().Showing());
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::MainScreen);
}

TEST_F(WindowTest, TheTemplatesGroupSaysNoneInTheCurrentLanguage) {
    WriteFile("Settings.ini", "[Settings]\r\nLanguage=Testish\r\n");
    StartAndRead();
    // The "none opened" text follows the language: it changes at once on a language switch and is
    // set again in the current language after a reconnect.
    EXPECT_EQ(window->mainScreen().LabelOpenedFile->text(), "Nieko");
    window->ChooseLanguage("English");
    EXPECT_EQ(window->mainScreen().LabelOpenedFile->text(), "None");
    module.unplug();
    Run(10);
    window->ChooseLanguage("Testish");
    module.plug();
    RunUntilRead();
    EXPECT_EQ(window->mainScreen().LabelOpenedFile->text(), "Nieko");
}

TEST_F(WindowTest, TheModuleCardShowsWhatTheModuleToldAboutItself) {
    StartAndRead();
    // The extra 600 ms gives the module card time to fill after the read, before its fields are
    // checked.
    Run(600);
    const MainScreen& m = window->mainScreen();
    ASSERT_TRUE(m.GroupBoxModule->isVisible());
    EXPECT_EQ(m.ValueCardSerial->text(), "SIM0042");
    EXPECT_EQ(m.ValueCardFirmware->text(), "1.50m");
    // The card's type field repeats the product name the link reported, rather than a fixed text.
    EXPECT_EQ(m.ValueCardType->text().toStdString(), window->link().ProductName());
    EXPECT_TRUE(m.LabelCardUnlocked->isVisible());
    EXPECT_FALSE(m.LabelCardLocked->isVisible());
    EXPECT_TRUE(m.LabelCardPasswordOff->isVisible());  // the simulated module asks for none
    EXPECT_FALSE(m.LabelCardPasswordOn->isVisible());
    module.unplug();
    Run(10);
    EXPECT_FALSE(m.GroupBoxModule->isVisible());
}

TEST_F(WindowTest, AManualThatCannotBeOpenedSaysSo) {
    QDir().mkpath(folder.filePath("Manuals"));
    // A stub PDF under Manuals makes the wiring-manual button visible. opened records each request
    // to open a document.
    WriteFile("Manuals/KRD5_WM_english.pdf", "%PDF");
    StartAndRead();
    ASSERT_TRUE(window->mainScreen().ButtonWiringManual->isVisible());
    QTest::mouseClick(window->mainScreen().ButtonWiringManual, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(prompts.asked.empty());  // opened: nothing to say
    // documentsOpen = false makes the next open fail. The failure is reported as an error that
    // names the file.
    documentsOpen = false;
    QTest::mouseClick(window->mainScreen().ButtonWiringManual, Qt::LeftButton);
    ASSERT_EQ(prompts.Count(Type::Message), 1);
    EXPECT_TRUE(prompts.asked[0].text.contains("could not be opened"));
    EXPECT_TRUE(prompts.asked[0].text.contains("KRD5_WM_english.pdf"));
    EXPECT_EQ(prompts.asked[0].kind, DialogKind::Error);
}

TEST_F(WindowTest, LockedModuleHidesTemplateAndFactoryDefaultButtons) {
    module.setPassword("4321");
    // Protected settings plus a password make the module read as locked. Locking hides the
    // template and factory-default buttons.
    module.setSettingsProtected(true);
    StartAndRead();
    Run(600);
    ASSERT_TRUE(window->link().Locked());
    EXPECT_TRUE(window->GprsLockShown());
    EXPECT_FALSE(window->ButtonLoadTemplate->isVisible());
    EXPECT_FALSE(window->mainScreen().ButtonFactoryDefault->isVisible());
    // They stay hidden where other steps would show them.
    window->EnterWizard();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->ButtonSaveTemplate->isVisible());
    // Cancel closes up under "Send data to Module": no hole where the hidden button was.
    EXPECT_LE(window->ButtonCancel2->y() - window->ButtonSendData->geometry().bottom(), 6);
    EXPECT_TRUE(window->ButtonCancel2->isVisible());
    window->LeaveWizard();
    EXPECT_FALSE(window->ButtonLoadTemplate->isVisible());
    EXPECT_FALSE(window->mainScreen().ButtonFactoryDefault->isVisible());
}

TEST_F(WindowTest, UnlockingTheGprsSettingsWithTheWrongThenTheRightPassword) {
    module.setPassword("4321");
    module.setSettingsProtected(true);
    StartAndRead();
    Run(600);
    window->EnterWizard();
    window->StepClick(kPageGprs);
    ASSERT_TRUE(window->page<GprsPage>().PanelGprsLock->isVisible());
    EXPECT_FALSE(window->page<GprsPage>().LabelGprsWrongPassword->isVisible());
    // A locked module does not report its USB password, so the configuration holds an empty one
    // until the unlock succeeds.
    EXPECT_EQ(window->Configuration().usbPassword, "");  // a locked module does not tell it

    QTest::keyClicks(window->page<GprsPage>().EditGprsPassword, "1111");
    QTest::mouseClick(window->page<GprsPage>().ButtonGprsUnlock, Qt::LeftButton);
    // The unlock answer comes back within 1100 ms, and a wrong password shows the label while the
    // lock stays in place.
    Run(1100);
    EXPECT_TRUE(window->page<GprsPage>().LabelGprsWrongPassword->isVisible());
    EXPECT_TRUE(window->GprsLockShown());

    window->page<GprsPage>().EditGprsPassword->clear();
    QTest::keyClicks(window->page<GprsPage>().EditGprsPassword, "4321");
    QTest::mouseClick(window->page<GprsPage>().ButtonGprsUnlock, Qt::LeftButton);
    // A new unlock attempt hides the wrong-password label at once, before the module has answered.
    EXPECT_FALSE(window->page<GprsPage>().LabelGprsWrongPassword->isVisible());
    Run(1100);
    EXPECT_FALSE(window->link().Locked());
    EXPECT_FALSE(window->GprsLockShown());
    EXPECT_FALSE(window->page<GprsPage>().PanelGprsLock->isVisible());
    EXPECT_TRUE(window->ButtonSaveTemplate->isVisible());
    // After the unlock the window reads the password from the module, and the Save Template button
    // reappears.
    EXPECT_EQ(window->Configuration().usbPassword, "4321");  // read once unlocked
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(WindowTest, UnlockedModuleShowsThem) {
    StartAndRead();
    Run(600);
    EXPECT_FALSE(window->GprsLockShown());
    window->EnterWizard();
    window->StepClick(kPageGprs);
    EXPECT_FALSE(window->page<GprsPage>().PanelGprsLock->isVisible());
    EXPECT_TRUE(window->ButtonSaveTemplate->isVisible());
    // Load Template is shown only on the main screen, so it is hidden inside the wizard even when
    // the module is unlocked.
    EXPECT_FALSE(window->ButtonLoadTemplate->isVisible());  // not on the wizard page
    window->LeaveWizard();
    EXPECT_TRUE(window->ButtonLoadTemplate->isVisible());
}

TEST_F(WindowTest, StepsCloseUpWhenABasicModuleHidesTheOutputSteps) {
    struct Case {
        const char* product;
        bool basic;
    };
    // The product string decides the kind of module. "KRD3M" counts as basic and loses the two
    // output steps (12 visible steps become 10), while "KRD5" keeps all 12.
    for (const Case c : {Case{"KRD3M v.1.08 2", true}, Case{"KRD5 v.1.50m 2", false}}) {
        module.setProductString(c.product);
        Languages().Clear();
        StartAndRead();
        window->EnterWizard();
        QCoreApplication::processEvents();
        EXPECT_EQ(window->Kind().basic, c.basic) << c.product;
        EXPECT_EQ(window->StepButton(kPageOutputs)->isVisible(), !c.basic);
        EXPECT_EQ(window->StepButton(kPageOutputsControl)->isVisible(), !c.basic);
        // Visible steps follow each other in page order, 1 pixel apart.
        int expectedTop = window->StepButton(kPageUsers)->y();
        int visible = 0;
        for (int page = 0; page < kWizardPageCount; ++page) {
            QPushButton* b = window->StepButton(page);
            if (!b->isVisible()) continue;
            EXPECT_EQ(b->y(), expectedTop) << c.product << " page " << page;
            // Each visible button must start one pixel below the bottom of the previous visible
            // one, so hidden steps leave no gaps.
            expectedTop = b->y() + b->height() + 1;
            ++visible;
        }
        EXPECT_EQ(visible, c.basic ? 10 : 12);
        // Resetting the window and replugging makes the next case read the module anew under its
        // new product string.
        window.reset();
        module.unplug();
        module.plug();
    }
}

TEST_F(WindowTest, StepButtonsFollowThePageTableAndTheMarkerMoves) {
    StartAndRead();
    window->EnterWizard();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::Wizard);
    EXPECT_EQ(window->CurrentWizardPage(), kPageUsers);
    // Maps each page index to the number in its button's "fstep" name. The two orders differ from
    // page 7 on: page 7 uses fstep10 and page 8 uses fstep7.
    const int table[kWizardPageCount] = {0, 1, 2, 3, 4, 5, 6, 10, 7, 11, 9, 8};
    for (int page = 0; page < kWizardPageCount; ++page) {
        QPushButton* b = window->StepButton(page);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->objectName(), QString("fstep%1").arg(table[page]));
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(window->CurrentWizardPage(), page);
        EXPECT_EQ(window->StepMarker->text(), QString::fromUtf8("\u25C0"));
        // The marker is a left-pointing triangle placed level with the clicked button. The
        // button's y is relative to StepPanel, so the panel's own y is added.
        EXPECT_EQ(window->StepMarker->y(), b->y() + window->StepPanel->y());
    }
    // Index 12 is past the last page, so no button is returned for it.
    EXPECT_EQ(window->StepButton(12), nullptr);
    // Escape does not leave the wizard; its cancel button does.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::Wizard);
    QTest::mouseClick(window->ButtonCancel2, Qt::LeftButton);
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::MainScreen);
    EXPECT_TRUE(window->ButtonLoadTemplate->isVisible());
}

TEST_F(WindowTest, WorkModeQuestion) {
    StartAndRead();
    ASSERT_EQ(window->WorkMode(), WorkModeValue::Communicator);
    // The description joins the mode's phrase with the two lines that follow it.
    EXPECT_EQ(window->mainScreen().LabelDescription->text(),
              "ECommunicator\nfirst line\nsecond line");
    // No keeps the old mode.
    prompts.messageAnswers = {kButtonNo};
    QTest::mouseClick(window->mainScreen().RadioMagellan, Qt::LeftButton);
    ASSERT_EQ(prompts.Messages(), std::vector<QString>{"E80"});
    EXPECT_EQ(prompts.asked[0].buttons, DialogButtons(kButtonYes | kButtonNo));
    EXPECT_EQ(window->WorkMode(), WorkModeValue::Communicator);
    EXPECT_TRUE(window->mainScreen().RadioCommunicator->isChecked());
    EXPECT_FALSE(window->mainScreen().RadioMagellan->isChecked());
    // Yes changes it and is remembered.
    prompts.messageAnswers = {kButtonYes};
    QTest::mouseClick(window->mainScreen().RadioMagellan, Qt::LeftButton);
    EXPECT_EQ(window->WorkMode(), WorkModeValue::Magellan);
    EXPECT_TRUE(window->mainScreen().RadioMagellan->isChecked());
    EXPECT_EQ(window->LabelWizardTitle->text(), "Magellan");
    EXPECT_EQ(window->mainScreen().LabelDescription->text(), "E156");
    // After a Yes, further mode changes are not questioned: the dialog count stays at 2.
    QTest::mouseClick(window->mainScreen().RadioAdvanced, Qt::LeftButton);
    EXPECT_EQ(window->WorkMode(), WorkModeValue::Advanced);
    EXPECT_EQ(prompts.Messages().size(), 2u);
    // Entering the wizard arms the question again.
    window->EnterWizard();
    window->LeaveWizard();
    prompts.messageAnswers = {kButtonNo};
    QTest::mouseClick(window->mainScreen().RadioCommunicator, Qt::LeftButton);
    EXPECT_EQ(prompts.Messages().size(), 3u);
    EXPECT_EQ(window->WorkMode(), WorkModeValue::Advanced);
}

TEST_F(WindowTest, LanguageSwitchRetranslatesEverythingAtOnce) {
    StartAndRead();
    window->EnterWizard();
    // A single ChooseLanguage call must retranslate every part: the main window, the progress
    // window, the step buttons, page titles and the description. The module label keeps its
    // dynamic text.
    window->ChooseLanguage("Testish");
    EXPECT_EQ(window->windowTitle(), "KRD5 Programa v.1.41");
    EXPECT_EQ(window->mainScreen().ButtonManualConfiguration->text(), "Rankinis nustatymas");
    EXPECT_EQ(window->LabelPleaseConnect->text(), "Prijunkite KRD moduli...");
    EXPECT_EQ(window->progressWindow().Label2->text(), "Skaitomi nustatymai");
    EXPECT_EQ(window->StepButton(kPageUsers)->text(), "T55");
    EXPECT_EQ(window->WizardPage(kPageSummary)->title()->text(), "T69");
    EXPECT_EQ(window->ModuleLabel(), "KRD5 v.1.50m 2 SN: SIM0042");
    EXPECT_EQ(window->mainScreen().LabelDescription->text(),
              "TCommunicator\nfirst line\nsecond line");
    EXPECT_EQ(QSettings(folder.filePath("Settings.ini"), QSettings::IniFormat)
                  .value("Settings/Language")
                  .toString(),
              "Testish");
    // Phrases now come from the new language.
    module.unplug();
    // After the switch, the phrase used for "no module" comes from Testish, shown as T25.
    Run(2);
    EXPECT_EQ(window->ModuleLabel(), "T25");
    // The next start comes up in the saved language.
    window.reset();
    Languages().Clear();
    Start(false);
    Run(100);
    EXPECT_EQ(window->mainScreen().ComboBoxLanguage->currentText(), "Testish");
    EXPECT_EQ(window->mainScreen().ButtonManualConfiguration->text(), "Rankinis nustatymas");
}

TEST_F(WindowTest, ShippedLanguageFileNamesOnlyControlsThatExist) {
    // The shipped data files are copied next to their targets first and then renamed over them,
    // because QFile::copy does not replace an existing file.
    for (const char* name : {"comps.txt", "CID_Descriptions.txt", "CustomCIDSMS.txt"})
        ASSERT_TRUE(QFile::copy(QString(KRD5_SOURCE_DATA_DIR "/") + name,
                                folder.filePath(QString(name) + ".new")));
    for (const char* name : {"comps.txt", "CID_Descriptions.txt", "CustomCIDSMS.txt"}) {
        QFile::remove(folder.filePath(name));
        QFile::rename(folder.filePath(QString(name) + ".new"), folder.filePath(name));
    }
    Start(false);
    Run(100);
    ASSERT_TRUE(prompts.asked.empty());
    ASSERT_GE(Languages().kalbos.size(), 2u);
    for (const tkalba& language : Languages().kalbos) {
        int forms = 0;
        for (const tforma& form : language.forms) {
            // Only these three form names map to windows here. Other forms in the file are
            // skipped, and each language must contain all three.
            QWidget* window =
                form.name == "Form1"        ? static_cast<QWidget*>(this->window.get())
                : form.name == "Form5"      ? static_cast<QWidget*>(&this->window->progressWindow())
                : form.name == "FormUpdate" ? static_cast<QWidget*>(&this->window->UpdateWindow())
                                            : nullptr;
            if (!window) continue;
            ++forms;
            // Every component a form names must exist as a widget under that window, found by its
            // object name.
            for (const tkomponentas& c : form.components)
                EXPECT_NE(FindComponent(window, QString::fromLatin1(c.name.c_str())), nullptr)
                    << language.name << " " << form.name << " " << c.name;
        }
        EXPECT_EQ(forms, 3) << language.name;
    }
    EXPECT_EQ(window->StepButton(kPageAlarmServer)->text().toStdString(), "Alarm server")
        << window->StepButton(kPageAlarmServer)->objectName().toStdString();
    EXPECT_EQ(window->WizardPage(kPageAlarmServer)->title()->text(), "Alarm server");
    // With the shipped files, index 1 is the second shipped language. Its texts reach the waiting
    // label, the step buttons and the progress window's button, while the title stays the same.
    window->mainScreen().ComboBoxLanguage->setCurrentIndex(1);
    EXPECT_EQ(window->LabelPleaseConnect->text(), QString::fromUtf8("Prijunkite KRD modulį..."));
    EXPECT_EQ(window->StepButton(kPageAlarmServer)->text(),
              QString::fromUtf8("Signalizacijos serveris"));
    EXPECT_EQ(window->progressWindow().TntButton1->text(), QString::fromUtf8("Uždaryti"));
    EXPECT_EQ(window->windowTitle(), "KRD5 Loader v.1.41");
}

TEST_F(WindowTest, CommandNotDescribedIsShownOnceAtATime) {
    Start(false);
    Run(100);
    int raisedWhileOpen = 0;
    // Two more undescribed commands arrive while the first box is open, and time moves on. Neither
    // may open a box of its own.
    prompts.whileOpen = [&](const ScriptedPrompts::Asked&) {
        // More undescribed commands while the box is open: none gets a box of its own.
        for (const char* code : {"3F", "40"}) {
            window->link().USBCommandNotDescribedEvent(window->link(), code);
            ++raisedWhileOpen;
        }
        Run(10);
    };
    window->link().USBCommandNotDescribedEvent(window->link(), "3E");
    // "3D" arrives after "3E" but before the box opens, and it is absorbed as well: only 3E is
    // shown.
    window->link().USBCommandNotDescribedEvent(window->link(), "3D");  // before the box opened
    EXPECT_TRUE(prompts.asked.empty());  // shown from a timer, outside the link's call chain
    Run(1);
    ASSERT_EQ(prompts.Messages(),
              std::vector<QString>{"USB command (3E) not described in template file!)"});
    EXPECT_EQ(raisedWhileOpen, 2);
    // mostOpenAtOnce shows that no box ever opened on top of another.
    EXPECT_EQ(prompts.mostOpenAtOnce, 1);
    Run(100);
    EXPECT_EQ(prompts.asked.size(), 1u);
    // Once closed, the next one is shown again.
    prompts.whileOpen = nullptr;
    // After the box has closed, the next undescribed command gets a box again.
    window->link().USBCommandNotDescribedEvent(window->link(), "41");
    Run(1);
    EXPECT_EQ(prompts.asked.size(), 2u);
}

TEST_F(WindowTest, ClosingStopsTheLinkAtOnce) {
    module.setAnswerLatency(std::chrono::milliseconds(2));
    Start(true);
    Run(500);
    ASSERT_TRUE(window->link().Reading());
    // Closing must switch the link to closing straight away, so the request count stays frozen for
    // the next 20 simulated seconds and no dialog appears.
    window->close();
    EXPECT_TRUE(window->link().Closing());
    const std::size_t written = module.requests().size();
    Run(20000);
    EXPECT_EQ(module.requests().size(), written);
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(WindowTest, ServicePageChecksAndExtendsTheLanguageFile) {
    Start(false);
    Run(100);
    // ButtonCompsOk checks the language file and reports on it.
    QTest::mouseClick(window->servicePage().ButtonCompsOk, Qt::LeftButton);
    EXPECT_EQ(prompts.Messages(), std::vector<QString>{"comps.txt sizeo OK"});

    prompts.asked.clear();
    // The added phrase goes to the end of every language. Its index is one past the program's
    // phrase count, and the check is run again afterwards.
    prompts.inputAnswers = {QString("New phrase")};
    QTest::mouseClick(window->servicePage().ButtonAddPhrase, Qt::LeftButton);
    ASSERT_EQ(prompts.Count(Type::Input), 1);
    EXPECT_EQ(prompts.asked[0].text, "Phrase");
    const QString index = QString("PhraseIndex: %1").arg(kProgramPhraseCount + 1);
    EXPECT_EQ(prompts.Messages(), (std::vector<QString>{index, "comps.txt sizeo OK"}));
    TKalbos reread;
    // Rereading the file from disk confirms that both languages were written with the new phrase
    // last.
    ASSERT_TRUE(LoadLanguageFile(folder.filePath("comps.txt").toStdString(), reread).ok);
    ASSERT_EQ(reread.size(), 2u);
    for (const tkalba& k : reread) EXPECT_EQ(k.phrases.back(), "New phrase");
    // Cancel adds nothing.
    prompts.asked.clear();
    // No input answer is scripted, so the box is cancelled, which adds nothing and reports
    // nothing.
    QTest::mouseClick(window->servicePage().ButtonAddPhrase, Qt::LeftButton);
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(WindowTest, BlinkTogglesBoldSixTimes) {
    Start(false);
    QLabel* label = window->mainScreen().LabelOpened;
    const bool bold = label->font().bold();
    // After 500 ms the first toggle has happened. By 3000 ms all six have, and an even number of
    // toggles puts the weight back. A later second shows that the blinking has stopped.
    window->Blink({label});
    Run(500);
    EXPECT_NE(label->font().bold(), bold);
    Run(2500);
    EXPECT_EQ(label->font().bold(), bold);  // six toggles: back as it was
    Run(1000);
    EXPECT_EQ(label->font().bold(), bold);
}

TEST_F(WindowTest, ServiceModeShowsItsTabsAndThePagesWithoutModule) {
    QSettings ini(folder.filePath("Settings.ini"), QSettings::IniFormat);
    // Saving the service code in the settings makes the window skip the waiting screen even with
    // no module plugged in.
    ini.setValue("Settings/Code", QString::fromLatin1(kServiceCodeShort));
    ini.sync();
    Start(false);
    Run(100);
    EXPECT_NE(window->CurrentScreen(), TForm1::Screen::Waiting);
    // In service mode the Log tab is shown and the Wizard tab is hidden, and the main-screen tab
    // is current.
    EXPECT_TRUE(window->PageControl1->isTabVisible(window->PageControl1->indexOf(window->TabLog)));
    EXPECT_FALSE(
        window->PageControl1->isTabVisible(window->PageControl1->indexOf(window->TabWizard)));
    EXPECT_EQ(window->PageControl1->currentWidget(), window->TabMainScreen);
}

}  // namespace
}  // namespace krd5::app::testing

namespace krd5::app::testing {
namespace {

TEST_F(WindowTest, LiveLogsReachTheLogWindowAndAreSavedAtDisconnectAndClose) {
    StartAndRead();
    const QDir logs(folder.filePath("Logs"));
    const auto logFiles = [&] { return logs.entryList(QDir::Files).size(); };
    // The log window is one of the window's tracked windows. Module firmware 1.50 makes the log
    // button visible, but the log window opens only when clicked.
    EXPECT_TRUE(window->Windows().contains(&window->logWindow()));
    EXPECT_TRUE(window->logWindow().ModuleConnected());
    EXPECT_FALSE(window->ButtonShowLogWindow->isHidden());  // firmware 150
    EXPECT_FALSE(window->logWindow().isVisible());
    window->ButtonShowLogWindow2->click();
    EXPECT_TRUE(window->logWindow().isVisible());

    // A 61-byte live-log record whose first byte marks an input event. It should produce one row
    // in the log window.
    tduomenys record(61, 0);
    record[0] = 38;  // an input event
    record[1] = 1;
    module.sendLiveLogRecord(record);
    // A status block and a modem fragment drive the live panel's lamp and sent counter, and add
    // one GPRS log entry. Nothing is written to disk while the module stays connected.
    module.setStatusBlock({0x45, 0x12, 0x34, 0x52, 0x23, 3, 9});
    module.sendMonitoringReport(sim::ModemFragment{true, "AT\r\n"});
    Run(50);
    EXPECT_EQ(window->logWindow().RowCount(), 1);
    EXPECT_TRUE(window->LivePanel->LedPoweredUp->IsOn());
    EXPECT_EQ(window->LivePanel->SentCount->text(), "9");
    EXPECT_EQ(window->liveLogs().GprsLog().size(), 1u);
    EXPECT_EQ(logFiles(), 0);
    // The service page's flag lamps (200 ms timer): "Monitoring" follows the main screen's lamp.
    Run(200);
    const ServicePage& service = window->servicePage();
    EXPECT_TRUE(service.LedMonitoring->IsOn());
    EXPECT_EQ(service.LedMonitoring->IsOn(), window->StatusLampOn());

    // Pulled out: the lamp of the log window goes off, the logs are saved, the lamps go dark.
    module.unplug();
    Run(250);
    EXPECT_FALSE(window->logWindow().ModuleConnected());
    // Disconnecting writes the two log files, ".gsl" and "_comm.gsl", and switches off every lamp
    // on the live panel and the service page without raising a dialog.
    EXPECT_EQ(logFiles(), 2);  // ".gsl" and "_comm.gsl"
    for (StatusLamp* lamp : window->LivePanel->Lamps()) EXPECT_FALSE(lamp->IsOn());
    for (const StatusLamp* lamp : {service.LedBusy, service.LedMonitoring, service.LedError})
        EXPECT_FALSE(lamp->IsOn()) << lamp->objectName().toStdString();
    EXPECT_TRUE(prompts.asked.empty());

    // Nothing new since: the close writes nothing more, with the log window open.
    window->close();
    EXPECT_EQ(logFiles(), 2);
    EXPECT_FALSE(window->logWindow().isVisible());
}

}  // namespace
}  // namespace krd5::app::testing
