#pragma once
// Wizard page "Inputs": The six inputs and their Contact ID events.

#include "app/pages/page.h"

namespace krd5::app {

class InputsPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageInputs", 59, 60, "Inputs"};
    explicit InputsPage(QWidget* parent = nullptr);
};

}  // namespace krd5::app
