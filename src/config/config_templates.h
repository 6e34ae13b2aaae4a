#pragma once
// Templates of a configuration: the configuration template (key=value list) and the recorded
// template (the record stream of a send), both ways. Loading always works on a copy of the
// configuration and replaces it only when the whole file applied.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/config_context.h"
#include "config/errors.h"
#include "config/module_configuration.h"
#include "config/template_files.h"
#include "link/codecs.h"

namespace krd5::config {

enum class TemplateKind { Configuration, Recorded };
// ".mpf" in any case is a recorded template; anything else a configuration template. Saving and
// opening decide the same way, so that every saved template opens again.
TemplateKind KindForFileName(const std::filesystem::path& file);

inline constexpr char kLoaderVersionText[] = " v.1.41";
inline constexpr int kPhraseTemplateSaved = 104;
inline constexpr int kPhraseConfigurationLoaded = 105;
inline constexpr int kPhraseTemplateApplyFailed = 106;
inline constexpr int kPhraseTemplateMissing = 107;
inline constexpr int kPhraseLoadSucceeded = 313;
inline constexpr int kPhraseLoadFailed = 314;

// What a load tells the user: its own message (a phrase with a suffix, or a fixed text), then
// phrase 313 on success or 314 on failure.
struct TemplateOutcome {
    bool ok = false;
    int messagePhrase = 0;      // 0: no phrase message
    std::string messageSuffix;  // " " + file name after the phrase
    std::string messageText;    // a fixed text ("File is corrupted", "Couldn't find ...")
    Error error;                // what made the load fail (kind and detail)
    int finalPhrase = kPhraseLoadFailed;
    int languageIndex = -1;  // configuration template: the interface language to apply
};

// ---- Configuration template ----

// The key list in file order. decimalSeparator is the locale's, used for the kiss-off time.
TemplateKeyList BuildConfigurationTemplate(const ModuleConfiguration& cfg, const ConfigContext& ctx,
                                           const std::string& languageName,
                                           char decimalSeparator = '.');
// Applies a key list to a copy of cfg; cfg is replaced only when everything applied.
// languageNames: the language list, searched for the first name containing the Language value.
TemplateOutcome ApplyConfigurationTemplate(ModuleConfiguration& cfg, const TemplateKeyList& keys,
                                           const ConfigContext& ctx,
                                           const std::vector<std::string>& languageNames,
                                           const std::string& fileName = {});

// ---- Recorded template ----

// Runs the send as a recording (the configuration takes the updates the send makes) and
// returns the plain record stream; empty optional when the plan cannot be built.
std::optional<tduomenys> RecordConfiguration(ModuleConfiguration& cfg, const ConfigContext& ctx);
// Replays records through the report parser into a copy of cfg; the information record sets
// the module identity and kind. cfg is replaced at the end.
void ReplayRecords(ModuleConfiguration& cfg, const std::vector<TemplateRecord>& records,
                   const ConfigContext& ctx);

// ---- Whole files (bytes) ----

// What saving makes: the file's bytes, or the error that stopped it (a value a send cannot
// write, such as a key that is not hexadecimal).
struct SavedTemplate {
    std::optional<tduomenys> bytes;
    Error error;
    explicit operator bool() const { return bytes.has_value(); }
    const tduomenys& operator*() const { return *bytes; }
    operator const std::optional<tduomenys>&() const { return bytes; }
};

SavedTemplate SaveTemplateBytes(TemplateKind kind, ModuleConfiguration& cfg,
                                const ConfigContext& ctx, const std::string& languageName,
                                char decimalSeparator = '.');
// A missing file is an empty optional.
TemplateOutcome LoadTemplateBytes(TemplateKind kind, ModuleConfiguration& cfg,
                                  const std::optional<tduomenys>& file, const ConfigContext& ctx,
                                  const std::vector<std::string>& languageNames,
                                  const std::string& fileName = {});

// ---- Files ----

// The error that stopped the save; kind None when the file was written.
Error SaveTemplateFile(const std::filesystem::path& file, ModuleConfiguration& cfg,
                       const ConfigContext& ctx, const std::string& languageName,
                       char decimalSeparator = '.');
TemplateOutcome LoadTemplateFile(const std::filesystem::path& file, ModuleConfiguration& cfg,
                                 const ConfigContext& ctx,
                                 const std::vector<std::string>& languageNames);

// The kiss-off time as the template writes it and reads it ("." or "," both accepted).
std::string FormatKissOff(double seconds, char decimalSeparator);
std::optional<double> ParseKissOff(const std::string& text);

}  // namespace krd5::config
