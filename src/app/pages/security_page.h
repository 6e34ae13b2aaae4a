#pragma once
// Wizard page "Security": Access PIN, USB password and the module's protection.

#include "app/pages/page.h"

namespace krd5::app {

class SecurityPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageSecurity", 65, 66, "Security"};
    explicit SecurityPage(QWidget* parent = nullptr);
};

}  // namespace krd5::app
