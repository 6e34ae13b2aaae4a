/*
 * Builds the main window's widgets: a scroll area holds a grid whose cell (0,0) stacks a
 * background picture, the waiting text and a tab widget with hidden tabs, and whose second row
 * holds the "Load Template" button. BuildWindow creates the service page and the main screen,
 * calls ConnectMainScreen to wire their buttons, then BuildWizard to build the step column, the
 * wizard stack and its pages, and finally adds the status bar. BuildLogs runs separately and must
 * come after BuildWindow, because it dereferences servicePage_ and pages_. Pages switch only
 * through setCurrentWidget, and only the current page is allowed to size the page area.
 */
#include "app/main_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/hints.h"
#include "app/logs/live_log_panel.h"
#include "app/main_screen.h"
#include "app/named_widget.h"
#include "app/pages/module_text_edit.h"
#include "app/progress_window.h"
#include "app/prompts.h"
#include "app/service_page.h"
#include "app/window_pictures.h"

namespace krd5::app {

// How the window is laid out: its screens, the wizard's step column and the status bar.

namespace {

// The designed client size; the page area is the client height minus the status bar, 644 - 22 =
// 622 pixels.
constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 644;
constexpr int kStatusBarHeight = 22;
constexpr int kPageAreaHeight = kClientHeight - kStatusBarHeight;

// Every push button made here gets a 30-pixel minimum height.
QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* b = Named<QPushButton>(parent, name, text);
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
    // The window's own event filter receives the scroll area's viewport events.
    ScrollBox->viewport()->installEventFilter(this);
    setCentralWidget(ScrollBox);

    ClientArea = new QWidget;
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    // A minimum of 1000 x 622 means that a smaller window scrolls rather than squeezing the pages.
    ClientArea->setMinimumSize(kClientWidth, kPageAreaHeight);
    ScrollBox->setWidget(ClientArea);
    auto* grid = new QGridLayout(ClientArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    ImageBackground = new QLabel(ClientArea);
    ImageBackground->setObjectName(QStringLiteral("ImageBackground"));
    // The picture is drawn at the page area's designed size and then stretched with the label,
    // because the contents are scaled.
    ImageBackground->setPixmap(BackgroundPicture(QSize(kClientWidth, kPageAreaHeight)));
    ImageBackground->setScaledContents(true);
    // A 1 x 1 minimum keeps the pixmap's own size from holding the grid open.
    ImageBackground->setMinimumSize(1, 1);
    // The background spans both grid rows, so it lies behind the pages and behind the bottom
    // button row.
    grid->addWidget(ImageBackground, 0, 0, 2, 1);
    LabelPleaseConnect = WaitingText(ClientArea);
    // Widgets added to the same cell overlap; a child created later is painted above the siblings
    // created before it.
    grid->addWidget(LabelPleaseConnect, 0, 0);  // above "Load Template"
    AddRefusalTextCarriers(this);
    AddActionTexts(this);

    PageControl1 = new QTabWidget(ClientArea);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    // The lambda names a page, appends it as a tab and returns it, so each Tab field and its tab
    // index are set in one step.
    auto addPage = [this](QWidget* page, const char* name, const QString& caption) {
        page->setObjectName(QLatin1String(name));
        PageControl1->addTab(page, caption);
        return page;
    };
    // The service page is created first because ConnectMainScreen and BuildLogs both dereference
    // servicePage_.
    servicePage_ = new ServicePage(services_.prompts, services_.programFolder);
    TabLog = addPage(servicePage_, "TabLog", QStringLiteral("Log"));
    TabReporting = addPage(new QWidget, "TabReporting", QStringLiteral("Reporting"));
    TabInputsOutputs = addPage(new QWidget, "TabInputsOutputs", QStringLiteral("Inputs / Outputs"));
    TabNames = addPage(new QWidget, "TabNames", QStringLiteral("Names"));
    TabMainScreen = addPage(new QWidget, "TabMainScreen", QStringLiteral("Main Screen"));
    TabWizard = addPage(new QWidget, "TabWizard", QStringLiteral("Wizard"));
    Like_komponentai = addPage(new QWidget, "Like_komponentai", QStringLiteral("Like_komponentai"));
    // The page area is as large as the page shown needs, not as the largest page: the main
    // screen keeps its size after the wizard has been shown.
    auto sizeToCurrent = [this](int current) {
        for (int i = 0; i < PageControl1->count(); ++i) {
            const QSizePolicy::Policy p =
                i == current ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            PageControl1->widget(i)->setSizePolicy(p, p);
        }
    };
    connect(PageControl1, &QTabWidget::currentChanged, this, sizeToCurrent);
    // currentChanged does not fire for the tab that is already current, so the policy is applied
    // once by hand.
    sizeToCurrent(PageControl1->currentIndex());
    // With the tabs invisible and the bar hidden, the user cannot switch pages; only code calling
    // setCurrentWidget can.
    for (int i = 0; i < PageControl1->count(); ++i) PageControl1->setTabVisible(i, false);
    PageControl1->tabBar()->hide();
    grid->addWidget(PageControl1, 0, 0);

    mainScreen_ = new MainScreen(TabMainScreen);
    auto* mainLayout = new QVBoxLayout(TabMainScreen);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(mainScreen_);
    // This must run after mainScreen_ and servicePage_ exist, because it reads their buttons
    // directly.
    ConnectMainScreen();
    BuildWizard();
    statusBar_ = new StatusBar(this);
    setStatusBar(statusBar_);
    // The status panels are copied from the status bar. The wizard's showStatusText lambda reads
    // StatusPanels[1] each time it is called, not when it is built.
    StatusPanels = statusBar_->StatusPanels;
    StatusLed = statusBar_->StatusLed;

    // "Load Template" sits below the pages, on the left.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(20, 4, 20, 8);
    ButtonLoadTemplate = Button(ClientArea, "ButtonLoadTemplate", QStringLiteral("Load Template"));
    ButtonLoadTemplate->setMinimumWidth(170);
    bottom->addWidget(ButtonLoadTemplate);
    bottom->addStretch(1);
    // The bottom row sits in grid row 1, and row 0 takes all the extra height, so the button stays
    // at the bottom.
    grid->addLayout(bottom, 1, 0);
    grid->setRowStretch(0, 1);
    connect(ButtonLoadTemplate, &QPushButton::clicked, this, &TForm1::LoadTemplate);
    // Only the widgets that exist at this point get the hint duration; widgets created later, such
    // as those made in BuildLogs, do not.
    for (QWidget* w : findChildren<QWidget*>()) w->setToolTipDuration(kHintDurationMs);
    PageControl1->setCurrentWidget(TabMainScreen);
}

void TForm1::ConnectMainScreen() {
    MainScreen* m = mainScreen_;
    // When WorkModeChangeAllowed refuses, nothing is applied and no page is told; otherwise every
    // wizard page hears of the new mode after it has been applied.
    m->workModeClicked = [this](WorkModeValue mode) {
        if (!WorkModeChangeAllowed()) return;  // the old mode stays
        ApplyWorkMode(mode);
        for (Page* page : *pages_) page->WorkModeChosen();
    };
    connect(m->ComboBoxLanguage, &QComboBox::currentIndexChanged, this,
            [this] { LanguageChange(true); });
    connect(m->ButtonWiringManual, &QPushButton::clicked, this, [this] { OpenManual(true); });
    connect(m->ButtonUserManual, &QPushButton::clicked, this, [this] { OpenManual(false); });
    // Both configuration buttons lead to the same EnterWizard.
    connect(m->ButtonManualConfiguration, &QPushButton::clicked, this, &TForm1::EnterWizard);
    connect(m->ButtonConfigurationWizard, &QPushButton::clicked, this, &TForm1::EnterWizard);
    connect(m->ButtonFactoryDefault, &QPushButton::clicked, this, &TForm1::FactoryDefault);
    connect(m->ButtonCheckUpdates, &QPushButton::clicked, this, &TForm1::CheckForUpdates);
    ServicePage* s = servicePage_;
    connect(s->ButtonReadSettings, &QPushButton::clicked, this, &TForm1::ReadSettings);
}

void TForm1::BuildWizard() {
    // The step column sits on the left, and the wizard stack takes all the remaining width
    // (stretch 1).
    auto* row = new QHBoxLayout(TabWizard);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(0);
    steps_ = new StepColumn(TabWizard);
    // The step column's widgets are mirrored into window fields, so other code reaches them
    // without going through steps_.
    StepPanel = steps_->StepPanel;
    LabelWizardTitle = steps_->LabelWizardTitle;
    StepMarker = steps_->StepMarker;
    ButtonSendData = steps_->ButtonSendData;
    ButtonSaveTemplate = steps_->ButtonSaveTemplate;
    ButtonCancel2 = steps_->ButtonCancel2;
    ButtonShowLogWindow = steps_->ButtonShowLogWindow;
    connect(steps_, &StepColumn::stepClicked, this, &TForm1::StepClick);
    connect(ButtonShowLogWindow, &QPushButton::clicked, this, &TForm1::ShowLogWindow);
    connect(ButtonCancel2, &QPushButton::clicked, this, &TForm1::LeaveWizard);
    connect(ButtonSendData, &QPushButton::clicked, this, &TForm1::SendAllSettings);
    connect(ButtonSaveTemplate, &QPushButton::clicked, this, &TForm1::SaveTemplate);
    row->addWidget(steps_);

    Wizard1 = new QStackedWidget(TabWizard);
    Wizard1->setObjectName(QStringLiteral("Wizard1"));
    Wizard1->setFrameShape(QFrame::StyledPanel);
    row->addWidget(Wizard1, 1);
    // The services capture this and dereference link_, form5_ and session_ only when a page calls
    // them, so those objects must exist by then.
    PageServices pageServices;
    pageServices.link = link_.get();
    pageServices.timers = services_.timers;
    pageServices.prompts = services_.prompts;
    pageServices.programFolder = services_.programFolder;
    pageServices.runPlan = [this](const config::WritePlan& plan) { RunPlan(plan); };
    pageServices.reading = [this] { return link_->Reading(); };
    pageServices.showProgress = [this](const QString& caption) { form5_->ShowBusy(caption); };
    pageServices.closeProgress = [this] { form5_->CloseWindow(); };
    pageServices.blink = [this](const QList<QWidget*>& controls,
                                const QList<QTreeWidgetItem*>& rows) { Blink(controls, rows); };
    pageServices.unlockGprs = [this](const std::string& password) {
        session_->UnlockGprs(password);
    };
    pageServices.goToPage = [this](int page) { StepClick(page); };
    pageServices.showStatusText = [this](const QString& text) { StatusPanels[1]->setText(text); };
    pages_ = new WizardPages(pageServices, cfg_, ctx_, this);
    // Pages join the stack in kWizardPages order, and each step button takes its page's title
    // text.
    for (const WizardPageRow& row : kWizardPages) {
        Page* page = pages_->at(row.index);
        Wizard1->addWidget(page);
        StepButton(row.index)->setText(page->title()->text());
    }
    // A change to the GPRS lock refreshes the template buttons and redraws the main screen's
    // module view with the current connection or template state.
    connect(pages_, &WizardPages::gprsLockShownChanged, this, [this] {
        UpdateTemplateButtons();
        mainScreen_->ShowModule(cfg_, pages_->GprsLockShown(),
                                link_->Connected() || templateLoaded_, settingsShown_);
    });
    // The steps are restacked only after every step button has received its text.
    ReStackSteps();
}

void TForm1::BuildLogs() {
    WindowLogsServices s;
    s.link = link_.get();
    s.prompts = services_.prompts;
    s.logFolder = services_.logFolder;
    s.fullLog = start_.fullLog;
    s.chooseLogFiles = services_.chooseLogFiles;
    // The GPRS log counts as in view only in service mode while the Log tab is the current page.
    s.gprsLogInView = [this] {
        return start_.serviceMode && PageControl1->currentWidget() == TabLog;
    };
    // The alarm server's name is read from its step button, so it follows whatever text that
    // button holds.
    s.alarmServerName = [this] { return StepButton(kPageAlarmServer)->text(); };
    logs_ = new WindowLogs(s, this, *servicePage_);
    LivePanel = logs_->Panel();
    ButtonShowLogWindow2 = logs_->ShowButton();
    connect(this, &TForm1::languageApplied, logs_, &WindowLogs::NameAlarmServerBox);
    // Each status block from the log window is forwarded to every wizard page.
    connect(logs_, &WindowLogs::statusArrived, this, [this](const logs::StatusBlock& status) {
        for (Page* page : *pages_) page->StatusArrived(status);
    });
}

}  // namespace krd5::app
