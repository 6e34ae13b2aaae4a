/*
 * Toggles bold on a set of widgets and tree rows every kBlinkMs through a periodic AppTimer, and
 * stops itself after kToggles toggles. Blink restarts the count from zero with a new set; Stop
 * only halts the timer and leaves the fonts as they are.
 */
#include "app/blinker.h"

#include <QSignalBlocker>
#include <QTreeWidget>

namespace krd5::app {

namespace {
constexpr int kBlinkMs = 500;
constexpr int kToggles = 6;
}  // namespace

Blinker::Blinker(TimerService& timers)
    : timer_(
          timers, kBlinkMs, [this] { Toggle(); }, true) {}

void Blinker::Blink(const QList<QWidget*>& controls, const QList<QTreeWidgetItem*>& rows) {
    controls_.clear();
    for (QWidget* w : controls) controls_ << w;
    rows_ = rows;
    toggles_ = 0;
    timer_.start();
}

void Blinker::Stop() {
    timer_.stop();
}

// The toggle count is even, so a run that is not stopped early leaves each font as bold or plain
// as it was at the start. Widgets are held through QPointer, so one deleted in the meantime is
// skipped.
void Blinker::Toggle() {
    ++toggles_;
    for (const QPointer<QWidget>& w : controls_) {
        if (!w) continue;
        QFont f = w->font();
        f.setBold(!f.bold());
        w->setFont(f);
    }
    for (QTreeWidgetItem* row : rows_) {
        const QSignalBlocker block(row->treeWidget());  // a font is no edit of the row
        QFont f = row->font(0);
        f.setBold(!f.bold());
        row->setFont(0, f);
    }
    if (toggles_ >= kToggles) {
        timer_.stop();
        controls_.clear();
        rows_.clear();
    }
}

}  // namespace krd5::app
