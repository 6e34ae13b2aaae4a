// The configurator's update checks: automatic after the first read of a connection, manual from
// the main screen, the update window and the phrase 411 box, against a web server the test
// starts on 127.0.0.1 and the simulated module.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include "app/main_screen.h"
#include "app/update_window.h"
#include "local_http_server.h"
#include "update/update_checker.h"
#include "window_fixture.h"

namespace krd5::app::testing {
namespace {

using update::testing::LocalHttpServer;

// The update server's answer for a loader that counts as newer, so the update window opens.
constexpr char kNewerLoader[] =
    "KRD5LOADERVERSION=1.50\r\nKRD5LOADERLINK=http://downloads.test/loader.exe\r\n";
// An answer with no newer loader, so a check ends without the update window.
constexpr char kNothingNewer[] =
    "KRD5LOADERVERSION=1.41\r\nKRD5LOADERLINK=http://downloads.test/loader.exe\r\n";

class UpdateCheckWindowTest : public WindowTest {
  protected:
    // Each test starts with the server listening, answering with a newer loader, and settings that
    // turn automatic checks on.
    void SetUp() override {
        WindowTest::SetUp();

        ASSERT_TRUE(server.listening());
        server.answer(200, kNewerLoader);
        Settings("1");
    }
    // Rewrites Settings.ini with the local server as UpdateHost, an empty UpdatePingHost and the
    // given AutoUpdate value.
    void Settings(const char* autoUpdate) {
        WriteFile("Settings.ini", "[Settings]\r\nUpdateHost=" + server.host().toLatin1() +
                                      "\r\nUpdatePingHost=\r\nAutoUpdate=" + autoUpdate + "\r\n");
    }
    // An empty string means Settings.ini could not be opened.
    QString SettingsText() {
        QFile f(folder.filePath("Settings.ini"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    update::UpdateChecker& Checker() { return window->UpdateChecks(); }
    TFormUpdate& UpdateWindow() { return window->UpdateWindow(); }
    // Lets the 1 ms start timers fire, then waits (real time) until every started check ended.
    void SettleChecks() {
        Run(2);
        QElapsedTimer t;
        t.start();
        // Checks finish in real time, not on the virtual clock. So events are processed 5 ms at a
        // time until every started check has ended, with a 10-second limit. The EXPECT below
        // reports a timeout.
        while (Checker().ChecksDone() < Checker().WorkersStarted() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(Checker().ChecksDone(), Checker().WorkersStarted());
        // One more clock step lets the window act on the finished checks before the test looks at
        // it.
        Run(1);
    }
    // Unplugging and plugging the module in again starts a new connection, which is what allows
    // another automatic check.
    void Replug() {
        module.unplug();
        Run(50);
        module.plug();
        RunUntilRead();
        SettleChecks();
    }
    // Counts only information boxes whose text is E411, so other messages do not affect the count.
    int Boxes411() const {
        int n = 0;
        for (const auto& a : prompts.asked)
            if (a.text == "E411" && a.kind == DialogKind::Information) ++n;
        return n;
    }

    QApplication& app = App();  // before the server: its socket needs the event loop
    LocalHttpServer server;
};

// The automatic check waits for the end of the first read. After that, a second read in the same
// connection sends no new request, and a new connection sends one more.
TEST_F(UpdateCheckWindowTest, AutomaticCheckOncePerConnectionAfterTheRead) {
    Start(true);
    Run(50);
    EXPECT_EQ(Checker().WorkersStarted(), 0) << "no check before a read ended";
    RunUntilRead();
    SettleChecks();
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(UpdateWindow().isVisible());
    // Only the loader's panel is shown, because the server's answer names a loader and no module
    // firmware.
    EXPECT_TRUE(UpdateWindow().PanelLoader->isVisibleTo(&UpdateWindow()));
    EXPECT_EQ(UpdateWindow().LinkLoader->text(), "http://downloads.test/loader.exe");
    EXPECT_FALSE(UpdateWindow().PanelModule->isVisibleTo(&UpdateWindow()));
    EXPECT_TRUE(UpdateWindow().CheckBoxAutoUpdate->isChecked());

    window->ReadSettings();  // a second read in the same connection
    RunUntilRead();
    SettleChecks();
    EXPECT_EQ(server.requests().size(), 1);

    Replug();
    EXPECT_EQ(server.requests().size(), 2);
    // Neither the automatic checks nor the update window asked anything through the prompts.
    EXPECT_TRUE(prompts.asked.empty());
}

// Dropping the module's answers makes the read fail with message E39. That failed read still ends
// the read and starts the automatic check.
TEST_F(UpdateCheckWindowTest, AReadThatFailsStartsItToo) {
    module.dropAnswers(100000);
    Start(true);
    // Waits up to 600 steps of 100 ms for the failure message to appear.
    for (int i = 0; i < 600 && prompts.asked.empty(); ++i) Run(100);
    ASSERT_EQ(prompts.Messages(), std::vector<QString>{"E39"});
    SettleChecks();
    EXPECT_EQ(server.requests().size(), 1);
}

// A manual check made while the first read is still running counts for this connection, so no
// automatic check follows the read.
TEST_F(UpdateCheckWindowTest, AManualCheckInTheConnectionSuppressesTheAutomaticOne) {
    Start(true);
    Run(20);  // connected, reading
    window->CheckForUpdates();
    SettleChecks();
    EXPECT_EQ(server.requests().size(), 1);
    RunUntilRead();
    SettleChecks();
    EXPECT_EQ(server.requests().size(), 1);
    // The button starts a check whenever it is pressed.
    window->mainScreen().ButtonCheckUpdates->click();
    SettleChecks();
    EXPECT_EQ(server.requests().size(), 2);
}

// With nothing newer, the no-update box E411 appears only after the button. The first connection's
// automatic check and the check after replugging send requests but show no box.
TEST_F(UpdateCheckWindowTest, NoUpdateIsToldOnceAfterTheButtonAndNeverAutomatically) {
    server.answer(200, kNothingNewer);
    StartAndRead();
    SettleChecks();
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(Boxes411(), 0);
    EXPECT_FALSE(UpdateWindow().isVisible());
    window->mainScreen().ButtonCheckUpdates->click();
    SettleChecks();
    EXPECT_EQ(Boxes411(), 1);
    EXPECT_FALSE(UpdateWindow().isVisible());
    Replug();  // automatic again: still no box
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_EQ(Boxes411(), 1);
}

// A 404 answer and a refused connection both end their checks without any box or window.
TEST_F(UpdateCheckWindowTest, ChecksWithoutResultAreSilent) {
    Start(false);
    Run(200);
    server.answer(404, "<html><body>Not Found</body></html>");
    window->CheckForUpdates();
    SettleChecks();
    server.hang();
    server.close();  // refused from now on
    window->CheckForUpdates();
    SettleChecks();
    EXPECT_EQ(Checker().ChecksDone(), 2);
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_FALSE(UpdateWindow().isVisible());
}

// The message names the full path of Settings.ini and is shown in the language chosen on the main
// screen.
TEST_F(UpdateCheckWindowTest, WithoutAnUpdateServerTheButtonSaysWhereToSetItInTheLanguage) {
    // The shipped language file, for the message in both of its languages.
    for (const char* name : {"comps.txt", "CID_Descriptions.txt", "CustomCIDSMS.txt"}) {
        // The shipped language files replace the fixture's files so that both the English and the
        // Lithuanian texts are present.
        QFile::remove(folder.filePath(name));
        ASSERT_TRUE(QFile::copy(QString(KRD5_SOURCE_DATA_DIR "/") + name, folder.filePath(name)));
    }
    const QString ini = folder.filePath("Settings.ini");
    const QString english = QStringLiteral(
                                "No update server is set, so updates cannot be checked. Write the "
                                "server's name as UpdateHost=NAME in the [Settings] section of ") +
                            ini + QStringLiteral(".");
    const QString lithuanian =
        QString::fromUtf8(
            "Atnaujinimų serveris nenurodytas, todėl atnaujinimų patikrinti negalima. "
            "Įrašykite serverio vardą kaip UpdateHost=VARDAS į ") +
        ini + QString::fromUtf8(" skyrių [Settings].");
    const struct {
        const char* hostLine;
        int language;
        QString told;
    } cases[] = {
        {"UpdateHost=", 0, english},
        {"UpdateHost=", 1, lithuanian},
        {"UpdateHost=updates.example/other", 0, english},  // not a host: nothing to ask either
    };
    // Each case starts a new window with languages reloaded and the list of prompts cleared, so it
    // sees exactly one box.
    for (const auto& c : cases) {
        window.reset();
        Languages().Clear();
        prompts.asked.clear();
        WriteFile("Settings.ini",
                  QByteArray("[Settings]\r\n") + c.hostLine + "\r\nAutoUpdate=0\r\n");
        Start(false);
        Run(100);
        window->mainScreen().ComboBoxLanguage->setCurrentIndex(c.language);
        QTest::mouseClick(window->mainScreen().ButtonCheckUpdates, Qt::LeftButton);
        Run(10);
        ASSERT_EQ(prompts.asked.size(), 1u) << c.hostLine;
        EXPECT_EQ(prompts.asked[0].text, c.told) << c.hostLine;
        EXPECT_EQ(prompts.asked[0].kind, DialogKind::Information);
        // Refused before any request: no worker is started and no manual mark is left to suppress
        // a later automatic check.
        EXPECT_EQ(Checker().WorkersStarted(), 0);
        EXPECT_FALSE(Checker().ManualMark());
    }
    // No case reached the server.
    EXPECT_TRUE(server.requests().empty());
}

// A file link and a javascript link in the answer are not opened when clicked. A web link is
// opened in the browser and never as a document.
TEST_F(UpdateCheckWindowTest, OnlyWebLinksAreOpenedAndClosingWritesAutoUpdate) {
    server.answer(200, "KRD5LOADERVERSION=1.50\nKRD5LOADERLINK=file:///etc/passwd\n");
    Start(false);
    Run(200);
    window->CheckForUpdates();
    SettleChecks();
    ASSERT_TRUE(UpdateWindow().isVisible());
    QTest::mouseClick(UpdateWindow().LinkLoader, Qt::LeftButton);
    server.answer(200, "KRD5LOADERVERSION=1.50\nKRD5LOADERLINK=javascript:x\n");
    window->CheckForUpdates();
    SettleChecks();
    QTest::mouseClick(UpdateWindow().LinkLoader, Qt::LeftButton);
    EXPECT_TRUE(webOpened.empty());
    server.answer(200, kNewerLoader);
    window->CheckForUpdates();
    SettleChecks();
    QTest::mouseClick(UpdateWindow().LinkLoader, Qt::LeftButton);
    ASSERT_EQ(webOpened.size(), 1u);
    EXPECT_EQ(webOpened[0], "http://downloads.test/loader.exe");
    EXPECT_TRUE(opened.empty()) << "no document was opened";

    // Closing with the box cleared writes "0" and keeps it for the run: no automatic check.
    UpdateWindow().CheckBoxAutoUpdate->setChecked(false);
    // Closing the update window writes the checkbox to Settings.ini and to the checker.
    UpdateWindow().close();
    EXPECT_TRUE(SettingsText().contains("AutoUpdate=0")) << SettingsText().toStdString();
    EXPECT_FALSE(Checker().AutoUpdate());
    const int before = Checker().WorkersStarted();
    // With automatic checks off, a read after plugging in starts no worker.
    module.plug();
    RunUntilRead();
    SettleChecks();
    EXPECT_EQ(Checker().WorkersStarted(), before);
    // The manual check still works and shows the window with the box cleared, as it was saved.
    // Ticking the box and closing writes 1 again.
    window->CheckForUpdates();
    SettleChecks();
    EXPECT_FALSE(UpdateWindow().CheckBoxAutoUpdate->isChecked());
    UpdateWindow().CheckBoxAutoUpdate->setChecked(true);
    UpdateWindow().close();
    EXPECT_TRUE(SettingsText().contains("AutoUpdate=1")) << SettingsText().toStdString();
}

// "yes" does not turn automatic checks on, so reading the module starts no check and sends no
// request.
TEST_F(UpdateCheckWindowTest, AutoUpdateOffInTheSettingsMeansNoAutomaticCheck) {
    Settings("yes");
    StartAndRead();
    SettleChecks();
    EXPECT_EQ(Checker().WorkersStarted(), 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

}  // namespace
}  // namespace krd5::app::testing
