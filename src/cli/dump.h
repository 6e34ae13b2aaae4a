#pragma once
// The readable view of a configuration, made from the setting table: one setting per line,
// grouped by page in wizard order, stable from run to run so that two views can be compared line
// by line.

#include <string>
#include <vector>

#include "config/config_context.h"
#include "config/module_configuration.h"

namespace krd5::cli {

struct DumpLine {
    std::string page;
    std::string key;
    std::string value;    // UTF-8; texts quoted
    bool secret = false;  // a password, PIN or key
};

std::vector<DumpLine> DumpConfiguration(const config::ModuleConfiguration& cfg,
                                        const config::ConfigContext& ctx);

// The value as shown: secrets masked unless showSecrets.
std::string ShownValue(const DumpLine& line, bool showSecrets);

// "[Page]" headers and "key = value" lines.
std::string FormatDump(const std::vector<DumpLine>& lines, bool showSecrets);

struct DumpDifference {
    std::string page;
    std::string key;
    std::string a, b;  // as shown
    bool secret = false;  // a password, PIN or key
};
// Lines whose values differ (compared unmasked), in the order of a; keys only one side has
// are listed too.
std::vector<DumpDifference> DiffDumps(const std::vector<DumpLine>& a,
                                      const std::vector<DumpLine>& b, bool showSecrets);

// An 8-bit text of the current language as UTF-8.
std::string LanguageTextToUtf8(const std::string& text);

}  // namespace krd5::cli
