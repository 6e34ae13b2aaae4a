#include "app/service_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/named_widget.h"

namespace krd5::app {

namespace {
constexpr int kRows = 7;  // six controls and the live logs' button
}  // namespace

ServicePage::ServicePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabLog"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    auto label = [this](const char* name, const QString& text) {
        return Named<QLabel>(this, name, text);
    };
    auto button = [this](const char* name, const QString& text) {
        return Named<QPushButton>(this, name, text);
    };
    LedBusy = label("LedBusy", QStringLiteral("Busy"));
    LedMonitoring = label("LedMonitoring", QStringLiteral("Monitoring"));
    LedError = label("LedError", QStringLiteral("Error"));
    ButtonReadSettings = button("ButtonReadSettings", QStringLiteral("Read KRD5 Settings"));
    ButtonCompsOk = button("ButtonCompsOk", QStringLiteral("Comps OK?"));
    ButtonAddPhrase = button("ButtonAddPhrase", QStringLiteral("Add phrase to comps.txt"));
    int row = 0;
    for (QWidget* w :
         {static_cast<QWidget*>(LedBusy), static_cast<QWidget*>(LedMonitoring),
          static_cast<QWidget*>(LedError), static_cast<QWidget*>(ButtonReadSettings),
          static_cast<QWidget*>(ButtonCompsOk), static_cast<QWidget*>(ButtonAddPhrase)})
        grid->addWidget(w, row++, 0);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(kRows, 1);
}

void ServicePage::AddLiveLogs(QWidget* button, QWidget* panel) {
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->addWidget(button, kRows - 1, 0);
    grid->addWidget(panel, 0, 1, kRows + 1, 1);
}

void ServicePage::ShowLamps(bool busy, bool monitoring, bool error) {
    LedBusy->setStyleSheet(busy ? QStringLiteral("color: rgb(170, 90, 0);") : QString());
    LedMonitoring->setStyleSheet(monitoring ? QStringLiteral("color: rgb(0, 120, 0);") : QString());
    LedError->setStyleSheet(error ? QStringLiteral("color: rgb(190, 0, 0);") : QString());
}

}  // namespace krd5::app
