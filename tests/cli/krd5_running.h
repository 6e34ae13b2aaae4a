#pragma once
// The real krd5 running while the caller watches its standard output line by line, then
// stopped with Ctrl+C (SIGINT) as an installer stops a batch. Needs a QCoreApplication.

#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace krd5::cli::test {

class RunningKrd5 {
  public:
    RunningKrd5(const QString& program, const QStringList& args, const QString& folder) {
        process_.setWorkingDirectory(folder);
        process_.start(program, args);
        process_.closeWriteChannel();
        process_.waitForStarted(10000);
        clock_.start();
    }
    ~RunningKrd5() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    // Waits until the lines printed so far satisfy done; false when the program ended first or
    // limit went by.
    bool waitForLines(const std::function<bool(const std::vector<std::string>&)>& done,
                      std::chrono::milliseconds limit) {
        QElapsedTimer waited;
        waited.start();
        while (true) {
            take();
            if (done(lines_)) return true;
            if (process_.state() == QProcess::NotRunning || waited.elapsed() >= limit.count())
                return false;
            process_.waitForReadyRead(100);
        }
    }
    // Lines of standard output that contain text.
    int count(const std::string& text) const {
        int n = 0;
        for (const std::string& l : lines_) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    long processId() const { return static_cast<long>(process_.processId()); }
    // Milliseconds since the start.
    qint64 elapsedMs() const { return clock_.elapsed(); }
    // The processor time the program has used so far (user and system), in milliseconds.
    qint64 cpuMs() const {
        std::ifstream stat("/proc/" + std::to_string(process_.processId()) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)),
                               std::istreambuf_iterator<char>());
        // The fields after the command name in parentheses; utime and stime are 14 and 15.
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) return -1;
        std::vector<std::string> fields;
        std::size_t at = close + 2;
        while (at < text.size()) {
            const std::size_t space = text.find(' ', at);
            fields.push_back(text.substr(at, space - at));
            if (space == std::string::npos) break;
            at = space + 1;
        }
        if (fields.size() < 13) return -1;
        const long ticks = ::sysconf(_SC_CLK_TCK);
        return (std::stoll(fields[11]) + std::stoll(fields[12])) * 1000 / ticks;
    }

    // Ctrl+C; waits for the end and returns the exit status (-1 when it did not exit itself).
    int interrupt(std::chrono::milliseconds limit) {
        ::kill(static_cast<pid_t>(process_.processId()), SIGINT);
        if (!process_.waitForFinished(static_cast<int>(limit.count()))) return -1;
        take();
        err_ += process_.readAllStandardError().toStdString();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

    const std::vector<std::string>& lines() const { return lines_; }
    std::string output() const {
        std::string all;
        for (const std::string& l : lines_) all += l + "\n";
        return all + partial_;
    }
    const std::string& errors() const { return err_; }

  private:
    void take() {
        partial_ += process_.readAllStandardOutput().toStdString();
        std::size_t end;
        while ((end = partial_.find('\n')) != std::string::npos) {
            lines_.push_back(partial_.substr(0, end));
            partial_.erase(0, end + 1);
        }
        err_ += process_.readAllStandardError().toStdString();
    }

    QProcess process_;
    QElapsedTimer clock_;
    std::vector<std::string> lines_;
    std::string partial_;
    std::string err_;
};

}  // namespace krd5::cli::test
