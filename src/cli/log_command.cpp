#include "cli/log_command.h"

#include <QString>

#include <cstdio>
#include <filesystem>

#include "cli/session.h"
#include "lang/language.h"
#include "link/secrets.h"
#include "link/tkrd2.h"
#include "logs/live_logs.h"
#include "logs/saved_logs.h"

namespace krd5::cli {

namespace fs = std::filesystem;

const char* const kLogSynopsis = "krd5 log decode FILE... | krd5 log fetch [--save] [options]";
const char* const kLogHelp =
    "krd5 log decode FILE...\n"
    "  Prints the rows of saved record logs (the \"_comm.gsl\" files of the log folder), the "
    "files\n"
    "  in the order given: one row a line, date-time, entry name and data text separated by tabs.\n"
    "  A line of a file that is not a record in hexadecimal ends that file: the rows before it\n"
    "  are printed and the line's error goes to standard error. A file that cannot be read is\n"
    "  one line on standard error. Either gives exit code 1 after the other files.\n"
    "krd5 log fetch\n"
    "  Connects to the module, asks it for its event log and prints the rows as the records\n"
    "  arrive. The module sends no end mark: fetch ends when no record has come for 3 seconds.\n"
    "  --save   also saves the records as a record log in the log folder (the per-user data\n"
    "           folder + \"KRD5 Loader/Logs\", as the configurator saves its logs), named from\n"
    "           the start and end of the fetch; krd5 log decode and the log window open it\n"
    "Options of both:\n"
    "  --kinds LIST   only the rows the viewer's boxes in LIST show (rows no box names, such as\n"
    "                 \"SMS IN TEXT\", always): comma-separated names of sms, gprs1, gprs2,\n"
    "                 alarm-server, keybus, tech, call, pstn, io, serial, raw, or all. Without\n"
    "                 --kinds, the boxes checked when the log window opens: sms, gprs1, gprs2,\n"
    "                 tech, call, pstn, io\n"
    "  --full         full log details (as LOGFULL=1 in Settings.ini): alarm-server packet\n"
    "                 details, register dumps, and the access code at the start of a received\n"
    "                 SMS text, which is otherwise shown as ****\n";

namespace {

// A row's text on one line: control characters (tabs and line breaks among them) as \xNN.
std::string Field(const std::u16string& s) {
    std::u16string out;
    for (const char16_t c : s) {
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
            out.append(buf, buf + 4);
        } else {
            out.push_back(c);
        }
    }
    return QString::fromStdU16String(out).toStdString();
}

// A message read from a file may hold any byte: control bytes are shown as \xNN.
std::string Shown(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size())).toStdString();
}

logs::LogTexts LanguageTexts() {
    logs::LogTexts t;
    t.phrase = [](int n) { return GetPhraseWide(n); };
    t.toWide = [](std::string_view s) { return LanguageTextToWide(s); };
    return t;
}

logs::LogFilter FilterOf(const Options& o) {
    if (!o.logKinds) return logs::LogFilter::AtStart();
    std::string error;
    return ParseLogKinds(*o.logKinds, error).value_or(logs::LogFilter::AtStart());
}

void Print(const std::vector<logs::LogRow>& rows, const logs::LogFilter& filter) {
    for (const logs::LogRow& row : rows)
        if (filter.Shows(row.kind)) std::fputs((LogRowLine(row) + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int Decode(const Options& o) {
    const logs::LogFilter filter = FilterOf(o);
    logs::EventLogDecoder decoder(LanguageTexts());
    int exitCode = kExitOk;
    for (std::size_t i = 1; i < o.files.size(); ++i) {
        const std::string& file = o.files[i];
        const logs::SavedLogResult r =
            logs::OpenSavedLog(file, Secrets().logPassPhrase, decoder, o.fullLog);
        Print(r.rows, filter);
        std::error_code ec;
        if (r.status == logs::SavedLogResult::Status::NotReadable) {
            exitCode = kExitFailure;
            const char* why = !fs::exists(file, ec)        ? "no such file"
                              : fs::is_directory(file, ec) ? "a folder, not a log file"
                                                           : "cannot be read";
            std::fprintf(stderr, "krd5: %s: %s\n", file.c_str(), why);
        } else if (r.status == logs::SavedLogResult::Status::NotHex) {
            exitCode = kExitFailure;
            std::fprintf(stderr,
                         "krd5: %s: line %zu: %s: not a saved record (a damaged file, or one "
                         "saved with another log pass phrase); the rest of the file is skipped\n",
                         file.c_str(), r.badLine, Shown(r.error).c_str());
        }
    }
    return exitCode;
}

int Fetch(const Options& o, config::ConfigContext& ctx, Progress& progress) {
    const logs::LogFilter filter = FilterOf(o);
    ModuleConnection session(o, ctx, progress);
    session.Connect(false, false);
    TKRD2& link = session.Link();
    logs::EventLogDecoder decoder(LanguageTexts());
    logs::LiveLogs saved;  // named from the start of the fetch
    int records = 0;
    TimerService& timers = session.Clock().Timers();
    Duration quietSince{0};  // since the request went out or the last record came
    bool sent = false, dropped = false;
    link.OnKeybusData = [&](TKRD2&, const tduomenys& payload) {
        logs::DecodedRecord d = decoder.Decode(payload, true, o.fullLog);
        Print(d.rows, filter);
        if (d.rawLine) saved.AddRawLine(*d.rawLine);
        ++records;
        quietSince = timers.now();
    };
    constexpr std::uint8_t kWholeLog = 2;
    link.RequestEventLog(kWholeLog);
    const TKRD2::Ticket last = link.EndOfExchange();
    if (last == 0 || !link.WhenWritten(last, [&](bool written) {
            sent = written;
            dropped = !written;
            quietSince = timers.now();
        }))
        throw CliError("The module went away (unplugged or no longer answering on USB)");
    progress.Note("Reading the module's event log...");

    session.Clock().WaitFor(
        [&] {
            return dropped || !link.Connected() ||
                   (sent && timers.now() - quietSince >= std::chrono::milliseconds(kLogQuietMs));
        },
        -1);
    if (dropped || !link.Connected())
        throw CliError("The module went away while its event log was read (" +
                       std::to_string(records) + " records came)");
    link.OnKeybusData = nullptr;
    session.SaveSimulatorState();
    progress.Note(std::to_string(records) + " event-log records");
    if (o.saveLog) {
        const logs::SaveLogsResult r =
            saved.SaveLogs(logs::DefaultLogFolder(), Secrets().logPassPhrase);
        if (!r.failed.empty())
            throw CliError(r.failed.front().string() +
                           ": cannot be written (is the log folder writable?)");
        if (r.written.empty())
            progress.Note("No records: no log file written");
        else if (!o.quiet)
            std::fprintf(stderr, "Saved %s\n", r.written.front().string().c_str());
    }
    return kExitOk;
}

}  // namespace

std::string CheckLogArguments(const Options& o) {
    if (o.files.empty()) return "log needs decode FILE... or fetch";
    const std::string& what = o.files[0];
    if (what == "decode") {
        if (o.files.size() < 2) return "log decode needs one or more saved log files";
        if (o.saveLog) return "--save is an option of log fetch";
        if (o.simulator || o.password || o.passwordFile)
            return "log decode works on files only and talks to no module";
    } else if (what == "fetch") {
        if (o.files.size() > 1) return "log fetch takes no file argument";
    } else {
        return "log: unknown action \"" + what + "\" (decode or fetch)";
    }
    if (o.logKinds) {
        std::string error;
        if (!ParseLogKinds(*o.logKinds, error)) return error;
    }
    return {};
}

std::optional<logs::LogFilter> ParseLogKinds(const std::string& list, std::string& error) {
    if (list == "all") return logs::LogFilter::All();
    logs::LogFilter filter = logs::LogFilter::None();
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string name = list.substr(start, end - start);
        bool known = false;
        for (const logs::LogBoxInfo& b : logs::LogBoxes())
            if (b.name == name) {
                filter.SetChecked(b.box, true);
                known = true;
            }
        if (!known) {
            std::string names;
            for (const logs::LogBoxInfo& b : logs::LogBoxes())
                names += std::string(names.empty() ? "" : ", ") + std::string(b.name);
            error = "--kinds: unknown kind \"" + name + "\" (known: " + names + ", all)";
            return std::nullopt;
        }
        start = end + 1;
    }
    return filter;
}

std::string LogRowLine(const logs::LogRow& row) {
    return Shown(row.dateTime) + "\t" + Field(row.entry) + "\t" + Field(row.data);
}

int LogCommand(const Options& o, config::ConfigContext& ctx, Progress& progress) {
    if (o.files.at(0) == "decode") return Decode(o);
    return Fetch(o, ctx, progress);
}

}  // namespace krd5::cli
