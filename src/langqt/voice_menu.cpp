/*
 * Fills the zone voice-phrase menu. The language name becomes wide text through its own table, or
 * the current one when the name is unknown, and the menu is cleared only after the phrase file
 * loads.
 */
#include "langqt/voice_menu.h"

#include "lang/data_files.h"
#include "langqt/qt_text.h"

#include <QAction>
#include <QMenu>

namespace krd5 {

bool BuildVoicePhraseMenu(QMenu* menu, const std::filesystem::path& programFolder,
                          std::string_view languageName, const LanguageTable& languages) {
    std::vector<VoicePhraseItem> items;
    const int language = languages.FindLanguage(languageName);
    const std::u16string name =
        languages.LanguageTextToWide(languageName, language >= 0 ? language : kCurrentLanguage);
    // A null menu or a failed load returns before clear(), so the old items stay.
    if (menu == nullptr || !LoadVoicePhrases(programFolder, name, items)) return false;
    menu->clear();
    QAction* none = menu->addAction(ToQString(languages.GetPhraseWide(kPhraseVoiceMenuNone)));
    none->setData(0);
    for (const VoicePhraseItem& item : items) {
        QAction* action = menu->addAction(LanguageText(languages, item.caption));
        action->setData(item.voiceIndex);
    }
    return true;
}

}  // namespace krd5
