#pragma once
// Qt's own translations (the texts of stock dialogs such as the file dialog and the OK button)
// for the interface language, chosen by the language's Windows character set.

#include <QString>

namespace krd5::app {

// The language code Qt's translations use for a character set; empty for the ANSI set
// (English) and for sets without one.
QString QtLanguageCode(int charset);
// Replaces the loaded Qt translation by the one for this character set (-1 or none: Qt's
// English). False when Qt has no translation for it.
bool LoadQtTranslations(int charset);

}  // namespace krd5::app
