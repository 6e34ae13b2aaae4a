#pragma once
// Draws the installer's eye to controls (and tree rows) that changed by themselves: their font
// turns bold and plain again every 500 ms, six times, then they are forgotten.

#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/app_timer.h"

class QTreeWidgetItem;

namespace krd5::app {

class Blinker {
  public:
    explicit Blinker(TimerService& timers);

    // Starts over with these controls and rows (rows of a tree that outlives the blinking).
    void Blink(const QList<QWidget*>& controls, const QList<QTreeWidgetItem*>& rows = {});
    void Stop();

  private:
    void Toggle();

    AppTimer timer_;
    QList<QPointer<QWidget>> controls_;
    QList<QTreeWidgetItem*> rows_;
    int toggles_ = 0;
};

}  // namespace krd5::app
