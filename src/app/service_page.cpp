#include "app/service_page.h"

#include <QGridLayout>
#include <QPushButton>

#include "app/logs/status_lamp.h"

namespace krd5::app {

namespace {
constexpr int kRows = 7;  // six controls and the live logs' button
}  // namespace

ServicePage::ServicePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabLog"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    // Lamps with their captions, as on the live panel: the state reads at a glance, by the
    // lamp and not by a text colour alone.
    LedBusy = new StatusLamp("LedBusy", QStringLiteral("Busy"), this);
    LedMonitoring = new StatusLamp("LedMonitoring", QStringLiteral("Monitoring"), this);
    LedError = new StatusLamp("LedError", QStringLiteral("Error"), this);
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
    LedBusy->SetOn(busy);
    LedMonitoring->SetOn(monitoring);
    LedError->SetOn(error);
}

}  // namespace krd5::app
