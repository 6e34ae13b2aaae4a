#pragma once
// The pictures the configurator's window draws itself: the status lamps and the background of
// the waiting screen, and the waiting screen's text over it.

#include <QColor>
#include <QPixmap>
#include <QSize>

class QLabel;
class QWidget;

namespace krd5::app {

QPixmap Lamp(bool on, const QColor& colour);
QPixmap BackgroundPicture(QSize size);
// "Please connect KRD module..." (LabelPleaseConnect), large, white and bold over the background.
QLabel* WaitingText(QWidget* parent);

}  // namespace krd5::app
