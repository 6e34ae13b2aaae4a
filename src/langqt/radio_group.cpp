/*
 * A group box of radio buttons laid out vertically, kept exclusive by a QButtonGroup whose ids
 * equal the buttons' positions, so checkedId is the selected index. setItems reshapes the list in
 * place and setItemIndex selects or clears; both report through itemIndexChanged, which fires only
 * for a newly checked index or an explicit clear to -1.
 */
#include "langqt/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace krd5 {

RadioGroup::RadioGroup(QWidget* parent)
    : QGroupBox(parent), layout_(new QVBoxLayout(this)), group_(new QButtonGroup(this)) {
    group_->setExclusive(true);
    // idToggled also fires for the button being unchecked; only the checked one is forwarded, so
    // each change emits once.
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) emit itemIndexChanged(id);
    });
}

void RadioGroup::setItems(const QStringList& items) {
    // New items start unselected, as after clearing the list; buttons are reused where they can be.
    setItemIndex(-1);
    // Surplus buttons are removed from the end, so the kept ones keep their ids.
    while (buttons_.size() > items.size()) {
        QRadioButton* b = buttons_.takeLast();
        group_->removeButton(b);
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        if (i < buttons_.size()) {
            buttons_[i]->setText(items[i]);
            continue;
        }
        auto* b = new QRadioButton(items[i], this);
        layout_->addWidget(b);
        // The id is the position, which itemIndex relies on.
        group_->addButton(b, i);
        buttons_.append(b);
    }
}

QStringList RadioGroup::items() const {
    QStringList out;
    for (const QRadioButton* b : buttons_) out.append(b->text());
    return out;
}

int RadioGroup::itemIndex() const {
    return group_->checkedId();
}

void RadioGroup::setItemIndex(int index) {
    if (index >= 0 && index < buttons_.size()) {
        buttons_[index]->setChecked(true);
    } else if (QAbstractButton* checked = group_->checkedButton()) {
        // An exclusive group will not let its checked button be unchecked, so exclusivity is
        // lifted for that one step; -1 is emitted here because the toggle-off is filtered out in
        // the constructor's slot.
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
        emit itemIndexChanged(-1);
    }
}

QRadioButton* RadioGroup::button(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

}  // namespace krd5
