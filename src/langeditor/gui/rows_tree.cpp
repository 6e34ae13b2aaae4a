/*
 * Sets up one side's row list, its in-place text editor and the step column's hint mark. RowsTree
 * refits its three columns on resize, on a new model, and when the model resets or gains rows, and
 * turns Enter and F1 into signals. RowTextDelegate gives each edit a RowTextEditor whose Enter
 * commits and closes it, and signals EditStarted and EditEnded for the edited row. StepDelegate
 * paints a plain cell or, when the mark role says a hint is present, the cell without its text
 * plus a bold red mark.
 */
#include "langeditor/gui/rows_tree.h"

#include "langeditor/gui/rows_model.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace krd5::lexitor {

// Rows grow with wrapped text, so uniform row heights are off and scrolling goes by pixel. The
// least section size keeps every column at least as wide as the step column's 25 pixels. The step
// delegate has the tree as its parent and is deleted with it.
RowsTree::RowsTree(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setUniformRowHeights(false);
    setWordWrap(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(kStepColumnWidth);
    header()->setSectionsMovable(false);
    setItemDelegateForColumn(kColumnStep, new StepDelegate(this));
}

// Enter and F1 are accepted here, so the base view never acts on them. F2 is accepted without a
// signal, so it goes nowhere. Every other key keeps the base view's handling.
void RowsTree::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Q_EMIT EnterPressed();
            event->accept();
            return;
        case Qt::Key_F1:
            Q_EMIT HelpPressed();
            event->accept();
            return;
        case Qt::Key_F2:
            event->accept();  // swallowed
            return;
        default:
            QTreeView::keyPressEvent(event);
    }
}

// The base handler runs first so that FitColumns reads the new width.
void RowsTree::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    FitColumns();
}

// The name column's width depends on the row count, so a reset or new rows refit the columns. A
// null model leaves the widths as they are.
void RowsTree::setModel(QAbstractItemModel* m) {
    QTreeView::setModel(m);
    if (m == nullptr) return;
    connect(m, &QAbstractItemModel::modelReset, this, &RowsTree::FitColumns);
    connect(m, &QAbstractItemModel::rowsInserted, this, &RowsTree::FitColumns);
    FitColumns();
}

// The title's text width plus the header margin on both sides. It needs a model, which its callers
// check for.
int RowsTree::HeaderWidth(int column) const {
    const QString title = model()->headerData(column, Qt::Horizontal).toString();
    const int margin = header()->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header());
    return header()->fontMetrics().horizontalAdvance(title) + 2 * margin;
}

int RowsTree::NameColumnWidth() const {
    if (model() == nullptr) return kNameColumnWidth;
    // With 1500 rows the number measured is "1499"; an empty model measures "0".
    const QString largest = QString::number(std::max(0, model()->rowCount() - 1));
    // The text margins on both sides, as the delegate draws them.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return std::max({kNameColumnWidth, fontMetrics().horizontalAdvance(largest) + 2 * margin,
                     HeaderWidth(kColumnName)});
}

int RowsTree::StepColumnWidth() const {
    return model() == nullptr ? kStepColumnWidth
                              : std::max(kStepColumnWidth, HeaderWidth(kColumnStep));
}

void RowsTree::FitColumns() {
    if (model() == nullptr) return;
    const int name = NameColumnWidth();
    const int step = StepColumnWidth();
    setColumnWidth(kColumnName, name);
    setColumnWidth(kColumnStep, step);
    // The text column takes the rest, less 20 pixels, and never goes below 0. A 500-pixel view
    // with widths 30 and 25 gives 425.
    setColumnWidth(kColumnText, std::max(0, width() - name - step - 20));
}

RowTextEditor::RowTextEditor(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("RowTextEditor"));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
}

void RowTextEditor::keyPressEvent(QKeyEvent* event) {
    // Return and Enter end the edit even with modifiers held, so no line break can be typed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT Finished();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QWidget* RowTextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex& index) const {
    auto* editor = new RowTextEditor(parent);
    // The lambda is tied to the delegate, so the connection ends with it. The const_cast is needed
    // because this method is const while commitData and closeEditor are not. The data is committed
    // before the editor closes.
    connect(editor, &RowTextEditor::Finished, this, [this, editor] {
        auto* self = const_cast<RowTextDelegate*>(this);
        Q_EMIT self->commitData(editor);
        Q_EMIT self->closeEditor(editor, QAbstractItemDelegate::NoHint);
    });
    Q_EMIT EditStarted(index.row());
    return editor;
}

void RowTextDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* edit = static_cast<RowTextEditor*>(editor);
    edit->setPlainText(index.data(Qt::EditRole).toString());
    edit->moveCursor(QTextCursor::End);
}

void RowTextDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
    model->setData(index, static_cast<RowTextEditor*>(editor)->toPlainText(), Qt::EditRole);
}

void RowTextDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // Emitted before the base class destroys the editor, pairing with EditStarted for the same
    // row.
    Q_EMIT EditEnded(index.row());
    QStyledItemDelegate::destroyEditor(editor, index);
}

void StepDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    if (index.data(kStepMarkRole).toInt() != static_cast<int>(StepMark::HintPresent)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell is painted without its text, then the mark in bold red 5 pixels from the left
    // and 2 from the top.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // With the text cleared, the style draws only the cell's background and selection. Without a
    // widget no style is found, and only the mark is drawn.
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : nullptr;
    if (style != nullptr) style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    painter->save();
    QFont bold = opt.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(Qt::red);
    painter->drawText(option.rect.adjusted(5, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                      QStringLiteral("?"));
    painter->restore();
}

}  // namespace krd5::lexitor
