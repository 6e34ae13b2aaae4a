#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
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
#include <QWheelEvent>
#include <filesystem>

#include "app/desktop_services.h"
#include "app/logs/live_log_dispatcher.h"
#include "app/logs/live_log_panel.h"
#include "app/logs/log_saver.h"
#include "app/logs/log_window.h"
#include "app/program_info.h"
#include "app/progress_window.h"
#include "app/prompts.h"
#include "app/ui_language.h"
#include "app/wizard_page.h"
#include "config/config_templates.h"
#include "config/link_binding.h"
#include "lang/language.h"
#include "langqt/apply_language.h"
#include "link/secrets.h"

namespace krd5::app {

namespace {

constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 644;
constexpr int kStatusBarHeight = 22;
constexpr int kPageAreaHeight = kClientHeight - kStatusBarHeight;
constexpr int kStepTop = 40;
constexpr int kStepHeight = 34;
constexpr int kStepPanelHeight = kStepTop + kWizardPageCount * (kStepHeight + 1) + 4;
constexpr int kWheelStep = 30;
constexpr int kStepPanelWidth = 230;
constexpr int kHintDurationMs = 30000;

// Phrases of this window.
constexpr int kPhraseReadFailed = 39;
constexpr int kPhraseWorkModeQuestion = 80;
constexpr int kPhrasePasswordTitle = 315;
constexpr int kPhrasePasswordPrompt = 316;
constexpr int kPhraseDescriptionCommunicator = 54;
constexpr int kPhraseDescriptionAdvanced = 142;
constexpr int kPhraseDescriptionMagellan = 156;
constexpr int kPhraseFactoryDefaultQuestion = 24;
constexpr int kPhraseFileExists = 35;
constexpr int kPhraseReplaceFile = 36;
constexpr int kPhraseRecordedTemplates = 416;

// Wizard pages: component name, title phrase, subtitle phrase (0: none), designed caption.
struct PageSpec {
    const char* name;
    int title;
    int subtitle;
    const char* caption;
};
constexpr std::array<PageSpec, kWizardPageCount> kPages = {{
    {"WizardPageUsers", 55, 56, "Users"},
    {"WizardPageGprs", 57, 58, "GPRS"},
    {"WizardPageInputs", 59, 60, "Inputs"},
    {"WizardPageOutputs", 61, 62, "Outputs"},
    {"WizardPageOutputsControl", 63, 64, "Outputs control"},
    {"WizardPageSecurity", 65, 66, "Security"},
    {"WizardPageGsmModem", 67, 68, "GSM Modem"},
    {"WizardPageAdvanced", 147, 148, "Advanced settings"},
    {"WizardPagePhrases", 90, 91, "Phrases"},
    {"WizardPageAlarmServer", 0, 0, "Alarm server"},
    {"WizardPageZoneVoice", 149, 150, "Zone voice indexes"},
    {"WizardPageSummary", 69, 70, "Summary"},
}};

// TColor values: 0x00BBGGRR.
QColor FromTColor(unsigned value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}
const QColor kStepColour = FromTColor(29928);
const QColor kIdleModeColour = FromTColor(12049407);

QPushButton* Button(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    return b;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

QPixmap Lamp(bool on, const QColor& colour) {
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(on ? colour : colour.darker(300));
    p.drawEllipse(1, 1, 12, 12);
    return pm;
}

QPixmap BackgroundPicture(QSize size) {
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(54, 66, 82));
    g.setColorAt(1, QColor(24, 30, 40));
    p.fillRect(pm.rect(), g);
    // A module with its USB cable, drawn in the middle.
    const QPoint c(size.width() / 2, size.height() / 2 - 60);
    QRectF module(c.x() - 90, c.y() - 60, 180, 120);
    p.setPen(QPen(QColor(200, 200, 200), 2));
    p.setBrush(QColor(235, 235, 235));
    p.drawRoundedRect(module, 10, 10);
    p.setBrush(kStepColour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(module.left() + 14, module.top() + 14, 60, 22), 4, 4);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(QRectF(module.left() + 14, module.top() + 14, 60, 22), Qt::AlignCenter,
               QStringLiteral("KRD5"));
    p.setBrush(QColor(120, 120, 120));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(module.right(), c.y() - 8, 14, 16));
    p.setPen(QPen(QColor(160, 160, 160), 4, Qt::SolidLine, Qt::RoundCap));
    QPainterPath cable;
    cable.moveTo(module.right() + 14, c.y());
    cable.cubicTo(module.right() + 120, c.y(), module.right() + 80, c.y() + 140,
                  module.right() + 200, c.y() + 140);
    p.setBrush(Qt::NoBrush);
    p.drawPath(cable);
    return pm;
}

}  // namespace

TForm1::TForm1(const MainWindowServices& services, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      settings_(services.settingsPath, services.userSettingsPath),
      link_(std::make_unique<TKRD2>(*services.timers)),
      languageTimer_(*services.timers, 100, [this] { LoadLanguages(); }),
      applyTimer_(*services.timers, 1, [this] { ApplyTimerTimer(); }),
      timeSyncTimer_(*services.timers, 1,
                     [this] {
                         if (link_->Connected()) link_->SendHour();
                     }),
      readStartTimer_(*services.timers, 100, [this] { ReadStartTimer(); }),
      readWatchTimer_(*services.timers, 1, [this] { ReadWatchTimer(); }),
      refreshTimer_(*services.timers, 1, [this] { RefreshPages(); }),
      lockPollTimer_(
          *services.timers, 500, [this] { LockPollTimer(); }, true),
      lampTimer_(
          *services.timers, 200, [this] { LampTimerTimer(); }, true),
      blinkTimer_(
          *services.timers, 500, [this] { BlinkTimer(); }, true),
      notDescribedTimer_(*services.timers, 0, [this] { ShowCommandNotDescribed(); }),
      logDecoder_(logs::LogTexts{[](int n) { return GetPhraseWide(n); },
                                 [](std::string_view s) { return LanguageTextToWide(s); }}) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle) + QLatin1String(kVersionText));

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
    form5_ = new TForm5(this, ScrollBox);
    BindLink();
    ShowPages(start_.showPagesWithoutModule);
    lampTimer_.start();
    GoToStep(kPageUsers);
    languageTimer_.start();
}

TForm1::~TForm1() {
    link_->SetClosing();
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
    return {const_cast<TForm1*>(this), form5_, logForm_};
}

// ------------------------------------------------------------------------------ building

void TForm1::BuildWindow() {
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setWidgetResizable(false);
    ScrollBox->viewport()->installEventFilter(this);
    setCentralWidget(ScrollBox);

    ClientArea = new QWidget;
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setFixedSize(kClientWidth, kPageAreaHeight);
    ScrollBox->setWidget(ClientArea);

    ImageBackground = new QLabel(ClientArea);
    ImageBackground->setObjectName(QStringLiteral("ImageBackground"));
    ImageBackground->setGeometry(0, 0, kClientWidth, kPageAreaHeight);
    ImageBackground->setPixmap(BackgroundPicture(ImageBackground->size()));
    LabelPleaseConnect =
        Label(ClientArea, "LabelPleaseConnect", QStringLiteral("Please connect KRD module..."),
              QRect(0, kPageAreaHeight / 2 + 60, kClientWidth, 50));
    LabelPleaseConnect->setAlignment(Qt::AlignCenter);
    {
        QFont f = LabelPleaseConnect->font();
        f.setPointSize(20);
        f.setBold(true);
        LabelPleaseConnect->setFont(f);
        LabelPleaseConnect->setStyleSheet(QStringLiteral("color: white;"));
    }

    PageControl1 = new QTabWidget(ClientArea);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, kClientWidth, kPageAreaHeight - 44);
    PageControl1->setDocumentMode(true);
    auto addPage = [this](QWidget*& page, const char* name, const QString& caption) {
        page = new QWidget;
        page->setObjectName(QLatin1String(name));
        PageControl1->addTab(page, caption);
    };
    addPage(TabLog, "TabLog", QStringLiteral("Log"));
    addPage(TabReporting, "TabReporting", QStringLiteral("Reporting"));
    addPage(TabInputsOutputs, "TabInputsOutputs", QStringLiteral("Inputs / Outputs"));
    addPage(TabNames, "TabNames", QStringLiteral("Names"));
    addPage(TabMainScreen, "TabMainScreen", QStringLiteral("Main Screen"));
    addPage(TabWizard, "TabWizard", QStringLiteral("Wizard"));
    addPage(Like_komponentai, "Like_komponentai", QStringLiteral("Like_komponentai"));
    for (int i = 0; i < PageControl1->count(); ++i) PageControl1->setTabVisible(i, false);
    PageControl1->tabBar()->hide();

    BuildMainScreen();
    BuildWizard();
    BuildGprsLockPanel();
    BuildLogPage();
    BuildStatusBar();

    ButtonLoadTemplate = Button(ClientArea, "ButtonLoadTemplate", QStringLiteral("Load Template"),
                                QRect(20, kPageAreaHeight - 40, 170, 30));
    // Hints show at once and stay for 30 seconds.
    for (QWidget* w : findChildren<QWidget*>()) w->setToolTipDuration(kHintDurationMs);
    connect(ButtonLoadTemplate, &QPushButton::clicked, this, &TForm1::LoadTemplate);
    PageControl1->setCurrentWidget(TabMainScreen);
}

void TForm1::BuildMainScreen() {
    QWidget* page = TabMainScreen;
    GroupBoxKrdType = new QGroupBox(QStringLiteral("KRD Type"), page);
    GroupBoxKrdType->setObjectName(QStringLiteral("GroupBoxKrdType"));
    GroupBoxKrdType->setGeometry(20, 20, 470, 330);
    GroupBoxKrdType->setStyleSheet(
        QStringLiteral("QGroupBox#GroupBoxKrdType { background: rgb(%1, %2, %3); border-radius: "
                       "6px; margin-top: 22px;"
                       " font-weight: bold; padding-top: 8px; }"
                       "QGroupBox#GroupBoxKrdType::title { subcontrol-origin: margin; left: 8px; "
                       "padding: 2px 4px; }")
            .arg(kStepColour.red())
            .arg(kStepColour.green())
            .arg(kStepColour.blue()));
    auto radio = [this](const char* name, const QString& text, int top) {
        auto* r = new QRadioButton(text, GroupBoxKrdType);
        r->setObjectName(QLatin1String(name));
        r->setGeometry(20, top, 420, 26);
        r->setFocusPolicy(Qt::NoFocus);  // the mode changes only through the question below
        r->installEventFilter(this);
        return r;
    };
    RadioAlarmSystem = radio("RadioAlarmSystem", QStringLiteral("Alarm System"), 30);
    RadioAlarmSystem->hide();
    RadioCommunicator = radio("RadioCommunicator", QStringLiteral("Communicator"), 34);
    RadioAdvanced = radio("RadioAdvanced", QStringLiteral("Advanced communicator"), 64);
    RadioMagellan = radio("RadioMagellan", QStringLiteral("Magellan"), 94);
    RadioCommunicator->setChecked(true);
    LabelDescription =
        Label(GroupBoxKrdType, "LabelDescription", QString(), QRect(20, 134, 430, 180));
    LabelDescription->setWordWrap(true);
    LabelDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelDescription->setStyleSheet(QStringLiteral("color: white;"));

    LabelLanguage =
        Label(page, "LabelLanguage", QStringLiteral("Language:"), QRect(530, 30, 200, 20));
    ComboBoxLanguage = new QComboBox(page);
    ComboBoxLanguage->setObjectName(QStringLiteral("ComboBoxLanguage"));
    ComboBoxLanguage->setGeometry(530, 52, 220, 26);
    connect(ComboBoxLanguage, &QComboBox::currentIndexChanged, this,
            [this] { LanguageChange(true); });

    LabelManual = Label(page, "LabelManual", QStringLiteral("Manual"), QRect(530, 100, 200, 20));
    ButtonWiringManual = Button(page, "ButtonWiringManual", QStringLiteral("Wiring manual"),
                                QRect(530, 122, 160, 30));
    ButtonUserManual =
        Button(page, "ButtonUserManual", QStringLiteral("User manual"), QRect(700, 122, 160, 30));
    LabelManual->hide();
    ButtonWiringManual->hide();
    ButtonUserManual->hide();
    connect(ButtonWiringManual, &QPushButton::clicked, this, [this] {
        const Manuals m = FindManuals(services_.programFolder, ComboBoxLanguage->currentText());
        if (!m.wiringManual.isEmpty()) OpenDocument(m.wiringManual);
    });
    connect(ButtonUserManual, &QPushButton::clicked, this, [this] {
        const Manuals m = FindManuals(services_.programFolder, ComboBoxLanguage->currentText());
        if (!m.userManual.isEmpty()) OpenDocument(m.userManual);
    });

    ButtonFactoryDefault =
        Button(page, "ButtonFactoryDefault", QStringLiteral("Set settings to factory default"),
               QRect(530, 190, 330, 32));
    ButtonConfigurationWizard =
        Button(page, "ButtonConfigurationWizard", QStringLiteral("Configuration Wizard"),
               QRect(530, 240, 330, 44));
    ButtonConfigurationWizard->hide();
    ButtonManualConfiguration =
        Button(page, "ButtonManualConfiguration", QStringLiteral("Manual Configuration"),
               QRect(530, 240, 330, 44));
    {
        QFont f = ButtonManualConfiguration->font();
        f.setBold(true);
        ButtonManualConfiguration->setFont(f);
    }
    connect(ButtonManualConfiguration, &QPushButton::clicked, this, &TForm1::EnterWizard);
    connect(ButtonFactoryDefault, &QPushButton::clicked, this, &TForm1::FactoryDefault);
    connect(ButtonConfigurationWizard, &QPushButton::clicked, this, &TForm1::EnterWizard);

    GroupBoxTemplates = new QGroupBox(QStringLiteral("Templates"), page);
    GroupBoxTemplates->setObjectName(QStringLiteral("GroupBoxTemplates"));
    GroupBoxTemplates->setGeometry(20, 370, 470, 70);
    LabelOpened =
        Label(GroupBoxTemplates, "LabelOpened", QStringLiteral("Opened:"), QRect(14, 30, 70, 22));
    LabelOpenedFile =
        Label(GroupBoxTemplates, "LabelOpenedFile", QStringLiteral("None"), QRect(88, 30, 370, 22));
}

void TForm1::BuildWizard() {
    QWidget* page = TabWizard;
    StepPanel = new QWidget(page);
    StepPanel->setObjectName(QStringLiteral("StepPanel"));
    StepPanel->setGeometry(6, 6, kStepPanelWidth, kStepPanelHeight);
    StepPanel->setAutoFillBackground(true);
    {
        QPalette p = StepPanel->palette();
        p.setColor(QPalette::Window, QColor(70, 70, 70));
        StepPanel->setPalette(p);
    }
    LabelWizardTitle = Label(StepPanel, "LabelWizardTitle", QStringLiteral("Communicator"),
                             QRect(8, 6, kStepPanelWidth - 16, 28));
    LabelWizardTitle->setAlignment(Qt::AlignCenter);
    LabelWizardTitle->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    for (int i = 0; i < kWizardPageCount; ++i) {
        const int number = kStepButtonOfPage[static_cast<std::size_t>(i)];
        auto* b =
            new QPushButton(QLatin1String(kPages[static_cast<std::size_t>(i)].caption), StepPanel);
        b->setObjectName(QStringLiteral("fstep%1").arg(number));
        b->setProperty("Tag", i);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: rgb(%1, %2, %3); color: white; text-align: left; "
                "padding-left: 10px;"
                " border: none; }"
                "QPushButton:hover { background: rgb(250, 140, 30); }"
                "QPushButton[current=\"true\"] { font-weight: bold; background: rgb(200, 90, 0); }"
                "QPushButton:disabled { background: rgb(150, 110, 80); color: rgb(200, 200, 200); "
                "}")
                .arg(kStepColour.red())
                .arg(kStepColour.green())
                .arg(kStepColour.blue()));
        connect(b, &QPushButton::clicked, this, [this, i] { StepClick(i); });
        fstep[static_cast<std::size_t>(number)] = b;
    }
    StepMarker =
        Label(page, "StepMarker", QString::fromUtf8("\u25C0"), QRect(0, 0, 16, kStepHeight));
    StepMarker->setAlignment(Qt::AlignCenter);
    StepMarker->setStyleSheet(QStringLiteral("color: rgb(%1, %2, %3); font-size: 14pt;")
                                  .arg(kStepColour.red())
                                  .arg(kStepColour.green())
                                  .arg(kStepColour.blue()));

    const int below = StepPanel->geometry().bottom() + 1 + 10;
    ButtonSendData = Button(page, "ButtonSendData", QStringLiteral("Send data to Module"),
                            QRect(6, below, kStepPanelWidth, 30));
    ButtonSaveTemplate = Button(page, "ButtonSaveTemplate", QStringLiteral("Save New Template"),
                                QRect(6, below + 34, kStepPanelWidth, 30));
    ButtonCancel2 = Button(page, "ButtonCancel2", QStringLiteral("Cancel"),
                           QRect(6, below + 68, kStepPanelWidth, 30));
    ButtonShowLogWindow = Button(page, "ButtonShowLogWindow", QStringLiteral("Show log window"),
                                 QRect(6, below + 102, kStepPanelWidth, 30));
    ButtonShowLogWindow->hide();
    connect(ButtonShowLogWindow, &QPushButton::clicked, this, &TForm1::ShowLogWindow);
    connect(ButtonCancel2, &QPushButton::clicked, this, &TForm1::LeaveWizard);
    connect(ButtonSendData, &QPushButton::clicked, this, &TForm1::SendAllSettings);
    connect(ButtonSaveTemplate, &QPushButton::clicked, this, &TForm1::SaveTemplate);

    Wizard1 = new QStackedWidget(page);
    Wizard1->setObjectName(QStringLiteral("Wizard1"));
    Wizard1->setGeometry(kStepPanelWidth + 26, 6, kClientWidth - kStepPanelWidth - 30,
                         kPageAreaHeight - 56);
    Wizard1->setFrameShape(QFrame::StyledPanel);
    for (int i = 0; i < kWizardPageCount; ++i) {
        const PageSpec& spec = kPages[static_cast<std::size_t>(i)];
        auto* w = new WizardPage(QLatin1String(spec.name), spec.title, spec.subtitle, Wizard1);
        w->title()->setText(QLatin1String(spec.caption));
        Wizard1->addWidget(w);
        pages[static_cast<std::size_t>(i)] = w;
    }
    ReStackSteps();
}

void TForm1::BuildGprsLockPanel() {
    QWidget* body = pages[kPageGprs]->body();
    PanelGprsLock = new QWidget(body);
    PanelGprsLock->setObjectName(QStringLiteral("PanelGprsLock"));
    PanelGprsLock->setGeometry(10, 6, 700, 64);
    LabelGprsLock =
        Label(PanelGprsLock, "LabelGprsLock",
              QStringLiteral("Enter password to be able to change GPRS Reporting settings"),
              QRect(0, 0, 700, 20));
    EditGprsPassword = new QLineEdit(PanelGprsLock);
    EditGprsPassword->setObjectName(QStringLiteral("EditGprsPassword"));
    EditGprsPassword->setGeometry(0, 26, 200, 26);
    EditGprsPassword->setMaxLength(16);
    EditGprsPassword->setEchoMode(QLineEdit::Password);
    ButtonGprsUnlock = Button(PanelGprsLock, "ButtonGprsUnlock", QStringLiteral("Unlock"),
                              QRect(210, 25, 100, 28));
    LabelGprsWrongPassword =
        Label(PanelGprsLock, "LabelGprsWrongPassword",
              QStringLiteral("Password you entered is incorrect"), QRect(320, 30, 380, 20));
    LabelGprsWrongPassword->setStyleSheet(QStringLiteral("color: red;"));
    LabelGprsWrongPassword->hide();
    PanelGprsLock->hide();
    connect(ButtonGprsUnlock, &QPushButton::clicked, this, &TForm1::UnlockGprsSettings);
}

void TForm1::BuildLogPage() {
    QWidget* page = TabLog;
    LedBusy = Label(page, "LedBusy", QStringLiteral("Busy"), QRect(20, 20, 120, 20));
    LedMonitoring =
        Label(page, "LedMonitoring", QStringLiteral("Monitoring"), QRect(20, 44, 120, 20));
    LedError = Label(page, "LedError", QStringLiteral("Error"), QRect(20, 68, 120, 20));
    ButtonReadSettings = Button(page, "ButtonReadSettings", QStringLiteral("Read KRD5 Settings"),
                                QRect(20, 100, 180, 30));
    connect(ButtonReadSettings, &QPushButton::clicked, this, &TForm1::ReadSettings);
    ButtonCompsOk =
        Button(page, "ButtonCompsOk", QStringLiteral("Comps OK?"), QRect(20, 140, 180, 30));
    ButtonAddPhrase = Button(page, "ButtonAddPhrase", QStringLiteral("Add phrase to comps.txt"),
                             QRect(20, 174, 180, 30));
    connect(ButtonCompsOk, &QPushButton::clicked, this, &TForm1::CompsOk);
    ButtonShowLogWindow2 = Button(page, "ButtonShowLogWindow2", QStringLiteral("Show log window"),
                                  QRect(20, 214, 180, 30));
    connect(ButtonShowLogWindow2, &QPushButton::clicked, this, &TForm1::ShowLogWindow);
    connect(ButtonAddPhrase, &QPushButton::clicked, this, &TForm1::AddPhrase);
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
    LivePanel = new LiveLogPanel(live, page);
    LivePanel->setGeometry(220, 10, 760, 560);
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
    connect(logDispatcher_, &LiveLogDispatcher::rowsDecoded, logForm_, &TLogF::AddLogRows);
    connect(logDispatcher_, &LiveLogDispatcher::statusArrived, LivePanel,
            &LiveLogPanel::ShowStatus);
    connect(logDispatcher_, &LiveLogDispatcher::gprsLineAdded, LivePanel,
            [this](const QString& line) {
                LivePanel->GprsLineAdded(
                    line, start_.serviceMode && PageControl1->currentWidget() == TabLog);
            });
    connect(logDispatcher_, &LiveLogDispatcher::gprsLogSaved, LivePanel,
            &LiveLogPanel::ClearGprsBox);
    logDispatcher_->putRegisters = [this] { return LivePanel->PutRegisters(); };
}

void TForm1::SaveLogs(bool showResult) {
    logSaver_->Save(showResult);
}

void TForm1::ShowLogWindow() {
    logForm_->show();
    logForm_->raise();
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

void TForm1::BindLink() {
    logDispatcher_->Bind(*link_);
    link_->OnConnect = [this](TKRD2&) {
        connectPending_ = true;
        applyTimer_.start();
    };
    link_->OnDisconnect = [this](TKRD2&) {
        disconnectPending_ = true;
        applyTimer_.start();
    };
    link_->USBCommandNotDescribedEvent = [this](TKRD2&, const std::string& code) {
        CommandNotDescribed(code);
    };
    // The configuration core stores every setting report; the read-all walk steps on from each.
    config::BindReportHandlers(*link_, cfg_, ctx_);
}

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
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == RadioCommunicator || watched == RadioAdvanced || watched == RadioMagellan ||
         watched == RadioAlarmSystem)) {
        auto* radio = static_cast<QRadioButton*>(watched);
        if (radio->isChecked() || !radio->isEnabled()) return false;
        if (!WorkModeChangeAllowed())
            return true;  // the click is dropped, the old mode stays checked
        const WorkModeValue mode = radio == RadioMagellan   ? WorkModeValue::Magellan
                                   : radio == RadioAdvanced ? WorkModeValue::Advanced
                                                            : WorkModeValue::Communicator;
        ApplyWorkMode(mode);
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
    QPushButton* button = StepButton(page);
    if (!button) return;
    Wizard1->setCurrentIndex(page);
    for (int i = 0; i < kWizardPageCount; ++i) {
        QPushButton* b = StepButton(i);
        if (b->property("current").toBool() == (i == page)) continue;
        b->setProperty("current", i == page);
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
    const QRect r = button->geometry().translated(StepPanel->pos());
    StepMarker->move(r.right() + 2, r.top());
    StepMarker->setVisible(button->isVisible() || button->isVisibleTo(StepPanel));
}

void TForm1::StepClick(int page) {
    // Later pages store their edits here (the focused user's notifications, the summary).
    GoToStep(page);
    ReStackSteps();
}

void TForm1::ReStackSteps() {
    int top = kStepTop;
    for (int i = 0; i < kWizardPageCount; ++i) {
        QPushButton* b = StepButton(i);
        if (!b->isVisibleTo(StepPanel)) continue;
        b->setGeometry(4, top, StepPanel->width() - 8, kStepHeight);
        top += kStepHeight + 1;
    }
    GoToStep(CurrentWizardPage() < 0 ? 0 : CurrentWizardPage());
}

void TForm1::Blink(const QList<QWidget*>& controls) {
    blinking_.clear();
    for (QWidget* w : controls) blinking_ << w;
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
    if (blinkCount_ >= 6) {
        blinkTimer_.stop();
        blinking_.clear();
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
    if (mode != cfg_.workMode) config::ApplyWorkMode(cfg_, mode);
    QRadioButton* selected = mode == WorkModeValue::Magellan      ? RadioMagellan
                             : mode == WorkModeValue::Advanced    ? RadioAdvanced
                             : mode == WorkModeValue::AlarmSystem ? RadioAlarmSystem
                                                                  : RadioCommunicator;
    selected->setChecked(true);
    for (QRadioButton* r : {RadioAlarmSystem, RadioCommunicator, RadioAdvanced, RadioMagellan}) {
        const bool on = r == selected;
        r->setStyleSheet(
            on ? QStringLiteral("color: white; font-weight: bold;")
               : QStringLiteral("color: %1; font-weight: normal;").arg(kIdleModeColour.name()));
    }
    LabelWizardTitle->setText(selected->text());
    const int phrase = mode == WorkModeValue::Magellan   ? kPhraseDescriptionMagellan
                       : mode == WorkModeValue::Advanced ? kPhraseDescriptionAdvanced
                                                         : kPhraseDescriptionCommunicator;
    QString description = Phrase(phrase);
    description.replace(QLatin1Char('\\'), QLatin1Char('\n'));
    LabelDescription->setText(description);
}

void TForm1::EnterWizard() {
    for (WizardPage* p : pages) p->subtitle()->hide();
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
    ButtonLoadTemplate->setVisible(!gprsLockShown_ && !inWizard_);
    ButtonSaveTemplate->setVisible(!gprsLockShown_);
    ButtonFactoryDefault->setVisible(!gprsLockShown_);
}

void TForm1::ApplyModuleKind() {
    config::ApplyModuleKind(cfg_);
    const bool basic = cfg_.kind.basic;
    for (int page : {kPageOutputs, kPageOutputsControl}) {
        StepButton(page)->setVisible(!basic);
        StepButton(page)->setEnabled(!basic);
        pages[static_cast<std::size_t>(page)]->setEnabled(!basic);
    }
    RadioAdvanced->setVisible(cfg_.kind.advanced);
    ReStackSteps();
}

// ------------------------------------------------------------------------------ languages

void TForm1::LoadLanguages() {
    languagesTried_ = true;
    LanguageTable& table = Languages();
    const std::filesystem::path comps =
        QDir(services_.programFolder).filePath("comps.txt").toStdString();
    const LanguageFileResult loaded = LoadLanguageFile(comps, table.kalbos);
    if (!loaded.ok) {
        services_.prompts->Message(QString::fromLatin1(loaded.error.c_str()), DialogKind::Error,
                                   kButtonOk);
        return;
    }
    const CidCatalogue catalogue = LoadCidDescriptions(
        QDir(services_.programFolder).filePath("CID_Descriptions.txt").toStdString());
    if (!catalogue.fileRead) {
        services_.prompts->Message(Phrase(kPhraseCidFileMissing), DialogKind::Error, kButtonOk);
        services_.terminate(1);
        return;
    }
    for (std::size_t i = 0; i < catalogue.badKeyLines.size(); ++i)
        services_.prompts->Message(Phrase(kPhraseCidBadKey), DialogKind::Error, kButtonOk);
    if (!catalogue.badKeyLines.empty()) {
        services_.terminate(1);
        return;
    }
    ctx_.catalogue = catalogue.entries;

    {
        const QSignalBlocker block(ComboBoxLanguage);
        ComboBoxLanguage->clear();
        for (std::size_t i = 0; i < table.kalbos.size(); ++i)
            ComboBoxLanguage->addItem(
                FromWide(LanguageTextToWide(table.kalbos[i].name, static_cast<int>(i))));
        if (!link_->Connected()) StatusPanels[0]->setText(Phrase(kPhraseNoModule));
        // The saved name is the language file's own 8-bit name.
        const std::string wanted =
            settings_.ReadSetting(settings::kSettingsSection, "Language", "English");
        ComboBoxLanguage->setCurrentIndex(table.FindLanguageNoCase(wanted));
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
    const int index = ComboBoxLanguage->findText(shownName, Qt::MatchFixedString);
    if (index >= 0) ComboBoxLanguage->setCurrentIndex(index);
}

void TForm1::LanguageChange(bool byUser) {
    LanguageTable& table = Languages();
    const int index = ComboBoxLanguage->currentIndex();
    if (byUser && index >= 0 && index == table.CurrentLanguage) return;
    std::string name;
    if (index >= 0 && static_cast<std::size_t>(index) < table.kalbos.size())
        name = table.kalbos[static_cast<std::size_t>(index)].name;
    // The caption the language gives, or the designed one when no language applies.
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    ApplyLanguageToWindows(Languages(), name, Windows());
    ApplyCidDisplayNames(ctx_.catalogue, Languages());
    setWindowTitle(windowTitle() + QLatin1String(kVersionText));
    settings_.WriteSetting(settings::kSettingsSection, "Language", name);
    if (link_->Connected())
        StatusPanels[0]->setText(QString::fromLatin1(link_->ProductName().c_str()) +
                                 QStringLiteral(" SN: ") +
                                 QString::fromLatin1(link_->SerialNumber().c_str()));
    else
        StatusPanels[0]->setText(Phrase(kPhraseNoModule));
    DeriveRunTimeTexts();
    UpdateManualButtons();
    Q_EMIT languageApplied();
}

void TForm1::DeriveRunTimeTexts() {
    for (int i = 0; i < kWizardPageCount; ++i) {
        WizardPage* page = pages[static_cast<std::size_t>(i)];
        if (page->titlePhrase() == 0) {
            page->title()->setText(StepButton(i)->text());
            continue;
        }
        const QString title = PhraseShort(page->titlePhrase());
        if (title.isEmpty()) continue;  // no language: the designed texts stay
        page->title()->setText(title);
        page->subtitle()->setText(PhraseShort(page->subtitlePhrase()));
        StepButton(i)->setText(title);
    }
    if (!openedFile_.isEmpty()) LabelOpenedFile->setText(openedFile_);
    ApplyWorkMode(cfg_.workMode);
}

void TForm1::UpdateManualButtons() {
    const Manuals m = FindManuals(services_.programFolder, ComboBoxLanguage->currentText());
    LabelManual->setVisible(m.any());
    ButtonWiringManual->setVisible(!m.wiringManual.isEmpty());
    ButtonUserManual->setVisible(!m.userManual.isEmpty());
}

// ------------------------------------------------------------------------------ module link

void TForm1::ApplyTimerTimer() {
    applyTimer_.stop();
    if (connectPending_) {
        connectPending_ = false;
        ConnectReaction();
    }
    if (disconnectPending_) {
        disconnectPending_ = false;
        DisconnectReaction();
    }
}

void TForm1::ConnectReaction() {
    if (!link_->Connected()) return;  // gone again before the reaction ran
    StatusPanels[0]->setText(QString::fromLatin1(link_->ProductName().c_str()) +
                             QStringLiteral(" SN: ") +
                             QString::fromLatin1(link_->SerialNumber().c_str()));
    ShowPages(true);
    openedFile_.clear();
    LabelOpenedFile->setText(QStringLiteral("None"));
    if (!start_.serviceMode) {
        PageControl1->setCurrentWidget(TabMainScreen);
        inWizard_ = false;
        UpdateTemplateButtons();
    }
    timeSyncTimer_.start();
    config::ApplyConnectedModule(cfg_, {link_->ProductName(), link_->SerialNumber(),
                                        link_->FirmwareVersion(), link_->FirmwareLetter()});
    RefreshContext();
    ApplyModuleKind();
    readStartTimer_.start();
    lockCheckPending_ = true;
    lockPollTimer_.start();
    ButtonShowLogWindow->setVisible(link_->FirmwareVersion() >= 150);
    logForm_->SetModuleConnected(true);
}

void TForm1::DisconnectReaction() {
    templateLoaded_ = false;
    openedFile_.clear();
    LabelOpenedFile->setText(QStringLiteral("None"));
    StatusPanels[3]->clear();
    ShowPages(start_.showPagesWithoutModule);
    StatusPanels[0]->setText(Phrase(kPhraseNoModule).isEmpty() ? QStringLiteral("No Module")
                                                               : Phrase(kPhraseNoModule));
    // A read of the module that went away cannot end well: its watch stops with it.
    readWatchTimer_.stop();
    lockPollTimer_.stop();
    logForm_->SetModuleConnected(false);
    form5_->CloseWindow();
    SaveLogs(false);
}

void TForm1::ReadSettings() {
    readStartTimer_.start();
}

void TForm1::ReadStartTimer() {
    if (!link_->Connected()) {
        form5_->CloseWindow();
        return;
    }
    if (link_->PasswordRequired()) {
        if (passwordBoxOpen_) return;  // the open box restarts this check when it closes
        passwordBoxOpen_ = true;
        const std::optional<QString> password = services_.prompts->InputText(
            Phrase(kPhrasePasswordTitle), Phrase(kPhrasePasswordPrompt), QString(), true);
        passwordBoxOpen_ = false;
        // The module may have gone (and come back) while the box was open: the answer only
        // counts for a module that is still there.
        if (!link_->Connected()) return;
        if (!password) {
            services_.terminate(0);
            return;
        }
        link_->Unlock(password->toLatin1().toStdString());
        readStartTimer_.start();
        return;
    }
    // Linux has no pending device installations to wait for.
    link_->StartReadAll();
    form5_->ShowReading();
    readWatchTimer_.start();
}

void TForm1::ReadWatchTimer() {
    if (!link_->Reading()) {
        ++readsWatched_;
        form5_->CloseWindow();
        refreshTimer_.start();
        return;
    }
    if (link_->ReadFailed()) {
        ++readsWatched_;
        form5_->CloseWindow();
        services_.prompts->Message(Phrase(kPhraseReadFailed), DialogKind::Error, kButtonOk);
        return;
    }
    form5_->ShowReading();
    readWatchTimer_.start();
}

void TForm1::RefreshPages() {
    ApplyWorkMode(cfg_.workMode);
    // The pages rebuild their controls from the configuration here as they are added.
}

void TForm1::CommandNotDescribed(const std::string& code) {
    // Shown from a timer, outside the module link's call chain, and never twice at once.
    if (notDescribedOpen_ || notDescribedQueued_) return;
    notDescribedQueued_ = true;
    notDescribedCode_ = code;
    notDescribedTimer_.start();
}

void TForm1::ShowCommandNotDescribed() {
    notDescribedQueued_ = false;
    notDescribedOpen_ = true;
    services_.prompts->Message(QStringLiteral("USB command (") +
                                   QString::fromLatin1(notDescribedCode_.c_str()) +
                                   QStringLiteral(") not described in template file!)"),
                               DialogKind::Error, kButtonOk);
    notDescribedOpen_ = false;
}

void TForm1::LockPollTimer() {
    if (!link_->Connected()) {
        lockPollTimer_.stop();
        unlockPending_ = false;
        return;
    }
    if (lockCheckPending_) {
        lockPollTimer_.stop();
        lockCheckPending_ = false;
        ApplyLockPresentation();
        return;
    }
    if (!unlockPending_) {
        lockPollTimer_.stop();
        return;
    }
    if (link_->Locked()) {
        if (link_->Error()) {
            lockPollTimer_.stop();
            unlockPending_ = false;
            LabelGprsWrongPassword->show();
        }
        return;
    }
    lockPollTimer_.stop();
    unlockPending_ = false;
    ApplyLockPresentation();
    link_->ReadUsbPassword();
}

void TForm1::UnlockGprsSettings() {
    LabelGprsWrongPassword->hide();
    link_->Unlock(EditGprsPassword->text().toLatin1().toStdString());
    unlockPending_ = true;
    lockPollTimer_.start();
}

void TForm1::ApplyLockPresentation() {
    gprsLockShown_ = link_->Locked();
    PanelGprsLock->setVisible(gprsLockShown_);
    if (gprsLockShown_) LabelGprsWrongPassword->hide();
    UpdateTemplateButtons();
}

void TForm1::LampTimerTimer() {
    const bool monitoring = link_->Connected() && link_->Monitoring();
    if (monitoring != statusLampOn_) {
        statusLampOn_ = monitoring;
        StatusLed->setPixmap(Lamp(monitoring, QColor(0, 220, 0)));
    }
    LedBusy->setStyleSheet(link_->Connected() && link_->Busy()
                               ? QStringLiteral("color: rgb(200, 120, 0);")
                               : QString());
    LedMonitoring->setStyleSheet(monitoring ? QStringLiteral("color: rgb(0, 150, 0);") : QString());
    if (!link_->Connected()) LivePanel->SwitchLampsOff();
    LedError->setStyleSheet(link_->Connected() && link_->Error() ? QStringLiteral("color: red;")
                                                                 : QString());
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
    const int index = ComboBoxLanguage->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= table.kalbos.size()) return {};
    return table.kalbos[static_cast<std::size_t>(index)].name;
}

void TForm1::ShowPlanError(const config::PlanError& error) {
    const QString text = error.phrase ? Phrase(error.phrase) : CurrentLanguageText(error.message);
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
            readStartTimer_.start();
        else
            form5_->CloseWindow();
    });
}

void TForm1::SendAllSettings() {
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
    if (!config::SaveTemplateFile(file.toStdString(), cfg_, ctx_, CurrentLanguageName(),
                                  separator ? separator : '.')) {
        services_.prompts->Message(QStringLiteral("Could not write ") + file, DialogKind::Error,
                                   kButtonOk);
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
    if (outcome.languageIndex >= 0 && outcome.languageIndex != ComboBoxLanguage->currentIndex())
        ComboBoxLanguage->setCurrentIndex(outcome.languageIndex);
    templateLoaded_ = true;
    openedFile_ = QFileInfo(file).fileName();
    LabelOpenedFile->setText(openedFile_);
    if (!start_.serviceMode) {
        PageControl1->setCurrentWidget(TabMainScreen);
        inWizard_ = false;
    }
    // A recorded template names its module: kind and lock presentation follow it.
    config::ApplyModuleKind(cfg_);
    ApplyModuleKind();
    ApplyLockPresentation();
    refreshTimer_.start();
    services_.prompts->Message(Phrase(outcome.finalPhrase), DialogKind::Information, kButtonOk);
}

void TForm1::closeEvent(QCloseEvent* event) {
    closing_ = true;
    link_->SetClosing();
    lampTimer_.stop();
    // Nothing of the window's own reacts any more either (a read's watch, the lock poll...).
    for (AppTimer* t :
         {&languageTimer_, &applyTimer_, &timeSyncTimer_, &readStartTimer_, &readWatchTimer_,
          &refreshTimer_, &lockPollTimer_, &blinkTimer_, &notDescribedTimer_})
        t->stop();
    logDispatcher_->Unbind(*link_);
    if (transport_) transport_->stop();
    form5_->CloseWindow();
    logForm_->close();
    // The link has let the module go: the run's logs are complete.
    SaveLogs(false);
    event->accept();
}

}  // namespace krd5::app
