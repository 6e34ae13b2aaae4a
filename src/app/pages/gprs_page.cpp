#include "app/pages/gprs_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krd5::app {

namespace {
constexpr int kLockPollMs = 500;
constexpr int kPasswordLength = 16;
}  // namespace

GprsPage::GprsPage(TKRD2& link, TimerService& timers, QWidget* parent)
    : Page(kSpec, parent),
      link_(link),
      lockPollTimer_(
          timers, kLockPollMs, [this] { LockPollTimer(); }, true) {
    PanelGprsLock = new QWidget(body());
    PanelGprsLock->setObjectName(QStringLiteral("PanelGprsLock"));
    auto* panel = new QVBoxLayout(PanelGprsLock);
    panel->setContentsMargins(0, 0, 0, 0);
    LabelGprsLock =
        new QLabel(QStringLiteral("Enter password to be able to change GPRS Reporting settings"),
                   PanelGprsLock);
    LabelGprsLock->setObjectName(QStringLiteral("LabelGprsLock"));
    LabelGprsLock->setWordWrap(true);
    panel->addWidget(LabelGprsLock);
    auto* row = new QHBoxLayout;
    EditGprsPassword = new QLineEdit(PanelGprsLock);
    EditGprsPassword->setObjectName(QStringLiteral("EditGprsPassword"));
    EditGprsPassword->setMaxLength(kPasswordLength);
    EditGprsPassword->setEchoMode(QLineEdit::Password);
    EditGprsPassword->setMinimumWidth(200);
    row->addWidget(EditGprsPassword);
    ButtonGprsUnlock = new QPushButton(QStringLiteral("Unlock"), PanelGprsLock);
    ButtonGprsUnlock->setObjectName(QStringLiteral("ButtonGprsUnlock"));
    row->addWidget(ButtonGprsUnlock);
    LabelGprsWrongPassword =
        new QLabel(QStringLiteral("Password you entered is incorrect"), PanelGprsLock);
    LabelGprsWrongPassword->setObjectName(QStringLiteral("LabelGprsWrongPassword"));
    LabelGprsWrongPassword->setStyleSheet(QStringLiteral("color: rgb(190, 0, 0);"));
    LabelGprsWrongPassword->hide();
    row->addWidget(LabelGprsWrongPassword, 1);
    panel->addLayout(row);
    PanelGprsLock->hide();
    bodyLayout()->addWidget(PanelGprsLock);
    bodyLayout()->addStretch(1);
    connect(ButtonGprsUnlock, &QPushButton::clicked, this, &GprsPage::Unlock);
    connect(EditGprsPassword, &QLineEdit::returnPressed, this, &GprsPage::Unlock);
}

void GprsPage::CheckLockSoon() {
    lockCheckPending_ = true;
    lockPollTimer_.start();
}

void GprsPage::StopLockPoll() {
    lockPollTimer_.stop();
    lockCheckPending_ = false;
    unlockPending_ = false;
}

void GprsPage::Unlock() {
    LabelGprsWrongPassword->hide();
    link_.Unlock(EditGprsPassword->text().toLatin1().toStdString());
    unlockPending_ = true;
    lockPollTimer_.start();
}

void GprsPage::LockPollTimer() {
    if (!link_.Connected()) {
        StopLockPoll();
        return;
    }
    if (lockCheckPending_) {
        lockPollTimer_.stop();
        lockCheckPending_ = false;
        ShowLockState();
        return;
    }
    if (!unlockPending_) {
        lockPollTimer_.stop();
        return;
    }
    if (link_.Locked()) {
        if (link_.Error()) {
            StopLockPoll();
            LabelGprsWrongPassword->show();
        }
        return;
    }
    StopLockPoll();
    ShowLockState();
    link_.ReadUsbPassword();
}

void GprsPage::ShowLockState() {
    const bool locked = link_.Locked();
    PanelGprsLock->setVisible(locked);
    if (locked) LabelGprsWrongPassword->hide();
    lockShown_ = locked;
    Q_EMIT lockShownChanged(locked);
}

}  // namespace krd5::app
