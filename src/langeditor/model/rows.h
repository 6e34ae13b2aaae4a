#pragma once
// The rows the editor's two lists show, each an address into a language, so that the same rows
// show any language of the file side by side. Also the rules the lists apply to them: texts,
// hint marks, filters and the untranslated test.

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

// The rows both sides show, one list for every language of the table: window captions, then
// each window's controls (a combo box gives one row per item), window after window, then the
// phrases. A row stands for one address, so row n of one language translates row n of any other.
// A caption, control text or list item has a row when any language holds a text there (a control
// whose text is empty but whose hint is not counts, so the hint can be edited); every phrase
// position has a row, as a phrase must never stay empty. A language that lacks a text or holds
// an empty one shows an empty cell in that row.
std::vector<Row> BuildRows(const std::vector<tkalba>& languages);

// Whether the language holds the row's address at all (a language may be shorter than others).
bool RowFits(const LanguageDatabase& db, const Row& row, int language);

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

// The row in the destination language still reads as the first language does at the same
// address (marked yellow; what "Only show untranslated" keeps).
bool IsUntranslated(const LanguageDatabase& db, const Row& row, int destinationLanguage);

// The height of a row while it is edited, from the height of its text in the text column.
int EditedRowHeight(int textHeight);
inline constexpr int kDefaultRowHeight = 36;

}  // namespace krd5::lexitor
