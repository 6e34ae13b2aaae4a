#pragma once
// Wizard page "Outputs control": the telephone numbers that may switch outputs 1 and 2 by a
// call, with the outputs each number switches (32 entries), and how outputs are controlled by
// SMS. A number is edited in place (only its digits are kept); a click in an output cell of a
// row with a number switches that output for the number.

#include <array>

#include "app/pages/page.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace krd5::app {

class OutputsControlPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageOutputsControl", 63, 64, "Outputs control"};
    static constexpr int kRows = 32;
    // Columns of the list: row number, phone number, output 1, output 2.
    static constexpr int kNumberColumn = 0, kPhoneColumn = 1, kOutput1Column = 2,
                         kOutput2Column = 3;

    explicit OutputsControlPage(PageServices services = {}, QWidget* parent = nullptr);

    void Show(const Configuration& cfg, const PageOffers& offers) override;
    bool Retranslate() override;
    // A basic module has no outputs to control.
    bool OfferedFor(const Configuration& cfg) const override { return !cfg.kind.basic; }

    // The list as the configuration holds it now.
    void Repaint();
    // What the list's clicks do, callable without the mouse.
    void EditPhone(int row, const QString& typed);
    void ToggleOutput(int row, int output);
    void ClearSelected();

    QTableWidget* GridOutputsControl = nullptr;
    QTableWidget* GridCommands = nullptr;
    QPushButton* ButtonClearSelected = nullptr;
    QPlainTextEdit* MemoOutputsControl = nullptr;
    // The captions of the outputs as the list and the summary name them.
    std::array<QCheckBox*, config::kOutputCount> CheckBoxControl{};

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CellClicked(int row, int column);
    bool painting_ = false;
};

}  // namespace krd5::app
