#pragma once
// A group box holding a list of radio buttons chosen by index, the counterpart of a radio group
// whose items the language file refills.

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

namespace krd5 {

class RadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    explicit RadioGroup(QWidget* parent = nullptr);

    // Replaces the items; no item is selected afterwards.
    void setItems(const QStringList& items);
    QStringList items() const;
    int itemIndex() const;  // -1 when none is selected
    void setItemIndex(int index);
    QRadioButton* button(int index) const;

  signals:
    void itemIndexChanged(int index);

  private:
    QVBoxLayout* layout_;
    QButtonGroup* group_;
    QList<QRadioButton*> buttons_;
};

}  // namespace krd5
