/*
 * Checks the program's start-up services with no window. LocalSettings reads and writes a settings
 * INI file, and ReadStartSettings turns its keys into start flags, with defaults when the file or
 * a key is missing. SingleInstance claims a lock per executable path and per user: a second claim
 * on the same path fails and makes the first copy emit activationRequested, and a lock left by a
 * dead process can be taken over. FindManuals finds PDF manuals by language and falls back to
 * English.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/desktop_services.h"
#include "app/local_settings.h"
#include "app/program_info.h"
#include "app/single_instance.h"
#include "support/other_user.h"

namespace krd5::app {
namespace {

// Creates the parent folders first; the ASSERT only ends this helper, not the calling test.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(LocalSettings, MissingFileAndKeysReadAsDefaults) {
    QTemporaryDir dir;
    LocalSettings settings(dir.filePath("Settings.ini"));
    EXPECT_EQ(settings.ReadSetting("Settings", "Language", "English"), "English");
    const StartSettings s = ReadStartSettings(settings);
    EXPECT_FALSE(s.fullLog);
    EXPECT_TRUE(s.autoUpdate);
    EXPECT_FALSE(s.serviceMode);
    // Reads never create the settings file.
    EXPECT_FALSE(QFile::exists(settings.programFile()));  // reading creates nothing
}

TEST(LocalSettings, WriteCreatesTheFileAndReadsBack) {
    QTemporaryDir dir;
    LocalSettings settings(dir.filePath("sub/Settings.ini"));
    ASSERT_TRUE(settings.WriteSetting("Settings", "Language", "Lietuviu"));
    EXPECT_EQ(settings.ReadSetting("Settings", "Language", "English"), "Lietuviu");
    QFile f(settings.programFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[Settings]"));
    EXPECT_TRUE(text.contains("Language=Lietuviu"));
}

TEST(LocalSettings, OnlyTheExactTextOneSwitchesOnAndCodesSelectServiceMode) {
    struct Case {
        const char* ini;
        bool fullLog, autoUpdate, service, pagesWithoutModule;
    };
    const std::string shortCode = kServiceCodeShort, fullCode = kServiceCodeFull;
    // The four digits give fullLog, autoUpdate, serviceMode and showPagesWithoutModule in that
    // order.
    const std::string cases[][2] = {
        {"[Settings]\nLOGFULL=1\nAutoUpdate=1\n", "1100"},
        {"[Settings]\nLOGFULL=yes\nAutoUpdate=yes\n", "0000"},
        {"[Settings]\nLOGFULL= 1 \nAutoUpdate=0\nCode=12\n", "1000"},  // INI values are trimmed
        {"[Settings]\nCode=" + fullCode + "\n", "0110"},
        {"[Settings]\nCode=" + shortCode + "\n", "0111"},
        {"\x01\x02garbage\xff\n[Settings\nLOGFULL", "0100"},
    };
    // Each case gets its own folder, so no file from an earlier case is read.
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("Settings.ini");
        WriteFile(path, QByteArray::fromStdString(c[0]));
        const StartSettings s = ReadStartSettings(LocalSettings(path));
        const std::string got = std::string() + (s.fullLog ? '1' : '0') +
                                (s.autoUpdate ? '1' : '0') + (s.serviceMode ? '1' : '0') +
                                (s.showPagesWithoutModule ? '1' : '0');
        // Only the text 1 turns a flag on, so "yes" turns autoUpdate off; the full code selects
        // service mode alone, the short code also shows pages without a module, and Code=12
        // selects neither; a garbage file reads as defaults.
        EXPECT_EQ(got, c[1]) << c[0];
    }
}

TEST(SingleInstance, OneCopyPerIdentity) {
    QTemporaryDir dir;
    const QString exe = dir.filePath("KRD5 Loader/KRD5Loader");
    SingleInstance first(exe);
    ASSERT_TRUE(first.claim());

    int activations = 0;
    // The first copy's signal counts the requests made by a later copy's failed claim.
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
    SingleInstance second(exe);
    EXPECT_FALSE(second.claim());
    QElapsedTimer waited;
    waited.start();
    // The activation arrives through the event loop, so events are pumped for up to five seconds.
    while (activations == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(activations, 1);

    SingleInstance elsewhere(dir.filePath("other folder/KRD5Loader"));
    // The key comes from the executable's path, so a copy in another folder gets its own lock.
    EXPECT_TRUE(elsewhere.claim());  // a copy in another folder may run
    EXPECT_NE(elsewhere.key(), first.key());
}

TEST(SingleInstance, TwoUsersRunTheSameProgramEachWithItsOwnCopy) {
    // Starting a second user needs root, so the test is skipped without it.
    if (!krd5::testing::CanRunAsOtherUser()) GTEST_SKIP() << "needs root to start a second user";
    const QString exe = QStringLiteral("/opt/KRD5 Loader/KRD5Loader");
    SingleInstance first(exe);
    ASSERT_TRUE(first.claim());
    // The lock sits in the user's runtime folder, which gives each user a separate lock.
    EXPECT_TRUE(first.lockPath().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)));
    // The other user's first copy runs; its second one does not.
    const QString firstLock = first.lockPath();
    // The other user's result codes: 1 if its first claim failed, 2 if it got the first user's
    // lock path, 3 if its second copy claimed too, 0 if all went as expected.
    const auto otherUser = krd5::testing::RunAsOtherUser([&] {
        SingleInstance mine(exe);
        if (!mine.claim()) return 1;
        if (mine.lockPath() == firstLock) return 2;
        SingleInstance again(exe);
        return again.claim() ? 3 : 0;
    });
    EXPECT_EQ(otherUser, 0);
    SingleInstance second(exe);
    EXPECT_FALSE(second.claim());  // the first user's second copy still may not
}

TEST(SingleInstance, ALockLeftByADeadProcessIsTakenOver) {
    QTemporaryDir dir;
    const QString exe = dir.filePath("crashed/KRD5Loader");
    // The lock path alone is taken; probe never claims.
    SingleInstance probe(exe);
    const QString lockPath = probe.lockPath();
    // The lock file format of QLockFile: pid, application name, host name.
    WriteFile(lockPath, "2147483000\nKRD5Loader\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    SingleInstance again(exe);
    EXPECT_TRUE(again.claim());
}

TEST(Manuals, FoundByLanguageWithEnglishFallback) {
    QTemporaryDir dir;
    // Only an English manual in a subfolder: the German lookup finds it through the fallback and
    // leaves the user manual empty.
    WriteFile(dir.filePath("Manuals/sub/KRD5_WM_english_v3.pdf"), "pdf");
    Manuals m = FindManuals(dir.path(), "German");
    EXPECT_TRUE(m.wiringManual.endsWith("sub/KRD5_WM_english_v3.pdf"));
    EXPECT_TRUE(m.userManual.isEmpty());
    EXPECT_TRUE(m.any());

    WriteFile(dir.filePath("Manuals/KRD5_SUM_Lietuviu.pdf"), "pdf");
    WriteFile(dir.filePath("Manuals/KRD5_WM_Lietuviu.pdf"), "pdf");
    // With Lietuviu manuals present, both are found in that language.
    m = FindManuals(dir.path(), "Lietuviu");
    EXPECT_TRUE(m.wiringManual.endsWith("Manuals/KRD5_WM_Lietuviu.pdf"));
    EXPECT_TRUE(m.userManual.endsWith("KRD5_SUM_Lietuviu.pdf"));

    QTemporaryDir empty;
    // A folder with no manuals finds none.
    EXPECT_FALSE(FindManuals(empty.path(), "English").any());
}

}  // namespace
}  // namespace krd5::app

int main(int argc, char** argv) {
    // The QCoreApplication is made before any test, so that the single-instance tests can pump
    // events.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
