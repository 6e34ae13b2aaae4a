#pragma once
// The configurator's update checks: StartUpdateCheck (the "Check for updates" button),
// StartAutomaticUpdateCheck (the end of a read of the module), the marks that keep the automatic
// check to once per connection, and OnUpdateCheckDone, which decides on the window's thread what
// to show. Showing is left to the window through the two callbacks.

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/timer_service.h"
#include "update/update_check.h"
#include "update/update_rules.h"

namespace krd5::update {

struct UpdateCheckerServices {
    TimerService* timers = nullptr;  // the 1 ms start timers run on it
    // The options of a check at the moment it starts (the hosts of the settings).
    std::function<CheckOptions()> options;
    // The connected module's firmware version number; nothing without a module.
    std::function<std::optional<int>()> moduleFirmware;
    std::string ownVersionText;
    // At least one update was found: prepare and show the update window.
    std::function<void(const UpdateSections&)> showUpdates;
    // A manual check found nothing newer: the information box with phrase 411.
    std::function<void()> showNoUpdate;
    // "Check for updates" without a usable update host: told at once, and no check starts.
    std::function<void()> showNoUpdateHost;
};

class UpdateChecker : public QObject {
    Q_OBJECT
  public:
    UpdateChecker(UpdateCheckerServices services, bool autoUpdate, QObject* parent = nullptr);
    // Asks running workers to stop and waits a moment for them.
    ~UpdateChecker() override;

    // The "Check for updates" button: starts a check and remembers that the installer asked, so
    // that the absence of an update is told. Without a usable update host nothing starts and
    // showNoUpdateHost says so.
    void StartUpdateCheck();
    // The end of a read (done or failed): a check when AutoUpdate is on and none was started in
    // this connection.
    void StartAutomaticUpdateCheck();
    // The disconnect reaction: the next connection gets its automatic check again.
    void ModuleDisconnected() { checkStarted_ = false; }

    // AutoUpdate as kept for the run (the update window's check box changes it).
    bool AutoUpdate() const { return autoUpdate_; }
    void SetAutoUpdate(bool on) { autoUpdate_ = on; }

    bool CheckStarted() const { return checkStarted_; }
    bool ManualMark() const { return manual_; }
    int WorkersStarted() const { return workersStarted_; }
    int ChecksDone() const { return checksDone_; }
    const UpdateDescriptor& Descriptor() const { return descriptor_; }
    const UpdateOffers& Offers() const { return offers_; }
    const CheckResult& LastResult() const { return last_; }

    // Runs on the window's thread when a worker ends.
    void OnUpdateCheckDone(const CheckResult& result);

  private:
    void StartWorkerSoon();

    UpdateCheckerServices services_;
    bool autoUpdate_;
    bool checkStarted_ = false;  // any check since the module was last disconnected
    bool manual_ = false;        // the installer asked; cleared when phrase 411 shows
    UpdateDescriptor descriptor_;
    UpdateOffers offers_;
    CheckResult last_;
    int workersStarted_ = 0;
    int checksDone_ = 0;
    std::vector<TimerService::TimerId> startTimers_;
    std::vector<QPointer<UpdateWorker>> workers_;
};

}  // namespace krd5::update
