#pragma once
// The zone voice-phrase menu, filled from the voice-phrase file of a language.

#include "lang/language.h"

#include <filesystem>
#include <string_view>

class QMenu;

namespace krd5 {

// Fills the menu from "voice phrases/<language>.txt" in the program folder, else from
// "voice phrases/english.txt": first an item for no phrase (phrase 152, value 0), then one item
// per zone voice phrase with its voice index as the action's data. Captions are decoded with the
// current language's table. When neither file exists the menu is left as it was and the result
// is false.
bool BuildVoicePhraseMenu(QMenu* menu, const std::filesystem::path& programFolder,
                          std::string_view languageName, const LanguageTable& languages);

}  // namespace krd5
