#pragma once
// Wizard page "Alarm server": The alarm server service (its title is the step's caption).

#include "app/pages/page.h"

namespace krd5::app {

class AlarmServerPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageAlarmServer", 0, 0, "Alarm server"};
    explicit AlarmServerPage(QWidget* parent = nullptr);
};

}  // namespace krd5::app
