#pragma once
// write --each --values FILE.csv: the settings each module of a batch gets on top of the
// template. The first line names the columns: "serial" and settings as krd5 dump prints them.
// Every other line holds one module's values, keyed by its serial number or by "*": the "*"
// lines go, in their order, to the modules that have no line of their own (a module keeps the
// line it was given when it comes again). An empty field keeps the template's value; a text is
// written plain or in double quotes as krd5 dump prints it; a secret may be @env:NAME or
// @file:PATH. The whole file is checked on top of the template before any module is written.
//
// Error texts name the file, line and column and never a secret's value.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "config/config_context.h"
#include "config/module_configuration.h"
#include "config/setting_table.h"

namespace krd5::cli {

struct ValuesLine {
    int line = 0;
    std::string serial;                        // the module's serial number, or "*"
    std::vector<config::SettingValue> values;  // its non-empty fields, in value form
};

class ModuleValues {
  public:
    // Reads and checks file on top of templated (the template opened on a new configuration);
    // false with every error, one line each, when the file or any line is refused.
    bool Load(const std::string& file, const config::ModuleConfiguration& templated,
              const config::ConfigContext& ctx, std::vector<std::string>& errors);

    // The line a module gets: its own, the "*" line it was given before, or the next "*" line
    // nobody was given; nullptr when there is none. Safe from every station's thread.
    const ValuesLine* LineFor(const std::string& serial);

    const std::string& file() const { return file_; }
    const config::SecretSources& secrets() const { return secrets_; }

  private:
    std::string file_;
    config::SecretSources secrets_;
    std::vector<ValuesLine> lines_;
    std::map<std::string, std::size_t> bySerial_;  // also the "*" lines given so far
    std::vector<std::size_t> stars_;
    std::size_t nextStar_ = 0;
    std::mutex mutex_;
};

// Applies the line's values on cfg, all or nothing; the error lines (secrets not shown).
std::vector<std::string> ApplyValuesLine(const ValuesLine& line, config::ModuleConfiguration& cfg,
                                         const config::ConfigContext& ctx,
                                         const config::SecretSources& secrets);
// The names of the line's settings whose values differ between the two, in the order dump
// prints them (for the record: never their values).
std::vector<std::string> ChangedSettings(const ValuesLine& line,
                                         const config::ModuleConfiguration& before,
                                         const config::ModuleConfiguration& after,
                                         const config::ConfigContext& ctx);

}  // namespace krd5::cli
