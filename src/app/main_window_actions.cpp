#include "app/logs/log_saver.h"
#include "app/logs/log_window.h"
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <filesystem>

#include "app/desktop_services.h"
#include "app/hints.h"
#include "app/main_screen.h"
#include "app/module_controller.h"
#include "app/pages/advanced_page.h"
#include "app/pages/alarm_server_page.h"
#include "app/pages/gprs_page.h"
#include "app/pages/gsm_modem_page.h"
#include "app/pages/inputs_page.h"
#include "app/pages/outputs_control_page.h"
#include "app/pages/outputs_page.h"
#include "app/pages/phrases_page.h"
#include "app/pages/security_page.h"
#include "app/pages/summary_page.h"
#include "app/pages/users_page.h"
#include "app/pages/zone_voice_page.h"
#include "app/program_info.h"
#include "app/progress_window.h"
#include "app/prompts.h"
#include "app/qt_translations.h"
#include "app/service_page.h"
#include "app/ui_language.h"
#include "config/config_templates.h"
#include "config/link_binding.h"
#include "lang/language.h"
#include "langqt/apply_language.h"

namespace krd5::app {

// The window's actions on the configuration: writing it, factory default, templates, and the
// service checks of the language file.

namespace {
constexpr int kPhraseFactoryDefaultQuestion = 24;
constexpr int kPhraseFileExists = 35;
constexpr int kPhraseReplaceFile = 36;
constexpr int kPhraseRecordedTemplates = 416;

const WindowText kNoModuleToSend = {
    "LabelNoModuleToSend",
    "No module is connected: nothing was sent. Connect the module and send again, or keep the "
    "settings in a template with \"Save New Template\"."};
const WindowText kNoModuleToReset = {
    "LabelNoModuleToReset",
    "No module is connected: nothing was reset. Connect the module to set it to factory "
    "default."};
}  // namespace

void AddActionTexts(QWidget* window) {
    AddHiddenTextLabels(window, {&kNoModuleToSend, &kNoModuleToReset});
}

void TForm1::CompsOk() {
    // Works on the table loaded at start, not on the file as it is now.
    for (const std::string& message : CheckLanguageCounts(Languages().kalbos))
        services_.prompts->Message(QString::fromLatin1(message.c_str()), DialogKind::Custom,
                                   kButtonOk);
}

void TForm1::AddPhrase() {
    const std::optional<QString> text = services_.prompts->InputText(
        QString::fromLatin1(kApplicationTitle), QStringLiteral("Phrase"), QString(), false);
    if (!text) return;
    const std::filesystem::path comps =
        QDir(services_.programFolder).filePath("comps.txt").toStdString();
    if (!std::filesystem::exists(comps)) return;
    int index = 0;
    if (!AddPhraseToFile(comps, WideToLanguageText(text->toStdU16String()), index)) return;
    services_.prompts->Message(QStringLiteral("PhraseIndex: %1").arg(index), DialogKind::Custom,
                               kButtonOk);
    CompsOk();
}

void TForm1::RefreshContext() {
    ctx_.link = config::FactsOf(*link_);
}

std::string TForm1::CurrentLanguageName() const {
    const LanguageTable& table = Languages();
    const int index = mainScreen_->ComboBoxLanguage->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= table.kalbos.size()) return {};
    return table.kalbos[static_cast<std::size_t>(index)].name;
}

void TForm1::ShowPlanError(const config::PlanError& error) {
    const QString text =
        error.phrase ? Phrase(error.phrase) : CurrentLanguageText(error.error.FixedText());
    services_.prompts->Message(text, DialogKind::Error, kButtonOk);
    if (error.page == config::WizardPage::None) return;
    if (!inWizard_) EnterWizard();
    StepClick(error.page == config::WizardPage::Users ? kPageUsers : kPageGprs);
}

void TForm1::RunPlan(const config::WritePlan& plan) {
    const bool verify = plan.verifyingRead;
    // The verifying read starts 100 ms after the plan's last request was handed over to the
    // module; a plan whose last request was dropped (no module, unplugged) ends here.
    config::ExecutePlan(*link_, plan, config::PausePolicy::Fixed, [this, verify](bool written) {
        if (closing_) return;
        if (written && verify)
            controller_->ReadSettings();
        else
            form5_->CloseWindow();
    });
}

void TForm1::SendAllSettings() {
    // Without a module nothing could be written: say so rather than seem to have sent.
    if (!link_->Connected()) {
        services_.prompts->Message(TextOf(kNoModuleToSend), DialogKind::Warning, kButtonOk);
        return;
    }
    RefreshContext();
    config::PlanResult result = config::SendAllSettings(cfg_, ctx_);
    if (!result.ok()) {
        ShowPlanError(result.error);
        return;
    }
    form5_->ShowWriting();
    RunPlan(*result.plan);
}

void TForm1::FactoryDefault() {
    // The reset is the module's: without one the pages (a template perhaps) stay as they are.
    if (!link_->Connected()) {
        services_.prompts->Message(TextOf(kNoModuleToReset), DialogKind::Warning, kButtonOk);
        return;
    }
    if (services_.prompts->Message(Phrase(kPhraseFactoryDefaultQuestion), DialogKind::Confirmation,
                                   kButtonYes | kButtonNo) != kButtonYes)
        return;
    RefreshContext();
    form5_->ShowWriting();
    config::PlanResult result = config::FactoryDefault(cfg_, ctx_);
    if (!result.ok()) {
        form5_->CloseWindow();
        ShowPlanError(result.error);
        return;
    }
    ApplyWorkMode(cfg_.workMode);
    RunPlan(*result.plan);
}

void TForm1::SaveTemplate() {
    const QString file = services_.prompts->SaveFileName(
        ButtonSaveTemplate->text(), services_.programFolder,
        QtFileFilter(Phrase(kPhraseRecordedTemplates) + QStringLiteral(" (*.mpf)|*.mpf")),
        QStringLiteral("mpf"));
    if (file.isEmpty()) return;
    if (QFileInfo::exists(file) &&
        services_.prompts->Message(Phrase(kPhraseFileExists) + file + Phrase(kPhraseReplaceFile),
                                   DialogKind::Confirmation, kButtonYes | kButtonNo) != kButtonYes)
        return;
    RefreshContext();
    const char separator = QLocale().decimalPoint().at(0).toLatin1();
    const config::Error error = config::SaveTemplateFile(
        file.toStdString(), cfg_, ctx_, CurrentLanguageName(), separator ? separator : '.');
    if (error) {
        // A value the send cannot write says which ("Ne HEX ..."); else the file could not be
        // written.
        const std::string fixed = error.FixedText();
        services_.prompts->Message(
            fixed.empty() ? QStringLiteral("Could not write ") + file : CurrentLanguageText(fixed),
            DialogKind::Error, kButtonOk);
        return;
    }
    services_.prompts->Message(Phrase(config::kPhraseTemplateSaved) + QLatin1Char(' ') + file,
                               DialogKind::Information, kButtonOk);
}

void TForm1::LoadTemplate() {
    const QString file = services_.prompts->OpenFileName(
        ButtonLoadTemplate->text(), services_.programFolder,
        QtFileFilter(QStringLiteral("Templates (*.tpl, *.mpf)|*.tpl; *.mpf")));
    if (file.isEmpty()) return;
    ShowPages(true);
    RefreshContext();
    std::vector<std::string> names;
    for (const tkalba& k : Languages().kalbos) names.push_back(k.name);
    const config::TemplateOutcome outcome =
        config::LoadTemplateFile(file.toStdString(), cfg_, ctx_, names);
    if (outcome.messagePhrase)
        services_.prompts->Message(
            Phrase(outcome.messagePhrase) + CurrentLanguageText(outcome.messageSuffix),
            outcome.ok ? DialogKind::Information : DialogKind::Error, kButtonOk);
    if (!outcome.messageText.empty())
        services_.prompts->Message(CurrentLanguageText(outcome.messageText), DialogKind::Error,
                                   kButtonOk);
    if (!outcome.ok) {
        if (!link_->Connected()) ShowPages(start_.showPagesWithoutModule);
        services_.prompts->Message(Phrase(outcome.finalPhrase), DialogKind::Error, kButtonOk);
        return;
    }
    QComboBox* list = mainScreen_->ComboBoxLanguage;
    if (outcome.languageIndex >= 0 && outcome.languageIndex != list->currentIndex())
        list->setCurrentIndex(outcome.languageIndex);
    templateLoaded_ = true;
    openedFile_ = QFileInfo(file).fileName();
    mainScreen_->ShowOpenedFile(openedFile_);
    if (!start_.serviceMode) {
        PageControl1->setCurrentWidget(TabMainScreen);
        inWizard_ = false;
    }
    // A recorded template names its module: kind and lock presentation follow it.
    config::ApplyModuleKind(cfg_);
    ApplyModuleKind();
    gprsPage_->ShowLockState();
    eventLogAfterRefresh_ =
        config::KindForFileName(file.toStdString()) == config::TemplateKind::Recorded;
    refreshTimer_.start();
    services_.prompts->Message(Phrase(outcome.finalPhrase), DialogKind::Information, kButtonOk);
}

void TForm1::SaveLogs(bool showResult) {
    logSaver_->Save(showResult);
}

void TForm1::ShowLogWindow() {
    logForm_->show();
    logForm_->raise();
}

}  // namespace krd5::app
