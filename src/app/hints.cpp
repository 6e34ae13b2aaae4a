/*
 * Makes tool tips appear without delay, stay for kHintDurationMs and wrap at word boundaries.
 * InstallHints wraps the current style in HintStyle, which returns a zero wake-up delay. It also
 * installs an application-wide HintFilter that takes every ToolTip event of a widget with a hint,
 * shows the hint itself and consumes the event.
 */
#include "app/hints.h"

#include <QApplication>
#include <QHelpEvent>
#include <QStringList>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace krd5::app {

// Greedy fill: a word joins the current line while the line stays within maxWidth. The first word
// of a line is always taken, so an over-long word stands alone. Splitting on single spaces keeps
// runs of spaces as empty words, so the spaces survive the join.
QString WrapHint(const QString& text, const QFontMetrics& metrics, int maxWidth) {
    if (Qt::mightBeRichText(text)) return text;  // rich text wraps by itself
    QStringList out;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > maxWidth) {
                out << line;
                line = word;
            } else {
                line = candidate;
            }
        }
        out << line;
    }
    return out.join(QLatin1Char('\n'));
}

int HintStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const {
    if (hint == SH_ToolTip_WakeUpDelay) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

namespace {

class HintFilter : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QString hint = widget->toolTip();
        if (hint.isEmpty()) return false;  // the widget's own handling (none to show)
        auto* help = static_cast<QHelpEvent*>(event);
        // A few explanatory hints are laid out line by line and keep their own width.
        if (widget->property("wideHint").toBool()) {
            QToolTip::showText(help->globalPos(), hint, widget, QRect(), kHintDurationMs);
            return true;
        }
        // A QToolTip::font() equal to a default QFont counts as unset, and the widget's own font
        // metrics measure the text instead.
        QToolTip::showText(
            help->globalPos(),
            WrapHint(hint, QToolTip::font() == QFont() ? widget->fontMetrics()
                                                       : QFontMetrics(QToolTip::font())),
            widget, QRect(), kHintDurationMs);
        return true;
    }
};

}  // namespace

void InstallHints(QApplication& application) {
    application.setStyle(new HintStyle(application.style()->name()));
    application.installEventFilter(new HintFilter(&application));
}

}  // namespace krd5::app
