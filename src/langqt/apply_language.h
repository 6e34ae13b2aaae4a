#pragma once
// Applying a language of comps.txt to live windows: each window entry names a top-level window
// and each control entry a child object (compared with objectName without regard to case); the
// texts are applied by the class name stored in the file, not by the object's real class.
//
// Qt has no font character sets and no system ANSI code page: every 8-bit text of the file is
// decoded with the code-page table of the language being applied, so it shows as it would on a
// Windows set up for that language.

#include "lang/language.h"

#include <QList>
#include <QString>

#include <string_view>

class QObject;
class QWidget;

namespace krd5 {

// Finds the first language named exactly name, makes it current and applies it to the
// application's top-level windows. False, and nothing changed, when there is no such language.
bool ApplyLanguage(LanguageTable& languages, std::string_view name);
bool ApplyLanguage(std::string_view name);  // on the program's table

// The same on a given set of windows (ApplyLanguage passes QApplication::topLevelWidgets()).
bool ApplyLanguageToWindows(LanguageTable& languages, std::string_view name,
                            const QList<QWidget*>& windows);

// Applies one control entry to one object by the stored class name; the texts are 8-bit texts
// of the given language. A class name the table does not know changes nothing.
void ApplyComponentText(const LanguageTable& languages, int language, QObject* control,
                        std::string_view classname, std::string_view text, std::string_view hint);

// The first object among the window's children whose objectName equals name without
// regard to case; nullptr when none.
QObject* FindComponent(QWidget* window, const QString& name);

}  // namespace krd5
