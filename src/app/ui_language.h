#pragma once
// Phrases of the current language as the configurator's windows use them.

#include <QString>
#include <string>

#include "langqt/qt_text.h"

namespace krd5::app {

using krd5::LanguageText;
using krd5::Phrase;

QString FromWide(const std::u16string& text);
// The part of phrase n before its first backslash.
QString PhraseShort(int n);
// An 8-bit text of the current language.
QString CurrentLanguageText(const std::string& text);

}  // namespace krd5::app
