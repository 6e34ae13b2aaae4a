#pragma once
// The message boxes of the language editor go through this interface; the program shows Qt
// message boxes, tests install a scripted implementation.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace krd5::lexitor {

enum class MessageKind { Error, Confirmation };

class EditorPrompts {
  public:
    virtual ~EditorPrompts() = default;
    // Shows text (and details below it when not empty); returns the button pressed, or the
    // escape button (Cancel, No, OK in that order) when the box was closed.
    virtual QMessageBox::StandardButton Message(QWidget* parent, MessageKind kind,
                                                const QString& text, const QString& details,
                                                QMessageBox::StandardButtons buttons) = 0;
};

// Fills a Qt message box as QtEditorPrompts shows it: texts plain, never rich text.
void ComposeMessage(QMessageBox& box, MessageKind kind, const QString& text,
                    const QString& details, QMessageBox::StandardButtons buttons);

class QtEditorPrompts : public EditorPrompts {
  public:
    QMessageBox::StandardButton Message(QWidget* parent, MessageKind kind, const QString& text,
                                        const QString& details,
                                        QMessageBox::StandardButtons buttons) override;
};

}  // namespace krd5::lexitor
