#pragma once
// krd5 in the tests: its command line run in this process on a virtual clock, or the real
// program started. Needs KRD5_CLI_BINARY and KRD5_CLI_FOLDER (the program and its folder).

#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/session.h"
#include "test_app.h"

namespace krd5::cli::test {

// What a run is given besides its arguments.
struct RunIn {
    QString folder;         // the working directory
    QByteArray input;       // standard input
    QString dataHome = {};  // XDG_DATA_HOME when not empty
    VirtualWaitClock* clock = nullptr;  // the clock the waits run on (nullptr: a fresh one)
    // Called with every simulated module plugged in (from the thread of its station).
    std::function<void(sim::ModuleSimulator&)> onSimulatedModule = {};
};

namespace detail {

// One standard stream of this process turned to a temporary file for the length of a run.
class Redirect {
  public:
    Redirect(int fd, const QByteArray& input = {}) : fd_(fd) {
        std::fflush(nullptr);
        file_ = std::tmpfile();
        if (!input.isEmpty()) {
            std::fwrite(input.data(), 1, static_cast<std::size_t>(input.size()), file_);
            std::fflush(file_);
            std::rewind(file_);
        }
        saved_ = ::dup(fd_);
        ::dup2(::fileno(file_), fd_);
    }
    std::string Finish() {
        std::fflush(nullptr);
        ::dup2(saved_, fd_);
        ::close(saved_);
        std::string text;
        std::rewind(file_);
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
        std::fclose(file_);
        return text;
    }

  private:
    int fd_;
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

}  // namespace detail

// krd5's command line run in this process as the program runs it, the module waits on a
// virtual clock (a read of every setting takes no real time), standard output and error
// captured, standard input from `in.input`, in `in.folder`.
inline Outcome RunKrd5(const QStringList& args, const RunIn& in) {
    App();
    std::vector<std::string> argv;
    for (const QString& a : args) argv.push_back(a.toStdString());
    const QString before = QDir::currentPath();
    if (!in.folder.isEmpty()) QDir::setCurrent(in.folder);
    const char* oldHome = std::getenv("XDG_DATA_HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    if (!in.dataHome.isEmpty()) ::setenv("XDG_DATA_HOME", in.dataHome.toLocal8Bit().constData(), 1);
    VirtualWaitClock own;
    VirtualWaitClock* clock = in.clock ? in.clock : &own;
    detail::Redirect input(STDIN_FILENO, in.input);
    detail::Redirect out(STDOUT_FILENO);
    detail::Redirect err(STDERR_FILENO);
    Outcome r;
    r.exitCode = RunCommandLine(argv, clock, KRD5_CLI_FOLDER, in.onSimulatedModule);
    r.err = err.Finish();
    r.out = out.Finish();
    input.Finish();
    if (!in.dataHome.isEmpty()) {
        if (oldHome)
            ::setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    QDir::setCurrent(before);
    return r;
}

// The real program started (what only the program shows: its command line as main() gets it,
// the trace in real time, the interrupt handler).
inline Outcome StartKrd5(const QStringList& args, const RunIn& in) {
    return StartProgram(args, in.folder, in.input, in.dataHome);
}

// A test's own folder, where its files are written and read and krd5 runs.
class Krd5Folder : public ::testing::Test {
  protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    void WriteFile(const QString& name, const QByteArray& bytes) const {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray ReadFile(const QString& name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

}  // namespace krd5::cli::test
