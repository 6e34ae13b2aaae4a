/*
 * Collects a name, a character set and a code page for a new language and hands them to the
 * database's AddLanguage, together with the source language given at construction. Both lists
 * start with no selection, so an unchosen entry reaches AddLanguage as index -1, and AddLanguage's
 * result decides whether that is accepted. The dialog closes only when AddLanguage succeeds;
 * otherwise it stays open and shows the error.
 */
#include "langeditor/gui/new_language_dialog.h"

#include "lang/codepages.h"
#include "langeditor/gui/editor_prompts.h"
#include "langeditor/gui/qt_strings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krd5::lexitor {
namespace {

// The names the module code page list shows, as the dialog has always shown them.
const char* const kCodePageNames[] = {"English",   "Russian", "Lithuanian", "Finnish",
                                      "Polish",    "Latvian", "Potuguese",  "Greek",
                                      "Hungarian", "Slovak",  "Czech",      "Turkish"};

}  // namespace

NewLanguageDialog::NewLanguageDialog(LanguageDatabase& db, EditorPrompts& prompts,
                                     int sourceLanguage, QWidget* parent)
    : QDialog(parent), db_(db), prompts_(prompts), sourceLanguage_(sourceLanguage) {
    setObjectName(QStringLiteral("NewLanguageDialog"));
    setWindowTitle(QStringLiteral("New language section"));

    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("LanguageName"));
    charsets_ = new QComboBox;
    charsets_->setObjectName(QStringLiteral("CharsetList"));
    for (int i = 0; i < kCharsetListCount; ++i) charsets_->addItem(FromUtf8(CharsetListEntry(i)));
    charsets_->setPlaceholderText(QStringLiteral("Select CharSet"));
    // No character set is preselected: the placeholder shows until the user picks one.
    charsets_->setCurrentIndex(-1);
    codePages_ = new QComboBox;
    codePages_->setObjectName(QStringLiteral("CodepageList"));
    for (const char* name : kCodePageNames) codePages_->addItem(QString::fromLatin1(name));
    codePages_->setCurrentIndex(-1);
    auto* codePageLabel = new QLabel(QStringLiteral("KRD3 Codepage"));
    // The code page row stays hidden, and nothing in this dialog selects an entry, so Ok passes
    // index -1 for it.
    codePageLabel->setVisible(false);
    codePages_->setVisible(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Language name")), 0, 0);
    grid->addWidget(name_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("CharSet")), 1, 0);
    grid->addWidget(charsets_, 1, 1);
    grid->addWidget(codePageLabel, 2, 0);
    grid->addWidget(codePages_, 2, 1);

    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    name_->setMinimumWidth(200);

    connect(ok, &QPushButton::clicked, this, &NewLanguageDialog::Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    name_->setFocus();
}

void NewLanguageDialog::Ok() {
    Result r = db_.AddLanguage(ToU16(name_->text()), codePages_->currentIndex(),
                               charsets_->currentIndex(), sourceLanguage_);
    if (r.ok) {
        accept();
        return;
    }
    // The error text arrives as UTF-8 from the database; the dialog stays open and focus returns
    // to the name so it can be corrected.
    prompts_.Message(this, MessageKind::Error, FromUtf8(r.error), {}, QMessageBox::Ok);
    name_->setFocus();
}

}  // namespace krd5::lexitor
