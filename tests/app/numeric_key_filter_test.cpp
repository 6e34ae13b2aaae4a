/*
 * Tests the key filter that InstallNumericKeyFilter puts on a QLineEdit. Typed text keeps only
 * digits, keypad digits included. Of the Ctrl shortcuts, only copy and paste get through. Keys
 * that type nothing, such as arrows, Delete and Home, still work. The last test also calls
 * NumericKeyAccepted directly on key events it builds itself, with no widget involved.
 */
#include "app/pages/numeric_key_filter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest/QTest>

namespace krd5::app {
namespace {

// Creates a single QApplication on first use and never deletes it, because widgets need one to
// exist. The argc and argv values are static because QApplication keeps references to them for as
// long as it lives.
QApplication& App() {
    static int argc = 1;
    static char name[] = "numeric_key_filter_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class NumericKeyFilterTest : public ::testing::Test {
  protected:
    // The comma expression runs App() before the QLineEdit is constructed. The box is then shown
    // and focused so that simulated key clicks reach it.
    NumericKeyFilterTest() : box((App(), new QLineEdit)) {
        InstallNumericKeyFilter(box);
        box->show();
        box->setFocus();
    }
    // The box has no parent widget, so the fixture owns it and must delete it.
    ~NumericKeyFilterTest() override { delete box; }
    QLineEdit* box;
};

TEST_F(NumericKeyFilterTest, TypedTextKeepsOnlyDigits) {
    QTest::keyClicks(box, "12a-3 +b4,5.6/7\\8x9 0");
    EXPECT_EQ(box->text(), "1234567890");
    // The two Backspace presses remove the "0" and then the "9".
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), "12345678");
    // Digits of the numeric keypad count as digits.
    QTest::keyClick(box, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(box->text(), "123456785");
}

TEST_F(NumericKeyFilterTest, OnlyCopyAndPasteOfTheCtrlShortcutsWork) {
    box->setText("2468");
    box->selectAll();
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "2468");
    // Cut, undo and select all are dropped: the text and the selection stay.
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "2468");
    // Putting the cursor at the end with nothing selected means a working Ctrl+A would show up as
    // selected text.
    box->setCursorPosition(4);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(box->hasSelectedText());
    // The paste inserts at cursor position 4, so "2468" lands after the existing text.
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "24682468");
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "24682468");
}

TEST_F(NumericKeyFilterTest, KeysThatTypeNothingKeepTheirMeaning) {
    box->setText("1234");
    box->setCursorPosition(4);
    QTest::keyClick(box, Qt::Key_Left);
    QTest::keyClick(box, Qt::Key_Left);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, Qt::Key_9);
    EXPECT_EQ(box->text(), "9124");
    EXPECT_EQ(box->cursorPosition(), 1);

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString text;
        bool accepted;
    };
    // Each case lists a key, its modifiers, the text the event carries, and whether the filter
    // should pass it. Alt+F is expected to pass, while Ctrl+X and Ctrl+1 are expected to be
    // dropped.
    const Case cases[] = {
        {Qt::Key_0, Qt::NoModifier, "0", true},
        {Qt::Key_9, Qt::NoModifier, "9", true},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", true},
        {Qt::Key_C, Qt::ControlModifier, "\x03", true},
        {Qt::Key_V, Qt::ControlModifier, "\x16", true},
        {Qt::Key_Return, Qt::NoModifier, "\r", true},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", true},
        {Qt::Key_Tab, Qt::NoModifier, "\t", true},
        {Qt::Key_F, Qt::AltModifier, "f", true},
        {Qt::Key_A, Qt::NoModifier, "a", false},
        {Qt::Key_Space, Qt::NoModifier, " ", false},
        {Qt::Key_Plus, Qt::ShiftModifier, "+", false},
        {Qt::Key_X, Qt::ControlModifier, "\x18", false},
        {Qt::Key_1, Qt::ControlModifier, "", false},
        // A letter the platform delivers without its text is still a letter.
        {Qt::Key_Q, Qt::NoModifier, "", false},
        // AltGr (Ctrl+Alt) typing a sign is judged by what it types.
        {Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, "@", false},
        {Qt::Key_Agrave, Qt::NoModifier, QString(QChar(0x0105)), false},
    };
    for (const Case& c : cases) {
        // Only the key, the modifiers and the text go into the event. In the last case the key
        // code and the text disagree, and the event is rejected.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.mods, c.text);
        EXPECT_EQ(NumericKeyAccepted(event), c.accepted) << c.key << " " << c.text.toStdString();
    }
}

}  // namespace
}  // namespace krd5::app
