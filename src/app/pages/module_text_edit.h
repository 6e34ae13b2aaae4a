#pragma once
// The window's side of the module-text inventory: a line edit or a cell editor takes only what
// its module field can hold. A typed key or a pasted text the field cannot hold is refused as a
// whole, and a message beside the box names the character (or the length) and the field.

#include <QString>
#include <QStyledItemDelegate>
#include <QValidator>
#include <functional>
#include <optional>
#include <string>

#include "config/module_texts.h"

class QLineEdit;

namespace krd5::app {

// The refusal messages are texts of the language file's main-window entry: hidden labels of
// that name on the window let the language engine find a control for each of them.
void AddRefusalTextCarriers(QWidget* window);

// The current language's code-page table: the one every module text is stored in.
int CurrentTextTable();
// A stored text of the field as the box shows it.
QString ModuleTextToQString(config::TextField field, const std::string& stored);
// What was typed into the field's stored form (empty and refused when it cannot be held).
config::TextEntry EnterModuleText(config::TextField field, const QString& typed);

// "Ω" (U+03A9) cannot be entered in "KRD3 owner name". <why> — in the current language.
QString RefusalMessage(config::TextField field, const config::TextRefusal& refusal,
                       const QString& fieldName);

class ModuleTextValidator : public QValidator {
    Q_OBJECT
  public:
    ModuleTextValidator(config::TextField field, QObject* parent);
    State validate(QString& input, int& pos) const override;
    config::TextField field() const { return field_; }
    // Why the last text was refused.
    const std::optional<config::TextRefusal>& lastRefusal() const { return last_; }

  private:
    config::TextField field_;
    mutable std::optional<config::TextRefusal> last_;
};

// Puts the field's rule on the box: its validator (the box's own length limit is lifted, so that
// a pasted text that is too long is refused with a message instead of being cut), and on every
// refused key or paste the message shown beside the box. fieldName gives the field's caption in
// the current language.
void GuardModuleText(QLineEdit* edit, config::TextField field, std::function<QString()> fieldName);

// The same for the line edit a list's delegate made as a cell editor (nothing for other editors).
void GuardModuleTextEditor(QWidget* editor, config::TextField field,
                           std::function<QString()> fieldName);

// A list's cell editors for module texts: fieldOf tells a cell's field (nothing: the cell is
// edited as the list would anyway).
class ModuleTextDelegate : public QStyledItemDelegate {
  public:
    using FieldOf = std::function<std::optional<config::TextField>(const QModelIndex&)>;
    ModuleTextDelegate(FieldOf fieldOf, std::function<QString()> fieldName, QObject* parent)
        : QStyledItemDelegate(parent), fieldOf_(std::move(fieldOf)),
          fieldName_(std::move(fieldName)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

  private:
    FieldOf fieldOf_;
    std::function<QString()> fieldName_;
};

// The message last shown for a refused entry in this box (empty when none): what the tooltip
// beside the box says.
QString LastRefusalMessage(const QLineEdit* edit);

}  // namespace krd5::app
