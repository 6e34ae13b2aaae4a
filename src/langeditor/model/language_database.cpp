/*
 * Reads the language file into a table of languages, each holding windows with their controls and
 * phrases, edits that table and writes it back. ReadLine picks a line's kind by its first
 * character and appends it to the last language or window read. Edits name a text by an
 * EntryAddress, which EntrySlot and ControlOf resolve to the stored string or control, or to
 * nullptr when it does not fit. New texts pass through FieldText and the language's code page.
 * Writing rebuilds the bytes, has the configurator's reader check them and replaces the file only
 * when it accepts them. Changes set Modified, and a successful write clears it.
 */
#include "langeditor/model/language_database.h"

#include "lang/codepages.h"
#include "lang/text_lines.h"
#include "link/codecs.h"
#include "link/files.h"

namespace krd5::lexitor {
namespace {

// Position i of both lists belongs together: position 3 shows the Cyrilic entry and gives charset
// 204.
constexpr std::string_view kCharsetList[kCharsetListCount] = {
    "(255) OEM", "(238) Easteurope ", "(186) Baltic", "(204) Cyrilic",
    "(0)Ansi",   "(161)Greek",        "(162)Turkish", "(163)Vietnamese"};
constexpr int kCharsetOfPosition[kCharsetListCount] = {255, 238, 186, 204, 0, 161, 162, 163};

std::string NextField(std::string& rest) {
    return SplitFirst(rest, "\t");
}

// badNumber differs from bad only in that the reader then clears every language read so far.
enum class LineOutcome { ok, bad, badNumber };

// The version is "KRD2" or "KRD3" by the digits before its first dot.
LineOutcome ReadVersionLine(std::string rest, FileVersion& version) {
    NextField(rest);  // "FileVersion", not checked
    // Only the part before the first dot counts, and a '3' in it wins over a '2'. So "2.00" gives
    // KRD2, "3.00" gives KRD3 and "1.00" is a bad line.
    std::string major = SplitFirst(rest, ".");
    const bool two = major.find('2') != std::string::npos;
    const bool three = major.find('3') != std::string::npos;
    if (three)
        version = FileVersion::KRD3;
    else if (two)
        version = FileVersion::KRD2;
    else
        return LineOutcome::bad;
    return LineOutcome::ok;
}

// Needs a non-empty line, which the caller ensures by skipping empty ones. Each kind of line is
// appended to the last language, or to that language's last window. So a window, control or phrase
// line that comes before any language line is bad.
LineOutcome ReadLine(std::string_view line, std::vector<tkalba>& table, FileVersion& version) {
    std::string rest(line.substr(1));
    switch (line.front()) {
        case '%': {
            tkalba lang;
            // The name is cut to kLanguageNameLength. An unreadable charset is the one outcome
            // that empties the whole table.
            lang.name = CutTo(NextField(rest), kLanguageNameLength);
            auto charset = ParseInt32(NextField(rest));
            if (!charset) return LineOutcome::badNumber;
            lang.charset = *charset;
            // The module code page may be missing or unreadable: it stays 0 then.
            if (!rest.empty()) lang.modulecodepage = ParseInt32Or(rest, 0);
            // The code-page table follows from the charset, as tkalba requires.
            lang.table = CharsetToTable(lang.charset);
            table.push_back(std::move(lang));
            return LineOutcome::ok;
        }
        case '=': {
            if (table.empty()) return LineOutcome::bad;
            tforma form;
            form.name = CutTo(NextField(rest), kFormNameLength);
            form.caption = NextField(rest);  // kept whole, unlike the configurator
            // Checked after cutting, so a window line whose name field is empty is bad.
            if (form.name.empty()) return LineOutcome::bad;
            table.back().forms.push_back(std::move(form));
            return LineOutcome::ok;
        }
        case '&': {
            // A control line needs a window in the last language and a line that
            // ParseComponentLine accepts.
            if (table.empty() || table.back().forms.empty()) return LineOutcome::bad;
            std::optional<tkomponentas> comp = ParseComponentLine(rest);
            if (!comp) return LineOutcome::bad;
            table.back().forms.back().components.push_back(std::move(*comp));
            return LineOutcome::ok;
        }
        case '$':
            if (table.empty()) return LineOutcome::bad;
            // Only the first field is kept, so anything after a TAB in a phrase line is dropped.
            table.back().phrases.push_back(NextField(rest));  // an empty phrase is accepted
            return LineOutcome::ok;
        case '@':
            // A version line may stand anywhere; the last one read decides.
            return ReadVersionLine(std::move(rest), version);
        default:
            // Lines with any other first character are passed over.
            return LineOutcome::ok;
    }
}

std::string NumberText(std::int32_t n) {
    return std::to_string(n);
}

}  // namespace

std::string_view CharsetListEntry(int position) {
    if (position < 0 || position >= kCharsetListCount) return {};
    return kCharsetList[position];
}

int CharsetOfListPosition(int position) {
    if (position < 0 || position >= kCharsetListCount) return 0;
    return kCharsetOfPosition[position];
}

// "a\tb\t" gives {"a", "b"}, "a\t\tb" gives {"a", "", "b"}, "\t" gives {""}, and an empty list
// gives no items.
std::vector<std::string_view> ListItems(std::string_view list) {
    std::vector<std::string_view> items;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t tab = list.find('\t', start);
        if (tab == std::string_view::npos) {
            items.push_back(list.substr(start));
            break;
        }
        items.push_back(list.substr(start, tab - start));
        start = tab + 1;
    }
    return items;
}

// For "a\tb" with n 3 and item "x": items 0 and 1 are copied, and the missing item 2 stays empty,
// giving "a\tb\t\tx". Items after n follow with their TABs, so "a\tb\tc" with n 0 gives "x\tb\tc".
std::string ReplaceListItem(std::string_view list, int n, std::string_view item) {
    const auto items = ListItems(list);
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (static_cast<std::size_t>(i) < items.size()) out += items[static_cast<std::size_t>(i)];
        out += '\t';
    }
    out += item;
    // std::max keeps the first copied index at 0 or more when n is negative.
    for (std::size_t i = static_cast<std::size_t>(std::max(n, -1) + 1); i < items.size(); ++i) {
        out += '\t';
        out += items[i];
    }
    return out;
}

// "Save\help" gives "help"; any later backslashes stay in the hint.
std::string_view PhraseHintPart(std::string_view phrase) {
    auto pos = phrase.find('\\');
    return pos == std::string_view::npos ? std::string_view() : phrase.substr(pos + 1);
}

// Without a backslash, find gives npos and the whole phrase is kept.
std::string_view PhraseTextPart(std::string_view phrase) {
    return phrase.substr(0, phrase.find('\\'));
}

std::u16string UnmappableCharacters(std::u16string_view text, int table) {
    std::u16string missing;
    for (char16_t c : text) {
        // A character counts as held when going to 8 bits and back returns it unchanged. The find
        // keeps each missing character once, in order of first appearance.
        const bool held = AnsiCharToWide(WideCharToAnsi(c, table), table) == c;
        if (!held && missing.find(c) == std::u16string::npos) missing += c;
    }
    return missing;
}

std::u16string FieldText(std::u16string_view text, bool keepTabs) {
    std::u16string out(text);
    // Each replaced character becomes one blank, so the text keeps its length.
    for (char16_t& c : out)
        if (c == u'\r' || c == u'\n' || c == u'\u2028' || c == u'\u2029' ||
            (c == u'\t' && !keepTabs))
            c = u' ';
    return out;
}

Result LanguageDatabase::ReadLanguageFile(const std::filesystem::path& file) {
    const std::string fileName = file.filename().string();
    // When the file cannot be read, the table is left as it was. An exception while reading the
    // bytes empties the table and reports the file as not found.
    auto bytes = ReadWholeFile(file, kLanguageFileLimit);
    if (!bytes) return {false, "Not found " + fileName};
    try {
        return ReadLanguageBytes(*bytes, fileName);
    } catch (const std::exception&) {
        languages.clear();
        return {false, "Not found " + fileName};
    }
}

// A bad line stops reading. The languages read before it stay, unless that line had an unreadable
// charset. The version stays KRD2 when no version line is read. Line numbers in the error count
// from 1 and include empty lines.
Result LanguageDatabase::ReadLanguageBytes(std::string_view bytes, std::string_view fileName) {
    languages.clear();
    fileVersion = FileVersion::KRD2;
    const auto lines = SplitLines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        switch (ReadLine(lines[i], languages, fileVersion)) {
            case LineOutcome::ok:
                break;
            case LineOutcome::badNumber:
                languages.clear();
                [[fallthrough]];
            case LineOutcome::bad:
                return {false, std::string(fileName) + ": error in line " + std::to_string(i + 1)};
        }
    }
    return {};
}

// Entries are only appended, never removed. A language with 3 phrases against the first language's
// 5 gets copies of phrases 4 and 5, while a longer language keeps its extra entries. Modified is
// set only when something was added.
void LanguageDatabase::CompleteLanguages() {
    if (languages.empty()) return;
    const tkalba& ref = languages.front();
    for (std::size_t l = 1; l < languages.size(); ++l) {
        tkalba& lang = languages[l];
        if (lang.forms.size() < ref.forms.size()) {
            lang.forms.insert(lang.forms.end(), ref.forms.begin() + lang.forms.size(),
                              ref.forms.end());
            Modified = true;
        }
        if (lang.phrases.size() < ref.phrases.size()) {
            lang.phrases.insert(lang.phrases.end(), ref.phrases.begin() + lang.phrases.size(),
                                ref.phrases.end());
            Modified = true;
        }
        // After the window padding, each language has at least as many windows as the first, so
        // lang.forms[w] exists for every w here.
        for (std::size_t w = 0; w < ref.forms.size(); ++w) {
            auto& comps = lang.forms[w].components;
            const auto& refComps = ref.forms[w].components;
            if (comps.size() < refComps.size()) {
                comps.insert(comps.end(), refComps.begin() + comps.size(), refComps.end());
                Modified = true;
            }
        }
    }
}

bool LanguageDatabase::LanguageExists(std::string_view name) const {
    for (const tkalba& lang : languages)
        if (lang.name == name) return true;
    return false;
}

bool LanguageDatabase::LanguageExists(std::u16string_view name) const {
    for (const tkalba& lang : languages)
        if (AnsiToWideByTable(lang.name, lang.table) == name) return true;
    return false;
}

Result LanguageDatabase::AddLanguage(std::u16string_view name, int moduleCodePage,
                                     int charsetPosition, int sourceLanguage) {
    // The checks run in this order, so an empty name is reported before a duplicate or a missing
    // charset. The name is cleaned before it is compared.
    const std::u16string cleanName = FieldText(name, false);
    if (cleanName.empty()) return {false, std::string(kErrorEnterName)};
    if (LanguageExists(std::u16string_view(cleanName)))
        return {false, std::string(kErrorLanguageExists)};
    if (charsetPosition == -1) return {false, std::string(kErrorSelectCharset)};

    tkalba lang;
    // Any position outside the list other than -1 gives charset 0.
    lang.charset = CharsetOfListPosition(charsetPosition);
    lang.table = CharsetToTable(lang.charset);
    lang.modulecodepage = moduleCodePage == -1 ? 0 : moduleCodePage;
    const std::u16string missing = UnmappableCharacters(cleanName, lang.table);
    if (!missing.empty()) {
        std::string shown;
        for (char16_t c : missing) {
            // The characters named in UTF-8, for the window to show.
            if (c < 0x80) {
                shown += static_cast<char>(c);
            } else if (c < 0x800) {
                // Two bytes cover code units up to U+07FF, so U+0411 gives 0xD0 0x91; higher code
                // units take three bytes.
                shown += static_cast<char>(0xC0 | (c >> 6));
                shown += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                shown += static_cast<char>(0xE0 | (c >> 12));
                shown += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                shown += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return {false, "The chosen character set has no letter for: " + shown +
                           ". Type the name with the letters of that character set."};
    }
    // The name is stored in the language's code page and cut to kLanguageNameLength.
    lang.name = CutTo(WideToAnsiByTable(cleanName, lang.table), kLanguageNameLength);

    // The new language takes the first language's texts; it is shaped like the source language,
    // and where the source has entries the first language lacks, it takes the source's.
    if (!languages.empty()) {
        // With 4 windows in the first language and 6 in the source, windows 0 to 3 come from the
        // first language and windows 4 and 5 from the source. An invalid source index falls back
        // to the first language. With no languages yet, the new language starts empty.
        const tkalba& ref = languages.front();
        const tkalba* source = Language(sourceLanguage);
        if (source == nullptr) source = &ref;
        for (std::size_t w = 0; w < source->forms.size(); ++w)
            lang.forms.push_back(w < ref.forms.size() ? ref.forms[w] : source->forms[w]);
        for (std::size_t p = 0; p < source->phrases.size(); ++p)
            lang.phrases.push_back(p < ref.phrases.size() ? ref.phrases[p] : source->phrases[p]);
    }
    languages.push_back(std::move(lang));
    Modified = true;
    return {};
}

// nullptr for any index outside 0..size-1.
const tkalba* LanguageDatabase::Language(int language) const {
    if (language < 0 || static_cast<std::size_t>(language) >= languages.size()) return nullptr;
    return &languages[static_cast<std::size_t>(language)];
}

namespace {

// The stored text an address names, or nullptr when the address does not fit.
template <typename Lang>
auto* EntrySlot(Lang& lang, const EntryAddress& a) {
    using Str = decltype(&lang.name);
    // Str is a const or non-const string pointer, following Lang, so one template serves both
    // readers and writers.
    Str none = nullptr;
    auto fits = [](int i, std::size_t size) {
        return i >= 0 && static_cast<std::size_t>(i) < size;
    };
    if (a.kind == EntryKind::Phrase)
        return fits(a.index, lang.phrases.size()) ? &lang.phrases[static_cast<std::size_t>(a.index)]
                                                  : none;
    if (!fits(a.window, lang.forms.size())) return none;
    auto& form = lang.forms[static_cast<std::size_t>(a.window)];
    // A caption ignores index and item.
    if (a.kind == EntryKind::Caption) return &form.caption;
    // Any kind other than the four named gives nullptr.
    if (a.kind != EntryKind::ControlText && a.kind != EntryKind::ListItem) return none;
    if (!fits(a.index, form.components.size())) return none;
    if (a.kind == EntryKind::ListItem && a.item < 0) return none;
    // A list item resolves to the control's whole text, from which callers pick or replace the
    // item.
    return &form.components[static_cast<std::size_t>(a.index)].text;
}

template <typename Lang>
auto* ControlOf(Lang& lang, const EntryAddress& a) {
    using Comp = decltype(&lang.forms[0].components[0]);
    Comp none = nullptr;
    // Checks only window and index; callers check the kind first.
    if (a.window < 0 || static_cast<std::size_t>(a.window) >= lang.forms.size()) return none;
    auto& comps = lang.forms[static_cast<std::size_t>(a.window)].components;
    if (a.index < 0 || static_cast<std::size_t>(a.index) >= comps.size()) return none;
    return &comps[static_cast<std::size_t>(a.index)];
}

}  // namespace

std::optional<std::string> LanguageDatabase::EntryText(int language,
                                                       const EntryAddress& address) const {
    const tkalba* lang = Language(language);
    if (lang == nullptr) return std::nullopt;
    const std::string* slot = EntrySlot(*lang, address);
    if (slot == nullptr) return std::nullopt;
    if (address.kind != EntryKind::ListItem) return *slot;
    const auto items = ListItems(*slot);
    const auto item = static_cast<std::size_t>(address.item);
    // An item past the end of the list reads as an empty string, not as nullopt.
    return item < items.size() ? std::string(items[item]) : std::string();
}

bool LanguageDatabase::SetEntryText(int language, const EntryAddress& address,
                                    std::u16string_view text) {
    if (Language(language) == nullptr) return false;
    tkalba& lang = languages[static_cast<std::size_t>(language)];
    std::string* slot = EntrySlot(lang, address);
    if (slot == nullptr) return false;
    // Line breaks and TABs become blanks before conversion. The emptiness check looks at the
    // converted bytes, and only a phrase is refused when empty.
    std::string bytes = WideToAnsiByTable(FieldText(text, false), lang.table);
    if (bytes.empty() && !MayBeEmpty(address.kind)) return false;
    // An item past the list's end pads the list with empty items first.
    if (address.kind == EntryKind::ListItem)
        *slot = ReplaceListItem(*slot, address.item, bytes);
    else
        *slot = std::move(bytes);
    Modified = true;
    return true;
}

std::optional<std::string> LanguageDatabase::HintText(int language,
                                                      const EntryAddress& address) const {
    const tkalba* lang = Language(language);
    if (lang == nullptr) return std::nullopt;
    if (address.kind == EntryKind::Phrase) {
        const std::string* phrase = EntrySlot(*lang, address);
        if (phrase == nullptr) return std::nullopt;
        return std::string(PhraseHintPart(*phrase));
    }
    // Captions and list items have no hint.
    if (address.kind != EntryKind::ControlText) return std::nullopt;
    const tkomponentas* comp = ControlOf(*lang, address);
    if (comp == nullptr) return std::nullopt;
    return comp->hint;
}

bool LanguageDatabase::SetHint(int language, const EntryAddress& address,
                               std::u16string_view hint) {
    if (Language(language) == nullptr) return false;
    tkalba& lang = languages[static_cast<std::size_t>(language)];
    if (address.kind == EntryKind::Phrase) {
        std::string* phrase = EntrySlot(lang, address);
        if (phrase == nullptr) return false;
        // The text part is kept whole, so "Save\old" with the hint "new" becomes "Save\new". An
        // empty hint still leaves the trailing backslash.
        std::string updated(PhraseTextPart(*phrase));
        updated += '\\';
        updated += WideToAnsiByTable(FieldText(hint, false), lang.table);
        *phrase = std::move(updated);
    } else if (address.kind == EntryKind::ControlText) {
        tkomponentas* comp = ControlOf(lang, address);
        if (comp == nullptr) return false;
        // A radio group's hint is its item list, whose items a TAB separates.
        comp->hint =
            WideToAnsiByTable(FieldText(hint, IsRadioGroupClass(comp->classname)), lang.table);
    } else {
        return false;
    }
    Modified = true;
    return true;
}

std::string LanguageDatabase::LanguageFileBytes(std::vector<LineOrigin>* origins) const {
    using What = LineOrigin::What;
    auto from = [origins](What what, int language, int window = -1, int index = -1) {
        if (origins != nullptr) origins->push_back({what, language, window, index});
    };
    // origins is filled in step with the lines, so entry n - 1 describes line n.
    if (origins != nullptr) origins->clear();
    std::string out = "@FileVersion\t";
    out += fileVersion == FileVersion::KRD3 ? "3.00" : "2.00";
    out += "\r\n";
    from(What::Version, -1);
    for (std::size_t l = 0; l < languages.size(); ++l) {
        const tkalba& lang = languages[l];
        const int language = static_cast<int>(l);
        // Within a language come its own line, then each window followed by its controls, then its
        // phrases.
        out += "%" + lang.name + "\t" + NumberText(lang.charset) + "\t" +
               NumberText(lang.modulecodepage) + "\r\n";
        from(What::Language, language);
        for (std::size_t w = 0; w < lang.forms.size(); ++w) {
            const tforma& form = lang.forms[w];
            out += "=" + form.name + "\t" + form.caption + "\r\n";
            from(What::Window, language, static_cast<int>(w));
            for (std::size_t c = 0; c < form.components.size(); ++c) {
                const tkomponentas& comp = form.components[c];
                out += "&" + comp.name + "\t" + comp.classname + "\t" + comp.text;
                // A combo box control is written without a hint field.
                if (!IsComboBoxClass(comp.classname)) out += "\t" + comp.hint;
                out += "\r\n";
                from(What::Control, language, static_cast<int>(w), static_cast<int>(c));
            }
        }
        for (std::size_t p = 0; p < lang.phrases.size(); ++p) {
            out += "$" + lang.phrases[p] + "\r\n";
            from(What::Phrase, language, -1, static_cast<int>(p));
        }
    }
    return out;
}

namespace {

// The configurator's verdict on bytes whose lines came from origins.
std::optional<Refusal> RefusalOf(std::string_view bytes, const std::vector<LineOrigin>& origins) {
    TKalbos table;
    const LanguageFileResult read = krd5::ReadLanguageFile(bytes, table);
    if (read.ok) return std::nullopt;
    // The reader's error text begins with the number of the bad line.
    Refusal refusal;
    refusal.readerError = read.error;
    for (char c : read.error) {
        if (c < '0' || c > '9') break;
        refusal.line = refusal.line * 10 + static_cast<std::size_t>(c - '0');
    }
    if (refusal.line >= 1 && refusal.line <= origins.size())
        refusal.origin = origins[refusal.line - 1];
    return refusal;
}

}  // namespace

std::optional<Refusal> LanguageDatabase::ConfiguratorRefusal() const {
    std::vector<LineOrigin> origins;
    // Builds the same bytes a write would, without touching the file.
    const std::string bytes = LanguageFileBytes(&origins);
    return RefusalOf(bytes, origins);
}

Result LanguageDatabase::WriteLanguageFile(const std::filesystem::path& file) {
    std::vector<LineOrigin> origins;
    const std::string bytes = LanguageFileBytes(&origins);
    // A file the configurator refuses loses it every language: such a file is never written.
    if (auto refusal = RefusalOf(bytes, origins)) {
        std::string error = "The configurator would refuse the file at line " +
                            std::to_string(refusal->line) + " (" + refusal->readerError +
                            "); nothing was written.";
        return {false, std::move(error), std::move(refusal)};
    }
    // The whole path: in an installed, read-only program folder the user learns where.
    if (const SaveResult saved = ReplaceFileBytes(file, bytes, NewFileAccess::Shared); !saved)
        return {false, "Could not write " + file.string() + ": " + SaveErrorText(saved) + "."};
    // Cleared only after the file was replaced.
    Modified = false;
    return {};
}

}  // namespace krd5::lexitor
