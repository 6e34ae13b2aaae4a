#pragma once
// The rows of the log window: a table model over the decoded event-log rows (date-time, entry
// name, data, each cell painted with the row's colour) and a filter proxy that shows a row when
// the filter box of its kind is checked (kinds no box names always show).

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <vector>

#include "logs/event_log_decoder.h"
#include "logs/log_filters.h"

namespace krd5::app {

class LogTableModel : public QAbstractTableModel {
  public:
    enum Column { kColumnDateTime = 0, kColumnShort, kColumnData, kColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Rows are only appended, never edited.
    void Append(const std::vector<logs::LogRow>& rows);
    void Clear();
    const logs::LogRow& Row(int i) const { return rows_[static_cast<std::size_t>(i)]; }

  private:
    std::vector<logs::LogRow> rows_;
};

class LogFilterProxy : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    const logs::LogFilter& Filter() const { return filter_; }
    void SetChecked(logs::LogBox box, bool on);

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    logs::LogFilter filter_ = logs::LogFilter::AtStart();
};

}  // namespace krd5::app
