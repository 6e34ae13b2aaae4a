#pragma once
// Shared pieces of the krd5 tests: the one QCoreApplication of the test program (QProcess and
// the Qt link driver need it), hex text for simulator state files, and a run of the real krd5.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <unistd.h>
#include <string>

namespace krd5::cli::test {

inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "cli_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The bytes of lead and text, the text padded with blanks to width bytes, as hex digits.
inline std::string Hex(const std::string& text, std::size_t width, const std::string& lead = {}) {
    std::string bytes = lead + text;
    bytes.resize(lead.size() + width, ' ');
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

#ifdef KRD5_CLI_BINARY
// Where the real program's standard output goes: a pipe read back, /dev/full, or closed.
enum class StdoutTo { Pipe, Full, Closed };

// The real krd5 started with args in folder; input on its standard input, dataHome as
// XDG_DATA_HOME when not empty.
inline Outcome StartProgram(const QStringList& args, const QString& folder,
                            const QByteArray& input = {}, const QString& dataHome = {},
                            StdoutTo output = StdoutTo::Pipe) {
    App();
    QProcess p;
    if (!dataHome.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        p.setProcessEnvironment(env);
    }
    p.setWorkingDirectory(folder);
    if (output == StdoutTo::Full) p.setStandardOutputFile(QStringLiteral("/dev/full"));
    if (output == StdoutTo::Closed) p.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    p.start(QStringLiteral(KRD5_CLI_BINARY), args);
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000)) << args.join(' ').toStdString();
    Outcome r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}
#endif

}  // namespace krd5::cli::test
