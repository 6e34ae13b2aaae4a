#pragma once
// Wizard page "Advanced settings": the telephone line's kiss-off time. In the Magellan work mode
// the page asks the module for its event log 100 ms after the pages were rebuilt from a read or
// a recorded template (not from a configuration template); the log window shows the records
// that follow. The names and
// in-use marks of the alarm panel's items are edited on the Phrases page.

#include <memory>

#include "app/app_timer.h"
#include "app/pages/page.h"

class QDoubleSpinBox;
class QGroupBox;
class QLabel;

namespace krd5::app {

class AdvancedPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageAdvanced", 147, 148, "Advanced settings"};
    // Without the link and timers the page sends nothing (a page built alone).
    explicit AdvancedPage(PageServices services = {}, QWidget* parent = nullptr);

    void Show(const Configuration& cfg, const PageOffers& offers) override;
    // The pages were rebuilt from a read or a recorded template: in the Magellan work mode the
    // event log is asked for 100 ms later.
    void ModuleSettingsShown(const Configuration& cfg) override;
    // The event-log request stops (the module went away, the program closes).
    void ModuleDisconnected() override;
    bool EventLogRequestPending() const;

    QGroupBox* GroupBoxPstn = nullptr;
    QLabel* LabelKissOff = nullptr;
    QDoubleSpinBox* SpinKissOff = nullptr;

  private:
    void KissOffChanged(double seconds);
    void RequestEventLog();

    std::unique_ptr<AppTimer> eventLogTimer_;
};

}  // namespace krd5::app
