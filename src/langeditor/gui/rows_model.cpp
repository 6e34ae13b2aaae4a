/*
 * Serves one side's row list to the views and reads every text, mark and colour live from the
 * database for the current language. SetRows and SetLanguage replace what is shown. Heights set by
 * the view are kept per row number and answered through SizeHintRole. On the destination side,
 * edits of the text column go through the handler from SetEditHandler, and rows are coloured from
 * the edited list and the untranslated test.
 */
#include "langeditor/gui/rows_model.h"

#include "langeditor/gui/qt_strings.h"

#include <QFont>
#include <QSize>
#include <algorithm>

namespace krd5::lexitor {

RowsModel::RowsModel(LanguageDatabase& db, bool destination, QObject* parent)
    : QAbstractTableModel(parent), db_(db), destination_(destination) {}

// Heights are keyed by row number, so they are dropped along with the old list; the reset makes
// views ask for everything again.
void RowsModel::SetRows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    heights_.clear();
    endResetModel();
}

// Text, mark and colour all depend on the language, so every cell is refreshed.
void RowsModel::SetLanguage(int language) {
    language_ = language;
    RefreshAll();
}

QString RowsModel::Text(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return {};
    auto text = RowText(db_, rows_[static_cast<std::size_t>(row)], language_);
    return text ? ToQString(*text) : QString();
}

bool RowsModel::Fits(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < rows_.size() &&
           RowFits(db_, rows_[static_cast<std::size_t>(row)], language_);
}

// There is no range check here: a height is kept even for a row past the end, and RefreshRow
// ignores such a row.
void RowsModel::SetRowHeight(int row, int height) {
    heights_[row] = height;
    RefreshRow(row);
}

void RowsModel::ResetRowHeights() {
    // The map is emptied before refreshing, so each previously sized row gets kDefaultRowHeight
    // back when its size hint is read again.
    auto old = std::move(heights_);
    heights_.clear();
    for (const auto& [row, height] : old) RefreshRow(row);
}

void RowsModel::RefreshRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void RowsModel::RefreshAll() {
    // An empty model has no index (0, 0) to build a range from.
    if (rowCount() == 0) return;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant RowsModel::Background(int row) const {
    // The edited colour takes precedence over the untranslated one and shows only while
    // db_.Modified is set; the edited list is searched linearly.
    if (db_.Modified && edited_ != nullptr &&
        std::find(edited_->begin(), edited_->end(), row) != edited_->end())
        return kEditedColour;
    if (IsUntranslated(db_, rows_[static_cast<std::size_t>(row)], language_))
        return kUntranslatedColour;
    return {};
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int row = index.row();
    const Row& r = rows_[static_cast<std::size_t>(row)];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // The name column shows the row's position in this list, e.g. 0 for the first row
            // shown.
            if (index.column() == kColumnName) return QString::number(row);
            if (index.column() == kColumnStep)
                return StepMarkOf(db_, r, language_) == StepMark::None ? QString()
                                                                       : QStringLiteral("?");
            return Text(row);
        case Qt::ToolTipRole:
            // A long text is cut in its row; the whole of it shows on hovering.
            if (index.column() != kColumnText) return {};
            // With language -1 (none chosen), this explanation is skipped and the tooltip falls
            // through to Text.
            if (!Fits(row) && language_ >= 0)
                return QStringLiteral(
                    "This language has no text at this row: only other "
                    "languages of the file have it.");
            return Text(row);
        case kStepMarkRole:
            return static_cast<int>(StepMarkOf(db_, r, language_));
        case Qt::BackgroundRole:
            return destination_ ? Background(row) : QVariant();
        case Qt::SizeHintRole: {
            auto it = heights_.find(row);
            // A width of -1 leaves the width to the view; only the height is given.
            return QSize(-1, it == heights_.end() ? kDefaultRowHeight : it->second);
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case kColumnName:
            return QStringLiteral("Name");
        case kColumnStep:
            return QStringLiteral("Step");
        case kColumnText:
            return QStringLiteral("Nutvalue");
        default:
            return {};
    }
}

Qt::ItemFlags RowsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A row the language lacks cannot be typed into: the file holds no place for its text.
    if (destination_ && index.column() == kColumnText && Fits(index.row())) f |= Qt::ItemIsEditable;
    return f;
}

bool RowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!destination_ || role != Qt::EditRole || index.column() != kColumnText || !editHandler_)
        return false;
    const QString text = value.toString();
    // The handler is not called when the text is unchanged; e.g. leaving an editor on "Yes"
    // unchanged compares "Yes" with "Yes" and returns here.
    if (text == Text(index.row())) return false;  // the editor ended without a new text
    if (!editHandler_(index.row(), text)) return false;
    // Only a stored edit refreshes the row, so its text and colour pick up the change.
    RefreshRow(index.row());
    return true;
}

}  // namespace krd5::lexitor
