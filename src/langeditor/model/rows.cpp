/*
 * Builds the shared row list from every loaded language and answers per-row questions against a
 * LanguageDatabase. BuildRows walks the windows, then each window's controls, then the phrases,
 * sizing each loop by the longest language so a row exists even where only one language has the
 * entry. The other functions take a Row and a language index and read through EntryText and
 * HintText, so a row that does not fit a shorter language reads as nullopt. RowText decodes with
 * the language's own code-page table, and IsUntranslated compares those decoded texts.
 */
#include "langeditor/model/rows.h"

#include "lang/codepages.h"
#include "lang/text_lines.h"

#include <algorithm>
#include <cmath>

namespace krd5::lexitor {
namespace {

// The size test runs first, so strings of different length are rejected without lowering either.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

// Tab sheets get a false hint flag in BuildRows, so only their text decides whether they get a row
// and the hint editor does not apply to them.
bool IsTabSheetClass(std::string_view classname) {
    return EqualNoCase(classname, "TTntTabSheet") || EqualNoCase(classname, "TTabSheet");
}

}  // namespace

std::vector<Row> BuildRows(const std::vector<tkalba>& languages) {
    // The largest count of an entry over the languages that have its parent.
    auto largest = [&languages](auto count) {
        std::size_t n = 0;
        for (const tkalba& lang : languages) n = std::max(n, count(lang));
        return n;
    };
    // Whether any language that holds the entry has a text there.
    auto anyLanguage = [&languages](auto holds) {
        return std::any_of(languages.begin(), languages.end(), holds);
    };
    // Null when the language has no window w or that window has no control c, which lets every
    // loop below treat a shorter language as not holding the entry.
    auto control = [](const tkalba& lang, std::size_t w, std::size_t c) -> const tkomponentas* {
        if (w >= lang.forms.size() || c >= lang.forms[w].components.size()) return nullptr;
        return &lang.forms[w].components[c];
    };

    std::vector<Row> rows;
    // Windows are counted over the longest language, so window 5 still gets its rows when only one
    // language has six windows.
    const std::size_t windows = largest([](const tkalba& l) { return l.forms.size(); });
    for (std::size_t w = 0; w < windows; ++w) {
        const int window = static_cast<int>(w);
        // A caption row has index 0 and item 0; only the window number tells captions apart.
        if (anyLanguage(
                [w](const tkalba& l) { return w < l.forms.size() && !l.forms[w].caption.empty(); }))
            rows.push_back({{EntryKind::Caption, window, 0, 0}, false});
        const std::size_t controls = largest([w](const tkalba& l) {
            return w < l.forms.size() ? l.forms[w].components.size() : std::size_t{0};
        });
        for (std::size_t c = 0; c < controls; ++c) {
            const int index = static_cast<int>(c);
            // The class of the first language that has the control decides the row's kind.
            const tkomponentas* first = nullptr;
            for (const tkalba& lang : languages)
                if ((first = control(lang, w, c)) != nullptr) break;
            // No language has control c in this window, so it gets no row at all.
            if (first == nullptr) continue;
            if (IsComboBoxClass(first->classname)) {
                // Item i has a row when any language holds a text at item i.
                std::vector<bool> held;
                for (const tkalba& lang : languages) {
                    const tkomponentas* comp = control(lang, w, c);
                    if (comp == nullptr) continue;
                    const auto items = ListItems(comp->text);
                    // held grows to the longest item list; an item that is empty in every language
                    // stays false and gets no row. E.g. items {"a","","c"} in one language and
                    // {"x"} in another give held {true,false,true}, so items 0 and 2 get rows.
                    if (held.size() < items.size()) held.resize(items.size(), false);
                    for (std::size_t i = 0; i < items.size(); ++i)
                        if (!items[i].empty()) held[i] = true;
                }
                for (std::size_t i = 0; i < held.size(); ++i)
                    if (held[i])
                        rows.push_back(
                            {{EntryKind::ListItem, window, index, static_cast<int>(i)}, false});
                // Combo boxes never get a ControlText row; their text is shown only item by item.
                continue;
            }
            // Hint text counts towards the row only when the first language's class is not a tab
            // sheet.
            const bool hashint = !IsTabSheetClass(first->classname);
            if (anyLanguage([&](const tkalba& l) {
                    const tkomponentas* comp = control(l, w, c);
                    return comp != nullptr &&
                           (!comp->text.empty() || (hashint && !comp->hint.empty()));
                }))
                rows.push_back({{EntryKind::ControlText, window, index, 0}, hashint});
        }
    }
    // Every phrase position up to the longest phrase list gets a row, whether or not any language
    // holds text there.
    const std::size_t phrases = largest([](const tkalba& l) { return l.phrases.size(); });
    for (std::size_t p = 0; p < phrases; ++p) {
        const int index = static_cast<int>(p);
        // Phrases carry window 0; the hint flag is on for positions kFirstHintPhrase to
        // kLastHintPhrase inclusive.
        rows.push_back({{EntryKind::Phrase, 0, index, 0},
                        index >= kFirstHintPhrase && index <= kLastHintPhrase});
    }
    return rows;
}

bool RowFits(const LanguageDatabase& db, const Row& row, int language) {
    return db.EntryText(language, row.address).has_value();
}

std::optional<std::u16string> RowText(const LanguageDatabase& db, const Row& row, int language) {
    const tkalba* lang = db.Language(language);
    if (lang == nullptr) return std::u16string();
    auto text = db.EntryText(language, row.address);
    if (!text) return std::nullopt;
    // Decoding uses that language's own table, so the same bytes can read differently in two
    // languages.
    return AnsiToWideByTable(*text, lang->table);
}

// None when the row does not fit the language; phrase rows get a mark only in KRD3 files;
// otherwise a non-empty hint gives HintPresent ahead of the row's hint flag, which gives Question.
StepMark StepMarkOf(const LanguageDatabase& db, const Row& row, int language) {
    if (!RowFits(db, row, language)) return StepMark::None;
    const bool phrase = row.address.kind == EntryKind::Phrase;
    const bool phraseMarks = db.fileVersion == FileVersion::KRD3;
    if (phrase && !phraseMarks) return StepMark::None;
    auto hint = db.HintText(language, row.address);
    if (hint && !hint->empty()) return StepMark::HintPresent;
    return row.hashint ? StepMark::Question : StepMark::None;
}

std::vector<bool> FilterVisibility(const std::vector<std::u16string>& texts,
                                   std::u16string_view filter) {
    std::vector<bool> visible(texts.size(), true);
    // An empty filter shows everything without searching.
    if (filter.empty()) return visible;
    for (std::size_t i = 0; i < texts.size(); ++i)
        visible[i] = FindWideNoCase(texts[i], filter) != std::u16string_view::npos;
    return visible;
}

// Both texts must exist, so a row that does not fit either language is never untranslated.
// Language 0 is the reference, so with destination 0 every fitting row compares equal.
bool IsUntranslated(const LanguageDatabase& db, const Row& row, int destinationLanguage) {
    auto destination = RowText(db, row, destinationLanguage);
    auto first = RowText(db, row, 0);
    return destination && first && *destination == *first;
}

int EditedRowHeight(int textHeight) {
    // Halves round to the even neighbour.
    const double lines = std::nearbyint(static_cast<double>(textHeight) / 14.0);
    // The text height is turned into whole steps of 14, and each step plus one base step adds 18:
    // 21 gives 1.5, rounded to 2, so 2*18+18 = 54; 35 gives 2.5, also rounded to 2, so 54; 0 gives
    // 18.
    return static_cast<int>(lines) * 18 + 18;
}

}  // namespace krd5::lexitor
