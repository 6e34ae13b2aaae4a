#pragma once
// The one-key-at-a-time INI text of Settings.ini, on bytes. Section and key names match
// without regard to ASCII case; values are bytes (an 8-bit language name stays as it is).
// Writing changes the one line of the key, or adds one line, and keeps every other byte:
// comments, unknown lines, key spelling, order and line ends (CR LF stays CR LF).

#include <optional>
#include <string>
#include <string_view>

namespace krd5::settings {

// The value of key in section, blanks around it removed and, as the usual INI readers do, one
// pair of matching quotes around it ("English" or 'English' read as English); nullopt when the
// section or the key is absent. Lines that are not "[section]" or "key=value" are skipped,
// whatever bytes they hold.
std::optional<std::string> ReadIniValue(std::string_view text, std::string_view section,
                                        std::string_view key);

// The text with key in section set to value: the first line of that key gets the new value;
// otherwise a line is added at the end of the section, or the section is added at the end.
// New lines end like the text's first line (LF when the text has none).
std::string WriteIniValue(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view value);

}  // namespace krd5::settings
