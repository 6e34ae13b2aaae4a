#pragma once
// The commands of krd5 on top of the configuration core and a module session.

#include "cli/options.h"

namespace krd5::cli {

// Runs one parsed command; returns the exit code. Failures print their one line on standard
// error.
int RunCommand(const Options& options);

}  // namespace krd5::cli
