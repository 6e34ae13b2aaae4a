// krd5 given what a hostile or unlucky user gives it: files that are no files or far too large,
// templates of another key, passwords kept off the command line, secrets in messages, names
// with bytes a terminal must not see raw.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <string>

#include "cli/terminal.h"
#include "config/template_files.h"
#include "krd5_run.h"
#include "link/secrets.h"

namespace {

using krd5::cli::test::Hex;
using krd5::cli::test::Outcome;

int LineCount(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

class HostileInputTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    void WriteFile(const std::string& name, const std::string& bytes) const {
        QFile f(QString::fromStdString(Path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    std::string ReadFile(const std::string& name) const {
        QFile f(QString::fromStdString(Path(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    unsigned ModeOf(const std::string& name) const {
        struct stat info {};
        EXPECT_EQ(::stat(Path(name).c_str(), &info), 0) << name;
        return info.st_mode & 0777;
    }
    Outcome Krd5(const QStringList& args, const QByteArray& input = {}) const {
        return krd5::cli::test::RunKrd5(args, {dir.path(), input});
    }
    Outcome OnModule(const std::string& state, QStringList args, const QByteArray& input = {}) {
        args << "--simulator"
             << "--simulator-state" << QString::fromStdString(Path(state)) << "--quiet";
        return Krd5(args, input);
    }

    QTemporaryDir dir;
};

// Whatever is wrong with a file ends in one line and exit code 1, never an abort, never a wait.
TEST_F(HostileInputTest, FilesThatAreNoFilesOrFarTooLargeAreOneLine) {
    ASSERT_EQ(::mkfifo(Path("fifo.mpf").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", Path("zero.tpl").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", Path("zero-state.txt").c_str()), 0);
    WriteFile("big.tpl", std::string((1 << 20) + 1, 'x'));
    const std::string longName(300, 'n');  // too long for the file system to look up
    struct Case {
        QStringList args;
        std::string text;
    } cases[] = {
        {{"dump", "fifo.mpf"}, "fifo.mpf: not a regular file"},
        {{"dump", "zero.tpl"}, "zero.tpl: not a regular file"},
        {{"dump", "big.tpl"}, "big.tpl: larger than 1 MiB"},
        {{"info", "--simulator", "--simulator-state", "zero-state.txt"}, "not a regular file"},
        {{"info", "--simulator", "--simulator-state", QString::fromStdString(longName + "/s.txt")},
         "cannot be read"},
        {{"info", "--simulator", "--password-file", "fifo.mpf"}, "not a regular file"},
        {{"info", "--simulator", "--password-file", "missing.txt"}, "missing.txt: no such file"},
    };
    for (const Case& c : cases) {
        const Outcome r = Krd5(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args.join(' ').toStdString() << "\n" << r.err;
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    }
}

// A recorded template of another key passes its checksum; it is refused all the same and the
// module is not written.
TEST_F(HostileInputTest, RecordedTemplateOfAnotherKeyIsRefused) {
    WriteFile("module.txt", "KRD5SIM 1\n01 " + Hex("internet.test", 50) + "\n");
    ASSERT_EQ(OnModule("module.txt", {"read", "-o", "good.mpf"}).exitCode, 0);
    const std::string good = ReadFile("good.mpf");
    const krd5::tduomenys file(good.begin(), good.end());
    const auto contents = krd5::DecodeRecordedTemplate(file, krd5::Secrets().recordedTemplateKey);
    ASSERT_EQ(contents.error, krd5::RecordedTemplateError::None);
    krd5::tduomenys stream;
    for (const auto& record : contents.records) {
        stream.push_back(static_cast<std::uint8_t>(record.data.size() - 1));
        stream.push_back(record.code);
        stream.insert(stream.end(), record.data.begin(), record.data.end());
    }
    const krd5::tduomenys other = krd5::EncodeRecordedTemplate(stream, "0123456789abcdef");
    WriteFile("other.mpf", std::string(other.begin(), other.end()));
    const std::string before = ReadFile("module.txt");
    const Outcome r = OnModule("module.txt", {"write", "other.mpf"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(LineCount(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("other.mpf: damaged template"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile("module.txt"), before);
}

TEST_F(HostileInputTest, PasswordFromAFileOrStandardInput) {
    // KRD2CR bit 0: the module asks for its USB password on connect.
    const std::string state = "KRD5SIM 1\n07 " + Hex("secret", 16) + "\n0A 00025829\n";
    WriteFile("pw.txt", state);
    WriteFile("right", "secret\r\n");
    WriteFile("wrong", "guess\n");
    struct Case {
        QStringList args;
        QByteArray input;
        int exitCode;
        std::string text;
    } cases[] = {
        {{"info", "--password-file", "right"}, {}, 0, ""},
        {{"info", "--password-file=right"}, {}, 0, ""},
        {{"info", "--password", "-"}, "secret\nmore lines\n", 0, ""},
        {{"info", "--password-file", "wrong"}, {}, 1, "Wrong USB password"},
        {{"info", "--password", "-"}, {}, 1, "standard input gave no password"},
        {{"info", "--password", "secret", "--password-file", "right"},
         {},
         2,
         "give the password once"},
    };
    for (const Case& c : cases) {
        const Outcome r = OnModule("pw.txt", c.args, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << r.err;
        if (c.exitCode == 0)
            EXPECT_NE(r.out.find("Password required: yes"), std::string::npos) << r.out;
        else
            EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    }
}

// Templates and state files hold passwords, PINs and keys: made for the owner only. A file that
// is there keeps the mode its owner gave it.
TEST_F(HostileInputTest, FilesWithSecretsAreMadeForTheOwnerOnly) {
    const mode_t mask = ::umask(022);
    WriteFile("seed.txt", "KRD5SIM 1\n01 " + Hex("internet.test", 50) + "\n");
    ASSERT_EQ(OnModule("new-state.txt", {"read", "-o", "t.mpf"}).exitCode, 0);
    ASSERT_EQ(OnModule("seed.txt", {"read", "-o", "t.tpl"}).exitCode, 0);
    EXPECT_EQ(ModeOf("t.mpf"), 0600u);
    EXPECT_EQ(ModeOf("t.tpl"), 0600u);
    EXPECT_EQ(ModeOf("new-state.txt"), 0600u);
    ASSERT_EQ(::chmod(Path("t.tpl").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(Path("seed.txt").c_str(), 0640), 0);
    ASSERT_EQ(OnModule("seed.txt", {"read", "-o", "t.tpl"}).exitCode, 0);
    EXPECT_EQ(ModeOf("t.tpl"), 0644u);
    EXPECT_EQ(ModeOf("seed.txt"), 0640u);
    ::umask(mask);
}

// A name with control characters is shown escaped, its UTF-8 letters as they are. (A key that
// is no hex number is masked: see the end-to-end test of saving a recorded template.)
TEST_F(HostileInputTest, MessagesEscapeControlCharacters) {
    const Outcome named = Krd5({"dump", QString::fromUtf8("a\x1b[31m\xc5\xbe\x7f.mpf")});
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_EQ(named.err, "krd5: a\\x1B[31m\xc5\xbe\\x7F.mpf: no such file\n");
}

TEST(PrintableUtf8Test, ValidUtf8StaysControlsAndBadBytesAreEscaped) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain text", "plain text"},
        {"\xc5\xbe\xe2\x82\xac\xf0\x9f\x98\x80", "\xc5\xbe\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"tab\tlf\ncr\r", "tab\\tlf\\ncr\\r"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b[2J\x7f", "\\x1B[2J\\x7F"},
        {"\xc2\x9b", "\\xC2\\x9B"},                    // C1 control (CSI)
        {"'98\xe9x7'", "'98\\xE9x7'"},                 // Latin-1, not UTF-8
        {"\xc0\xaf", "\\xC0\\xAF"},                    // overlong
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},           // surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
        {"cut \xe2\x82", "cut \\xE2\\x82"},
    };
    for (const auto& c : cases) EXPECT_EQ(krd5::cli::PrintableUtf8(c.in), c.out) << c.in;
}

}  // namespace
