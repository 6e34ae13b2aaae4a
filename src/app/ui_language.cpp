#include "app/ui_language.h"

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

}  // namespace krd5::app
