/*
 * Presents the record store as a flat three-column table of the rows the filter shows. rowCount
 * and Row turn list positions into store rows through VisibleRow, and data builds a row's texts
 * from the store on each request. Appends announce only the rows that will be visible, counted
 * before the store grows, so the view's insert range matches. Clearing and filter changes reset
 * the whole model.
 */
#include "app/logs/log_table_model.h"

#include <QColor>

#include "app/logs/row_colours.h"

namespace krd5::app {

LogTableModel::LogTableModel(logs::LogTexts texts, QObject* parent)
    : QAbstractTableModel(parent), store_(std::move(texts)) {}

int LogTableModel::rowCount(const QModelIndex& parent) const {
    // Only rows the filter shows are counted; a valid parent has no children because the table is
    // flat.
    return parent.isValid() ? 0 : static_cast<int>(store_.VisibleCount());
}

int LogTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

// The i-th listed row is first mapped to its position among all stored rows, then its texts are
// made.
logs::LogRow LogTableModel::Row(int i) const {
    return store_.Row(store_.VisibleRow(static_cast<std::size_t>(i)));
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
    // Indexes past the listed rows and unused roles return an empty value before any row text is
    // built.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::BackgroundRole &&
        role != Qt::ForegroundRole)
        return {};
    // The texts are made once per call and serve whichever of the four roles was asked.
    const logs::LogRow row = Row(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            switch (index.column()) {
                case kColumnDateTime:
                    return QString::fromLatin1(row.dateTime.data(),
                                               static_cast<qsizetype>(row.dateTime.size()));
                case kColumnShort:
                    return QString::fromStdU16String(row.entry);
                case kColumnData:
                    return QString::fromStdU16String(row.data);
                default:
                    return {};
            }
        case Qt::BackgroundRole:
            // The top byte is forced to 0xFF, so the background is opaque whatever that byte held.
            return QColor::fromRgb(static_cast<QRgb>(row.colour | 0xFF000000u));
        case Qt::ForegroundRole:
            // Black or white, whichever reads better on the row's colour, on any theme.
            return RowTextColour(row.colour);
        default:
            return {};
    }
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kCaptions[kColumnCount] = {"DATETIME", "SHORT", "DATA"};
    // Sections outside the three columns give no caption.
    return section >= 0 && section < kColumnCount ? QString::fromLatin1(kCaptions[section])
                                                  : QVariant();
}

void LogTableModel::Append(const std::vector<logs::LogRow>& rows) {
    // Each row is inserted on its own because its kind decides whether it is listed; a hidden row
    // enters the store without telling the view.
    for (const logs::LogRow& row : rows) {
        const bool shown = store_.Filter().Shows(row.kind);
        const int at = rowCount();
        if (shown) beginInsertRows({}, at, at);
        store_.AppendRow(row);
        if (shown) endInsertRows();
    }
}

void LogTableModel::Append(const logs::DecodedRecord& record) {
    // Visible rows are counted before the store grows so the announced range is right; for example
    // 3 visible rows at a row count of 10 announce rows 10 to 12.
    const auto shown = static_cast<int>(store_.VisibleIn(record));
    const int at = rowCount();
    if (shown > 0) beginInsertRows({}, at, at + shown - 1);
    store_.Append(record);
    if (shown > 0) endInsertRows();
}

void LogTableModel::Append(logs::LogRecordBatch&& batch) {
    const auto shown = static_cast<int>(store_.VisibleIn(batch));
    const int at = rowCount();
    if (shown > 0) beginInsertRows({}, at, at + shown - 1);
    store_.Append(std::move(batch));
    if (shown > 0) endInsertRows();
}

void LogTableModel::Clear() {
    beginResetModel();
    store_.Clear();
    endResetModel();
}

void LogTableModel::SetChecked(logs::LogBox box, bool on) {
    // An unchanged box returns early and spares the view a full reset.
    if (store_.Filter().Checked(box) == on) return;
    logs::LogFilter filter = store_.Filter();
    filter.SetChecked(box, on);
    // The whole list renumbers under a new filter, so the view is reset rather than told of single
    // rows.
    beginResetModel();
    store_.SetFilter(filter);
    endResetModel();
}

}  // namespace krd5::app
