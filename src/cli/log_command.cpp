/*
 * Implements the krd5 log command. It has two paths: decode turns saved record-log files into
 * rows, and fetch asks a connected module for its event log and prints the rows as records arrive.
 * Both build an EventLogDecoder on cached language phrases. Both print through a RowPrinter, which
 * drops rows the --kinds filter hides, writes tab-separated UTF-8 lines or JSON objects, and
 * throws StandardOutputLost at the first failed write. Decode reads each file through
 * SavedLogReader and turns the error that stops a file into one standard-error line and exit code
 * 1. Fetch installs a record callback on the link, sends one request, waits until the module has
 * been quiet for kLogQuietMs, then can save the raw lines.
 */
#include "cli/log_command.h"

#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "cli/json_output.h"
#include "cli/session.h"
#include "cli/terminal.h"
#include "lang/language.h"
#include "link/files.h"
#include "link/secrets.h"
#include "link/tkrd2.h"
#include "logs/live_logs.h"
#include "logs/saved_logs.h"

namespace krd5::cli {

namespace fs = std::filesystem;

// The one-line usage shown in the command list; Commands in options.cpp pairs it with kLogHelp.
const char* const kLogSynopsis =
    "krd5 log decode FILE... [--mask] | krd5 log fetch [--save] [options]";
// The help of krd5 log. It describes the quiet time (kLogQuietMs), the default kinds
// (LogFilter::AtStart) and the read limits (kSavedLogFileLimit, kLongestSavedLogLine), so it must
// change together with them.
const char* const kLogHelp =
    "krd5 log decode FILE...\n"
    "  Prints the rows of saved record logs (the \"_comm.gsl\" files of the log folder), the "
    "files\n"
    "  in the order given: one row a line, date-time, entry name and data text separated by tabs,\n"
    "  each row as soon as its line is decoded.\n"
    "  Records from a file are shown unmasked, as the log window shows an opened file: the\n"
    "  access code at the start of a received SMS text, register dumps and Keybus packets in\n"
    "  hex. Before sharing the output, add --mask.\n"
    "  A line of a file that is not a record in hexadecimal ends that file: the rows before it\n"
    "  are printed and the line's error goes to standard error. A file that is missing, cannot\n"
    "  be read or is larger than 256 MiB is one line on standard error. Either gives exit code 1\n"
    "  after the other files.\n"
    "krd5 log fetch\n"
    "  Connects to the module, asks it for its event log and prints the rows as the records\n"
    "  arrive. The module sends no end mark: fetch ends when no record has come for 3 seconds.\n"
    "  The access code at the start of a received SMS text is shown as **** unless --full.\n"
    "  --save   also saves the records as a record log in the log folder (the per-user data\n"
    "           folder + \"KRD5 Loader/Logs\", as the configurator saves its logs), named from\n"
    "           the start and end of the fetch; krd5 log decode and the log window open it\n"
    "           (the saved records are never masked)\n"
    "Options of both:\n"
    "  --kinds LIST   only the rows the viewer's boxes in LIST show (rows no box names, such as\n"
    "                 \"SMS IN TEXT\", always): comma-separated names of sms, gprs1, gprs2,\n"
    "                 alarm-server, keybus, tech, call, pstn, io, serial, raw, or all. Without\n"
    "                 --kinds, the boxes checked when the log window opens: sms, gprs1, gprs2,\n"
    "                 tech, call, pstn, io\n"
    "  --full         full log details (as LOGFULL=1 in Settings.ini): the serial number, data\n"
    "                 length and data of alarm-server packets; with fetch also register dumps,\n"
    "                 Keybus packets in hex and the access code of a received SMS text\n"
    "  --mask         the access code at the start of a received SMS text as ****, also in\n"
    "                 decode and with --full; the record's DATA row (--kinds raw) then shows\n"
    "                 only its type\n";

namespace {

// Writes the byte as \x and two upper-case hex digits, so a tab (9) becomes "\x09". The 8-byte
// buffer holds those 4 characters and the terminator for any value up to 0xFF, and callers pass
// only control characters.
void AppendEscape(std::string& out, unsigned c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    out += buf;
}

// A row's text on one line, in UTF-8: control characters (tabs and line breaks among them) as
// \xNN, a lone surrogate as U+FFFD.
void AppendField(std::string& out, std::u16string_view s) {
    // Walks UTF-16 code units. Printable ASCII is copied, and code units below 0x20 and 0x7F are
    // escaped so that a tab or line break in a text cannot split the tab-separated row.
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                AppendEscape(out, static_cast<unsigned>(c));
            else
                out += static_cast<char>(c);
            continue;
        }
        // A high surrogate followed by a low one becomes one code point and consumes both units.
        // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Any other
        // surrogate becomes U+FFFD, which is then written as three bytes.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        // Picks 2, 3 or 4 UTF-8 bytes by range, and the last continuation byte (the low 6 bits) is
        // appended below for all three. For example U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 =
        // A9.
        if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        }
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A date-time read from a file may hold any byte: control bytes as \xNN, the others as Latin-1.
void AppendShown(std::string& out, std::string_view text) {
    // Each byte of 0x80 and above is taken as a Latin-1 code point and written as two UTF-8 bytes
    // (0xB0 becomes C2 B0), so the output stays valid UTF-8 whatever the file held.
    for (const char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 || u == 0x7F) {
            AppendEscape(out, u);
        } else if (u < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | u >> 6);
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
}

// Used for the reader's error text, which may quote bytes of the damaged line.
std::string Shown(const std::string& text) {
    std::string out;
    AppendShown(out, text);
    return out;
}

// Builds the line without its newline. RowPrinter adds the newline, and LogRowLine returns the
// line as it is.
void AppendRowLine(std::string& out, const logs::LogRow& row) {
    AppendShown(out, row.dateTime);
    out += '\t';
    AppendField(out, row.entry);
    out += '\t';
    AppendField(out, row.data);
}

// The phrases of the language chosen, each converted once: a decode asks for the same few
// phrases again and again.
logs::LogTexts LanguageTexts() {
    // The cache sits behind a shared_ptr so that every copy of the phrase function shares one
    // table. It is indexed by phrase number and grows to n + 1 on the first request for n.
    auto cache = std::make_shared<std::vector<std::optional<std::u16string>>>();
    logs::LogTexts t;
    t.phrase = [cache](int n) {
        // Negative phrase numbers are not cached and are converted on every call.
        if (n < 0) return GetPhraseWide(n);
        const auto i = static_cast<std::size_t>(n);
        if (i >= cache->size()) cache->resize(i + 1);
        if (!(*cache)[i]) (*cache)[i] = GetPhraseWide(n);
        // Returns a copy of the cached text; the cache keeps the original.
        return *(*cache)[i];
    };
    // Text conversion is not cached: every call converts again.
    t.toWide = [](std::string_view s) { return LanguageTextToWide(s); };
    return t;
}

// The parse error is discarded here because CheckLogArguments has already refused a bad --kinds. A
// list that still fails to parse falls back to the kinds checked when the log window opens.
logs::LogFilter FilterOf(const Options& o) {
    if (!o.logKinds) return logs::LogFilter::AtStart();
    std::string error;
    return ParseLogKinds(*o.logKinds, error).value_or(logs::LogFilter::AtStart());
}

// Standard output, row by row. A failed write ends the command at once; the line on standard
// error that says why comes at the end (FinishOutput).
class RowPrinter {
  public:
    // json: a JSON object a row (--json), of the file named with SetFile.
    explicit RowPrinter(const logs::LogFilter& filter, bool json = false)
        : filter_(filter), json_(json) {}
    // The file name goes only into JSON rows; the text lines carry no file name.
    void SetFile(const std::string& file) { file_ = file; }
    // Counts the rows that passed the filter in either mode; it feeds the JSON summaries.
    int Rows() const { return rows_; }
    // Output is checked after every row, so a closed pipe stops the command at the first row it
    // loses rather than at the end.
    void Print(const std::vector<logs::LogRow>& rows) {
        for (const logs::LogRow& row : rows) {
            if (!filter_.Shows(row.kind)) continue;
            ++rows_;
            if (json_) {
                json::Emit(json::LogRow(row, file_));
                if (OutputFailed()) throw StandardOutputLost{};
                continue;
            }
            // line_ is reused for every row so that its buffer is not allocated again each time.
            line_.clear();
            AppendRowLine(line_, row);
            line_ += '\n';
            WriteOut(line_);
            if (OutputFailed()) throw StandardOutputLost{};
        }
    }
    // Called after each file and after each fetched record, so that rows reach a pipe before the
    // next error line or the next wait.
    void Flush() {
        FlushOut();
        if (OutputFailed()) throw StandardOutputLost{};
    }

  private:
    // Held by reference: the filter must outlive the printer. Decode and Fetch each declare it as
    // a local before the printer.
    const logs::LogFilter& filter_;
    bool json_;
    std::string file_;
    std::string line_;
    int rows_ = 0;
};

// One file of a decode: every line is decoded and its rows printed before the next is read.
// The error line of the file, empty when it was read to its end; errorLine: the number of the
// line it is about (0: none).
std::string DecodeFile(const std::string& file, logs::EventLogDecoder& decoder, bool fullLog,
                       RowPrinter& printer, int& errorLine) {
    // errorLine is reset on every call, so a value from the previous file never leaks into this
    // file's JSON error.
    errorLine = 0;
    const std::string name = PrintableUtf8(file);
    // Saved records are read with the same log pass phrase that Fetch --save writes them with.
    logs::SavedLogReader reader(file, Secrets().logPassPhrase);
    // A folder or device gets its own wording. Every other open failure is worded by FileErrorText
    // against the saved-log size limit.
    if (reader.OpenError() != FileError::None) {
        const FileError e = reader.OpenError();
        return name + ": " +
               (e == FileError::NotRegular ? std::string("a folder or device, not a log file")
                                           : FileErrorText(e, kSavedLogFileLimit));
    }
    logs::SavedLogLine line;
    // Added to the NotHex and TooLong errors: decoding stops at the first line that is not a
    // record and never resynchronises.
    const std::string notSaved =
        ": not a saved record (a damaged file, or one saved with another log pass phrase); "
        "the rest of the file is skipped";
    while (true) {
        // Reads one line at a time. Rows are printed before the next line is read, and an
        // interrupt is checked after each line, so Ctrl+C stops between records.
        switch (reader.Read(line)) {
            case logs::SavedLogReader::Next::Line:
                printer.Print(decoder.Decode(line.record, false, fullLog, line.timeText).rows);
                if (InterruptRequested()) throw Interrupted{};
                continue;
            case logs::SavedLogReader::Next::End:
                return {};
            // NotHex and TooLong set errorLine, so the JSON error names the line. ReadFailed
            // leaves it at 0 and names the last good line in its text instead.
            case logs::SavedLogReader::Next::NotHex:
                errorLine = reader.LineNumber();
                return name + ": line " + std::to_string(reader.LineNumber()) + ": " +
                       Shown(reader.Error()) + notSaved;
            case logs::SavedLogReader::Next::TooLong:
                errorLine = reader.LineNumber();
                return name + ": line " + std::to_string(reader.LineNumber()) + ": longer than " +
                       std::to_string(logs::kLongestSavedLogLine / 1024) + " KiB" + notSaved;
            case logs::SavedLogReader::Next::ReadFailed:
                return name + ": " + FileErrorText(reader.ReadError(), kSavedLogFileLimit) +
                       " (stopped after line " + std::to_string(reader.LineNumber()) + ")";
        }
    }
}

int Decode(const Options& o) {
    const logs::LogFilter filter = FilterOf(o);
    // One decoder serves every file in turn, with masking and filtering set once before the first
    // file.
    logs::EventLogDecoder decoder(LanguageTexts());
    decoder.MaskAccessCodes(o.maskCodes);
    decoder.ShowOnly(filter);
    RowPrinter printer(filter, o.json);
    int exitCode = kExitOk;
    int failedFiles = 0;
    // Starts at 1 because files[0] is the action word "decode".
    for (std::size_t i = 1; i < o.files.size(); ++i) {
        int line = 0;
        printer.SetFile(o.files[i]);
        const std::string error = DecodeFile(o.files[i], decoder, o.fullLog, printer, line);
        // Flushing before the error line keeps a file's rows ahead of its error when standard
        // output and standard error go to the same terminal.
        printer.Flush();
        if (error.empty()) continue;
        // A failed file does not stop the loop: the remaining files are still decoded, and the
        // exit code becomes 1 at the end.
        exitCode = kExitFailure;
        ++failedFiles;
        if (o.json) {
            QJsonObject failure = json::Error("log_file", error);
            failure.insert("file", json::Text(o.files[i]));
            if (line > 0) failure.insert("line", line);
            json::Emit(failure);
        }
        // The error reaches standard error in JSON mode too, after its JSON object.
        std::fprintf(stderr, "krd5: %s\n", error.c_str());
        std::fflush(stderr);
    }
    // The summary's file count leaves out the action word: for example "decode a b" reports 2.
    if (o.json)
        json::Emit({{"type", "summary"},
                    {"files", static_cast<qint64>(o.files.size() - 1)},
                    {"failed_files", failedFiles},
                    {"rows", printer.Rows()}});
    return exitCode;
}

int Fetch(const Options& o, config::ConfigContext& ctx, Progress& progress) {
    const logs::LogFilter filter = FilterOf(o);
    ModuleConnection session(o, ctx, progress);
    // Opens the link. An exception from the session ends the command before any callback is
    // installed.
    session.Connect(false, false);
    TKRD2& link = session.Link();
    logs::EventLogDecoder decoder(LanguageTexts());
    decoder.MaskAccessCodes(o.maskCodes);
    // Collects the raw lines that --save writes; it is unused without --save.
    logs::LiveLogs saved;  // named from the start of the fetch
    RowPrinter printer(filter, o.json);
    int records = 0;
    TimerService& timers = session.Clock().Timers();
    // The start of the current quiet time, reset when the request is written and on every record.
    Duration quietSince{0};  // since the request went out or the last record came
    bool sent = false, dropped = false, outputLost = false;
    // Runs for each record from the link. After standard output is lost, records are still counted
    // and their raw lines still kept, but printing stops.
    link.OnKeybusData = [&](TKRD2&, const tduomenys& payload) {
        logs::DecodedRecord d = decoder.Decode(payload, true, o.fullLog);
        // Nothing is thrown out of a link event: the wait below ends the command.
        try {
            if (!outputLost) {
                printer.Print(d.rows);
                printer.Flush();
            }
        } catch (const StandardOutputLost&) {
            outputLost = true;
        }
        if (d.rawLine) saved.AddRawLine(*d.rawLine);
        ++records;
        // Every record pushes the end of the fetch kLogQuietMs further out.
        quietSince = timers.now();
    };
    constexpr std::uint8_t kWholeLog = 2;
    // One request for the log. The records come back through OnKeybusData, with no end mark.
    link.RequestEventLog(kWholeLog);
    const TKRD2::Ticket last = link.EndOfExchange();
    // A ticket of 0, or a refused write notification, means the request never went out. Once it is
    // written, the quiet clock starts from that moment.
    if (last == 0 || !link.WhenWritten(last, [&](bool written) {
            sent = written;
            dropped = !written;
            quietSince = timers.now();
        }))
        throw CliError("The module went away (unplugged or no longer answering on USB)");
    progress.Note("Reading the module's event log...");

    // Ends on a refused write, a lost link, lost output, or kLogQuietMs of silence after the
    // request was written. For example, with the last record at 10.0 s the wait ends at 13.0 s.
    session.Clock().WaitFor(
        [&] {
            return dropped || !link.Connected() || outputLost ||
                   (sent && timers.now() - quietSince >= std::chrono::milliseconds(kLogQuietMs));
        },
        -1);
    // Lost output is checked first, so it wins over a disconnect that happened at the same time.
    if (outputLost) throw StandardOutputLost{};
    if (dropped || !link.Connected())
        throw CliError("The module went away while its event log was read (" +
                       std::to_string(records) + " records came)");
    // Cleared before this function returns, because the callback refers to locals of this frame.
    link.OnKeybusData = nullptr;
    session.SaveSimulatorState();
    progress.Note(std::to_string(records) + " event-log records");
    QJsonObject summary{{"type", "summary"}, {"records", records}, {"rows", printer.Rows()}};
    if (o.saveLog) {
        // Written to the same folder and with the same pass phrase that krd5 log decode and the
        // log window read.
        const logs::SaveLogsResult r =
            saved.SaveLogs(logs::DefaultLogFolder(), Secrets().logPassPhrase);
        // The first failed path is reported as a file error, and the command fails after the rows
        // were already printed.
        if (!r.failed.empty())
            throw CliError(r.failed.front().string() + ": " + r.failure)
                .As("file")
                .About(r.failed.front().string());
        // r.written is empty when no record came; that is reported as progress, not as an error.
        if (r.written.empty())
            progress.Note("No records: no log file written");
        else if (!o.quiet)
            std::fprintf(stderr, "Saved %s\n", r.written.front().string().c_str());
        if (!r.written.empty()) summary.insert("saved", json::Text(r.written.front().string()));
    }
    if (o.json) json::Emit(summary);
    return kExitOk;
}

}  // namespace

// files[0] carries the action word; for decode the file names follow it.
std::string CheckLogArguments(const Options& o) {
    if (o.files.empty()) return "log needs decode FILE... or fetch";
    const std::string& what = o.files[0];
    if (what == "decode") {
        if (o.files.size() < 2) return "log decode needs one or more saved log files";
        if (o.saveLog) return "--save is an option of log fetch";
        // Decode talks to no module, so the module options are refused rather than ignored.
        if (o.simulator || o.password || o.passwordFile)
            return "log decode works on files only and talks to no module";
    } else if (what == "fetch") {
        if (o.files.size() > 1) return "log fetch takes no file argument";
    } else {
        return "log: unknown action \"" + what + "\" (decode or fetch)";
    }
    // --kinds is parsed here so that a bad name is a usage error before anything is read or
    // connected.
    if (o.logKinds) {
        std::string error;
        if (!ParseLogKinds(*o.logKinds, error)) return error;
    }
    return {};
}

std::optional<logs::LogFilter> ParseLogKinds(const std::string& list, std::string& error) {
    // "all" is recognised only as the whole argument; inside a list it is looked up as a box name.
    if (list == "all") return logs::LogFilter::All();
    logs::LogFilter filter = logs::LogFilter::None();
    std::size_t start = 0;
    // Splits on commas and looks up every piece. A trailing comma gives an empty last piece, which
    // is looked up like any other. For example "sms,io" checks the boxes named sms and io.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string name = list.substr(start, end - start);
        bool known = false;
        // Names are matched exactly, case included. A name shared by several boxes checks all of
        // them, and a name given twice has no further effect.
        for (const logs::LogBoxInfo& b : logs::LogBoxes())
            if (b.name == name) {
                filter.SetChecked(b.box, true);
                known = true;
            }
        if (!known) {
            std::string names;
            for (const logs::LogBoxInfo& b : logs::LogBoxes())
                names += std::string(names.empty() ? "" : ", ") + std::string(b.name);
            // The error lists every box name and then all, in the order LogBoxes gives them.
            error = "--kinds: unknown kind \"" + name + "\" (known: " + names + ", all)";
            return std::nullopt;
        }
        start = end + 1;
    }
    return filter;
}

std::string LogRowLine(const logs::LogRow& row) {
    std::string line;
    AppendRowLine(line, row);
    return line;
}

int LogCommand(const Options& o, config::ConfigContext& ctx, Progress& progress) {
    // at(0) holds because CheckLogArguments refused an empty list; any action other than decode
    // has already been checked to be fetch.
    if (o.files.at(0) == "decode") return Decode(o);
    return Fetch(o, ctx, progress);
}

}  // namespace krd5::cli
