#pragma once
// The commands of krd5 on top of the configuration core and a module session.

#include <string>
#include <vector>

#include "cli/options.h"

namespace krd5::cli {

// Runs one parsed command; returns the exit code. Failures print their one line on standard
// error.
int RunCommand(const Options& options);

class WaitClock;
// The whole command line as the program runs it (usage errors, help, the command), with
// standard output and error as the program's. clock: where the module waits run (nullptr: the
// Qt event loop in real time); programFolder: where the language and data files are (empty:
// the program's own folder).
// onSimulatedModule (tests): called with every simulated module plugged in.
int RunCommandLine(const std::vector<std::string>& args, WaitClock* clock = nullptr,
                   const std::string& programFolder = {},
                   std::function<void(sim::ModuleSimulator&)> onSimulatedModule = {});

}  // namespace krd5::cli
