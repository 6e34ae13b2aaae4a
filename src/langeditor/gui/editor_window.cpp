/*
 * Main window of the language editor: a source tree and a destination tree, each with its own
 * RowsModel over db_ and one shared row list. Start must follow construction; it reads the file,
 * fills the lists and rows, and only then sets loaded_, which the handlers check. Destination
 * edits go through StoreEdit into db_ and are noted in edited_. Save and closeEvent write through
 * WriteFile, and syncing_ keeps the two trees' mirrored selection and scrolling from echoing back.
 * Every message box goes through prompts_.
 */
#include "langeditor/gui/editor_window.h"

#include "lang/codepages.h"
#include "langeditor/gui/editor_prompts.h"
#include "langeditor/gui/hint_dialog.h"
#include "langeditor/gui/new_language_dialog.h"
#include "langeditor/gui/qt_strings.h"
#include "langeditor/gui/rows_model.h"
#include "langeditor/gui/rows_tree.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace krd5::lexitor {
namespace {

const QString kSaveQuestion =
    QStringLiteral("Language file has been changed. Do you wish to save changes?");
const QString kStoreFailed =
    QStringLiteral("Error occured while saving a phrase. Please restart the program.");

QLabel* Label(const QString& text, const QString& objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    return label;
}

}  // namespace

// Only builds the widgets. Nothing is read until Start, so the New and Save buttons stay disabled
// until then.
EditorWindow::EditorWindow(std::filesystem::path filePath, EditorPrompts& prompts, QWidget* parent)
    : QMainWindow(parent), filePath_(std::move(filePath)), prompts_(prompts) {
    BuildWindow();
}

EditorWindow::~EditorWindow() = default;

void EditorWindow::BuildWindow() {
    setObjectName(QStringLiteral("EditorWindow"));
    setWindowTitle(QString::fromLatin1(kEditorCaption));
    resize(879, 521);
    setMinimumSize(879, 400);

    // Both models read the same db_. The one built with true is the destination model, and only it
    // gets the edited-row list and the edit handler.
    sourceModel_ = new RowsModel(db_, false, this);
    destinationModel_ = new RowsModel(db_, true, this);
    destinationModel_->SetEditedRows(&edited_);
    // A committed text is accepted only when StoreEdit returns true.
    destinationModel_->SetEditHandler(
        [this](int row, const QString& text) { return StoreEdit(row, text); });

    // Source side.
    sourceList_ = new QComboBox;
    sourceList_->setObjectName(QStringLiteral("SourceLanguages"));
    sourceTree_ = new RowsTree;
    sourceTree_->setObjectName(QStringLiteral("SourceTree"));
    sourceTree_->setModel(sourceModel_);
    sourceFilter_ = new QLineEdit;
    sourceFilter_->setObjectName(QStringLiteral("SourceFilter"));
    auto* sourceSide = new QWidget;
    sourceSide->setObjectName(QStringLiteral("SourceSide"));
    auto* sourceLayout = new QVBoxLayout(sourceSide);
    sourceLayout->setContentsMargins(4, 4, 2, 4);
    sourceLayout->addWidget(
        Label(QStringLiteral("Source language"), QStringLiteral("SourceLabel")));
    sourceLayout->addWidget(sourceList_);
    sourceLayout->addWidget(sourceTree_, 1);
    auto* sourceFilterRow = new QHBoxLayout;
    sourceFilterRow->addWidget(
        Label(QStringLiteral("Filter:"), QStringLiteral("SourceFilterLabel")));
    sourceFilterRow->addWidget(sourceFilter_, 1);
    sourceLayout->addLayout(sourceFilterRow);
    // Keeps the height of the destination side's bottom bar, so both lists end on one line.
    auto* sourceBottom = new QWidget;
    sourceLayout->addWidget(sourceBottom);

    // Destination side.
    destinationList_ = new QComboBox;
    destinationList_->setObjectName(QStringLiteral("DestinationLanguages"));
    newButton_ = new QPushButton(QStringLiteral("New.."));
    newButton_->setObjectName(QStringLiteral("NewButton"));
    destinationTree_ = new RowsTree;
    destinationTree_->setObjectName(QStringLiteral("DestinationTree"));
    destinationTree_->setModel(destinationModel_);
    // Only the destination tree's text column gets the delegate. Its EditStarted and EditEnded
    // signals drive the row heights through BeginRowEdit and EndRowEdit.
    textDelegate_ = new RowTextDelegate(destinationTree_);
    destinationTree_->setItemDelegateForColumn(kColumnText, textDelegate_);
    destinationFilter_ = new QLineEdit;
    destinationFilter_->setObjectName(QStringLiteral("DestinationFilter"));
    untranslated_ =
        new QCheckBox(QStringLiteral("Only show untranslated (same as English phrase)"));
    untranslated_->setObjectName(QStringLiteral("UntranslatedCheck"));
    untranslated_->setStyleSheet(
        QStringLiteral("QCheckBox { background-color: rgb(255, 255, 0); }"));
    auto* legend =
        Label(QStringLiteral("Edited and not saved phrases"), QStringLiteral("LegendLabel"));
    // The legend's colour is built from kEditedColour, so the legend follows that constant.
    legend->setStyleSheet(
        QStringLiteral("QLabel { background-color: rgb(%1, %2, %3); padding: 2px; }")
            .arg(kEditedColour.red())
            .arg(kEditedColour.green())
            .arg(kEditedColour.blue()));
    saveButton_ = new QPushButton(QStringLiteral("&Save"));
    saveButton_->setObjectName(QStringLiteral("SaveButton"));
    QFont bold = saveButton_->font();
    bold.setBold(true);
    saveButton_->setFont(bold);

    // The module family of the file, kept with the file's version line; not shown.
    auto* compsFor = new QGroupBox(QStringLiteral("Comps for"));
    compsFor->setObjectName(QStringLiteral("CompsFor"));
    compsForKrd2_ = new QRadioButton(QStringLiteral("KRD2"));
    compsForKrd3_ = new QRadioButton(QStringLiteral("KRD3"));
    // KRD2 is the default; Start checks KRD3 instead when the file's version says KRD3.
    compsForKrd2_->setChecked(true);
    auto* compsForLayout = new QHBoxLayout(compsFor);
    compsForLayout->addWidget(compsForKrd2_);
    compsForLayout->addWidget(compsForKrd3_);
    compsFor->setVisible(false);

    auto* destinationSide = new QWidget;
    destinationSide->setObjectName(QStringLiteral("DestinationSide"));
    auto* destinationLayout = new QVBoxLayout(destinationSide);
    destinationLayout->setContentsMargins(2, 4, 4, 4);
    destinationLayout->addWidget(
        Label(QStringLiteral("Destination language"), QStringLiteral("DestinationLabel")));
    auto* destinationListRow = new QHBoxLayout;
    destinationListRow->addWidget(destinationList_, 1);
    destinationListRow->addWidget(newButton_);
    destinationLayout->addLayout(destinationListRow);
    destinationLayout->addWidget(destinationTree_, 1);
    auto* destinationFilterRow = new QHBoxLayout;
    destinationFilterRow->addWidget(
        Label(QStringLiteral("Filter:"), QStringLiteral("DestinationFilterLabel")));
    destinationFilterRow->addWidget(destinationFilter_, 1);
    destinationLayout->addLayout(destinationFilterRow);
    auto* bottomBar = new QHBoxLayout;
    bottomBar->addWidget(untranslated_);
    bottomBar->addWidget(legend);
    bottomBar->addStretch(1);
    bottomBar->addWidget(compsFor);
    bottomBar->addWidget(saveButton_);
    destinationLayout->addLayout(bottomBar);
    sourceBottom->setFixedHeight(saveButton_->sizeHint().height());

    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setObjectName(QStringLiteral("Splitter"));
    splitter_->addWidget(sourceSide);
    splitter_->addWidget(destinationSide);
    // Only the destination side takes extra width when the window grows, and neither side can be
    // collapsed to nothing.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setChildrenCollapsible(false);

    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("Central"));
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->addWidget(splitter_);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));

    // Both trees get the same column widths. BeginRowEdit wraps each side's text at its
    // text-column width.
    for (RowsTree* tree : {sourceTree_, destinationTree_}) {
        tree->setColumnWidth(kColumnName, kNameColumnWidth);
        tree->setColumnWidth(kColumnStep, kStepColumnWidth);
        tree->setColumnWidth(kColumnText, kTextColumnWidth);
    }

    // These handlers return at once until loaded_ is set. FillLanguageLists blocks these signals
    // while it refills the lists.
    connect(sourceList_, &QComboBox::currentIndexChanged, this,
            &EditorWindow::SelectSourceLanguage);
    connect(destinationList_, &QComboBox::currentIndexChanged, this,
            &EditorWindow::SelectDestinationLanguage);
    connect(sourceFilter_, &QLineEdit::textChanged, this,
            [this](const QString& text) { FilterRows(false, text); });
    connect(destinationFilter_, &QLineEdit::textChanged, this,
            [this](const QString& text) { FilterRows(true, text); });
    connect(untranslated_, &QCheckBox::toggled, this, &EditorWindow::ApplyUntranslatedFilter);
    connect(newButton_, &QPushButton::clicked, this, &EditorWindow::ShowNewLanguageDialog);
    connect(saveButton_, &QPushButton::clicked, this, &EditorWindow::Save);

    // Editing needs a loaded file. Whatever cell was hit, the editor opens on that row's text
    // cell.
    auto editRow = [this](const QModelIndex& index) {
        if (loaded_ && index.isValid()) destinationTree_->edit(index.siblingAtColumn(kColumnText));
    };
    connect(destinationTree_, &QAbstractItemView::clicked, this,
            [this, editRow](const QModelIndex& index) {
                if (index.column() == kColumnText) editRow(index);
                // A click on the step column opens the hint editor for that row.
                if (index.column() == kColumnStep) OpenHintEditor(index.row());
            });
    connect(destinationTree_, &QAbstractItemView::doubleClicked, this,
            [editRow](const QModelIndex& index) {
                if (index.column() == kColumnText) editRow(index);
            });
    connect(destinationTree_, &RowsTree::EnterPressed, this,
            [this, editRow] { editRow(destinationTree_->currentIndex()); });
    // The Help key opens the hint editor for the current row, if there is one.
    connect(destinationTree_, &RowsTree::HelpPressed, this, [this] {
        const QModelIndex current = destinationTree_->currentIndex();
        if (current.isValid()) OpenHintEditor(current.row());
    });
    connect(textDelegate_, &RowTextDelegate::EditStarted, this, &EditorWindow::BeginRowEdit);
    connect(textDelegate_, &RowTextDelegate::EditEnded, this, &EditorWindow::EndRowEdit);

    // Both sides show the same row number at the same place.
    auto keepTogether = [this](RowsTree* from, RowsTree* to) {
        connect(from->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, to](const QModelIndex& current) {
                    // The other tree's own connection fires back while syncing_ is set and is
                    // ignored, which stops the echo. Rows beyond the other model's count are not
                    // mirrored.
                    if (syncing_ || !current.isValid() || current.row() >= to->model()->rowCount())
                        return;
                    syncing_ = true;
                    to->selectionModel()->setCurrentIndex(
                        to->model()->index(current.row(), 0),
                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    syncing_ = false;
                });
        // Same guard for scrolling, so the two scroll bars follow each other without looping.
        connect(from->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, to](int value) {
            if (syncing_) return;
            syncing_ = true;
            to->verticalScrollBar()->setValue(value);
            syncing_ = false;
        });
    };
    // Connected both ways, so either side leads.
    keepTogether(sourceTree_, destinationTree_);
    keepTogether(destinationTree_, sourceTree_);

    // Both buttons wait until Start has loaded a file with at least one language.
    newButton_->setEnabled(false);
    saveButton_->setEnabled(false);
}

// On a read error the database is emptied and marked unmodified, so closing asks nothing. loaded_
// stays false and every handler then does nothing.
void EditorWindow::Start() {
    Result r = db_.ReadLanguageFile(filePath_);
    if (!r.ok) {
        db_.languages.clear();
        db_.Modified = false;
        ShowError(FromUtf8(r.error),
                  QStringLiteral("The editor shows nothing: put a readable comps.txt beside the "
                                 "program and start it again."));
        return;
    }
    db_.CompleteLanguages();
    (db_.fileVersion == FileVersion::KRD3 ? compsForKrd3_ : compsForKrd2_)->setChecked(true);
    // A file without languages leaves the window inert: loaded_ stays false and the buttons stay
    // disabled.
    if (db_.languages.empty()) return;
    loaded_ = true;
    newButton_->setEnabled(true);
    saveButton_->setEnabled(true);

    // The source starts at the first language and the destination at the last. With one language,
    // both show index 0.
    const int last = static_cast<int>(db_.languages.size()) - 1;
    FillLanguageLists(0, last);
    // One list of rows for both sides and every language, so that each row pairs the texts of
    // one address whichever languages are shown.
    const std::vector<Row> rows = BuildRows(db_.languages);
    // The rows are set before the languages are selected, because selecting refreshes the
    // destination rows and filters them by row.
    sourceModel_->SetRows(rows);
    destinationModel_->SetRows(rows);
    SelectSourceLanguage(0);
    SelectDestinationLanguage(last);
}

// The stored 8-bit name is converted through that language's own code-page table. An index without
// a language gives an empty string.
QString EditorWindow::LanguageName(int language) const {
    const tkalba* lang = db_.Language(language);
    return lang == nullptr ? QString() : ToQString(AnsiToWideByTable(lang->name, lang->table));
}

// Signals are blocked while the lists are cleared and refilled, so the changing indexes do not
// reach the select handlers. Callers set the models' languages themselves.
void EditorWindow::FillLanguageLists(int source, int destination) {
    for (QComboBox* list : {sourceList_, destinationList_}) {
        const QSignalBlocker blocker(list);
        list->clear();
        for (std::size_t i = 0; i < db_.languages.size(); ++i)
            list->addItem(LanguageName(static_cast<int>(i)));
    }
    const QSignalBlocker sourceBlocker(sourceList_);
    const QSignalBlocker destinationBlocker(destinationList_);
    sourceList_->setCurrentIndex(source);
    destinationList_->setCurrentIndex(destination);
}

// Runs from the list's signal or directly. When called directly, it moves the list to match
// without re-emitting, then refreshes every destination row.
void EditorWindow::SelectSourceLanguage(int language) {
    if (!loaded_) return;
    if (sourceList_->currentIndex() != language) {
        const QSignalBlocker blocker(sourceList_);
        sourceList_->setCurrentIndex(language);
    }
    sourceModel_->SetLanguage(language);
    destinationModel_->RefreshAll();
}

// The untranslated filter is applied again, because its result depends on the destination
// language.
void EditorWindow::SelectDestinationLanguage(int language) {
    if (!loaded_) return;
    if (destinationList_->currentIndex() != language) {
        const QSignalBlocker blocker(destinationList_);
        destinationList_->setCurrentIndex(language);
    }
    destinationModel_->SetLanguage(language);
    ApplyUntranslatedFilter();
}

// Matches the filter against the texts of the side being typed in and hides the same rows on both
// sides, so they stay paired. An empty filter shows every row of both trees, whatever the other
// filter or the untranslated check had hidden.
void EditorWindow::FilterRows(bool byDestination, const QString& filter) {
    RowsTree* filtered = byDestination ? destinationTree_ : sourceTree_;
    RowsTree* other = byDestination ? sourceTree_ : destinationTree_;
    RowsModel* model = byDestination ? destinationModel_ : sourceModel_;
    if (filter.isEmpty()) {
        for (RowsTree* tree : {sourceTree_, destinationTree_})
            for (int i = 0; i < tree->model()->rowCount(); ++i) tree->setRowHidden(i, {}, false);
        return;
    }
    std::vector<std::u16string> texts;
    texts.reserve(static_cast<std::size_t>(model->rowCount()));
    for (int i = 0; i < model->rowCount(); ++i) texts.push_back(ToU16(model->Text(i)));
    const std::vector<bool> visible = FilterVisibility(texts, ToU16(filter));
    // Both models hold the same rows, so visible covers count. Taking the minimum keeps the loop
    // inside both trees.
    const int count = std::min(filtered->model()->rowCount(), other->model()->rowCount());
    for (int i = 0; i < count; ++i) {
        filtered->setRowHidden(i, {}, !visible[static_cast<std::size_t>(i)]);
        other->setRowHidden(i, {}, !visible[static_cast<std::size_t>(i)]);
    }
}

// Unchecked shows every row. Checked keeps only the rows IsUntranslated reports for the
// destination language, on both sides, replacing what the text filters hid.
void EditorWindow::ApplyUntranslatedFilter() {
    const bool only = untranslated_->isChecked();
    const auto& rows = destinationModel_->Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool visible = !only || IsUntranslated(db_, rows[i], destinationModel_->Language());
        destinationTree_->setRowHidden(static_cast<int>(i), {}, !visible);
        sourceTree_->setRowHidden(static_cast<int>(i), {}, !visible);
    }
}

// Returns whether the destination model may take the text. The checks run in order: language and
// row exist, the text is non-empty unless the entry kind may be empty, each character fits the
// language's code page, and db_ stores it. Errors are shown by a zero-delay timer, so the box
// opens after this handler returns.
bool EditorWindow::StoreEdit(int row, const QString& text) {
    const int language = destinationModel_->Language();
    const tkalba* lang = db_.Language(language);
    if (lang == nullptr || row < 0 || row >= destinationModel_->rowCount()) return false;
    const EntryAddress& address = destinationModel_->Rows()[static_cast<std::size_t>(row)].address;
    if (!LanguageDatabase::MayBeEmpty(address.kind) && FieldText(ToU16(text), false).empty()) {
        QTimer::singleShot(0, this, [this, row] {
            ShowError(
                QStringLiteral("A phrase cannot be empty: the configurator refuses a language "
                               "file with an empty phrase, and every language with it."),
                QStringLiteral("Row %1 keeps its previous text.").arg(row));
        });
        return false;
    }
    const std::u16string missing = UnmappableCharacters(FieldText(ToU16(text), false), lang->table);
    if (!missing.empty()) {
        const QString name = LanguageName(language);
        QTimer::singleShot(0, this, [this, missing, name] {
            ShowError(QStringLiteral("The text has characters that the code page of \"%1\" cannot "
                                     "hold: %2")
                          .arg(name, ToQString(missing)),
                      QStringLiteral("The row keeps its previous text. Type the text with letters "
                                     "of that language."));
        });
        return false;
    }
    if (!db_.SetEntryText(language, address, ToU16(text))) {
        QTimer::singleShot(0, this, [this] { ShowError(kStoreFailed); });
        return false;
    }
    // Recorded for the destination model's edited-row list. A row edited twice appears twice until
    // Save clears the list.
    edited_.push_back(row);
    return true;
}

// Grows the edited row on both sides to the taller of the two wrapped texts, so the rows stay
// aligned while the editor is open. Example: if the destination text wraps to 3 lines and the
// source to 5, both rows get EditedRowHeight of the 5-line height.
void EditorWindow::BeginRowEdit(int row) {
    auto heightOf = [](RowsTree* tree, const QString& text) {
        // Wraps 8 pixels narrower than the column, but never narrower than 1. The 1 << 20 height
        // lets the bounding rectangle grow as tall as the text needs.
        const int width = std::max(1, tree->columnWidth(kColumnText) - 8);
        const QRect bounds =
            tree->fontMetrics().boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
        return EditedRowHeight(bounds.height());
    };
    int height = heightOf(destinationTree_, destinationModel_->Text(row));
    if (row < sourceModel_->rowCount())
        height = std::max(height, heightOf(sourceTree_, sourceModel_->Text(row)));
    destinationModel_->SetRowHeight(row, height);
    if (row < sourceModel_->rowCount()) sourceModel_->SetRowHeight(row, height);
    // The editor is placed after this returns, in the row's old rectangle.
    QTimer::singleShot(0, destinationTree_, [tree = destinationTree_] { tree->FitEditors(); });
}

// Both sides go back to their normal row heights when the editor closes.
void EditorWindow::EndRowEdit(int) {
    destinationModel_->ResetRowHeights();
    sourceModel_->ResetRowHeights();
}

// Only rows with a hint whose kind is Phrase or ControlText open the dialog. A failed Fill deletes
// the dialog before it is shown. While the dialog is open the central widget is disabled; when it
// finishes, the row is refreshed to show the changed hint.
void EditorWindow::OpenHintEditor(int destinationRow) {
    if (!loaded_ || destinationRow < 0 || destinationRow >= destinationModel_->rowCount()) return;
    const Row& row = destinationModel_->Rows()[static_cast<std::size_t>(destinationRow)];
    if (!row.hashint) return;
    if (row.address.kind != EntryKind::Phrase && row.address.kind != EntryKind::ControlText) return;
    auto* dialog = new HintDialog(db_, prompts_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!dialog->Fill(destinationModel_->Language(), sourceModel_->Language(), row.address)) {
        delete dialog;
        return;
    }
    SetDialogOpen(true);
    connect(dialog, &QDialog::finished, this, [this, destinationRow](int) {
        SetDialogOpen(false);
        destinationModel_->RefreshRow(destinationRow);
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

// After an accepted dialog, both lists are refilled with their current indexes kept, and the
// destination moves to the last language in db_.
void EditorWindow::ShowNewLanguageDialog() {
    if (!loaded_) return;
    auto* dialog = new NewLanguageDialog(db_, prompts_, sourceModel_->Language(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    SetDialogOpen(true);
    connect(dialog, &QDialog::finished, this, [this](int result) {
        SetDialogOpen(false);
        if (result != QDialog::Accepted) return;
        const int last = static_cast<int>(db_.languages.size()) - 1;
        FillLanguageLists(sourceList_->currentIndex(), destinationList_->currentIndex());
        SelectDestinationLanguage(last);
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

// Returns true once the file is written. A plain failure shows notSaved with the writer's error. A
// refusal names the row and language the configurator's reader would reject, and moves the
// destination tree to that row when one matches.
bool EditorWindow::WriteFile(const QString& notSaved) {
    Result r = db_.WriteLanguageFile(filePath_);
    if (r.ok) return true;
    if (!r.refusal) {
        ShowError(notSaved, FromUtf8(r.error));
        return false;
    }
    // The configurator would lose every language with this file: say where the bad text is.
    const Refusal& refusal = *r.refusal;
    const QString language = LanguageName(refusal.origin.language);
    const int row = RowOf(refusal.origin);
    QString where;
    // An empty phrase gets its own message with the phrase number. Any other matched row is named
    // by row, and an unmatched origin falls back to the file line.
    if (refusal.origin.what == LineOrigin::What::Phrase && row >= 0)
        where = QStringLiteral(
                    "Row %1 of \"%2\" is empty (phrase %3); the configurator refuses "
                    "a language file with an empty phrase.")
                    .arg(row)
                    .arg(language)
                    .arg(refusal.origin.index + 1);
    else if (row >= 0)
        where =
            QStringLiteral("The configurator cannot read row %1 of \"%2\".").arg(row).arg(language);
    else
        where = QStringLiteral("The configurator cannot read line %1 of the file, in \"%2\".")
                    .arg(refusal.line)
                    .arg(language);
    if (row >= 0) {
        destinationTree_->setCurrentIndex(destinationModel_->index(row, kColumnText));
        destinationTree_->scrollTo(destinationModel_->index(row, kColumnText));
    }
    ShowError(
        notSaved + QLatin1Char(' ') + where,
        QStringLiteral("Nothing was written: comps.txt is as it was. Type a text in that row, "
                       "then save again. The configurator would say: %1")
            .arg(FromUtf8(refusal.readerError)));
    return false;
}

// Returns the first row whose address matches the origin, or -1 when none does. A phrase matches
// by index, a window by its caption row, and a control by window and index through its text row or
// its list-item row.
int EditorWindow::RowOf(const LineOrigin& origin) const {
    using What = LineOrigin::What;
    const auto& rows = destinationModel_->Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const EntryAddress& a = rows[i].address;
        const bool same = (origin.what == What::Phrase && a.kind == EntryKind::Phrase &&
                           a.index == origin.index) ||
                          (origin.what == What::Window && a.kind == EntryKind::Caption &&
                           a.window == origin.window) ||
                          (origin.what == What::Control &&
                           (a.kind == EntryKind::ControlText || a.kind == EntryKind::ListItem) &&
                           a.window == origin.window && a.index == origin.index);
        if (same) return static_cast<int>(i);
    }
    return -1;
}

// On success edited_ is cleared and the destination is refreshed, so no row keeps the edited mark.
bool EditorWindow::Save() {
    if (!loaded_) return false;
    if (!WriteFile(QStringLiteral("The language file was not saved."))) return false;
    edited_.clear();
    destinationModel_->RefreshAll();
    return true;
}

// Keeps the trees and buttons from reacting while a window-modal dialog is open.
void EditorWindow::SetDialogOpen(bool open) {
    centralWidget()->setEnabled(!open);
}

void EditorWindow::ShowError(const QString& text, const QString& details) {
    prompts_.Message(this, MessageKind::Error, text, details, QMessageBox::Ok);
}

// Asks only when db_.Modified is set. Yes closes only if the write succeeded, and No closes
// without saving. Cancel, or closing the box, whose escape button is Cancel, keeps the window
// open.
void EditorWindow::closeEvent(QCloseEvent* event) {
    if (!db_.Modified) {
        event->accept();
        return;
    }
    switch (prompts_.Message(this, MessageKind::Confirmation, kSaveQuestion, {},
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            if (!WriteFile(
                    QStringLiteral("The language file was not saved; the editor stays open."))) {
                event->ignore();
                return;
            }
            event->accept();
            return;
        case QMessageBox::No:
            event->accept();
            return;
        default:
            event->ignore();
    }
}

}  // namespace krd5::lexitor
