#pragma once
// The command-line options that attach the simulated module: "--simulator" or
// "--simulator=FIRMWARE" with FIRMWARE like "150m" or "1.50m", and "--simulator-state FILE"
// (or "--simulator-state=FILE", only with "--simulator"): the simulated module's stored
// settings, loaded at start when the file exists and saved when the program ends (the same file
// krd5 uses). The configurator takes no other option.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace krd5 {
class TimerService;
}
namespace krd5::sim {
class ModuleSimulator;
}

namespace krd5::app {

struct SimulatorOption {
    int firmwareVersion = 150;
    char firmwareLetter = 'm';
    QString stateFile;  // empty: the module starts at its factory values and forgets on exit
};

// The line told with every refused command line.
QString SimulatorUsage();

// nullopt when the arguments do not ask for the simulator; error set (and nullopt) when an
// option is malformed or unknown, or the state file is given without the simulator.
std::optional<SimulatorOption> ParseSimulatorOption(const QStringList& arguments, QString* error);

// The simulated module the option asks for, with the settings of its state file when that file
// exists. Null, with the reason in error, when the file exists but is not a simulator state (or
// cannot be read): the program then ends and leaves the file as it is.
std::unique_ptr<sim::ModuleSimulator> MakeSimulatedModule(TimerService& timers,
                                                          const SimulatorOption& option,
                                                          QString* error);

}  // namespace krd5::app
