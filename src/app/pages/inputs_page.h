#pragma once
// Wizard page "Inputs": the six inputs IN1..IN6, what each does when it is violated (nothing, a
// Contact ID event, an SMS), its contact type, sensitivity and no-reaction time, and for a
// Contact ID event the catalogue entry with its two parameters (partition, zone, user, module)
// and the restore flag. Every edit goes into the configuration's input record at once.
//
// The controls of IN1 carry the component names of the language file; those of IN2..IN6 are
// copies that take their texts from IN1's after every language change.

#include <QStringList>
#include <array>

#include "app/pages/page.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTableWidget;
class QTimeEdit;

namespace krd5::app {

class Prompts;

class InputsPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageInputs", 59, 60, "Inputs"};
    // The parameter grid's columns: number, name, arrow, spacer, number, name, arrow.
    static constexpr int kGridColumns = 7;

    // The prompts tell "Corrupted CID_Descriptions.txt file".
    explicit InputsPage(PageServices services = {}, QWidget* parent = nullptr);

    void Show(const Configuration& cfg, const PageOffers& offers) override;
    bool Retranslate() override;
    // Inputs 5 and 6 come and go with the work mode.
    void WorkModeApplied(const Configuration& cfg, const PageOffers& offers,
                         bool changed) override {
        if (changed) Show(cfg, offers);
    }

    // The red "!" of every input, evaluated again (entering the page, a function change).
    void ShowExclamationLabel();

    // What the parameter grid's clicks do, callable without the mouse. column: 0 first, 1 second.
    // The captions of a column's pop-up menu ("3: name"); empty for an unused column.
    QStringList ParameterChoices(int input, int column) const;
    void ChooseParameter(int input, int column, int index);
    // A name typed into a name cell: the name of that category and index for every input.
    void RenameParameter(int input, int column, const QString& name);
    // The pop-up menu a click on an arrow cell opens (null while none is open).
    QMenu* ParameterMenu() const { return menu_; }

    struct InputControls {
        QGroupBox* group = nullptr;
        QComboBox* function = nullptr;
        QWidget* parameters = nullptr;  // the "Parameters:" strip
        QLabel* labelParameters = nullptr;
        QLabel* labelType = nullptr;
        QComboBox* type = nullptr;
        QLabel* labelSensitivity = nullptr;
        QSpinBox* sensitivity = nullptr;
        QLabel* labelMs = nullptr;
        QLabel* labelNoReaction = nullptr;
        QTimeEdit* noReaction = nullptr;
        QLabel* labelHourMinSec = nullptr;
        QWidget* eventPanel = nullptr;
        QLabel* labelEvent = nullptr;
        QComboBox* event = nullptr;
        QCheckBox* restore = nullptr;
        QTableWidget* grid = nullptr;
        QLabel* smsMark = nullptr;
        QWidget* smsPanel = nullptr;
        QLabel* labelSmsText = nullptr;
        QLineEdit* smsText = nullptr;
        QLabel* exclamation = nullptr;
    };
    const InputControls& Input(int i) const { return inputs_[static_cast<std::size_t>(i)]; }

  Q_SIGNALS:
    // The red "!" was clicked: the users page should show its "Alarm SMS" choice.
    void alarmSmsWanted();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildInput(int i);
    const Configuration* Cfg() const;
    config::tInput* Record(int i);
    QString ToWide(const std::string& text) const;
    std::string ToAnsi(const QString& text) const;
    void FillFunctionList(int i);
    void FillEventLists();
    void ShowInput(int i);
    void ApplyFunction(int i);
    void FunctionChange(int i, int index);
    void EventChange(int i, int index);
    void PaintGrid(int i);
    void UpdateSmsMark(int i);
    void GridClicked(int i, int row, int column);
    void GridEdited(int i, int column, const QString& text);
    void SmsTextEdited(int i, const QString& text);
    void NoReactionChanged(int i);
    void CopyTextsToCopies();

    std::array<InputControls, config::kInputCount> inputs_{};
    const config::ConfigContext* context_ = nullptr;
    const Configuration* shown_ = nullptr;
    QMenu* menu_ = nullptr;
    QWidget* holder_ = nullptr;            // the inputs in their scroll box
    std::vector<std::string> eventNames_;  // the display names the event lists hold
    bool painting_ = false;
};

}  // namespace krd5::app
