/*
 * Turns dump lines, diff results, provisioning entries, log rows and errors into the JSON objects
 * printed with --json, and writes each as one compact line on standard output. Value gives the
 * shown text of a setting a JSON type; Settings and Differences build on it. Text passes every
 * string through, so bytes that are not UTF-8 come out escaped as the terminal prints them. Help
 * adds the --json description to a command's help text.
 */
#include "cli/json_output.h"

#include <QJsonDocument>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "cli/options.h"
#include "cli/session.h"
#include "cli/terminal.h"
#include "config/setting_table.h"
#include "logs/log_filters.h"

namespace krd5::cli::json {

namespace {

// True only for a non-empty run of ASCII digits: no sign, dot or blank.
bool Digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An empty text leaves the key out of the object instead of writing "".
void Insert(QJsonObject& o, const char* key, const std::string& text) {
    if (!text.empty()) o.insert(QLatin1String(key), Text(text));
}

}  // namespace

QString Text(std::string_view utf8) {
    const QByteArray bytes(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QString text = QString::fromUtf8(bytes);
    // Decoding and re-encoding give back the same bytes only for valid UTF-8; otherwise the text
    // is escaped the way the terminal prints it.
    if (text.toUtf8() == bytes) return text;
    return QString::fromStdString(PrintableUtf8(utf8));
}

QJsonValue Value(const std::string& shown) {
    // Quoted texts are checked first, so a text holding yes stays a string.
    if (std::optional<std::string> text = config::UnquoteText(shown)) return Text(*text);
    if (shown == "yes") return true;
    if (shown == "no") return false;
    // The minus is stripped only for the digit checks; stoll and stod get the whole text with its
    // sign, so "-42" gives -42.
    const std::string_view digits =
        !shown.empty() && shown[0] == '-' ? std::string_view(shown).substr(1) : shown;
    // Up to 15 digits: exact in a double, the number type of every JSON reader.
    if (Digits(digits) && digits.size() <= 15) return static_cast<qint64>(std::stoll(shown));
    // A decimal needs digits on both sides of a single dot and at most 16 characters with the dot:
    // "1.5" gives 1.5, while ".5", "5." and "1.2.3" stay texts.
    const std::size_t dot = digits.find('.');
    if (dot != std::string_view::npos && digits.size() <= 16 && Digits(digits.substr(0, dot)) &&
        Digits(digits.substr(dot + 1)))
        return std::stod(shown);
    return Text(shown);
}

QJsonObject Settings(const std::vector<DumpLine>& lines, bool showSecrets) {
    QJsonObject settings;
    QJsonArray secrets, pages, names;
    QString page;
    // A page goes into "pages" only if it got a setting; names is then emptied for the next page.
    auto closePage = [&] {
        if (!names.isEmpty()) pages.append(QJsonObject{{"name", page}, {"settings", names}});
        names = QJsonArray();
    };
    for (const DumpLine& l : lines) {
        const QString pageName = Text(l.page);
        // Pages close on a change of name, so a page that turns up again later would become a
        // second entry in "pages".
        if (pageName != page) {
            closePage();
            page = pageName;
        }
        const QString name = Text(l.key);
        // A firmware version is a text even when it has no letter ("111").
        const std::string shown = ShownValue(l, showSecrets);
        settings.insert(name, l.key == "firmware" ? QJsonValue(Text(shown)) : Value(shown));
        names.append(name);
        if (l.secret) secrets.append(name);
    }
    closePage();
    return {{"settings", settings}, {"secrets", secrets}, {"pages", pages}};
}

QJsonArray Differences(const std::vector<DumpDifference>& differences) {
    static const std::string kNone = "(none)";
    static const std::string kDiffers = " (differs)";
    QJsonArray out;
    for (const DumpDifference& d : differences) {
        auto side = [&](std::string v) -> QJsonValue {
            // "(none)" is the mark DiffDumps puts on a side without the setting; here it becomes
            // null.
            if (v == kNone) return QJsonValue::Null;
            // Two masked secrets that differ: the mark is the "secret" key's.
            if (d.secret && v.size() > kDiffers.size() && v.ends_with(kDiffers))
                v.resize(v.size() - kDiffers.size());
            return Value(v);
        };
        out.append(QJsonObject{{"page", Text(d.page)},
                               {"key", Text(d.key)},
                               {"a", side(d.a)},
                               {"b", side(d.b)},
                               {"secret", d.secret}});
    }
    return out;
}

QJsonObject ProvisionedModule(const ProvisionEntry& e, const std::string& errorKind) {
    QJsonObject o{{"type", "module"}};
    // Time, station, serial and firmware are left out when empty; template and its hash are always
    // written.
    Insert(o, "time", e.time);
    Insert(o, "station", e.station);
    Insert(o, "serial", e.serial);
    Insert(o, "firmware", e.firmware);
    o.insert("template", Text(e.templateName));
    o.insert("template_sha256", Text(e.templateSha256));
    o.insert("verified", e.verified);
    o.insert("records", static_cast<qint64>(e.records));
    QJsonArray differed;
    for (const std::string& name : e.differed) differed.append(Text(name));
    o.insert("differed", differed);
    // The values line and the list of settings are written only when valuesLine is positive.
    if (e.valuesLine > 0) {
        o.insert("values_line", e.valuesLine);
        QJsonArray settings;
        for (const std::string& name : e.settings) settings.append(Text(name));
        o.insert("settings", settings);
    }
    // Only an unverified entry gets an error object; an empty errorKind becomes "failure".
    if (!e.verified)
        o.insert("error", QJsonObject{{"kind", Text(errorKind.empty() ? "failure" : errorKind)},
                                      {"message", Text(e.reason)}});
    return o;
}

QJsonObject LogRow(const logs::LogRow& row, const std::string& file) {
    QJsonObject o{{"type", "row"}};
    Insert(o, "file", file);
    // A time read from a file may hold any byte: Latin-1, as the text output shows it.
    o.insert("time",
             QString::fromLatin1(row.dateTime.data(), static_cast<qsizetype>(row.dateTime.size())));
    o.insert("entry", QString::fromStdU16String(row.entry));
    o.insert("data", QString::fromStdU16String(row.data));
    QJsonValue box = QJsonValue::Null;
    // The row's kind is mapped to a box, then the box to its name by a search of the box list; a
    // kind without a box, or a box not in the list, leaves null.
    if (const auto b = logs::BoxOfKind(row.kind))
        for (const logs::LogBoxInfo& info : logs::LogBoxes())
            if (info.box == *b)
                box =
                    QString::fromLatin1(info.name.data(), static_cast<qsizetype>(info.name.size()));
    o.insert("box", box);
    return o;
}

QJsonObject Error(const std::string& kind, const std::string& message) {
    return {{"type", "error"}, {"kind", Text(kind)}, {"message", Text(message)}};
}

QJsonObject Error(const CliError& e, const std::string& command) {
    // The kind is the error's own, else "usage" for the usage exit code, else "failure".
    const bool usage = e.exitCode == kExitUsage;
    QJsonObject o = Error(!e.kind.empty() ? e.kind
                          : usage         ? std::string("usage")
                                          : std::string("failure"),
                          e.what());
    Insert(o, "file", e.file);
    if (e.fileLine > 0) o.insert("line", e.fileLine);
    // The serial of the last module worked on; left out when empty.
    Insert(o, "serial", LastModuleSerial());
    if (!e.differed.empty()) {
        QJsonArray differed;
        for (const std::string& name : e.differed) differed.append(Text(name));
        o.insert("differed", differed);
    }
    if (usage) o.insert("help", Text(HelpHint(command)));
    return o;
}

void Emit(const QJsonObject& document) {
    // Compact output holds no line breaks, so the added newline gives exactly one object a line;
    // flushing right away lets a script read each line as it is printed.
    QByteArray line = QJsonDocument(document).toJson(QJsonDocument::Compact);
    line += '\n';
    WriteOut(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    FlushOut();
}

std::string Help(const std::string& command) {
    // What each command prints with --json, as the help shows it under the option.
    static const std::map<std::string, const char*> shapes = {
        {"info",
         "{\"module_type\", \"serial\", \"release\", \"firmware\" (\"150m\"), \"firmware_version\" "
         "(150),\n"
         "\"firmware_letter\", \"password_required\", \"gprs_locked\", \"gprs_unlocked\"}\n"},
        {"read",
         "with -o -: {\"serial\", \"firmware\", \"settings\", \"secrets\", \"pages\"} as dump "
         "prints them;\n"
         "with -o FILE: {\"serial\", \"saved\": FILE, \"template_kind\": \"recorded\" or "
         "\"configuration\"}\n"},
        {"dump",
         "{\"file\", \"template_kind\", \"settings\": {NAME: value}, \"secrets\": [NAME],\n"
         "\"pages\": [{\"name\", \"settings\": [NAME]}]}, NAME as the text dump prints it; a text "
         "is\n"
         "a string, yes/no a boolean, a number a number, anything else the text printed;\n"
         "secrets are \"********\" unless --show-secrets\n"},
        {"diff",
         "{\"a\", \"b\", \"serial\" (with -), \"count\", \"differences\": [{\"page\", \"key\", "
         "\"a\", \"b\",\n"
         "\"secret\"}]}, values typed as dump types them, null on a side without the setting\n"},
        {"write",
         "{\"serial\", \"verified\": true, \"records\", \"requests\"}; with --dry-run\n"
         "{\"serial\", \"dry_run\": true, \"requests\", \"count\", \"differences\"} as diff "
         "prints them;\n"
         "with --each a line per module {\"type\": \"module\", \"time\", \"station\", "
         "\"serial\",\n"
         "\"firmware\", \"template\", \"template_sha256\", \"verified\", \"records\", "
         "\"differed\",\n"
         "and \"error\": {\"kind\", \"message\"} when it failed}, then a last line\n"
         "{\"type\": \"summary\", \"template\", \"template_sha256\", \"modules\", \"verified\", "
         "\"failed\"}\n"},
        {"log",
         "a line per row {\"type\": \"row\", \"file\" (decode), \"time\", \"entry\", \"data\",\n"
         "\"box\": its --kinds name or null}; a file that cannot be read to its end\n"
         "{\"type\": \"error\", \"kind\": \"log_file\", \"message\", \"file\", \"line\"}; a last "
         "line\n"
         "{\"type\": \"summary\", \"files\", \"failed_files\", \"rows\"} (decode) or\n"
         "{\"type\": \"summary\", \"records\", \"rows\", \"saved\"} (fetch)\n"},
    };
    const auto it = shapes.find(command);
    // A command without an entry gets empty text, so its help has no --json section.
    if (it == shapes.end()) return {};
    std::string text =
        "  --json   for scripts: JSON on standard output and nothing else (progress and notes "
        "go to\n"
        "           standard error), compact, one object a line; never asks for a password "
        "(give\n"
        "           --password TEXT, --password - or --password-file FILE); the same exit code.\n"
        "           A failure is one object {\"type\": \"error\", \"kind\", \"message\"} with "
        "\"file\",\n"
        "           \"line\" and \"serial\" where known; krd5-json.md (the package's "
        "documentation\n"
        "           folder, /usr/share/doc/krd5loader) tells every key and kind. Printed:\n";
    std::string_view shape = it->second;
    // Each line of the shape is indented to the option text's column; a last piece without a
    // newline still gets one, and an empty shape adds nothing.
    while (!shape.empty()) {
        const std::size_t end = shape.find('\n');
        text += "           " + std::string(shape.substr(0, end)) + "\n";
        shape.remove_prefix(end == std::string_view::npos ? shape.size() : end + 1);
    }
    return text;
}

}  // namespace krd5::cli::json
