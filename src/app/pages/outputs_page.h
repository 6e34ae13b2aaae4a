#pragma once
// Wizard page "Outputs": per output its function (switched by hand or by the module's arm,
// disarm and alarm-clear), a pulse of a set duration or on/off ("Biswitch"), and inversion.
// Outputs 3 and 4 are relays on some module kinds and do not exist on modules without relays.
//
// The controls of output 1 carry the component names of the language file; those of outputs
// 2..4 are copies that take their texts from output 1's after every language change.

#include <array>
#include <functional>

#include "app/pages/page.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTimeEdit;

namespace krd5::app {

class Prompts;

class OutputsPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageOutputs", 61, 62, "Outputs"};
    // The prompts ask phrase 109, except while the module is being read (reading).
    explicit OutputsPage(PageServices services = {}, QWidget* parent = nullptr);

    void Show(const Configuration& cfg, const PageOffers& offers) override;
    bool Retranslate() override;
    // The output rules run again when the work mode changed.
    void WorkModeApplied(const Configuration& cfg, const PageOffers& offers,
                         bool changed) override {
        if (changed) Show(cfg, offers);
    }
    // A basic module has no outputs to set.
    bool OfferedFor(const Configuration& cfg) const override { return !cfg.kind.basic; }

    // The group box captions for the module kind: "OC 1", "OC 2", then "Relay 1", "Relay 2" or
    // "OC 3", "OC 4".
    QString OutputCaption(int output) const;

    struct OutputControls {
        QGroupBox* group = nullptr;
        QComboBox* function = nullptr;
        QRadioButton* pulse = nullptr;
        QRadioButton* biswitch = nullptr;
        QLabel* labelDuration = nullptr;
        QTimeEdit* duration = nullptr;
        QLabel* labelValMinSec = nullptr;
        QCheckBox* inversion = nullptr;
    };
    const OutputControls& Output(int o) const { return outputs_[static_cast<std::size_t>(o)]; }

  private:
    void BuildOutput(int o);
    void FillFunctionList(int o, bool firmware150);
    void ShowOutput(int o);
    void ApplyFunctionRules(int o);
    void PulseModeChange(int o);
    void FunctionChange(int o, int index);
    void PulseToggled(int o);
    void DurationChanged(int o);
    void InversionToggled(int o, bool on);
    void CopyTextsToCopies();
    config::tOutput* Record(int o);

    std::array<OutputControls, config::kOutputCount> outputs_{};
    const Configuration* shown_ = nullptr;
    bool krd3_ = false;
    bool firmware150_ = true;
    bool painting_ = false;
};

}  // namespace krd5::app
