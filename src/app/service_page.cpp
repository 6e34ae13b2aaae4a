/*
 * Builds the service page as one grid: the three lamps and three buttons fill rows 0 to 5 of
 * column 0, row 6 is kept for the live logs' button and column 1 for their panel, both placed
 * later by AddLiveLogs. The "Comps OK?" and "Add phrase" buttons run the language-file checks,
 * whose messages and phrase box go through the given prompts; "Read KRD5 Settings" is only created
 * and named here.
 */
#include "app/service_page.h"

#include <QDir>
#include <QGridLayout>
#include <QPushButton>
#include <filesystem>

#include "app/named_widget.h"
#include "app/program_info.h"
#include "app/prompts.h"
#include "lang/language.h"

#include "app/logs/status_lamp.h"

namespace krd5::app {

namespace {
// Row kRows - 1 (6) is the live logs' button; row kRows (7) takes the spare height.
constexpr int kRows = 7;  // six controls and the live logs' button
}  // namespace

ServicePage::ServicePage(Prompts* prompts, QString programFolder, QWidget* parent)
    : QWidget(parent), prompts_(prompts), programFolder_(std::move(programFolder)) {
    setObjectName(QStringLiteral("TabLog"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    auto button = [this](const char* name, const QString& text) {
        return Named<QPushButton>(this, name, text);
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
    // Column 1, where the live panel goes, takes the spare width.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(kRows, 1);
    connect(ButtonCompsOk, &QPushButton::clicked, this, &ServicePage::CompsOk);
    connect(ButtonAddPhrase, &QPushButton::clicked, this, &ServicePage::AddPhrase);
}

void ServicePage::AddLiveLogs(QWidget* button, QWidget* panel) {
    // Valid because the constructor installed a QGridLayout on this page.
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->addWidget(button, kRows - 1, 0);
    // The panel spans rows 0 to 7 (kRows + 1 rows), beside all controls and the stretch row.
    grid->addWidget(panel, 0, 1, kRows + 1, 1);
}

void ServicePage::ShowLamps(bool busy, bool monitoring, bool error) {
    LedBusy->SetOn(busy);
    LedMonitoring->SetOn(monitoring);
    LedError->SetOn(error);
}

void ServicePage::CompsOk() {
    // Works on the table loaded at start, not on the file as it is now.
    for (const std::string& message : CheckLanguageCounts(Languages().kalbos))
        prompts_->Message(QString::fromLatin1(message.c_str()), DialogKind::Custom, kButtonOk);
}

void ServicePage::AddPhrase() {
    const std::optional<QString> text = prompts_->InputText(
        QString::fromLatin1(kApplicationTitle), QStringLiteral("Phrase"), QString(), false);
    // Cancel in the phrase box does nothing.
    if (!text) return;
    const std::filesystem::path comps = QDir(programFolder_).filePath("comps.txt").toStdString();
    // Without comps.txt in the program folder the phrase is dropped without a word.
    if (!std::filesystem::exists(comps)) return;
    int index = 0;
    // A failed write returns before any message; on success index holds the new phrase's index.
    if (!AddPhraseToFile(comps, WideToLanguageText(text->toStdU16String()), index)) return;
    prompts_->Message(QStringLiteral("PhraseIndex: %1").arg(index), DialogKind::Custom, kButtonOk);
    CompsOk();
}

}  // namespace krd5::app
