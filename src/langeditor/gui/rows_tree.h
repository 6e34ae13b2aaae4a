#pragma once
// One side's list of rows: three columns whose text column follows the list's width, keys for
// editing and hints, the bold red hint mark, and the in-place editor of the destination side.

#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace krd5::lexitor {

inline constexpr int kNameColumnWidth = 30;
inline constexpr int kStepColumnWidth = 25;
inline constexpr int kTextColumnWidth = 400;

class RowsTree : public QTreeView {
    Q_OBJECT
  public:
    explicit RowsTree(QWidget* parent = nullptr);

    // Fits an open in-place editor to its row again after the row's height changed.
    void FitEditors() { updateEditorGeometries(); }
    // The "Name" column: 30 pixels, wider when the largest row number (a file of 1000 rows
    // and more) or its title needs it; "Step" 25 pixels or its title's width; the text column
    // takes what the other two leave.
    int NameColumnWidth() const;
    int StepColumnWidth() const;
    void FitColumns();
    void setModel(QAbstractItemModel* model) override;

  Q_SIGNALS:
    void EnterPressed();
    void HelpPressed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int HeaderWidth(int column) const;
};

// The in-place editor: wraps long texts; Enter ends editing, a text holds no line break.
class RowTextEditor : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit RowTextEditor(QWidget* parent = nullptr);

  Q_SIGNALS:
    void Finished();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class RowTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

  Q_SIGNALS:
    void EditStarted(int row) const;
    void EditEnded(int row) const;
};

// Paints the "Step" column's bold red "?" of a row that has a hint.
class StepDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace krd5::lexitor
