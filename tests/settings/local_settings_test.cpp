/*
 * Tests the INI text helpers and LocalSettings, which decides where settings are read from and
 * written to: a file in the program folder or a per-user file. ReadIniValue and WriteIniValue are
 * checked against tables of texts. The LocalSettings tests build files in temporary folders and
 * change modes with chmod. Where testing::CanRunAsOtherUser allows, a check runs through
 * RunAsOtherUser, so mode bits apply even when the test itself runs as root. The cases cover a
 * writable folder, a read-only folder, a folder marked by a package, bad, huge and unreadable
 * files, a full disk, and what CanWrite reports.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <string>

#include "settings/ini_text.h"
#include "settings/local_settings.h"
#include "support/full_disk.h"
#include "support/other_user.h"

namespace krd5::settings {
namespace {

using namespace std::string_literals;

// Each row gives a text, a section, a key and the expected value, where std::nullopt means not
// found. Section and key names match in any case, and blanks around the value are dropped. Bytes
// above 0x7F come back unchanged, and a trailing CR is not part of the value. A key before any
// header, or under an unclosed "[Settings" header, is not found. So is a line starting with ';'.
// The "s" literal keeps the embedded NUL bytes, and the key after them is still found.
TEST(IniText, ReadsKeysWithoutRegardToCaseAndValuesAsBytes) {
    struct Case {
        std::string text, section, key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"[Settings]\r\nLanguage=English\r\n", "Settings", "Language", "English"},
        {"[settings]\nlanguage=Lietuviu\n", "Settings", "Language", "Lietuviu"},
        {"[SETTINGS]\nLANGUAGE = Deutsch \n", "Settings", "Language", "Deutsch"},
        {"[Settings]\nLanguage=Lietuvi\xf8\n", "Settings", "Language", "Lietuvi\xf8"},
        {"[Settings]\nLanguage=\xd0\xf3\xf1\xf1\xea\xe8\xe9\r", "Settings", "Language",
         "\xd0\xf3\xf1\xf1\xea\xe8\xe9"},
        {"[Other]\nLanguage=English\n", "Settings", "Language", std::nullopt},
        {"Language=English\n[Settings]\n", "Settings", "Language", std::nullopt},
        {"[Settings]\n;Language=English\n", "Settings", "Language", std::nullopt},
        {"[Settings]\nLanguageX=1\nCode=7", "Settings", "Code", "7"},
        {"[Settings]\nCode=7\nCode=8\n", "Settings", "Code", "7"},  // the first one counts
        {"[Settings]\nCode=\n", "Settings", "Code", ""},
        // one pair of matching quotes is taken off, as the usual INI readers do
        {"[Settings]\r\nLanguage=\"English\"\r\n", "Settings", "Language", "English"},
        {"[Settings]\nLanguage = 'Lietuvi\xf8' \n", "Settings", "Language", "Lietuvi\xf8"},
        {"[Settings]\nCode=\"\"\n", "Settings", "Code", ""},
        {"[Settings]\nLanguage=\"\"English\"\"\n", "Settings", "Language", "\"English\""},
        {"[Settings]\nLanguage=\"English'\n", "Settings", "Language", "\"English'"},
        {"[Settings]\nLanguage=\"English\n", "Settings", "Language", "\"English"},
        {"[Settings]\nLanguage=\"\n", "Settings", "Language", "\""},
        {"\x01\x02garbage\xff\n[Settings\nLOGFULL=1\n", "Settings", "LOGFULL", std::nullopt},
        {"\0\0garbage\0\n[Settings]\nCode=7\n"s, "Settings", "Code", "7"},
        {"", "Settings", "Code", std::nullopt},
    };
    // Streaming c.text makes a failure show the input that caused it.
    for (const Case& c : cases)
        EXPECT_EQ(ReadIniValue(c.text, c.section, c.key), c.value) << c.text;
}

// WriteIniValue returns the whole new text. Only the key's line changes: "language" keeps its
// spelling and " = " its blanks, the old trailing blanks and quotes go, and the value is written
// bare. A new key goes after the section's last key and before a blank line. Text without a final
// line end gets one first. Line ends follow the file, and an empty text uses "\n".
TEST(IniText, AWriteChangesOneLineAndKeepsEveryOtherByte) {
    struct Case {
        std::string before, key, value, after;
    };
    const Case cases[] = {
        // the key's line gets the value; comments, unknown lines, spelling and CR LF stay
        {"; set by the installer\r\n[Settings]\r\nlanguage=English\r\nCode=40517\r\nX=1\r\n",
         "Language", "Lietuviu",
         "; set by the installer\r\n[Settings]\r\nlanguage=Lietuviu\r\nCode=40517\r\nX=1\r\n"},
        {"[Settings]\nLanguage = English  \n", "Language", "Deutsch",
         "[Settings]\nLanguage = Deutsch\n"},
        {"[Settings]\nLanguage=\"English\"\n", "Language", "Deutsch",
         "[Settings]\nLanguage=Deutsch\n"},
        // a new key goes at the end of its section, before the next section and blank lines
        {"[Settings]\r\nCode=7\r\n\r\n[Other]\r\nA=1\r\n", "Language", "English",
         "[Settings]\r\nCode=7\r\nLanguage=English\r\n\r\n[Other]\r\nA=1\r\n"},
        {"[Settings]\nCode=7", "Language", "English", "[Settings]\nCode=7\nLanguage=English\n"},
        // no section: added at the end, with the file's own line end
        {"# comment\r\n", "Language", "English", "# comment\r\n[Settings]\r\nLanguage=English\r\n"},
        {"", "Language", "English", "[Settings]\nLanguage=English\n"},
        {"garbage\xff", "Language", "English", "garbage\xff\n[Settings]\nLanguage=English\n"},
        // 8-bit values are written as they are
        {"[Settings]\r\n", "Language", "Lietuvi\xf8", "[Settings]\r\nLanguage=Lietuvi\xf8\r\n"},
    };
    for (const Case& c : cases) {
        const std::string written = WriteIniValue(c.before, "Settings", c.key, c.value);
        EXPECT_EQ(written, c.after) << c.before;
        // Reading the written text back shows the writer produces what the reader understands,
        // e.g. "Language=Lietuvi\xf8" reads as the same 8-bit bytes.
        EXPECT_EQ(ReadIniValue(written, "Settings", c.key), c.value) << c.before;
    }
}

// The "<unreadable>" marker makes a failed open differ from any expected content, including an
// empty one, so a comparison cannot pass by accident.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Parent folders are made first, so a path like "user/<folder>/Settings.ini" can be written. The
// ASSERT leaves only this helper, so the calling test goes on after a failed open.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Both files exist and the program folder is writable, so the program file alone is used. Code
// exists only in the user file yet reads as the default. The write changes only the value on the
// "language" line, keeping the comment line and CR LF, and the user file stays byte for byte.
TEST(LocalSettings, AWritableProgramFolderIsTheOnlyPlace) {
    QTemporaryDir dir;
    const QString program = dir.filePath("program/Settings.ini");
    const QString user = dir.filePath("user/KRD5 Loader/Settings.ini");
    WriteFile(program, "; keep me\r\n[Settings]\r\nlanguage=English\r\n");
    WriteFile(user, "[Settings]\nLanguage=Deutsch\nCode=7\n");
    const LocalSettings settings(program, user);
    EXPECT_EQ(settings.ReadSetting("Settings", "Language", "x"), "English");
    EXPECT_EQ(settings.ReadSetting("Settings", "Code", "0"), "0");  // the user file is not read
    ASSERT_TRUE(settings.WriteSetting("Settings", "Language", "Lietuvi\xf8"));
    EXPECT_EQ(ReadFile(program), "; keep me\r\n[Settings]\r\nlanguage=Lietuvi\xf8\r\n");
    EXPECT_EQ(ReadFile(user), "[Settings]\nLanguage=Deutsch\nCode=7\n");

    // a missing file reads as defaults, creates nothing, and a write creates it
    QDir().mkpath(dir.filePath("new"));
    // The folder exists but holds no Settings.ini.
    const LocalSettings fresh(dir.filePath("new/Settings.ini"), user);
    EXPECT_EQ(fresh.ReadSetting("Settings", "Language", "English"), "English");
    // Reading a missing file must not create it.
    EXPECT_FALSE(QFile::exists(fresh.programFile()));
    ASSERT_TRUE(fresh.WriteSetting("Settings", "Language", "English"));
    // A file made from nothing gets "\n" line ends, as WriteIniValue does for empty text.
    EXPECT_EQ(ReadFile(fresh.programFile()), "[Settings]\nLanguage=English\n");
}

// In a folder the user may not write: keys the per-user file holds come from it, the others
// from the administrator's file; writes go into the per-user file.
int ReadOnlyProgramFolderCheck(const QString& program, const QString& user) {
    const LocalSettings settings(program, user);
    // Each failed check adds its own power of two, so the result says which checks failed. For
    // example, 10 = 2 + 8 means the Language and LOGFULL reads were wrong. The checks return an
    // int instead of using EXPECT because this may run through RunAsOtherUser, and the test judges
    // its returned value.
    int failures = 0;
    failures += settings.WriteSetting("Settings", "Language", "Lietuviu") ? 0 : 1;
    failures += settings.ReadSetting("Settings", "Language", "x") == "Lietuviu" ? 0 : 2;
    failures += settings.ReadSetting("Settings", "Code", "0") == "7" ? 0 : 4;
    failures += settings.ReadSetting("Settings", "LOGFULL", "0") == "1" ? 0 : 8;
    // WritePath names the file that writes go to.
    failures += settings.WritePath() == user ? 0 : 16;
    return failures;
}

// The administrator's file holds three keys. After the check it must be unchanged, and the user
// file must hold only the one key written. So Code and LOGFULL can only have come from the program
// file.
TEST(LocalSettings, AReadOnlyProgramFolderKeepsTheAdministratorsValues) {
    QTemporaryDir dir;
    const QByteArray adminFile = "[Settings]\r\nLanguage=English\r\nCode=7\r\nLOGFULL=1\r\n";
    const QString program = dir.filePath("program/Settings.ini");
    WriteFile(program, adminFile);
    QDir().mkpath(dir.filePath("user"));
    const QString user = dir.filePath("user/KRD5 Loader/Settings.ini");
    std::optional<int> result;
    if (testing::CanRunAsOtherUser()) {
        // 0755 on the temporary folder and program folder lets the other user enter them but add
        // no file there.
        chmod(QFile::encodeName(dir.path()).constData(), 0755);
        chmod(QFile::encodeName(dir.filePath("program")).constData(), 0755);
        // The file itself may be written, the folder takes no new file: a write would have to
        // truncate the file in place, so it goes into the per-user file.
        chmod(QFile::encodeName(program).constData(), 0666);
        // 0777 lets the other user create the per-user folder below "user".
        chmod(QFile::encodeName(dir.filePath("user")).constData(), 0777);
        result = testing::RunAsOtherUser([&] { return ReadOnlyProgramFolderCheck(program, user); });
    } else {
        // Without another user, the current user loses write access to the program folder through
        // 0555.
        chmod(QFile::encodeName(program).constData(), 0644);
        chmod(QFile::encodeName(dir.filePath("program")).constData(), 0555);
        result = ReadOnlyProgramFolderCheck(program, user);
        // The folder gets write access back so QTemporaryDir can delete its contents.
        chmod(QFile::encodeName(dir.filePath("program")).constData(), 0755);
    }
    EXPECT_EQ(result, 0) << "failed checks, as bits";
    EXPECT_EQ(ReadFile(program), adminFile);
    // The per-user file did not exist, so the write made its folder, a new section and "\n" line
    // ends.
    EXPECT_EQ(ReadFile(user), "[Settings]\nLanguage=Lietuviu\n");
}

// An installed package marks its folder; even a user who may write there (root) keeps the
// settings in the per-user file and only reads the administrator's values from the folder.
TEST(LocalSettings, AnInstalledProgramFolderIsNeverWritten) {
    QTemporaryDir dir;
    const QByteArray adminFile = "[Settings]\r\nLanguage=English\r\nCode=7\r\n";
    const QString program = dir.filePath("program/Settings.ini");
    const QString user = dir.filePath("user/KRD5 Loader/Settings.ini");
    WriteFile(program, adminFile);
    // The marker is made empty, so its presence alone must keep writes out of the folder.
    WriteFile(dir.filePath("program/installed-by-package"), "");
    const LocalSettings settings(program, user);
    EXPECT_EQ(settings.WritePath(), user);
    // CanWrite is true because the per-user file can take the settings.
    EXPECT_TRUE(settings.CanWrite());
    ASSERT_TRUE(settings.WriteSetting("Settings", "Language", "Lietuviu"));
    EXPECT_EQ(settings.ReadSetting("Settings", "Language", "x"), "Lietuviu");
    // Code is not in the user file, so it still comes from the administrator's file.
    EXPECT_EQ(settings.ReadSetting("Settings", "Code", "0"), "7");
    EXPECT_EQ(ReadFile(program), adminFile);
    EXPECT_EQ(ReadFile(user), "[Settings]\nLanguage=Lietuviu\n");

    // without a Settings.ini in the folder nothing is created there either
    QFile::remove(program);
    // With the program file gone, the write goes to the user file and does not make a new file in
    // the folder.
    ASSERT_TRUE(settings.WriteSetting("Settings", "Code", "0"));
    EXPECT_FALSE(QFile::exists(program));
}

// Three bad program files. The random bytes hold no usable section, so a write there appends and
// keeps them. A 10 MB file is not parsed at all, even though valid keys start it. A folder at the
// file's path can be neither read nor written. Both of these last cases send the write to the user
// file.
TEST(LocalSettings, BadFilesReadAsDefaultsAndAreNeverWrittenOver) {
    QTemporaryDir dir;
    QByteArray random(4096, '\0');
    // A fixed seed gives the same 4096 bytes in every run, so a failure can be repeated.
    QRandomGenerator generator(42);
    for (char& c : random) c = static_cast<char>(generator.bounded(256));
    // The prepended keys would read as Deutsch and 7. The expected defaults show that the file's
    // size alone stops it being read.
    QByteArray huge(10 * 1024 * 1024, 'x');
    huge.prepend("[Settings]\nLanguage=Deutsch\nCode=7\n");

    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        bool writable;  // a write into the program folder's file succeeds and keeps the rest
    };
    const Case cases[] = {
        {"random bytes", [&](const QString& p) { WriteFile(p, random); }, true},
        {"10 MB", [&](const QString& p) { WriteFile(p, huge); }, false},
        {"a directory", [](const QString& p) { QDir().mkpath(p); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so no earlier user file affects it.
        QTemporaryDir folder;
        const QString program = folder.filePath("Settings.ini");
        const QString user = folder.filePath("user/Settings.ini");
        c.make(program);
        // For the folder case nothing is read, and "before" stays empty.
        const QByteArray before = QFileInfo(program).isFile() ? ReadFile(program) : QByteArray();
        const LocalSettings settings(program, user);
        EXPECT_EQ(settings.ReadSetting("Settings", "Language", "English"), "English");
        EXPECT_EQ(settings.ReadSetting("Settings", "Code", "0"), "0");
        ASSERT_TRUE(settings.WriteSetting("Settings", "Language", "Lietuviu"));
        // The value written reads back whichever file took it.
        EXPECT_EQ(settings.ReadSetting("Settings", "Language", "English"), "Lietuviu");
        if (c.writable) {
            // The old bytes must stay as a prefix, with the new section after them.
            EXPECT_TRUE(ReadFile(program).startsWith(before));
        } else {
            // An empty "before" means the path is a folder, which has no bytes to compare.
            if (!before.isEmpty()) {
                EXPECT_EQ(ReadFile(program), before);
            }
            EXPECT_EQ(ReadFile(user), "[Settings]\nLanguage=Lietuviu\n");
        }
    }
}

// An existing file that cannot be read gives defaults, and a write must fail instead of replacing
// the file. The per-user path is empty, so the program file is the only place a write could go.
TEST(LocalSettings, AnUnreadableFileReadsAsDefaults) {
    QTemporaryDir dir;
    // 0755 lets the other user reach the file, while 0600 on the file keeps them from reading it.
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString program = dir.filePath("Settings.ini");
    WriteFile(program, "[Settings]\nLanguage=Deutsch\n");
    chmod(QFile::encodeName(program).constData(), 0600);
    const auto check = [&] {
        const LocalSettings settings(program, {});
        return settings.ReadSetting("Settings", "Language", "English") == "English" &&
                       !settings.WriteSetting("Settings", "Language", "Lietuviu")
                   ? 0
                   : 1;
    };
    if (testing::CanRunAsOtherUser()) {
        EXPECT_EQ(testing::RunAsOtherUser(check), 0);
    } else {
        // Without another user, mode 0 makes the file unreadable for its owner.
        chmod(QFile::encodeName(program).constData(), 0);
        EXPECT_EQ(check(), 0);
        // Read access comes back so the check on the content below can open the file.
        chmod(QFile::encodeName(program).constData(), 0600);
    }
    EXPECT_EQ(ReadFile(program), "[Settings]\nLanguage=Deutsch\n");
}

// Returns 0 when stat fails. Equal inodes before and after show the path still names the same file
// object and was not replaced by a new file.
ino_t InodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A full disk never empties the file: a value that is there already writes nothing, a new one
// fails and leaves every other key as it was.
TEST(LocalSettings, AFullDiskLeavesTheFileWhole) {
    // Fill and Free take away and give back the free space where Settings.ini lives; the test
    // relies on writes failing in between.
    testing::FullDisk disk;
    const QString program = QString::fromStdString((disk / "Settings.ini").string());
    const QByteArray before =
        "[Settings]\r\nLanguage=Lietuvi\xf8\r\nLOGFULL=1\r\nCode=7\r\nAutoUpdate=0\r\n"
        "UpdateHost=updates.test\r\n";
    WriteFile(program, before);
    const ino_t inode = InodeOf(program);
    disk.Fill();
    const LocalSettings settings(program, QString::fromStdString((disk / "user.ini").string()));
    // The folder itself is writable, so a full disk does not move writes to the user file.
    EXPECT_EQ(settings.WritePath(), program);
    EXPECT_TRUE(settings.WriteSetting("Settings", "Language", "Lietuvi\xf8"));  // as at every start
    // Section and key match in any case, and 0 is already stored, so this call needs no space and
    // succeeds.
    EXPECT_TRUE(settings.WriteSetting("settings", "autoupdate", "0"));
    // A changed value needs a rewrite. It fails on the full disk and leaves the file as "before".
    EXPECT_FALSE(settings.WriteSetting("Settings", "Language", "Deutsch"));
    EXPECT_EQ(ReadFile(program), before);
    EXPECT_EQ(InodeOf(program), inode) << "an unchanged value rewrote the file";
    disk.Free();
    EXPECT_TRUE(settings.WriteSetting("Settings", "Language", "Deutsch"));
    // After the space returns, the rewrite kept the keys it did not touch.
    EXPECT_EQ(settings.ReadSetting("Settings", "UpdateHost", ""), "updates.test");
    EXPECT_EQ(settings.ReadSetting("Settings", "Language", ""), "Deutsch");
}

// CanWrite is checked with no settings file and no per-user folder made yet.
TEST(LocalSettings, CanWriteTellsWhetherTheSettingsCanBeKept) {
    QTemporaryDir dir;
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
    QDir().mkpath(dir.filePath("program"));
    QDir().mkpath(dir.filePath("home"));
    const QString program = dir.filePath("program/Settings.ini");
    const QString user = dir.filePath("home/.config/KRD5 Loader/Settings.ini");
    // A writable program folder gives true.
    EXPECT_TRUE(LocalSettings(program, user).CanWrite());
    // A read-only program folder: the user's folder, still to be made, takes the settings while
    // the home folder is writable; a read-only home keeps nothing, and a write says so.
    chmod(QFile::encodeName(dir.filePath("program")).constData(), 0555);
    // check sets the home folder's mode in this process, then returns the check itself, so the
    // same code can run directly or through RunAsOtherUser.
    const auto check = [&](bool homeWritable) {
        chmod(QFile::encodeName(dir.filePath("home")).constData(), homeWritable ? 0777 : 0555);
        return [=] {
            const LocalSettings settings(program, user);
            // The codes 1 and 2 tell a wrong CanWrite apart from a write that claimed success.
            if (settings.CanWrite() != homeWritable) return 1;
            if (!homeWritable && settings.WriteSetting("Settings", "Language", "Deutsch")) return 2;
            return 0;
        };
    };
    for (bool homeWritable : {true, false}) {
        SCOPED_TRACE(homeWritable ? "writable home" : "read-only home");
        if (testing::CanRunAsOtherUser()) {
            EXPECT_EQ(testing::RunAsOtherUser(check(homeWritable)), 0);
        } else if (::geteuid() != 0) {
            EXPECT_EQ(check(homeWritable)(), 0);
        }
    }
    // Modes are put back so QTemporaryDir can remove everything.
    chmod(QFile::encodeName(dir.filePath("home")).constData(), 0755);
    chmod(QFile::encodeName(dir.filePath("program")).constData(), 0755);
    // Neither CanWrite nor the refused write left the per-user file behind.
    EXPECT_FALSE(QFileInfo::exists(user));
}

}  // namespace
}  // namespace krd5::settings

// The QCoreApplication exists for the whole run, before any test uses Qt classes.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
