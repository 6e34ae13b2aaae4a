#pragma once
// The one place where the language's texts become QStrings.

#include "lang/language.h"

#include <QString>

#include <string>
#include <string_view>

namespace krd5 {

inline QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16(const QString& text) {
    return text.toStdU16String();
}

// An 8-bit language text decoded with the code-page table of the language (65535 = current).
inline QString LanguageText(const LanguageTable& languages, std::string_view text,
                            int language = kCurrentLanguage) {
    return ToQString(languages.LanguageTextToWide(text, language));
}

// A phrase of the program's table as a QString.
inline QString Phrase(int n, int language = kCurrentLanguage) {
    return ToQString(GetPhraseWide(n, language));
}

}  // namespace krd5
