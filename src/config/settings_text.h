#pragma once
// A configuration's settings as UTF-8 text, for people and version control: a comment header,
// then "[Page]" lines and one "name = value" line per setting of the setting table, in its
// order. Read back line by line: blank lines, "#" comments and "[Page]" lines are skipped (a
// name belongs to one page whatever section it stands in).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_context.h"
#include "config/module_configuration.h"
#include "config/setting_table.h"

namespace krd5::config {

// The line that names the language of the texts (its name in quotes, as the language file
// gives it): the code page they are stored in. It is no setting; the program chooses that
// language before it applies the text.
inline constexpr char kLanguageLineName[] = "language";

// Every setting but the read-only ones, after the language line when language (UTF-8) is not
// empty. Secrets are written as their reference (SecretReference) unless withSecrets, or when
// they are empty ("").
std::string FormatSettingsText(const ModuleConfiguration& cfg, const ConfigContext& ctx,
                               bool withSecrets, std::string_view language = {});

// The name/value lines of a text, each with its place "fileName:line"; a line that is no
// "name = value" line is an error of its own.
struct SettingsTextLines {
    std::vector<SettingValue> values;
    std::vector<SettingError> errors;
    std::optional<SettingValue> language;  // the language line, not among the values
};
SettingsTextLines ParseSettingsText(std::string_view text, const std::string& fileName);

// The text applied on top of cfg, all or nothing (see ApplySettings): the errors of its lines
// and of its values, in line order. The language line is left to the caller.
std::vector<SettingError> ApplySettingsText(ModuleConfiguration& cfg, std::string_view text,
                                            const std::string& fileName, const ConfigContext& ctx,
                                            const SecretSources& secrets = {});

// Every setting's value as the configuration holds it (secrets too): what applying them to
// another configuration makes a copy of this one's settings.
std::vector<SettingValue> AllSettingValues(const ModuleConfiguration& cfg,
                                           const ConfigContext& ctx);

}  // namespace krd5::config
