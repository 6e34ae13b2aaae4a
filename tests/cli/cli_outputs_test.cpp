// krd5 where what it writes cannot be written: a standard output that is full or closed, a
// save onto a full disk, a simulator state file that a second program is given; and a trace
// that must not show the module's secrets.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

#include "support/full_disk.h"
#include "test_app.h"

namespace {

using krd5::cli::test::Hex;

using krd5::cli::test::Outcome;
using Output = krd5::cli::test::StdoutTo;

Outcome Krd5(const QStringList& args, const QString& folder, Output output = Output::Pipe) {
    return krd5::cli::test::StartProgram(args, folder, {}, {}, output);
}

QString Fixture(const char* name) {
    return QStringLiteral(KRD5_TEST_FIXTURES_DIR "/") + QString::fromLatin1(name);
}

class OutputsTest : public ::testing::Test {
  protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    void WriteFile(const QString& file, const std::string& bytes) const {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    std::string ReadFile(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<unreadable>";
    }
    Outcome Krd5(const QStringList& args, Output output = Output::Pipe) const {
        return ::Krd5(args, dir.path(), output);
    }
    QTemporaryDir dir;
};

// Every command that prints fails when what it prints is lost, with the reason on standard
// error, whether the output is full or was closed before the start.
TEST_F(OutputsTest, ALostStandardOutputFailsTheCommand) {
    const QStringList commands[] = {
        {"--help"},
        {"dump", Fixture("cli/known.mpf")},
        {"log", "decode", Fixture("logs/records_comm.gsl")},
        {"read", "-o", "-", "--simulator", "--quiet"},
    };
    const struct {
        Output output;
        const char* reason;
    } outputs[] = {{Output::Full, "No space left on device"},
                   {Output::Closed, "Bad file descriptor"}};
    for (const QStringList& args : commands)
        for (const auto& o : outputs) {
            SCOPED_TRACE(args.join(' ').toStdString() + " / " + o.reason);
            const Outcome r = Krd5(args, o.output);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, std::string("krd5: standard output cannot be written (") + o.reason +
                                 "); the output is incomplete\n");
        }
    // The same with an output that takes it.
    const Outcome fine = Krd5({"dump", Fixture("cli/known.mpf")});
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
    EXPECT_FALSE(fine.out.empty());
}

// A save onto a full disk fails, says so and keeps the old file whole: a template and the
// simulated module's state after a write the module took.
TEST_F(OutputsTest, SavesOntoAFullDiskKeepTheOldFiles) {
    krd5::testing::FullDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << "krd5 runs apart: only a mounted full disk reaches it";
    const QString tpl = QString::fromStdString((disk / "site.tpl").string());
    const QString state = QString::fromStdString((disk / "state.txt").string());
    WriteFile(tpl, "old template, 20 b.\n");
    ASSERT_EQ(Krd5({"info", "--simulator", "--quiet", "--simulator-state", state}).exitCode, 0);
    const std::string oldState = ReadFile(state);
    disk.Fill();

    Outcome r = Krd5({"convert", Fixture("cli/known.mpf"), tpl, "--quiet"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "krd5: " + tpl.toStdString() +
                         ": the disk is full, so the file is kept as it was (No space left on "
                         "device)\n");
    EXPECT_EQ(ReadFile(tpl), "old template, 20 b.\n");

    r = Krd5(
        {"write", Fixture("cli/known.mpf"), "--simulator", "--quiet", "--simulator-state", state});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("simulator state " + state.toStdString() + ": the disk is full"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(ReadFile(state) == oldState) << "the state was changed";
    EXPECT_EQ(QDir(disk.folder().c_str()).entryList(QDir::Files | QDir::Hidden).size(), 3)
        << "site.tpl, state.txt and the filler only";
}

// One program holds a state file for its whole run: a second one is refused instead of having
// its write undone when the first one ends, and a read leaves the file untouched.
TEST_F(OutputsTest, ASecondProgramOnTheSameStateFileIsRefused) {
    const QString state = Path("module.txt");
    QProcess first;
    first.setWorkingDirectory(dir.path());
    first.start(QStringLiteral(KRD5_CLI_BINARY),
                {"write", Fixture("cli/known.mpf"), "--each", "--simulator", "--quiet",
                 "--simulator-state", state});
    // It keeps waiting for the next module once the first one is written.
    std::string out;
    for (int i = 0; i < 600 && out.find("written and verified") == std::string::npos; ++i) {
        first.waitForReadyRead(100);
        out += first.readAllStandardOutput().toStdString();
    }
    ASSERT_NE(out.find("written and verified"), std::string::npos) << out;
    // The state is saved right after the line.
    const std::string fresh = "KRD5SIM 1\n";
    for (int i = 0; i < 200 && ReadFile(state) == fresh; ++i) first.waitForFinished(50);
    const std::string written = ReadFile(state);
    ASSERT_NE(written, fresh);

    for (const QStringList& args :
         {QStringList{"info"}, QStringList{"write", Fixture("cli/known.mpf")}}) {
        const Outcome second =
            Krd5(args + QStringList{"--simulator", "--quiet", "--simulator-state", state});
        EXPECT_EQ(second.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_EQ(second.err, "krd5: simulator state " + state.toStdString() +
                                  ": in use by another program (the configurator or krd5 with "
                                  "the same state file); end it first or give another file\n");
    }
    ::kill(static_cast<pid_t>(first.processId()), SIGINT);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_TRUE(ReadFile(state) == written) << "the state the first program wrote was changed";

    // Free again; a read changes no setting and does not write the file.
    const QDateTime modified = QFileInfo(state).lastModified();
    const Outcome read =
        Krd5({"read", "-o", "-", "--simulator", "--quiet", "--simulator-state", state});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_TRUE(ReadFile(state) == written);
    EXPECT_EQ(QFileInfo(state).lastModified(), modified);
}

// --trace shows the bytes of passwords, PINs and keys as ** unless --trace-secrets.
TEST_F(OutputsTest, TheTraceMasksSecretsUnlessAskedFor) {
    const QString state = Path("module.txt");
    WriteFile(state, "KRD5SIM 1\n03 " + Hex("apnsecret", 32) + "\n07 " + Hex("usbpw", 16) +
                         "\n0A 00000001\n");
    // "apnsecret" and "usbpw" as the trace shows bytes.
    const std::string apn = "61 70 6E 73 65 63 72 65 74", usb = "75 73 62 70 77";
    const struct {
        const char* option;
        bool shown;
    } cases[] = {{"--trace", false}, {"--trace-secrets", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const Outcome r = Krd5({"info", "--simulator", "--quiet", c.option, "--password", "usbpw",
                                "--simulator-state", state});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find(apn) != std::string::npos, c.shown);
        EXPECT_EQ(r.err.find(usb) != std::string::npos, c.shown);
        // The login, the APN password's answer: their codes stay, their bytes go.
        EXPECT_EQ(r.err.find("> 42 ** ** **") != std::string::npos, !c.shown) << r.err;
        EXPECT_EQ(r.err.find(" 83 ** ** **") != std::string::npos, !c.shown);
        EXPECT_NE(r.err.find("> 43 "), std::string::npos);  // others as they are
    }
    const Outcome help = Krd5({"info", "--help"});
    EXPECT_NE(help.out.find("--trace-secrets"), std::string::npos);
    EXPECT_NE(help.out.find("show as **"), std::string::npos);
}

}  // namespace
