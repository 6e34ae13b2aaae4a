#pragma once
// What the commands of krd5 share across their source files.

#include <string>
#include <vector>

#include "config/config_context.h"
#include "config/module_configuration.h"
#include "lang/language.h"

namespace krd5::cli {

// The language file, the Contact ID catalogue and the custom SMS list of a run.
struct Environment {
    config::ConfigContext ctx;
    std::vector<std::string> languageNames;
};

// A language's name as the terminal shows it: its 8-bit name read through its own code page.
std::string LanguageNameUtf8(const LanguageTable& table, int index);
// A language named on the command line or in a text, as UTF-8, matched ignoring case against
// every language's name read through that language's code page; the 8-bit name the language
// file holds (Settings.ini keeps that form) matches too. -1 when none.
int FindLanguageArgument(const LanguageTable& table, const std::string& wanted);

// Opens a template file (or a settings text: every setting it gives, see settings_text.h) on
// top of cfg; throws the one line that refuses it. The template's
// values go through the page rules of the module it is opened for (module: the connected one's
// facts; none: every feature offered).
void OpenTemplate(const std::string& file, config::ModuleConfiguration& cfg, Environment& env,
                  const config::LinkFacts& module = {});
// Refuses a template's output name before anything happens.
void CheckOutputName(const std::string& file);
// Saves cfg as the template file (its kind by its extension); throws the line that refuses it.
void SaveTemplate(const std::string& file, config::ModuleConfiguration& cfg, Environment& env,
                  bool quiet);

}  // namespace krd5::cli
