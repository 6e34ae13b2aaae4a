#pragma once
// The wizard's step column: a dark panel with the work mode's title and one step button per row
// of the page table (in page order, named fstep<step>, its Tag the page index), the "◀" marker
// beside the current step, and below the steps "Send data to Module", "Save New Template",
// "Cancel" and "Show log window". Hidden steps and buttons leave no gap.

#include <QWidget>
#include <array>

#include "app/pages/wizard_pages.h"

class QLabel;
class QPushButton;

namespace krd5::app {

class StepColumn : public QWidget {
    Q_OBJECT
  public:
    explicit StepColumn(QWidget* parent = nullptr);

    // The step button of a page index; nullptr outside the table.
    QPushButton* StepButton(int page) const;
    // The page's step is shown as the current one, with the marker beside it.
    void ShowCurrent(int page);
    // The visible steps laid out again after some were hidden or shown (ShowCurrent follows).
    void ReStack();

    // ---- Controls (component names as in the language file) ----
    QWidget* StepPanel = nullptr;
    QLabel* LabelWizardTitle = nullptr;
    std::array<QPushButton*, kWizardPageCount> fstep{};  // by the number in the name
    QLabel* StepMarker = nullptr;
    QPushButton* ButtonSendData = nullptr;
    QPushButton* ButtonSaveTemplate = nullptr;
    QPushButton* ButtonCancel2 = nullptr;
    QPushButton* ButtonShowLogWindow = nullptr;  // firmware 150 and later

  Q_SIGNALS:
    void stepClicked(int page);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PlaceMarker();
    int current_ = 0;
};

}  // namespace krd5::app
