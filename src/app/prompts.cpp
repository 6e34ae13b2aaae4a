#include "app/prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace krd5::app {

namespace {
int TitlePhrase(DialogKind kind) {
    switch (kind) {
        case DialogKind::Warning: return 29;
        case DialogKind::Error: return 26;
        case DialogKind::Information: return 27;
        case DialogKind::Confirmation: return 28;
        case DialogKind::Custom: break;
    }
    return 0;
}

QMessageBox::Icon IconOf(DialogKind kind) {
    switch (kind) {
        case DialogKind::Warning: return QMessageBox::Warning;
        case DialogKind::Error: return QMessageBox::Critical;
        case DialogKind::Information: return QMessageBox::Information;
        case DialogKind::Confirmation: return QMessageBox::Question;
        case DialogKind::Custom: break;
    }
    return QMessageBox::NoIcon;
}
}  // namespace

DialogButton QtPrompts::Message(const QString& text, DialogKind kind, DialogButtons buttons) {
    QMessageBox box(parent_ ? parent_() : nullptr);
    box.setIcon(IconOf(kind));
    box.setText(text);
    const int titlePhrase = TitlePhrase(kind);
    const QString title = titlePhrase && phrase_ ? phrase_(titlePhrase) : QString();
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("KRD5 Loader") : title);
    struct Choice {
        DialogButton button;
        QMessageBox::StandardButton standard;
        int phrase;
    };
    const Choice choices[] = {{kButtonYes, QMessageBox::Yes, 30},
                              {kButtonNo, QMessageBox::No, 31},
                              {kButtonOk, QMessageBox::Ok, 0},
                              {kButtonCancel, QMessageBox::Cancel, 32}};
    for (const Choice& c : choices) {
        if (!(buttons & c.button)) continue;
        QAbstractButton* b = box.addButton(c.standard);
        const QString caption = c.phrase && phrase_ ? phrase_(c.phrase) : QString();
        if (!caption.isEmpty()) b->setText(caption);
    }
    if (buttons == kButtonNone) box.addButton(QMessageBox::Ok);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const Choice& c : choices)
        if ((buttons & c.button) && clicked == box.button(c.standard)) return c.button;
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

QString QtPrompts::OpenFileName(const QString& title, const QString& folder, const QString& filter) {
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
        filters << parts[i] + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace krd5::app
