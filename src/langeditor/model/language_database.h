#pragma once
// The language editor's copy of comps.txt: every language in memory, the editor's reader (which
// accepts more than the configurator's), completing languages to the first one's structure,
// the edits a translator makes, new languages, and writing the file back.

#include "lang/language.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace krd5::lexitor {

using krd5::tforma;
using krd5::tkomponentas;
using krd5::tsoobshenije;

struct tkalba {
    std::string name;
    std::int32_t charset = 0;
    std::int32_t modulecodepage = 0;
    std::int32_t table = 1;  // always CharsetToTable(charset)
    std::vector<tforma> forms;
    std::vector<tsoobshenije> phrases;  // phrase n at position n - 1

    bool operator==(const tkalba&) const = default;
};

// The module family a file is written for: decides its version line and whether phrase hints
// are marked in the lists.
enum class FileVersion { KRD2 = 0, KRD3 = 1 };

// What an editable text is: a window caption, a phrase, a control's text, or one item of the
// item list a control's text holds.
enum class EntryKind { Caption = 0, Phrase = 1, ControlText = 2, ListItem = 3 };

struct EntryAddress {
    EntryKind kind = EntryKind::Caption;
    int window = 0;
    int index = 0;  // control (ControlText, ListItem) or phrase (Phrase) position
    int item = 0;   // ListItem only

    bool operator==(const EntryAddress&) const = default;
};

// Where a line of the written file comes from.
struct LineOrigin {
    enum class What { Version, Language, Window, Control, Phrase };
    What what = What::Version;
    int language = -1;
    int window = -1;
    int index = -1;  // control (Control) or phrase (Phrase) position
};

// A file the configurator would refuse: its first bad line, where that line comes from and the
// configurator's own error text.
struct Refusal {
    std::size_t line = 0;  // 1-based
    LineOrigin origin;
    std::string readerError;
};

struct Result {
    Result() = default;
    Result(bool ok_, std::string error_, std::optional<Refusal> refusal_ = std::nullopt)
        : ok(ok_), error(std::move(error_)), refusal(std::move(refusal_)) {}

    bool ok = true;
    std::string error;               // empty when ok
    std::optional<Refusal> refusal;  // set when a write was refused for the configurator's sake
};

// Error texts of adding a language.
inline constexpr std::string_view kErrorEnterName = "Enter language name";
inline constexpr std::string_view kErrorLanguageExists = "Language already exsists";
inline constexpr std::string_view kErrorSelectCharset = "Select CharSet";

// The eight entries of the charset list; AddLanguage maps their positions to charsets.
inline constexpr int kCharsetListCount = 8;
std::string_view CharsetListEntry(int position);  // "" outside 0..7
int CharsetOfListPosition(int position);          // any other position gives 0

// The items of a list text cut at TAB; a TAB at the very end gives no empty last item.
std::vector<std::string_view> ListItems(std::string_view list);
// The list with item n replaced by item (missing items before it become empty); no TAB at the
// end of the result.
std::string ReplaceListItem(std::string_view list, int n, std::string_view item);

// Phrases carry their hint after the first backslash.
std::string_view PhraseHintPart(std::string_view phrase);  // "" without a backslash
std::string_view PhraseTextPart(std::string_view phrase);

// The characters of text that the code-page table cannot hold (each once, in order).
std::u16string UnmappableCharacters(std::u16string_view text, int table);
// A text stored in a field of the file: line breaks, and TABs unless the field is a list,
// become blanks, so that an edit can never split a line or a field of the file.
std::u16string FieldText(std::u16string_view text, bool keepTabs);

class LanguageDatabase {
  public:
    std::vector<tkalba> languages;
    bool Modified = false;
    FileVersion fileVersion = FileVersion::KRD2;

    // Replaces the table with the file's languages. Errors: "Not found " + file name when it
    // cannot be read; file name + ": error in line " + number at the first bad line.
    Result ReadLanguageFile(const std::filesystem::path& file);
    // The same on the file's bytes; fileName is only used in the error text.
    Result ReadLanguageBytes(std::string_view bytes, std::string_view fileName);

    // Pads every language to the first language's windows, controls and phrases.
    void CompleteLanguages();

    // Exact, case-sensitive comparison of the 8-bit names.
    bool LanguageExists(std::string_view name) const;
    // A name typed by the user against each language's name read in its own code page.
    bool LanguageExists(std::u16string_view name) const;

    // Appends a language that starts with the first language's texts, shaped like the source
    // language. moduleCodePage -1 gives 0; charsetPosition is the charset list position.
    // Errors: kErrorEnterName, kErrorLanguageExists, kErrorSelectCharset, or a text naming the
    // characters the chosen code page cannot hold.
    Result AddLanguage(std::u16string_view name, int moduleCodePage, int charsetPosition,
                       int sourceLanguage);

    // The 8-bit text at an address; nullopt when the address does not fit the language.
    std::optional<std::string> EntryText(int language, const EntryAddress& address) const;
    // Stores an edited text in the language's code page; false and nothing changed when the
    // address does not fit the language, or when the text would leave a phrase empty.
    bool SetEntryText(int language, const EntryAddress& address, std::u16string_view text);
    // Whether a text of this kind may be empty: the configurator refuses the whole file at an
    // empty phrase; captions, control texts and list items may be empty.
    static bool MayBeEmpty(EntryKind kind) { return kind != EntryKind::Phrase; }

    // The hint of a phrase (after its first backslash) or of a control; nullopt when the address
    // does not fit or is of another kind.
    std::optional<std::string> HintText(int language, const EntryAddress& address) const;
    // A phrase keeps its part before the first backslash and gets a backslash and the hint; a
    // control gets the hint.
    bool SetHint(int language, const EntryAddress& address, std::u16string_view hint);

    // The whole file: the version line and every language, CR LF after each line. origins, when
    // given, gets where each line comes from, line by line.
    std::string LanguageFileBytes(std::vector<LineOrigin>* origins = nullptr) const;
    // What the configurator's reader says of the file the table would be written as: nullopt
    // when it reads the whole file.
    std::optional<Refusal> ConfiguratorRefusal() const;
    // Writes the file (replacing it whole, through the programs' one file layer) and clears
    // Modified. Nothing is written when the configurator would refuse the file (refusal is set
    // then) or when the file cannot be replaced; Modified stays set and the error says why.
    Result WriteLanguageFile(const std::filesystem::path& file);

    const tkalba* Language(int language) const;
};

}  // namespace krd5::lexitor
