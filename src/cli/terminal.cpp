#include "cli/terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace krd5::cli {

bool StdinIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}
bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

namespace {

// Reads one line from fd; empty optional at end of input before any character.
std::optional<std::string> ReadLine(int fd) {
    std::string line;
    char c = 0;
    bool any = false;
    while (true) {
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0) break;
        any = true;
        if (c == '\n') return line;
        if (c != '\r') line.push_back(c);
    }
    if (!any) return std::nullopt;
    return line;
}

}  // namespace

std::optional<std::string> AskPassword(const std::string& prompt) {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    if (write(fd, prompt.data(), prompt.size()) < 0) {
        close(fd);
        return std::nullopt;
    }
    termios saved{};
    const bool haveTerm = tcgetattr(fd, &saved) == 0;
    if (haveTerm) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::optional<std::string> line = ReadLine(fd);
    if (haveTerm) tcsetattr(fd, TCSAFLUSH, &saved);
    close(fd);
    return line;
}

bool AskYesNo(const std::string& question) {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string prompt = question + " [y/N] ";
    bool yes = false;
    if (write(fd, prompt.data(), prompt.size()) >= 0) {
        std::optional<std::string> line = ReadLine(fd);
        yes = line &&
              (*line == "y" || *line == "Y" || *line == "yes" || *line == "Yes" || *line == "YES");
    }
    close(fd);
    return yes;
}

void Progress::Begin(const std::string& label, int total) {
    Finish();
    label_ = label;
    total_ = std::max(total, 1);
    lastShown_ = -1;
    active_ = true;
    Step(0);
}

void Progress::Step(int done) {
    if (quiet_ || !active_) return;
    const int percent = std::clamp(done * 100 / total_, 0, 100);
    if (bar_) {
        if (percent == lastShown_) return;
        constexpr int kWidth = 30;
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r%-24s [%s%s] %3d%%", label_.c_str(),
                     std::string(filled, '#').c_str(), std::string(kWidth - filled, ' ').c_str(),
                     percent);
        std::fflush(stderr);
    } else {
        // Plain lines: one for every 25 % reached.
        const int quarter = percent / 25;
        while (lastShown_ < quarter) {
            ++lastShown_;
            std::fprintf(stderr, "%s: %d%%\n", label_.c_str(), lastShown_ * 25);
        }
        std::fflush(stderr);
        return;
    }
    lastShown_ = percent;
}

void Progress::Finish() {
    if (!active_) return;
    active_ = false;
    if (quiet_) return;
    if (bar_) {
        std::fprintf(stderr, "\n");
    } else if (lastShown_ != 4) {
        std::fprintf(stderr, "%s: done\n", label_.c_str());
    }
    std::fflush(stderr);
}

void Progress::Note(const std::string& line) {
    Finish();
    if (quiet_) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace krd5::cli
