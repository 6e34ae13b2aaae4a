// krd5 --json: what every command prints for a script, read back with a JSON parser; standard
// output holds JSON and nothing else, failures included. In process, on the virtual clock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/json_output.h"
#include "krd5_run.h"
#include "sim/module_simulator.h"

namespace {

using krd5::cli::test::Hex;
using krd5::cli::test::Krd5Folder;
using krd5::cli::test::Outcome;
using krd5::cli::test::RunKrd5;

// Builds a simulated module's state text: the "KRD5SIM 1" header, then one record per line as a
// two-digit code and a hex field made by Hex with a fixed width. The seeded values are the ones
// the tests look for later: APN "internet.test", APN user and password "apnsecret", channel 1 at
// port 5000 and user 1's phone. The extra text is appended unchanged after the last seeded record,
// so a caller can add records such as the password ones.
std::string SeededState(const std::string& extra = {}) {
    return "KRD5SIM 1\n00 " + Hex("10.0.0.1:5000", 50) + "\n01 " + Hex("internet.test", 50) +
           "\n02 " + Hex("apnuser", 32) + "\n03 " + Hex("apnsecret", 32) + "\n0B " +
           Hex("+37060000001", 15, std::string("\x00\x41", 2)) + "\n" + extra;
}

// A module that asks for its USB password "secret" on connect.
std::string PasswordState() {
    // The seeded module plus records 07 (the password text) and 0A. The lock.txt case below uses
    // the same 07 record with another 0A value, and that module is expected to fail as "locked"
    // rather than ask for a password.
    return SeededState("07 " + Hex("secret", 16) + "\n0A 00025829\n");
}

// Every line of standard output parsed as a JSON object; a line that is not one fails the test.
std::vector<QJsonObject> JsonLines(const std::string& out) {
    // Each piece between newlines is parsed on its own, so "{...}\n{...}\n" gives two objects. A
    // line that is not an object still adds an empty object, so the count stays aligned with the
    // output's lines. Empty output gives an empty vector.
    std::vector<QJsonObject> objects;
    // The output must end in a newline. Because of that the loop below stops at out.size() after
    // the last line and never parses an empty final piece.
    EXPECT_TRUE(out.empty() || out.back() == '\n') << out;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        // Output without a final newline still yields its last line; the check above has already
        // reported it.
        if (end == std::string::npos) end = out.size();
        const QByteArray line = QByteArray::fromStdString(out.substr(start, end - start));
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError)
            << error.errorString().toStdString() << ": " << line.toStdString();
        EXPECT_TRUE(doc.isObject()) << line.toStdString();
        objects.push_back(doc.object());
        // Steps past the newline. An empty line in the middle is parsed as an empty document and
        // fails the parse check.
        start = end + 1;
    }
    return objects;
}

// Standard output as the one JSON document a command prints.
QJsonObject Document(const Outcome& r) {
    // Any number of lines other than one fails here.
    const std::vector<QJsonObject> lines = JsonLines(r.out);
    EXPECT_EQ(lines.size(), 1u) << "one document on standard output:\n" << r.out << r.err;
    // On empty output an empty object is returned, so the callers' field checks fail with a
    // message instead of reading past the end.
    return lines.empty() ? QJsonObject() : lines.front();
}

// A value that is not an array converts to an empty array and so gives an empty list.
QStringList Strings(const QJsonValue& array) {
    QStringList out;
    for (const QJsonValue& v : array.toArray()) out << v.toString();
    return out;
}

// Runs krd5 in process, inside the fixture's temporary folder, with the Path, WriteFile and
// ReadFile helpers of Krd5Folder.
class CliJsonTest : public Krd5Folder {
  protected:
    // English is added only when the caller gave no --language. Messages matched below are
    // English, and the Klingon case keeps its own language so that its usage error can happen.
    Outcome Krd5(QStringList args) const {
        if (!args.contains("--language"))
            args << QStringLiteral("--language") << QStringLiteral("English");
        return RunKrd5(args, {dir.path(), {}});
    }
    Outcome OnModule(const QString& state, QStringList args) const {
        // The simulator options go after the caller's arguments. The failure cases rely on this
        // when they put --json first.
        args << QStringLiteral("--simulator") << QStringLiteral("--simulator-state") << Path(state)
             << QStringLiteral("--quiet");
        return Krd5(args);
    }
    // A recorded template of the seeded module.
    void MakeTemplate(const QString& name) const {
        // seed.txt is written again on every call, so each template comes from the same seeded
        // state.
        WriteFile("seed.txt", QByteArray::fromStdString(SeededState()));
        ASSERT_EQ(OnModule("seed.txt", {"read", "-o", name}).exitCode, 0);
    }
};

TEST_F(CliJsonTest, InfoTellsTheModuleFactsTyped) {
    // The firmware given in the option's value is reported split: 111 as a number, "h" as a text,
    // and "111h" whole.
    const Outcome r = Krd5({"info", "--simulator=111h", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject o = Document(r);
    EXPECT_EQ(o["serial"].toString(), "KRD5000123");
    EXPECT_TRUE(o["firmware_version"].isDouble());
    EXPECT_EQ(o["firmware_version"].toInt(), 111);
    EXPECT_EQ(o["firmware_letter"].toString(), "h");
    EXPECT_EQ(o["firmware"].toString(), "111h");
    EXPECT_TRUE(o["password_required"].isBool());
    EXPECT_FALSE(o["password_required"].toBool());
    // The default of true makes a missing key fail the check instead of passing it.
    EXPECT_FALSE(o["gprs_locked"].toBool(true));
    // Only error objects carry "kind", so its absence shows the command succeeded.
    EXPECT_FALSE(o.contains("kind")) << "no error";

    // The same fact on a module that asks for its password; the right one is given, so info
    // succeeds and reports true.
    WriteFile("pw.txt", QByteArray::fromStdString(PasswordState()));
    const QJsonObject asked =
        Document(OnModule("pw.txt", {"info", "--json", "--password", "secret"}));
    EXPECT_TRUE(asked["password_required"].toBool());
}

// The text a typed value comes from, as the dump prints it.
TEST(JsonValue, DumpValuesAreTypedAsTheyArePrinted) {
    struct Case {
        std::string shown;
        QJsonValue value;
    };
    // Each case pairs a value as the text dump prints it with the JSON value it must become. Only
    // a whole quoted text loses its quotes and escapes, yes and no become booleans, and plain
    // decimals become numbers ("0.80" gives 0.8). Anything else, such as "0x00025829" or "150m",
    // stays the printed text.
    const std::vector<Case> cases = {
        {"\"internet.test\"", QString("internet.test")},
        {"\"\"", QString("")},
        {"\"say \\\"hi\\\" \\\\ now\"", QString("say \"hi\" \\ now")},
        {"\"a\\x01b\"", QString("a\x01"
                                "b")},
        {"\"Šarūnas\"", QString::fromUtf8("Šarūnas")},
        {"yes", true},
        {"no", false},
        {"600", 600},
        {"-5", -5},
        {"0", 0},
        {"0.80", 0.8},
        {"0x00025829", QString("0x00025829")},
        {"150m", QString("150m")},
        {"none", QString("none")},
        {"not used", QString("not used")},
        {"arming-sms,alarm-sms", QString("arming-sms,alarm-sms")},
        {"0 0 0 0", QString("0 0 0 0")},
        // A text followed by more words is one compound value, as printed.
        {"\"+370\" outputs 1,2", QString("\"+370\" outputs 1,2")},
        {"1130 \"Burglary\"", QString("1130 \"Burglary\"")},
        {"\"unclosed", QString("\"unclosed")},
        // Beyond what a double holds exactly: the digits as a text.
        {"1234567890123456", QString("1234567890123456")},
    };
    for (const Case& c : cases) {
        // Value gets the printed text exactly as the dump shows it, quotes and escapes included.
        const QJsonValue v = krd5::cli::json::Value(c.shown);
        EXPECT_EQ(v, c.value) << c.shown;
        // The type is compared as well, so that a number and a text cannot pass as the same value.
        EXPECT_EQ(v.type(), c.value.type()) << c.shown;
    }
    // Bytes that are no UTF-8 are shown as the terminal shows them.
    EXPECT_EQ(krd5::cli::json::Text("a\xFF"), QString("a\\xFF"));
}

// The dump's document has every line of the text dump, under the same name, typed; secrets
// masked unless --show-secrets.
TEST_F(CliJsonTest, DumpHasEverySettingOfTheTextDumpByName) {
    // A recorded template kept with the tests, dumped once as text and once as JSON so the two can
    // be compared.
    const QString known = QStringLiteral(KRD5_TEST_FIXTURES_DIR "/cli/known.mpf");
    const Outcome text = Krd5({"dump", known});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const Outcome r = Krd5({"dump", known, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject o = Document(r);
    EXPECT_EQ(o["file"].toString(), known);
    EXPECT_EQ(o["template_kind"].toString(), "recorded");
    const QJsonObject settings = o["settings"].toObject();
    EXPECT_EQ(settings["apn"].toString(), "internet.test");
    EXPECT_EQ(settings["user1.phone"].toString(), "+37060000001");
    EXPECT_EQ(settings["user1.notifications"].toString(), "arming-sms,alarm-sms");
    // Secrets are replaced by eight stars unless --show-secrets is given, as the end of this test
    // shows.
    EXPECT_EQ(settings["apn-password"].toString(), "********");
    EXPECT_TRUE(settings["heartbeat"].isBool());
    EXPECT_TRUE(settings["heartbeat-period"].isDouble());
    // The firmware setting stays a text although it starts with digits.
    EXPECT_TRUE(settings["firmware"].isString()) << "a version, not a number";
    // "secrets" names the settings that are masked. "apn" is no secret, so it must be absent.
    EXPECT_TRUE(Strings(o["secrets"]).contains("apn-password"));
    EXPECT_TRUE(Strings(o["secrets"]).contains("usb-password"));
    EXPECT_FALSE(Strings(o["secrets"]).contains("apn"));

    // Line by line against the text: the same names in the same pages and order, each value
    // the text's (a quoted text without its quotes, yes/no a boolean).
    std::vector<std::pair<QString, QString>> lines;  // page, name
    QString page;
    int compared = 0;
    // Walks the text dump: a "[Page]" line sets the current page, and every other line has the
    // form "name = value".
    for (const QString& line : QString::fromStdString(text.out).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith('[')) {
            // Drops the brackets, so "[GPRS]" gives "GPRS".
            page = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(" = ");
        // Every non-page line must have a name before " = ", or the pairing below would be
        // meaningless.
        ASSERT_GT(eq, 0) << line.toStdString();
        const QString name = line.left(eq), value = line.mid(eq + 3);
        lines.emplace_back(page, name);
        // Each name of the text must be a key of the JSON settings.
        ASSERT_TRUE(settings.contains(name)) << name.toStdString();
        const QJsonValue v = settings[name];
        // yes and no must have become booleans of the same sense.
        if (value == "yes" || value == "no") {
            EXPECT_EQ(v, QJsonValue(value == "yes")) << name.toStdString();
            ++compared;
        } else if (value.startsWith('"') && value.endsWith('"') && value.count('"') == 2 &&
                   !value.contains('\\')) {
            EXPECT_EQ(v.toString(), value.mid(1, value.size() - 2)) << name.toStdString();
            ++compared;
        }
    }
    // Guards against a comparison that matched next to nothing, for example if the text format
    // changed.
    EXPECT_GT(compared, 100);
    // Every text name is already known to be a key, so equal counts also rule out extra JSON keys
    // and names that repeat in the text.
    EXPECT_EQ(static_cast<std::size_t>(settings.size()), lines.size()) << "one name a setting";
    // Rebuilds (page, name) pairs from the "pages" array. Equality with the text's pairs proves
    // the same pages, in the same order, each with the same settings.
    std::vector<std::pair<QString, QString>> pages;
    for (const QJsonValue& p : o["pages"].toArray())
        for (const QString& name : Strings(p.toObject()["settings"]))
            pages.emplace_back(p.toObject()["name"].toString(), name);
    EXPECT_EQ(pages, lines);

    // With --show-secrets the real seeded APN password appears.
    const QJsonObject shown = Document(Krd5({"dump", known, "--json", "--show-secrets"}));
    EXPECT_EQ(shown["settings"].toObject()["apn-password"].toString(), "apnsecret");
}

// read -o - prints the dump's document of the module; read -o FILE what it saved.
TEST_F(CliJsonTest, ReadPrintsTheModulesSettingsOrWhatItSaved) {
    WriteFile("m.txt", QByteArray::fromStdString(SeededState()));
    // "-o -" writes nothing to disk and prints the dump document of the connected module, with its
    // serial.
    const Outcome r = OnModule("m.txt", {"read", "-o", "-", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject o = Document(r);
    EXPECT_EQ(o["serial"].toString(), "KRD5000123");
    EXPECT_EQ(o["firmware"].toString(), "150m");
    EXPECT_EQ(o["settings"].toObject()["apn"].toString(), "internet.test");
    EXPECT_EQ(o["settings"].toObject()["channel1.port"].toString(), "5000");
    EXPECT_EQ(o["settings"].toObject()["apn-password"].toString(), "********");

    // The extension chooses the kind of template saved: .mpf gives "recorded" and .tpl gives
    // "configuration". The document then reports the path instead of the settings.
    for (const char* name : {"m.tpl", "m.mpf"}) {
        const Outcome saved = OnModule("m.txt", {"read", "-o", Path(name), "--json"});
        ASSERT_EQ(saved.exitCode, 0) << saved.err;
        const QJsonObject s = Document(saved);
        EXPECT_EQ(s["serial"].toString(), "KRD5000123");
        EXPECT_EQ(s["saved"].toString(), Path(name));
        EXPECT_EQ(s["template_kind"].toString(),
                  std::string(name).ends_with(".mpf") ? "recorded" : "configuration");
        EXPECT_TRUE(QFile::exists(Path(name)));
    }
}

TEST_F(CliJsonTest, DiffListsEveryDifferenceWithBothValues) {
    // a.mpf holds the seeded settings, and other.txt is a module with another APN and APN
    // password.
    MakeTemplate("a.mpf");
    WriteFile("other.txt", QByteArray::fromStdString("KRD5SIM 1\n01 " + Hex("other.apn", 50) +
                                                     "\n03 " + Hex("othersecret", 32) + "\n"));
    // "-" as the second side stands for the connected module, so "b" is "-" and the module's
    // serial is included.
    const Outcome r = OnModule("other.txt", {"diff", "a.mpf", "-", "--json"});
    // Exit code 1 means differences were found; the identical pair below gives 0.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const QJsonObject o = Document(r);
    EXPECT_EQ(o["a"].toString(), "a.mpf");
    EXPECT_EQ(o["b"].toString(), "-");
    EXPECT_EQ(o["serial"].toString(), "KRD5000123");
    const QJsonArray differences = o["differences"].toArray();
    // count must agree with the length of the list.
    EXPECT_EQ(o["count"].toInt(), differences.size());
    EXPECT_TRUE(differences.contains(QJsonObject{{"page", "GPRS"},
                                                 {"key", "apn"},
                                                 {"a", "internet.test"},
                                                 {"b", "other.apn"},
                                                 {"secret", false}}))
        << r.out;
    // Two secrets that differ are both masked; the entry says it is a secret.
    EXPECT_TRUE(differences.contains(QJsonObject{{"page", "GPRS"},
                                                 {"key", "apn-password"},
                                                 {"a", "********"},
                                                 {"b", "********"},
                                                 {"secret", true}}))
        << r.out;
    // The other module's password must not leak anywhere in the output, masked entries included.
    EXPECT_EQ(r.out.find("othersecret"), std::string::npos);

    // Both sides are files, so no module is connected and no serial is printed.
    const Outcome same = Krd5({"diff", "a.mpf", "a.mpf", "--json"});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    const QJsonObject none = Document(same);
    // The default of -1 makes a missing count fail instead of reading as 0.
    EXPECT_EQ(none["count"].toInt(-1), 0);
    EXPECT_TRUE(none["differences"].toArray().isEmpty());
    EXPECT_FALSE(none.contains("serial")) << "no module took part";
}

// A setting only one side has is null on the other; a masked pair keeps no "(differs)" mark.
TEST(JsonValue, DifferencesOfOneSideAreNull) {
    // Each input is page, key, the a text, the b text and whether the setting is secret, as the
    // text diff prints them. "(none)" stands for a side that lacks the setting.
    const QJsonArray d = krd5::cli::json::Differences(
        {{"GPRS", "apn", "\"x\"", "(none)", false},
         {"Security", "usb-password", "\"********\"", "\"********\" (differs)", true}});
    ASSERT_EQ(d.size(), 2);
    // The quoted "x" loses its quotes, and the "(none)" side becomes JSON null.
    EXPECT_EQ(d[0].toObject()["a"].toString(), "x");
    EXPECT_TRUE(d[0].toObject()["b"].isNull());
    // The " (differs)" mark on the masked side is dropped, leaving only the stars.
    EXPECT_EQ(d[1].toObject()["b"].toString(), "********");
    EXPECT_TRUE(d[1].toObject()["secret"].toBool());
}

// What a failure carries besides its line: its kind (by default from the exit code), the
// records that read back differently, the help of a usage error.
TEST(JsonValue, AFailureCarriesItsKindAndWhatItIsAbout) {
    // Clears the module serial remembered by earlier runs in this process. The first expected
    // object has no "serial", and a serial left over from an earlier test would end up in it.
    krd5::cli::ForgetModuleSerial();
    krd5::cli::CliError verification(
        "Verification failed: 2 of 412 written records read back "
        "differently");
    // The records that read back differently go into the "differed" array in this order.
    verification.differed = {"APN", "user 1 phone"};
    // As sets the kind. The second argument names the command, and it is used for the help text of
    // usage errors.
    const QJsonObject v = krd5::cli::json::Error(verification.As("verification_failed"), "write");
    EXPECT_EQ(v, (QJsonObject{{"type", "error"},
                              {"kind", "verification_failed"},
                              {"message", QString::fromStdString(verification.what())},
                              {"differed", QJsonArray{"APN", "user 1 phone"}}}));
    // Without As, the kind comes from the exit code. A plain error is "failure", and only usage
    // errors carry help.
    const QJsonObject plain = krd5::cli::json::Error(krd5::cli::CliError("it broke"), "write");
    EXPECT_EQ(plain["kind"].toString(), "failure");
    EXPECT_FALSE(plain.contains("help"));
    // kExitUsage gives the kind "usage" and a help line built from the command name: "write" gives
    // "krd5 write --help".
    const QJsonObject usage =
        krd5::cli::json::Error(krd5::cli::CliError("bad", krd5::cli::kExitUsage), "write");
    EXPECT_EQ(usage["kind"].toString(), "usage");
    EXPECT_EQ(usage["help"].toString(), "krd5 write --help");
    const QJsonObject line =
        krd5::cli::json::Error(krd5::cli::CliError("x").As("log_file").About("a.gsl", 7), "log");
    EXPECT_EQ(line["file"].toString(), "a.gsl");
    EXPECT_EQ(line["line"].toInt(), 7);
}

// write --dry-run --json: the changes and the number of requests; the module's state is left
// byte for byte. The write itself then sends that many requests and is verified.
TEST_F(CliJsonTest, DryRunAndWriteTellTheRequests) {
    // The template holds the seeded settings, while the module holds only another APN, so many
    // settings differ.
    MakeTemplate("a.mpf");
    const QByteArray other =
        QByteArray::fromStdString("KRD5SIM 1\n01 " + Hex("other.apn", 50) + "\n");
    WriteFile("other.txt", other);
    const Outcome dry = OnModule("other.txt", {"write", "a.mpf", "--dry-run", "--json"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    // A dry run must leave the simulator's state file byte for byte as it was.
    EXPECT_EQ(ReadFile("other.txt"), other);
    const QJsonObject d = Document(dry);
    EXPECT_EQ(d["serial"].toString(), "KRD5000123");
    EXPECT_TRUE(d["dry_run"].toBool());
    // Kept so the real write below can be checked to send exactly as many requests.
    const int requests = d["requests"].toInt();
    EXPECT_GT(requests, 100);
    const QJsonArray changes = d["differences"].toArray();
    EXPECT_EQ(d["count"].toInt(), changes.size());
    // Here a is the module's current value and b is the template's value, the order of diff with
    // "-" first, as the comparison that follows confirms.
    EXPECT_TRUE(changes.contains(QJsonObject{{"page", "GPRS"},
                                             {"key", "apn"},
                                             {"a", "other.apn"},
                                             {"b", "internet.test"},
                                             {"secret", false}}))
        << dry.out;
    // The same list diff prints between the module and the template.
    EXPECT_EQ(
        changes,
        Document(OnModule("other.txt", {"diff", "-", "a.mpf", "--json"}))["differences"].toArray());

    // The real write on the same module is verified by reading back, and it reports the records
    // written.
    const Outcome write = OnModule("other.txt", {"write", "a.mpf", "--json"});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    const QJsonObject w = Document(write);
    EXPECT_EQ(w["serial"].toString(), "KRD5000123");
    EXPECT_TRUE(w["verified"].toBool());
    EXPECT_EQ(w["requests"].toInt(), requests);
    EXPECT_GT(w["records"].toInt(), 300);
    // After the write, a second dry run finds nothing to change. The default of -1 makes a missing
    // count fail.
    EXPECT_EQ(
        Document(OnModule("other.txt", {"write", "a.mpf", "--dry-run", "--json"}))["count"].toInt(
            -1),
        0);
}

// write --each --json: a line per module as it is done, then the summary; a module that asks
// for a password nobody gave fails alone, without a prompt.
TEST_F(CliJsonTest, ProvisioningPrintsALinePerModuleAndASummary) {
    MakeTemplate("t.mpf");
    // The run settings, with a callback that sees each simulated module before krd5 talks to it.
    krd5::cli::test::RunIn in{dir.path(), {}};
    // The callback runs once per module, so only the module with serial KRD5SIM002 is given the
    // password "station2" and asks for it. The other two ask for none.
    in.onSimulatedModule = [](krd5::sim::ModuleSimulator& m) {
        // The simulator is plugged in again for every module: each gets its own knobs.
        const bool asks = m.deviceInfo().serialNumber == "KRD5SIM002";
        if (asks) m.setPassword("station2");
        // The flag is set on every module, false for the others, so none keeps an earlier module's
        // setting.
        m.setPasswordOnConnect(asks);
    };
    // Three simulated modules are provisioned one after another with the same template, and no
    // password is given.
    const Outcome r = RunKrd5({"write", "t.mpf", "--each", "--simulator", "--simulator-modules",
                               "3", "--quiet", "--json", "--language", "English"},
                              in);
    // One failed module makes the whole run end with code 1.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::vector<QJsonObject> lines = JsonLines(r.out);
    // One line per module in serial order, then the summary: 3 + 1 = 4 lines.
    ASSERT_EQ(lines.size(), 4u) << r.out;
    // The SHA-256 of the template file as lowercase hex, expected in every module line and in the
    // summary.
    const std::string sha = QCryptographicHash::hash(ReadFile("t.mpf"), QCryptographicHash::Sha256)
                                .toHex()
                                .toStdString();
    for (int i = 0; i < 3; ++i) {
        const QJsonObject& m = lines[static_cast<std::size_t>(i)];
        EXPECT_EQ(m["type"].toString(), "module");
        // Serials run KRD5SIM001 to KRD5SIM003 in the order the modules are done.
        EXPECT_EQ(m["serial"].toString(), QString("KRD5SIM00%1").arg(i + 1));
        EXPECT_EQ(m["station"].toString(), "simulator");
        EXPECT_EQ(m["firmware"].toString(), "150m");
        EXPECT_EQ(m["template"].toString(), "t.mpf");
        EXPECT_EQ(m["template_sha256"].toString().toStdString(), sha);
        EXPECT_FALSE(m["time"].toString().isEmpty());
        EXPECT_TRUE(m["differed"].isArray());
    }
    EXPECT_TRUE(lines[0]["verified"].toBool());
    EXPECT_GT(lines[0]["records"].toInt(), 300);
    EXPECT_FALSE(lines[0].contains("error"));
    // The default of true makes a missing "verified" fail instead of passing.
    EXPECT_FALSE(lines[1]["verified"].toBool(true));
    EXPECT_EQ(lines[1]["error"].toObject()["kind"].toString(), "password_required");
    // The message of the module left out tells how to give the password without a prompt.
    EXPECT_NE(lines[1]["error"].toObject()["message"].toString().indexOf("--password-file FILE"),
              -1);
    EXPECT_TRUE(lines[2]["verified"].toBool());
    const QJsonObject& summary = lines[3];
    EXPECT_EQ(summary["type"].toString(), "summary");
    EXPECT_EQ(summary["modules"].toInt(), 3);
    EXPECT_EQ(summary["verified"].toInt(), 2);
    EXPECT_EQ(summary["failed"].toInt(), 1);
    EXPECT_EQ(summary["template_sha256"].toString().toStdString(), sha);
}

// Path of a decoder test log in the fixtures folder.
QString LogFixture(const char* name) {
    return QStringLiteral(KRD5_TEST_FIXTURES_DIR "/logs/") + QString::fromLatin1(name);
}

// log decode --json: a row a line with its file and box, a file's failure in the stream where
// it happened, the summary last.
TEST_F(CliJsonTest, LogDecodePrintsARowALine) {
    const QString good = LogFixture("records_comm.gsl"), bad = LogFixture("bad_line_comm.gsl"),
                  missing = LogFixture("no_such_comm.gsl");
    // The files are decoded in argument order, so their rows and failures appear in that order.
    const Outcome r = Krd5({"log", "decode", bad, missing, good, "--json"});
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<QJsonObject> lines = JsonLines(r.out);
    // bad_line_comm.gsl: two rows, then its line 3 is no record.
    ASSERT_EQ(lines.size(), 2u + 1 + 1 + 6 + 1) << r.out;
    // The "type" field marks an ordinary row.
    EXPECT_EQ(lines[0], (QJsonObject{{"type", "row"},
                                     {"file", bad},
                                     {"time", "2026-01-05 07:04:09"},
                                     {"entry", "INPUT EVENT"},
                                     {"data", "Input violated 1"},
                                     {"box", "io"}}));
    EXPECT_EQ(lines[2]["type"].toString(), "error");
    EXPECT_EQ(lines[2]["kind"].toString(), "log_file");
    EXPECT_EQ(lines[2]["file"].toString(), bad);
    EXPECT_EQ(lines[2]["line"].toInt(), 3);
    // A file that cannot be opened has no line to name, so there is no "line" key.
    EXPECT_EQ(lines[3]["kind"].toString(), "log_file");
    EXPECT_EQ(lines[3]["file"].toString(), missing);
    EXPECT_FALSE(lines[3].contains("line"));
    EXPECT_NE(lines[3]["message"].toString().indexOf("no such file"), -1);
    std::vector<QString> entries;
    for (std::size_t i = 4; i < 10; ++i) {
        EXPECT_EQ(lines[i]["file"].toString(), good);
        entries.push_back(lines[i]["entry"].toString());
    }
    EXPECT_EQ(entries, (std::vector<QString>{"INPUT EVENT", "PSTN IN", "SMS IN NR", "SMS IN TEXT",
                                             "TECH INFO", "OUTPUT EVENT"}));
    EXPECT_EQ(lines[5]["box"].toString(), "pstn");
    EXPECT_TRUE(lines[7]["box"].isNull()) << "an SMS IN TEXT row is in no box";
    // Three files, two of them failed, and 8 rows: 2 from bad and 6 from good.
    EXPECT_EQ(lines.back(),
              (QJsonObject{{"type", "summary"}, {"files", 3}, {"failed_files", 2}, {"rows", 8}}));
}

TEST_F(CliJsonTest, LogFetchPrintsTheModulesRecords) {
    // Fetches the log kept by the simulated module instead of reading files.
    const Outcome r = Krd5({"log", "fetch", "--simulator", "--quiet", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<QJsonObject> lines = JsonLines(r.out);
    // Four rows and the summary.
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[1]["entry"].toString(), "INPUT EVENT");
    EXPECT_EQ(lines[1]["data"].toString(), "Input violated 1");
    // Rows from a module come from no file, so there is no "file" key.
    EXPECT_FALSE(lines[1].contains("file"));
    EXPECT_EQ(lines[4]["type"].toString(), "summary");
    EXPECT_EQ(lines[4]["rows"].toInt(), 4);
}

// A failure is one JSON object on standard output with its kind, its message and what it is
// about, the exit code as without --json.
TEST_F(CliJsonTest, FailuresAreOneJsonObject) {
    MakeTemplate("good.mpf");
    // Flips bits of one byte of a good recorded template. An XOR with a non-zero value always
    // changes the byte, so the template must be reported as damaged.
    QByteArray flipped = ReadFile("good.mpf");
    flipped[40] = static_cast<char>(flipped[40] ^ 0x5A);
    WriteFile("flipped.mpf", flipped);
    WriteFile("pw.txt", QByteArray::fromStdString(PasswordState()));
    // The password module of PasswordState with another 0A value; reading from it must fail as
    // "locked".
    WriteFile("lock.txt", QByteArray::fromStdString(
                              SeededState("07 " + Hex("secret", 16) + "\n0A 02025828\n")));
    // An ordinary seeded module, used as the target of a write of the damaged template.
    WriteFile("fresh.txt", QByteArray::fromStdString(SeededState()));
    struct Case {
        QString state;  // the simulated module's state file; empty: no module
        QStringList args;
        int exitCode;
        QString kind;
        QString inMessage;
        QString file;    // "file" of the error, when it names one
        QString serial;  // "serial" of the error, when a module was connected
    };
    const std::vector<Case> cases = {
        {"pw.txt",
         {"info", "--password", "wrong"},
         1,
         "wrong_password",
         "Wrong USB password",
         "",
         "KRD5000123"},
        {"pw.txt",
         {"read", "-o", "-"},
         1,
         "password_required",
         "--password TEXT, --password - or --password-file FILE",
         "",
         "KRD5000123"},
        {"pw.txt",
         {"info", "--password-file", "missing.txt"},
         1,
         "file",
         "missing.txt",
         "missing.txt",
         ""},
        {"lock.txt", {"read", "-o", "x.mpf"}, 1, "locked", "locked", "", "KRD5000123"},
        {"fresh.txt",
         {"write", "flipped.mpf"},
         1,
         "damaged_template",
         "flipped.mpf",
         "flipped.mpf",
         ""},
        {"", {"dump", "flipped.mpf"}, 1, "damaged_template", "damaged", "flipped.mpf", ""},
        {"", {"dump", "missing.mpf"}, 1, "file", "no such file", "missing.mpf", ""},
        {"", {"write"}, 2, "usage", "write takes 1 file argument", "", ""},
        {"", {"info", "--bogus"}, 2, "usage", "unknown option --bogus", "", ""},
        {"", {"write", "a.mpf", "--stations", "99"}, 2, "usage", "from 1 to 16", "", ""},
        {"", {"convert", "a.mpf", "b.tpl"}, 2, "usage", "--json is an option of", "", ""},
        {"",
         {"info", "--simulator", "--language", "Klingon"},
         2,
         "usage",
         "unknown language",
         "",
         ""},
    };
    for (const Case& c : cases) {
        // The state before the command, to check afterwards that no failure changed the module.
        const QByteArray before = c.state.isEmpty() ? QByteArray() : ReadFile(c.state);
        // First: an option's value at the end is taken for none.
        const QStringList args = QStringList{"--json"} + c.args;
        // With no state file, krd5 runs without the simulator.
        const Outcome r = c.state.isEmpty() ? Krd5(args) : OnModule(c.state, args);
        const std::string what = args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.err;
        const QJsonObject o = Document(r);
        EXPECT_EQ(o["type"].toString(), "error") << what;
        EXPECT_EQ(o["kind"].toString(), c.kind) << what << "\n" << r.out;
        EXPECT_NE(o["message"].toString().indexOf(c.inMessage), -1) << what << "\n" << r.out;
        // A missing key reads as an empty text, so "" in a case means the error names no file.
        EXPECT_EQ(o["file"].toString(), c.file) << what << "\n" << r.out;
        // Likewise, an empty serial means no module was connected when the failure happened.
        EXPECT_EQ(o["serial"].toString(), c.serial) << what << "\n" << r.out;
        // Usage errors, exit code 2, carry the help line of their command. c.args[0] is the
        // command itself, since --json was put first only in args.
        if (c.exitCode == 2) {
            EXPECT_EQ(o["help"].toString(), "krd5 " + c.args[0] + " --help") << what;
        }
        if (!c.state.isEmpty()) {
            // Every failing command must leave the simulated module's state as it found it.
            EXPECT_EQ(ReadFile(c.state), before) << what;
        }
    }
    // The locked module's read must not have left a partial x.mpf behind.
    EXPECT_FALSE(QFile::exists(Path("x.mpf")));
}

// With standard input a terminal, a module that asks for its password is a JSON failure at
// once: nothing is asked, standard output holds the one object.
TEST_F(CliJsonTest, APasswordIsNeverAskedFor) {
    WriteFile("pw.txt", QByteArray::fromStdString(PasswordState()));
    // Opens a pseudo-terminal pair. The other end becomes standard input, so krd5 sees a terminal
    // it could prompt on.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    krd5::cli::test::App();
    // Flushes pending stdio output so none of it ends up in the captures started below.
    std::fflush(nullptr);
    // A copy of the real standard input, put back after the run.
    const int savedIn = ::dup(STDIN_FILENO);
    ::dup2(terminal, STDIN_FILENO);
    ASSERT_EQ(::isatty(STDIN_FILENO), 1);
    // Output is captured at the file descriptor level; Finish returns what was written.
    krd5::cli::test::detail::Redirect out(STDOUT_FILENO);
    krd5::cli::test::detail::Redirect err(STDERR_FILENO);
    // The run waits on this clock instead of real time, so it does not actually sleep.
    krd5::cli::VirtualWaitClock clock;
    const std::string state = Path("pw.txt").toStdString();
    Outcome r;
    // The command line runs in process, with the pseudo-terminal as standard input.
    r.exitCode = krd5::cli::RunCommandLine({"info", "--json", "--simulator", "--simulator-state",
                                            state, "--quiet", "--language", "English"},
                                           &clock, KRD5_CLI_FOLDER);
    r.err = err.Finish();
    r.out = out.Finish();
    ::dup2(savedIn, STDIN_FILENO);
    ::close(savedIn);
    ::close(terminal);
    // Nothing was written to the terminal (no prompt).
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[256];
    // A result of 0 or -1 means no byte reached the terminal.
    EXPECT_LE(::read(master, buffer, sizeof buffer), 0);
    ::close(master);

    // The same exit code as the failure without --json.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const QJsonObject o = Document(r);
    EXPECT_EQ(o["kind"].toString(), "password_required") << r.out;
    // Not asked and refused ("... none was given"): never asked.
    EXPECT_EQ(o["message"].toString(),
              "The module asks for its USB password: give it with --password TEXT, --password - "
              "or --password-file FILE")
        << r.out;
    // The module was connected before the password was needed, so its serial is reported.
    EXPECT_EQ(o["serial"].toString(), "KRD5000123");
}

}  // namespace
