#pragma once
// The rows of one side of the editor as a table of three columns: the row number, the hint mark
// and the text of the side's language. Both sides hold the same rows. The destination side also
// paints edited and untranslated rows and stores edits.

#include "langeditor/model/rows.h"

#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <map>
#include <vector>

namespace krd5::lexitor {

inline constexpr int kColumnName = 0;
inline constexpr int kColumnStep = 1;
inline constexpr int kColumnText = 2;

// Row colours: edited and not saved (the legend's colour too), and still untranslated.
inline const QColor kEditedColour(255, 232, 250);
inline const QColor kUntranslatedColour(255, 255, 0);

// The step mark of a row, for the painter.
inline constexpr int kStepMarkRole = Qt::UserRole + 1;

class RowsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    RowsModel(LanguageDatabase& db, bool destination, QObject* parent = nullptr);

    void SetRows(std::vector<Row> rows);
    const std::vector<Row>& Rows() const { return rows_; }
    void SetLanguage(int language);
    int Language() const { return language_; }

    // The destination side marks the rows it was told are edited.
    void SetEditedRows(const std::vector<int>* edited) { edited_ = edited; }
    // Stores an edit of the text column; returns whether the text was stored.
    void SetEditHandler(std::function<bool(int row, const QString& text)> handler) {
        editHandler_ = std::move(handler);
    }

    // The text a row shows; empty for a row whose address the language lacks.
    QString Text(int row) const;
    // Whether the side's language holds the row's address (a shorter language does not).
    bool Fits(int row) const;

    void SetRowHeight(int row, int height);
    void ResetRowHeights();
    void RefreshRow(int row);
    void RefreshAll();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  private:
    QVariant Background(int row) const;

    LanguageDatabase& db_;
    const bool destination_;
    std::vector<Row> rows_;
    int language_ = -1;
    const std::vector<int>* edited_ = nullptr;
    std::function<bool(int, const QString&)> editHandler_;
    std::map<int, int> heights_;
};

}  // namespace krd5::lexitor
