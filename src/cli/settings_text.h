#pragma once
// krd5's settings as text: export (a template or the module to text), import (text to a
// template) and a settings text where write expects a template.

#include <string>
#include <vector>

#include "cli/command_support.h"
#include "cli/options.h"
#include "config/setting_table.h"
#include "link/codecs.h"

namespace krd5::cli {

class Progress;

int ExportCommand(const Options& o, Environment& env, Progress& progress);
int ImportCommand(const Options& o, Environment& env);

// A file that is neither a configuration template (.tpl) nor a recorded one (.mpf), or - for
// standard input, is a settings text.
bool IsSettingsTextName(const std::string& file);

// A settings text read once and checked whole: its bytes and every setting's value (the text
// on top of the factory settings, or of --base). Lists every refused line on standard error
// and throws when one is refused.
struct SettingsSource {
    std::string name;
    tduomenys bytes;
    std::vector<config::SettingValue> values;
    config::ModuleConfiguration config;  // the base with the text applied
};
SettingsSource ReadSettingsSource(const std::string& file, const Options& o, Environment& env);

// Those values on top of cfg (the module's identity and facts stay).
void ApplySettingValues(const std::vector<config::SettingValue>& values,
                        config::ModuleConfiguration& cfg, Environment& env);

}  // namespace krd5::cli
