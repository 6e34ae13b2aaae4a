/*
 * Builds and runs the configurator's main window. The constructor wires the link, the module
 * session, the update check and the timers, which all run on the window's TimerService; the
 * language timer then loads the data files and applies a language. Module events arrive through
 * the session's callbacks: Connected, Disconnected and the end of a read each update the status
 * bar, the main screen and every wizard page. A successful read starts the refresh timer, so
 * RefreshPages shows cfg_ on all pages. closeEvent stops the timers, the session and the transport
 * before the window goes, then saves the run's logs.
 */
#include "app/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <utility>

#include "app/desktop_services.h"
#include "app/logs/live_log_panel.h"
#include "app/logs/log_window.h"
#include "app/main_screen.h"
#include "app/program_data.h"
#include "app/program_info.h"
#include "app/progress_window.h"
#include "app/prompts.h"
#include "app/qt_translations.h"
#include "app/service_page.h"
#include "app/session_view.h"
#include "app/ui_language.h"
#include "app/update_window.h"
#include "config/link_binding.h"
#include "config/module_session.h"
#include "config/page_rules.h"
#include "lang/language.h"
#include "langqt/apply_language.h"
#include "update/update_checker.h"

namespace krd5::app {

namespace {

// The window's client size before FitToScreen adjusts it for a short or narrow screen.
constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 644;
// Pixels moved per wheel notch in eventFilter; a scroll bar's single step is a third of it (10).
constexpr int kWheelStep = 30;

// Phrases of this window.
constexpr int kPhraseWorkModeQuestion = 80;

}  // namespace

TForm1::TForm1(const MainWindowServices& services, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      settings_(services.settingsPath, services.userSettingsPath),
      link_(std::make_unique<TKRD2>(*services.timers)),
      languageTimer_(*services.timers, 100, [this] { LoadLanguages(); }),
      refreshTimer_(*services.timers, 1, [this] { RefreshPages(); }),
      lampTimer_(
          *services.timers, 200, [this] { LampTimerTimer(); }, true),
      blinker_(*services.timers) {
    // The order below matters: the custom SMS list and phrases go into ctx_ before BuildWindow,
    // and start_ is read only after BuildWindow has created the tab control it shows.
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle) + QLatin1String(kVersionText));
    // OpenManual calls openDocument unconditionally, so a caller that gives none gets the default
    // opener.
    if (!services_.openDocument) services_.openDocument = OpenDocument;

    // The custom Contact ID SMS list comes first; the pages that use it come later.
    customSms_ =
        LoadCustomCidSms(QDir(services_.programFolder).filePath("CustomCIDSMS.txt").toStdString());
    ctx_.customSms = customSms_;
    ctx_.phrases = config::PhrasesOf(Languages());
    BuildWindow();
    // With no primary screen, 1280 x 1024 passes neither threshold of FitToScreen, so the window
    // keeps 1000 x 644.
    FitToScreen(QGuiApplication::primaryScreen()
                    ? QGuiApplication::primaryScreen()->geometry().size()
                    : QSize(1280, 1024));
    start_ = ReadStartSettings(settings_);
    BuildLogs();
    // Only in service mode are the log and main-screen tabs and the tab bar shown.
    if (start_.serviceMode) {
        PageControl1->setTabVisible(PageControl1->indexOf(TabLog), true);
        PageControl1->setTabVisible(PageControl1->indexOf(TabMainScreen), true);
        PageControl1->tabBar()->show();
    }
    PageControl1->setCurrentWidget(TabMainScreen);
    // form5_ must exist before BuildSession, which hands it to the session view as its progress
    // window.
    form5_ = new TForm5(this, ScrollBox);

    logs_->Bind();
    BuildSession();
    BuildUpdateCheck();
    // The session bound the report handlers to the configuration: the pages' own reactions
    // follow them.
    for (Page* page : *pages_) page->LinkBound();

    // Before any module connects, the pages are shown only if the start settings ask for it;
    // otherwise the background and the "please connect" label are shown.
    ShowPages(start_.showPagesWithoutModule);
    lampTimer_.start();
    GoToStep(kPageUsers);
    // Languages load from the timer's callback, after construction, when all four windows of
    // Windows() exist.
    languageTimer_.start();
}

TForm1::~TForm1() {
    // The link is marked closing before the session and transport stop; the drivers, which were
    // given the link and the transport, are released last.
    link_->SetClosing();
    session_->Stop();
    if (transport_) transport_->stop();
    qtDriver_.reset();
    driver_.reset();
}

void TForm1::AttachTransport(ModuleTransport& transport, TransportThreads threads) {
    transport_ = &transport;
    // Exactly one driver is made, chosen by the transport's threads; transport_ is kept so the
    // destructor and closeEvent can stop it.
    if (threads == TransportThreads::Own) {
        qtDriver_ = std::make_unique<qtlink::QtLinkDriver>(*link_, transport);
    } else {
        driver_ = std::make_unique<LinkDriver>(*link_, transport);
        driver_->Attach();
    }
    // Started only after its driver is in place.
    transport.start();
}

void TForm1::ShowTransportError(const QString& text) {
    StatusPanels[1]->setText(text);
    StatusPanels[1]->setToolTip(text);
    services_.prompts->Message(text, DialogKind::Error, kButtonOk);
}

QList<QWidget*> TForm1::Windows() const {
    // The const_cast is needed because the list holds non-const pointers, the window itself
    // included.
    return {const_cast<TForm1*>(this), form5_, &logs_->Window(), formUpdate_};
}

// ------------------------------------------------------------------------------ building

void TForm1::FitToScreen(const QSize& screen) {
    int width = kClientWidth;
    int height = kClientHeight;
    // Short screen: the height becomes the screen's less 150 and the width grows by 20; 1024 x 600
    // gives 1020 x 450.
    if (screen.height() < 700) {
        width += 20;
        height = screen.height() - 150;
    }
    // Narrow screen: the width becomes the screen's less 20 and the height grows by 20; 800 x 600
    // meets both rules and gives 780 x 470.
    if (screen.width() < 920) {
        height += 20;
        width = screen.width() - 20;
    }
    ScrollBox->verticalScrollBar()->setSingleStep(kWheelStep / 3);
    ScrollBox->horizontalScrollBar()->setSingleStep(kWheelStep / 3);
    resize(width, height);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // 120 angle units per notch; integer division turns deltas under 120 (touchpads) into 0,
        // which falls through to the default handling.
        const int notches = wheel->angleDelta().y() / 120;
        if (notches == 0) return false;
        const bool sideways = wheel->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        QScrollBar* bar =
            sideways ? ScrollBox->horizontalScrollBar() : ScrollBox->verticalScrollBar();
        // A positive delta (wheel up) lowers the value: 240 units are 2 notches, 60 pixels up.
        // Shift or Ctrl scrolls sideways instead.
        bar->setValue(bar->value() - notches * kWheelStep);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ------------------------------------------------------------------------------ shell

TForm1::Screen TForm1::CurrentScreen() const {
    // The tab control is hidden exactly when ShowPages(false) shows the waiting screen.
    if (PageControl1->isHidden()) return Screen::Waiting;
    return PageControl1->currentWidget() == TabWizard ? Screen::Wizard : Screen::MainScreen;
}

int TForm1::CurrentWizardPage() const {
    return Wizard1->currentIndex();
}

QString TForm1::ModuleLabel() const {
    return StatusPanels[0]->text();
}

QString TForm1::StatusPanelText(int panel) const {
    // panel must be 0 to 3; the array's index is not checked.
    return StatusPanels[static_cast<std::size_t>(panel)]->text();
}

void TForm1::ShowPages(bool show) {
    PageControl1->setVisible(show);
    ImageBackground->setVisible(!show);
    LabelPleaseConnect->setVisible(!show);
    // Raised so the template button stays above whichever of the two shows.
    ButtonLoadTemplate->raise();
}

void TForm1::GoToStep(int page) {
    // A page with no step button leaves the wizard where it is.
    if (!StepButton(page)) return;
    Wizard1->setCurrentIndex(page);
    steps_->ShowCurrent(page);
}

void TForm1::StepClick(int page) {
    // The pages store every edit into the configuration as it is made (the focused user's
    // notifications too); a page that shows more than its settings builds it now.
    if (page != CurrentWizardPage())
        if (Page* chosen = pages_->at(page)) chosen->Entering();
    GoToStep(page);
    ReStackSteps();
}

void TForm1::ReStackSteps() {
    steps_->ReStack();
    // An empty stack reports -1, which is turned into page 0.
    GoToStep(CurrentWizardPage() < 0 ? 0 : CurrentWizardPage());
}

void TForm1::Blink(const QList<QWidget*>& controls, const QList<QTreeWidgetItem*>& rows) {
    blinker_.Blink(controls, rows);
}

bool TForm1::WorkModeChangeAllowed() {
    // During a read, or once confirmed since the last EnterWizard, the change goes ahead unasked;
    // otherwise only Yes allows it, and the answer is remembered.
    if (link_->Reading() || workModeConfirmed_) return true;
    if (services_.prompts->Message(Phrase(kPhraseWorkModeQuestion), DialogKind::Confirmation,
                                   kButtonYes | kButtonNo) != kButtonYes)
        return false;
    workModeConfirmed_ = true;
    return true;
}

void TForm1::ApplyWorkMode(WorkModeValue mode) {
    // The configuration is rewritten only on a real change, but the pages, main screen and wizard
    // title are always updated; DeriveRunTimeTexts and RefreshPages rely on this to reshow the
    // current mode.
    const bool changed = mode != cfg_.workMode;
    if (changed) config::ApplyWorkMode(cfg_, mode);
    for (Page* page : *pages_) page->WorkModeApplied(cfg_, PageOffers{&ctx_}, changed);
    mainScreen_->ShowWorkMode(mode);
    LabelWizardTitle->setText(mainScreen_->WorkModeButton(mode)->text());
}

void TForm1::EnterWizard() {
    for (Page* p : *pages_) p->subtitle()->hide();
    ReStackSteps();
    PageControl1->setCurrentWidget(TabWizard);
    // inWizard_ is set before UpdateTemplateButtons so the load button hides inside the wizard.
    inWizard_ = true;
    UpdateTemplateButtons();
    GoToStep(kPageUsers);
    // Each visit to the wizard asks about a work mode change again.
    workModeConfirmed_ = false;
}

void TForm1::LeaveWizard() {
    PageControl1->setCurrentWidget(TabMainScreen);
    inWizard_ = false;
    UpdateTemplateButtons();
}

void TForm1::UpdateTemplateButtons() {
    // While the GPRS lock shows, the template and factory default buttons are hidden; the load
    // button also hides in the wizard.
    const bool locked = pages_->GprsLockShown();
    ButtonLoadTemplate->setVisible(!locked && !inWizard_);
    ButtonSaveTemplate->setVisible(!locked);
    mainScreen_->ButtonFactoryDefault->setVisible(!locked);
}

void TForm1::ApplyModuleKind() {
    config::ApplyModuleKind(cfg_);
    for (const WizardPageRow& row : kWizardPages) {
        Page* page = pages_->at(row.index);
        // A page not offered for this module kind loses its step button and is disabled;
        // restacking then reshows the current page.
        const bool offered = page->OfferedFor(cfg_);
        StepButton(row.index)->setVisible(offered);
        StepButton(row.index)->setEnabled(offered);
        page->setEnabled(offered);
    }
    mainScreen_->RadioAdvanced->setVisible(cfg_.kind.advanced);
    ReStackSteps();
}

// ------------------------------------------------------------------------------ languages

void TForm1::LoadLanguages() {
    // Set first, so StartupDone turns true even when the data files fail to load.
    languagesTried_ = true;
    std::optional<std::vector<TCIDDescription>> catalogue =
        LoadProgramData(services_.programFolder, *services_.prompts, services_.terminate);
    if (!catalogue) return;
    ctx_.catalogue = std::move(*catalogue);
    LanguageTable& table = Languages();

    QComboBox* list = mainScreen_->ComboBoxLanguage;
    {
        // The blocker keeps filling and selecting in the list silent; LanguageChange(false) then
        // runs once, explicitly.
        const QSignalBlocker block(list);
        list->clear();
        for (std::size_t i = 0; i < table.kalbos.size(); ++i)
            list->addItem(FromWide(LanguageTextToWide(table.kalbos[i].name, static_cast<int>(i))));
        if (!link_->Connected()) StatusPanels[0]->setText(Phrase(kPhraseNoModule));
        // The saved name is the language file's own 8-bit name.
        const std::string wanted =
            settings_.ReadSetting(settings::kSettingsSection, "Language", "English");
        list->setCurrentIndex(table.FindLanguageNoCase(wanted));
    }
    LanguageChange(false);
    // The custom SMS phrases are checked once per run, in service mode only, against the loaded
    // language table.
    if (start_.serviceMode && !customSmsChecked_) {
        customSmsChecked_ = true;
        const std::u16string report = CheckCustomCidSmsPhrases(customSms_, table);
        if (!report.empty())
            services_.prompts->Message(FromWide(report), DialogKind::Error, kButtonOk);
    }
}

void TForm1::ChooseLanguage(const QString& shownName) {
    QComboBox* list = mainScreen_->ComboBoxLanguage;
    // MatchFixedString matches the whole text, ignoring case; no match leaves the selection as it
    // is.
    const int index = list->findText(shownName, Qt::MatchFixedString);
    if (index >= 0) list->setCurrentIndex(index);
}

void TForm1::LanguageChange(bool byUser) {
    LanguageTable& table = Languages();
    const int index = mainScreen_->ComboBoxLanguage->currentIndex();
    // Reselecting the current language does nothing; the startup call always applies.
    if (byUser && index >= 0 && index == table.CurrentLanguage) return;
    std::string name;
    if (index >= 0 && static_cast<std::size_t>(index) < table.kalbos.size())
        name = table.kalbos[static_cast<std::size_t>(index)].name;
    // The caption the language gives, or the designed one when no language applies.
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    ApplyLanguageToWindows(Languages(), name, Windows());
    ApplyCidDisplayNames(ctx_.catalogue, Languages());
    ctx_.catalogueTable = Languages().TableOf(kCurrentLanguage);
    // -1 when no language name applies.
    LoadQtTranslations(name.empty() ? -1 : table.CurrentCharset);
    setWindowTitle(windowTitle() + QLatin1String(kVersionText));
    // No language applied (the saved one is not in the files): the saved name stays.
    if (!name.empty()) settings_.WriteSetting(settings::kSettingsSection, "Language", name);
    ShowModuleLabel();
    DeriveRunTimeTexts();
    mainScreen_->ShowManuals(services_.programFolder);
    Q_EMIT languageApplied();
}

void TForm1::ShowModuleLabel() {
    if (link_->Connected())
        StatusPanels[0]->setText(QString::fromLatin1(link_->ProductName().c_str()) +
                                 QStringLiteral(" SN: ") +
                                 QString::fromLatin1(link_->SerialNumber().c_str()));
    else
        StatusPanels[0]->setText(Phrase(kPhraseNoModule).isEmpty() ? QStringLiteral("No Module")
                                                                   : Phrase(kPhraseNoModule));
}

void TForm1::DeriveRunTimeTexts() {
    for (int i = 0; i < kWizardPageCount; ++i) {
        Page* page = pages_->at(i);
        // A page without a title phrase takes its step button's text as title; a page that
        // retranslates gives its title to the step button.
        if (page->titlePhrase() == 0) {
            page->title()->setText(StepButton(i)->text());
            continue;
        }
        if (page->Retranslate()) StepButton(i)->setText(page->title()->text());
    }
    mainScreen_->LanguageApplied();
    // Re-reads the wizard title from the main screen's work mode button in the new language.
    ApplyWorkMode(cfg_.workMode);
}

void TForm1::OpenManual(bool wiring) {
    const QString file = mainScreen_->ManualFile(wiring, services_.programFolder);
    // An empty name means there is no manual to open.
    if (file.isEmpty()) return;
    if (!services_.openDocument(file))
        services_.prompts->Message(
            QStringLiteral("The manual could not be opened: no program to show PDF files was "
                           "found.\nInstall a PDF viewer, or open the file yourself:\n") +
                QDir::toNativeSeparators(file),
            DialogKind::Error, kButtonOk);
}

// ------------------------------------------------------------------------------ module link

void TForm1::Connected() {
    ShowModuleLabel();
    ShowPages(true);
    // A newly connected module clears any opened template's name.
    openedFile_.clear();
    mainScreen_->ShowOpenedFile(QString());
    if (!start_.serviceMode) {
        PageControl1->setCurrentWidget(TabMainScreen);
        inWizard_ = false;
        UpdateTemplateButtons();
    }
    // The link's facts go into ctx_ before the module kind and the pages use them.
    RefreshContext();
    ApplyModuleKind();
    for (Page* page : *pages_) page->ModuleConnected(cfg_);
    // Stays false until RefreshPages shows a read of this module.
    settingsShown_ = false;
    mainScreen_->ShowModule(cfg_, pages_->GprsLockShown(), true, false);
    // The log window button is shown only for firmware 150 and later.
    ButtonShowLogWindow->setVisible(link_->FirmwareVersion() >= 150);
    logs_->ModuleConnected(true);
}

void TForm1::Disconnected() {
    // CardSourceNow then gives None until another template or module.
    templateLoaded_ = false;
    updateChecks_->ModuleDisconnected();
    openedFile_.clear();
    mainScreen_->ShowOpenedFile(QString());
    settingsShown_ = false;
    mainScreen_->ShowModule(cfg_, false, false, false);
    StatusPanels[3]->clear();
    ShowPages(start_.showPagesWithoutModule);
    ShowModuleLabel();
    for (Page* page : *pages_) page->ModuleDisconnected();
    logs_->ModuleConnected(false);
    // The logs are saved without showing the file manager.
    SaveLogs(false);
}

// The module session: the same connection sequence krd5 runs, shown with the window's password
// box and progress window.
void TForm1::BuildSession() {
    config::ModuleSession::Options options;
    // Reads land directly in cfg_.
    options.readInto = &cfg_;
    session_ = std::make_unique<config::ModuleSession>(*link_, *services_.timers, ctx_, options);
    SessionViewServices view;
    view.timers = services_.timers;
    view.prompts = services_.prompts;
    view.progress = form5_;
    view.terminate = services_.terminate;
    view.wrongPasswordText = [this] { return pages_->WrongPasswordText(); };
    sessionView_ = std::make_unique<SessionView>(*session_, *link_, view);
    session_->OnConnected = [this] { Connected(); };
    session_->OnDisconnected = [this] {
        // The session view hears of the disconnection before the window does.
        sessionView_->Disconnected();
        Disconnected();
    };
    session_->OnReadEnded = [this](bool failed) {
        ++readsWatched_;
        sessionView_->ReadEnded(failed);
        if (!failed) {
            // Only a successful read marks the next refresh as the module's own settings, so pages
            // get ModuleSettingsShown once.
            moduleSettingsRefresh_ = true;
            refreshTimer_.start();
        }
        // Done or failed, the read of a connection ends with its update check.
        updateChecks_->StartAutomaticUpdateCheck();
    };
    session_->OnUnlockEnded = [this](bool unlocked) {
        for (Page* page : *pages_) page->GprsUnlockEnded(unlocked);
    };
}

void TForm1::ReadSettings() {
    // A read 100 ms from now; without a module that answers there is nothing to read.
    if (!session_->ReadSoon(cfg_) && !link_->Reading()) form5_->CloseWindow(false);
}

void TForm1::BuildUpdateCheck() {
    // Without a given opener, the update window uses its own browser call.
    if (!services_.openWebAddress) services_.openWebAddress = TFormUpdate::OpenInBrowser;
    formUpdate_ = new TFormUpdate(this, services_.openWebAddress);
    WindowUpdateServices s;
    s.timers = services_.timers;
    s.prompts = services_.prompts;
    s.settings = &settings_;
    // No module gives no firmware version.
    s.moduleFirmware = [this]() -> std::optional<int> {
        if (!link_->Connected()) return std::nullopt;
        return link_->FirmwareVersion();
    };
    // Lets the checker see that the window is closing.
    s.closing = [this] { return closing_; };
    s.window = this;
    s.autoUpdate = start_.autoUpdate;
    updateChecks_ = MakeUpdateChecker(*formUpdate_, s);
}

void TForm1::CheckForUpdates() {
    updateChecks_->StartUpdateCheck();
}

void TForm1::RefreshPages() {
    ApplyWorkMode(cfg_.workMode);
    RefreshContext();
    const PageOffers offers{&ctx_};
    // std::exchange reads and clears the flag: later refreshes call only Show.
    const bool fromModule = std::exchange(moduleSettingsRefresh_, false);
    for (Page* page : *pages_) {
        page->Show(cfg_, offers);
        if (fromModule) page->ModuleSettingsShown(cfg_);
    }
    settingsShown_ = true;
    // The pages count as holding settings when a module is connected or a template is loaded.
    mainScreen_->ShowModule(cfg_, pages_->GprsLockShown(), link_->Connected() || templateLoaded_,
                            true);
}

void TForm1::LampTimerTimer() {
    const bool connected = link_->Connected();
    // Each lamp is lit only while a module is connected.
    const bool monitoring = connected && link_->Monitoring();
    statusBar_->ShowLamp(monitoring);
    servicePage_->ShowLamps(connected && link_->Busy(), monitoring, connected && link_->Error());
    if (!connected) LivePanel->SwitchLampsOff();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Set first, so a plan's end callback and the update checker ignore what still arrives.
    closing_ = true;
    link_->SetClosing();
    // Nothing of the window's own reacts any more either (a read's watch, the lock poll...).
    for (AppTimer* t : {&languageTimer_, &refreshTimer_, &lampTimer_}) t->stop();
    blinker_.Stop();
    session_->Stop();
    sessionView_->Stop();
    // Pages are told the module is gone before the logs unbind and the transport stops.
    for (Page* page : *pages_) page->ModuleDisconnected();
    logs_->Unbind();
    if (transport_) transport_->stop();
    form5_->CloseWindow();
    if (formUpdate_->isVisible()) formUpdate_->close();
    logs_->Window().close();
    // The link has let the module go: the run's logs are complete.
    SaveLogs(false);
    event->accept();
}

}  // namespace krd5::app
