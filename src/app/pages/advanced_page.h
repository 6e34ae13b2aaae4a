#pragma once
// Wizard page "Advanced settings": The alarm panel and the module's advanced settings.

#include "app/pages/page.h"

namespace krd5::app {

class AdvancedPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageAdvanced", 147, 148, "Advanced settings"};
    explicit AdvancedPage(QWidget* parent = nullptr);
};

}  // namespace krd5::app
