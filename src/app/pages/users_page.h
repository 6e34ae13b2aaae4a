#pragma once
// Wizard page "Users": Users and their notifications.

#include "app/pages/page.h"

namespace krd5::app {

class UsersPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageUsers", 55, 56, "Users"};
    explicit UsersPage(QWidget* parent = nullptr);
};

}  // namespace krd5::app
