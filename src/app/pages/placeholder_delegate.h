// A list cell whose text is empty shows a hint in grey in its place; the hint is not a value.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <functional>

namespace krd5::app {

class PlaceholderDelegate : public QStyledItemDelegate {
  public:
    // The hint of a cell (empty for none), the gap before it and its colour.
    using HintOf = std::function<QString(const QModelIndex&)>;
    PlaceholderDelegate(HintOf hintOf, int indent, QColor colour, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Runs on every cell editor the delegate makes (to put a text rule on it).
    using EditorMade = std::function<void(QWidget* editor, const QModelIndex& index)>;
    void SetEditorMade(EditorMade editorMade) { editorMade_ = std::move(editorMade); }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

  private:
    EditorMade editorMade_;
    HintOf hintOf_;
    int indent_;
    QColor colour_;
};

}  // namespace krd5::app
