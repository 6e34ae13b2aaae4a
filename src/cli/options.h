#pragma once
// The command line of krd5: commands, options, usage and help texts.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace krd5::sim {
class ModuleSimulator;
}

namespace krd5::cli {

class WaitClock;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The three ways of giving the USB password, as errors that need one name them.
inline constexpr char kPasswordForms[] = "--password TEXT, --password - or --password-file FILE";

struct SimulatorSpec {
    int firmwareVersion = 150;
    char firmwareLetter = 'm';
};

struct Options {
    std::string command;                // info, read, write, dump, diff, convert, export, import...
    std::vector<std::string> files;     // positional arguments after the command
    std::optional<std::string> output;  // read, export and import -o
    std::optional<std::string> base;    // import and write of a settings text: --base TEMPLATE
    bool withSecrets = false;           // export --with-secrets
    bool each = false;
    bool dryRun = false;  // write --dry-run
    std::optional<std::string> record;  // write --each --record FILE: a JSON line per module
    std::optional<std::string> values;  // write --each --values FILE.csv: values per module
    int stations = 1;  // write --each --stations N: up to N modules written at the same time
    bool showSecrets = false;
    bool yes = false;
    bool quiet = false;
    bool trace = false;         // every report to and from the module on standard error
    bool traceSecrets = false;  // --trace-secrets: the trace shows passwords, PINs and keys too
    bool help = false;
    bool version = false;  // --version
    bool json = false;     // --json: JSON documents on standard output for scripts
    std::optional<SimulatorSpec> simulator;
    std::string simulatorState;
    int simulatorModules = 0;  // --each with the simulator: modules plugged in one after another
    std::optional<std::string> password;
    // --password-file FILE, or "-" for --password - (standard input): read when the command
    // runs, so that the password never stands on the command line.
    std::optional<std::string> passwordFile;
    std::string language;
    std::optional<std::string> logKinds;    // log --kinds
    bool fullLog = false;                   // log --full
    bool maskCodes = false;                 // log --mask
    bool saveLog = false;                   // log fetch --save
    std::optional<std::string> updateHost;  // update-check: HOST[:PORT] of the update server
    std::optional<std::string> pingHost;    // update-check: the host that must answer an echo
    // Not on the command line: the clock the module waits run on (tests give a virtual one);
    // nullptr: the Qt event loop in real time.
    WaitClock* clock = nullptr;
    // Not on the command line: the stations of one batch share the simulated modules' numbers;
    // a station asks nobody for a password on the terminal.
    // The last simulated module number taken; station N starts on module N.
    std::atomic<int>* simulatedShared = nullptr;
    int stationNumber = 0;  // the station's number in the batch (1, 2...); 0 alone
    bool noPasswordPrompt = false;
    // Not on the command line (tests): called with every simulated module plugged in, its
    // serial number set, before it is started.
    std::function<void(sim::ModuleSimulator&)> onSimulatedModule;
    // Not on the command line: the folder of the language and data files (empty: the
    // program's own).
    std::string programFolder;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is good
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

// "150m", "1.50m", "111" ...; empty optional when malformed.
std::optional<SimulatorSpec> ParseFirmware(const std::string& text);

// The usage summary of every command, and the help of one command (empty for an unknown one).
std::string UsageText();
std::string CommandHelp(const std::string& command);
// The program's version and the versions of the file formats it reads and writes.
std::string VersionText();
// The commands, and the options the completion offers after one (every name, short ones too).
enum class OptionValue { None, File, Text };
struct CompletedOption {
    std::string name;
    OptionValue value = OptionValue::None;
};
std::vector<std::string> CommandNames();
std::vector<CompletedOption> OptionsOf(const std::string& command);
// The bash completion script, made from the option table.
std::string BashCompletion();
// Where a usage error sends the user: the command's own help when the command is known.
std::string HelpHint(const std::string& command);

}  // namespace krd5::cli
