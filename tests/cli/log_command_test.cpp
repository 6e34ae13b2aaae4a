// krd5 log: saved record logs decoded (fixtures written by tests/fixtures/logs/
// make_record_logs.py), the simulated module's event log fetched, and the command's own helpers.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/log_command.h"
#include "krd5_run.h"
#include "link/ciphers.h"
#include "link/files.h"
#include "link/secrets.h"

namespace {

using krd5::cli::test::Outcome;

// Every run gets "--language English" appended, so the expected texts hold whatever the
// environment's language. The one static temporary folder is made on the first call and is passed
// to every run in this program. dataHome is passed through as the run's data folder.
Outcome Krd5(QStringList args, const QString& dataHome = {}) {
    static QTemporaryDir folder;
    args << QStringLiteral("--language") << QStringLiteral("English");
    return krd5::cli::test::RunKrd5(args, {folder.path(), {}, dataHome});
}

// The name is read as Latin-1 and joined under KRD5_TEST_FIXTURES_DIR/logs.
QString Fixture(const char* name) {
    return QStringLiteral(KRD5_TEST_FIXTURES_DIR "/logs/") + QString::fromLatin1(name);
}

// The rows of records_comm.gsl in English, as the log window starts (keybus and raw data off).
const std::string kRecordRows =
    "2026-01-05 07:04:09\tINPUT EVENT\tInput violated 1\n"
    "2026-01-05 07:04:10\tPSTN IN\tR130 01 005\n"
    "2026-01-05 07:04:11\tSMS IN NR\t37060012345\n"
    "2026-01-05 07:04:11\tSMS IN TEXT\t1234 STATUS\n"
    "2026-01-05 07:04:12\tTECH INFO\tDebug: Module started\n"
    "2026-01-05 07:04:15\tOUTPUT EVENT\tOutput off 2\n";

// With no --kinds, decode prints exactly the default rows of kRecordRows, exits 0 and writes
// nothing to standard error.
TEST(LogCommand, DecodePrintsTheRowsOfASavedLog) {
    const Outcome r = Krd5({"log", "decode", Fixture("records_comm.gsl")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kRecordRows);
    EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(LogCommand, KindsFilterLikeTheViewersBoxes) {
    // With only pstn asked for, the PSTN IN row stays and INPUT EVENT, TECH INFO and OUTPUT EVENT
    // go, but the SMS IN TEXT row is still printed.
    const Outcome pstn = Krd5({"log", "decode", Fixture("records_comm.gsl"), "--kinds", "pstn"});
    EXPECT_EQ(pstn.exitCode, 0) << pstn.err;
    EXPECT_EQ(pstn.out,
              "2026-01-05 07:04:10\tPSTN IN\tR130 01 005\n"
              "2026-01-05 07:04:11\tSMS IN TEXT\t1234 STATUS\n")
        << "an SMS IN TEXT row is always shown";

    // The "--kinds=" form works too. The names given replace the default set rather than adding to
    // it, so the KEYBUS EVENT and DATA rows appear while INPUT EVENT disappears.
    const Outcome all = Krd5({"log", "decode", Fixture("records_comm.gsl"), "--kinds=keybus,raw"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_NE(all.out.find("2026-01-05 07:04:13\tKEYBUS EVENT\tA50C112233442145667788 Panel "
                           "event (032145)\n"),
              std::string::npos)
        << all.out;
    EXPECT_NE(all.out.find("2026-01-05 07:04:14\tDATA\t460102\n"), std::string::npos)
        << "a type without a rule shows its DATA row\n"
        << all.out;
    EXPECT_EQ(all.out.find("INPUT EVENT"), std::string::npos) << all.out;
}

TEST(LogCommand, ANonHexLineEndsThatFileAndTheNextFileIsRead) {
    const Outcome r = Krd5({"log", "decode", Fixture("bad_line_comm.gsl"),
                            Fixture("no_such_comm.gsl"), Fixture("records_comm.gsl")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              "2026-01-05 07:04:09\tINPUT EVENT\tInput violated 1\n"
              "2026-01-05 07:04:10\tPSTN IN\tR130 01 005\n" +
                  kRecordRows);
    EXPECT_NE(r.err.find("bad_line_comm.gsl: line 3: Ne HEX 0g"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no_such_comm.gsl: no such file\n"), std::string::npos) << r.err;
    // Exactly two error lines, one for each failing file, so the bad line is reported once and the
    // rest of that file is not read.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

TEST(LogCommand, AFileOfAnotherPassPhraseGivesNoRows) {
    // A recorded template is no saved log: deciphered with the log pass phrase, its first line
    // is not hexadecimal.
    const Outcome r =
        Krd5({"log", "decode", QStringLiteral(KRD5_TEST_FIXTURES_DIR "/cli/known.mpf")});
    // Nothing is printed from a file whose first line fails, and the exit code is 1.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("line 1: Ne HEX "), std::string::npos) << r.err;
}

// A saved log written here: the deciphered text as given, enciphered with the log pass phrase.
QString WriteLog(const QTemporaryDir& folder, const QString& name, const std::string& text) {
    // EXPECT_TRUE is used instead of ASSERT_TRUE because ASSERT_* only works in functions
    // returning void. On a failure the path is still returned, and the test then fails on decode's
    // output.
    const QString path = folder.filePath(name);
    const auto cipher = krd5::Rc4Transform(krd5::TextToBytes(text), krd5::Secrets().logPassPhrase);
    EXPECT_TRUE(cipher &&
                krd5::SaveFileBytes(path.toStdString(), *cipher, krd5::NewFileAccess::Shared));
    return path;
}

// The first line, with hex 260100, decodes as "Input violated 1". Each file then ends in a
// different place of its second line, so the two cuts can be told apart in the output.
TEST(LogCommand, FilesCutInTheMiddleOfALine) {
    QTemporaryDir folder;
    const std::string first = "2026-01-05 07:04:09\t260100\r\n";
    // Cut in the record's hex: the whole bytes decode (an odd last digit is ignored).
    const QString inHex =
        WriteLog(folder, QStringLiteral("hex_comm.gsl"), first + "2026-01-05 07:04:10\t26020");
    // Cut in the date-time: no tab, so the line is taken as hex and is not.
    const QString inTime =
        WriteLog(folder, QStringLiteral("time_comm.gsl"), first + "2026-01-05 07:0");
    // The rows come out in file order: the hex-cut file's two rows, then the time-cut file's first
    // row. Only the time-cut file gives an error.
    const Outcome r = Krd5({"log", "decode", inHex, inTime});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              "2026-01-05 07:04:09\tINPUT EVENT\tInput violated 1\n"
              "2026-01-05 07:04:10\tINPUT EVENT\tInput restored 1\n"
              "2026-01-05 07:04:09\tINPUT EVENT\tInput violated 1\n");
    // The whole error line is checked: the "krd5: " prefix, the full path, the line number and the
    // note that the rest of the file is skipped.
    EXPECT_EQ(r.err, "krd5: " + inTime.toStdString() +
                         ": line 2: Ne HEX -0: not a saved record (a damaged file, or one saved "
                         "with another log pass phrase); the rest of the file is skipped\n");
}

TEST(LogCommand, MaskHidesTheAccessCodeOfASharedDecode) {
    // The same fixture with every kind is decoded twice, so the only difference between the two
    // outputs is --mask.
    const Outcome plain = Krd5({"log", "decode", Fixture("records_comm.gsl"), "--kinds", "all"});
    const Outcome masked =
        Krd5({"log", "decode", Fixture("records_comm.gsl"), "--kinds", "all", "--mask"});
    ASSERT_EQ(masked.exitCode, 0) << masked.err;
    EXPECT_NE(plain.out.find("\tSMS IN TEXT\t1234 STATUS\n"), std::string::npos) << plain.out;
    EXPECT_NE(masked.out.find("\tSMS IN TEXT\t**** STATUS\n"), std::string::npos) << masked.out;
    // The masked run must also hide the code's bytes in the raw DATA rows, where it would show as
    // hex. The DATA row is masked with stars after its first bytes.
    EXPECT_EQ(masked.out.find("31323334"), std::string::npos)
        << "nor is the code in the record's hex\n"
        << masked.out;
    EXPECT_NE(masked.out.find("\tDATA\t25**"), std::string::npos) << masked.out;

    const Outcome help = Krd5({"log", "--help"});
    // The log help must mention that rows are shown unmasked unless --mask is added, and the 256
    // MiB size limit.
    for (const char* text : {"shown unmasked", "add --mask", "larger than 256 MiB"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
}

TEST(LogCommand, ErrorLinesNameTheFileSafelyAndTheLimit) {
    QTemporaryDir folder;
    // The name holds an ESC sequence and a newline. Nothing is written under it, so decode reports
    // it as a missing file.
    const QString escape = folder.filePath(QStringLiteral("\x1b[2Jlog\n_comm.gsl"));
    const QString large = folder.filePath(QStringLiteral("large_comm.gsl"));
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize makes the file one byte over 256 MiB without writing data, so the size check is
        // reached cheaply.
        ASSERT_TRUE(f.resize(qint64{256} * 1024 * 1024 + 1));  // sparse: nothing is written
    }
    const Outcome r = Krd5({"log", "decode", escape, large});
    EXPECT_EQ(r.exitCode, 1);
    // No ESC byte reaches standard error: the name is printed with \x1B and \n written out. That
    // keeps the error on one line, which the count of two newlines below confirms.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    const std::string shown = folder.path().toStdString() + "/\\x1B[2Jlog\\n_comm.gsl";
    EXPECT_NE(r.err.find("krd5: " + shown + ": no such file\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("large_comm.gsl: larger than 256 MiB"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

// Splits at each newline and keeps only what follows the first tab, so rows can be compared
// without their changing date-time. On a line with no tab, find returns npos, npos + 1 wraps to 0,
// and the whole line is kept.
std::vector<std::string> WithoutDateTime(const std::string& out) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        rows.push_back(line.substr(line.find('\t') + 1));
        start = end + 1;
    }
    return rows;
}

TEST(LogCommand, FetchPrintsTheSimulatedModulesRecords) {
    // --quiet leaves only the rows on standard output. The simulator's four records come in the
    // order listed below.
    const Outcome r = Krd5({"log", "fetch", "--simulator", "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> rows = WithoutDateTime(r.out);  // the date-time is now
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "TECH INFO\tDebug: Module started", "INPUT EVENT\tInput violated 1",
                        "PSTN IN\tE130 01 005", "INPUT EVENT\tInput restored 1"}));
}

TEST(LogCommand, FetchSavesARecordLogThatDecodeOpens) {
    QTemporaryDir dataHome;
    // --save with every kind. The saved file must land under the data home's "KRD5 Loader/Logs" as
    // the only *_comm.gsl file.
    const Outcome fetched =
        Krd5({"log", "fetch", "--simulator", "--save", "--kinds", "all"}, dataHome.path());
    ASSERT_EQ(fetched.exitCode, 0) << fetched.err;
    const QDir logs(dataHome.filePath(QStringLiteral("KRD5 Loader/Logs")));
    const QStringList files = logs.entryList({QStringLiteral("*_comm.gsl")}, QDir::Files);
    // fetched.err is shown on failure because it names where the log was saved.
    ASSERT_EQ(files.size(), 1) << fetched.err;
    EXPECT_NE(fetched.err.find("Saved " + logs.filePath(files[0]).toStdString()), std::string::npos)
        << fetched.err;

    const Outcome decoded = Krd5({"log", "decode", logs.filePath(files[0])});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    // Decoding with the default kinds gives the same text as the fetch run with every kind. The
    // saved file therefore keeps the original date-times, and none of these four records is hidden
    // by default.
    EXPECT_EQ(decoded.out, fetched.out) << "the same rows with the same date-times";
    const Outcome raw = Krd5({"log", "decode", logs.filePath(files[0]), "--kinds", "raw"});
    // The second record's raw bytes are 260100 followed by 114 zeros, 120 hex digits in all.
    // 260100 is the hex that decodes as "Input violated 1" above.
    EXPECT_EQ(WithoutDateTime(raw.out)[1], "DATA\t26010000" + std::string(114, '0'));
}

TEST(LogCommand, FetchWithoutAModuleFails) {
    // The real program: no module on the USB transport.
    static QTemporaryDir folder;
    // StartKrd5 runs the real program with no simulator, so it has to look for a physical module,
    // finds none, fails and prints nothing.
    const Outcome r = krd5::cli::test::StartKrd5({"log", "fetch", "--quiet"}, {folder.path(), {}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("No KRD5 module found"), std::string::npos) << r.err;
}

TEST(LogCommand, UsageErrors) {
    // Each case is a usage error that must exit 2, naming the problem in the given text. None of
    // them needs its files to exist.
    const std::vector<std::pair<QStringList, std::string>> cases{
        {{"log"}, "log needs decode FILE... or fetch"},
        {{"log", "decode"}, "one or more saved log files"},
        {{"log", "fetch", "x.gsl"}, "log fetch takes no file argument"},
        {{"log", "show"}, "unknown action \"show\""},
        {{"log", "decode", "a.gsl", "--kinds", "sms,bogus"}, "unknown kind \"bogus\""},
        {{"log", "decode", "a.gsl", "--simulator"}, "talks to no module"},
        {{"dump", "a.mpf", "--full"}, "--full is an option of log"},
        {{"log", "decode", "a.gsl", "--save"}, "--save is an option of log fetch"},
    };
    for (const auto& [args, text] : cases) {
        const Outcome r = Krd5(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
    }
    const Outcome help = Krd5({"log", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The log help must describe fetch's stop rule: it ends when no record has come for 3 seconds.
    EXPECT_NE(help.out.find("no record has come for 3 seconds"), std::string::npos) << help.out;
}

TEST(LogCommand, KindNamesAndRowLines) {
    using namespace krd5;
    std::string error;
    // "sms,serial" shows record types 12, 62 and 37 but not type 3. "all" shows type 254.
    const auto some = cli::ParseLogKinds("sms,serial", error);
    ASSERT_TRUE(some.has_value()) << error;
    EXPECT_TRUE(some->Shows(12));
    EXPECT_TRUE(some->Shows(62));
    EXPECT_FALSE(some->Shows(3));
    EXPECT_TRUE(some->Shows(37));
    EXPECT_TRUE(cli::ParseLogKinds("all", error)->Shows(254));
    // The trailing comma makes an empty name, which is refused as the unknown kind "".
    EXPECT_FALSE(cli::ParseLogKinds("sms,", error).has_value());
    EXPECT_NE(error.find("unknown kind \"\""), std::string::npos);

    logs::LogRow row{"2026-01-05 07:04:09", u"CALL OUT", u"Call: 1\r\n\t\u0105", 35, 0};
    // CR, LF and tab are written as \x0D, \x0A and \x09, so a row never spans lines. The non-ASCII
    // character is kept and printed as its UTF-8 bytes.
    EXPECT_EQ(cli::LogRowLine(row), "2026-01-05 07:04:09\tCALL OUT\tCall: 1\\x0D\\x0A\\x09\xC4\x85")
        << "a row stays on one line";
}

}  // namespace
