#pragma once
// The language file comps.txt: its table in memory, the reader, the phrases of the current
// language and the two maintenance functions ("Comps OK?", adding a phrase to every language).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krd5 {

// A control of a window entry. For combo boxes text holds the item list (each item followed by
// a TAB); for radio groups hint holds it.
struct tkomponentas {
    std::string name;
    std::string classname;
    std::string text;
    std::string hint;

    bool operator==(const tkomponentas&) const = default;
};

struct tforma {
    std::string name;
    std::string caption;
    std::vector<tkomponentas> components;

    bool operator==(const tforma&) const = default;
};

using tsoobshenije = std::string;

struct tkalba {
    std::string name;
    std::int32_t charset = 0;
    std::int32_t modulecodepage = 0;
    std::vector<tforma> forms;
    std::vector<tsoobshenije> phrases;  // phrase n at position n - 1
};

using TKalbos = std::vector<tkalba>;

// The language argument that stands for the current language.
inline constexpr int kCurrentLanguage = 0xFFFF;

inline constexpr std::size_t kLanguageNameLength = 30;
inline constexpr std::size_t kFormNameLength = 30;
inline constexpr std::size_t kFormCaptionLength = 100;
inline constexpr std::size_t kComponentNameLength = 30;
inline constexpr std::size_t kClassNameLength = 30;

// Phrase numbers of this unit.
inline constexpr int kPhraseNoModule = 25;
inline constexpr int kPhraseTitleError = 26;
inline constexpr int kPhraseTitleInformation = 27;
inline constexpr int kPhraseTitleConfirmation = 28;
inline constexpr int kPhraseTitleWarning = 29;
inline constexpr int kPhraseButtonYes = 30;
inline constexpr int kPhraseButtonNo = 31;
inline constexpr int kPhraseButtonCancel = 32;
// The highest phrase number the program addresses by number.
inline constexpr int kProgramPhraseCount = 469;

struct LanguageFileResult {
    bool ok = true;
    std::string error;  // empty when ok
};

// Combo-box classes keep their item list in the rest of the line; radio groups in the hint.
bool IsComboBoxClass(std::string_view classname);
bool IsRadioGroupClass(std::string_view classname);

// A control line of the language file without its leading "&": name and class (each cut to its
// length), then the text and hint, or the item list by the class. Nullopt when the name or the
// class is empty. The configurator and the language editor read control lines alike.
std::optional<tkomponentas> ParseComponentLine(std::string_view fields);

// Reads the file's bytes into the table, appending. Stops at the first bad line: the error is
// its 1-based number followed by " bloga eilute QTMcomps.txt"; what was read before stays,
// except after a bad number in a language line, which empties the table.
LanguageFileResult ReadLanguageFile(std::string_view bytes, TKalbos& table);
// The same from a file; a missing or unreadable file gives "Not found " and the file name.
LanguageFileResult LoadLanguageFile(const std::filesystem::path& file, TKalbos& table);

// Part of a phrase before the first backslash, and the rest with every further backslash made
// a line break (LF CR).
std::string PhraseText(std::string_view phrase);
std::string PhraseHint(std::string_view phrase);
std::u16string PhraseText(std::u16string_view phrase);
std::u16string PhraseHint(std::u16string_view phrase);

// "Comps OK?": the messages, each shown on its own, the last always "comps.txt sizeo OK".
std::vector<std::string> CheckLanguageCounts(const TKalbos& table);

// "Add phrase to comps.txt" on the file's bytes: "$" + text closes every phrase block and is
// appended once more at the end. phraseIndex is the new phrase's number in the last language.
struct AddedPhrase {
    std::string bytes;
    int phraseIndex = 0;
};
AddedPhrase AddPhraseToLines(std::string_view fileBytes, std::string_view text);
// The same on the file; false when it does not exist or cannot be written.
bool AddPhraseToFile(const std::filesystem::path& file, std::string_view text, int& phraseIndex);

// The phrase whose text is the default of a module phrase slot: slots 0..19 are the SMS
// phrases, 20..39 the Unicode phrases 0..19; 0 for a slot without a default.
int DefaultPhraseNumber(int slot);

// The language table of a run with the current-language state.
class LanguageTable {
  public:
    TKalbos kalbos;
    int CurrentLanguage = 0;
    int CurrentTable = 0;
    int CurrentCharset = 0;

    // Index of the first language whose name equals name exactly; -1 when none.
    int FindLanguage(std::string_view name) const;
    // The same without regard to case (the saved language picks its list item this way).
    int FindLanguageNoCase(std::string_view name) const;
    // Whether a change of the language list to name is applied: a programmatic change always,
    // a user's choice only when it differs from the current language's name.
    bool LanguageChangeNeeded(std::string_view name, bool byUser) const;
    // Makes that language current; false and nothing changed when there is none.
    bool SelectLanguage(std::string_view name);
    void SelectLanguageIndex(int index);

    // The language index behind a language argument (65535 = current); -1 when none.
    int Resolve(int language) const;
    const tkalba* Language(int language) const;

    std::string GetPhrase(int n, int language = kCurrentLanguage) const;
    std::u16string GetPhraseWide(int n, int language = kCurrentLanguage) const;
    // Code-page table of a language argument (CurrentTable for 65535).
    int TableOf(int language) const;
    std::u16string LanguageTextToWide(std::string_view text, int language = kCurrentLanguage) const;
    // The way back, with the same table; used where a text is stored in the language's 8 bits.
    std::string WideToLanguageText(std::u16string_view text, int language = kCurrentLanguage) const;
    // The module code page of the current language; 0 without languages.
    int CurrentModuleCodePage() const;
    std::string PcToModuleText(std::string_view text) const;
    std::string ModuleToPcText(std::string_view text) const;

    void Clear();
};

// The program's one language table; filled once at start.
LanguageTable& Languages();

// The same operations on the program's table.
std::string GetPhrase(int n, int language = kCurrentLanguage);
std::u16string GetPhraseWide(int n, int language = kCurrentLanguage);
std::u16string LanguageTextToWide(std::string_view text, int language = kCurrentLanguage);
std::string WideToLanguageText(std::u16string_view text, int language = kCurrentLanguage);
std::string PcToModuleText(std::string_view text);
std::string ModuleToPcText(std::string_view text);

}  // namespace krd5
