#include "app/logs/log_table_model.h"

#include <QColor>

#include "app/logs/row_colours.h"

namespace krd5::app {

int LogTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LogTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const logs::LogRow& row = Row(index.row());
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
    return section >= 0 && section < kColumnCount ? QString::fromLatin1(kCaptions[section])
                                                  : QVariant();
}

void LogTableModel::Append(const std::vector<logs::LogRow>& rows) {
    if (rows.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    rows_.insert(rows_.end(), rows.begin(), rows.end());
    endInsertRows();
}

void LogTableModel::Clear() {
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    endResetModel();
}

void LogFilterProxy::SetChecked(logs::LogBox box, bool on) {
    if (filter_.Checked(box) == on) return;
    filter_.SetChecked(box, on);
    invalidateFilter();
}

bool LogFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const auto* model = static_cast<const LogTableModel*>(sourceModel());
    return filter_.Shows(model->Row(sourceRow).kind);
}

}  // namespace krd5::app
