/*
 * Shows a destination hint for editing beside the same entry's source hint, then writes it back.
 * Fill must run first: it decodes both texts through each language's own table and records the
 * language and address that Save uses later. The destination memo turns Enter into EnterPressed,
 * which runs Save just as the Save button does. Save keeps the dialog open on unmappable
 * characters; otherwise it stores the text and accepts. showEvent puts the caret at the end of the
 * destination text once the dialog is on screen.
 */
#include "langeditor/gui/hint_dialog.h"

#include "lang/codepages.h"
#include "langeditor/gui/editor_prompts.h"
#include "langeditor/gui/qt_strings.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSizeGrip>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace krd5::lexitor {

// key() ignores modifiers, so Return and keypad Enter are taken with or without Shift or Ctrl. The
// event is accepted and never reaches the base class, so these keys never insert a line break;
// every other key is handled as usual.
void HintMemo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT EnterPressed();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

namespace {

// Builds one side: a caption and a name label in a top row, with the memo below taking the spare
// height. nameLabel is an out parameter that receives the new label so Fill can set the language
// name; its object name is objectName plus "Name".
QWidget* LanguageArea(const QString& caption, QLabel*& nameLabel, QPlainTextEdit* memo,
                      const QString& objectName) {
    auto* area = new QWidget;
    area->setObjectName(objectName);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(caption));
    nameLabel = new QLabel;
    nameLabel->setObjectName(objectName + QStringLiteral("Name"));
    top->addWidget(nameLabel, 1);
    layout->addLayout(top);
    layout->addWidget(memo, 1);
    return area;
}

}  // namespace

HintDialog::HintDialog(LanguageDatabase& db, EditorPrompts& prompts, QWidget* parent)
    : QDialog(parent), db_(db), prompts_(prompts) {
    setObjectName(QStringLiteral("HintDialog"));
    setWindowTitle(QStringLiteral("Hint"));
    setSizeGripEnabled(true);
    setMinimumSize(284, 300);
    resize(560, 300);

    destinationMemo_ = new HintMemo;
    destinationMemo_->setObjectName(QStringLiteral("DestinationMemo"));
    sourceMemo_ = new QPlainTextEdit;
    sourceMemo_->setObjectName(QStringLiteral("SourceMemo"));
    sourceMemo_->setReadOnly(true);

    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setObjectName(QStringLiteral("HintSplitter"));
    // Neither side can be dragged down to nothing, and the equal stretch factors below split extra
    // width evenly between them.
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(LanguageArea(QStringLiteral("Destination:"), destinationName_,
                                      destinationMemo_, QStringLiteral("DestinationArea")));
    sourceArea_ = LanguageArea(QStringLiteral("Source:"), sourceName_, sourceMemo_,
                               QStringLiteral("SourceArea"));
    splitter_->addWidget(sourceArea_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 1);

    auto* save = new QPushButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("SaveButton"));
    save->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    // The size grip sits in the corner: the buttons keep clear of it.
    if (auto* grip = findChild<QSizeGrip*>()) buttons->addSpacing(grip->sizeHint().width());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter_, 1);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, &HintDialog::Save);
    connect(destinationMemo_, &HintMemo::EnterPressed, this, &HintDialog::Save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The memos are cleared before any check, so a false return leaves them empty; destination_ and
// address_ change only on success.
bool HintDialog::Fill(int destinationLanguage, int sourceLanguage, const EntryAddress& address) {
    destinationMemo_->clear();
    sourceMemo_->clear();
    const tkalba* destination = db_.Language(destinationLanguage);
    const tkalba* source = db_.Language(sourceLanguage);
    if (destination == nullptr || source == nullptr) return false;
    auto destinationHint = db_.HintText(destinationLanguage, address);
    if (!destinationHint) return false;
    // A source language without the entry (a shorter language) shows no source hint.
    const std::optional<std::string> sourceHint =
        db_.HintText(sourceLanguage, address).value_or(std::string());

    destination_ = destinationLanguage;
    address_ = address;
    destinationName_->setText(ToQString(AnsiToWideByTable(destination->name, destination->table)));
    sourceName_->setText(ToQString(AnsiToWideByTable(source->name, source->table)));
    destinationMemo_->setPlainText(
        ToQString(AnsiToWideByTable(*destinationHint, destination->table)));
    sourceMemo_->setPlainText(ToQString(AnsiToWideByTable(*sourceHint, source->table)));
    // The source side is hidden whenever its hint is empty, including when the source language
    // lacks the entry, because value_or yields an empty string then.
    sourceArea_->setVisible(!sourceHint->empty());
    return true;
}

void HintDialog::Save() {
    const tkalba* destination = db_.Language(destination_);
    // With no destination language to write into, the dialog closes as cancelled.
    if (destination == nullptr) return reject();
    const std::u16string text = ToU16(destinationMemo_->toPlainText());
    const std::u16string missing = UnmappableCharacters(FieldText(text, true), destination->table);
    // Nothing is stored while any character is unmappable; the message lists those characters and
    // focus returns to the memo.
    if (!missing.empty()) {
        prompts_.Message(this, MessageKind::Error,
                         QStringLiteral("The hint has characters that the language's code page "
                                        "cannot hold: %1")
                             .arg(ToQString(missing)),
                         QStringLiteral("Replace them with characters of the language, then save "
                                        "again."),
                         QMessageBox::Ok);
        destinationMemo_->setFocus();
        return;
    }
    db_.SetHint(destination_, address_, text);  // a failure leaves the text as it was
    accept();
}

void HintDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A zero timer defers this until showing has finished, so the focus and the caret at the end
    // of the existing hint are not overridden.
    QTimer::singleShot(0, destinationMemo_, [memo = destinationMemo_] {
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
    });
}

}  // namespace krd5::lexitor
