/*
 * Paints the window's own pictures into pixmaps with QPainter: the lamp, and the waiting screen's
 * gradient background with a drawn module, badge and cable. WaitingText builds the large label
 * that goes over that background.
 */
#include "app/window_pictures.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "app/main_screen.h"

namespace krd5::app {

namespace {
const QColor kStepColour(kOrangeRgb[0], kOrangeRgb[1], kOrangeRgb[2]);
}

QPixmap Lamp(bool on, const QColor& colour) {
    QPixmap pm(14, 14);
    // A transparent start leaves the corners outside the circle see-through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(60, 60, 60));
    // darker(300) divides the colour's brightness by three, so an off lamp is a dim version of its
    // own colour.
    p.setBrush(on ? colour : colour.darker(300));
    // A 12-pixel circle inset by 1 inside the 14-pixel pixmap leaves room for the antialiased
    // outline.
    p.drawEllipse(1, 1, 12, 12);
    return pm;
}

QPixmap BackgroundPicture(QSize size) {
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(54, 66, 82));
    g.setColorAt(1, QColor(24, 30, 40));
    // The gradient covers the whole rectangle, so the uninitialised pixmap needs no fill first.
    p.fillRect(pm.rect(), g);
    // A module with its USB cable, drawn in the middle.
    const QPoint c(size.width() / 2, size.height() / 2 - 60);
    QRectF module(c.x() - 90, c.y() - 60, 180, 120);
    p.setPen(QPen(QColor(200, 200, 200), 2));
    p.setBrush(QColor(235, 235, 235));
    p.drawRoundedRect(module, 10, 10);
    p.setBrush(kStepColour);
    p.setPen(Qt::NoPen);
    // The badge is 60×22, inset 14 pixels from the module's top-left corner; its label is drawn
    // into the same rectangle.
    p.drawRoundedRect(QRectF(module.left() + 14, module.top() + 14, 60, 22), 4, 4);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(QRectF(module.left() + 14, module.top() + 14, 60, 22), Qt::AlignCenter,
               QStringLiteral("KRD5"));
    p.setBrush(QColor(120, 120, 120));
    p.setPen(Qt::NoPen);
    // The plug is 14×16, on the module's right edge and vertically centred on c.
    p.drawRect(QRectF(module.right(), c.y() - 8, 14, 16));
    p.setPen(QPen(QColor(160, 160, 160), 4, Qt::SolidLine, Qt::RoundCap));
    QPainterPath cable;
    cable.moveTo(module.right() + 14, c.y());
    // The cable starts at the plug's outer end and curves to a point 200 pixels right of the
    // module and 140 pixels below c.
    cable.cubicTo(module.right() + 120, c.y(), module.right() + 80, c.y() + 140,
                  module.right() + 200, c.y() + 140);
    p.setBrush(Qt::NoBrush);
    p.drawPath(cable);
    return pm;
}

QLabel* WaitingText(QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("Please connect KRD module..."), parent);
    label->setObjectName(QStringLiteral("LabelPleaseConnect"));
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(20);
    f.setBold(true);
    label->setFont(f);
    // A transparent background lets the picture behind show through. The 180-pixel top padding
    // moves the text down inside the label.
    label->setStyleSheet(
        QStringLiteral("color: white; background: transparent; padding-top: 180px;"));
    return label;
}

}  // namespace krd5::app
