/*
 * Reads the language file into a table of languages, each holding its forms, their components and
 * its numbered phrases, and answers phrase and code-page lookups from it. Lines are told apart by
 * their first character, and each form, component or phrase line attaches to the latest language
 * or form, so order in the file matters. LanguageTable keeps the current language together with
 * its charset and code-page table, which SelectLanguageIndex sets together. Every lookup taking
 * kCurrentLanguage resolves through them. The free functions at the end route to one shared table
 * made on first use.
 */
#include "lang/language.h"

#include "lang/codepages.h"
#include "lang/text_lines.h"
#include "link/codecs.h"
#include "link/files.h"

namespace krd5 {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

std::string NextField(std::string& rest) {
    return SplitFirst(rest, "\t");
}

std::string BadLine(std::size_t lineNumber) {
    // lineNumber is 1-based, as ReadLanguageFile passes i + 1.
    return std::to_string(lineNumber) + " bloga eilute QTMcomps.txt";
}

enum class LineOutcome { ok, bad, badNumber };

// line is never empty here because ReadLanguageFile skips empty lines before calling, so front()
// and substr(1) are valid.
LineOutcome ReadLine(std::string_view line, TKalbos& table) {
    std::string rest(line.substr(1));
    switch (line.front()) {
        case '%': {
            tkalba lang;
            lang.name = CutTo(NextField(rest), kLanguageNameLength);
            auto charset = ParseInt32(NextField(rest));
            auto codepage = ParseInt32(NextField(rest));
            // A charset or module code page that is not a number is reported as badNumber, and the
            // caller then clears the whole table.
            if (!charset || !codepage) return LineOutcome::badNumber;
            lang.charset = *charset;
            lang.modulecodepage = *codepage;
            table.push_back(std::move(lang));
            return LineOutcome::ok;
        }
        case '=': {
            // A form line before any language line, or one with an empty name, is a bad line.
            if (table.empty()) return LineOutcome::bad;
            tforma form;
            form.name = CutTo(NextField(rest), kFormNameLength);
            form.caption = CutTo(NextField(rest), kFormCaptionLength);
            if (form.name.empty()) return LineOutcome::bad;
            table.back().forms.push_back(std::move(form));
            return LineOutcome::ok;
        }
        case '&': {
            // A component needs both a language and a form before it; it joins the last form of
            // the last language.
            if (table.empty() || table.back().forms.empty()) return LineOutcome::bad;
            std::optional<tkomponentas> comp = ParseComponentLine(rest);
            if (!comp) return LineOutcome::bad;
            table.back().forms.back().components.push_back(std::move(*comp));
            return LineOutcome::ok;
        }
        case '$': {
            if (table.empty()) return LineOutcome::bad;
            // Only the text up to the first TAB is kept; an empty phrase is a bad line, since
            // phrase numbers are positions and a gap would shift them.
            std::string phrase = NextField(rest);
            if (phrase.empty()) return LineOutcome::bad;
            table.back().phrases.push_back(std::move(phrase));
            return LineOutcome::ok;
        }
        // Lines with any other first character are ignored without error.
        default:
            return LineOutcome::ok;
    }
}

template <typename Str>
Str PhraseTextOf(const Str& phrase) {
    // The text is what precedes the first backslash; e.g. "Save\Stores it\now" gives "Save".
    auto pos = phrase.find(static_cast<typename Str::value_type>('\\'));
    return pos == Str::npos ? phrase : phrase.substr(0, pos);
}

template <typename Str>
Str PhraseHintOf(const Str& phrase) {
    using Ch = typename Str::value_type;
    auto pos = phrase.find(static_cast<Ch>('\\'));
    if (pos == Str::npos) return Str();
    Str hint;
    // Each further backslash after the first becomes "\n\r", so the example above gives the hint
    // "Stores it", "\n\r", "now".
    for (Ch c : phrase.substr(pos + 1)) {
        if (c == static_cast<Ch>('\\')) {
            hint += static_cast<Ch>('\n');
            hint += static_cast<Ch>('\r');
        } else {
            hint += c;
        }
    }
    return hint;
}

}  // namespace

bool IsComboBoxClass(std::string_view classname) {
    return EqualNoCase(classname, "TComboBox") || EqualNoCase(classname, "TTntComboBox") ||
           EqualNoCase(classname, "TFlatComboBox");
}

bool IsRadioGroupClass(std::string_view classname) {
    return EqualNoCase(classname, "TRadioGroup") || EqualNoCase(classname, "TTntRadioGroup");
}

// After name and class, combo boxes take the whole remainder as text with TABs kept, radio groups
// take one text field and the remainder as hint, and other classes take one field each, ignoring
// extra fields.
std::optional<tkomponentas> ParseComponentLine(std::string_view fields) {
    std::string rest(fields);
    tkomponentas comp;
    comp.name = CutTo(NextField(rest), kComponentNameLength);
    comp.classname = CutTo(NextField(rest), kClassNameLength);
    // A line without a name or a class name is rejected.
    if (comp.name.empty() || comp.classname.empty()) return std::nullopt;
    if (IsComboBoxClass(comp.classname)) {
        comp.text = std::move(rest);
    } else if (IsRadioGroupClass(comp.classname)) {
        comp.text = NextField(rest);
        comp.hint = std::move(rest);
    } else {
        comp.text = NextField(rest);
        comp.hint = NextField(rest);
    }
    return comp;
}

// Languages are appended to whatever table already holds. A bad line stops reading and keeps what
// was read before it, but a bad number empties the table.
LanguageFileResult ReadLanguageFile(std::string_view bytes, TKalbos& table) {
    const auto lines = SplitLines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        switch (ReadLine(lines[i], table)) {
            case LineOutcome::ok:
                break;
            case LineOutcome::badNumber:
                table.clear();
                [[fallthrough]];
            case LineOutcome::bad:
                return {false, BadLine(i + 1)};
        }
    }
    return {};
}

LanguageFileResult LoadLanguageFile(const std::filesystem::path& file, TKalbos& table) {
    // kLanguageFileLimit is passed to ReadWholeFile; a failed read returns the "Not found" message
    // with the file name.
    auto bytes = ReadWholeFile(file, kLanguageFileLimit);
    if (!bytes) return {false, "Not found " + file.filename().string()};
    return ReadLanguageFile(*bytes, table);
}

std::string PhraseText(std::string_view phrase) {
    return PhraseTextOf(std::string(phrase));
}
std::string PhraseHint(std::string_view phrase) {
    return PhraseHintOf(std::string(phrase));
}
std::u16string PhraseText(std::u16string_view phrase) {
    return PhraseTextOf(std::u16string(phrase));
}
std::u16string PhraseHint(std::u16string_view phrase) {
    return PhraseHintOf(std::u16string(phrase));
}

std::vector<std::string> CheckLanguageCounts(const TKalbos& table) {
    std::vector<std::string> messages;
    // Form counts are compared with the first language that has forms, and phrase counts with the
    // first language that has any phrases. Languages before those references are not compared.
    const tkalba* formsRef = nullptr;
    std::size_t phraseRef = 0;
    for (const tkalba& lang : table) {
        if (formsRef == nullptr) {
            if (!lang.forms.empty()) formsRef = &lang;
        } else {
            if (lang.forms.size() != formsRef->forms.size())
                messages.push_back(lang.name + " turi skirtinga kieki formu " + lang.name);
            // Component counts are compared only up to the shorter form list, so a form-count
            // mismatch is not reported twice.
            for (std::size_t f = 0; f < lang.forms.size() && f < formsRef->forms.size(); ++f)
                if (lang.forms[f].components.size() != formsRef->forms[f].components.size())
                    messages.push_back(lang.forms[f].name + "! turi skirtinga kieki komponentu " +
                                       lang.name);
        }
        if (phraseRef == 0)
            phraseRef = lang.phrases.size();
        else if (lang.phrases.size() != phraseRef)
            messages.push_back(lang.name + " turi skirtinga kieki zinuciu");
    }
    // This line is appended even when mismatches were found, so the list is never empty.
    messages.push_back("comps.txt sizeo OK");
    return messages;
}

AddedPhrase AddPhraseToLines(std::string_view fileBytes, std::string_view text) {
    const std::string added = "$" + std::string(text);
    std::vector<std::string> out;
    bool inPhrases = false;
    int trailingPhrases = 0;
    for (std::string_view line : SplitLines(fileBytes)) {
        bool isPhrase = !line.empty() && line.front() == '$';
        // The new phrase is inserted before the first non-phrase line after each run of '$' lines,
        // and once at the end. So each language block that ends in phrases gains it.
        if (!isPhrase && inPhrases) out.push_back(added);
        inPhrases = isPhrase;
        trailingPhrases = isPhrase ? trailingPhrases + 1 : 0;
        out.emplace_back(line);
    }
    out.push_back(added);
    // The index is its number in the last block; e.g. a file ending "%B", "$c" gives 2, and a file
    // ending in a non-phrase line gives 1.
    return {JoinLines(out), trailingPhrases + 1};
}

bool AddPhraseToFile(const std::filesystem::path& file, std::string_view text, int& phraseIndex) {
    auto bytes = ReadWholeFile(file, kLanguageFileLimit);
    if (!bytes) return false;
    AddedPhrase result = AddPhraseToLines(*bytes, text);
    // phraseIndex changes only when the rewritten file was saved.
    if (!SaveFileBytes(file, tduomenys(result.bytes.begin(), result.bytes.end()))) return false;
    phraseIndex = result.phraseIndex;
    return true;
}

int DefaultPhraseNumber(int slot) {
    // Slots 0..15 map to phrases 1..16, and slots 16..32 come from kLater; e.g. slot 20 gives 174,
    // and any slot outside 0..32 gives 0, meaning no default.
    if (slot >= 0 && slot <= 15) return slot + 1;
    // Unicode phrases 9 and 10 (slots 29 and 30) have no default: the phrases that would fill
    // them, 313 and 314, are the program's own messages about loading a template, which must
    // never reach a customer's SMS.
    static constexpr int kLater[] = {144, 145, 146, 158, 174, 19,  21,  20, 22,
                                     155, 175, 176, 177, 0,   0,   468, 469};
    if (slot >= 16 && slot <= 32) return kLater[slot - 16];
    return 0;
}

int LanguageTable::FindLanguage(std::string_view name) const {
    for (std::size_t i = 0; i < kalbos.size(); ++i)
        if (kalbos[i].name == name) return static_cast<int>(i);
    return -1;
}

int LanguageTable::FindLanguageNoCase(std::string_view name) const {
    for (std::size_t i = 0; i < kalbos.size(); ++i)
        if (EqualNoCase(kalbos[i].name, name)) return static_cast<int>(i);
    return -1;
}

bool LanguageTable::LanguageChangeNeeded(std::string_view name, bool byUser) const {
    // A change not made by the user is always carried out; a user's choice is skipped only when it
    // names the current language.
    if (!byUser) return true;
    const tkalba* current = Language(kCurrentLanguage);
    return current == nullptr || current->name != name;
}

bool LanguageTable::SelectLanguage(std::string_view name) {
    // The name must match exactly, case included; FindLanguageNoCase is the case-insensitive
    // lookup.
    int index = FindLanguage(name);
    if (index < 0) return false;
    SelectLanguageIndex(index);
    return true;
}

void LanguageTable::SelectLanguageIndex(int index) {
    // An out-of-range index leaves the current language, charset and table unchanged.
    if (index < 0 || index >= static_cast<int>(kalbos.size())) return;
    CurrentLanguage = index;
    CurrentCharset = kalbos[static_cast<std::size_t>(index)].charset;
    CurrentTable = CharsetToTable(CurrentCharset);
}

int LanguageTable::Resolve(int language) const {
    // kCurrentLanguage stands for the selected language; any index outside the table gives -1,
    // which Language turns into nullptr.
    int index = language == kCurrentLanguage ? CurrentLanguage : language;
    return index >= 0 && index < static_cast<int>(kalbos.size()) ? index : -1;
}

const tkalba* LanguageTable::Language(int language) const {
    int index = Resolve(language);
    return index < 0 ? nullptr : &kalbos[static_cast<std::size_t>(index)];
}

std::string LanguageTable::GetPhrase(int n, int language) const {
    const tkalba* lang = Language(language);
    // Phrases are numbered from 1; 0, negative or too-large numbers and an unknown language all
    // give an empty string.
    if (lang == nullptr || n < 1 || static_cast<std::size_t>(n) > lang->phrases.size()) return {};
    return lang->phrases[static_cast<std::size_t>(n - 1)];
}

std::u16string LanguageTable::GetPhraseWide(int n, int language) const {
    return LanguageTextToWide(GetPhrase(n, language), language);
}

int LanguageTable::TableOf(int language) const {
    if (language == kCurrentLanguage) return CurrentTable;
    const tkalba* lang = Language(language);
    // An unknown language falls back to the current table rather than failing.
    return lang == nullptr ? CurrentTable : CharsetToTable(lang->charset);
}

std::u16string LanguageTable::LanguageTextToWide(std::string_view text, int language) const {
    return AnsiToWideByTable(text, TableOf(language));
}

std::string LanguageTable::WideToLanguageText(std::u16string_view text, int language) const {
    return WideToAnsiByTable(text, TableOf(language));
}

int LanguageTable::CurrentModuleCodePage() const {
    const tkalba* lang = Language(kCurrentLanguage);
    // With no language loaded the module code page is 0.
    return lang == nullptr ? 0 : lang->modulecodepage;
}

std::string LanguageTable::PcToModuleText(std::string_view text) const {
    return PcToModuleTextBy(text, CurrentModuleCodePage());
}

std::string LanguageTable::ModuleToPcText(std::string_view text) const {
    return ModuleToPcTextBy(text, CurrentModuleCodePage());
}

// Clear resets the current language to index 0 even though the table is now empty, so lookups
// return nothing until languages are loaded and one is selected.
void LanguageTable::Clear() {
    kalbos.clear();
    CurrentLanguage = 0;
    CurrentTable = 0;
    CurrentCharset = 0;
}

LanguageTable& Languages() {
    // A function-local static, created on first call and shared by every free function below.
    static LanguageTable table;
    return table;
}

std::string GetPhrase(int n, int language) {
    return Languages().GetPhrase(n, language);
}
std::u16string GetPhraseWide(int n, int language) {
    return Languages().GetPhraseWide(n, language);
}
std::u16string LanguageTextToWide(std::string_view text, int language) {
    return Languages().LanguageTextToWide(text, language);
}
std::string WideToLanguageText(std::u16string_view text, int language) {
    return Languages().WideToLanguageText(text, language);
}
std::string PcToModuleText(std::string_view text) {
    return Languages().PcToModuleText(text);
}
std::string ModuleToPcText(std::string_view text) {
    return Languages().ModuleToPcText(text);
}

}  // namespace krd5
