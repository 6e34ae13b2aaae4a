#pragma once
// Numeric text boxes (the SIM PIN, for one) take only what a number needs from the keyboard:
// the digits 0..9, Backspace, Ctrl+C and Ctrl+V. Every other key that would type a character or
// run a Ctrl shortcut (letters, signs, blanks, Ctrl+X, Ctrl+A, Ctrl+Z...) is dropped. Keys that
// type nothing (arrows, Home, End, Delete, Tab, Enter, Escape) and Alt mnemonics keep their usual
// meaning, so the caret moves and a dialog's default and cancel buttons still answer.
//
// The filter sees keys only: text pasted with Ctrl+V arrives as it is, and a box whose value
// must be digits keeps its own rule for what it stores. A line edit with a validator gets the
// typed characters too, so that its rule refuses a letter with a message instead of silently.

#include <QObject>

class QKeyEvent;
class QWidget;

namespace krd5::app {

// True when the key press may reach a numeric box.
bool NumericKeyAccepted(const QKeyEvent& key);

class NumericKeyFilter : public QObject {
    Q_OBJECT
  public:
    explicit NumericKeyFilter(QObject* parent = nullptr) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs the filter on box (owned by the box).
void InstallNumericKeyFilter(QWidget* box);

}  // namespace krd5::app
