#include "app/prompts.h"

#include <QFileDialog>

#include <QInputDialog>
#include <QLineEdit>
#include <QStringList>
#include "langqt/message_dialog.h"

namespace krd5::app {

DialogButton QtPrompts::Message(const QString& text, DialogKind kind, DialogButtons buttons) {
    const MsgDlgType type = kind == DialogKind::Warning        ? MsgDlgType::warning
                            : kind == DialogKind::Error        ? MsgDlgType::error
                            : kind == DialogKind::Information  ? MsgDlgType::information
                            : kind == DialogKind::Confirmation ? MsgDlgType::confirmation
                                                               : MsgDlgType::custom;
    unsigned set = 0;
    if (buttons & kButtonYes) set |= mbYes;
    if (buttons & kButtonNo) set |= mbNo;
    if (buttons & kButtonOk) set |= mbOK;
    if (buttons & kButtonCancel) set |= mbCancel;
    if (set == 0) set = mbOK;
    switch (WideMessagedlg(text.toStdU16String(), type, set)) {
        case mrYes:
            return kButtonYes;
        case mrNo:
            return kButtonNo;
        case mrOk:
            return kButtonOk;
        case mrCancel:
            return kButtonCancel;
        default:
            break;
    }
    if (buttons & kButtonCancel) return kButtonCancel;
    if (buttons & kButtonNo) return kButtonNo;
    return kButtonOk;
}

std::optional<QString> QtPrompts::InputText(const QString& title, const QString& prompt,
                                            const QString& initial, bool secret) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent_ ? parent_() : nullptr, title, prompt,
                              secret ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
    if (!ok) return std::nullopt;
    return text;
}

QString QtPrompts::OpenFileName(const QString& title, const QString& folder,
                                const QString& filter) {
    return QFileDialog::getOpenFileName(parent_ ? parent_() : nullptr, title, folder, filter);
}

QString QtPrompts::SaveFileName(const QString& title, const QString& folder, const QString& filter,
                                const QString& defaultSuffix) {
    QFileDialog dialog(parent_ ? parent_() : nullptr, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // The program asks about an existing file itself, with its own translated question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString QtFileFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks;
        for (const QString& m : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            masks << m.trimmed();
        filters << parts[i] + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace krd5::app
