#pragma once
// Typing any text key by key, as a keyboard with national letters does: QTest's own key clicks
// know only ASCII keys.

#include <QString>
#include <QWidget>
#include <QtTest/QTest>

namespace krd5::app::testing {

inline void TypeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString key(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size()) key += text[++i];
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, key, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, key, Qt::NoModifier);
    }
}

}  // namespace krd5::app::testing
