/*
 * Builds the status bar once, in the constructor: four fixed-width sunken label panels, kept in
 * StatusPanels by position, then the lamp label, all added left to right. ShowLamp repaints the
 * lamp only when its state changes, and lampOn_ remembers the state last drawn.
 */
#include "app/status_bar.h"

#include <QLabel>

#include "app/named_widget.h"
#include "app/window_pictures.h"

namespace krd5::app {

namespace {
constexpr int kStatusBarHeight = 22;
const QColor kLampColour(0, 220, 0);
}  // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar1"));
    setSizeGripEnabled(false);
    setFixedHeight(kStatusBarHeight);
    // Panel i gets widths[i]. The loop count of 4 must match both this array and the size of
    // StatusPanels.
    const int widths[4] = {220, 230, 40, 50};
    for (int i = 0; i < 4; ++i) {
        auto* panel = Named<QLabel>(this, QStringLiteral("StatusPanel%1").arg(i + 1));
        panel->setFixedWidth(widths[i]);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        addWidget(panel);
        StatusPanels[static_cast<std::size_t>(i)] = panel;
    }
    StatusPanels[0]->setText(QStringLiteral("No Module"));
    StatusLed = Named<QLabel>(this, "StatusLed");
    StatusLed->setFixedSize(18, 18);
    // The lamp starts drawn off, which matches lampOn_'s initial false.
    StatusLed->setPixmap(Lamp(false, kLampColour));
    addWidget(StatusLed);
}

void StatusBar::ShowLamp(bool on) {
    // A request for the state already drawn does nothing. For example, a first ShowLamp(false)
    // after construction skips the repaint.
    if (on == lampOn_) return;
    lampOn_ = on;
    StatusLed->setPixmap(Lamp(on, kLampColour));
}

}  // namespace krd5::app
