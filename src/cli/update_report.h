#pragma once
// What krd5 update-check prints for the result of one update check.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/update_check.h"

namespace krd5::cli {

struct UpdateReport {
    std::vector<std::string> lines;  // standard output
    std::string failure;             // the check ended without result: the one line why
};

// firmware: the connected module's firmware version number; nothing without a module.
// noUpdateText: the language's "no newer version" phrase. Texts from the server are printed
// with control characters replaced, so a descriptor cannot drive the terminal.
UpdateReport ReportUpdateCheck(const update::CheckResult& result, std::string_view ownVersionText,
                               std::optional<int> firmware, const std::string& noUpdateText);

}  // namespace krd5::cli
