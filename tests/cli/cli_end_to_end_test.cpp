// krd5's commands against simulated modules kept in state files: run in this process on the
// virtual clock, and a few through the real program (its command line, the trace).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "config/template_files.h"
#include "krd5_run.h"
#include "lang/codepages.h"
#include "lang/language.h"
#include "link/secrets.h"
#include "sim/module_simulator.h"

namespace {

using krd5::cli::test::Hex;
using krd5::cli::test::Krd5Folder;
using krd5::cli::test::Outcome;
using krd5::cli::test::RunKrd5;
using krd5::cli::test::StartKrd5;

// A simulated module's state: a few settings set away from the factory values.
std::string SeededState(const std::string& extra = {}) {
    return "KRD5SIM 1\n"
           "00 " +
           Hex("10.0.0.1:5000", 50) + "\n" + "01 " + Hex("internet.test", 50) + "\n" + "02 " +
           Hex("apnuser", 32) + "\n" + "03 " + Hex("apnsecret", 32) + "\n" + "0B " +
           Hex("+37060000001", 15, std::string("\x00\x41", 2)) + "\n" + extra;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// What simulated modules hold once their write is done (taken when the read after their last
// write begins) and every request each took, by serial number; from any station's thread.
class ModulesWatched {
  public:
    void Watch(krd5::sim::ModuleSimulator& sim) {
        const std::string serial = sim.deviceInfo().serialNumber;
        sim.setRequestObserver([this, serial, &sim, wrote = false](const krd5::tduomenys& r) mutable {
            const bool read = r[0] >= 0x80;
            std::lock_guard lock(mutex_);
            requests_[serial].push_back(r);
            if (read && wrote) held_[serial] = sim.saveRecords();
            wrote = !read;
        });
    }
    std::optional<std::string> Held(const std::string& serial) {
        std::lock_guard lock(mutex_);
        const auto it = held_.find(serial);
        return it == held_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::vector<krd5::tduomenys> Requests(const std::string& serial) {
        std::lock_guard lock(mutex_);
        return requests_[serial];
    }

  private:
    std::mutex mutex_;
    std::map<std::string, std::string> held_;
    std::map<std::string, std::vector<krd5::tduomenys>> requests_;
};

// The settings of a dump, name -> value, without the module's identity (type, firmware).
std::map<std::string, std::string> DumpSettings(const std::string& dump) {
    std::map<std::string, std::string> out;
    for (const std::string& l : Lines(dump)) {
        const std::size_t eq = l.find(" = ");
        if (eq != std::string::npos) out[l.substr(0, eq)] = l.substr(eq + 3);
    }
    for (const char* identity : {"type", "firmware"}) out.erase(identity);
    return out;
}

class CliTest : public Krd5Folder {
  protected:
    // In this process, on the virtual clock.
    Outcome Krd5(const QStringList& args) const { return RunKrd5(args, {dir.path(), {}}); }
    // The real program.
    Outcome Program(const QStringList& args) const { return StartKrd5(args, {dir.path(), {}}); }
    // The command on a simulated module kept in the state file.
    Outcome OnModule(const QString& state, QStringList args) const {
        args << QStringLiteral("--simulator") << QStringLiteral("--simulator-state") << Path(state)
             << QStringLiteral("--quiet");
        return Krd5(args);
    }
    // Checks that a module's records (a state file's text) hold the settings of the template
    // dumped in templateDump (with --show-secrets), but for those of its line.
    void ExpectTemplateAndLine(const std::string& serial, const std::optional<std::string>& records,
                               const std::string& templateDump,
                               const std::map<std::string, std::string>& line) {
        ASSERT_TRUE(records) << serial << " was not written";
        WriteFile("held.txt", QByteArray::fromStdString(*records));
        const Outcome dump = OnModule("held.txt", {"read", "-o", "-", "--show-secrets"});
        ASSERT_EQ(dump.exitCode, 0) << dump.err;
        std::map<std::string, std::string> want = DumpSettings(templateDump);
        for (const auto& [name, value] : line) want[name] = value;
        const std::map<std::string, std::string> got = DumpSettings(dump.out);
        for (const auto& [name, value] : want)
            EXPECT_EQ(got.count(name) ? got.at(name) : "(missing)", value) << serial << " " << name;
    }
};

TEST_F(CliTest, UsageErrorsExitWithTwoAndHelpWithZero) {
    struct Case {
        QStringList args;
        int exitCode;
        std::string text;  // expected in the output (stdout for help, stderr otherwise)
    };
    const std::vector<Case> cases = {
        {{}, 2, "no command given"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"read", "--simulator"}, 2, "read needs -o"},
        {{"write"}, 2, "write takes 1 file argument"},
        {{"diff", "-", "-", "--simulator"}, 2, "at most one module"},
        {{"info", "--simulator=9x"}, 2, "not like 150m"},
        {{"info", "--bogus"}, 2, "unknown option --bogus"},
        {{"read", "-o", "out.txt", "--simulator"}, 2, ".mpf (recorded) or .tpl"},
        {{"info", "--simulator", "--language", "Klingon"}, 2, "unknown language"},
        {{"--help"}, 0, "krd5 write FILE"},
        {{"write", "--help"}, 0, "Usage: krd5 write FILE"},
        {{"diff", "--help"}, 0, "Usage: krd5 diff A B"},
        {{"completion", "--help"}, 0, "Usage: krd5 completion bash"},
        {{"completion"}, 2, "completion knows one shell: krd5 completion bash"},
        {{"completion", "zsh"}, 2, "completion knows one shell"},
        {{"completion", "bash", "--simulator"}, 2, "completion talks to no module"},
        {{"write", "t.mpf", "--values", "v.csv", "--simulator"}, 2, "--values needs --each"},
    };
    for (const Case& c : cases) {
        const Outcome r = Program(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << r.err;
        const std::string& text = c.exitCode == 0 ? r.out : r.err;
        EXPECT_NE(text.find(c.text), std::string::npos) << c.args.join(' ').toStdString() << "\n"
                                                        << text;
    }
}

// A usage error sends to the help of the command it was in; without a known command, to the
// general help. The hint is the line after the error.
TEST_F(CliTest, UsageErrorsPointToTheCommandsOwnHelp) {
    struct Case {
        QStringList args;
        std::string hint;
    };
    const std::vector<Case> cases = {
        {{"read", "--simulator"}, "krd5 read --help"},
        {{"write", "a.mpf", "b.mpf"}, "krd5 write --help"},
        {{"info", "--bogus"}, "krd5 info --help"},
        {{"dump", "x.mpf", "--simulator"}, "krd5 dump --help"},
        {{"log", "fetch", "--kinds"}, "krd5 log --help"},
        // Refused when the command runs, still a usage error.
        {{"read", "-o", "out.txt", "--simulator"}, "krd5 read --help"},
        {{"info", "--simulator", "--language", "Klingon"}, "krd5 info --help"},
        {{"frobnicate"}, "krd5 --help"},
        {{}, "krd5 --help"},
        {{"--bogus", "read"}, "krd5 --help"},
    };
    for (const Case& c : cases) {
        const Outcome r = Krd5(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString() << "\n" << r.err;
        const std::vector<std::string> lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 2u) << r.err;
        EXPECT_EQ(lines[1], "Try \"" + c.hint + "\".") << c.args.join(' ').toStdString();
    }
    // The hint names only the help: following it works.
    const Outcome help = Krd5({"read", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: krd5 read"), std::string::npos) << help.out;
}

TEST_F(CliTest, VersionNamesTheProgramAndItsFileFormats) {
    for (const QStringList& args : {QStringList{"--version"}, QStringList{"info", "--version"}}) {
        const Outcome r = Program(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        const std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 4u) << r.out;
        EXPECT_EQ(lines[0], "krd5 (KRD5 Loader v.1.41)");
        EXPECT_EQ(lines[1], "Recorded template (.mpf): format 1");
        EXPECT_EQ(lines[2], "Configuration template (.tpl): written as KRD5 Loader v.1.41");
        EXPECT_EQ(lines[3], "Simulator state file: KRD5SIM 1");
    }
    EXPECT_NE(Krd5({"--help"}).out.find("krd5 --version"), std::string::npos);
    EXPECT_NE(Krd5({"info", "--help"}).out.find("--version"), std::string::npos);
}

TEST_F(CliTest, InfoShowsTheModuleFacts) {
    const Outcome r = Krd5({"info", "--simulator=111h", "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Serial number: KRD5000123"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Firmware version: 111"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Firmware letter: h"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Password required: no"), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
}

// --trace: every report on standard error, "> " written, "< " received, 63 bytes in hex.
TEST_F(CliTest, TracePrintsEveryReportOneLineEach) {
    const Outcome r = Program({"info", "--simulator", "--quiet", "--trace"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_FALSE(lines.empty());
    int written = 0, received = 0;
    for (const std::string& line : lines) {
        ASSERT_GE(line.size(), 2u) << line;
        const std::string lead = line.substr(0, 2);
        ASSERT_TRUE(lead == "> " || lead == "< ") << line;
        (lead == "> " ? written : received)++;
        // 63 two-digit upper-case hex numbers separated by single blanks ("**" for the bytes of
        // a secret: see the masking test).
        ASSERT_EQ(line.size(), 2u + 63 * 3 - 1) << line;
        for (std::size_t i = 2; i < line.size(); ++i) {
            const char c = line[i];
            if ((i - 2) % 3 == 2)
                EXPECT_EQ(c, ' ') << line;
            else
                EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '*') << line;
        }
    }
    // The PC's hour goes first, the command code first on its line.
    EXPECT_EQ(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.rfind("> ", 0) == 0; })
                  ->substr(0, 5),
              "> 43 ");
    EXPECT_GE(written, 1);
    EXPECT_GE(received, 1);
}

TEST_F(CliTest, ReadBothKindsWriteIntoASecondModuleAndDiffIsEmpty) {
    WriteFile("a.txt", QByteArray::fromStdString(SeededState()));
    for (const QString& name : {QStringLiteral("a.mpf"), QStringLiteral("a.tpl")}) {
        const Outcome read = OnModule("a.txt", {"read", "-o", name});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        const Outcome dump = Krd5({"dump", name});
        ASSERT_EQ(dump.exitCode, 0) << dump.err;
        EXPECT_NE(dump.out.find("apn = \"internet.test\""), std::string::npos) << dump.out;
        EXPECT_NE(dump.out.find("channel1.address = \"10.0.0.1\""), std::string::npos);
        EXPECT_NE(dump.out.find("channel1.port = \"5000\""), std::string::npos);

        const QString second = name + ".module.txt";
        const Outcome write = OnModule(second, {"write", name});
        ASSERT_EQ(write.exitCode, 0) << write.err;
        EXPECT_NE(write.out.find("written and verified"), std::string::npos) << write.out;
        const QByteArray state = ReadFile(second);
        EXPECT_TRUE(state.contains(QByteArray::fromStdString("01 " + Hex("internet.test", 50))));
        EXPECT_TRUE(state.contains(QByteArray::fromStdString("00 " + Hex("10.0.0.1:5000", 50))));

        const Outcome diff = OnModule(second, {"diff", name, "-"});
        EXPECT_EQ(diff.exitCode, 0) << diff.out << diff.err;
        EXPECT_TRUE(diff.out.empty()) << diff.out;
    }
    // A template differs from another module where the settings differ.
    WriteFile("other.txt",
              QByteArray::fromStdString("KRD5SIM 1\n01 " + Hex("other.apn", 50) + "\n"));
    const Outcome diff = OnModule("other.txt", {"diff", "a.mpf", "-"});
    EXPECT_EQ(diff.exitCode, 1);
    EXPECT_NE(diff.out.find("[GPRS] apn: \"internet.test\" -> \"other.apn\""), std::string::npos)
        << diff.out;
}

TEST_F(CliTest, DumpOfAKnownTemplate) {
    const QString known = QStringLiteral(KRD5_TEST_FIXTURES_DIR "/cli/known.mpf");
    const Outcome masked = Krd5({"dump", known});
    ASSERT_EQ(masked.exitCode, 0) << masked.err;
    const std::vector<std::string> lines = Lines(masked.out);
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("[Users]"));
    EXPECT_TRUE(has("[GPRS]"));
    EXPECT_TRUE(has("apn = \"internet.test\""));
    EXPECT_TRUE(has("apn-user-name = \"apnuser\""));
    EXPECT_TRUE(has("apn-password = \"********\""));
    EXPECT_TRUE(has("user1.phone = \"+37060000001\""));
    EXPECT_TRUE(has("user1.notifications = arming-sms,alarm-sms"));
    // Pages come in wizard order.
    auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_LT(at("[Users]"), at("[GPRS]"));
    EXPECT_LT(at("[GPRS]"), at("[Inputs]"));
    EXPECT_LT(at("[Alarm server]"), at("[Zone voice indexes]"));

    const Outcome shown = Krd5({"dump", known, "--show-secrets"});
    EXPECT_NE(shown.out.find("apn-password = \"apnsecret\""), std::string::npos);
    // The same view twice.
    EXPECT_EQ(Krd5({"dump", known}).out, masked.out);
}

TEST_F(CliTest, ConvertBetweenKindsKeepsTheSettings) {
    const QString known = QStringLiteral(KRD5_TEST_FIXTURES_DIR "/cli/known.mpf");
    ASSERT_EQ(Krd5({"convert", known, "k.tpl", "--quiet"}).exitCode, 0);
    ASSERT_EQ(Krd5({"convert", "k.tpl", "k.mpf", "--quiet"}).exitCode, 0);
    ASSERT_EQ(Krd5({"convert", "k.mpf", "k2.tpl", "--quiet"}).exitCode, 0);
    // Everything a configuration template carries comes back from the recorded one.
    const Outcome diff = Krd5({"diff", "k.tpl", "k2.tpl"});
    EXPECT_EQ(diff.exitCode, 0) << diff.out;
    const Outcome dump = Krd5({"dump", "k.tpl"});
    EXPECT_NE(dump.out.find("apn = \"internet.test\""), std::string::npos);
}

TEST_F(CliTest, DamagedTemplatesAreRefusedAndTheModuleIsUntouched) {
    WriteFile("good.txt", QByteArray::fromStdString(SeededState()));
    ASSERT_EQ(OnModule("good.txt", {"read", "-o", "good.mpf"}).exitCode, 0);
    ASSERT_EQ(OnModule("good.txt", {"read", "-o", "good.tpl"}).exitCode, 0);
    QByteArray mpf = ReadFile("good.mpf");
    QByteArray flipped = mpf;
    flipped[40] = static_cast<char>(flipped[40] ^ 0x5A);
    WriteFile("flipped.mpf", flipped);
    WriteFile("cut.mpf", mpf.left(100));
    WriteFile("tiny.mpf", mpf.left(10));
    WriteFile("empty.tpl", {});
    WriteFile("noise.tpl", QByteArray(500, 'x'));
    WriteFile("cut.tpl", ReadFile("good.tpl").left(2000));
    WriteFile("recorded.tpl", mpf);
    WriteFile("plain.mpf", "Language=English\r\n");
    QDir(dir.path()).mkdir("folder.mpf");

    const QByteArray before =
        "KRD5SIM 1\n01 " + QByteArray::fromStdString(Hex("untouched", 50)) + "\n";
    for (const char* name : {"flipped.mpf", "cut.mpf", "tiny.mpf", "empty.tpl", "noise.tpl",
                             "cut.tpl", "recorded.tpl", "plain.mpf", "folder.mpf", "missing.mpf"}) {
        WriteFile("module.txt", before);
        const Outcome r = OnModule("module.txt", {"write", name});
        EXPECT_EQ(r.exitCode, 1) << name << "\n" << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << name << "\n" << r.err;
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile("module.txt"), before) << name;
        EXPECT_EQ(Krd5({"dump", name}).exitCode, 1) << name;
    }
}

TEST_F(CliTest, SettingsRefusedByTheChecksShowThePhraseAndWriteNothing) {
    // A configuration template whose access PIN is too short.
    const QString known = QStringLiteral(KRD5_TEST_FIXTURES_DIR "/cli/known.mpf");
    ASSERT_EQ(Krd5({"convert", known, "k.tpl", "--quiet"}).exitCode, 0);
    const QByteArray file = ReadFile("k.tpl");
    const auto keys = krd5::DecodeConfigurationTemplate(krd5::tduomenys(file.begin(), file.end()),
                                                        krd5::Secrets().templatePassPhrase);
    ASSERT_TRUE(keys.has_value());
    krd5::TemplateKeyList shortPin;
    for (const auto& [key, value] : keys->entries())
        shortPin.add(key, key == "AccessPIN" ? "123" : value);
    const auto bytes =
        krd5::EncodeConfigurationTemplate(shortPin, krd5::Secrets().templatePassPhrase);
    ASSERT_TRUE(bytes.has_value());
    WriteFile("short-pin.tpl", QByteArray(reinterpret_cast<const char*>(bytes->data()),
                                          static_cast<qsizetype>(bytes->size())));

    krd5::TKalbos languages;
    ASSERT_TRUE(krd5::LoadLanguageFile(KRD5_SOURCE_DATA_DIR "/comps.txt", languages).ok);
    ASSERT_FALSE(languages.empty());
    const std::string phrase92 = krd5::PhraseText(languages[0].phrases.at(91));
    ASSERT_FALSE(phrase92.empty());

    const QByteArray before = QByteArray::fromStdString(SeededState());
    WriteFile("module.txt", before);
    const Outcome r = OnModule("module.txt", {"write", "short-pin.tpl"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "krd5: Settings refused by the checks: " + phrase92 + "\n");
    EXPECT_EQ(ReadFile("module.txt"), before);
}

TEST_F(CliTest, PasswordProtectedModule) {
    // KRD2CR bit 0: the module asks for its USB password on connect.
    WriteFile("pw.txt",
              QByteArray::fromStdString("KRD5SIM 1\n07 " + Hex("secret", 16) + "\n0A 00025829\n"));
    struct Case {
        QStringList extra;
        int exitCode;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{},
         1,
         "asks for its USB password: give it with --password TEXT, --password - or "
         "--password-file FILE"},
        {{"--password", "wrong"}, 1, "Wrong USB password"},
        {{"--password", "secret"}, 0, "Password required: yes"},
    };
    for (const Case& c : cases) {
        const Outcome r = OnModule("pw.txt", QStringList{"info"} + c.extra);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE((c.exitCode == 0 ? r.out : r.err).find(c.text), std::string::npos)
            << r.out << r.err;
    }
}

// A USB password in Lithuanian letters, as the configurator's Security page stores it under
// Lithuanian (Windows-1257, one byte a letter): the same text given to krd5 opens the module.
TEST_F(CliTest, ALithuanianPasswordIsTheBytesTheWindowStores) {
    WriteFile("lt.txt", QByteArray::fromStdString("KRD5SIM 1\n07 " +
                                                  Hex("\xD0"
                                                      "ar\xFB"
                                                      "nas1",
                                                      16) +
                                                  "\n0A 00025829\n"));
    const QString password = QString::fromUtf8("Šarūnas1");
    const Outcome in =
        OnModule("lt.txt", {"info", "--password", password, "--language", "Lietuvių"});
    EXPECT_EQ(in.exitCode, 0) << in.err;
    EXPECT_NE(in.out.find("Password required: yes"), std::string::npos) << in.out;
    // English's code page has no "ū": the password is refused by name, nothing is sent.
    const Outcome en =
        OnModule("lt.txt", {"info", "--password", password, "--language", "English"});
    EXPECT_EQ(en.exitCode, 1);
    EXPECT_NE(en.err.find("\"ū\" (U+016B)"), std::string::npos) << en.err;
}

// Two templates read from one module under two languages hold the same settings: the Contact ID
// names are printed in the language they were made in, whatever a template's Language line says.
TEST_F(CliTest, TemplatesOfOneModuleSavedUnderTwoLanguagesDoNotDiffer) {
    ASSERT_EQ(OnModule("m.txt", {"read", "-o", "en.tpl"}).exitCode, 0);
    ASSERT_EQ(OnModule("m.txt", {"read", "-o", "lt.tpl", "--language", "Lietuvių"}).exitCode, 0);
    for (const char* language : {"Lietuvių", "English"}) {
        const Outcome d = Krd5(
            {"diff", Path("en.tpl"), Path("lt.tpl"), "--language", QString::fromUtf8(language)});
        EXPECT_EQ(d.exitCode, 0) << language << "\n" << d.out << d.err;
    }
}

// A template that turns the USB password on is written and verified whole: the module asks for
// the password from its next connection on.
TEST_F(CliTest, ATemplateThatTurnsThePasswordOnIsWrittenAndAskedForNextTime) {
    WriteFile("pw.txt", QByteArray::fromStdString(
                            SeededState("07 " + Hex("secret", 16) + "\n0A 00025829\n")));
    const Outcome read = OnModule("pw.txt", {"read", "-o", "t.tpl", "--password", "secret"});
    ASSERT_EQ(read.exitCode, 0) << read.err;

    WriteFile("fresh.txt", QByteArray::fromStdString(SeededState()));
    const Outcome write = OnModule("fresh.txt", {"write", "t.tpl"});
    EXPECT_EQ(write.exitCode, 0) << write.err;
    EXPECT_NE(write.out.find("written and verified"), std::string::npos) << write.out;

    const Outcome asked = OnModule("fresh.txt", {"info"});
    EXPECT_EQ(asked.exitCode, 1);
    EXPECT_NE(asked.err.find("asks for its USB password"), std::string::npos) << asked.err;
    const Outcome given = OnModule("fresh.txt", {"info", "--password", "secret"});
    EXPECT_EQ(given.exitCode, 0) << given.err;
}

TEST_F(CliTest, LockedModuleIsRefusedUnlessThePasswordUnlocksIt) {
    // KRD2CR bit 25: the GPRS settings are protected by the USB password.
    const QByteArray locked =
        QByteArray::fromStdString(SeededState("07 " + Hex("secret", 16) + "\n0A 02025828\n"));
    WriteFile("template.txt", QByteArray::fromStdString(SeededState()));
    ASSERT_EQ(OnModule("template.txt", {"read", "-o", "t.mpf"}).exitCode, 0);

    WriteFile("lock.txt", locked);
    for (const QStringList& args :
         {QStringList{"read", "-o", "x.mpf"}, QStringList{"write", "t.mpf"},
          QStringList{"factory-default", "--yes"}}) {
        const Outcome r = OnModule("lock.txt", args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_NE(r.err.find("locked: give their password with --password TEXT, --password - or "
                             "--password-file FILE"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(ReadFile("lock.txt"), locked);
    }
    EXPECT_FALSE(QFile::exists(Path("x.mpf")));
    const Outcome wrong = OnModule("lock.txt", {"read", "-o", "x.mpf", "--password", "guess"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("Module locked"), std::string::npos) << wrong.err;

    const Outcome info = OnModule("lock.txt", {"info"});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_NE(info.out.find("GPRS settings locked: yes"), std::string::npos) << info.out;

    const Outcome unlocked = OnModule("lock.txt", {"read", "-o", "x.mpf", "--password", "secret"});
    EXPECT_EQ(unlocked.exitCode, 0) << unlocked.err;
    EXPECT_TRUE(QFile::exists(Path("x.mpf")));
}

// write --dry-run: the lines diff prints between the module and the template, the requests the
// write sends, and the module's state left byte for byte as it was.
TEST_F(CliTest, DryRunShowsTheWriteAndWritesNothing) {
    WriteFile("a.txt", QByteArray::fromStdString(SeededState()));
    ASSERT_EQ(OnModule("a.txt", {"read", "-o", "a.mpf"}).exitCode, 0);
    const QByteArray other =
        QByteArray::fromStdString("KRD5SIM 1\n01 " + Hex("other.apn", 50) + "\n");
    WriteFile("other.txt", other);

    const Outcome dry = OnModule("other.txt", {"write", "a.mpf", "--dry-run"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(ReadFile("other.txt"), other);
    std::vector<std::string> lines = Lines(dry.out);
    ASSERT_GE(lines.size(), 2u) << dry.out;
    const std::string summary = lines.back();
    lines.pop_back();
    const Outcome diff = OnModule("other.txt", {"diff", "-", "a.mpf"});
    EXPECT_EQ(diff.exitCode, 1);
    EXPECT_EQ(lines, Lines(diff.out));
    EXPECT_NE(dry.out.find("[GPRS] apn: \"other.apn\" -> \"internet.test\"\n"), std::string::npos)
        << dry.out;
    // The APN password the write would set shows masked unless --show-secrets.
    EXPECT_NE(dry.out.find("apn-password"), std::string::npos) << dry.out;
    EXPECT_EQ(dry.out.find("apnsecret"), std::string::npos) << dry.out;
    EXPECT_NE(OnModule("other.txt", {"write", "a.mpf", "--dry-run", "--show-secrets"})
                  .out.find("\"apnsecret\""),
              std::string::npos);
    EXPECT_EQ(ReadFile("other.txt"), other);
    const std::string lead = "KRD5000123: the write would send ";
    ASSERT_EQ(summary.rfind(lead, 0), 0u) << summary;
    const std::string requests =
        summary.substr(lead.size(), summary.find(' ', lead.size()) - lead.size());
    EXPECT_NE(
        summary.find("change " + std::to_string(lines.size()) + " settings; nothing was written"),
        std::string::npos)
        << summary;

    // The write itself sends that many requests; a dry run after it changes nothing.
    const Outcome write =
        Krd5({"write", "a.mpf", "--simulator", "--simulator-state", Path("other.txt")});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    EXPECT_NE(write.err.find("\n" + requests + " requests sent\n"), std::string::npos) << write.err;
    const QByteArray written = ReadFile("other.txt");
    EXPECT_NE(written, other);
    const Outcome again = OnModule("other.txt", {"write", "a.mpf", "--dry-run"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(Lines(again.out).size(), 1u) << again.out;
    EXPECT_NE(again.out.find("send " + requests + " requests and change 0 settings"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(ReadFile("other.txt"), written);

    // Refused as the write would be, the state untouched: a locked module without its password,
    // and --dry-run where it means nothing.
    const QByteArray locked =
        QByteArray::fromStdString(SeededState("07 " + Hex("secret", 16) + "\n0A 02025828\n"));
    WriteFile("lock.txt", locked);
    const Outcome refused = OnModule("lock.txt", {"write", "a.mpf", "--dry-run"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("locked"), std::string::npos) << refused.err;
    EXPECT_TRUE(refused.out.empty()) << refused.out;
    EXPECT_EQ(ReadFile("lock.txt"), locked);
    for (const QStringList& args : {QStringList{"write", "a.mpf", "--dry-run", "--each"},
                                    QStringList{"diff", "a.mpf", "-", "--dry-run"}}) {
        const Outcome r = OnModule("lock.txt", args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_NE(r.err.find("--dry-run"), std::string::npos) << r.err;
    }
}

TEST_F(CliTest, FactoryDefaultWritesAndVerifies) {
    WriteFile("m.txt", QByteArray::fromStdString(SeededState()));
    const Outcome refused = OnModule("m.txt", {"factory-default"});
    EXPECT_EQ(refused.exitCode, 2) << refused.err;  // no terminal to confirm on
    const Outcome r = OnModule("m.txt", {"factory-default", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("factory settings written and verified"), std::string::npos);
    const Outcome dump = OnModule("m.txt", {"read", "-o", "-"});
    EXPECT_NE(dump.out.find("apn = \"\""), std::string::npos);
    EXPECT_NE(dump.out.find("user1.phone = \"\""), std::string::npos);
}

TEST_F(CliTest, ProvisioningOfThreeModulesInARow) {
    WriteFile("seed.txt", QByteArray::fromStdString(SeededState()));
    ASSERT_EQ(OnModule("seed.txt", {"read", "-o", "t.mpf"}).exitCode, 0);
    // Three modules, then the wait for a fourth that the virtual clock ends as Ctrl+C would.
    const Outcome r =
        Krd5({"write", "t.mpf", "--each", "--simulator", "--simulator-modules", "3", "--quiet"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string& text = r.out;
    EXPECT_NE(text.find("KRD5SIM001: written and verified"), std::string::npos) << text;
    EXPECT_NE(text.find("KRD5SIM002: written and verified"), std::string::npos) << text;
    EXPECT_NE(text.find("KRD5SIM003: written and verified"), std::string::npos) << text;
    EXPECT_NE(text.find("Summary: 3 modules, 3 written and verified, 0 failed"), std::string::npos)
        << text;
}

// The template is read once before the first module: replaced on disk as soon as the batch
// waits for the first time, every module still gets what was read, under the SHA-256 printed.
TEST_F(CliTest, ProvisioningReadsTheTemplateOnceAndNamesEveryStation) {
    WriteFile("seed.txt", QByteArray::fromStdString(SeededState()));
    ASSERT_EQ(OnModule("seed.txt", {"read", "-o", "t.mpf"}).exitCode, 0);
    const QByteArray original = ReadFile("t.mpf");
    class ReplacingClock : public krd5::cli::VirtualWaitClock {
      public:
        explicit ReplacingClock(std::function<void()> replace) : replace_(std::move(replace)) {}
        bool WaitFor(const std::function<bool()>& done, int timeoutMs) override {
            if (replace_) std::exchange(replace_, {})();
            return VirtualWaitClock::WaitFor(done, timeoutMs);
        }

      private:
        std::function<void()> replace_;
    } clock([&] { WriteFile("t.mpf", "KRD5 recorded template, damaged on purpose"); });
    krd5::cli::test::RunIn in{dir.path(), {}};
    in.clock = &clock;
    const Outcome r = RunKrd5(
        {"write", "t.mpf", "--each", "--simulator", "--simulator-modules", "2", "--quiet"}, in);
    EXPECT_NE(ReadFile("t.mpf"), original);  // the file did change during the batch
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string sha =
        QCryptographicHash::hash(original, QCryptographicHash::Sha256).toHex().toStdString();
    const std::vector<std::string> lines = Lines(r.out);
    const std::vector<std::string> expected = {
        "Template t.mpf: SHA-256 " + sha,
        "[simulator] KRD5SIM001: written and verified",
        "[simulator] KRD5SIM002: written and verified",
        "Summary: 2 modules, 2 written and verified, 0 failed",
    };
    ASSERT_EQ(lines.size(), expected.size()) << r.out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
}

// --record: a JSON line per module with its serial number, firmware and the template's SHA-256,
// and never a setting's value.
TEST_F(CliTest, ProvisioningRecordsEveryModuleWithoutItsValues) {
    WriteFile("seed.txt", QByteArray::fromStdString(SeededState()));
    ASSERT_EQ(OnModule("seed.txt", {"read", "-o", "t.mpf"}).exitCode, 0);
    const Outcome r = Krd5({"write", "t.mpf", "--each", "--simulator", "--simulator-modules", "2",
                            "--quiet", "--record", Path("r.jsonl")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QByteArray text = ReadFile("r.jsonl");
    for (const char* value : {"internet.test", "apnsecret", "apnuser", "+37060000001"})
        EXPECT_FALSE(text.contains(value)) << value;
    QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.takeLast(), QByteArray());
    ASSERT_EQ(lines.size(), 2) << text.toStdString();
    const std::string sha =
        QCryptographicHash::hash(ReadFile("t.mpf"), QCryptographicHash::Sha256).toHex().toStdString();
    for (int i = 0; i < 2; ++i) {
        const QJsonObject o = QJsonDocument::fromJson(lines[i]).object();
        EXPECT_EQ(o["serial"].toString(), QString("KRD5SIM00%1").arg(i + 1));
        EXPECT_EQ(o["station"].toString(), "simulator");
        EXPECT_EQ(o["firmware"].toString(), "150m");
        EXPECT_EQ(o["template_sha256"].toString().toStdString(), sha);
        EXPECT_EQ(o["result"].toString(), "written and verified");
        EXPECT_GT(o["records"].toInt(), 300);
    }
    // Without --each there is no batch to record.
    const Outcome refused = Krd5({"write", "t.mpf", "--simulator", "--record", Path("x.jsonl")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("--record needs --each"), std::string::npos);
}

// Eight stations at once, each with its own simulated module after module, each module with
// its line of values: a faulty module fails alone with its own reason, every other one is
// written and verified and holds the template and its line, and no module takes a request meant
// for another (every APN it is sent is its own).
TEST_F(CliTest, StationsWriteAtTheSameTimeAndAFaultyModuleFailsAlone) {
    WriteFile("seed.txt", QByteArray::fromStdString(SeededState()));
    ASSERT_EQ(OnModule("seed.txt", {"read", "-o", "t.mpf"}).exitCode, 0);
    QByteArray csv = "serial,apn,channel1.account\n";
    for (int i = 1; i <= 8; ++i) {
        const std::string n = std::to_string(i);
        csv += QByteArray::fromStdString("KRD5SIM00" + n + ",site" + n + ".apn," + n + "000\n");
    }
    WriteFile("v.csv", csv);
    struct Fault {
        const char* serial;
        std::function<void(krd5::sim::ModuleSimulator&)> apply;
        const char* result;  // what its line says after the serial number
    };
    const std::vector<Fault> faults = {
        {"KRD5SIM002", [](auto& m) { m.unplugAtRequest(500); }, "FAILED: The module went away"},
        {"KRD5SIM004", [](auto& m) { m.setStuckBusy(true); }, "FAILED: The module stopped"},
        {"KRD5SIM005",
         [](auto& m) {
             m.setPassword("station5");
             m.setPasswordOnConnect(true);
         },
         "FAILED: Wrong USB password"},
        {"KRD5SIM007", [](auto& m) { m.dropAnswers(3); }, "written and verified"},
    };
    std::mutex m;
    std::map<std::string, int> plugged;  // serial number -> simulators it was plugged into
    ModulesWatched modules;
    krd5::cli::VirtualWaitClock clock;
    krd5::cli::test::RunIn in{dir.path(), {}};
    in.clock = &clock;
    in.onSimulatedModule = [&](krd5::sim::ModuleSimulator& sim) {
        const std::string serial = sim.deviceInfo().serialNumber;
        {
            std::lock_guard lock(m);
            ++plugged[serial];
        }
        modules.Watch(sim);
        sim.unplugAtRequest(0);
        sim.setStuckBusy(false);
        sim.dropAnswers(0);
        sim.setPasswordOnConnect(false);
        for (const Fault& f : faults)
            if (serial == f.serial) f.apply(sim);
    };
    const Outcome r = RunKrd5({"write", "t.mpf", "--each", "--simulator", "--simulator-modules",
                               "8", "--stations", "8", "--password", "wrong", "--values",
                               "v.csv", "--quiet"},
                              in);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const Outcome templateDump = Krd5({"dump", "t.mpf", "--show-secrets"});
    ASSERT_EQ(templateDump.exitCode, 0) << templateDump.err;
    for (int i = 1; i <= 8; ++i) {
        const std::string serial = "KRD5SIM00" + std::to_string(i);
        std::string result = "written and verified";
        for (const Fault& f : faults)
            if (serial == f.serial) result = f.result;
        EXPECT_NE(r.out.find("] " + serial + ": " + result), std::string::npos)
            << serial << "\n" << r.out;
        EXPECT_EQ(plugged[serial], 1) << serial;  // one station had it, once
        const std::string apn = "site" + std::to_string(i) + ".apn";
        for (const krd5::tduomenys& request : modules.Requests(serial)) {
            if (request[0] != 0x01) continue;  // the APN's write
            EXPECT_EQ(std::string(request.begin() + 1, request.begin() + 1 + apn.size()), apn)
                << serial;
        }
        if (result == "written and verified")
            ExpectTemplateAndLine(serial, modules.Held(serial), templateDump.out,
                                  {{"apn", "\"" + apn + "\""},
                                   {"channel1.account", "\"" + std::to_string(i) + "000\""}});
    }
    EXPECT_NE(r.out.find("Summary: 8 modules, 5 written and verified, 3 failed"), std::string::npos)
        << r.out;
}

// Ctrl+C while three stations write: every station stops at its next wait, the module being
// written when it came fails as interrupted, every module a station logged in to has one line
// (verified or interrupted) and one record line, the summary adds them up, and the exit status
// is 1. It comes during the fourth module, which a station takes after its first one was
// verified.
TEST_F(CliTest, CtrlCStopsEveryStationAndAModuleBeingWrittenCountsAsFailed) {
    WriteFile("seed.txt", QByteArray::fromStdString(SeededState()));
    ASSERT_EQ(OnModule("seed.txt", {"read", "-o", "t.mpf"}).exitCode, 0);
    std::atomic<int> plugged{0};
    krd5::cli::VirtualWaitClock clock;
    krd5::cli::test::RunIn in{dir.path(), {}};
    in.clock = &clock;
    in.onSimulatedModule = [&](krd5::sim::ModuleSimulator& sim) {
        ++plugged;
        if (sim.deviceInfo().serialNumber != "KRD5SIM004") return;
        // Its read of every setting is done by its 500th request, its write not.
        sim.setRequestObserver([n = 0](const krd5::tduomenys&) mutable {
            if (++n == 500) krd5::cli::RequestInterrupt();
        });
    };
    const Outcome r = RunKrd5({"write", "t.mpf", "--each", "--simulator", "--simulator-modules",
                               "9", "--stations", "3", "--quiet", "--record", Path("r.jsonl")},
                              in);
    krd5::cli::ClearInterrupt();
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::string interrupted = ": FAILED: interrupted (Ctrl+C) before it was verified";
    EXPECT_NE(r.out.find("] KRD5SIM004" + interrupted), std::string::npos) << r.out;
    int verified = 0, failed = 0;
    for (const std::string& line : Lines(r.out)) {
        if (line.find("] KRD5SIM") == std::string::npos) continue;
        if (line.find(": written and verified") != std::string::npos)
            ++verified;
        else if (line.find(interrupted) != std::string::npos)
            ++failed;
        else
            ADD_FAILURE() << line;
    }
    // A module plugged in but not logged in yet when Ctrl+C came had nothing written: no line.
    EXPECT_LE(verified + failed, plugged.load()) << r.out;
    EXPECT_GE(verified, 1) << r.out;
    EXPECT_LT(plugged.load(), 9) << r.out;  // no station took a module after it
    EXPECT_NE(r.out.find("Summary: " + std::to_string(verified + failed) + " modules, " +
                         std::to_string(verified) + " written and verified, " +
                         std::to_string(failed) + " failed"),
              std::string::npos)
        << r.out;
    QList<QByteArray> record = ReadFile("r.jsonl").split('\n');
    ASSERT_EQ(record.takeLast(), QByteArray());
    EXPECT_EQ(record.size(), verified + failed);
    int recordedFailures = 0;
    for (const QByteArray& line : record) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o["result"].toString() != "failed") continue;
        ++recordedFailures;
        EXPECT_EQ(o["reason"].toString(), "interrupted (Ctrl+C) before it was verified");
    }
    EXPECT_EQ(recordedFailures, failed);
}

}  // namespace

namespace {

// --values: every module gets the template and its own line, the * lines in their order to the
// modules without one; a module with neither fails alone. Checked in what each simulated module
// holds at the end of its write; the line's secrets are never printed nor recorded, and the
// record names the settings the line changed.
TEST_F(CliTest, ValuesGiveEveryModuleTheTemplateAndItsLine) {
    WriteFile("seed.txt", QByteArray::fromStdString(SeededState()));
    ASSERT_EQ(OnModule("seed.txt", {"read", "-o", "t.mpf"}).exitCode, 0);
    WriteFile("v.csv",
              "serial,apn,owner-name,channel1.account,apn-password\r\n"
              "*,star1.apn,First star,1111,starpw1\r\n"
              "KRD5SIM002,own2.apn,\"Owner, Two\",2222,ownpw2\r\n"
              "*,star2.apn,,3333,starpw2\r\n");
    struct Expected {
        std::string serial;
        std::map<std::string, std::string> line;  // the line's values as dump prints them
        int valuesLine;
    };
    const std::vector<Expected> expected = {
        {"KRD5SIM001",
         {{"apn", "\"star1.apn\""},
          {"owner-name", "\"First star\""},
          {"channel1.account", "\"1111\""},
          {"apn-password", "\"starpw1\""}},
         2},
        {"KRD5SIM002",
         {{"apn", "\"own2.apn\""},
          {"owner-name", "\"Owner, Two\""},
          {"channel1.account", "\"2222\""},
          {"apn-password", "\"ownpw2\""}},
         3},
        {"KRD5SIM003",  // an empty field keeps the template's value
         {{"apn", "\"star2.apn\""}, {"channel1.account", "\"3333\""}, {"apn-password", "\"starpw2\""}},
         4},
    };
    ModulesWatched modules;
    krd5::cli::test::RunIn in{dir.path(), {}};
    in.onSimulatedModule = [&](krd5::sim::ModuleSimulator& sim) { modules.Watch(sim); };
    const Outcome r = RunKrd5({"write", "t.mpf", "--each", "--simulator", "--simulator-modules",
                               "4", "--values", "v.csv", "--record", Path("r.jsonl"), "--quiet"},
                              in);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 6u) << r.out;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[1 + i].rfind("[simulator] " + expected[i].serial +
                                         ": written and verified (",
                                     0),
                  0u)
            << lines[1 + i];
    EXPECT_EQ(lines[4],
              "[simulator] KRD5SIM004: FAILED: no line for it in v.csv and no * line left; no "
              "setting was written");
    EXPECT_EQ(lines[5], "Summary: 4 modules, 3 written and verified, 1 failed");
    EXPECT_LT(modules.Requests("KRD5SIM004").size(), 20u);  // logged in, nothing read or written

    const Outcome templateDump = Krd5({"dump", "t.mpf", "--show-secrets"});
    ASSERT_EQ(templateDump.exitCode, 0) << templateDump.err;
    for (const Expected& e : expected)
        ExpectTemplateAndLine(e.serial, modules.Held(e.serial), templateDump.out, e.line);

    // The secrets of the file: on no output, in no record.
    const QByteArray record = ReadFile("r.jsonl");
    for (const char* secret : {"starpw1", "ownpw2", "starpw2"}) {
        EXPECT_EQ(r.out.find(secret), std::string::npos) << secret;
        EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
        EXPECT_FALSE(record.contains(secret)) << secret;
    }
    QList<QByteArray> entries = record.split('\n');
    ASSERT_EQ(entries.takeLast(), QByteArray());
    ASSERT_EQ(entries.size(), 4);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QJsonObject o = QJsonDocument::fromJson(entries[static_cast<int>(i)]).object();
        EXPECT_EQ(o["serial"].toString().toStdString(), expected[i].serial);
        EXPECT_EQ(o["values_line"].toInt(), expected[i].valuesLine);
        QStringList changed;
        for (const auto& v : o["settings"].toArray()) changed << v.toString();
        // In the order dump prints them; the empty field changed nothing.
        EXPECT_EQ(changed, i == 2 ? QStringList({"channel1.account", "apn", "apn-password"})
                                  : QStringList({"channel1.account", "apn", "apn-password",
                                                 "owner-name"}))
            << expected[i].serial;
    }
    const QJsonObject refused = QJsonDocument::fromJson(entries[3]).object();
    EXPECT_EQ(refused["result"].toString(), "failed");
    EXPECT_TRUE(refused["settings"].toArray().isEmpty());

    // For scripts: the same in each module's JSON line, the refused module's failure kind.
    const Outcome json = RunKrd5({"write", "t.mpf", "--each", "--simulator", "--simulator-modules",
                                  "4", "--values", "v.csv", "--json", "--quiet"},
                                 {dir.path(), {}});
    const std::vector<std::string> documents = Lines(json.out);
    ASSERT_EQ(documents.size(), 5u) << json.out;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject o =
            QJsonDocument::fromJson(QByteArray::fromStdString(documents[static_cast<std::size_t>(i)]))
                .object();
        EXPECT_EQ(o["values_line"].toInt(), expected[static_cast<std::size_t>(i)].valuesLine);
        EXPECT_TRUE(o["settings"].toArray().contains(QJsonValue("apn-password")));
    }
    const QJsonObject none = QJsonDocument::fromJson(QByteArray::fromStdString(documents[3])).object();
    EXPECT_EQ(none["error"].toObject()["kind"].toString(), "no_values_line");
    for (const char* secret : {"starpw1", "ownpw2", "starpw2"})
        EXPECT_EQ(json.out.find(secret), std::string::npos) << secret;
}

// A module that tells no serial number cannot be told apart from the next one: it gets no line,
// not even a * line, and nothing is written to it.
TEST_F(CliTest, AModuleWithoutASerialNumberGetsNoValuesLine) {
    WriteFile("seed.txt", QByteArray::fromStdString(SeededState()));
    ASSERT_EQ(OnModule("seed.txt", {"read", "-o", "t.mpf"}).exitCode, 0);
    WriteFile("v.csv", "serial,apn\n*,star.apn\n");
    ModulesWatched modules;
    krd5::cli::test::RunIn in{dir.path(), {}};
    in.onSimulatedModule = [&](krd5::sim::ModuleSimulator& sim) {
        sim.setSerialNumber("");
        modules.Watch(sim);
    };
    const Outcome r = RunKrd5({"write", "t.mpf", "--each", "--simulator", "--simulator-modules",
                               "1", "--values", "v.csv", "--quiet"},
                              in);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("FAILED: the module tells no serial number, so no line of v.csv is its "
                         "own; no setting was written"),
              std::string::npos)
        << r.out;
    EXPECT_LT(modules.Requests("").size(), 20u);
}

// A values file with faults is refused whole, each fault with its line and column, before any
// module is plugged in or the record is made; a secret of the file shows in no message.
TEST_F(CliTest, AValuesFileWithFaultsIsRefusedBeforeAnyModule) {
    WriteFile("seed.txt", QByteArray::fromStdString(SeededState()));
    ASSERT_EQ(OnModule("seed.txt", {"read", "-o", "t.mpf"}).exitCode, 0);
    WriteFile("v.csv",
              "serial,apn,colour,apn-password\n"
              "KRD5SIM001,ok.apn,red,pw\x01topsecret\n"
              ",ok.apn,blue,fine\n");
    int plugged = 0;
    krd5::cli::test::RunIn in{dir.path(), {}};
    in.onSimulatedModule = [&](krd5::sim::ModuleSimulator&) { ++plugged; };
    const Outcome r = RunKrd5({"write", "t.mpf", "--each", "--simulator", "--simulator-modules",
                               "2", "--values", "v.csv", "--record", Path("r.jsonl"), "--quiet"},
                              in);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(plugged, 0);
    EXPECT_FALSE(QFile::exists(Path("r.jsonl")));
    for (const char* error :
         {"krd5: v.csv, line 1, column 3: colour: no such setting",
          "krd5: v.csv, line 2, column 4: apn-password: a character the module cannot store (a "
          "secret: not shown)",
          "krd5: v.csv, line 3, column 1: no serial number",
          "krd5: v.csv: refused (3 errors); no module was written"})
        EXPECT_NE(r.err.find(error), std::string::npos) << error << "\n" << r.err;
    EXPECT_EQ(r.err.find("topsecret"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("written"), std::string::npos) << r.out;
}

// A template is applied through the pages of the module it is written to: output function 6
// ("Arm / Disarm") needs firmware 150, so a module of 1.11 keeps the output it had.
TEST_F(CliTest, TemplatesAreAppliedForTheConnectedModulesFirmware) {
    const QString known = QStringLiteral(KRD5_TEST_FIXTURES_DIR "/cli/known.mpf");
    ASSERT_EQ(Krd5({"convert", known, "k.tpl", "--quiet"}).exitCode, 0);
    const QByteArray file = ReadFile("k.tpl");
    const auto keys = krd5::DecodeConfigurationTemplate(krd5::tduomenys(file.begin(), file.end()),
                                                        krd5::Secrets().templatePassPhrase);
    ASSERT_TRUE(keys.has_value());
    krd5::TemplateKeyList armDisarm;
    for (const auto& [key, value] : keys->entries())
        armDisarm.add(key, key == "OutputSettingsCR1" ? "6" : value);
    const auto bytes =
        krd5::EncodeConfigurationTemplate(armDisarm, krd5::Secrets().templatePassPhrase);
    ASSERT_TRUE(bytes.has_value());
    WriteFile("arm-disarm.tpl", QByteArray(reinterpret_cast<const char*>(bytes->data()),
                                           static_cast<qsizetype>(bytes->size())));
    for (const char* firmware : {"111g", "150m"}) {
        const QString state = QStringLiteral("module-%1.txt").arg(firmware);
        QStringList args = {
            "write",     "arm-disarm.tpl", "--simulator=" + QString(firmware), "--simulator-state",
            Path(state), "--quiet"};
        const Outcome r = Krd5(args);
        ASSERT_EQ(r.exitCode, 0) << firmware << r.err;
        const bool codeSix = ReadFile(state).contains("\n12 0106");
        EXPECT_EQ(codeSix, std::string(firmware) == "150m") << firmware;
    }
}

}  // namespace

namespace {

// A configuration template whose encryption key holds "G": saving it as a recorded template
// tells the bad hex as a write would, and writes no file.
TEST_F(CliTest, SavingARecordedTemplateTellsTheValueTheSendCannotWrite) {
    const QString known = QStringLiteral(KRD5_TEST_FIXTURES_DIR "/cli/known.mpf");
    ASSERT_EQ(Krd5({"convert", known, "k.tpl", "--quiet"}).exitCode, 0);
    const QByteArray file = ReadFile("k.tpl");
    const auto keys = krd5::DecodeConfigurationTemplate(krd5::tduomenys(file.begin(), file.end()),
                                                        krd5::Secrets().templatePassPhrase);
    ASSERT_TRUE(keys.has_value());
    krd5::TemplateKeyList badKey;
    for (const auto& [key, value] : keys->entries())
        badKey.add(key, key == "EncryptionKey1" ? "12G4" : value);
    const auto bytes =
        krd5::EncodeConfigurationTemplate(badKey, krd5::Secrets().templatePassPhrase);
    ASSERT_TRUE(bytes.has_value());
    WriteFile("bad-key.tpl", QByteArray(reinterpret_cast<const char*>(bytes->data()),
                                        static_cast<qsizetype>(bytes->size())));
    const Outcome r = Krd5({"convert", "bad-key.tpl", "bad-key.mpf"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "krd5: bad-key.mpf: not saved: Ne HEX ****\n");  // a key is a secret
    EXPECT_FALSE(QFile::exists(Path("bad-key.mpf")));
}

// Language names as a UTF-8 terminal types them, in any case; the list of known names is
// printed through each language's own code page.
TEST_F(CliTest, LanguagesAreNamedAsTheTerminalShowsThem) {
    const QString known = QStringLiteral(KRD5_TEST_FIXTURES_DIR "/cli/known.mpf");
    for (const char* name : {"Lietuvių", "LIETUVIŲ", "lietuvių", "english"}) {
        const Outcome r = Krd5({"dump", known, "--language", QString::fromUtf8(name)});
        EXPECT_EQ(r.exitCode, 0) << name << r.err;
    }
    const Outcome unknown = Krd5({"dump", known, "--language", "Klingon"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("Lietuvių"), std::string::npos) << unknown.err;
    // A text printed in Lithuanian (the phrase of a failed check) is read through the
    // Lithuanian code page.
    krd5::TKalbos languages;
    ASSERT_TRUE(krd5::LoadLanguageFile(KRD5_SOURCE_DATA_DIR "/comps.txt", languages).ok);
    const krd5::tkalba* lt = nullptr;
    for (const krd5::tkalba& l : languages)
        if (l.name.rfind("Lietuvi", 0) == 0) lt = &l;
    ASSERT_NE(lt, nullptr);
    const std::string phrase92 = krd5::PhraseText(lt->phrases.at(91));
    const std::string expected =
        QString::fromStdU16String(
            krd5::AnsiToWideByTable(phrase92, krd5::CharsetToTable(lt->charset)))
            .toStdString();
    ASSERT_NE(expected, phrase92) << "the phrase needs a letter beyond ASCII";

    // The template names Lithuanian as its language (a template sets the interface language).
    ASSERT_EQ(Krd5({"convert", known, "k.tpl", "--quiet", "--language", "Lietuvių"}).exitCode, 0);
    const QByteArray file = ReadFile("k.tpl");
    const auto keys = krd5::DecodeConfigurationTemplate(krd5::tduomenys(file.begin(), file.end()),
                                                        krd5::Secrets().templatePassPhrase);
    ASSERT_TRUE(keys.has_value());
    krd5::TemplateKeyList shortPin;
    for (const auto& [key, value] : keys->entries())
        shortPin.add(key, key == "AccessPIN" ? "123" : value);
    const auto bytes =
        krd5::EncodeConfigurationTemplate(shortPin, krd5::Secrets().templatePassPhrase);
    ASSERT_TRUE(bytes.has_value());
    WriteFile("short-pin.tpl", QByteArray(reinterpret_cast<const char*>(bytes->data()),
                                          static_cast<qsizetype>(bytes->size())));
    const Outcome r = OnModule("module.txt", {"write", "short-pin.tpl", "--language", "Lietuvių"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "krd5: Settings refused by the checks: " + expected + "\n");
}

}  // namespace
