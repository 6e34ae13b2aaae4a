#pragma once
// The command-line options that attach the simulated module: "--simulator" or
// "--simulator=FIRMWARE" with FIRMWARE like "150m" or "1.50m", and "--simulator-state FILE"
// (or "--simulator-state=FILE"): the simulated module's stored settings, loaded at start when
// the file exists and saved when the program ends (the same file krd5 uses).

#include <QString>
#include <QStringList>
#include <optional>

namespace krd5::app {

struct SimulatorOption {
    int firmwareVersion = 150;
    char firmwareLetter = 'm';
    QString stateFile;  // empty: the module starts at its factory values and forgets on exit
};

// nullopt when the arguments do not ask for the simulator; error set when the option is malformed.
std::optional<SimulatorOption> ParseSimulatorOption(const QStringList& arguments, QString* error);

}  // namespace krd5::app
