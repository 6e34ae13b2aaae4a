#include "langeditor/gui/editor_prompts.h"

namespace krd5::lexitor {

QMessageBox::StandardButton QtEditorPrompts::Message(QWidget* parent, MessageKind kind,
                                                     const QString& text, const QString& details,
                                                     QMessageBox::StandardButtons buttons) {
    QMessageBox box(parent);
    box.setIcon(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Question);
    box.setWindowTitle(kind == MessageKind::Error ? QStringLiteral("Error")
                                                  : QStringLiteral("Confirm"));
    box.setText(text);
    if (!details.isEmpty()) box.setInformativeText(details);
    box.setStandardButtons(buttons);
    for (auto escape : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
        if (buttons.testFlag(escape)) {
            box.setEscapeButton(escape);
            break;
        }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace krd5::lexitor
