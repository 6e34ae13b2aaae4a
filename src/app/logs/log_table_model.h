#pragma once
// The rows of the log window: a table model over the compact record store (date-time, entry
// name, data, each cell painted with the row's colour) that lists the rows the filter boxes
// show. A row's texts are made when the view asks for them; a filter change is one pass over
// the row kinds and a reset of the list.

#include <QAbstractTableModel>
#include <vector>

#include "logs/event_log_decoder.h"
#include "logs/log_filters.h"
#include "logs/log_record_store.h"

namespace krd5::app {

class LogTableModel : public QAbstractTableModel {
  public:
    enum Column { kColumnDateTime = 0, kColumnShort, kColumnData, kColumnCount };

    // Row texts are made with these phrases.
    explicit LogTableModel(logs::LogTexts texts, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Rows are only appended, never edited.
    void Append(const std::vector<logs::LogRow>& rows);
    void Append(const logs::DecodedRecord& record);
    void Append(logs::LogRecordBatch&& batch);
    void Clear();

    // The texts of the i-th listed row.
    logs::LogRow Row(int i) const;
    int AllRowCount() const { return static_cast<int>(store_.RowCount()); }

    const logs::LogFilter& Filter() const { return store_.Filter(); }
    void SetChecked(logs::LogBox box, bool on);

    std::size_t MemoryBytes() const { return store_.MemoryBytes(); }

  private:
    mutable logs::LogRecordStore store_;  // makes row texts when they are asked for
};

}  // namespace krd5::app
