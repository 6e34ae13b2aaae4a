/*
 * Turns settings texts into templates, and templates or a module's settings into settings texts,
 * for the import and export commands. ReadSettingsSource reads the text from a file or standard
 * input and refuses binary content. It builds the base (a --base template, or else the factory
 * settings in the language the text names), applies the whole text and returns the bytes, the
 * resulting configuration and every setting's value. ExportCommand reads a configuration from the
 * module or a template and formats it to standard output or a file. ImportCommand saves the
 * source's configuration as a template, reads it back and names on standard error each given
 * setting that the saved file did not keep.
 */
#include "cli/settings_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "cli/dump.h"
#include "cli/session.h"
#include "cli/terminal.h"
#include "config/settings_text.h"
#include "lang/language.h"
#include "link/files.h"

namespace krd5::cli {

using namespace krd5::config;
namespace fs = std::filesystem;

namespace {

// Shown in messages in place of the name "-".
constexpr char kStandardInput[] = "standard input";

// Goes through unsigned char so that bytes above 0x7F never reach tolower as negative values; used
// only to compare file extensions.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The text of a file or of standard input (-), at most as large as a template may be.
std::string ReadText(const std::string& file) {
    std::string bytes;
    if (file == "-") {
        // ReadStandardInput stops once more than the limit has come, so a result longer than
        // kTemplateFileLimit means the input was too large, which the size check below turns into
        // an error; nullopt means the read itself failed.
        std::optional<std::string> input = ReadStandardInput(kTemplateFileLimit);
        if (!input)
            throw std::move(CliError(std::string(kStandardInput) + ": cannot be read").As("file"));
        bytes = std::move(*input);
        if (bytes.size() > kTemplateFileLimit)
            throw std::move(CliError(std::string(kStandardInput) + ": " +
                                     FileErrorText(FileError::TooLarge, kTemplateFileLimit))
                                .As("file"));
        return bytes;
    }
    // The error_code form of exists does not throw; a check that fails counts as no such file.
    std::error_code ec;
    if (!fs::exists(file, ec))
        throw std::move(CliError(file + ": no such file").As("file").About(file));
    // Any other failure (a folder, a file too large) comes back in read.error and is worded by
    // FileErrorText.
    const FileBytes read = ReadFileBytes(file, kTemplateFileLimit);
    if (!read)
        throw std::move(CliError(file + ": " + FileErrorText(read.error, kTemplateFileLimit))
                            .As("file")
                            .About(file));
    bytes.assign(read.bytes.begin(), read.bytes.end());
    return bytes;
}

// A custom SMS entry that is none, or one recorded empty: the module gets the same.
bool EmptyCustomSms(const std::string& shown) {
    // Compares the rendered text of a dump entry; both forms mean the module holds no custom SMS,
    // so a difference between them is not a lost setting.
    return shown == "none" || shown == "flags 0, event 0, kinds 0/0, text \"\"";
}

}  // namespace

// Only the extension decides, in any case: "a.TPL" and "b.mpf" are templates, "c.txt" or a name
// without extension is a settings text, and "-" always is one.
bool IsSettingsTextName(const std::string& file) {
    if (file == "-") return true;
    const std::string ext = Lower(fs::path(file).extension().string());
    return ext != ".tpl" && ext != ".mpf";
}

SettingsSource ReadSettingsSource(const std::string& file, const Options& o, Environment& env) {
    SettingsSource source;
    // name is used in messages; file stays the path that is read and whose folder is used for
    // secrets.
    source.name = file == "-" ? kStandardInput : file;
    const std::string text = ReadText(file);
    // The bytes are kept so that ImportCommand can parse the text again to learn which setting
    // names it gave.
    source.bytes.assign(text.begin(), text.end());
    // A template under another name, or any other binary file.
    if (text.find('\0') != std::string::npos)
        throw std::move(CliError(source.name +
                                 ": not a settings text: it holds binary data (a template is "
                                 "named .tpl or .mpf)")
                            .As("settings_text")
                            .About(source.name));
    // The base first: a configuration template's Language line chooses its language, which the
    // text's language line may change again.
    ModuleConfiguration cfg = NewConfiguration();
    // --base must itself be a template; a settings-text name there is a usage error, exit
    // kExitUsage, before anything is read from it.
    if (o.base) {
        if (IsSettingsTextName(*o.base))
            throw CliError(*o.base + ": --base takes a template (.tpl or .mpf)", kExitUsage);
        OpenTemplate(*o.base, cfg, env);
    }
    // The language line chooses the code page of the texts, as a template's Language line does.
    if (const std::optional<SettingValue> language =
            ParseSettingsText(text, source.name).language) {
        // The value must be a quoted language name; a value that UnquoteText refuses gives no name
        // and falls into the unknown-language branch with index -1.
        const std::optional<std::string> name = UnquoteText(language->value);
        const int index = name ? FindLanguageArgument(Languages(), *name) : -1;
        if (index < 0) {
            // Joins every language of the language file as "A, B, C" for the hint in the error.
            std::string known;
            for (std::size_t i = 0; i < Languages().kalbos.size(); ++i)
                known += (known.empty() ? "" : ", ") +
                         LanguageNameUtf8(Languages(), static_cast<int>(i));
            // Standard output is flushed first so the error line appears after anything already
            // printed.
            FlushOut();
            std::fprintf(stderr, "%s\n",
                         PrintableUtf8(SettingError{language->place, language->name,
                                                    "a language of the language file in quotes "
                                                    "(known: " +
                                                        known + ")"}
                                           .Text())
                             .c_str());
            // The line number is the digits after the last ':' of place: place "x.txt:12" gives
            // 12, and atoi gives 0 when no digits follow.
            throw std::move(
                CliError(source.name + ": unknown language; nothing written")
                    .As("settings_text")
                    .About(
                        source.name,
                        std::atoi(language->place.substr(language->place.rfind(':') + 1).c_str())));
        }
        // The language is selected before the factory configuration is built, so its texts come in
        // that language.
        Languages().SelectLanguageIndex(index);
    }
    // The factory's texts in the language of the text.
    if (!o.base) cfg = FactoryConfiguration(&env.ctx.phrases);
    SecretSources secrets;
    // The text's folder is passed to ApplySettingsText as secrets.folder; standard input gives an
    // empty path.
    secrets.folder = file == "-" ? fs::path() : fs::path(file).parent_path();
    // The whole text is checked: every refused line is collected instead of stopping at the first.
    const std::vector<SettingError> errors =
        ApplySettingsText(cfg, text, source.name, env.ctx, secrets);
    if (!errors.empty()) {
        FlushOut();
        // At most 100 refused lines are printed, then a count of the rest: 130 errors print 100
        // lines and "(and 30 more)".
        constexpr std::size_t kListed = 100;
        for (std::size_t i = 0; i < errors.size() && i < kListed; ++i)
            std::fprintf(stderr, "%s\n", PrintableUtf8(errors[i].Text()).c_str());
        if (errors.size() > kListed)
            std::fprintf(stderr, "(and %zu more)\n", errors.size() - kListed);
        // With --json: one failure about the text (the first refused line's number), the lines
        // on standard error as without.
        const std::string& first = errors.front().place;
        throw std::move(
            CliError(source.name + ": " + std::to_string(errors.size()) +
                     (errors.size() == 1 ? " line" : " lines") + " refused; nothing written")
                .As("settings_text")
                .About(source.name, std::atoi(first.substr(first.rfind(':') + 1).c_str())));
    }
    // The values are read back from the applied configuration, so they include the base's settings
    // and not only those the text named.
    source.values = AllSettingValues(cfg, env.ctx);
    source.config = std::move(cfg);
    return source;
}

void ApplySettingValues(const std::vector<SettingValue>& values, ModuleConfiguration& cfg,
                        Environment& env) {
    // ApplySettings collects every error, but only the first becomes the CliError's text.
    const std::vector<SettingError> errors = ApplySettings(cfg, values, env.ctx);
    if (!errors.empty()) throw CliError(errors.front().Text());
}

int ExportCommand(const Options& o, Environment& env, Progress& progress) {
    // Without --output, or with "-", the text goes to standard output.
    const bool toFile = o.output && *o.output != "-";
    ModuleConfiguration cfg = NewConfiguration();
    // Without a file argument, or with "-", the settings come from the connected module.
    const std::string from = o.files.empty() ? "-" : o.files[0];
    if (from == "-") {
        // The session lives only for this block: it connects, reads every setting into cfg and
        // then saves the simulator state.
        ModuleConnection s(o, env.ctx, progress);
        s.Connect(false, false);
        s.ReadAll(cfg);
        s.SaveSimulatorState();
    } else {
        OpenTemplate(from, cfg, env);
    }
    const LanguageTable& languages = Languages();
    // The current language's index; a negative or out-of-range result gives an empty language
    // name, which FormatSettingsText receives as it is.
    const int current = languages.Resolve(kCurrentLanguage);
    const std::string language =
        current >= 0 && static_cast<std::size_t>(current) < languages.kalbos.size()
            ? LanguageNameUtf8(languages, current)
            : std::string();
    // Secrets appear in the text only with withSecrets.
    const std::string text = FormatSettingsText(cfg, env.ctx, o.withSecrets, language);
    if (!toFile) {
        WriteOut(text);
        return kExitOk;
    }
    // A text with the secrets in it is made for its owner only.
    const SaveResult saved = ReplaceFileBytes(
        *o.output, text, o.withSecrets ? NewFileAccess::Private : NewFileAccess::Shared);
    if (!saved)
        throw std::move(
            CliError(*o.output + ": " + SaveErrorText(saved)).As("file").About(*o.output));
    // The confirmation goes to standard error, so standard output stays free of it.
    if (!o.quiet)
        std::fprintf(stderr, "Saved settings text %s\n", PrintableUtf8(*o.output).c_str());
    return kExitOk;
}

int ImportCommand(const Options& o, Environment& env) {
    // o.output must hold a value and o.files at least one name; neither is checked here.
    const std::string& out = *o.output;
    // The output name is checked before the source is read, so a bad name fails before any work is
    // done.
    CheckOutputName(out);
    SettingsSource source = ReadSettingsSource(o.files[0], o, env);
    // With default LinkFacts (not connected, not locked) the template is saved as for no module:
    // the APN password is not written empty, and FirmwareAtLeast answers true.
    env.ctx.link = LinkFacts{};
    SaveTemplate(out, source.config, env, o.quiet);
    // A line of the text that this kind of template does not keep (a recorded template has no
    // USB password, a configuration template no custom SMS entries...) is told, never dropped
    // in silence.
    ModuleConfiguration saved = NewConfiguration();
    // The saved file is read back so that the comparison sees what that kind of template really
    // keeps.
    OpenTemplate(out, saved, env);
    // Holds the names the text gave, so settings that came from the base are never reported as
    // lost.
    std::set<std::string> given;
    for (const SettingValue& v :
         ParseSettingsText(
             {reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size()}, source.name)
             .values)
        given.insert(v.name);
    std::string lost;
    // Compares the dump before saving with the dump read back; a differing key is reported only
    // when the text named it, and a custom SMS entry empty on both sides is not reported.
    for (const DumpDifference& d : DiffDumps(DumpConfiguration(source.config, env.ctx),
                                             DumpConfiguration(saved, env.ctx), false))
        if (given.count(d.key) && !(EmptyCustomSms(d.a) && EmptyCustomSms(d.b)))
            lost += (lost.empty() ? "" : ", ") + d.key;
    if (!lost.empty())
        std::fprintf(stderr, "krd5: %s: this kind of template does not keep: %s\n",
                     PrintableUtf8(out).c_str(), PrintableUtf8(lost).c_str());
    // A loss is only reported on standard error; the command still succeeds.
    return kExitOk;
}

}  // namespace krd5::cli
