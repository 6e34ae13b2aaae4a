#include "app/prompts.h"

#include <QFileDialog>

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>
#include "langqt/message_dialog.h"
#include "langqt/qt_text.h"

namespace krd5::app {

namespace {
constexpr int kPhraseCancelButton = 32;

// A stock button's caption in Qt's translation of the language (older translations keep it
// under the button box).
QString StockText(const char* text) {
    QString translated = QCoreApplication::translate("QPlatformTheme", text);
    if (translated == QLatin1String(text))
        translated = QCoreApplication::translate("QDialogButtonBox", text);
    return translated;
}
}  // namespace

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
    // Captioned as the translated message boxes are: the title given, Cancel from the
    // language's phrase, OK as the toolkit (with its translation) names it.
    QInputDialog dialog(parent_ ? parent_() : nullptr);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(initial);
    dialog.setOkButtonText(StockText("OK"));
    const QString cancel = Phrase(kPhraseCancelButton);
    dialog.setCancelButtonText(cancel.isEmpty() ? StockText("Cancel") : cancel);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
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

bool Prompts::PrintDialog(QPrinter&) {
    return false;
}

bool QtPrompts::PrintDialog(QPrinter& printer) {
    // Qt's own dialog: without an installed printer it offers printing to a PDF file and says
    // so itself.
    // The dialog proposes a file named after the document, taking what follows its last dot
    // as an extension ("KRD5 v.1.50m settings" would give "KRD5 v.1.pdf"): it is shown the
    // name with ".pdf" already on, and the document keeps its own name.
    const QString docName = printer.docName();
    if (!docName.isEmpty() && !docName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        printer.setDocName(docName + QStringLiteral(".pdf"));
    QPrintDialog dialog(&printer, parent_ ? parent_() : nullptr);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    printer.setDocName(docName);
    return accepted;
}

QString QtFileFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // A name that already shows its masks, "Templates (*.tpl, *.mpf)", shows them once.
        QString name = parts[i].trimmed();
        const qsizetype open = name.lastIndexOf(QLatin1Char('('));
        if (open > 0 && name.endsWith(QLatin1Char(')')) && name.indexOf(QLatin1Char('*'), open) > 0)
            name = name.left(open).trimmed();
        QStringList masks;
        for (const QString& m : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            masks << m.trimmed();
        filters << name + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace krd5::app
