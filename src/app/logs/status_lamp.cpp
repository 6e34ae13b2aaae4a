/*
 * Builds two status widgets: a lamp button whose icon is a painted green circle, bright when on
 * and dark when off, and a bar without text whose range ends at the status block's signal maximum.
 * The lamp takes no focus and lets mouse events pass through, so it only shows a state.
 */
#include "app/logs/status_lamp.h"

#include <QPainter>
#include <QProgressBar>

#include "logs/live_logs.h"

namespace krd5::app {

namespace {

QIcon LampIcon(bool on) {
    QPixmap p(14, 14);
    // The transparent fill keeps the corners outside the circle see-through.
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(60, 60, 60));
    painter.setBrush(on ? QColor(0, 220, 0) : QColor(0, 70, 0));
    painter.drawEllipse(1, 1, 12, 12);
    return QIcon(p);
}

}  // namespace

StatusLamp::StatusLamp(const char* name, const QString& caption, QWidget* parent)
    : QToolButton(parent) {
    setObjectName(QString::fromLatin1(name));
    setText(caption);
    setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setIcon(LampIcon(false));
}

void StatusLamp::SetOn(bool on) {
    // Setting the state it already has repaints nothing.
    if (on == on_) return;
    on_ = on;
    setIcon(LampIcon(on));
}

QProgressBar* NewSignalBar(const char* name, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(0, logs::StatusBlock::kSignalBarMaximum);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(14);
    return bar;
}

}  // namespace krd5::app
