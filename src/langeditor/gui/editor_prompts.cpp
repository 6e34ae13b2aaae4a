#include "langeditor/gui/editor_prompts.h"

namespace krd5::lexitor {

void ComposeMessage(QMessageBox& box, MessageKind kind, const QString& text,
                    const QString& details, QMessageBox::StandardButtons buttons) {
    box.setIcon(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Question);
    box.setWindowTitle(kind == MessageKind::Error ? QStringLiteral("Error")
                                                  : QStringLiteral("Confirm"));
    // Texts from files (a row's text, a file name, a reader's error) are shown as they are,
    // never as rich text: the details join the text in one plain label.
    box.setTextFormat(Qt::PlainText);
    box.setText(details.isEmpty() ? text : text + QStringLiteral("\n\n") + details);
    box.setStandardButtons(buttons);
    for (auto escape : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
        if (buttons.testFlag(escape)) {
            box.setEscapeButton(escape);
            break;
        }
}

QMessageBox::StandardButton QtEditorPrompts::Message(QWidget* parent, MessageKind kind,
                                                     const QString& text, const QString& details,
                                                     QMessageBox::StandardButtons buttons) {
    QMessageBox box(parent);
    ComposeMessage(box, kind, text, details, buttons);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace krd5::lexitor
