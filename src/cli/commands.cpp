/*
 * Carries out the krd5 command-line commands. RunCommandLine handles parse errors, help, version
 * and completion itself. RunCommand loads the Environment (language file, Contact ID catalogue,
 * custom SMS list), picks the command by name, and turns each CliError, interruption or other
 * exception into one stderr line, a JSON error object with --json, and an exit code. Commands that
 * reach a module open a ModuleConnection and ReadAll first, then apply a template, plan with
 * SendAllSettings or FactoryDefault, and WriteAndVerify. A template is read once into a
 * TemplateFile and tried on a scratch configuration before any module is touched.
 */
#include "cli/commands.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "app/program_info.h"
#include "cli/command_support.h"
#include "cli/dump.h"
#include "cli/json_output.h"
#include "cli/log_command.h"
#include "cli/module_values.h"
#include "cli/provision_record.h"
#include "cli/session.h"
#include "cli/settings_text.h"
#include "cli/terminal.h"
#include "cli/update_report.h"
#include "config/config_templates.h"
#include "config/link_binding.h"
#include "config/write_plan.h"
#include "lang/data_files.h"
#include "lang/language.h"
#include "link/files.h"
#include "link/secrets.h"
#include "settings/local_settings.h"
#include "update/update_check.h"

namespace krd5::cli {

using namespace krd5::config;
namespace fs = std::filesystem;

namespace {

constexpr int kPhraseFactoryDefaultQuestion = 24;
constexpr int kPhraseNoNewerVersion = 411;

// An empty programFolder means the folder of the running executable; a caller can give another
// one.
std::string ProgramFolder(const Options& o) {
    return o.programFolder.empty() ? QCoreApplication::applicationDirPath().toStdString()
                                   : o.programFolder;
}

// The phrase in the current language, as UTF-8. Callers treat an empty result as a missing phrase
// and use their own fallback text.
std::string PhraseUtf8(int n) {
    return LanguageTextToUtf8(PhraseText(GetPhrase(n)));
}

std::string CurrentLanguageName() {
    const tkalba* l = Languages().Language(kCurrentLanguage);
    // Gives "English" when no current language exists, for example when the language file failed
    // to load.
    return l ? l->name : std::string("English");
}

}  // namespace

std::string LanguageNameUtf8(const LanguageTable& table, int index) {
    // index is not range-checked; callers pass positions within kalbos.
    const tkalba& l = table.kalbos[static_cast<std::size_t>(index)];
    // Each name is decoded with its own language's code page, not the current language's.
    return QString::fromStdU16String(table.LanguageTextToWide(l.name, index)).toStdString();
}

int FindLanguageArgument(const LanguageTable& table, const std::string& wanted) {
    const QString typed = QString::fromUtf8(wanted.data(), static_cast<qsizetype>(wanted.size()));
    // First compares the UTF-8 argument, ignoring case, against each language's decoded name. If
    // none matches, the table's own comparison against the 8-bit names gets a turn, so a name
    // copied from Settings.ini is still found.
    for (std::size_t i = 0; i < table.kalbos.size(); ++i)
        if (QString::fromUtf8(LanguageNameUtf8(table, static_cast<int>(i)))
                .compare(typed, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return table.FindLanguageNoCase(wanted);
}

namespace {

// The language file, the Contact ID catalogue and the custom SMS list beside the program; the
// language from --language, else Settings.ini, else English.
Environment LoadEnvironment(const Options& options) {
    Environment env;
    LanguageTable& table = Languages();
    // The shared Languages() table is emptied first, so nothing from a previous run in the same
    // process remains.
    table.Clear();
    const fs::path folder = ProgramFolder(options);
    const LanguageFileResult loaded = LoadLanguageFile(folder / "comps.txt", table.kalbos);
    // A missing or unreadable language file does not stop the run; the note is printed unless
    // --quiet is given.
    if (!loaded.ok && !options.quiet)
        std::fprintf(stderr,
                     "krd5: language file: %s (messages and module texts are not translated)\n",
                     loaded.error.c_str());
    for (const tkalba& l : table.kalbos) env.languageNames.push_back(l.name);
    std::string wanted = options.language;
    if (!wanted.empty()) {
        const int index = FindLanguageArgument(table, wanted);
        // An unknown --language ends the run with the usage exit code, listing every known name,
        // comma-separated, as the terminal shows it.
        if (index < 0) {
            std::string known;
            for (std::size_t i = 0; i < table.kalbos.size(); ++i)
                known += (known.empty() ? "" : ", ") + LanguageNameUtf8(table, static_cast<int>(i));
            throw CliError("unknown language \"" + wanted + "\" (known: " + known + ")",
                           kExitUsage);
        }
        table.SelectLanguageIndex(index);
    } else if (!table.kalbos.empty()) {
        // The configurator keeps the language's 8-bit name.
        wanted = settings::LocalSettings::ForProgram().ReadSetting(settings::kSettingsSection,
                                                                   "Language", "English");
        // The name from Settings.ini, or "English" when the setting is absent, is matched against
        // the 8-bit names.
        int index = table.FindLanguageNoCase(wanted);
        // An unknown stored name falls back to English. If English is missing too,
        // FindLanguageNoCase gives -1 and std::max turns that into index 0.
        if (index < 0) index = std::max(0, table.FindLanguageNoCase("English"));
        table.SelectLanguageIndex(index);
    }
    CidCatalogue catalogue = LoadCidDescriptions(folder / "CID_Descriptions.txt");
    ApplyCidDisplayNames(catalogue.entries, table);
    env.ctx.catalogue = std::move(catalogue.entries);
    // A template's Language line switches the current language later: the names stay in this one.
    env.ctx.catalogueTable = table.TableOf(kCurrentLanguage);
    env.ctx.customSms = LoadCustomCidSms(folder / "CustomCIDSMS.txt");
    env.ctx.phrases = PhrasesOf(table);
    return env;
}

bool IsTemplateName(const std::string& file) {
    // The extension is lowercased byte by byte, so "A.TPL" and "a.Mpf" are template names too.
    std::string ext = fs::path(file).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".tpl" || ext == ".mpf";
}

const char* KindName(TemplateKind kind) {
    return kind == TemplateKind::Recorded ? "recorded template" : "configuration template";
}
// The kind as --json names it.
const char* KindKey(TemplateKind kind) {
    return kind == TemplateKind::Recorded ? "recorded" : "configuration";
}

bool Printable(const std::string& s) {
    // An empty text counts as unprintable, as does any byte below 0x20. Bytes from 0x80 up pass,
    // because they are compared as unsigned.
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x20; });
}

// One line for what made a template unusable.
std::string TemplateErrorText(const Error& e) {
    switch (e.kind) {
        case ErrorKind::UnknownLanguage:
            // A file of another pass phrase deciphers into noise: no readable Language line.
            if (!Printable(e.detail)) return "damaged template: no readable Language line";
            // A readable Language line that no language of the file matches names that language,
            // in UTF-8.
            return "Couldn't find " + LanguageTextToUtf8(e.detail) + " language on loader";
        case ErrorKind::BadValue:
            return "damaged template: " + PhraseUtf8(kPhraseTemplateApplyFailed) + " (" + e.detail +
                   " holds a value the settings cannot take)";
        case ErrorKind::CorruptedFile:
            return "damaged template: " + e.FixedText();
        case ErrorKind::MissingFile:
            return "no such file";
        case ErrorKind::DamagedFile:
            return "damaged template: " + e.detail;
        case ErrorKind::BadHex:
        case ErrorKind::BadDigits:
            return LanguageTextToUtf8(e.FixedText());
        default:
            return "damaged template";
    }
}

// A template file as it was read once: a command that writes several modules gives every one
// the same bytes, whatever happens to the file on disk meanwhile.
struct TemplateFile {
    std::string name;
    TemplateKind kind = TemplateKind::Configuration;
    tduomenys bytes;
    // A settings text instead: every setting's value, the text applied to its base.
    std::shared_ptr<const std::vector<SettingValue>> settings;
};

// Reads and checks a template file; throws the one line that refuses it.
TemplateFile ReadTemplate(const std::string& file) {
    // Builds, but does not throw, a CliError prefixed with the file name, carrying the kind
    // ("file" unless given) and naming the file. Each check below throws it.
    const auto refused = [&](const std::string& why, const char* kind = "file") {
        return std::move(CliError(file + ": " + why).As(kind).About(file));
    };
    std::error_code ec;
    // The error_code overloads do not throw. A path that cannot be checked counts as absent, and
    // one whose folder test fails counts as no folder.
    if (!fs::exists(file, ec)) throw refused("no such file");
    if (fs::is_directory(file, ec)) throw refused("a folder, not a template");
    if (!IsTemplateName(file))
        throw refused("not a template name (a template ends in .tpl or .mpf)");
    // The read is capped at kTemplateFileLimit. An unreadable or oversized file is refused with
    // FileErrorText's line for that limit.
    FileBytes read = ReadFileBytes(file, kTemplateFileLimit);
    if (!read) throw refused(FileErrorText(read.error, kTemplateFileLimit));
    TemplateFile t{file, KindForFileName(file), std::move(read.bytes), nullptr};
    // An empty file is refused as a damaged template rather than a file error.
    if (t.bytes.empty()) throw refused("empty file, not a template", "damaged_template");
    // True when the bytes begin with kRecordedTemplateMagic. The kind taken from the extension
    // must agree with it: a .tpl file with the magic and a .mpf file without it are both refused.
    const bool magic =
        t.bytes.size() >= kRecordedTemplateMagic.size() &&
        std::equal(kRecordedTemplateMagic.begin(), kRecordedTemplateMagic.end(), t.bytes.begin());
    if (t.kind == TemplateKind::Configuration && magic)
        throw refused(
            "a recorded template under a configuration template's name (.tpl); name it "
            ".mpf",
            "damaged_template");
    if (t.kind == TemplateKind::Recorded && !magic)
        throw refused("damaged template: not a recorded template", "damaged_template");
    return t;
}

// Opens a template read before on top of cfg; throws the one line that refuses it. The
// template's values go through the page rules of the module it is opened for (module: the
// connected one's facts; none: every feature offered).
void ApplyTemplate(const TemplateFile& t, ModuleConfiguration& cfg, Environment& env,
                   const LinkFacts& module = {}) {
    // A settings text skips byte loading, the link facts and any language switch; its values are
    // applied as they are.
    if (t.settings) {
        ApplySettingValues(*t.settings, cfg, env);
        return;
    }
    // Set before loading, so the page rules see the module. An empty LinkFacts means every feature
    // is offered.
    env.ctx.link = module;
    const std::optional<tduomenys> bytes = t.bytes;
    const TemplateOutcome outcome =
        LoadTemplateBytes(t.kind, cfg, bytes, env.ctx, env.languageNames, t.name);
    if (!outcome.ok)
        throw CliError(t.name + ": " + TemplateErrorText(outcome.error))
            .As("damaged_template")
            .About(t.name);
    // A template's Language line makes that language current for everything that follows,
    // including later templates and messages.
    if (outcome.languageIndex >= 0) Languages().SelectLanguageIndex(outcome.languageIndex);
}

}  // namespace

void OpenTemplate(const std::string& file, ModuleConfiguration& cfg, Environment& env,
                  const LinkFacts& module) {
    if (IsSettingsTextName(file)) {
        // The settings text is read with default Options, so no command-line option of this run
        // affects how it is read.
        ApplySettingValues(ReadSettingsSource(file, Options{}, env).values, cfg, env);
        return;
    }
    ApplyTemplate(ReadTemplate(file), cfg, env, module);
}

namespace {

std::string Sha256Hex(const tduomenys& bytes) {
    // The hash covers exactly the bytes read once. The batch prints it and records it with every
    // module.
    return QCryptographicHash::hash(
               QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qsizetype>(bytes.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

}  // namespace

void CheckOutputName(const std::string& file) {
    // The name is checked first. A wrong extension is a usage error (kExitUsage); a missing folder
    // or a folder in the file's place is a file error.
    if (!IsTemplateName(file))
        throw CliError(
            file + ": a template is saved as .mpf (recorded) or .tpl (configuration template)",
            kExitUsage);
    const fs::path parent = fs::path(file).parent_path();
    std::error_code ec;
    // An empty parent (a bare file name) means the working folder and is accepted.
    if (!parent.empty() && !fs::is_directory(parent, ec))
        throw CliError(file + ": its folder does not exist").As("file").About(file);
    if (fs::is_directory(file, ec))
        throw CliError(file + ": a folder, not a file").As("file").About(file);
}

void SaveTemplate(const std::string& file, ModuleConfiguration& cfg, Environment& env, bool quiet) {
    const Error error = SaveTemplateFile(file, cfg, env.ctx, CurrentLanguageName());
    // A write failure is reported as a file error with its own detail. Any other error becomes
    // not_saved, with the template error text.
    if (error.kind == ErrorKind::CannotWrite)
        throw CliError(file + ": " + error.detail).As("file").About(file);
    if (error) throw CliError(file + ": not saved: " + TemplateErrorText(error)).As("not_saved");
    if (!quiet)
        std::fprintf(stderr, "Saved %s %s\n", KindName(KindForFileName(file)),
                     PrintableUtf8(file).c_str());
}

namespace {

std::string PlanErrorText(const PlanError& e) {
    if (e.error) return TemplateErrorText(e.error);
    // A plan error without a template Error carries a phrase number. If the current language lacks
    // the phrase, phrase 57, say, is shown as "phrase 57".
    std::string text = PhraseUtf8(e.phrase);
    if (text.empty()) text = "phrase " + std::to_string(e.phrase);
    return text;
}

std::string HexBytes(const tduomenys& b) {
    std::string s;
    char buf[4];
    for (std::uint8_t x : b) {
        // Two uppercase hex digits per byte, so bytes {0x0A, 0xFF} give "0AFF". The 4-byte buffer
        // holds the two digits and the terminator.
        std::snprintf(buf, sizeof buf, "%02X", x);
        s += buf;
    }
    return s;
}

// Throws the one failure line after listing the records that read back differently.
void ReportVerification(const std::vector<RecordMismatch>& mismatches, std::size_t compared,
                        bool showSecrets, std::vector<std::string>* differed = nullptr) {
    // With no mismatch nothing is printed and nothing is thrown.
    if (mismatches.empty()) return;
    std::vector<std::string> names;
    for (const RecordMismatch& m : mismatches) {
        names.push_back(RecordName(m.writeCode, m.key));
        if (differed) differed->push_back(names.back());
        std::string line = "  " + names.back() + ": ";
        // Three cases: the read got no answer; a secret record is hidden unless --show-secrets is
        // given; otherwise the written and the read bytes are both shown.
        if (!m.read)
            line += "the module gave no answer to its read";
        else if (CarriesSecret(m.writeCode) && !showSecrets)
            line += "reads back differently (secret; --show-secrets shows it)";
        else
            line += "wrote " + HexBytes(m.written) + ", reads back " + HexBytes(*m.read);
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    // For example, 2 mismatches out of 40 compared records read "Verification failed: 2 of 40
    // written records read back differently".
    CliError failed("Verification failed: " + std::to_string(mismatches.size()) + " of " +
                    std::to_string(compared) + " written records read back differently");
    // The record names go into the error too, so its JSON form can list them; the differed
    // out-parameter receives the same names.
    failed.differed = std::move(names);
    throw failed.As("verification_failed");
}

// Applying a template and planning its write touch the current language: one station at a time.
std::mutex g_templateMutex;

// The control-word bits a normal write may send: the write mask and both mode bits. A factory
// default passes kFactoryMask instead.
constexpr std::uint32_t kSendControlMask = ModuleControlWord::kWriteMask |
                                           ModuleControlWord::kModeAdvanced |
                                           ModuleControlWord::kModeMagellan;

// Opens the template on top of what was read (then afterTemplate, when given, changes it),
// writes and verifies; returns the records compared.
std::size_t WriteTemplate(ModuleConnection& session, const TemplateFile& file,
                          ModuleConfiguration& cfg, Environment& env, bool showSecrets,
                          std::vector<std::string>* differed = nullptr,
                          std::size_t* comparedOut = nullptr,
                          const std::function<void(ModuleConfiguration&)>& afterTemplate = {}) {
    // The lock spans applying the template and planning, which read and may change the shared
    // current language. It is released before the write, so stations write at the same time.
    std::unique_lock lock(g_templateMutex);
    ApplyTemplate(file, cfg, env, FactsOf(session.Link()));
    // afterTemplate runs after the template and before planning, so its changes go into the plan
    // and are verified.
    if (afterTemplate) afterTemplate(cfg);
    // ApplyTemplate sets the link facts only for a template file. Setting them here covers a
    // settings text as well.
    env.ctx.link = FactsOf(session.Link());
    PlanResult plan = SendAllSettings(cfg, env.ctx);
    lock.unlock();
    if (!plan.ok())
        throw CliError("Settings refused by the checks: " + PlanErrorText(plan.error))
            .As("refused_by_checks");
    std::size_t compared = 0;
    const auto mismatches = session.WriteAndVerify(*plan.plan, cfg, kSendControlMask, &compared);
    // The count is handed out before ReportVerification may throw, so a failed module's entry
    // still holds how many records were compared.
    if (comparedOut) *comparedOut = compared;
    ReportVerification(mismatches, compared, showSecrets, differed);
    return compared;
}

// The settings that differ between two configurations.
std::vector<DumpDifference> Differences(const ModuleConfiguration& a, const ModuleConfiguration& b,
                                        Environment& env, bool showSecrets) {
    // Both sides are dumped with the same context, so equal settings give equal lines.
    std::vector<DumpLine> sides[2] = {DumpConfiguration(a, env.ctx), DumpConfiguration(b, env.ctx)};
    // The identity is no setting: a recorded template carries a stand-in one.
    for (std::vector<DumpLine>& side : sides)
        std::erase_if(side,
                      [](const DumpLine& l) { return l.page == "Module" && l.key != "work-mode"; });
    return DiffDumps(sides[0], sides[1], showSecrets);
}

// Prints the settings that differ between two configurations, one "[page] key: a -> b" line
// each; returns how many differ.
std::size_t PrintDifferences(const ModuleConfiguration& a, const ModuleConfiguration& b,
                             Environment& env, bool showSecrets) {
    const auto differences = Differences(a, b, env, showSecrets);
    for (const DumpDifference& d : differences)
        PrintOut("[%s] %s: %s -> %s\n", d.page.c_str(), d.key.c_str(), d.a.c_str(), d.b.c_str());
    return differences.size();
}

// write --dry-run: what the write would change, as diff prints it (the module's value, then the
// template's), and how many requests it would send; nothing is written.
int DryRun(const Options& o, const TemplateFile& file, Environment& env, Progress& progress) {
    ModuleConnection s(o, env.ctx, progress);
    s.Connect(false, true);
    ModuleConfiguration module = NewConfiguration();
    s.ReadAll(module);
    s.SaveSimulatorState();
    // The template is applied on a copy of what the module holds, so the differences list only
    // what the write would change.
    ModuleConfiguration cfg = module;
    ApplyTemplate(file, cfg, env, FactsOf(s.Link()));
    env.ctx.link = FactsOf(s.Link());
    const PlanResult plan = SendAllSettings(cfg, env.ctx);
    // A template the checks refuse fails the dry run just as it would fail the write.
    if (!plan.ok())
        throw CliError("Settings refused by the checks: " + PlanErrorText(plan.error))
            .As("refused_by_checks");
    if (o.json) {
        const auto changes = Differences(module, cfg, env, o.showSecrets);
        json::Emit({{"serial", json::Text(s.Link().SerialNumber())},
                    {"dry_run", true},
                    {"requests", static_cast<qint64>(plan.plan->RequestCount())},
                    {"count", static_cast<qint64>(changes.size())},
                    {"differences", json::Differences(changes)}});
        return kExitOk;
    }
    const std::size_t changed = PrintDifferences(module, cfg, env, o.showSecrets);
    PrintOut(
        "%s: the write would send %zu requests and change %zu setting%s; nothing was "
        "written (--dry-run)\n",
        PrintableUtf8(s.Link().SerialNumber()).c_str(), plan.plan->RequestCount(), changed,
        changed == 1 ? "" : "s");
    return kExitOk;
}

int Info(const Options& o, Environment& env, Progress& progress) {
    ModuleConnection s(o, env.ctx, progress);
    s.Connect(false, false);
    ModuleConfiguration cfg = NewConfiguration();
    s.ReadAll(cfg);
    TKRD2& l = s.Link();
    s.SaveSimulatorState();
    if (o.json) {
        json::Emit(
            {{"module_type", json::Text(l.ProductName())},
             {"serial", json::Text(l.SerialNumber())},
             {"release", json::Text(l.ReleaseNumber())},
             {"firmware_version", l.FirmwareVersion()},
             {"firmware_letter", json::Text(l.FirmwareLetter())},
             {"firmware", json::Text(std::to_string(l.FirmwareVersion()) + l.FirmwareLetter())},
             {"password_required", s.PasswordAskedOnConnect()},
             {"gprs_locked", l.Locked()},
             {"gprs_unlocked", !l.Locked() && s.LockedOnConnect()}});
        return kExitOk;
    }
    PrintOut("Module type: %s\n", l.ProductName().c_str());
    PrintOut("Serial number: %s\n", l.SerialNumber().c_str());
    PrintOut("Release number: %s\n", l.ReleaseNumber().c_str());
    PrintOut("Firmware version: %d\n", l.FirmwareVersion());
    PrintOut("Firmware letter: %s\n",
             l.FirmwareLetter().empty() ? "-" : l.FirmwareLetter().c_str());
    PrintOut("Password required: %s\n", s.PasswordAskedOnConnect() ? "yes" : "no");
    // Three answers: locked now; "no (unlocked)" when it was locked at connect but is not now;
    // otherwise no.
    PrintOut("GPRS settings locked: %s\n", l.Locked()            ? "yes"
                                           : s.LockedOnConnect() ? "no (unlocked)"
                                                                 : "no");
    return kExitOk;
}

int Read(const Options& o, Environment& env, Progress& progress) {
    const std::string out = *o.output;
    // "-" prints the settings to standard output. The output name is checked only when a template
    // file will be saved.
    const bool print = out == "-";
    if (!print) CheckOutputName(out);
    ModuleConnection s(o, env.ctx, progress);
    s.Connect(false, !print);
    ModuleConfiguration cfg = NewConfiguration();
    s.ReadAll(cfg);
    s.SaveSimulatorState();
    const QString serial = json::Text(s.Link().SerialNumber());
    if (print && o.json) {
        QJsonObject document = json::Settings(DumpConfiguration(cfg, env.ctx), o.showSecrets);
        document.insert("serial", serial);
        document.insert("firmware", json::Text(std::to_string(s.Link().FirmwareVersion()) +
                                               s.Link().FirmwareLetter()));
        json::Emit(document);
        return kExitOk;
    }
    if (print) {
        const std::string text = FormatDump(DumpConfiguration(cfg, env.ctx), o.showSecrets);
        WriteOut(text);
        return kExitOk;
    }
    // A locked module is refused only when saving; printing its settings still works.
    if (s.Link().Locked())
        throw CliError("Module locked: its GPRS settings are locked, no template is saved")
            .As("locked");
    // The saved template is shaped by the facts of the module just read.
    env.ctx.link = FactsOf(s.Link());
    SaveTemplate(out, cfg, env, o.quiet);
    if (o.json)
        json::Emit({{"serial", serial},
                    {"saved", json::Text(out)},
                    {"template_kind", KindKey(KindForFileName(out))}});
    return kExitOk;
}

// What the stations of a batch share: the template, the record, the tally and standard output.
struct Batch {
    Batch(const TemplateFile& f, std::string s) : file(f), sha(std::move(s)) {}
    // A reference, so the TemplateFile must outlive the batch. Every station reads the same bytes.
    const TemplateFile& file;
    std::string sha;
    ProvisionRecord* record = nullptr;
    ModuleValues* values = nullptr;  // --values
    std::mutex mutex;  // guards the output, the record and the tally
    int verified = 0;
    int failed = 0;
};

// One station: a module after another on its own link, until interrupted (or, simulated, until
// no more modules are to come).
void RunStation(ModuleConnection& s, const Options& o, Environment& env, Progress& progress,
                Batch& batch) {
    // One pass per module: wait for it, write and verify, report, then wait for its removal.
    while (true) {
        std::string serial;
        std::string station;
        ProvisionEntry entry;
        entry.templateName = batch.file.name;
        entry.templateSha256 = batch.sha;
        // Set once a module is connected. It decides whether an interrupt ends the loop quietly
        // and whether an entry is recorded.
        bool tried = false;
        bool interrupted = false;
        std::string line;
        std::string errorKind;  // --json: the kind of the failure
        try {
            progress.Note("Waiting for a module (Ctrl+C ends)...");
            s.Connect(true, true);
            serial = s.Link().SerialNumber();
            station = s.Station();
            tried = true;
            entry.time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
            entry.firmware =
                std::to_string(s.Link().FirmwareVersion()) + s.Link().FirmwareLetter();
            // The module's line of --values, before anything is read or written.
            if (batch.values && serial.empty())
                throw CliError("the module tells no serial number, so no line of " +
                               batch.values->file() + " is its own; no setting was written")
                    .As("no_values_line")
                    .About(batch.values->file());
            // Picks the line for the module's serial number, or a remaining * line. Both refusals
            // come before ReadAll, so nothing was written.
            const ValuesLine* values = batch.values ? batch.values->LineFor(serial) : nullptr;
            if (batch.values && !values)
                throw CliError("no line for it in " + batch.values->file() +
                               " and no * line left; no setting was written")
                    .As("no_values_line")
                    .About(batch.values->file());
            if (values) entry.valuesLine = values->line;
            ModuleConfiguration cfg = NewConfiguration();
            s.ReadAll(cfg);
            // The callback applies the module's values line over the templated configuration. Any
            // error stops this module as bad_values, naming the values file and line.
            const std::size_t compared = WriteTemplate(
                s, batch.file, cfg, env, o.showSecrets, &entry.differed, &entry.records,
                [&](ModuleConfiguration& templated) {
                    if (!values) return;
                    const ModuleConfiguration before = templated;
                    const std::vector<std::string> errors =
                        ApplyValuesLine(*values, templated, env.ctx, batch.values->secrets());
                    if (!errors.empty())
                        throw CliError(errors.front()).As("bad_values").About(
                            batch.values->file(), values->line);
                    // Records which settings the values line changed compared with the template
                    // alone.
                    entry.settings = ChangedSettings(*values, before, templated, env.ctx);
                });
            entry.verified = true;
            line = "[" + (station.empty() ? std::string("-") : PrintableUtf8(station)) + "] " +
                   PrintableUtf8(serial) + ": written and verified (" + std::to_string(compared) +
                   " records" +
                   (values ? ", values of line " + std::to_string(values->line) : std::string()) +
                   ")";
        } catch (const CliError& e) {
            // A failure while logging in (a wrong password) still names the module it was.
            if (serial.empty()) serial = s.Link().SerialNumber();
            if (station.empty()) station = s.Station();
            // The firmware is filled in only when the module was identified.
            if (entry.firmware.empty() && !serial.empty())
                entry.firmware =
                    std::to_string(s.Link().FirmwareVersion()) + s.Link().FirmwareLetter();
            line = "[" + (station.empty() ? std::string("-") : PrintableUtf8(station)) + "] " +
                   (serial.empty() ? std::string("(unknown module)") : PrintableUtf8(serial)) +
                   ": FAILED: " + PrintableUtf8(e.what());
            entry.reason = e.what();
            errorKind = e.kind;
        } catch (const Interrupted&) {
            // Stopped with a module on its link: it counts as failed, its write may be partial.
            if (!tried) break;
            interrupted = true;
            entry.reason = "interrupted (Ctrl+C) before it was verified";
            errorKind = "interrupted";
            line = "[" + (station.empty() ? std::string("-") : PrintableUtf8(station)) + "] " +
                   PrintableUtf8(serial) + ": FAILED: " + entry.reason;
        }
        {
            std::lock_guard lock(batch.mutex);
            // The counter is chosen by entry.verified, so both failures and interruptions count as
            // failed.
            ++(entry.verified ? batch.verified : batch.failed);
            entry.station = PrintableUtf8(station);
            entry.serial = PrintableUtf8(serial);
            // A failure before connecting still gets a time stamp.
            if (entry.time.empty())
                entry.time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
            if (o.json)
                json::Emit(json::ProvisionedModule(entry, errorKind));
            else
                PrintOut("%s\n", line.c_str());
            FlushOut();
            // Only a module that was connected or named is recorded. A failed Append gives a
            // warning and does not stop the batch.
            if (batch.record && (tried || !serial.empty())) {
                std::string error;
                if (!batch.record->Append(entry, error))
                    std::fprintf(stderr, "krd5: record %s\n", PrintableUtf8(error).c_str());
            }
        }
        // An interrupted module is reported, then the station ends without waiting for its
        // removal.
        if (interrupted) break;
        try {
            s.SaveSimulatorState();
            s.WaitForRemoval();
            // With the simulator, the next simulated module is plugged in. When none is left, a
            // station of a multi-station batch ends, and a single station waits for Ctrl+C.
            if (o.simulator && !s.PlugNextSimulated()) {
                if (o.stations > 1) break;  // this station's share of the modules is done
                progress.Note("No more simulated modules; waiting until interrupted (Ctrl+C).");
                s.Connect(true, true);  // never comes: ends with the interrupt
            }
        } catch (const Interrupted&) {
            break;
        } catch (const CliError& e) {
            // A failure while waiting for removal is printed, and the loop goes on to the next
            // module.
            std::fprintf(stderr, "krd5: %s\n", PrintableUtf8(e.what()).c_str());
        }
    }
}

int Provision(const Options& o, const TemplateFile& file, Environment& env,
              Progress& progress) {
    // The hash is taken from the bytes read once; for a settings text these are the text's bytes.
    Batch batch(file, Sha256Hex(file.bytes));
    // The values are checked whole on the template before any module is touched.
    std::unique_ptr<ModuleValues> values;
    if (o.values) {
        ModuleConfiguration templated = NewConfiguration();
        // The values file is checked against the template applied with no module's facts, before
        // any module is reached.
        ApplyTemplate(file, templated, env);
        values = std::make_unique<ModuleValues>();
        std::vector<std::string> errors;
        if (!values->Load(*o.values, templated, env.ctx, errors)) {
            for (const std::string& e : errors)
                std::fprintf(stderr, "krd5: %s\n", PrintableUtf8(e).c_str());
            // For example, three errors give "...: refused (3 errors); no module was written",
            // after each error has been printed on its own line.
            throw CliError(*o.values + ": refused (" + std::to_string(errors.size()) +
                           (errors.size() == 1 ? " error" : " errors") +
                           "); no module was written")
                .As("bad_values")
                .About(*o.values);
        }
        batch.values = values.get();
    }
    // The record is opened before any module is touched: a batch that cannot keep it does not
    // start.
    std::unique_ptr<ProvisionRecord> record;
    if (o.record) {
        record = std::make_unique<ProvisionRecord>();
        std::string error;
        if (!record->Open(*o.record, error))
            throw CliError("record " + error).As("file").About(*o.record);
        batch.record = record.get();
    }
    if (!o.json) {
        PrintOut("Template %s: SHA-256 %s\n", PrintableUtf8(file.name).c_str(), batch.sha.c_str());
        FlushOut();
    }
    // One station runs on this thread with the given progress display; more stations get a thread
    // each.
    if (o.stations <= 1) {
        ModuleConnection s(o, env.ctx, progress);
        RunStation(s, o, env, progress, batch);
    } else {
        // Every station on a thread of its own, with its own link, clock and event loop: a
        // write to a hidraw node blocks its thread until the USB transfer is done.
        const int count =
            o.simulator ? std::min(o.stations, std::max(1, o.simulatorModules)) : o.stations;
        // Station i starts on simulated module i; the ones after go to whoever is free first.
        std::atomic<int> simulated{count};
        // A virtual clock given by the caller means every station gets a virtual clock of its own.
        const bool virtualClock = o.clock && o.clock->Virtual();
        std::vector<QThread*> threads;
        for (int i = 0; i < count; ++i) {
            threads.push_back(QThread::create([&, i] {
                // Options and Environment are copied per thread, so each station has its own
                // language context and connection state. Only batch is shared, under its mutex.
                Options mine = o;
                mine.simulatedShared = &simulated;
                mine.noPasswordPrompt = true;
                mine.stationNumber = i + 1;
                VirtualWaitClock clock;
                mine.clock = virtualClock ? &clock : nullptr;
                Environment own = env;
                // Stations show no progress of their own, so their notes don't interleave.
                Progress quiet(true);
                try {
                    ModuleConnection s(mine, own.ctx, quiet);
                    RunStation(s, mine, own, quiet, batch);
                } catch (const std::exception& e) {
                    std::lock_guard lock(batch.mutex);
                    if (o.json) {
                        QJsonObject failure = json::Error("failure", e.what());
                        failure.insert("station", i + 1);
                        json::Emit(failure);
                    }
                    std::fprintf(stderr, "krd5: station %d: %s\n", i + 1,
                                 PrintableUtf8(e.what()).c_str());
                }
            }));
            threads.back()->start();
        }
        // Every thread is waited for before it is deleted, so batch and the shared counter outlive
        // all stations.
        for (QThread* t : threads) {
            t->wait();
            delete t;
        }
    }
    if (o.json)
        json::Emit({{"type", "summary"},
                    {"template", json::Text(file.name)},
                    {"template_sha256", json::Text(batch.sha)},
                    {"modules", batch.verified + batch.failed},
                    {"verified", batch.verified},
                    {"failed", batch.failed}});
    else
        PrintOut("Summary: %d module%s, %d written and verified, %d failed\n",
                 batch.verified + batch.failed, batch.verified + batch.failed == 1 ? "" : "s",
                 batch.verified, batch.failed);
    FlushOut();
    // The exit code fails when any module failed. A batch that handled no module exits OK.
    return batch.failed == 0 ? kExitOk : kExitFailure;
}

int Write(const Options& o, Environment& env, Progress& progress) {
    // The template is read once and checked whole before any module is touched.
    TemplateFile file;
    // A settings text keeps its name, its bytes (for the hash) and its parsed values.
    if (IsSettingsTextName(o.files[0])) {
        SettingsSource text = ReadSettingsSource(o.files[0], o, env);
        file.name = text.name;
        file.bytes = std::move(text.bytes);
        file.settings = std::make_shared<const std::vector<SettingValue>>(std::move(text.values));
    } else {
        // --base applies only to a settings text; with a template it is a usage error.
        if (o.base) throw CliError("--base is for a settings text, not a template", kExitUsage);
        file = ReadTemplate(o.files[0]);
    }
    {
        // A trial application on a scratch configuration, so a bad template or settings text fails
        // before any connection.
        ModuleConfiguration scratch = NewConfiguration();
        ApplyTemplate(file, scratch, env);
    }
    // --each goes before --dry-run, so a provisioning batch is never a dry run.
    if (o.each) return Provision(o, file, env, progress);
    if (o.dryRun) return DryRun(o, file, env, progress);
    ModuleConnection s(o, env.ctx, progress);
    s.Connect(false, true);
    ModuleConfiguration cfg = NewConfiguration();
    s.ReadAll(cfg);
    std::size_t compared = 0;
    try {
        compared = WriteTemplate(s, file, cfg, env, o.showSecrets);
    } catch (const CliError&) {
        s.SaveSimulatorState();
        throw;
    }
    s.SaveSimulatorState();
    progress.Note(std::to_string(s.LastWriteRequests()) + " requests sent");
    if (o.json) {
        json::Emit({{"serial", json::Text(s.Link().SerialNumber())},
                    {"verified", true},
                    {"records", static_cast<qint64>(compared)},
                    {"requests", s.LastWriteRequests()}});
        return kExitOk;
    }
    PrintOut("%s: written and verified (%zu records)\n", s.Link().SerialNumber().c_str(), compared);
    return kExitOk;
}

int FactoryDefaultCommand(const Options& o, Environment& env, Progress& progress) {
    // Without --yes the question needs a terminal; otherwise the command is refused as a usage
    // error before connecting.
    if (!o.yes && !StdinIsTerminal())
        throw CliError("factory-default asks for confirmation: run it on a terminal or give --yes",
                       kExitUsage);
    ModuleConnection s(o, env.ctx, progress);
    s.Connect(false, true);
    ModuleConfiguration cfg = NewConfiguration();
    s.ReadAll(cfg);
    if (!o.yes) {
        std::string question = PhraseUtf8(kPhraseFactoryDefaultQuestion);
        if (question.empty()) question = "Set the module's settings to factory default?";
        // A "no" answer ends the command before any plan is made.
        if (!AskYesNo("Module " + s.Link().SerialNumber() + ": " + question))
            throw CliError("Not confirmed: nothing was written");
    }
    env.ctx.link = FactsOf(s.Link());
    PlanResult plan = FactoryDefault(cfg, env.ctx);
    if (!plan.ok())
        throw CliError("Settings refused by the checks: " + PlanErrorText(plan.error))
            .As("refused_by_checks");
    std::size_t compared = 0;
    try {
        const auto mismatches =
            s.WriteAndVerify(*plan.plan, cfg, ModuleControlWord::kFactoryMask, &compared);
        ReportVerification(mismatches, compared, o.showSecrets);
    } catch (const CliError&) {
        s.SaveSimulatorState();
        throw;
    }
    s.SaveSimulatorState();
    PrintOut("%s: factory settings written and verified (%zu records)\n",
             s.Link().SerialNumber().c_str(), compared);
    return kExitOk;
}

int Dump(const Options& o, Environment& env) {
    ModuleConfiguration cfg = NewConfiguration();
    OpenTemplate(o.files[0], cfg, env);
    if (o.json) {
        QJsonObject document = json::Settings(DumpConfiguration(cfg, env.ctx), o.showSecrets);
        document.insert("file", json::Text(o.files[0]));
        document.insert("template_kind", KindKey(KindForFileName(o.files[0])));
        json::Emit(document);
        return kExitOk;
    }
    const std::string text = FormatDump(DumpConfiguration(cfg, env.ctx), o.showSecrets);
    WriteOut(text);
    return kExitOk;
}

int Diff(const Options& o, Environment& env, Progress& progress) {
    // Both files are checked before the module is touched.
    for (const std::string& f : o.files)
        if (f != "-") {
            // Each file other than "-" is opened on a scratch configuration, so an unusable file
            // fails before the module is reached.
            ModuleConfiguration scratch = NewConfiguration();
            OpenTemplate(f, scratch, env);
        }
    std::unique_ptr<ModuleConnection> session;
    ModuleConfiguration module = NewConfiguration();
    // "-" stands for the connected module. When both sides are "-", the module is compared with
    // itself.
    const bool useModule = o.files[0] == "-" || o.files[1] == "-";
    if (useModule) {
        session = std::make_unique<ModuleConnection>(o, env.ctx, progress);
        session->Connect(false, false);
        session->ReadAll(module);
        session->SaveSimulatorState();
    }
    // Both sides start from the module's values. Without a module, the loop below replaces each
    // with a new configuration.
    ModuleConfiguration sides[2] = {module, module};
    for (int i = 0; i < 2; ++i) {
        const std::string& f = o.files[static_cast<std::size_t>(i)];
        if (!useModule) sides[i] = NewConfiguration();
        if (f != "-")
            OpenTemplate(f, sides[i], env, useModule ? FactsOf(session->Link()) : LinkFacts{});
    }
    if (o.json) {
        const auto differences = Differences(sides[0], sides[1], env, o.showSecrets);
        QJsonObject document{{"a", json::Text(o.files[0])},
                             {"b", json::Text(o.files[1])},
                             {"count", static_cast<qint64>(differences.size())},
                             {"differences", json::Differences(differences)}};
        if (session) document.insert("serial", json::Text(session->Link().SerialNumber()));
        json::Emit(document);
        // Exits with failure when any difference exists, like diff, and OK when none does.
        return differences.empty() ? kExitOk : kExitFailure;
    }
    return PrintDifferences(sides[0], sides[1], env, o.showSecrets) ? kExitFailure : kExitOk;
}

int Convert(const Options& o, Environment& env) {
    const std::string& in = o.files[0];
    const std::string& out = o.files[1];
    CheckOutputName(out);
    ModuleConfiguration cfg = NewConfiguration();
    OpenTemplate(in, cfg, env);
    // The link facts are cleared, so the saved file isn't shaped by the facts of an earlier
    // module.
    env.ctx.link = LinkFacts{};
    SaveTemplate(out, cfg, env, o.quiet);
    return kExitOk;
}

// The configurator's update check, headless: the same worker and rules.
int UpdateCheck(const Options& o, Environment& env, Progress& progress) {
    update::CheckOptions check;
    const settings::LocalSettings local = settings::LocalSettings::ForProgram();
    // Hosts come from Settings.ini; --update-host and --ping-host then override them, trimmed.
    check.hosts = update::ReadUpdateHosts([&](const QString& key, const QString& def) {
        return local.ReadSetting(
            QString::fromLatin1(settings::kSettingsSection.data(),
                                static_cast<qsizetype>(settings::kSettingsSection.size())),
            key, def);
    });
    if (o.updateHost) check.hosts.updateHost = QString::fromStdString(*o.updateHost).trimmed();
    if (o.pingHost) check.hosts.pingHost = QString::fromStdString(*o.pingHost).trimmed();
    // Without a usable descriptor address for the update host, the check ends with the same text
    // as a check that has no update server.
    if (!update::DescriptorUrl(check.hosts.updateHost))
        throw CliError(update::DescribeCheckEnd({update::CheckEnd::NoUpdateHost, {}, false, 0, {}})
                           .toStdString());

    // The module takes part when there is one: the simulated one, or one plugged in now.
    std::optional<int> firmware;
    std::unique_ptr<ModuleConnection> session;
    try {
        // The module is optional: a failed connection is only noted and the loader alone is
        // compared, but with the simulator it is fatal.
        session = std::make_unique<ModuleConnection>(o, env.ctx, progress);
        session->Connect(false, false);
        firmware = session->Link().FirmwareVersion();
    } catch (const CliError& e) {
        if (o.simulator) throw;
        progress.Note(std::string(e.what()) + "; only KRD5 Loader is compared");
    }

    std::optional<update::CheckResult> result;
    QObject context;
    // The worker hands its result to the callback. The loop below runs events in slices of up to
    // 50 ms until that result arrives.
    update::UpdateWorker* worker = update::UpdateWorker::Start(
        check, &context, [&](const update::CheckResult& r) { result = r; });
    while (!result) {
        // On Ctrl+C the worker is asked to stop and is waited for before Interrupted is thrown.
        if (InterruptRequested()) {
            worker->requestInterruption();
            worker->wait();
            throw Interrupted();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (session) session->SaveSimulatorState();
    const UpdateReport report =
        ReportUpdateCheck(*result, app::kVersionText, firmware, PhraseUtf8(kPhraseNoNewerVersion));
    // A failed check is one error line; otherwise the report's lines are printed.
    if (!report.failure.empty()) throw CliError(report.failure);
    if (result->echoSkipped)
        progress.Note(
            "no ICMP echo: this system refuses ICMP sockets to this user (see "
            "/proc/sys/net/ipv4/ping_group_range)");
    for (const std::string& line : report.lines) PrintOut("%s\n", line.c_str());
    return kExitOk;
}

}  // namespace

int RunCommand(const Options& given) {
    Progress progress(given.quiet);
    ForgetModuleSerial();
    // With --json a failure is one JSON object on standard output too.
    const auto failed = [&](const std::string& kind, const std::string& message) {
        if (given.json) json::Emit(json::Error(kind, message));
    };
    try {
        Options o = given;
        // A script is never asked on the terminal.
        if (o.json) o.noPasswordPrompt = true;
        // The password file is read before anything else, so an unreadable file fails the command
        // at once.
        if (o.passwordFile) o.password = ReadPasswordFrom(*o.passwordFile);
        Environment env = LoadEnvironment(o);
        const std::string& c = o.command;
        if (c == "info") return Info(o, env, progress);
        if (c == "read") return Read(o, env, progress);
        if (c == "write") return Write(o, env, progress);
        if (c == "factory-default") return FactoryDefaultCommand(o, env, progress);
        if (c == "dump") return Dump(o, env);
        if (c == "diff") return Diff(o, env, progress);
        if (c == "convert") return Convert(o, env);
        if (c == "export") return ExportCommand(o, env, progress);
        if (c == "import") return ImportCommand(o, env);
        if (c == "log") return LogCommand(o, env.ctx, progress);
        if (c == "update-check") return UpdateCheck(o, env, progress);
        // Any other name is a usage error, which also prints the help hint.
        throw CliError("unknown command " + c, kExitUsage);
    } catch (const CliError& e) {
        progress.Finish();
        if (given.json) json::Emit(json::Error(e, given.command));
        FlushOut();
        std::fprintf(stderr, "krd5: %s\n", PrintableUtf8(e.what()).c_str());
        // Only usage errors add the "Try ..." hint after the error line.
        if (e.exitCode == kExitUsage)
            std::fprintf(stderr, "Try \"%s\".\n", HelpHint(given.command).c_str());
        return e.exitCode;
    } catch (const Interrupted&) {
        progress.Finish();
        failed("interrupted", "interrupted");
        std::fprintf(stderr, "krd5: interrupted\n");
        return kExitFailure;
    } catch (const StandardOutputLost&) {
        progress.Finish();
        return kExitFailure;  // the line comes from FinishOutput
    } catch (const std::bad_alloc&) {
        progress.Finish();
        failed("out_of_memory", "out of memory");
        FlushOut();
        std::fprintf(stderr, "krd5: out of memory; close other programs and try again\n");
        return kExitFailure;
    } catch (const std::exception& e) {
        // Whatever else went wrong is one line too, never an abort.
        progress.Finish();
        failed("failure", e.what());
        FlushOut();
        std::fprintf(stderr, "krd5: %s\n", PrintableUtf8(e.what()).c_str());
        return kExitFailure;
    }
}

int RunCommandLine(const std::vector<std::string>& args, WaitClock* clock,
                   const std::string& programFolder,
                   std::function<void(sim::ModuleSimulator&)> onSimulatedModule) {
    ForgetModuleSerial();
    ParseResult parsed = ParseCommandLine(args);
    Options& o = parsed.options;
    // A parse error is reported with the usage exit code, as a JSON error object too when --json
    // was parsed.
    if (!parsed.error.empty()) {
        if (o.json) json::Emit(json::Error(CliError(parsed.error, kExitUsage), o.command));
        std::fprintf(stderr, "krd5: %s\nTry \"%s\".\n", PrintableUtf8(parsed.error).c_str(),
                     HelpHint(o.command).c_str());
        return kExitUsage;
    }
    if (o.help) {
        const std::string text = o.command.empty() ? UsageText() : CommandHelp(o.command);
        // An empty help text means the command is unknown.
        if (text.empty()) {
            if (o.json)
                json::Emit(json::Error(
                    CliError("unknown command \"" + o.command + "\"", kExitUsage), o.command));
            std::fprintf(stderr, "krd5: unknown command \"%s\"\nTry \"krd5 --help\".\n",
                         PrintableUtf8(o.command).c_str());
            return kExitUsage;
        }
        WriteOut(text);
        return kExitOk;
    }
    // Version and completion output need no environment and no module.
    if (o.version || o.command == "completion") {
        WriteOut(o.version ? VersionText() : BashCompletion());
        return kExitOk;
    }
    // The clock, program folder and simulated-module hook come from the caller, not from the
    // arguments, and are set after parsing.
    o.clock = clock;
    o.programFolder = programFolder;
    o.onSimulatedModule = std::move(onSimulatedModule);
    return RunCommand(o);
}

}  // namespace krd5::cli
