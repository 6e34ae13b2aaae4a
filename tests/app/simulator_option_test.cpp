// The configurator's command line: the simulated module's options, and what the program does
// with a command line or a state file it cannot use.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/simulator_option.h"
#include "link/files.h"
#include "link/timer_service.h"
#include "sim/module_simulator.h"

namespace krd5::app {
namespace {

// Each case gives the whole command line, whether an option comes back, whether an error is
// written, and the firmware version, letter and state file expected. A bare --simulator means
// version 150 with letter 'm'; "111g" gives 111 and 'g'; "1.08" gives 108 with no letter, while
// "1.5" is refused.
TEST(SimulatorOption, ParsesFirmwareAndStateFile) {
    struct Case {
        QStringList args;
        bool simulator;
        int version;
        char letter;
        QString state;
        bool error;
    };
    const Case cases[] = {
        {{"KRD5Loader"}, false, 0, 0, {}, false},
        {{"KRD5Loader", "--simulator"}, true, 150, 'm', {}, false},
        {{"KRD5Loader", "--simulator=111g"}, true, 111, 'g', {}, false},
        {{"KRD5Loader", "--simulator=1.08"}, true, 108, 0, {}, false},
        {{"KRD5Loader", "--simulator=1.5"}, false, 0, 0, {}, true},
        {{"KRD5Loader", "--simulator", "--simulator-state", "m.txt"},
         true,
         150,
         'm',
         "m.txt",
         false},
        {{"KRD5Loader", "--simulator-state=s.txt", "--simulator=111g"},
         true,
         111,
         'g',
         "s.txt",
         false},
        {{"KRD5Loader", "--simulator", "--simulator-state"}, false, 0, 0, {}, true},
        {{"KRD5Loader", "--simulator", "--simulator-state="}, false, 0, 0, {}, true},
        // Refused: the state file alone, a misspelt option, anything else on the line.
        {{"KRD5Loader", "--simulator-state=s.txt"}, false, 0, 0, {}, true},
        {{"KRD5Loader", "--simulator-state", "s.txt"}, false, 0, 0, {}, true},
        {{"KRD5Loader", "--simulatr"}, false, 0, 0, {}, true},
        {{"KRD5Loader", "--simulator", "-x"}, false, 0, 0, {}, true},
        {{"KRD5Loader", "site.mpf"}, false, 0, 0, {}, true},
    };
    // A line that is refused must give no option and a non-empty error. The plain program name
    // gives neither an option nor an error.
    for (const Case& c : cases) {
        QString error;
        const std::optional<SimulatorOption> o = ParseSimulatorOption(c.args, &error);
        EXPECT_EQ(o.has_value(), c.simulator) << c.args.join(' ').toStdString();
        EXPECT_EQ(!error.isEmpty(), c.error) << c.args.join(' ').toStdString();
        // The option's fields are compared only when one came back.
        if (!o) continue;
        EXPECT_EQ(o->firmwareVersion, c.version);
        EXPECT_EQ(o->firmwareLetter, c.letter);
        EXPECT_EQ(o->stateFile, c.state);
    }
    // The exact wording is checked for two refusals, since the program prints it on standard
    // error.
    QString error;
    ParseSimulatorOption({"KRD5Loader", "--simulatr"}, &error);
    EXPECT_EQ(error, "unknown option --simulatr");
    ParseSimulatorOption({"KRD5Loader", "--simulator-state", "s.txt"}, &error);
    EXPECT_EQ(error, "--simulator-state needs --simulator");
}

// Each test gets its own temporary folder for files and a virtual clock for the simulated module.
class SimulatedModule : public ::testing::Test {
  protected:
    // Writes the bytes to a file in the temporary folder and returns its path. A failed open is
    // reported but the test goes on.
    QString Write(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    VirtualClock clock;
};

TEST_F(SimulatedModule, HasTheSerialNumberKrd5ShowsAndTheStateOfItsFile) {
    QString error;
    // No state file is given, so the module starts from its factory values at firmware 1.11g.
    auto fresh = MakeSimulatedModule(clock, SimulatorOption{111, 'g', {}}, &error);
    ASSERT_TRUE(fresh);
    // krd5's simulated module is "KRD5000123" too.
    EXPECT_EQ(fresh->deviceInfo().serialNumber, "KRD5000123");
    // rfind with start 0 returning 0 is a prefix test: the product string must begin with "KRD5
    // v.1.11g".
    EXPECT_EQ(fresh->productString().rfind("KRD5 v.1.11g", 0), 0u) << fresh->productString();

    // A state file not made yet: the module starts at its factory values.
    EXPECT_TRUE(
        MakeSimulatedModule(clock, SimulatorOption{150, 'm', dir.filePath("new.txt")}, &error));
    // Reading a missing state file must not create it.
    EXPECT_FALSE(QFile::exists(dir.filePath("new.txt")));

    // A state saved by one run is the module of the next.
    sim::ModuleSimulator saved(clock);
    // The owner record is three letters padded with 13 spaces to 16 bytes and stored as record
    // 0x09. This gives the saved state something that differs from the factory values.
    const std::string owner = "Ona";
    tduomenys ownerRecord(owner.begin(), owner.end());
    ownerRecord.resize(16, ' ');
    ASSERT_TRUE(saved.storeRecord(0x09, ownerRecord));
    const QString state = dir.filePath("state.txt");
    ASSERT_TRUE(saved.saveStateFile(state.toStdString()));
    auto loaded = MakeSimulatedModule(clock, SimulatorOption{150, 'm', state}, &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    // Comparing every record shows the loaded module is the saved one, not a fresh module.
    EXPECT_EQ(loaded->saveRecords(), saved.saveRecords());
}

TEST_F(SimulatedModule, AFileThatIsNotAStateIsRefused) {
    QString error;
    // These bytes are not a simulator state, so parsing must stop at the first line.
    const QString tpl = Write("site.tpl", QByteArray("\x9c\x11\x02rc4 bytes of a template", 25));
    EXPECT_FALSE(MakeSimulatedModule(clock, SimulatorOption{150, 'm', tpl}, &error));
    EXPECT_TRUE(error.startsWith("simulator state " + tpl + ": line 1: ")) << error.toStdString();
    // A folder is refused as well, but only the error's prefix is checked, because no line was
    // read.
    EXPECT_FALSE(MakeSimulatedModule(clock, SimulatorOption{150, 'm', dir.path()}, &error));
    EXPECT_TRUE(error.startsWith("simulator state ")) << error.toStdString();
}

// The program itself: a refused command line or state file (no state, or one another program
// holds) ends it before any window, with the reason on standard error; the file is left as it
// was.
TEST_F(SimulatedModule, TheProgramRefusesWhatItCannotUse) {
    // The template's bytes are kept so that each run can be checked for leaving the file
    // unchanged.
    const QByteArray tplBytes("\x9c\x11\x02rc4 bytes of a template", 25);
    const QString tpl = Write("site.tpl", tplBytes);
    const QString held = dir.filePath("held.txt");
    // While hold lives, held.txt is taken by this test process, so the started program finds it in
    // use.
    const FileHold hold =
        FileHold::Take(held.toStdString(), "KRD5SIM 1\n", NewFileAccess::Private, 1024);
    ASSERT_TRUE(hold.held()) << hold.error();
    struct Case {
        QStringList args;
        int exitCode;
        const char* told;
    };
    // Exit code 2 means a refused command line, told together with the usage text. Exit code 1
    // means a state file that cannot be used.
    const Case cases[] = {
        {{"--simulatr"}, 2, "KRD5Loader: unknown option --simulatr\nusage: KRD5Loader "},
        {{"--simulator-state", tpl}, 2, "KRD5Loader: --simulator-state needs --simulator\nusage: "},
        {{"--simulator", "--simulator-state", tpl}, 1, "KRD5Loader: simulator state "},
        {{"--simulator", "--simulator-state", held}, 1, "held.txt: in use by another program"},
    };
    for (const Case& c : cases) {
        QProcess program;
        program.setWorkingDirectory(dir.path());
        // The program runs in the temporary folder, so relative paths and any files it writes stay
        // there.
        program.start(QStringLiteral(KRD5_LOADER_BINARY), c.args);
        // Allows up to 60 seconds for the program to end on its own; a program that opens a window
        // would hang here.
        ASSERT_TRUE(program.waitForFinished(60000)) << c.args.join(' ').toStdString();
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitCode(), c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(c.told))) << err.toStdString();
        // The file is read back after every case, because a refused run must not write to the file
        // it was given.
        QFile f(tpl);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), tplBytes);
    }
}

}  // namespace
}  // namespace krd5::app
