/*
 * Loads the --values CSV of write --each and hands each module its line. Load reads the file, maps
 * header columns to settings and builds one ValuesLine per record. It applies each line to a copy
 * of the template, so every error in the file is gathered before any module is touched. LineFor
 * then serves lines to the stations under a mutex: a module gets its own serial's line, or the
 * next unused "*" line, and keeps that line when it comes again. ApplyValuesLine and
 * ChangedSettings reuse the same line after a write, and error texts about secrets never quote the
 * refused character.
 */
#include "cli/module_values.h"

#include <QString>

#include <filesystem>

#include "cli/csv.h"
#include "cli/dump.h"
#include "link/files.h"

namespace krd5::cli {

using namespace krd5::config;

namespace {

// Matched case-insensitively against the header, so "Serial" and "SERIAL" also name the key
// column.
constexpr char kSerialColumn[] = "serial";

// Strips only spaces and tabs. An all-blank text becomes empty, which the callers treat as a
// missing name or serial.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsSecretReference(const std::string& field) {
    return field.rfind("@env:", 0) == 0 || field.rfind("@file:", 0) == 0;
}

// The field as its row takes it: as written (numbers, words, texts in quotes, secret
// references), else as a text in quotes; refused both ways, in the form the row shows.
std::string ValueForm(const SettingRow& row, const std::string& field,
                      const ModuleConfiguration& cfg, const ConfigContext& ctx) {
    // field is never empty here, because Load skips empty fields. Quoted texts and secret
    // references on secret rows pass unchanged.
    if (field.front() == '"' || (row.secret && IsSecretReference(field))) return field;
    ModuleConfiguration scratch = cfg;
    // A falsy result from parse keeps that form. The field as written is tried first and its
    // quoted form second, each on a fresh copy of cfg. If both are refused, the form that show()
    // uses is kept, so the error quotes the field the way dump would print it.
    if (!row.parse(scratch, field, ctx)) return field;
    const std::string quoted = QuoteText(field);
    // Reset so the quoted try starts from the template, not from whatever the first try left
    // behind.
    scratch = cfg;
    if (!row.parse(scratch, quoted, ctx)) return quoted;
    const std::string shown = row.show(cfg, ctx);
    return !shown.empty() && shown.front() == '"' ? quoted : field;
}

// An error about a secret names the rule, never a character of the secret.
std::string ErrorText(const SettingError& e) {
    // Only secret rows whose rule starts with kCharacter are rewritten. The rest of that rule,
    // which may quote the character, is dropped.
    const SettingRow* row = FindSetting(e.name);
    constexpr std::string_view kCharacter = "a character the module cannot store";
    if (row && row->secret && e.rule.rfind(kCharacter, 0) == 0)
        return SettingError{e.place, e.name, std::string(kCharacter) + " (a secret: not shown)"}
            .Text();
    return e.Text();
}

}  // namespace

std::vector<std::string> ApplyValuesLine(const ValuesLine& line, ModuleConfiguration& cfg,
                                         const ConfigContext& ctx, const SecretSources& secrets) {
    std::vector<std::string> out;
    // One text per SettingError, in the order ApplySettings returns them.
    for (const SettingError& e : ApplySettings(cfg, line.values, ctx, secrets))
        out.push_back(ErrorText(e));
    return out;
}

bool ModuleValues::Load(const std::string& file, const ModuleConfiguration& templated,
                        const ConfigContext& ctx, std::vector<std::string>& errors) {
    file_ = file;
    const std::string& name = file;
    // SecretSources is given the CSV's own folder, the folder its @file: references are taken
    // from.
    secrets_.folder = std::filesystem::path(file).parent_path();
    const FileBytes read = ReadFileBytes(file, kDataFileLimit);
    // A missing file gets a plain "no such file"; other failures, the size limit included, are
    // worded by FileErrorText.
    if (!read) {
        errors.push_back(name + ": " +
                         (read.error == FileError::Missing
                              ? std::string("no such file")
                              : FileErrorText(read.error, kDataFileLimit)));
        return false;
    }
    const CsvParse csv = ParseCsv(
        std::string_view(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size()));
    // Formats a place as "FILE, line L, column C"; a column of 0 leaves the column out.
    auto place = [&](int line, int column) {
        return name + ", line " + std::to_string(line) +
               (column > 0 ? ", column " + std::to_string(column) : std::string());
    };
    // A CSV syntax error stops loading at once, because no record can be trusted after it.
    if (!csv.error.empty()) {
        errors.push_back(place(csv.line, csv.column) + ": " + csv.error);
        return false;
    }
    if (csv.records.empty()) {
        errors.push_back(name +
                         ": no header line (the first line names the columns: serial and the "
                         "settings as krd5 dump prints them)");
        return false;
    }
    // errors may already hold entries from the caller, so success means no entry was added after
    // this point.
    const std::size_t before = errors.size();
    // The header: the serial number's column and one setting a column.
    const CsvRecord& header = csv.records.front();
    int serialColumn = -1;
    std::vector<const SettingRow*> columns(header.size(), nullptr);
    std::map<std::string, int> named;
    for (std::size_t c = 0; c < header.size(); ++c) {
        const std::string column = Trimmed(header[c].text);
        const std::string at = place(header[c].line, header[c].column);
        if (column.empty()) {
            errors.push_back(at + ": a column without a name");
            continue;
        }
        // Duplicate names are found after trimming and compared exactly. The first column's number
        // is kept so that the error can point at it.
        if (const auto [it, added] = named.emplace(column, header[c].column); !added) {
            errors.push_back(at + ": " + column + ": given twice (first in column " +
                             std::to_string(it->second) + ")");
            continue;
        }
        if (QString::fromStdString(column).compare(kSerialColumn, Qt::CaseInsensitive) == 0) {
            serialColumn = static_cast<int>(c);
            continue;
        }
        // An unknown or read-only column stays nullptr, so its fields are skipped below while the
        // lines are still checked.
        const SettingRow* row = FindSetting(column);
        if (row == nullptr)
            errors.push_back(at + ": " + column +
                             ": no such setting (the columns are named as krd5 dump prints the "
                             "settings)");
        else if (row->readOnly)
            errors.push_back(at + ": " + column +
                             ": read-only: the module's own, not a setting");
        else
            columns[c] = row;
    }
    if (serialColumn < 0)
        errors.push_back(place(header.front().line, 0) +
                         ": no \"serial\" column (each line's module: its serial number, or * for "
                         "the next module without a line of its own)");
    if (csv.records.size() == 1) errors.push_back(name + ": no line of values after the header");
    // The lines are checked too when only a column was refused: every error is told at once.
    if (serialColumn < 0 || csv.records.size() == 1) return false;

    // Only concrete serials go in here; "*" may appear on any number of lines.
    std::map<std::string, int> serials;  // serial number -> line
    for (std::size_t r = 1; r < csv.records.size(); ++r) {
        const CsvRecord& record = csv.records[r];
        ValuesLine line;
        // A line's number is the line of its first field, which is where the record starts in the
        // file.
        line.line = record.front().line;
        const CsvField& key = record[static_cast<std::size_t>(serialColumn)];
        line.serial = Trimmed(key.text);
        // A line with a blank serial is refused and not stored, so no module can ever get it.
        if (line.serial.empty()) {
            errors.push_back(place(key.line, key.column) +
                             ": no serial number (give one, or * for the next module without a "
                             "line of its own)");
            continue;
        }
        if (line.serial != "*") {
            if (const auto [it, added] = serials.emplace(line.serial, line.line); !added) {
                errors.push_back(place(key.line, key.column) + ": " +
                                 line.serial + ": given twice (first at line " +
                                 std::to_string(it->second) + ")");
                continue;
            }
        }
        // Empty fields are skipped, so the template keeps its value for them.
        for (std::size_t c = 0; c < record.size(); ++c) {
            const SettingRow* row = columns[c];
            if (row == nullptr || record[c].text.empty()) continue;
            line.values.push_back({row->name, ValueForm(*row, record[c].text, templated, ctx),
                                   place(record[c].line, record[c].column)});
        }
        // Each line is tried alone on a fresh copy of the template, so one line's values never
        // affect another line's check.
        ModuleConfiguration check = templated;
        for (std::string& e : ApplyValuesLine(line, check, ctx, secrets_))
            errors.push_back(std::move(e));
        // A stored line's index goes into stars_ (handed out in file order) or under its serial in
        // bySerial_.
        if (line.serial == "*") {
            stars_.push_back(lines_.size());
        } else {
            bySerial_[line.serial] = lines_.size();
        }
        lines_.push_back(std::move(line));
    }
    return errors.size() == before;
}

const ValuesLine* ModuleValues::LineFor(const std::string& serial) {
    // The lock covers both the lookup and the nextStar_ step, so two stations can never draw the
    // same "*" line.
    std::lock_guard lock(mutex_);
    if (const auto it = bySerial_.find(serial); it != bySerial_.end()) return &lines_[it->second];
    if (nextStar_ >= stars_.size()) return nullptr;
    const std::size_t given = stars_[nextStar_++];
    // The given "*" line is recorded under the serial. For example, with "*" lines at indexes 2
    // and 5: A gets 2, B gets 5, A again gets 2, and C gets nullptr.
    bySerial_[serial] = given;
    return &lines_[given];
}

std::vector<std::string> ChangedSettings(const ValuesLine& line, const ModuleConfiguration& before,
                                         const ModuleConfiguration& after,
                                         const ConfigContext& ctx) {
    std::vector<std::string> names;
    // Compares the two dumps and keeps a difference only when the line set that setting. The names
    // come in dump order, and a setting the line set to its old value is not listed.
    for (const DumpDifference& d :
         DiffDumps(DumpConfiguration(before, ctx), DumpConfiguration(after, ctx), false))
        for (const SettingValue& v : line.values)
            if (v.name == d.key) names.push_back(d.key);
    return names;
}

}  // namespace krd5::cli
