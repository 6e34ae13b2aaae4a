// krd5's bash completion: the script "krd5 completion bash" prints, run by bash as completion
// runs it, against the commands and options the parser and the help know.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cli/options.h"
#include "krd5_run.h"

namespace krd5::cli {
namespace {

using test::RunKrd5;

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

class CompletionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const test::Outcome r = RunKrd5({"completion", "bash"}, {dir.path(), {}});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        script = QString::fromStdString(r.out);
    }
    // What bash offers for the command line `words`, the last word being completed.
    std::vector<std::string> Complete(const QStringList& words) const {
        QString line = script + "\nCOMP_WORDS=(";
        for (const QString& w : words) line += " '" + w + "'";
        line += QStringLiteral(" ); COMP_CWORD=%1; _krd5; printf '%s\\n' \"${COMPREPLY[@]}\"\n")
                    .arg(words.size() - 1);
        QProcess bash;
        bash.setWorkingDirectory(dir.path());
        bash.start(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-c"), line});
        EXPECT_TRUE(bash.waitForFinished(30000));
        EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
        std::vector<std::string> offered;
        for (const QByteArray& w : bash.readAllStandardOutput().split('\n'))
            if (!w.isEmpty()) offered.push_back(w.toStdString());
        return Sorted(offered);
    }

    QTemporaryDir dir;
    QString script;
};

TEST_F(CompletionTest, EveryCommandIsOffered) {
    const std::vector<std::string> commands = {
        "completion", "convert", "diff", "dump", "export",       "factory-default",
        "import",     "info",    "log",  "read", "update-check", "write"};
    EXPECT_EQ(Sorted(CommandNames()), commands);
    std::vector<std::string> first = commands;
    for (const char* o : {"--help", "-h", "--version"}) first.push_back(o);
    EXPECT_EQ(Complete({"krd5", ""}), Sorted(first));
    EXPECT_EQ(Complete({"krd5", "fa"}), std::vector<std::string>{"factory-default"});
    // A command's actions come before its files.
    EXPECT_EQ(Complete({"krd5", "log", ""}), Sorted({"decode", "fetch"}));
    EXPECT_EQ(Complete({"krd5", "completion", ""}), std::vector<std::string>{"bash"});
}

// After every command, its options: each one the option table gives it, each accepted by the
// parser with that command and named in the command's help.
TEST_F(CompletionTest, EveryOptionOfEveryCommandIsOfferedParsedAndDescribed) {
    // A command line of each command that the parser takes as it is.
    const std::map<std::string, std::vector<std::string>> base = {
        {"completion", {"bash"}},
        {"convert", {"a.mpf", "b.tpl"}},
        {"diff", {"a.mpf", "b.mpf"}},
        {"dump", {"a.mpf"}},
        {"factory-default", {}},
        {"info", {}},
        {"export", {}},
        {"import", {"a.txt", "-o", "x.tpl"}},
        {"log", {"fetch"}},
        {"read", {"-o", "x.mpf"}},
        {"update-check", {}},
        {"write", {"a.mpf"}},
    };
    for (const std::string& command : CommandNames()) {
        ASSERT_TRUE(base.count(command)) << command;
        std::vector<std::string> args = {command};
        args.insert(args.end(), base.at(command).begin(), base.at(command).end());
        ASSERT_EQ(ParseCommandLine(args).error, "") << command;

        std::vector<std::string> names;
        for (const CompletedOption& option : OptionsOf(command)) {
            names.push_back(option.name);
            std::vector<std::string> with = args;
            with.push_back(option.name);
            if (option.value == OptionValue::File) with.push_back("f.txt");
            if (option.value == OptionValue::Text) with.push_back("1");
            const std::string error = ParseCommandLine(with).error;
            for (const char* refusal :
                 {"unknown option", "is an option of", "talks to no module", "files only"})
                EXPECT_EQ(error.find(refusal), std::string::npos)
                    << command << " " << option.name << ": " << error;
            if (option.name.rfind("--", 0) == 0) {
                EXPECT_NE(CommandHelp(command).find(option.name), std::string::npos)
                    << command << " --help does not describe " << option.name;
            }
        }
        EXPECT_EQ(Complete({"krd5", QString::fromStdString(command), "-"}), Sorted(names))
            << command;
    }
    // Options of one command only are not offered after another.
    const std::vector<std::string> info = Complete({"krd5", "info", "-"});
    for (const char* other : {"--output", "--each", "--dry-run", "--yes", "--kinds"})
        EXPECT_EQ(std::count(info.begin(), info.end(), other), 0) << other;
}

TEST_F(CompletionTest, AnOptionsValueIsCompletedAsWhatItIs) {
    ASSERT_TRUE(QFile(dir.filePath("a.mpf")).open(QIODevice::WriteOnly));
    // A file where a file goes; nothing for a password or a number.
    EXPECT_EQ(Complete({"krd5", "read", "-o", ""}), std::vector<std::string>{"a.mpf"});
    EXPECT_EQ(Complete({"krd5", "info", "--password-file", "a"}),
              std::vector<std::string>{"a.mpf"});
    EXPECT_EQ(Complete({"krd5", "write", "a"}), std::vector<std::string>{"a.mpf"});
    EXPECT_TRUE(Complete({"krd5", "info", "--password", ""}).empty());
    EXPECT_TRUE(Complete({"krd5", "write", "--simulator-modules", ""}).empty());
    // An option's value is not taken for the command.
    EXPECT_EQ(Complete({"krd5", "--password-file", "secret", "read", "--ou"}),
              std::vector<std::string>{"--output"});
    EXPECT_EQ(Complete({"krd5", "--language", "info", "log", "fetch", "--ki"}),
              std::vector<std::string>{"--kinds"});
}

}  // namespace
}  // namespace krd5::cli
