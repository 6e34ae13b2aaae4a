/*
 * Drives the progress dialog. Present and ShowBusy choose which caption label is visible,
 * ShowCentred shows the window once over the main window, and showEvent starts the indeterminate
 * bar and disables the blocked widget; Finish undoes both. After Hold, the Close button, Escape
 * and the title-bar close only hide the window while the write goes on. CloseWindow then ends the
 * hold, enables the blocked widget again and may leave an end message in the status bar.
 */
#include "app/progress_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "app/named_widget.h"
#include "app/ui_language.h"

namespace krd5::app {

namespace {
constexpr int kClientWidth = 273;
constexpr int kClientHeight = 148;
constexpr int kCaptionWidth = 233;

// How long the "sent and read back" status message stays, in milliseconds (15 s).
constexpr int kEndShownMs = 15000;

// Texts of the main window's entry: the status bar is the main window's.
constexpr WindowText kStillSending = {
    "LabelStillSending",
    "Sending the settings to the module... The window can be used again when they have been "
    "read back."};
constexpr WindowText kSentAndReadBack = {"LabelSentAndReadBack",
                                         "The settings were sent to the module and read back."};

QLabel* CenteredLabel(QWidget* parent, const char* name, const QString& text, int top) {
    auto* label = Named<QLabel>(parent, name, text);
    label->setAlignment(Qt::AlignCenter);
    // Captions start at x = (273 - 233) / 2 = 20 and are 233 wide, the same span as the bar (20,
    // width 273 - 40).
    label->setGeometry((kClientWidth - kCaptionWidth) / 2, top, kCaptionWidth, 18);
    return label;
}
}  // namespace

TForm5::TForm5(QWidget* mainWindow, QWidget* blocked)
    : QDialog(mainWindow), mainWindow_(mainWindow), blocked_(blocked) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("KRD5 Loader"));
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(kClientWidth, kClientHeight);
    if (mainWindow) AddHiddenTextLabels(mainWindow, {&kStillSending, &kSentAndReadBack});

    Label1 = CenteredLabel(this, "Label1", QStringLiteral("Writing KRD3 Settings"), 16);
    Label2 = CenteredLabel(this, "Label2", QStringLiteral("Reading KRD3 Settings"), 16);
    Label3 = CenteredLabel(this, "Label3", QStringLiteral("Please wait..."), 40);
    TntLabel1 = CenteredLabel(this, "TntLabel1", QString(), 64);
    TntLabel1->hide();
    LabelBusy = CenteredLabel(this, "LabelBusy", QString(), 4);
    LabelBusy->setWordWrap(true);
    LabelBusy->setFixedHeight(34);
    LabelBusy->hide();
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label2->setFont(bold);
    LabelBusy->setFont(bold);

    MDHProgress1 = new QProgressBar(this);
    MDHProgress1->setObjectName(QStringLiteral("MDHProgress1"));
    MDHProgress1->setGeometry(20, 72, kClientWidth - 40, 16);
    MDHProgress1->setTextVisible(false);
    // The bar's fore colour is TColor 29928 (RGB 232, 116, 0) on white.
    MDHProgress1->setStyleSheet(
        QStringLiteral("QProgressBar { background: white; border: 1px solid #a0a0a0; }"
                       "QProgressBar::chunk { background: rgb(232, 116, 0); }"));

    TntButton1 = new QPushButton(QStringLiteral("Close"), this);
    TntButton1->setObjectName(QStringLiteral("TntButton1"));
    TntButton1->setGeometry((kClientWidth - 75) / 2, 108, 75, 25);
    connect(TntButton1, &QPushButton::clicked, this, &TForm5::UserClose);
}

bool TForm5::Writing() const {
    // isVisibleTo ignores the dialog's own visibility, so the answer holds while a held window is
    // hidden.
    return Label1->isVisibleTo(this);
}

void TForm5::ShowReading() {
    Present(false);
}
void TForm5::ShowWriting() {
    Present(true);
}

void TForm5::ShowBusy(const QString& caption) {
    LabelBusy->setText(caption);
    Label1->setVisible(false);
    Label2->setVisible(false);
    LabelBusy->setVisible(true);
    ShowCentred();
}

// No ShowCentred here, so a window the user hid during a held exchange stays hidden.
void TForm5::SetReadingCaption() {
    LabelBusy->setVisible(false);
    Label1->setVisible(false);
    Label2->setVisible(true);
}

void TForm5::Present(bool writing) {
    Label1->setVisible(writing);
    Label2->setVisible(!writing);
    LabelBusy->setVisible(false);
    ShowCentred();
}

void TForm5::ShowCentred() {
    // A second Show call neither moves a window the user may have dragged nor runs showEvent
    // again.
    if (isVisible()) return;
    if (mainWindow_) {
        const QRect r = mainWindow_->geometry();
        // Top-left is the main window's centre minus half this size: a centre of (500, 400) gives
        // (500 - 136, 400 - 74) = (364, 326).
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    show();
}

void TForm5::showEvent(QShowEvent* event) {
    TntLabel1->hide();
    Label3->show();
    // Disabling the blocked widget happens on every show, so a window shown again blocks again.
    MDHProgress1->setRange(0, 0);  // running, indeterminate
    if (blocked_) blocked_->setEnabled(false);
    QDialog::showEvent(event);
}

void TForm5::Hold(QStatusBar* statusBar) {
    held_ = true;
    // Cleared so a hide from an earlier hold cannot produce this hold's end message.
    hiddenWhileHeld_ = false;
    statusBar_ = statusBar;
}

void TForm5::UserClose() {
    if (!held_) {
        CloseWindow();
        return;
    }
    // The write goes on: the main window stays disabled, the status bar says why.
    hide();
    hiddenWhileHeld_ = true;
    if (statusBar_) statusBar_->showMessage(TextOf(kStillSending));
}

void TForm5::CloseWindow(bool done) {
    if (held_) {
        held_ = false;
        if (statusBar_) {
            statusBar_->clearMessage();
            // clearMessage removes the "still sending" text; the end message appears only if the
            // user hid the window and the exchange ended well.
            if (hiddenWhileHeld_ && done) statusBar_->showMessage(TextOf(kSentAndReadBack), kEndShownMs);
        }
        hide();
        Finish();
        return;
    }
    // A hidden, unheld window has already gone through Finish, so nothing is repeated.
    if (!isVisible()) return;
    hide();
    Finish();
}

void TForm5::Finish() {
    MDHProgress1->setRange(0, 1);  // stopped
    MDHProgress1->setValue(0);
    if (blocked_) blocked_->setEnabled(true);
}

void TForm5::closeEvent(QCloseEvent* event) {
    if (held_) {
        // Ignoring the event keeps QDialog from closing, and the hold rule is applied instead.
        event->ignore();
        UserClose();
        return;
    }
    QDialog::closeEvent(event);
    Finish();
}

void TForm5::reject() {
    // Escape arrives here; without this, QDialog::reject would hide the window without Finish,
    // leaving the blocked widget disabled.
    UserClose();
}

}  // namespace krd5::app
