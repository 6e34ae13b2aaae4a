#pragma once
// What krd5 does with the terminal: tell whether a stream is one, ask for a password without
// echo, ask a yes/no question, and draw progress on standard error (a bar on a terminal, plain
// lines otherwise).

#include <optional>
#include <string>
#include <string_view>

namespace krd5::cli {

bool StdinIsTerminal();
bool StderrIsTerminal();

// Keeps the three standard descriptors taken from the start: one that the caller closed is
// opened on /dev/null the wrong way round (standard output for reading), so that no file the
// command opens gets its number and every write to it fails as it would on the closed stream.
void ReserveStandardStreams();
// What a command prints on standard output goes through these, which remember why a write
// failed (the stream itself keeps only that it did).
void WriteOut(std::string_view text);
void PrintOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
void FlushOut();
// Whether a write to standard output failed so far.
bool OutputFailed();
// Thrown by a command that stops because its output is lost; FinishOutput tells why.
struct StandardOutputLost {};
// Ends the output of a command: standard output is flushed and closed and checked, with every
// write that failed on the way. A lost output is one line on standard error and turns the exit
// code 0 into 1; a standard error that could not be written turns it into 1 too.
int FinishOutput(int exitCode);

// Asks on the controlling terminal with echo switched off; empty optional when there is no
// terminal or the input ended.
std::optional<std::string> AskPassword(const std::string& prompt);
// Asks a yes/no question on the terminal; false for anything but y/yes.
bool AskYesNo(const std::string& question);

// The text as valid UTF-8 for a terminal: a byte that is not part of a valid UTF-8 sequence
// and every control character (C0, DEL, C1) is written as \xNN, tab, line feed and carriage
// return as \t, \n and \r. File names and texts from files or modules go through it.
std::string PrintableUtf8(std::string_view text);

// The password given with --password-file FILE or --password - (FILE "-": standard input):
// the first line, without its line end. Throws CliError when it cannot be read.
std::string ReadPasswordFrom(const std::string& file);

// Standard input read until its end, until more than limit bytes came, or (toLineBreak) until a
// line break came; nothing when it cannot be read.
std::optional<std::string> ReadStandardInput(std::size_t limit, bool toLineBreak = false);

// Progress of one phase on standard error.
class Progress {
  public:
    explicit Progress(bool quiet) : quiet_(quiet), bar_(StderrIsTerminal()) {}
    ~Progress() { Finish(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Begin(const std::string& label, int total);
    void Step(int done);
    // Ends the current phase (the bar's line is completed).
    void Finish();
    // A line of its own (finishes the bar first).
    void Note(const std::string& line);

  private:
    bool quiet_;
    bool bar_;
    bool active_ = false;
    std::string label_;
    int total_ = 0;
    int lastShown_ = -1;
};

}  // namespace krd5::cli
