/*
 * Carries out the window's actions on the configuration: sending all settings, factory default,
 * and saving and loading templates. Send and reset first copy the link's facts into ctx_, build a
 * write plan from cfg_, show the progress window and run the plan. When the plan ends, a verifying
 * read follows through ReadSettings, or else the progress window closes. A plan that cannot be
 * built is reported by ShowPlanError, which may open the wizard at the page at fault. Loading a
 * template rewrites cfg_, switches the language list, applies the module kind and starts the
 * refresh timer that shows the result on every page.
 */
#include "app/main_window.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>

#include "app/desktop_services.h"
#include "app/main_screen.h"
#include "app/program_info.h"
#include "app/progress_window.h"
#include "app/prompts.h"
#include "app/ui_language.h"
#include "config/config_templates.h"
#include "config/link_binding.h"
#include "config/page_rules.h"
#include "lang/language.h"

namespace krd5::app {

// The window's actions on the configuration: writing it, factory default, templates, and the
// service checks of the language file.

namespace {
constexpr int kPhraseFactoryDefaultQuestion = 24;
constexpr int kPhraseFileExists = 35;
constexpr int kPhraseReplaceFile = 36;
constexpr int kPhraseRecordedTemplates = 416;

// Each pairs a label name with its English text; AddActionTexts puts both on the window as hidden
// labels.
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

void TForm1::RefreshContext() {
    ctx_.link = config::FactsOf(*link_);
}

std::string TForm1::CurrentLanguageName() const {
    const LanguageTable& table = Languages();
    const int index = mainScreen_->ComboBoxLanguage->currentIndex();
    // Empty when nothing is selected or the index lies beyond the table; a saved template then
    // names no language.
    if (index < 0 || static_cast<std::size_t>(index) >= table.kalbos.size()) return {};
    return table.kalbos[static_cast<std::size_t>(index)].name;
}

void TForm1::ShowPlanError(const config::PlanError& error) {
    const QString text =
        error.phrase ? Phrase(error.phrase) : CurrentLanguageText(error.error.FixedText());
    services_.prompts->Message(text, DialogKind::Error, kButtonOk);
    if (error.page == config::WizardPage::None) return;
    // The wizard opens if needed, and StepClick runs the page's Entering: Users errors go to that
    // page, every other page to GPRS.
    if (!inWizard_) EnterWizard();
    StepClick(error.page == config::WizardPage::Users ? kPageUsers : kPageGprs);
}

void TForm1::RunPlan(const config::WritePlan& plan) {
    // Copied into the callback, which runs after RunPlan has returned.
    const bool verify = plan.verifyingRead;
    // The verifying read starts 100 ms after the plan's last request was handed over to the
    // module; a plan whose last request was dropped (no module, unplugged) ends here.
    config::ExecutePlan(*link_, plan, config::PausePolicy::Fixed, [this, verify](bool written) {
        if (closing_) return;
        if (written && verify)
            ReadSettings();
        else
            form5_->CloseWindow(written);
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
    // The progress window is shown only once a plan exists, so a plan error leaves nothing to
    // close.
    form5_->Hold(statusBar());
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
    // Shown before the plan is built, so a failure must close it before reporting.
    form5_->ShowWriting();
    config::PlanResult result = config::FactoryDefault(cfg_, ctx_);
    if (!result.ok()) {
        form5_->CloseWindow();
        ShowPlanError(result.error);
        return;
    }
    // The pages show cfg_'s work mode after the reset plan was built and before it runs.
    ApplyWorkMode(cfg_.workMode);
    form5_->Hold(statusBar());
    RunPlan(*result.plan);
}

void TForm1::SaveTemplate() {
    const QString file = services_.prompts->SaveFileName(
        ButtonSaveTemplate->text(), TemplateDialogFolder(templateFolder_, services_.programFolder),
        QtFileFilter(Phrase(kPhraseRecordedTemplates) + QStringLiteral(" (*.mpf)|*.mpf")),
        QStringLiteral("mpf"));
    if (file.isEmpty()) return;
    // The folder is remembered even if the user then declines to replace the file.
    templateFolder_ = QFileInfo(file).absolutePath();
    if (QFileInfo::exists(file) &&
        services_.prompts->Message(Phrase(kPhraseFileExists) + file + Phrase(kPhraseReplaceFile),
                                   DialogKind::Confirmation, kButtonYes | kButtonNo) != kButtonYes)
        return;
    RefreshContext();
    // toLatin1 gives 0 for a separator outside Latin-1, and '.' is used instead.
    const char separator = QLocale().decimalPoint().at(0).toLatin1();
    const config::Error error = config::SaveTemplateFile(
        file.toStdString(), cfg_, ctx_, CurrentLanguageName(), separator ? separator : '.');
    if (error) {
        // A value the send cannot write says which ("Ne HEX ..."); else the file could not be
        // written.
        const std::string fixed = error.FixedText();
        // An empty fixed text means the file itself could not be written, shown with the error's
        // detail.
        const QString text = fixed.empty() ? QStringLiteral("Could not write %1: %2")
                                                 .arg(file, QString::fromStdString(error.detail))
                                           : CurrentLanguageText(fixed);
        services_.prompts->Message(text, DialogKind::Error, kButtonOk);
        return;
    }
    services_.prompts->Message(Phrase(config::kPhraseTemplateSaved) + QLatin1Char(' ') + file,
                               DialogKind::Information, kButtonOk);
}

void TForm1::LoadTemplate() {
    const QString file = services_.prompts->OpenFileName(
        ButtonLoadTemplate->text(), TemplateDialogFolder(templateFolder_, services_.programFolder),
        QtFileFilter(QStringLiteral("Templates (*.tpl, *.mpf)|*.tpl; *.mpf")));
    if (file.isEmpty()) return;
    templateFolder_ = QFileInfo(file).absolutePath();
    // Pages are shown before loading; a failure returns to the waiting screen only if no module is
    // connected.
    ShowPages(true);
    RefreshContext();
    std::vector<std::string> names;
    // The language names let the template's language be matched to an index in the list.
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
    // The list switches only when the template named a different language.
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
    for (Page* page : *pages_) page->TemplateOpened(cfg_);
    // Only a recorded template, judged by its file name, makes the next refresh a module-settings
    // refresh.
    moduleSettingsRefresh_ =
        config::KindForFileName(file.toStdString()) == config::TemplateKind::Recorded;
    refreshTimer_.start();
    services_.prompts->Message(Phrase(outcome.finalPhrase), DialogKind::Information, kButtonOk);
}

}  // namespace krd5::app
