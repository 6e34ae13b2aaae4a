/*
 * Converts texts of the language layer, both wide and 8-bit, to QString. TextOf looks up
 * main-window captions in the language file and falls back to the English text.
 * AddHiddenTextLabels gives each such caption a hidden, named label in the window.
 */
#include "app/ui_language.h"

#include <QLabel>

namespace krd5::app {

QString FromWide(const std::u16string& text) {
    return ToQString(text);
}

QString PhraseShort(int n) {
    return ToQString(PhraseText(GetPhraseWide(n)));
}

QString CurrentLanguageText(const std::string& text) {
    return ToQString(LanguageTextToWide(text));
}

QString TextOf(const WindowText& text) {
    const LanguageTable& languages = Languages();
    // Searches the current language's "Form1" entry for a component with the text's name. An empty
    // caption counts as absent, so the English text is returned then, and also when no current
    // language is selected.
    if (const tkalba* language = languages.Language(kCurrentLanguage))
        for (const tforma& form : language->forms)
            if (form.name == "Form1")
                for (const tkomponentas& c : form.components)
                    if (c.name == text.component && !c.text.empty())
                        return LanguageText(languages, c.text);
    return QString::fromUtf8(text.english);
}

void AddHiddenTextLabels(QWidget* window, std::initializer_list<const WindowText*> texts) {
    for (const WindowText* t : texts) {
        // The label holds the English text and the component's name, is hidden, and is owned by
        // window through its parent.
        auto* label = new QLabel(QString::fromUtf8(t->english), window);
        label->setObjectName(QLatin1String(t->component));
        label->hide();
    }
}

}  // namespace krd5::app
