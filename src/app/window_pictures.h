#pragma once
// The pictures the configurator's window draws itself: the status lamps and the background of
// the waiting screen.

#include <QColor>
#include <QPixmap>
#include <QSize>

namespace krd5::app {

QPixmap Lamp(bool on, const QColor& colour);
QPixmap BackgroundPicture(QSize size);

}  // namespace krd5::app
