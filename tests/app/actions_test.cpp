// Writing, factory default and templates from the main window.

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStatusBar>
#include <QtTest/QTest>
#include <functional>

#include "app/desktop_services.h"
#include "app/main_screen.h"
#include "app/pages/gprs_page.h"
#include "config/config_templates.h"
#include "window_fixture.h"

namespace krd5::app::testing {
namespace {

using Type = ScriptedPrompts::Asked::Type;

tduomenys Bytes(const std::string& s) {
    return tduomenys(s.begin(), s.end());
}

// The requests from `from` on: how many came before the first request of a read-all, and whether
// all of those were writes (codes below 0x80).
struct AfterAction {
    std::size_t writes = 0;
    bool onlyWrites = true;
    bool readFollowed = false;
};
AfterAction Split(const std::vector<tduomenys>& requests, std::size_t from) {
    AfterAction a;
    for (std::size_t i = from; i < requests.size(); ++i) {
        if (requests[i][0] == 0x80) {
            a.readFollowed = true;
            break;
        }
        ++a.writes;
        a.onlyWrites = a.onlyWrites && requests[i][0] < 0x80;
    }
    return a;
}

TEST_F(WindowTest, SendDataWritesEverythingThenReadsBack) {
    ASSERT_TRUE(module.storeRecord(0x09, Bytes("Owner Ann       ")));
    StartAndRead();
    window->EnterWizard();
    const std::size_t before = module.requests().size();
    const int reads = window->ReadsWatched();
    QTest::mouseClick(window->ButtonSendData, Qt::LeftButton);
    EXPECT_TRUE(window->progressWindow().Showing());
    EXPECT_TRUE(window->progressWindow().Writing());
    RunUntilRead();
    EXPECT_EQ(window->ReadsWatched(), reads + 1);
    EXPECT_FALSE(window->progressWindow().Showing());
    EXPECT_TRUE(prompts.asked.empty());
    const AfterAction a = Split(module.requests(), before);
    EXPECT_GT(a.writes, 100u);
    EXPECT_TRUE(a.onlyWrites);
    EXPECT_TRUE(a.readFollowed);  // the verifying read came after the whole plan
    EXPECT_EQ(module.storedRecord(0x09).value_or(tduomenys{}), Bytes("Owner Ann       "));
    EXPECT_EQ(window->Configuration().ownerName, "Owner Ann");
}

// "Close" during a send hides the progress window only: the write and its read-back go on, the
// pages cannot be edited nor the send started again, the status bar says why, and the end is
// told there.
TEST_F(WindowTest, CloseDuringASendLeavesTheWindowHeldUntilTheReadBackEnds) {
    StartAndRead();
    window->EnterWizard();
    const std::size_t before = module.requests().size();
    QTest::mouseClick(window->ButtonSendData, Qt::LeftButton);
    ASSERT_TRUE(window->progressWindow().Showing());
    Run(100);
    QTest::mouseClick(window->progressWindow().TntButton1, Qt::LeftButton);
    EXPECT_FALSE(window->progressWindow().Showing());
    EXPECT_FALSE(window->ScrollBox->isEnabled());
    EXPECT_FALSE(window->ButtonSendData->isEnabled());
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("Sending the settings"))
        << window->statusBar()->currentMessage().toStdString();
    // Escape and the window's own close do the same.
    window->progressWindow().close();
    EXPECT_FALSE(window->ScrollBox->isEnabled());
    RunUntilRead();
    EXPECT_TRUE(window->ScrollBox->isEnabled());
    EXPECT_EQ(window->statusBar()->currentMessage(),
              "The settings were sent to the module and read back.");
    EXPECT_TRUE(prompts.asked.empty());
    // One write only: every record written once.
    std::size_t ownerWrites = 0;
    for (std::size_t i = before; i < module.requests().size(); ++i)
        if (!module.requests()[i].empty() && module.requests()[i][0] == 0x09) ++ownerWrites;
    EXPECT_EQ(ownerWrites, 1u);

    // A send whose window stays open ends as before, with nothing in the status bar; a read
    // that is not a send (the service read) closes as it always did.
    window->statusBar()->clearMessage();
    QTest::mouseClick(window->ButtonSendData, Qt::LeftButton);
    RunUntilRead();
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
    EXPECT_FALSE(window->progressWindow().Held());

    // Unplugged during a send whose window was closed: the hold ends with the module, nothing
    // says the settings were sent.
    QTest::mouseClick(window->ButtonSendData, Qt::LeftButton);
    Run(100);
    QTest::mouseClick(window->progressWindow().TntButton1, Qt::LeftButton);
    module.unplug();
    Run(200);
    EXPECT_FALSE(window->progressWindow().Held());
    EXPECT_TRUE(window->ScrollBox->isEnabled());
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
}

TEST_F(WindowTest, UnplugDuringAWriteClosesTheProgressWindowWithoutARead) {
    StartAndRead();
    window->EnterWizard();
    QTest::mouseClick(window->ButtonSendData, Qt::LeftButton);
    Run(40);
    ASSERT_TRUE(window->progressWindow().Showing());
    module.unplug();
    Run(2);
    EXPECT_FALSE(window->progressWindow().Showing());
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::Waiting);
    const std::size_t after = module.requests().size();
    Run(5000);
    EXPECT_EQ(module.requests().size(), after);
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(WindowTest, FactoryDefaultAsksFirstAndWritesTheFactoryValues) {
    ASSERT_TRUE(module.storeRecord(0x09, Bytes("Owner Ann       ")));
    StartAndRead();
    const std::size_t before = module.requests().size();
    prompts.messageAnswers = {kButtonNo};
    QTest::mouseClick(window->mainScreen().ButtonFactoryDefault, Qt::LeftButton);
    ASSERT_EQ(prompts.Messages(), std::vector<QString>{"E24"});
    Run(1000);
    EXPECT_EQ(module.requests().size(), before);
    EXPECT_EQ(window->Configuration().ownerName, "Owner Ann");

    QTest::mouseClick(window->mainScreen().ButtonFactoryDefault, Qt::LeftButton);
    EXPECT_TRUE(window->progressWindow().Writing());
    RunUntilRead();
    EXPECT_FALSE(window->progressWindow().Showing());
    EXPECT_EQ(window->Configuration().ownerName, "");
    EXPECT_EQ(window->Configuration().accessPin, "5820");
    const AfterAction a = Split(module.requests(), before);
    EXPECT_GT(a.writes, 100u);
    EXPECT_TRUE(a.onlyWrites);
    EXPECT_TRUE(a.readFollowed);
}

TEST_F(WindowTest, TemplateSavedAndOpenedAgainWithoutAModule) {
    ASSERT_TRUE(module.storeRecord(0x09, Bytes("Owner Ann       ")));
    StartAndRead();
    window->EnterWizard();
    const QString file = folder.filePath("site.mpf");
    prompts.fileAnswers = {file};
    QTest::mouseClick(window->ButtonSaveTemplate, Qt::LeftButton);
    ASSERT_EQ(prompts.Messages(), std::vector<QString>{"E104 " + file});
    ASSERT_TRUE(QFileInfo::exists(file));
    const qint64 size = QFileInfo(file).size();

    // Saving over it asks first; No leaves the file alone.
    prompts.asked.clear();
    prompts.fileAnswers = {file};
    prompts.messageAnswers = {kButtonNo};
    QTest::mouseClick(window->ButtonSaveTemplate, Qt::LeftButton);
    ASSERT_EQ(prompts.Messages(), std::vector<QString>{"E35" + file + "E36"});

    // A new run without a module opens it.
    window.reset();
    Languages().Clear();
    module.unplug();
    prompts.asked.clear();
    Start(false);
    Run(100);
    ASSERT_EQ(window->CurrentScreen(), TForm1::Screen::Waiting);
    prompts.fileAnswers = {file};
    QTest::mouseClick(window->ButtonLoadTemplate, Qt::LeftButton);
    EXPECT_EQ(prompts.Messages(), std::vector<QString>{"E313"});
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::MainScreen);
    EXPECT_EQ(window->mainScreen().LabelOpenedFile->text(), "site.mpf");
    EXPECT_EQ(window->Configuration().ownerName, "Owner Ann");
    EXPECT_EQ(window->Configuration().identity.typeText.empty(), false);
    EXPECT_EQ(QFileInfo(file).size(), size);

    // The configuration template form round-trips too, and a module plugged in and pulled out
    // clears "Opened:".
    const QString tpl = folder.filePath("site.tpl");
    prompts.asked.clear();
    prompts.fileAnswers = {tpl, tpl};
    window->EnterWizard();
    QTest::mouseClick(window->ButtonSaveTemplate, Qt::LeftButton);
    window->LeaveWizard();
    QTest::mouseClick(window->ButtonLoadTemplate, Qt::LeftButton);
    EXPECT_EQ(prompts.Messages(), (std::vector<QString>{"E104 " + tpl, "E105 " + tpl, "E313"}));
    EXPECT_EQ(window->mainScreen().LabelOpenedFile->text(), "site.tpl");
    module.plug();
    RunUntilRead();
    EXPECT_EQ(window->mainScreen().LabelOpenedFile->text(), "None");
}

// A template that cannot be written says where and why.
TEST_F(WindowTest, ATemplateThatCannotBeWrittenSaysWhereAndWhy) {
    StartAndRead();
    // Its folder would stand where a file is.
    QFile blocker(folder.filePath("a file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString file = folder.filePath("a file/site.tpl");
    prompts.asked.clear();
    prompts.fileAnswers = {file};
    window->EnterWizard();
    QTest::mouseClick(window->ButtonSaveTemplate, Qt::LeftButton);
    const std::vector<QString> said = prompts.Messages();
    ASSERT_EQ(said.size(), 1u);
    const QString head = "Could not write " + file + ": ";
    EXPECT_TRUE(said[0].startsWith(head)) << said[0].toStdString();
    EXPECT_GT(said[0].size(), head.size()) << said[0].toStdString();
}

// Offline, with a template open: neither "Send data to Module" nor the factory default seems to
// do what it cannot. Each says that no module is connected, and the pages, the configuration
// and a template saved afterwards stay what the template holds.
TEST_F(WindowTest, WithoutAModuleSendAndFactoryDefaultSaySoAndChangeNothing) {
    ASSERT_TRUE(module.storeRecord(0x09, Bytes("Owner Ann       ")));
    StartAndRead();
    const QString file = folder.filePath("site.tpl");
    prompts.fileAnswers = {file};
    window->EnterWizard();
    QTest::mouseClick(window->ButtonSaveTemplate, Qt::LeftButton);
    window->LeaveWizard();
    module.unplug();
    Run(200);
    prompts.asked.clear();
    prompts.fileAnswers = {file};
    QTest::mouseClick(window->ButtonLoadTemplate, Qt::LeftButton);
    ASSERT_EQ(window->Configuration().ownerName, "Owner Ann");
    const std::size_t requests = module.requests().size();

    struct Case {
        const char* what;
        std::function<void()> click;
        const char* said;
    } cases[] = {
        {"factory default",
         [&] { QTest::mouseClick(window->mainScreen().ButtonFactoryDefault, Qt::LeftButton); },
         "No module is connected: nothing was reset."},
        {"send", [&] { QTest::mouseClick(window->ButtonSendData, Qt::LeftButton); },
         "No module is connected: nothing was sent."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.asked.clear();
        if (std::string(c.what) == "send") window->EnterWizard();
        c.click();
        Run(500);
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_TRUE(prompts.asked[0].text.startsWith(QString::fromUtf8(c.said)))
            << prompts.asked[0].text.toStdString();
        EXPECT_FALSE(window->progressWindow().Showing());
        EXPECT_EQ(window->Configuration().ownerName, "Owner Ann");
        EXPECT_EQ(module.requests().size(), requests);
    }
    // A template saved now holds the opened template's values.
    const QString again = folder.filePath("again.tpl");
    prompts.asked.clear();
    prompts.fileAnswers = {again};
    QTest::mouseClick(window->ButtonSaveTemplate, Qt::LeftButton);
    config::ModuleConfiguration saved = config::NewConfiguration();
    std::vector<std::string> names;
    for (const tkalba& k : Languages().kalbos) names.push_back(k.name);
    config::ConfigContext ctx;
    ASSERT_TRUE(config::LoadTemplateFile(again.toStdString(), saved, ctx, names).ok);
    EXPECT_EQ(saved.ownerName, "Owner Ann");
}

// Offline, the module card says its values are the opened template's and shows only what a
// template holds; every work mode stays offered; the status bar names no voice language.
TEST_F(WindowTest, OfflineTheModuleCardTellsItShowsTheTemplate) {
    StartAndRead();
    const QString mpf = folder.filePath("site.mpf");
    const QString tpl = folder.filePath("site.tpl");
    prompts.fileAnswers = {mpf, tpl};
    window->EnterWizard();
    QTest::mouseClick(window->ButtonSaveTemplate, Qt::LeftButton);
    QTest::mouseClick(window->ButtonSaveTemplate, Qt::LeftButton);
    window->LeaveWizard();
    const MainScreen& m = window->mainScreen();
    EXPECT_FALSE(m.LabelCardFromTemplate->isVisibleTo(m.GroupBoxModule));
    EXPECT_TRUE(m.ValueCardSerial->isVisibleTo(m.GroupBoxModule));

    for (const QString& file : {tpl, mpf}) {
        SCOPED_TRACE(file.toStdString());
        window.reset();
        Languages().Clear();
        module.unplug();
        Start(false);
        Run(100);
        prompts.asked.clear();
        prompts.fileAnswers = {file};
        QTest::mouseClick(window->ButtonLoadTemplate, Qt::LeftButton);
        Run(100);
        const MainScreen& card = window->mainScreen();
        ASSERT_TRUE(card.GroupBoxModule->isVisible());
        EXPECT_TRUE(card.LabelCardFromTemplate->isVisible());
        for (const QLabel* l : {card.LabelCardType, card.ValueCardType, card.LabelCardSerial,
                                card.ValueCardSerial, card.LabelCardFirmware, card.ValueCardFirmware})
            EXPECT_FALSE(l->isVisible()) << l->objectName().toStdString();
        EXPECT_TRUE(card.LabelCardUsbPassword->isVisible());
        EXPECT_TRUE(card.RadioAdvanced->isVisible());
        EXPECT_TRUE(window->StatusPanels[1]->text().isEmpty()) << window->StatusPanels[1]->text().toStdString();
    }
}

// The template dialogs start in the program folder the first time (a folder that can be
// written), then where the last template was saved or opened; a program folder that is not
// there (or cannot be written) gives way to the user's documents.
TEST_F(WindowTest, TemplateDialogsStartWhereTheLastTemplateWent) {
    StartAndRead();
    window->EnterWizard();
    ASSERT_TRUE(QDir(folder.path()).mkpath("sites"));
    const QString site = folder.filePath("sites/a.mpf");
    prompts.fileAnswers = {site, site};
    QTest::mouseClick(window->ButtonSaveTemplate, Qt::LeftButton);
    window->LeaveWizard();
    QTest::mouseClick(window->ButtonLoadTemplate, Qt::LeftButton);
    ASSERT_EQ(prompts.fileFolders.size(), 2u);
    EXPECT_EQ(prompts.fileFolders[0], folder.path());
    EXPECT_EQ(prompts.fileFolders[1], QFileInfo(site).absolutePath());

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString fallback = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    EXPECT_EQ(TemplateDialogFolder(QString(), folder.filePath("gone")), fallback);
    EXPECT_EQ(TemplateDialogFolder(folder.filePath("gone too"), folder.path()), folder.path());
}

TEST_F(WindowTest, AFailedLoadWithoutAModuleHidesThePagesAgain) {
    const QString file = folder.filePath("broken.mpf");
    WriteFile("broken.mpf", QByteArray("TORVEL\x01") + QByteArray(40, '\x55'));
    Start(false);
    Run(100);
    prompts.fileAnswers = {file};
    QTest::mouseClick(window->ButtonLoadTemplate, Qt::LeftButton);
    const std::vector<QString> messages = prompts.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "E314");
    EXPECT_EQ(window->CurrentScreen(), TForm1::Screen::Waiting);
    EXPECT_EQ(window->mainScreen().LabelOpenedFile->text(), "None");
    // Cancelling the dialog does nothing.
    prompts.asked.clear();
    QTest::mouseClick(window->ButtonLoadTemplate, Qt::LeftButton);
    EXPECT_EQ(prompts.Count(Type::OpenFile), 1);
    EXPECT_TRUE(prompts.Messages().empty());
}

}  // namespace
}  // namespace krd5::app::testing
