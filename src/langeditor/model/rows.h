#pragma once
// The rows the editor's two lists show: one per non-empty text of a language, each an address
// into a language, so that the same rows show any language of the same structure. Also the
// rules the lists apply to them: texts, hint marks, filters and the untranslated test.

#include "langeditor/model/language_database.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krd5::lexitor {

struct Row {
    EntryAddress address;
    bool hashint = false;  // the hint editor applies to the row

    bool operator==(const Row&) const = default;
};

// Phrases 110 to 139 (positions 109 to 138) carry a hint.
inline constexpr int kFirstHintPhrase = 109;
inline constexpr int kLastHintPhrase = 138;

// Window captions, then each window's controls (a combo box gives one row per non-empty item),
// window after window, then the phrases; empty texts get no row, except that a control whose
// text is empty but whose hint is not gets a row of its own so the hint can be edited.
std::vector<Row> BuildRows(const tkalba& language);

// The Unicode text of a row in a language: empty when the language index is -1 or beyond the
// table; nullopt when the address does not fit the language.
std::optional<std::u16string> RowText(const LanguageDatabase& db, const Row& row, int language);

// What the "Step" column shows for a row.
enum class StepMark {
    None,
    Question,     // "?": the hint editor applies
    HintPresent,  // a bold red "?": the row has a hint
};
StepMark StepMarkOf(const LanguageDatabase& db, const Row& row, int language);

// Rows of the filtered list that stay visible: every row with an empty filter, otherwise those
// whose text contains the filter without regard to case.
std::vector<bool> FilterVisibility(const std::vector<std::u16string>& texts,
                                   std::u16string_view filter);

// A destination row still reads as the first language does at the source row of the same
// number (marked yellow; what "Only show untranslated" keeps).
bool IsUntranslated(const LanguageDatabase& db, const Row& destinationRow, int destinationLanguage,
                    const Row& sourceRow);

// The height of a row while it is edited, from the height of its text in the text column.
int EditedRowHeight(int textHeight);
inline constexpr int kDefaultRowHeight = 36;

}  // namespace krd5::lexitor
