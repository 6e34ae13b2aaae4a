#pragma once
// The configurator's side of the language table: phrases as QString and applying a language's
// window and control texts to live widgets by component name (objectName, compared without
// regard to case). Texts are decoded with the code-page table of the language concerned.

#include <QList>
#include <QString>
#include <string>

class QWidget;

namespace krd5::app {

QString FromWide(const std::u16string& text);
// Phrase n of the current language, whole (backslashes kept); empty when there is none.
QString Phrase(int n);
// The part of phrase n before its first backslash.
QString PhraseShort(int n);
// An 8-bit text of the current language.
QString LanguageText(const std::string& text);

// Makes the named language current and rewrites the texts of the windows it names. False (and
// nothing changed) when the table has no such language.
bool ApplyLanguage(const std::string& name, const QList<QWidget*>& windows);

}  // namespace krd5::app
