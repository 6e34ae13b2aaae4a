#pragma once
// The command-line option that attaches the simulated module: "--simulator" or
// "--simulator=FIRMWARE" with FIRMWARE like "150m" or "1.50m".

#include <QStringList>
#include <optional>

namespace krd5::app {

struct SimulatorOption {
    int firmwareVersion = 150;
    char firmwareLetter = 'm';
};

// nullopt when the arguments do not ask for the simulator; error set when the option is malformed.
std::optional<SimulatorOption> ParseSimulatorOption(const QStringList& arguments, QString* error);

}  // namespace krd5::app
