#pragma once
// Wizard page "GPRS": the reporting channels; while the module keeps its GPRS settings locked,
// a panel that unlocks them with the module's password. The page runs the lock poll: 500 ms
// after a connection it shows the lock state the module reported, and after "Unlock" it
// watches until the module unlocks (then reads the USB password) or answers with an error.

#include "app/app_timer.h"
#include "app/pages/page.h"
#include "link/tkrd2.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace krd5::app {

class GprsPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageGprs", 57, 58, "GPRS"};
    GprsPage(TKRD2& link, TimerService& timers, QWidget* parent = nullptr);

    // A module was connected: its lock state is shown 500 ms later.
    void CheckLockSoon();
    // The module went away, or the program closes: the poll stops.
    void StopLockPoll();
    // Shows the lock panel as the module reports it now.
    void ShowLockState();
    // "Unlock": sends the typed password and watches the lock.
    void Unlock();
    bool LockShown() const { return lockShown_; }

    QWidget* PanelGprsLock = nullptr;
    QLabel* LabelGprsLock = nullptr;
    QLineEdit* EditGprsPassword = nullptr;
    QPushButton* ButtonGprsUnlock = nullptr;
    QLabel* LabelGprsWrongPassword = nullptr;

  Q_SIGNALS:
    // The lock panel was shown or hidden.
    void lockShownChanged(bool shown);

  private:
    void LockPollTimer();
    TKRD2& link_;
    AppTimer lockPollTimer_;
    bool lockCheckPending_ = false;
    bool unlockPending_ = false;
    bool lockShown_ = false;
};

}  // namespace krd5::app
