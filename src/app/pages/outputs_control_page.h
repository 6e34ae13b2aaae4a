#pragma once
// Wizard page "Outputs control": Remote control of the outputs: commands and allowed numbers.

#include "app/pages/page.h"

namespace krd5::app {

class OutputsControlPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageOutputsControl", 63, 64, "Outputs control"};
    explicit OutputsControlPage(QWidget* parent = nullptr);
};

}  // namespace krd5::app
