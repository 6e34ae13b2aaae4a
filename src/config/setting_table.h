#pragma once
// Every setting of a configuration as one named line of text: the table krd5 prints (dump,
// diff, export) and reads back (import, write of a settings text, values given by name). One row
// per line, grouped by page in wizard order; each row shows its value and parses a value text
// back into the configuration, or names the rule the text breaks.
//
// Value forms: texts in double quotes (\" \\ and \xNN inside), numbers in decimal, yes/no,
// words such as "used", hexadecimal words as 0x and 8 digits, byte strings as hexadecimal digits.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_context.h"
#include "config/module_configuration.h"

namespace krd5::config {

struct SettingRow {
    std::string page;
    std::string name;
    bool secret = false;    // a password, PIN or key
    bool readOnly = false;  // the module's own (type, firmware): shown, never set
    // Applied before the other rows: a word or a block that also carries bits other rows name,
    // so that those rows win.
    bool first = false;
    std::function<std::string(const ModuleConfiguration&, const ConfigContext&)> show;
    // The rule the value breaks, or nothing when it was stored into the configuration. Empty
    // for read-only rows.
    std::function<std::optional<std::string>(ModuleConfiguration&, std::string_view,
                                             const ConfigContext&)>
        parse;
};

// The whole table, in the order the lines are printed.
const std::vector<SettingRow>& SettingTable();
// The row of a name; nullptr when there is none.
const SettingRow* FindSetting(std::string_view name);

// One name and value to apply, with the place it came from ("site.txt:12", "units.csv:3"),
// which every error about it names.
struct SettingValue {
    std::string name;
    std::string value;
    std::string place;
    bool operator==(const SettingValue&) const = default;
};

struct SettingError {
    std::string place;
    std::string name;
    std::string rule;
    // "PLACE: NAME: RULE" (without the place when it is empty).
    std::string Text() const;
    bool operator==(const SettingError&) const = default;
};

// Where the values of secrets given by reference are found: "@env:NAME" reads the environment
// variable NAME, "@file:PATH" the file PATH (relative to folder when not absolute; one line
// break at its end is not part of the secret).
struct SecretSources {
    std::filesystem::path folder;
    std::function<const char*(const char*)> environment = [](const char* n) {
        return std::getenv(n);
    };
};

// Applies the values to cfg, all or nothing: every value is checked first (an unknown name, a
// read-only row, a name given twice, a value its row refuses, a secret reference that cannot be
// read); cfg changes only when none is refused, else the errors are returned in the order of
// the values. Rows without a value keep what cfg holds.
std::vector<SettingError> ApplySettings(ModuleConfiguration& cfg,
                                        const std::vector<SettingValue>& values,
                                        const ConfigContext& ctx,
                                        const SecretSources& secrets = {});

// The reference export writes in place of a secret's value: "@env:KRD5_USB_PASSWORD".
std::string SecretEnvironmentName(std::string_view settingName);
std::string SecretReference(std::string_view settingName);

// A text as a value: in double quotes, with \" \\ and control characters as \xNN.
std::string QuoteText(std::string_view utf8);
// The text inside a quoted value; nothing when the value is not one.
std::optional<std::string> UnquoteText(std::string_view value);

}  // namespace krd5::config
