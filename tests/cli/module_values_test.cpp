// The values file of a batch: what it refuses (with file, line and column, before any module is
// written), the line each module gets, and the forms a field may take.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "cli/module_values.h"
#include "config/write_plan.h"

namespace krd5::cli {
namespace {

class ModuleValuesTest : public ::testing::Test {
  protected:
    // Truncate makes each call replace v.csv, so one fixture can load several texts in turn.
    std::string Write(const std::string& text) {
        const QString path = dir.filePath("v.csv");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return path.toStdString();
    }
    // Loads text; the errors with the folder taken off the file's name.
    std::vector<std::string> Errors(const std::string& text, ModuleValues& values) {
        const std::string file = Write(text);
        std::vector<std::string> errors;
        const bool loaded = values.Load(file, templated, ctx, errors);
        EXPECT_EQ(loaded, errors.empty());
        for (std::string& e : errors)
            if (e.rfind(file, 0) == 0) e = "v.csv" + e.substr(file.size());
        return errors;
    }

    QTemporaryDir dir;
    config::ConfigContext ctx;
    // Every values line is applied on top of this template configuration.
    config::ModuleConfiguration templated = config::NewConfiguration();
};

TEST_F(ModuleValuesTest, RefusesTheFileWithEveryErrorsLineAndColumn) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"unknown column", "serial,apn,colour\nA1,x,red\n",
         {"v.csv, line 1, column 3: colour: no such setting (the columns are named as krd5 dump "
          "prints the settings)"}},
        {"read-only column", "serial,firmware\nA1,150\n",
         {"v.csv, line 1, column 2: firmware: read-only: the module's own, not a setting"}},
        {"column twice", "serial,apn,apn\nA1,x,y\n",
         {"v.csv, line 1, column 3: apn: given twice (first in column 2)"}},
        {"column without a name", "serial,,apn\nA1,,x\n",
         {"v.csv, line 1, column 2: a column without a name"}},
        {"bad values, each named",
         "serial,heartbeat-period,channel1.account\nA1,70000,12\nA2,5,12x4\n",
         {"v.csv, line 2, column 2: heartbeat-period: a number from 0 to 65535",
          "v.csv, line 3, column 3: channel1.account: a character the module cannot store: \"x\" "
          "(U+0078) (digits and B to F only)"}},
        {"no serial column", "apn\nx\n",
         {"v.csv, line 1: no \"serial\" column (each line's module: its serial number, or * for "
          "the next module without a line of its own)"}},
        {"a line without a serial number", "serial,apn\n,x\n",
         {"v.csv, line 2, column 1: no serial number (give one, or * for the next module "
          "without a line of its own)"}},
        {"a serial number twice", "serial,apn\nA1,x\nA2,y\nA1,z\n",
         {"v.csv, line 4, column 1: A1: given twice (first at line 2)"}},
        {"the lines are checked when a column is refused", "serial,colour,heartbeat\nA1,red,maybe\n",
         {"v.csv, line 1, column 2: colour: no such setting (the columns are named as krd5 dump "
          "prints the settings)",
          "v.csv, line 2, column 3: heartbeat: yes or no"}},
        {"a quote left open", "serial,apn\nA1,\"x\n", {"v.csv, line 2, column 2: a quoted field is not closed"}},
        {"header only", "serial,apn\n", {"v.csv: no line of values after the header"}},
        {"empty file", "",
         {"v.csv: no header line (the first line names the columns: serial and the settings as "
          "krd5 dump prints them)"}},
    };
    // A fresh ModuleValues for each case, so no case sees lines loaded by an earlier one.
    for (const Case& c : cases) {
        ModuleValues values;
        EXPECT_EQ(Errors(c.text, values), c.errors) << c.name;
    }
    ModuleValues missing;
    std::vector<std::string> errors;
    // A missing values file fails Load with exactly one error, naming the file.
    EXPECT_FALSE(missing.Load(dir.filePath("none.csv").toStdString(), templated, ctx, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("none.csv: no such file"), std::string::npos) << errors[0];
}

TEST_F(ModuleValuesTest, ASecretsCharacterIsNeverShownInAnError) {
    ModuleValues values;
    const std::vector<std::string> errors =
        Errors("serial,apn-password,apn\nA1,pw\x01secret,bad\x01text\n", values);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0],
              "v.csv, line 2, column 2: apn-password: a character the module cannot store (a "
              "secret: not shown)");
    EXPECT_NE(errors[1].find("column 3: apn: a character the module cannot store: "),
              std::string::npos)
        << errors[1];
    for (const std::string& e : errors) EXPECT_EQ(e.find("secret\x01"), std::string::npos);
}

TEST_F(ModuleValuesTest, OwnLinesFirstThenStarLinesInOrderKeptByTheirModule) {
    ModuleValues values;
    // Lines with their own serial numbers are matched first. A * line goes to the next module
    // without a line of its own, in file order.
    ASSERT_EQ(Errors("serial,apn\n*,first\nB2,own\n*,second\n", values),
              std::vector<std::string>{});
    const ValuesLine* b2 = values.LineFor("B2");
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->line, 3);
    const ValuesLine* a = values.LineFor("A1");
    const ValuesLine* c = values.LineFor("C3");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a->line, 2);
    EXPECT_EQ(c->line, 4);
    EXPECT_EQ(values.LineFor("D4"), nullptr);  // no * line left
    EXPECT_EQ(values.LineFor("A1"), a);        // plugged in again: the line it had
    EXPECT_EQ(values.LineFor("B2"), b2);
}

// A field is what its setting takes as written, else a text: plain or quoted as dump prints it,
// a secret by reference; an empty field keeps the template's value.
TEST_F(ModuleValuesTest, FieldsPlainOrQuotedAndEmptyKeepsTheTemplate) {
    ::setenv("KRD5_TEST_APN_PASSWORD", "from-env", 1);
    templated.ownerName = "Template owner";
    ModuleValues values;
    // A1 leaves owner-name empty, so the template's owner name stays. In A2, the CSV quoting gives
    // "quoted.apn" with its quotes, which is then read as dump's quoted form and becomes
    // quoted.apn. "Jonas, Jr." keeps its comma because it is quoted.
    ASSERT_EQ(Errors("serial,apn,owner-name,heartbeat-period,heartbeat,apn-password\n"
                     "A1,site.apn,,120,yes,@env:KRD5_TEST_APN_PASSWORD\n"
                     "A2,\"\"\"quoted.apn\"\"\",\"Jonas, Jr.\",7,no,plain\n",
                     values),
              std::vector<std::string>{});
    config::ModuleConfiguration a = templated;
    ASSERT_EQ(ApplyValuesLine(*values.LineFor("A1"), a, ctx, values.secrets()),
              std::vector<std::string>{});
    EXPECT_EQ(a.apn, "site.apn");
    EXPECT_EQ(a.ownerName, "Template owner");
    EXPECT_EQ(a.apnPassword, "from-env");
    // The line's settings that changed (not the control word that holds the heartbeat's bit).
    EXPECT_EQ(ChangedSettings(*values.LineFor("A1"), templated, a, ctx),
              (std::vector<std::string>{"apn", "apn-password", "heartbeat", "heartbeat-period"}));
    config::ModuleConfiguration b = templated;
    ASSERT_EQ(ApplyValuesLine(*values.LineFor("A2"), b, ctx, values.secrets()),
              std::vector<std::string>{});
    EXPECT_EQ(b.apn, "quoted.apn");
    EXPECT_EQ(b.ownerName, "Jonas, Jr.");
    EXPECT_EQ(b.apnPassword, "plain");
    ::unsetenv("KRD5_TEST_APN_PASSWORD");
}

}  // namespace
}  // namespace krd5::cli
