/*
 * Draws a grey hint over list cells whose text is empty, and lets its owner adjust every editor
 * the delegate creates.
 */
#include "app/pages/placeholder_delegate.h"

#include <QPainter>
#include <utility>

namespace krd5::app {

PlaceholderDelegate::PlaceholderDelegate(HintOf hintOf, int indent, QColor colour, QObject* parent)
    : QStyledItemDelegate(parent), hintOf_(std::move(hintOf)), indent_(indent), colour_(colour) {}

void PlaceholderDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // The cell is painted normally first, so selection and focus show under the hint; a cell with
    // any display text gets no hint.
    QStyledItemDelegate::paint(painter, option, index);
    if (!index.data(Qt::DisplayRole).toString().isEmpty()) return;
    const QString hint = hintOf_(index);
    if (hint.isEmpty()) return;
    // Saving and restoring the painter keeps the hint's pen out of later painting.
    painter->save();
    painter->setPen(colour_);
    // The hint starts indent_ pixels in and is elided to the width left.
    const QRect r = option.rect.adjusted(indent_, 0, 0, 0);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(hint, Qt::ElideRight, r.width()));
    painter->restore();
}

QWidget* PlaceholderDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor && editorMade_) editorMade_(editor, index);
    return editor;
}

}  // namespace krd5::app
