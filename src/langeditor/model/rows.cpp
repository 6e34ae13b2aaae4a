#include "langeditor/model/rows.h"

#include "lang/codepages.h"
#include "lang/text_lines.h"

#include <cmath>

namespace krd5::lexitor {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

bool IsTabSheetClass(std::string_view classname) {
    return EqualNoCase(classname, "TTntTabSheet") || EqualNoCase(classname, "TTabSheet");
}

}  // namespace

std::vector<Row> BuildRows(const tkalba& language) {
    std::vector<Row> rows;
    for (std::size_t w = 0; w < language.forms.size(); ++w) {
        const tforma& form = language.forms[w];
        const int window = static_cast<int>(w);
        if (!form.caption.empty()) rows.push_back({{EntryKind::Caption, window, 0, 0}, false});
        for (std::size_t c = 0; c < form.components.size(); ++c) {
            const tkomponentas& comp = form.components[c];
            const int index = static_cast<int>(c);
            if (IsComboBoxClass(comp.classname)) {
                const auto items = ListItems(comp.text);
                for (std::size_t i = 0; i < items.size(); ++i)
                    if (!items[i].empty())
                        rows.push_back(
                            {{EntryKind::ListItem, window, index, static_cast<int>(i)}, false});
                continue;
            }
            const bool hashint = !IsTabSheetClass(comp.classname);
            if (!comp.text.empty() || (hashint && !comp.hint.empty()))
                rows.push_back({{EntryKind::ControlText, window, index, 0}, hashint});
        }
    }
    for (std::size_t p = 0; p < language.phrases.size(); ++p) {
        if (language.phrases[p].empty()) continue;
        const int index = static_cast<int>(p);
        rows.push_back({{EntryKind::Phrase, 0, index, 0},
                        index >= kFirstHintPhrase && index <= kLastHintPhrase});
    }
    return rows;
}

std::optional<std::u16string> RowText(const LanguageDatabase& db, const Row& row, int language) {
    const tkalba* lang = db.Language(language);
    if (lang == nullptr) return std::u16string();
    auto text = db.EntryText(language, row.address);
    if (!text) return std::nullopt;
    return AnsiToWideByTable(*text, lang->table);
}

StepMark StepMarkOf(const LanguageDatabase& db, const Row& row, int language) {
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
    if (filter.empty()) return visible;
    for (std::size_t i = 0; i < texts.size(); ++i)
        visible[i] = FindWideNoCase(texts[i], filter) != std::u16string_view::npos;
    return visible;
}

bool IsUntranslated(const LanguageDatabase& db, const Row& destinationRow, int destinationLanguage,
                    const Row& sourceRow) {
    auto destination = RowText(db, destinationRow, destinationLanguage);
    auto first = RowText(db, sourceRow, 0);
    return destination && first && *destination == *first;
}

int EditedRowHeight(int textHeight) {
    // Halves round to the even neighbour.
    const double lines = std::nearbyint(static_cast<double>(textHeight) / 14.0);
    return static_cast<int>(lines) * 18 + 18;
}

}  // namespace krd5::lexitor
