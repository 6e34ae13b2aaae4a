#pragma once
// Wizard page "Outputs": The outputs and what switches them.

#include "app/pages/page.h"

namespace krd5::app {

class OutputsPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageOutputs", 61, 62, "Outputs"};
    explicit OutputsPage(QWidget* parent = nullptr);
};

}  // namespace krd5::app
