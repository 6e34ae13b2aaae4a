/*
 * Handles the standard streams and the terminal for the command line. Writes to standard output go
 * through WriteOut, PrintOut and FlushOut, which keep the errno of the first failed write in a
 * file-local variable. FinishOutput, called last, flushes and closes standard output, reports a
 * failure once on standard error and turns a success exit code into a failure. Password and yes/no
 * questions open /dev/tty directly, so they still work while the standard streams are redirected.
 * PrintableUtf8 escapes invalid bytes and control characters before text reaches the terminal, and
 * Progress draws one phase at a time on standard error.
 */
#include "cli/terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cli/session.h"
#include "link/files.h"

namespace krd5::cli {

bool StdinIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}
bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

namespace {
// Zero means no failure noted; only the first failure is kept, and later ones do not overwrite it.
int g_outputError = 0;  // errno of the first write to standard output that failed

void NoteOutputError() {
    // A failed write that left errno at 0 is still recorded, as EIO, so a failure never leaves
    // this at zero.
    if (g_outputError == 0) g_outputError = errno != 0 ? errno : EIO;
}
}  // namespace

void WriteOut(std::string_view text) {
    // errno is cleared first so that a value left by an earlier call is not taken as the cause.
    errno = 0;
    // Empty text writes nothing; a short count from fwrite counts as a failure.
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        NoteOutputError();
}

void PrintOut(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    errno = 0;
    const int n = std::vfprintf(stdout, format, args);
    va_end(args);
    // vfprintf returns a negative count on an output error.
    if (n < 0) NoteOutputError();
}

void FlushOut() {
    errno = 0;
    if (std::fflush(stdout) != 0) NoteOutputError();
}

bool OutputFailed() {
    // The stream's error flag also catches failures of writes that did not go through these
    // functions.
    return g_outputError != 0 || std::ferror(stdout) != 0;
}

void ReserveStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        // F_GETFD succeeds on an open descriptor; only EBADF means it is closed, and any other
        // error leaves the descriptor alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int flags = fd == STDIN_FILENO ? O_WRONLY : O_RDONLY;
        // open takes the lowest free number, so a closed fd usually gets exactly that number;
        // otherwise the new descriptor is moved there with dup2.
        const int opened = ::open("/dev/null", flags | O_NOCTTY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

int FinishOutput(int exitCode) {
    FlushOut();
    // Taken before fclose, whose own failure is noted separately through NoteOutputError.
    const bool failed = std::ferror(stdout) != 0 || g_outputError != 0;
    errno = 0;
    // Closing can fail too; that is recorded like a failed write.
    if (std::fclose(stdout) != 0) NoteOutputError();
    if (failed || g_outputError != 0) {
        std::string line = "krd5: standard output cannot be written";
        // The errno text is added only when a cause was recorded; a failure seen only through
        // ferror gives the bare line.
        if (g_outputError != 0) line += std::string(" (") + std::strerror(g_outputError) + ")";
        std::fprintf(stderr, "%s; the output is incomplete\n", line.c_str());
        // An exit code that already reports a failure is kept; only kExitOk becomes kExitFailure.
        if (exitCode == kExitOk) exitCode = kExitFailure;
    }
    // Standard error is checked last, after the report about standard output has been written to
    // it.
    if ((std::fflush(stderr) != 0 || std::ferror(stderr) != 0) && exitCode == kExitOk)
        exitCode = kExitFailure;
    return exitCode;
}

namespace {

// Reads one line from fd; empty optional at end of input before any character.
std::optional<std::string> ReadLine(int fd) {
    std::string line;
    char c = 0;
    bool any = false;
    while (true) {
        // Reads one byte at a time so that nothing past the line end is taken from the terminal;
        // end of input and a read error both end the line.
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0) break;
        any = true;
        if (c == '\n') return line;
        // Carriage returns are dropped anywhere in the line, so "yes\r\n" gives "yes".
        if (c != '\r') line.push_back(c);
    }
    // An empty line ended by '\n' gives "", not nullopt; only a stream with no byte at all gives
    // nullopt.
    if (!any) return std::nullopt;
    return line;
}

// The length of the valid UTF-8 sequence at text[i] and its code point; 0 when none starts there.
std::size_t Utf8Sequence(std::string_view text, std::size_t i, char32_t& code) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // The lead byte's pattern gives the length and its payload bits; min is the smallest code
        // point that needs that many bytes.
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not valid.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        // Each continuation byte must be 10xxxxxx and adds six bits: E2 82 AC gives (0x2 << 6 |
        // 0x02) << 6 | 0x2C = 0x20AC.
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms (below min), values above U+10FFFF and UTF-16 surrogates are refused: C0 80
    // would encode 0 in two bytes and gives 0.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string PrintableUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto escape = [&](unsigned char b) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        out += hex;
    };
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(text, i, code);
        // A byte that starts no valid sequence is escaped alone and the scan moves on by one byte,
        // so the next byte may still start a valid sequence.
        if (length == 0) {
            escape(static_cast<unsigned char>(text[i++]));
            continue;
        }
        if (code == '\t') {
            out += "\\t";
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\r') {
            out += "\\r";
        } else if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0)) {
            for (std::size_t k = 0; k < length; ++k)
                escape(static_cast<unsigned char>(text[i + k]));
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::optional<std::string> ReadStandardInput(std::size_t limit, bool toLineBreak) {
    std::string bytes;
    char buffer[4096];
    // Reading goes on while no more than limit bytes have come, so the result can reach limit plus
    // one buffer; a result longer than limit tells the caller the input was too large.
    while (bytes.size() <= limit) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        // An interrupted read is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Stops at the first chunk that holds a line break; that chunk may also hold bytes after
        // the break.
        if (toLineBreak && bytes.find('\n') != std::string::npos) break;
    }
    return bytes;
}

std::string ReadPasswordFrom(const std::string& file) {
    std::string bytes;
    if (file == "-") {
        // A read failure is treated like empty input.
        bytes = ReadStandardInput(kPasswordFileLimit, true).value_or(std::string());
        if (bytes.empty())
            throw CliError("--password -: standard input gave no password").As("bad_password");
    } else {
        FileBytes read = ReadFileBytes(file, kPasswordFileLimit);
        if (!read)
            throw CliError("--password-file " + file + ": " +
                           FileErrorText(read.error, kPasswordFileLimit))
                .As("file")
                .About(file);
        bytes.assign(read.bytes.begin(), read.bytes.end());
        if (bytes.empty())
            throw CliError("--password-file " + file + ": empty file, no password")
                .As("bad_password")
                .About(file);
    }
    // Only the first line is kept; with no line break, npos keeps the whole text.
    bytes = bytes.substr(0, bytes.find('\n'));
    // A line that ended in CRLF loses its carriage return as well.
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    return bytes;
}

std::optional<std::string> AskPassword(const std::string& prompt) {
    // Opening the controlling terminal directly keeps the prompt and the answer off redirected
    // standard streams; without a terminal there is no answer.
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    if (write(fd, prompt.data(), prompt.size()) < 0) {
        close(fd);
        return std::nullopt;
    }
    termios saved{};
    // A /dev/tty whose settings cannot be read is still asked, only with echo on.
    const bool haveTerm = tcgetattr(fd, &saved) == 0;
    if (haveTerm) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // ECHONL still echoes the newline while the typed characters are hidden, so the cursor
        // moves past the prompt.
        quiet.c_lflag |= ECHONL;
        // TCSAFLUSH drops any input typed before the prompt.
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::optional<std::string> line = ReadLine(fd);
    // The saved settings come back before closing, whatever was read.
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
    // Any earlier phase is finished first, so a new Begin completes the old bar's line.
    Finish();
    label_ = label;
    // total is at least 1, so Step never divides by zero.
    total_ = std::max(total, 1);
    lastShown_ = -1;
    active_ = true;
    // Shows 0% at once.
    Step(0);
}

void Progress::Step(int done) {
    if (quiet_ || !active_) return;
    // done 3 of total 8 gives 37%; values outside 0..100 are clamped.
    const int percent = std::clamp(done * 100 / total_, 0, 100);
    if (bar_) {
        if (percent == lastShown_) return;
        constexpr int kWidth = 30;
        // 37% of the 30 columns fills 11.
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r%-24s [%s%s] %3d%%", label_.c_str(),
                     std::string(filled, '#').c_str(), std::string(kWidth - filled, ' ').c_str(),
                     percent);
        std::fflush(stderr);
    } else {
        // Plain lines: one for every 25 % reached.
        const int quarter = percent / 25;
        // Line mode prints every quarter passed: after Begin has shown 0%, a jump to 80% prints
        // 25%, 50% and 75%.
        while (lastShown_ < quarter) {
            ++lastShown_;
            std::fprintf(stderr, "%s: %d%%\n", label_.c_str(), lastShown_ * 25);
        }
        std::fflush(stderr);
        return;
    }
    // In bar mode lastShown_ holds a percent; in line mode it holds a quarter, 0 to 4.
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
    // Ends the phase, so a later Step shows nothing until the next Begin.
    Finish();
    if (quiet_) return;
    std::fprintf(stderr, "%s\n", PrintableUtf8(line).c_str());
    std::fflush(stderr);
}

}  // namespace krd5::cli
