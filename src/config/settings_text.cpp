/*
 * Writes a module configuration as "name = value" text and reads such text back.
 * FormatSettingsText walks the setting table in order, puts each group under a "[page]" line and
 * writes secrets as references unless asked not to. ParseSettingsText splits text into values and
 * line errors, each tagged with its "file:line" place. ApplySettingsText gives the parsed values
 * to ApplySettings on a copy and commits the copy only when neither step reported an error.
 * AllSettingValues gives the same values without text, for copying settings between
 * configurations.
 */
#include "config/settings_text.h"

#include <algorithm>

namespace krd5::config {

namespace {

constexpr char kHeader[] =
    "# KRD5 module settings, one \"name = value\" line each, written by krd5 export; krd5 import\n"
    "# and krd5 write read them back. A setting left out keeps its factory value (or the value of\n"
    "# the --base template). Texts stand in double quotes and are stored in the code page of the\n"
    "# language line. A secret is written as @env:NAME (the environment variable NAME holds it)\n"
    "# or @file:PATH (the file holds it).\n";

// Strips only spaces and tabs from both ends; a trailing carriage return is removed by the caller
// before this.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string FormatSettingsText(const ModuleConfiguration& cfg, const ConfigContext& ctx,
                               bool withSecrets, std::string_view language) {
    std::string out = kHeader;
    if (!language.empty())
        out += "\n" + std::string(kLanguageLineName) + " = " + QuoteText(language) + "\n";
    std::string page;
    for (const SettingRow& row : SettingTable()) {
        if (row.readOnly) continue;
        // A page line is written whenever the page differs from the previous row's page, so rows
        // of one page must stand together in the table or their page line appears again.
        if (row.page != page) {
            page = row.page;
            out += "\n[" + page + "]\n";
        }
        std::string value = row.show(cfg, ctx);
        // An empty secret stays as "", because a reference would stand for a secret that is not
        // set.
        if (row.secret && !withSecrets && value != "\"\"") value = SecretReference(row.name);
        out += row.name + " = " + value + "\n";
    }
    return out;
}

SettingsTextLines ParseSettingsText(std::string_view text, const std::string& fileName) {
    SettingsTextLines out;
    // A byte order mark some editors put first.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Counts every line, blank and comment lines too, so each place matches the line number an
    // editor shows.
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed is taken whole: find gives npos and the rest of the text
        // is consumed.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = Trim(line);
        const std::string place = fileName + ":" + std::to_string(number);
        if (line.empty() || line.front() == '#') continue;
        // Page lines are only checked for their closing bracket; a name's page comes from the
        // setting table, not from the section it stands in.
        if (line.front() == '[') {
            if (line.back() != ']')
                out.errors.push_back({place, std::string(line), "a page line ends with ]"});
            continue;
        }
        const std::size_t eq = line.find('=');
        const std::string_view name = Trim(line.substr(0, eq));
        if (eq == std::string_view::npos || name.empty()) {
            // Named by its first word only: the line may hold a secret.
            const std::string word(
                line.substr(0, std::min(line.find_first_of(" \t"), line.size())));
            out.errors.push_back({place, word, "not a \"name = value\" line"});
            continue;
        }
        // The value is kept as written, quotes included; ApplySettings interprets it.
        SettingValue value{std::string(name), std::string(Trim(line.substr(eq + 1))), place};
        if (value.name != kLanguageLineName)
            out.values.push_back(std::move(value));
        else if (out.language)
            out.errors.push_back(
                {place, value.name, "given twice (first at " + out.language->place + ")"});
        else
            out.language = std::move(value);
    }
    return out;
}

std::vector<SettingError> ApplySettingsText(ModuleConfiguration& cfg, std::string_view text,
                                            const std::string& fileName, const ConfigContext& ctx,
                                            const SecretSources& secrets) {
    SettingsTextLines lines = ParseSettingsText(text, fileName);
    // cfg stays untouched until every line and every value has passed.
    ModuleConfiguration work = cfg;
    std::vector<SettingError> errors = ApplySettings(work, lines.values, ctx, secrets);
    if (lines.errors.empty() && errors.empty()) {
        cfg = std::move(work);
        return {};
    }
    // In line order: the places are fileName:N.
    auto line = [&](const SettingError& e) {
        // Example: the place "a.txt:12" gives 12; rfind takes the last colon, so a colon inside
        // the file name does not matter.
        return std::stol(e.place.substr(e.place.rfind(':') + 1));
    };
    errors.insert(errors.end(), lines.errors.begin(), lines.errors.end());
    // The sort is stable, so on one line the value errors, appended first, stay ahead of that
    // line's parse errors.
    std::stable_sort(
        errors.begin(), errors.end(),
        [&](const SettingError& a, const SettingError& b) { return line(a) < line(b); });
    return errors;
}

std::vector<SettingValue> AllSettingValues(const ModuleConfiguration& cfg,
                                           const ConfigContext& ctx) {
    std::vector<SettingValue> values;
    for (const SettingRow& row : SettingTable())
        if (!row.readOnly) values.push_back({row.name, row.show(cfg, ctx), row.name});
    return values;
}

}  // namespace krd5::config
