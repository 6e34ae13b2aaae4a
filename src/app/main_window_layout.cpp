#include "app/logs/live_log_dispatcher.h"
#include "app/logs/live_log_panel.h"
#include "app/logs/log_saver.h"
#include "app/logs/log_window.h"
#include "app/main_window.h"
#include "app/window_pictures.h"
#include "link/secrets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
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
#include <QTreeWidget>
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
#include "app/pages/module_text_edit.h"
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
#include "config/notification_tree.h"
#include "lang/language.h"
#include "langqt/apply_language.h"

namespace krd5::app {

// How the window is laid out: its screens, the wizard's step column and the status bar.

namespace {

constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 644;
constexpr int kStatusBarHeight = 22;
constexpr int kPageAreaHeight = kClientHeight - kStatusBarHeight;
constexpr int kStepHeight = 34;
constexpr int kStepPanelWidth = 230;
constexpr int kMarkerWidth = 16;

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(30);
    return b;
}
}  // namespace

void TForm1::BuildWindow() {
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // The content grows with the window and keeps its designed size as its minimum; smaller
    // windows scroll.
    ScrollBox->setWidgetResizable(true);
    ScrollBox->viewport()->installEventFilter(this);
    setCentralWidget(ScrollBox);

    ClientArea = new QWidget;
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setMinimumSize(kClientWidth, kPageAreaHeight);
    ScrollBox->setWidget(ClientArea);
    auto* grid = new QGridLayout(ClientArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    ImageBackground = new QLabel(ClientArea);
    ImageBackground->setObjectName(QStringLiteral("ImageBackground"));
    ImageBackground->setPixmap(BackgroundPicture(QSize(kClientWidth, kPageAreaHeight)));
    ImageBackground->setScaledContents(true);
    ImageBackground->setMinimumSize(1, 1);
    grid->addWidget(ImageBackground, 0, 0, 2, 1);
    LabelPleaseConnect = new QLabel(QStringLiteral("Please connect KRD module..."), ClientArea);
    LabelPleaseConnect->setObjectName(QStringLiteral("LabelPleaseConnect"));
    LabelPleaseConnect->setAlignment(Qt::AlignCenter);
    {
        QFont f = LabelPleaseConnect->font();
        f.setPointSize(20);
        f.setBold(true);
        LabelPleaseConnect->setFont(f);
        LabelPleaseConnect->setStyleSheet(
            QStringLiteral("color: white; background: transparent; padding-top: 180px;"));
    }
    grid->addWidget(LabelPleaseConnect, 0, 0, 2, 1);
    AddRefusalTextCarriers(this);
    AddActionTexts(this);

    PageControl1 = new QTabWidget(ClientArea);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    auto addPage = [this](QWidget* page, const char* name, const QString& caption) {
        page->setObjectName(QLatin1String(name));
        PageControl1->addTab(page, caption);
        return page;
    };
    servicePage_ = new ServicePage;
    TabLog = addPage(servicePage_, "TabLog", QStringLiteral("Log"));
    TabReporting = addPage(new QWidget, "TabReporting", QStringLiteral("Reporting"));
    TabInputsOutputs = addPage(new QWidget, "TabInputsOutputs", QStringLiteral("Inputs / Outputs"));
    TabNames = addPage(new QWidget, "TabNames", QStringLiteral("Names"));
    TabMainScreen = addPage(new QWidget, "TabMainScreen", QStringLiteral("Main Screen"));
    TabWizard = addPage(new QWidget, "TabWizard", QStringLiteral("Wizard"));
    Like_komponentai = addPage(new QWidget, "Like_komponentai", QStringLiteral("Like_komponentai"));
    for (int i = 0; i < PageControl1->count(); ++i) PageControl1->setTabVisible(i, false);
    PageControl1->tabBar()->hide();
    grid->addWidget(PageControl1, 0, 0);

    mainScreen_ = new MainScreen(TabMainScreen);
    auto* mainLayout = new QVBoxLayout(TabMainScreen);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(mainScreen_);
    ConnectMainScreen();
    BuildWizard();
    BuildStatusBar();

    // "Load Template" sits below the pages, on the left.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(20, 4, 20, 8);
    ButtonLoadTemplate = Button(ClientArea, "ButtonLoadTemplate", QStringLiteral("Load Template"));
    ButtonLoadTemplate->setMinimumWidth(170);
    bottom->addWidget(ButtonLoadTemplate);
    bottom->addStretch(1);
    grid->addLayout(bottom, 1, 0);
    grid->setRowStretch(0, 1);
    connect(ButtonLoadTemplate, &QPushButton::clicked, this, &TForm1::LoadTemplate);
    for (QWidget* w : findChildren<QWidget*>()) w->setToolTipDuration(kHintDurationMs);
    PageControl1->setCurrentWidget(TabMainScreen);
}

void TForm1::ConnectMainScreen() {
    MainScreen* m = mainScreen_;
    for (QRadioButton* r :
         {m->RadioAlarmSystem, m->RadioCommunicator, m->RadioAdvanced, m->RadioMagellan})
        r->installEventFilter(this);
    connect(m->ComboBoxLanguage, &QComboBox::currentIndexChanged, this,
            [this] { LanguageChange(true); });
    connect(m->ButtonWiringManual, &QPushButton::clicked, this, [this] { OpenManual(true); });
    connect(m->ButtonUserManual, &QPushButton::clicked, this, [this] { OpenManual(false); });
    connect(m->ButtonManualConfiguration, &QPushButton::clicked, this, &TForm1::EnterWizard);
    connect(m->ButtonConfigurationWizard, &QPushButton::clicked, this, &TForm1::EnterWizard);
    connect(m->ButtonFactoryDefault, &QPushButton::clicked, this, &TForm1::FactoryDefault);
    connect(m->ButtonCheckUpdates, &QPushButton::clicked, this, &TForm1::CheckForUpdates);
    ServicePage* s = servicePage_;
    connect(s->ButtonReadSettings, &QPushButton::clicked, this, &TForm1::ReadSettings);
    connect(s->ButtonCompsOk, &QPushButton::clicked, this, &TForm1::CompsOk);
    connect(s->ButtonAddPhrase, &QPushButton::clicked, this, &TForm1::AddPhrase);
    ButtonShowLogWindow2 = new QPushButton(QStringLiteral("Show log window"), s);
    ButtonShowLogWindow2->setObjectName(QStringLiteral("ButtonShowLogWindow2"));
    connect(ButtonShowLogWindow2, &QPushButton::clicked, this, &TForm1::ShowLogWindow);
    LiveLogPanelServices live;
    live.showLogForm = [this] { ShowLogWindow(); };
    live.saveLogs = [this] { SaveLogs(true); };
    live.getEventLog = [this] {
        constexpr std::uint8_t kWholeLog = 2;
        link_->RequestEventLog(kWholeLog);
        link_->EndOfExchange();
    };
    live.chooseKeybusFile = [this] {
        return services_.prompts->SaveFileName(QStringLiteral("Save"), QString(),
                                               QStringLiteral("Text files (*.txt)|*.txt"),
                                               QString());
    };
    LivePanel = new LiveLogPanel(live, s);
    s->AddLiveLogs(ButtonShowLogWindow2, LivePanel);
}

void TForm1::BuildWizard() {
    auto* row = new QHBoxLayout(TabWizard);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(0);
    // The step panel with the buttons below it; the marker sits in the column's right margin.
    auto* column = new QWidget(TabWizard);
    column->setObjectName(QStringLiteral("StepColumn"));
    auto* steps = new QVBoxLayout(column);
    steps->setContentsMargins(0, 0, kMarkerWidth + 8, 0);
    steps->setSpacing(3);
    StepPanel = new QWidget(column);
    StepPanel->setObjectName(QStringLiteral("StepPanel"));
    StepPanel->setFixedWidth(kStepPanelWidth);
    StepPanel->setAutoFillBackground(true);
    StepPanel->installEventFilter(this);
    {
        QPalette p = StepPanel->palette();
        p.setColor(QPalette::Window, QColor(70, 70, 70));
        StepPanel->setPalette(p);
    }
    auto* stack = new QVBoxLayout(StepPanel);
    stack->setContentsMargins(4, 6, 4, 4);
    stack->setSpacing(1);  // visible steps 1 pixel apart; hidden ones leave no gap
    LabelWizardTitle = new QLabel(QStringLiteral("Communicator"), StepPanel);
    LabelWizardTitle->setObjectName(QStringLiteral("LabelWizardTitle"));
    LabelWizardTitle->setAlignment(Qt::AlignCenter);
    LabelWizardTitle->setWordWrap(true);
    LabelWizardTitle->setMinimumHeight(28);
    LabelWizardTitle->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    stack->addWidget(LabelWizardTitle);
    stack->addSpacing(5);
    const QString panel =
        QStringLiteral("rgb(%1, %2, %3)").arg(kPanelRgb[0]).arg(kPanelRgb[1]).arg(kPanelRgb[2]);
    const QString stepStyle =
        QStringLiteral(
            "QPushButton { background: %1; color: white; text-align: left; padding-left: 10px;"
            " border: none; }"
            "QPushButton:hover { background: rgb(190, 88, 0); }"
            "QPushButton:focus { border: 2px solid rgb(255, 226, 120); padding-left: 8px; }"
            "QPushButton[current=\"true\"] { font-weight: bold; background: rgb(110, 45, 0); }"
            "QPushButton:disabled { background: rgb(120, 100, 90); color: rgb(235, 235, 235); }")
            .arg(panel);
    std::array<QPushButton*, kWizardPageCount> inPageOrder{};
    for (int i = 0; i < kWizardPageCount; ++i) {
        const int number = kStepButtonOfPage[static_cast<std::size_t>(i)];
        auto* b = new QPushButton(StepPanel);
        b->setObjectName(QStringLiteral("fstep%1").arg(number));
        b->setProperty("Tag", i);
        b->setFlat(true);
        b->setFixedHeight(kStepHeight);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(stepStyle);
        connect(b, &QPushButton::clicked, this, [this, i] { StepClick(i); });
        fstep[static_cast<std::size_t>(number)] = b;
        inPageOrder[static_cast<std::size_t>(i)] = b;
    }
    for (QPushButton* b : inPageOrder) stack->addWidget(b);
    steps->addWidget(StepPanel);
    StepMarker = new QLabel(QString::fromUtf8("\u25C0"), column);
    StepMarker->setObjectName(QStringLiteral("StepMarker"));
    StepMarker->setAlignment(Qt::AlignCenter);
    StepMarker->resize(kMarkerWidth, kStepHeight);
    StepMarker->setStyleSheet(QStringLiteral("color: %1; font-size: 14pt;").arg(panel));

    // "Send data to Module" and "Save New Template" 10 pixels below the steps; a hidden one
    // leaves no hole.
    steps->addSpacing(4);
    ButtonSendData = Button(column, "ButtonSendData", QStringLiteral("Send data to Module"));
    ButtonSaveTemplate = Button(column, "ButtonSaveTemplate", QStringLiteral("Save New Template"));
    ButtonCancel2 = Button(column, "ButtonCancel2", QStringLiteral("Cancel"));
    ButtonShowLogWindow = Button(column, "ButtonShowLogWindow", QStringLiteral("Show log window"));
    ButtonShowLogWindow->hide();
    connect(ButtonShowLogWindow, &QPushButton::clicked, this, &TForm1::ShowLogWindow);
    for (QPushButton* b :
         {ButtonSendData, ButtonSaveTemplate, ButtonCancel2, ButtonShowLogWindow}) {
        b->setFixedWidth(kStepPanelWidth);
        b->setMinimumHeight(28);
        steps->addWidget(b);
    }
    steps->addStretch(1);
    connect(ButtonCancel2, &QPushButton::clicked, this, &TForm1::LeaveWizard);
    connect(ButtonSendData, &QPushButton::clicked, this, &TForm1::SendAllSettings);
    connect(ButtonSaveTemplate, &QPushButton::clicked, this, &TForm1::SaveTemplate);
    row->addWidget(column);

    Wizard1 = new QStackedWidget(TabWizard);
    Wizard1->setObjectName(QStringLiteral("Wizard1"));
    Wizard1->setFrameShape(QFrame::StyledPanel);
    row->addWidget(Wizard1, 1);
    gprsPage_ = new GprsPage(*link_, *services_.timers);
    GsmModemPageServices gsm;
    gsm.link = link_.get();
    gsm.timers = services_.timers;
    gsm.prompts = services_.prompts;
    gsm.showProgress = [this](const QString& caption) { form5_->ShowBusy(caption); };
    gsm.closeProgress = [this] { form5_->CloseWindow(); };
    gsmModemPage_ = new GsmModemPage(gsm);
    AlarmServerPageServices alarm;
    alarm.link = link_.get();
    alarm.runPlan = [this](const config::WritePlan& plan) {
        config::ExecutePlan(*link_, plan, config::PausePolicy::Fixed);
    };
    alarm.blink = [this](const QList<QWidget*>& controls) { Blink(controls); };
    alarmServerPage_ = new AlarmServerPage(alarm);
    advancedPage_ = new AdvancedPage(link_.get(), services_.timers);
    phrasesPage_ = new PhrasesPage;
    zoneVoicePage_ = new ZoneVoicePage(services_.programFolder);
    usersPage_ = new UsersPage(services_.prompts);
    securityPage_ = new SecurityPage;
    usersPage_->runPlan = [this](const config::WritePlan& plan) { RunPlan(plan); };
    usersPage_->reading = [this] { return link_->Reading(); };
    summaryPage_ = new SummaryPage;
    summaryPage_->SetPrompts(services_.prompts);
    pages = {usersPage_,     gprsPage_,     new InputsPage, new OutputsPage, new OutputsControlPage,
             securityPage_,  gsmModemPage_, advancedPage_,  phrasesPage_,    alarmServerPage_,
             zoneVoicePage_, summaryPage_};
    for (int i = 0; i < kWizardPageCount; ++i) {
        Page* page = pages[static_cast<std::size_t>(i)];
        page->Attach(&cfg_);
        Wizard1->addWidget(page);
        StepButton(i)->setText(page->title()->text());
    }
    // The zone voice list shows the zone names the Phrases page edits.
    connect(phrasesPage_, &PhrasesPage::namesChanged, zoneVoicePage_, &ZoneVoicePage::RefreshNames);
    connect(phrasesPage_, &PhrasesPage::zoneVoiceReset, this,
            [this] { zoneVoicePage_->Show(cfg_, PageOffers{&ctx_}); });
    connect(zoneVoicePage_, &ZoneVoicePage::voiceLanguageShown, this,
            [this](const QString& text) { StatusPanels[1]->setText(text); });
    gprsPage_->SetApnList(LoadApnList(
        QDir(services_.programFolder).filePath(QStringLiteral("APN.txt")).toStdString(), 0));
    connect(usersPage_, &UsersPage::notificationsChanged, gprsPage_,
            &GprsPage::ShowSmsBackupNumbers);
    connect(gprsPage_, &GprsPage::manageSmsBackup, this, [this] { StepClick(kPageUsers); });
    connect(gprsPage_, &GprsPage::lockShownChanged, securityPage_, &SecurityPage::ShowLocked);
    connect(gprsPage_, &GprsPage::lockShownChanged, this, [this] {
        UpdateTemplateButtons();
        mainScreen_->ShowModule(cfg_, gprsPage_->LockShown(), link_->Connected() || templateLoaded_,
                                settingsShown_);
    });
    auto* inputsPage = static_cast<InputsPage*>(pages[kPageInputs]);
    inputsPage->SetPrompts(services_.prompts);
    // The red "!" of an SMS input: the users page and its "Alarm SMS" choice, blinking.
    connect(inputsPage, &InputsPage::alarmSmsWanted, this, [this] {
        StepClick(kPageUsers);
        if (QTreeWidgetItem* row = usersPage_->NotificationRow(config::notify::kAlarmSms)) {
            usersPage_->VSTNOT->scrollToItem(row);
            Blink({}, {row});
        }
    });
    auto* outputsPage = static_cast<OutputsPage*>(pages[kPageOutputs]);
    outputsPage->SetPrompts(services_.prompts);
    outputsPage->SetReadingCheck([this] { return link_->Reading(); });
    ReStackSteps();
}

void TForm1::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(kStatusBarHeight);
    const int widths[4] = {220, 230, 40, 50};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        panel->setFixedWidth(widths[i]);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panel);
        StatusPanels[static_cast<std::size_t>(i)] = panel;
    }
    StatusPanels[0]->setText(QStringLiteral("No Module"));
    StatusLed = new QLabel(bar);
    StatusLed->setObjectName(QStringLiteral("StatusLed"));
    StatusLed->setFixedSize(18, 18);
    StatusLed->setPixmap(Lamp(false, QColor(0, 220, 0)));
    bar->addWidget(StatusLed);
}

void TForm1::BuildLogs() {
    const std::filesystem::path folder =
        services_.logFolder.isEmpty() ? logs::DefaultLogFolder()
                                      : std::filesystem::path(services_.logFolder.toStdString());
    logSaver_ =
        std::make_unique<LogSaver>(liveLogs_, folder, Secrets().logPassPhrase,
                                   [](const QString& path) { return ShowInExplorer(path); });
    logDispatcher_ =
        new LiveLogDispatcher(liveLogs_, logDecoder_, *logSaver_, start_.fullLog, this);
    LogWindowServices s;
    s.fullLog = start_.fullLog;
    s.decoder = &logDecoder_;
    s.passPhrase = Secrets().logPassPhrase;
    s.chooseLogFiles = [this] {
        const QString from = QString::fromStdString(logSaver_->Folder().string());
        if (services_.chooseLogFiles) return services_.chooseLogFiles(from);
        return QFileDialog::getOpenFileNames(logForm_, QStringLiteral("Open log file"), from,
                                             QStringLiteral("Log files (*.gsl);;All files (*)"));
    };
    s.saveLogs = [this] { SaveLogs(true); };
    s.tell = [this](const QString& text) {
        services_.prompts->Message(text, DialogKind::Error, kButtonOk);
    };
    logForm_ = new TLogF(s, this);
    connect(logDispatcher_, &LiveLogDispatcher::recordDecoded, logForm_, &TLogF::AddRecord);
    // The alarm-server box bears the service's name, as the alarm server's step does.
    const auto nameAlarmServerBox = [this] {
        logForm_->SetAlarmServerCaption(StepButton(kPageAlarmServer)->text());
    };
    nameAlarmServerBox();
    connect(this, &TForm1::languageApplied, logForm_, nameAlarmServerBox);
    connect(logDispatcher_, &LiveLogDispatcher::statusArrived, LivePanel,
            &LiveLogPanel::ShowStatus);
    connect(logDispatcher_, &LiveLogDispatcher::statusArrived, gsmModemPage_,
            &GsmModemPage::ShowStatus);
    connect(logDispatcher_, &LiveLogDispatcher::gprsLineAdded, LivePanel,
            [this](const QString& line) {
                LivePanel->GprsLineAdded(
                    line, start_.serviceMode && PageControl1->currentWidget() == TabLog);
            });
    connect(logDispatcher_, &LiveLogDispatcher::gprsLogSaved, LivePanel,
            &LiveLogPanel::ClearGprsBox);
    logDispatcher_->putRegisters = [this] { return LivePanel->PutRegisters(); };
}

}  // namespace krd5::app
