#pragma once
// "Hint": edits the hint of a control, or the part of a phrase after its first backslash, in the
// destination language while showing the same hint in the source language.

#include "langeditor/model/language_database.h"

#include <QDialog>
#include <QPlainTextEdit>

class QLabel;
class QSplitter;
class QWidget;

namespace krd5::lexitor {

class EditorPrompts;

// The destination memo: Enter saves instead of starting a new line.
class HintMemo : public QPlainTextEdit {
    Q_OBJECT
  public:
    using QPlainTextEdit::QPlainTextEdit;

  Q_SIGNALS:
    void EnterPressed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class HintDialog : public QDialog {
    Q_OBJECT
  public:
    // Fills the dialog; false (and nothing to show) when the address does not fit one of the
    // two languages.
    HintDialog(LanguageDatabase& db, EditorPrompts& prompts, QWidget* parent = nullptr);
    bool Fill(int destinationLanguage, int sourceLanguage, const EntryAddress& address);

    // "Save": stores the memo's text as the hint; refuses characters the destination code page
    // cannot hold and keeps the dialog open then.
    void Save();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    LanguageDatabase& db_;
    EditorPrompts& prompts_;
    int destination_ = -1;
    EntryAddress address_;
    QLabel* destinationName_;
    QLabel* sourceName_;
    HintMemo* destinationMemo_;
    QPlainTextEdit* sourceMemo_;
    QWidget* sourceArea_;
    QSplitter* splitter_;
};

}  // namespace krd5::lexitor
