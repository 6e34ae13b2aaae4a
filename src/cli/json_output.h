#pragma once
// krd5 --json: the documents a script reads on standard output instead of the sentences. One
// compact JSON object a line: a command's one document, or one object a line for the commands
// that print as they go (write --each, log). docs/krd5-json.md describes every shape.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

#include "cli/dump.h"
#include "cli/provision_record.h"
#include "logs/event_log_decoder.h"

namespace krd5::cli {

struct CliError;

namespace json {

// The commands that take --json, blank-separated (the option table's list).
inline constexpr char kCommands[] = "info read dump diff write log";

// A text for a document: valid UTF-8 as it is, anything else as the terminal shows it (\xNN).
QString Text(std::string_view utf8);

// A dump line's value typed: a quoted text as a string, yes and no as a boolean, a whole or
// decimal number as a number, anything else (names, lists, hex words) as the text shown.
QJsonValue Value(const std::string& shown);

// The settings of a dump: "settings" {name: value} (secrets masked unless showSecrets),
// "secrets" [names], "pages" [{"name", "settings": [names in order]}].
QJsonObject Settings(const std::vector<DumpLine>& lines, bool showSecrets);

// The differences of a diff: [{"page", "key", "a", "b", "secret"}], a side without the setting
// null.
QJsonArray Differences(const std::vector<DumpDifference>& differences);

// One module of a provisioning batch; errorKind is empty when it was written and verified.
QJsonObject ProvisionedModule(const ProvisionEntry& entry, const std::string& errorKind);

// One row of a log: file is empty for rows from the module.
QJsonObject LogRow(const logs::LogRow& row, const std::string& file);

// {"type": "error", "kind", "message"} and what else the failure names: "file", "line",
// "serial" (the module it happened on), "differed", "help" (usage errors).
QJsonObject Error(const std::string& kind, const std::string& message);
QJsonObject Error(const CliError& error, const std::string& command);

// Writes the object as one line on standard output.
void Emit(const QJsonObject& document);

// What --json prints, for a command's help; empty for a command without --json.
std::string Help(const std::string& command);

}  // namespace json
}  // namespace krd5::cli
