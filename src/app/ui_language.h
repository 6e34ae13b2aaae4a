#pragma once
// Phrases of the current language as the configurator's windows use them.

#include <QString>
#include <initializer_list>
#include <string>

class QWidget;

#include "langqt/qt_text.h"

namespace krd5::app {

using krd5::LanguageText;
using krd5::Phrase;

QString FromWide(const std::u16string& text);
// The part of phrase n before its first backslash.
QString PhraseShort(int n);
// An 8-bit text of the current language.
QString CurrentLanguageText(const std::string& text);

// A message of the main window that is no phrase of its own: the caption of a hidden control of
// the language file's main-window entry, in the current language (english when the language has
// none). The window carries a hidden label of each such name, so that every name of the file
// names a control.
struct WindowText {
    const char* component;
    const char* english;
};
QString TextOf(const WindowText& text);
void AddHiddenTextLabels(QWidget* window, std::initializer_list<const WindowText*> texts);

}  // namespace krd5::app
