#pragma once
// "New language section": a name, a character set and (hidden) a module code page for a new
// language that starts with the first language's texts.

#include "langeditor/model/language_database.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace krd5::lexitor {

class EditorPrompts;

class NewLanguageDialog : public QDialog {
    Q_OBJECT
  public:
    NewLanguageDialog(LanguageDatabase& db, EditorPrompts& prompts, int sourceLanguage,
                      QWidget* parent = nullptr);

    // "&OK": adds the language and closes, or tells what is wrong and goes back to the name.
    void Ok();

  private:
    LanguageDatabase& db_;
    EditorPrompts& prompts_;
    int sourceLanguage_;
    QLineEdit* name_;
    QComboBox* charsets_;
    QComboBox* codePages_;
};

}  // namespace krd5::lexitor
