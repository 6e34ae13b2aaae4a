#pragma once
// krd5 log: prints the rows of saved record logs ("_comm.gsl") and of the module's event log.

#include <optional>
#include <string>

#include "cli/options.h"
#include "cli/terminal.h"
#include "config/config_context.h"
#include "logs/event_log_decoder.h"
#include "logs/log_filters.h"

namespace krd5::cli {

extern const char* const kLogSynopsis;
extern const char* const kLogHelp;

// After the module falls silent for this long, fetch has every record (no end mark is sent).
inline constexpr int kLogQuietMs = 3000;

// The usage error of a log command line; empty when it is good.
std::string CheckLogArguments(const Options& options);

// --kinds: a comma-separated list of box names (sms, gprs1, ...) or "all"; empty optional and
// the error text when a name is unknown.
std::optional<logs::LogFilter> ParseLogKinds(const std::string& list, std::string& error);

// One output line: date-time, entry name and data text separated by tabs, in UTF-8.
std::string LogRowLine(const logs::LogRow& row);

int LogCommand(const Options& options, config::ConfigContext& ctx, Progress& progress);

}  // namespace krd5::cli
