#include "app/pages/numeric_key_filter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace krd5::app {

bool NumericKeyAccepted(const QKeyEvent& key) {
    const int code = key.key();
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (code == Qt::Key_Backspace) return true;
    // Alt with a key is a mnemonic of the window, not typing.
    if (mods.testFlag(Qt::AltModifier) && !mods.testFlag(Qt::ControlModifier)) return true;
    // Ctrl with a letter or a sign is a shortcut of the box: only copy and paste are kept.
    // Ctrl+Alt is AltGr on many keyboards and types a character: that is judged by its text.
    const bool ctrl = mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier);
    if (ctrl && code >= Qt::Key_Space && code <= Qt::Key_AsciiTilde)
        return code == Qt::Key_C || code == Qt::Key_V;
    const QString text = key.text();
    const bool types = !text.isEmpty() && text.at(0).isPrint();
    if (types) return text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9';
    // Keys without text; printable keys whose text the platform left empty still count.
    if (code >= Qt::Key_Space && code <= Qt::Key_AsciiTilde)
        return code >= Qt::Key_0 && code <= Qt::Key_9 && !ctrl;
    return true;
}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto& key = *static_cast<QKeyEvent*>(event);
        // A box with a text rule of its own refuses a typed character with a message that
        // names it: such keys go on to it; shortcuts are still dropped here.
        const auto* edit = qobject_cast<const QLineEdit*>(watched);
        const bool types = !key.text().isEmpty() && key.text().at(0).isPrint() &&
                           !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (types && edit && edit->validator()) return QObject::eventFilter(watched, event);
        if (!NumericKeyAccepted(key)) return true;
    }
    return QObject::eventFilter(watched, event);
}

void InstallNumericKeyFilter(QWidget* box) {
    box->installEventFilter(new NumericKeyFilter(box));
}

}  // namespace krd5::app
