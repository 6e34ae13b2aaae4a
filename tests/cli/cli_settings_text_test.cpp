// krd5's settings as text, in this process on the virtual clock: export, import, write of a text,
// the round trip over the fixtures' templates and the refusal of bad lines.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/setting_table.h"
#include "config/template_files.h"
#include "krd5_run.h"
#include "link/secrets.h"

namespace {

using krd5::cli::test::Hex;
using krd5::cli::test::Outcome;
using krd5::cli::test::RunKrd5;

// Reads the file's bytes whole; a file that cannot be opened yields an empty string rather than an
// error, so a missing fixture shows up later as an empty text or template.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The configuration template fixtures are key lists (tabs shown as |): enciphered as saved.
krd5::tduomenys TemplateOfKeyList(const std::string& path) {
    // Each line splits at its first '=', so a value may itself hold '='; lines without one, such
    // as blank lines, are skipped.
    std::istringstream in(ReadAll(path));
    krd5::TemplateKeyList keys;
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        // The fixtures write tabs as '|' to keep them visible; each is turned back into a tab
        // before the key is added.
        for (char& c : value)
            if (c == '|') c = '\t';
        keys.add(line.substr(0, eq), value);
    }
    // The key list is enciphered with the template pass phrase from Secrets, giving the bytes a
    // saved configuration template holds.
    return *krd5::EncodeConfigurationTemplate(keys, krd5::Secrets().templatePassPhrase);
}

// Finds "name = " only right after a newline, so "apn" matches "\napn = " but not "\napn-password
// = ", and never the text's first line; the replacement runs from the name to the line's end and
// keeps both newlines. A missing name is a test failure naming it, and the text comes back
// unchanged.
std::string Replace(std::string text, const std::string& name, const std::string& value) {
    const std::size_t at = text.find("\n" + name + " = ");
    EXPECT_NE(at, std::string::npos) << name;
    if (at == std::string::npos) return text;
    const std::size_t end = text.find('\n', at + 1);
    return text.replace(at + 1, end - at - 1, name + " = " + value);
}

// The settings export writes as environment references unless given --with-secrets;
// SetSecretVariables looks only at these names.
constexpr const char* kSecrets[] = {"access-pin",   "channel1.key", "channel2.key",
                                    "apn-password", "usb-password", "magellan-pc-password",
                                    "sim-pin"};

// The environment variables of the references export writes, set to the secrets of a text
// exported with them; returns the variables set.
std::vector<std::string> SetSecretVariables(const std::string& withSecrets) {
    // Example: the line apn-password = "apnsecret" sets KRD5_APN_PASSWORD to apnsecret, the
    // variable name the export's reference uses. Only the first and last characters are dropped,
    // so escapes inside the quotes stay as written.
    std::vector<std::string> set;
    std::istringstream lines(withSecrets);
    for (std::string line; std::getline(lines, line);)
        for (const char* secret : kSecrets) {
            const std::string prefix = std::string(secret) + " = ";
            // rfind at position 0 is a starts-with test. An empty secret "" sets no variable, so
            // the referenced export is not expected to name one for it.
            if (line.rfind(prefix, 0) != 0 || line == prefix + "\"\"") continue;
            const std::string variable = krd5::config::SecretEnvironmentName(secret);
            const std::string quoted = line.substr(prefix.size());
            ::setenv(variable.c_str(), quoted.substr(1, quoted.size() - 2).c_str(), 1);
            set.push_back(variable);
        }
    return set;
}

// Each test gets a fresh temporary folder; runs use it as working directory, so relative names in
// the arguments resolve there.
class SettingsTextTest : public ::testing::Test {
  protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    void Write(const QString& name, const std::string& bytes) const {
        std::ofstream(Path(name).toStdString(), std::ios::binary) << bytes;
    }
    void Write(const QString& name, const krd5::tduomenys& bytes) const {
        Write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::string Read(const QString& name) const { return ReadAll(Path(name).toStdString()); }
    Outcome Krd5(const QStringList& args, const std::string& input = {}) const {
        return RunKrd5(args, {dir.path(), QByteArray::fromStdString(input)});
    }
    // Appends the simulator options after the caller's arguments; the state file in the folder is
    // what the run reads and writes as the module, so tests read it afterwards to see what a write
    // did.
    Outcome OnModule(const QString& state, QStringList args, const std::string& input = {}) const {
        args << "--simulator"
             << "--simulator-state" << Path(state) << "--quiet";
        return Krd5(args, input);
    }
    // The fixtures' templates, as files in the folder.
    std::vector<QString> FixtureTemplates() const {
        // The recorded template is copied as it is; the two configuration templates are built from
        // key lists. Callers use the returned names relative to the folder.
        Write("known.mpf", ReadAll(KRD5_TEST_FIXTURES_DIR "/cli/known.mpf"));
        Write("representative.tpl",
              TemplateOfKeyList(KRD5_TEST_FIXTURES_DIR "/config/representative_template.txt"));
        Write("full.tpl", TemplateOfKeyList(KRD5_TEST_FIXTURES_DIR "/summary/full_template.txt"));
        return {"known.mpf", "representative.tpl", "full.tpl"};
    }

    // Removed with its contents when the fixture is destroyed, so no file outlives a test.
    QTemporaryDir dir;
};

// Export, import into the same kind of template, export again: the same text; and the imported
// template holds the same settings as the one exported (diff finds nothing).
TEST_F(SettingsTextTest, RoundTripOfEveryFixtureTemplate) {
    for (const QString& name : FixtureTemplates()) {
        // The copy keeps the source's suffix so import writes the same kind of template: known.mpf
        // gives back.mpf, full.tpl gives back.tpl.
        const QString back = "back." + QFileInfo(name).suffix();
        const Outcome first = Krd5({"export", name, "--with-secrets"});
        ASSERT_EQ(first.exitCode, 0) << first.err;
        Write("site.txt", first.out);
        const Outcome imported = Krd5({"import", "site.txt", "-o", back, "--quiet"});
        ASSERT_EQ(imported.exitCode, 0) << name.toStdString() << ": " << imported.err;
        // The second export must match the first byte for byte, so no setting is lost or
        // reformatted by the import.
        EXPECT_EQ(Krd5({"export", back, "--with-secrets"}).out, first.out) << name.toStdString();
        const Outcome diff = Krd5({"diff", name, back, "--show-secrets"});
        // diff exits 0 when it finds no difference and 1 when it finds one, as the next test
        // checks.
        EXPECT_EQ(diff.exitCode, 0) << name.toStdString() << "\n" << diff.out;

        // Without --with-secrets the secrets are references, read back from the environment.
        const Outcome referenced = Krd5({"export", name});
        // The names come from the --with-secrets text; the export without it must write each as an
        // @env: reference and never the value in quotes.
        const std::vector<std::string> set = SetSecretVariables(first.out);
        // Every fixture holds at least one non-empty secret, otherwise the reference checks below
        // would pass without checking anything.
        EXPECT_FALSE(set.empty()) << name.toStdString();
        for (const std::string& variable : set) {
            EXPECT_NE(referenced.out.find(" = @env:" + variable + "\n"), std::string::npos)
                << variable;
            EXPECT_EQ(
                referenced.out.find(" = \"" + std::string(std::getenv(variable.c_str())) + "\"\n"),
                std::string::npos)
                << variable << " written in the clear";
        }
        Write("site.txt", referenced.out);
        // This import reads the secrets from the variables set above, so it must give back the
        // first export; the variables are unset only after it.
        ASSERT_EQ(Krd5({"import", "site.txt", "-o", back, "--quiet"}).exitCode, 0);
        EXPECT_EQ(Krd5({"export", back, "--with-secrets"}).out, first.out) << name.toStdString();
        // Unset so the next fixture and later tests start with none of these variables.
        for (const std::string& variable : set) ::unsetenv(variable.c_str());
    }
}

// One edited line changes exactly that setting in the written template, as diff sees it.
TEST_F(SettingsTextTest, ChangingOneLineChangesExactlyThatSetting) {
    // The names returned are not needed; only known.mpf is used, and this call writes it.
    FixtureTemplates();
    // The word or block that also holds the setting's bits shows the change too.
    struct Edit {
        const char* name;
        const char* value;
        const char* page;
        const char* word = nullptr;
    };
    const Edit edits[] = {
        {"apn", "\"internet.new\"", "GPRS"},
        {"apn-password", "\"new secret\"", "GPRS"},
        {"user2.phone", "\"+37060000002\"", "Users"},
        {"user1.notifications", "arming-sms,trouble-sms", "Users"},
        {"channel2.mode", "reserve", "GPRS", "connection-word"},
        {"channel1.transport", "UDP", "GPRS", "connection-word"},
        {"heartbeat-period", "300", "GPRS", "control-word"},
        {"input3.sms-text", "\"Door \\\"A\\\"\"", "Inputs"},
        {"output2.pulse-length-s", "7", "Outputs"},
        {"phone3", "\"123456\" outputs 1,4", "Outputs control"},
        {"owner-name", "\"Jonas\"", "Security"},
        {"zone17.name", "\"Hall\"", "Advanced settings"},
        {"zones-in-use", "FF01000000000000", "Advanced settings"},
        {"phrase4", "\"Žemė\"", "Phrases"},
        {"save-event-log", "no", "Alarm server", "block"},
        {"zone5", "701 0 0 0 0 0 0 954", "Zone voice indexes"},
        {"short-call-s", "5", "GSM Modem", "sms-pstn-word"},
    };
    // Every edit starts from this one export, so each written text differs from known.mpf's by
    // exactly one line.
    const std::string text = Krd5({"export", "known.mpf", "--with-secrets"}).out;
    for (const Edit& e : edits) {
        Write("edited.txt", Replace(text, e.name, e.value));
        const Outcome imported = Krd5({"import", "edited.txt", "-o", "edited.mpf", "--quiet"});
        ASSERT_EQ(imported.exitCode, 0) << e.name << ": " << imported.err;
        const Outcome diff = Krd5({"diff", "known.mpf", "edited.mpf", "--show-secrets"});
        EXPECT_EQ(diff.exitCode, 1) << e.name;
        const std::string line = "[" + std::string(e.page) + "] " + e.name + ": ";
        // Starts-with test: diff's output must begin with "[page] name: ", e.g. "[GPRS] apn: ", so
        // the edited setting is the first line reported.
        EXPECT_EQ(diff.out.rfind(line, 0), 0u) << e.name << "\n" << diff.out;
        // The new value is printed after " -> " exactly as it stands in the edited line.
        EXPECT_NE(diff.out.find(" -> " + std::string(e.value) + "\n"), std::string::npos)
            << diff.out;
        // One output line per changed setting: 1 for the edit alone, 2 when the word or block
        // holding its bits shows the change too.
        EXPECT_EQ(std::count(diff.out.begin(), diff.out.end(), '\n'), e.word ? 2 : 1) << diff.out;
        if (e.word) {
            EXPECT_NE(diff.out.find("] " + std::string(e.word) + ": "), std::string::npos);
        }
    }
}

// A text of bad lines: each one listed with its file, line and rule; nothing is written, neither
// a template nor a module.
TEST_F(SettingsTextTest, BadLinesAreListedAndNothingIsWritten) {
    const std::string bad =
        "# a site\n"
        "[GPRS]\n"
        "apn = \"internet.good\"\n"
        "colour = blue\n"                                        // 4 unknown name
        "heartbeat-period = 70000\n"                             // 5 out of range
        "channel1.key = \"00112233445566778899AABBCCDDEEGG\"\n"  // 6 bad hex
        "owner-name = \"a name much too long\"\n"                // 7 too long
        "zone1.name = \"Ω room\"\n"                              // 8 not in the code page
        "usb-password = @file:no-such-secret\n"                  // 9 missing secret file
        "apn = \"internet.again\"\n"                             // 10 duplicate
        "this line has no equals sign\n"                         // 11 no "="
        "type = \"KRD5\"\n"                                      // 12 read-only
        "sim-pin = @env:KRD5_TEST_NOT_SET\n";                    // 13 unset variable
    Write("bad.txt", bad);
    const std::vector<std::string> expected = {
        "bad.txt:4: colour: no such setting",
        "bad.txt:5: heartbeat-period: a number from 0 to 65535",
        "bad.txt:6: channel1.key: a character the module cannot store: \"G\" (U+0047) "
        "(hexadecimal digits only)",
        "bad.txt:7: owner-name: text too long for the module: at most 16 characters",
        "bad.txt:8: zone1.name: a character the module cannot store: \"Ω\" (U+03A9) (characters "
        "of the current language only)",
        "bad.txt:9: usb-password: the secret's file no-such-secret: ",
        "bad.txt:10: apn: given twice (first at bad.txt:3)",
        "bad.txt:11: this: not a \"name = value\" line",
        "bad.txt:12: type: read-only: the module's own, not a setting (leave it out or make it a "
        "comment)",
        "bad.txt:13: sim-pin: the environment variable KRD5_TEST_NOT_SET is not set",
    };
    // The same check serves import and write: exit 1, one line per refused line in text order,
    // then a summary counting all ten.
    auto check = [&](const Outcome& r, const char* what) {
        EXPECT_EQ(r.exitCode, 1) << what;
        std::istringstream lines(r.err);
        std::vector<std::string> got;
        for (std::string line; std::getline(lines, line);) got.push_back(line);
        // One more than the expected lines, for the summary at the end.
        ASSERT_EQ(got.size(), expected.size() + 1) << what << "\n" << r.err;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(got[i].substr(0, expected[i].size()), expected[i]) << what;
        EXPECT_EQ(got.back(), "krd5: bad.txt: 10 lines refused; nothing written") << what;
    };
    // A refused import must not leave a partial template behind.
    check(Krd5({"import", "bad.txt", "-o", "out.tpl"}), "import");
    EXPECT_FALSE(QFile::exists(Path("out.tpl")));

    // The state file is compared byte for byte after each refused write, showing the module was
    // not touched.
    const std::string state = "KRD5SIM 1\n01 " + Hex("untouched", 50) + "\n";
    Write("module.txt", state);
    check(OnModule("module.txt", {"write", "bad.txt"}), "write");
    EXPECT_EQ(Read("module.txt"), state);
    // With --json: standard output holds the one failure, about the text's first refused line.
    const Outcome json = OnModule("module.txt", {"write", "bad.txt", "--json"});
    EXPECT_EQ(json.exitCode, 1);
    const QJsonObject failure =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(failure.value("kind").toString(), "settings_text") << json.out;
    EXPECT_EQ(failure.value("file").toString(), "bad.txt");
    EXPECT_EQ(failure.value("line").toInt(), 4);
    EXPECT_NE(json.err.find("bad.txt:13: sim-pin: "), std::string::npos);
    EXPECT_EQ(Read("module.txt"), state);
    // A template under a text's name is no text.
    Write("template.txt", ReadAll(KRD5_TEST_FIXTURES_DIR "/cli/known.mpf"));
    // A template copied under a .txt name is refused by its content, not by its suffix.
    const Outcome binary = OnModule("module.txt", {"write", "template.txt"});
    EXPECT_EQ(binary.exitCode, 1);
    EXPECT_EQ(binary.err,
              "krd5: template.txt: not a settings text: it holds binary data (a "
              "template is named .tpl or .mpf)\n");
    // From standard input: the same lines under its name.
    const Outcome piped = Krd5({"import", "-", "-o", "out.tpl"}, "apn = internet\n");
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_EQ(piped.err.rfind("standard input:1: apn: a text in double quotes\n", 0), 0u)
        << piped.err;
}

// A site kept as text: export from the module, edit, see the change, write it; a line left out
// is the factory value, or --base's.
TEST_F(SettingsTextTest, WriteASettingsTextToTheModule) {
    Write("module.txt", "KRD5SIM 1\n01 " + Hex("internet.site", 50) + "\n");
    // The next check expects the exported apn to be internet.site, the value in the state file
    // written above.
    const Outcome exported = OnModule("module.txt", {"export", "-o", "site.txt"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const std::string site = Read("site.txt");
    EXPECT_NE(site.find("\napn = \"internet.site\"\n"), std::string::npos);
    Write("site.txt", Replace(site, "apn", "\"internet.changed\""));
    // Exporting with secrets sets the variables the @env: references in site.txt name, so the diff
    // and the write can read them.
    const std::vector<std::string> set =
        SetSecretVariables(OnModule("module.txt", {"export", "--with-secrets"}).out);
    const Outcome diff = OnModule("module.txt", {"diff", "-", "site.txt"});
    // The expected line shows the module's value as the old one and the text's as the new; only
    // apn differs.
    EXPECT_EQ(diff.out, "[GPRS] apn: \"internet.site\" -> \"internet.changed\"\n") << diff.err;
    const Outcome written = OnModule("module.txt", {"write", "site.txt"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    // After the write the module matches the text, so diff finds nothing and exits 0.
    EXPECT_EQ(OnModule("module.txt", {"diff", "-", "site.txt"}).exitCode, 0);
    for (const std::string& variable : set) ::unsetenv(variable.c_str());

    // Two lines from standard input: the rest is the factory's.
    const Outcome piped = OnModule("module.txt", {"write", "-"},
                                   "apn = \"internet.piped\"\nheartbeat-period = 120\n");
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    // "-o -" sends the read's text to standard output, where the checks search it.
    const Outcome dump = OnModule("module.txt", {"read", "-o", "-"});
    EXPECT_NE(dump.out.find("\napn = \"internet.piped\"\n"), std::string::npos);
    EXPECT_NE(dump.out.find("\nheartbeat-period = 120\n"), std::string::npos);
    EXPECT_NE(dump.out.find("\napn-user-name = \"\"\n"), std::string::npos);
    // With --base, the template's values instead.
    ASSERT_EQ(OnModule("module.txt", {"read", "-o", "base.tpl"}).exitCode, 0);
    Write("one.txt", "owner-name = \"Base\"\n");
    ASSERT_EQ(Krd5({"import", "one.txt", "--base", "base.tpl", "-o", "based.tpl", "-q"}).exitCode,
              0);
    const Outcome based = Krd5({"diff", "base.tpl", "based.tpl"});
    EXPECT_EQ(based.out, "[Security] owner-name: \"\" -> \"Base\"\n");
}

TEST_F(SettingsTextTest, ExportWithSecretsIsForItsOwnerOnly) {
    FixtureTemplates();
    ASSERT_EQ(Krd5({"export", "known.mpf", "--with-secrets", "-o", "secret.txt", "-q"}).exitCode,
              0);
    ASSERT_EQ(Krd5({"export", "known.mpf", "-o", "plain.txt", "-q"}).exitCode, 0);
    // Value-initialised so the check reads zeroes if stat fails before filling it.
    struct stat st {};
    ASSERT_EQ(::stat(Path("secret.txt").toLocal8Bit().constData(), &st), 0);
    // No group or other permission bits: a text with secrets in the clear can be read only by its
    // owner.
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_NE(Read("secret.txt").find("apn-password = \"apnsecret\""), std::string::npos);
    // Without --with-secrets the secret is written as a reference to its variable, not its value.
    EXPECT_NE(Read("plain.txt").find("apn-password = @env:KRD5_APN_PASSWORD"), std::string::npos);
    // Into a folder that does not exist: refused, nothing made.
    const Outcome r = Krd5({"export", "known.mpf", "-o", "nowhere/site.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("nowhere/site.txt: "), std::string::npos) << r.err;
}

TEST_F(SettingsTextTest, UsageErrors) {
    struct Case {
        QStringList args;
        const char* error;
    };
    // Usage errors exit 2, apart from the 1 of refused input; each expected message is matched as
    // a part of standard error.
    const Case cases[] = {
        {{"import", "site.txt"}, "import needs -o FILE"},
        {{"import", "site.txt", "-o", "-"}, "import needs -o FILE"},
        {{"import", "site.txt", "-o", "x.txt"}, ".mpf (recorded) or .tpl"},
        {{"import", "site.txt", "-o", "x.tpl", "--simulator"}, "talks to no module"},
        {{"export", "a.mpf", "b.mpf"}, "export takes 1 file argument, 2 given"},
        {{"dump", "a.mpf", "--with-secrets"}, "--with-secrets is an option of export"},
        {{"dump", "a.mpf", "--base", "b.tpl"}, "--base is an option of import and write"},
        {{"write", "-", "--password", "-", "--simulator"}, "both want standard input"},
    };
    for (const Case& c : cases) {
        const Outcome r = Krd5(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.args.join(' ').toStdString() << "\n"
                                                          << r.err;
    }
    FixtureTemplates();
    Write("site.txt", "apn = \"a\"\n");
    // --base given a settings text rather than a template is a usage error too.
    const Outcome base = Krd5({"import", "site.txt", "--base", "site.txt", "-o", "x.tpl"});
    EXPECT_EQ(base.exitCode, 2);
    EXPECT_NE(base.err.find("--base takes a template"), std::string::npos) << base.err;
}

// The language line names the code page the texts are stored in, as a template's Language
// line does.
TEST_F(SettingsTextTest, TheLanguageLineChoosesTheCodePageOfTheTexts) {
    FixtureTemplates();
    const std::string text = Krd5({"export", "known.mpf", "--with-secrets"}).out;
    // The language line comes just before the [Module] section, and English is what this export
    // writes without --language.
    EXPECT_NE(text.find("\nlanguage = \"English\"\n\n[Module]\n"), std::string::npos) << text;
    const std::string lithuanian =
        Krd5({"export", "known.mpf", "--with-secrets", "--language", "Lietuvių"}).out;
    EXPECT_NE(lithuanian.find("\nlanguage = \"Lietuvių\"\n"), std::string::npos);
    Write("lt.txt", Replace(lithuanian, "owner-name", "\"Šarūnas\""));
    ASSERT_EQ(Krd5({"import", "lt.txt", "-o", "lt.tpl", "-q"}).exitCode, 0);
    EXPECT_NE(Krd5({"dump", "lt.tpl"}).out.find("\nowner-name = \"Šarūnas\"\n"), std::string::npos);
    // A configuration template keeps its language; "ū" has no byte in the English code page.
    Write("en.txt", Replace(Read("lt.txt"), "language", "\"english\""));
    const Outcome english = Krd5({"import", "en.txt", "-o", "en.mpf"});
    EXPECT_EQ(english.exitCode, 1);
    EXPECT_NE(english.err.find(": owner-name: a character the module cannot store: \"ū\""),
              std::string::npos)
        << english.err;
    Write("xx.txt", Replace(text, "language", "\"Klingon\""));
    const Outcome unknown = Krd5({"import", "xx.txt", "-o", "xx.mpf"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.err.rfind("xx.txt:7: language: a language of the language file in quotes "
                                "(known: English, Lietuvių)\n",
                                0),
              0u)
        << unknown.err;
    // The refused import writes nothing.
    EXPECT_FALSE(QFile::exists(Path("xx.mpf")));
}

// A line the kind of template cannot keep is told, not dropped in silence.
TEST_F(SettingsTextTest, ImportTellsWhatTheTemplateDoesNotKeep) {
    Write("site.txt", "usb-password = \"pass\"\nowner-name = \"Owner\"\n");
    // A .mpf keeps no usb-password: the import succeeds with exit 0 but names the dropped setting
    // on standard error, even with -q.
    const Outcome recorded = Krd5({"import", "site.txt", "-o", "site.mpf", "-q"});
    EXPECT_EQ(recorded.exitCode, 0);
    EXPECT_EQ(recorded.err, "krd5: site.mpf: this kind of template does not keep: usb-password\n");
    const Outcome configuration = Krd5({"import", "site.txt", "-o", "site.tpl", "-q"});
    EXPECT_EQ(configuration.exitCode, 0);
    // A .tpl keeps both settings, so nothing is told.
    EXPECT_EQ(configuration.err, "");
}

}  // namespace
