#include "app/main_window.h"
#include "app/window_pictures.h"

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
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "app/desktop_services.h"
#include "app/hints.h"
#include "app/logs/live_log_dispatcher.h"
#include "app/logs/live_log_panel.h"
#include "app/logs/log_saver.h"
#include "app/logs/log_window.h"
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
#include "app/update_window.h"
#include "config/config_templates.h"
#include "config/link_binding.h"
#include "config/page_rules.h"
#include "lang/language.h"
#include "langqt/apply_language.h"
#include "update/update_checker.h"

namespace krd5::app {

namespace {

constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 644;
constexpr int kWheelStep = 30;

// Phrases of this window.
constexpr int kPhraseWorkModeQuestion = 80;
constexpr int kPhraseDescriptionCommunicator = 54;
constexpr int kPhraseDescriptionAdvanced = 142;
constexpr int kPhraseDescriptionMagellan = 156;
constexpr int kPhraseNoNewerVersion = 411;

// "Check for updates" without an update server; %1 is the Settings.ini that is read.
constexpr WindowText kNoUpdateServer = {
    "LabelNoUpdateServer",
    "No update server is set, so updates cannot be checked. Write the server's name as "
    "UpdateHost=NAME in the [Settings] section of %1."};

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
      blinkTimer_(
          *services.timers, 500, [this] { BlinkTimer(); }, true),
      logDecoder_(logs::LogTexts{[](int n) { return GetPhraseWide(n); },
                                 [](std::string_view s) { return LanguageTextToWide(s); }}) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle) + QLatin1String(kVersionText));
    if (!services_.openDocument) services_.openDocument = OpenDocument;

    // The custom Contact ID SMS list comes first; the pages that use it come later.
    customSms_ =
        LoadCustomCidSms(QDir(services_.programFolder).filePath("CustomCIDSMS.txt").toStdString());
    ctx_.customSms = customSms_;
    ctx_.phrases = config::PhrasesOf(Languages());
    BuildWindow();
    FitToScreen(QGuiApplication::primaryScreen()
                    ? QGuiApplication::primaryScreen()->geometry().size()
                    : QSize(1280, 1024));
    start_ = ReadStartSettings(settings_);
    BuildLogs();
    if (start_.serviceMode) {
        PageControl1->setTabVisible(PageControl1->indexOf(TabLog), true);
        PageControl1->setTabVisible(PageControl1->indexOf(TabMainScreen), true);
        PageControl1->tabBar()->show();
    }
    PageControl1->setCurrentWidget(TabMainScreen);
    form5_ = new TForm5(this, ScrollBox);

    ModuleController::Services session;
    session.timers = services_.timers;
    session.prompts = services_.prompts;
    session.progress = form5_;
    session.terminate = services_.terminate;
    session.wrongPasswordText = [this] { return gprsPage_->LabelGprsWrongPassword->text(); };
    logDispatcher_->Bind(*link_);
    controller_ = new ModuleController(*link_, cfg_, session, this);
    connect(controller_, &ModuleController::connected, this, &TForm1::Connected);
    connect(controller_, &ModuleController::disconnected, this, &TForm1::Disconnected);
    connect(controller_, &ModuleController::readEnded, this, [this](bool failed) {
        if (!failed) {
            eventLogAfterRefresh_ = true;
            refreshTimer_.start();
        }
        // Done or failed, the read of a connection ends with its update check.
        updateChecks_->StartAutomaticUpdateCheck();
    });
    BuildUpdateCheck();
    // The configuration core stores every setting report; the read-all walk steps on from each.
    config::BindReportHandlers(*link_, cfg_, ctx_);
    gsmModemPage_->BindLink();
    BindNameReports();
    alarmServerPage_->BindLink();

    ShowPages(start_.showPagesWithoutModule);
    lampTimer_.start();
    GoToStep(kPageUsers);
    languageTimer_.start();
}

TForm1::~TForm1() {
    link_->SetClosing();
    if (controller_) controller_->Stop();
    if (transport_) transport_->stop();
    qtDriver_.reset();
    driver_.reset();
}

void TForm1::AttachTransport(ModuleTransport& transport, TransportThreads threads) {
    transport_ = &transport;
    if (threads == TransportThreads::Own) {
        qtDriver_ = std::make_unique<qtlink::QtLinkDriver>(*link_, transport);
    } else {
        driver_ = std::make_unique<LinkDriver>(*link_, transport);
        driver_->Attach();
    }
    transport.start();
}

void TForm1::ShowTransportError(const QString& text) {
    StatusPanels[1]->setText(text);
    StatusPanels[1]->setToolTip(text);
    services_.prompts->Message(text, DialogKind::Error, kButtonOk);
}

QList<QWidget*> TForm1::Windows() const {
    return {const_cast<TForm1*>(this), form5_, logForm_, formUpdate_};
}

// ------------------------------------------------------------------------------ building

void TForm1::FitToScreen(const QSize& screen) {
    int width = kClientWidth;
    int height = kClientHeight;
    if (screen.height() < 700) {
        width += 20;
        height = screen.height() - 150;
    }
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
        const int notches = wheel->angleDelta().y() / 120;
        if (notches == 0) return false;
        const bool sideways = wheel->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        QScrollBar* bar =
            sideways ? ScrollBox->horizontalScrollBar() : ScrollBox->verticalScrollBar();
        bar->setValue(bar->value() - notches * kWheelStep);
        return true;
    }
    if (watched == StepPanel && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                 event->type() == QEvent::LayoutRequest)) {
        PlaceStepMarker();
        return false;
    }
    auto* radio = qobject_cast<QRadioButton*>(watched);
    if (radio && event->type() == QEvent::MouseButtonPress &&
        radio->parentWidget() == mainScreen_->GroupBoxKrdType) {
        if (radio->isChecked() || !radio->isEnabled()) return false;
        if (!WorkModeChangeAllowed()) return true;  // the click is dropped, the old mode stays
        const WorkModeValue mode = radio == mainScreen_->RadioMagellan ? WorkModeValue::Magellan
                                   : radio == mainScreen_->RadioAdvanced
                                       ? WorkModeValue::Advanced
                                       : WorkModeValue::Communicator;
        ApplyWorkMode(mode);
        usersPage_->WorkModeChanged();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ------------------------------------------------------------------------------ shell

TForm1::Screen TForm1::CurrentScreen() const {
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
    return StatusPanels[static_cast<std::size_t>(panel)]->text();
}

bool TForm1::GprsLockShown() const {
    return gprsPage_->LockShown();
}

int TForm1::ReadsWatched() const {
    return controller_->ReadsWatched();
}

QPushButton* TForm1::StepButton(int page) const {
    if (page < 0 || page >= kWizardPageCount) return nullptr;
    return fstep[static_cast<std::size_t>(kStepButtonOfPage[static_cast<std::size_t>(page)])];
}

void TForm1::ShowPages(bool show) {
    PageControl1->setVisible(show);
    ImageBackground->setVisible(!show);
    LabelPleaseConnect->setVisible(!show);
    ButtonLoadTemplate->raise();
}

void TForm1::GoToStep(int page) {
    if (!StepButton(page)) return;
    Wizard1->setCurrentIndex(page);
    for (int i = 0; i < kWizardPageCount; ++i) {
        QPushButton* b = StepButton(i);
        if (b->property("current").toBool() == (i == page)) continue;
        b->setProperty("current", i == page);
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
    PlaceStepMarker();
}

void TForm1::PlaceStepMarker() {
    QPushButton* button = StepButton(CurrentWizardPage());
    if (!button || !StepMarker) return;
    const QRect r = button->geometry().translated(StepPanel->pos());
    StepMarker->move(r.right() + 2, r.top());
    StepMarker->setVisible(button->isVisibleTo(StepPanel));
}

void TForm1::StepClick(int page) {
    // The pages store every edit into the configuration as it is made (the focused user's
    // notifications too), so only the Summary needs building here.
    if (page == kPageSummary && CurrentWizardPage() != kPageSummary) summaryPage_->Rebuild();
    GoToStep(page);
    ReStackSteps();
}

void TForm1::ReStackSteps() {
    StepPanel->layout()->activate();
    GoToStep(CurrentWizardPage() < 0 ? 0 : CurrentWizardPage());
}

void TForm1::Blink(const QList<QWidget*>& controls, const QList<QTreeWidgetItem*>& rows) {
    blinking_.clear();
    for (QWidget* w : controls) blinking_ << w;
    blinkingRows_ = rows;
    blinkCount_ = 0;
    blinkTimer_.start();
}

void TForm1::BlinkTimer() {
    ++blinkCount_;
    for (const QPointer<QWidget>& w : blinking_) {
        if (!w) continue;
        QFont f = w->font();
        f.setBold(!f.bold());
        w->setFont(f);
    }
    for (QTreeWidgetItem* row : blinkingRows_) {
        const QSignalBlocker block(row->treeWidget());  // a font is no edit of the row
        QFont f = row->font(0);
        f.setBold(!f.bold());
        row->setFont(0, f);
    }
    if (blinkCount_ >= 6) {
        blinkTimer_.stop();
        blinking_.clear();
        blinkingRows_.clear();
    }
}

bool TForm1::WorkModeChangeAllowed() {
    if (link_->Reading() || workModeConfirmed_) return true;
    if (services_.prompts->Message(Phrase(kPhraseWorkModeQuestion), DialogKind::Confirmation,
                                   kButtonYes | kButtonNo) != kButtonYes)
        return false;
    workModeConfirmed_ = true;
    return true;
}

void TForm1::ApplyWorkMode(WorkModeValue mode) {
    if (mode != cfg_.workMode) {
        config::ApplyWorkMode(cfg_, mode);
        // Inputs 5 and 6 come and go with the mode; the output rules run again at once.
        for (int page : {kPageInputs, kPageOutputs})
            pages[static_cast<std::size_t>(page)]->Show(cfg_, PageOffers{&ctx_});
    }
    const int phrase = mode == WorkModeValue::Magellan   ? kPhraseDescriptionMagellan
                       : mode == WorkModeValue::Advanced ? kPhraseDescriptionAdvanced
                                                         : kPhraseDescriptionCommunicator;
    QString description = Phrase(phrase);
    description.replace(QLatin1Char('\\'), QLatin1Char('\n'));
    mainScreen_->ShowWorkMode(mode, description);
    usersPage_->ShowWorkMode(mode);
    LabelWizardTitle->setText(mainScreen_->WorkModeButton(mode)->text());
}

void TForm1::EnterWizard() {
    for (Page* p : pages) p->subtitle()->hide();
    ReStackSteps();
    PageControl1->setCurrentWidget(TabWizard);
    inWizard_ = true;
    UpdateTemplateButtons();
    GoToStep(kPageUsers);
    workModeConfirmed_ = false;
}

void TForm1::LeaveWizard() {
    PageControl1->setCurrentWidget(TabMainScreen);
    inWizard_ = false;
    UpdateTemplateButtons();
}

void TForm1::UpdateTemplateButtons() {
    const bool locked = gprsPage_->LockShown();
    ButtonLoadTemplate->setVisible(!locked && !inWizard_);
    ButtonSaveTemplate->setVisible(!locked);
    mainScreen_->ButtonFactoryDefault->setVisible(!locked);
}

void TForm1::ApplyModuleKind() {
    config::ApplyModuleKind(cfg_);
    const bool basic = cfg_.kind.basic;
    for (int page : {kPageOutputs, kPageOutputsControl}) {
        StepButton(page)->setVisible(!basic);
        StepButton(page)->setEnabled(!basic);
        pages[static_cast<std::size_t>(page)]->setEnabled(!basic);
    }
    mainScreen_->RadioAdvanced->setVisible(cfg_.kind.advanced);
    ReStackSteps();
}

// ------------------------------------------------------------------------------ languages

void TForm1::LoadLanguages() {
    languagesTried_ = true;
    LanguageTable& table = Languages();
    const std::filesystem::path comps =
        QDir(services_.programFolder).filePath("comps.txt").toStdString();
    // A data file the program cannot start without: the box, and the same text on standard
    // error for whoever started the program from a terminal or a script.
    const auto dataFileError = [this](const QString& text) {
        std::fprintf(stderr, "KRD5Loader: %s\n", qPrintable(text));
        services_.prompts->Message(text, DialogKind::Error, kButtonOk);
    };
    const LanguageFileResult loaded = LoadLanguageFile(comps, table.kalbos);
    if (!loaded.ok) {
        dataFileError(QString::fromLatin1(loaded.error.c_str()));
        return;
    }
    const CidCatalogue catalogue = LoadCidDescriptions(
        QDir(services_.programFolder).filePath("CID_Descriptions.txt").toStdString());
    if (!catalogue.fileRead) {
        dataFileError(Phrase(kPhraseCidFileMissing));
        services_.terminate(1);
        return;
    }
    for (std::size_t i = 0; i < catalogue.badKeyLines.size(); ++i)
        dataFileError(Phrase(kPhraseCidBadKey));
    if (!catalogue.badKeyLines.empty()) {
        services_.terminate(1);
        return;
    }
    ctx_.catalogue = catalogue.entries;

    QComboBox* list = mainScreen_->ComboBoxLanguage;
    {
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
    if (start_.serviceMode && !customSmsChecked_) {
        customSmsChecked_ = true;
        const std::u16string report = CheckCustomCidSmsPhrases(customSms_, table);
        if (!report.empty())
            services_.prompts->Message(FromWide(report), DialogKind::Error, kButtonOk);
    }
}

void TForm1::ChooseLanguage(const QString& shownName) {
    QComboBox* list = mainScreen_->ComboBoxLanguage;
    const int index = list->findText(shownName, Qt::MatchFixedString);
    if (index >= 0) list->setCurrentIndex(index);
}

void TForm1::LanguageChange(bool byUser) {
    LanguageTable& table = Languages();
    const int index = mainScreen_->ComboBoxLanguage->currentIndex();
    if (byUser && index >= 0 && index == table.CurrentLanguage) return;
    std::string name;
    if (index >= 0 && static_cast<std::size_t>(index) < table.kalbos.size())
        name = table.kalbos[static_cast<std::size_t>(index)].name;
    // The caption the language gives, or the designed one when no language applies.
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    ApplyLanguageToWindows(Languages(), name, Windows());
    ApplyCidDisplayNames(ctx_.catalogue, Languages());
    ctx_.catalogueTable = Languages().TableOf(kCurrentLanguage);
    LoadQtTranslations(name.empty() ? -1 : table.CurrentCharset);
    setWindowTitle(windowTitle() + QLatin1String(kVersionText));
    // No language applied (the saved one is not in the files): the saved name stays.
    if (!name.empty()) settings_.WriteSetting(settings::kSettingsSection, "Language", name);
    ShowModuleLabel();
    DeriveRunTimeTexts();
    UpdateManualButtons();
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
        Page* page = pages[static_cast<std::size_t>(i)];
        if (page->titlePhrase() == 0) {
            page->title()->setText(StepButton(i)->text());
            continue;
        }
        if (page->Retranslate()) StepButton(i)->setText(page->title()->text());
    }
    mainScreen_->LanguageApplied();
    ApplyWorkMode(cfg_.workMode);
}

void TForm1::UpdateManualButtons() {
    const Manuals m =
        FindManuals(services_.programFolder, mainScreen_->ComboBoxLanguage->currentText());
    mainScreen_->LabelManual->setVisible(m.any());
    mainScreen_->ButtonWiringManual->setVisible(!m.wiringManual.isEmpty());
    mainScreen_->ButtonUserManual->setVisible(!m.userManual.isEmpty());
}

void TForm1::OpenManual(bool wiring) {
    const Manuals m =
        FindManuals(services_.programFolder, mainScreen_->ComboBoxLanguage->currentText());
    const QString file = wiring ? m.wiringManual : m.userManual;
    if (file.isEmpty()) {
        UpdateManualButtons();  // it went away since the buttons were set
        return;
    }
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
    openedFile_.clear();
    mainScreen_->ShowOpenedFile(QString());
    if (!start_.serviceMode) {
        PageControl1->setCurrentWidget(TabMainScreen);
        inWizard_ = false;
        UpdateTemplateButtons();
    }
    RefreshContext();
    ApplyModuleKind();
    phrasesPage_->ShowFirmware(cfg_);
    usersPage_->ApplyModuleFacts(cfg_);
    gprsPage_->ApplyModuleFacts(cfg_);
    settingsShown_ = false;
    mainScreen_->ShowModule(cfg_, gprsPage_->LockShown(), true, false);
    gprsPage_->CheckLockSoon();
    gsmModemPage_->ApplyFirmware(cfg_);
    alarmServerPage_->ModuleConnected(cfg_);
    ButtonShowLogWindow->setVisible(link_->FirmwareVersion() >= 150);
    logForm_->SetModuleConnected(true);
}

void TForm1::Disconnected() {
    templateLoaded_ = false;
    updateChecks_->ModuleDisconnected();
    openedFile_.clear();
    mainScreen_->ShowOpenedFile(QString());
    settingsShown_ = false;
    mainScreen_->ShowModule(cfg_, false, false, false);
    StatusPanels[3]->clear();
    ShowPages(start_.showPagesWithoutModule);
    ShowModuleLabel();
    gprsPage_->StopLockPoll();
    gsmModemPage_->StopRefresh();
    advancedPage_->StopEventLogRequest();
    logForm_->SetModuleConnected(false);
    SaveLogs(false);
}

void TForm1::ReadSettings() {
    controller_->ReadSettings();
}

void TForm1::BuildUpdateCheck() {
    if (!services_.openWebAddress) services_.openWebAddress = TFormUpdate::OpenInBrowser;
    formUpdate_ = new TFormUpdate(this, services_.openWebAddress);
    update::UpdateCheckerServices s;
    s.timers = services_.timers;
    s.options = [this] {
        update::CheckOptions o;
        o.hosts = update::ReadUpdateHosts([this](const QString& key, const QString& def) {
            return settings_.ReadSetting(kSettingsSection, key, def);
        });
        return o;
    };
    s.moduleFirmware = [this]() -> std::optional<int> {
        if (!link_->Connected()) return std::nullopt;
        return link_->FirmwareVersion();
    };
    s.ownVersionText = kVersionText;
    s.showUpdates = [this](const update::UpdateSections& sections) {
        if (closing_) return;
        formUpdate_->Prepare(sections, updateChecks_->AutoUpdate());
        formUpdate_->ShowCentred();
    };
    s.showNoUpdate = [this] {
        if (closing_) return;
        services_.prompts->Message(Phrase(kPhraseNoNewerVersion), DialogKind::Information,
                                   kButtonOk);
    };
    s.showNoUpdateHost = [this] {
        if (closing_) return;
        services_.prompts->Message(
            TextOf(kNoUpdateServer).arg(QDir::toNativeSeparators(settings_.WritePath())),
            DialogKind::Information, kButtonOk);
    };
    AddHiddenTextLabels(this, {&kNoUpdateServer});
    updateChecks_ = std::make_unique<update::UpdateChecker>(s, start_.autoUpdate);
    // The choice is kept for the run and written at once.
    formUpdate_->closed = [this](bool autoUpdate) {
        updateChecks_->SetAutoUpdate(autoUpdate);
        settings_.WriteSetting(kSettingsSection, QStringLiteral("AutoUpdate"),
                               autoUpdate ? QStringLiteral("1") : QStringLiteral("0"));
    };
}

void TForm1::BindNameReports() {
    // The lists of names repaint when the last item name of a read has been stored; the voice
    // language is shown as it arrives.
    TDuomenysArriveEvent storeName = link_->OnItemName;
    link_->OnItemName = [this, storeName](TKRD2& sender, const tduomenys& payload) {
        if (storeName) storeName(sender, payload);
        if (!config::IsLastItemName(payload)) return;
        phrasesPage_->RepaintNames();
        zoneVoicePage_->RefreshNames();
    };
    TStringArriveEvent storeVoiceLanguage = link_->OnVoiceLanguageName;
    link_->OnVoiceLanguageName = [this, storeVoiceLanguage](TKRD2& sender,
                                                            const std::string& text) {
        if (storeVoiceLanguage) storeVoiceLanguage(sender, text);
        zoneVoicePage_->ShowVoiceLanguage(cfg_.voiceLanguageName);
    };
}

void TForm1::CheckForUpdates() {
    updateChecks_->StartUpdateCheck();
}

void TForm1::RefreshPages() {
    ApplyWorkMode(cfg_.workMode);
    RefreshContext();
    const PageOffers offers{&ctx_};
    for (Page* page : pages) page->Show(cfg_, offers);
    if (std::exchange(eventLogAfterRefresh_, false))
        advancedPage_->RequestEventLogAfterRefresh(cfg_);
    settingsShown_ = true;
    mainScreen_->ShowModule(cfg_, gprsPage_->LockShown(), link_->Connected() || templateLoaded_,
                            true);
}

void TForm1::LampTimerTimer() {
    const bool connected = link_->Connected();
    const bool monitoring = connected && link_->Monitoring();
    if (monitoring != statusLampOn_) {
        statusLampOn_ = monitoring;
        StatusLed->setPixmap(Lamp(monitoring, QColor(0, 220, 0)));
    }
    servicePage_->ShowLamps(connected && link_->Busy(), monitoring, connected && link_->Error());
    if (!connected) {
        LivePanel->SwitchLampsOff();
        gsmModemPage_->SwitchLampsOff();
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    closing_ = true;
    link_->SetClosing();
    // Nothing of the window's own reacts any more either (a read's watch, the lock poll...).
    for (AppTimer* t : {&languageTimer_, &refreshTimer_, &lampTimer_, &blinkTimer_}) t->stop();
    controller_->Stop();
    gprsPage_->StopLockPoll();
    gsmModemPage_->StopRefresh();
    advancedPage_->StopEventLogRequest();
    logDispatcher_->Unbind(*link_);
    if (transport_) transport_->stop();
    form5_->CloseWindow();
    if (formUpdate_->isVisible()) formUpdate_->close();
    logForm_->close();
    // The link has let the module go: the run's logs are complete.
    SaveLogs(false);
    event->accept();
}

}  // namespace krd5::app
