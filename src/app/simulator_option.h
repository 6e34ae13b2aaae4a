#pragma once
// The command-line options that attach the simulated module: "--simulator" or
// "--simulator=FIRMWARE" with FIRMWARE like "150m" or "1.50m", and "--simulator-state FILE"
// (or "--simulator-state=FILE", only with "--simulator"): the simulated module's stored
// settings, loaded at start (the file is made when missing and held for the run, so that no
// other program works on it meanwhile) and saved when the program ends, when they changed (the
// same file krd5 uses). The configurator takes no other option.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace krd5 {
class TimerService;
}
namespace krd5::sim {
class ModuleSimulator;
class SimulatorStateFile;
}  // namespace krd5::sim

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
// cannot be read): the program then ends and leaves the file as it is. With hold, the state file
// is also taken for the program's run (made now when missing): null too when another program
// holds it.
std::unique_ptr<sim::ModuleSimulator> MakeSimulatedModule(
    TimerService& timers, const SimulatorOption& option, QString* error,
    std::unique_ptr<sim::SimulatorStateFile>* hold = nullptr);

}  // namespace krd5::app
