/*
 * Builds the live-log page: three group boxes of status lamps (TCP engine, modem control
 * operations, modem flags), message counters, a GPRS log box with its buttons and a hidden keybus
 * log panel. Every lamp made through the constructor's helper is also kept in lamps_, so
 * SwitchLampsOff reaches all of them. ShowStatus maps one StatusBlock onto the lamps, the signal
 * bar and the counters. Most buttons call the callbacks in LiveLogPanelServices and do nothing
 * when a callback is empty. The GPRS Clear button and the keybus Clear, Save and Expand buttons
 * are handled by the panel itself.
 */
#include "app/logs/live_log_panel.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/named_widget.h"
#include "langqt/message_dialog.h"
#include "link/files.h"

namespace krd5::app {

namespace {

// One row of the control grid: the object names of its label and two lamps, the caption shown, and
// the operation bit that ShowStatus tests for both the request lamp and the process lamp.
struct ControlRow {
    const char* label;  // component names
    const char* request;
    const char* process;
    const char* caption;
    std::uint8_t bit;
};
// The modem operations in the rows' order.
constexpr std::array<ControlRow, 8> kControlRows = {{
    {"LabelOpCheckPresent", "LedReqCheckPresent", "LedProcCheckPresent", "CheckPresent",
     logs::modemop::kCheckPresent},
    {"LabelOpSetup", "LedReqSetup", "LedProcSetup", "Setup", logs::modemop::kSetup},
    {"LabelOpGetFlags", "LedReqGetFlags", "LedProcGetFlags", "GetFlags", logs::modemop::kGetFlags},
    {"LabelOpReset", "LedReqReset", "LedProcReset", "Reset", logs::modemop::kReset},
    {"LabelOpConnect", "LedReqConnect", "LedProcConnect", "Connect", logs::modemop::kConnect},
    {"LabelOpTcpSend", "LedReqTcpSend", "LedProcTcpSend", "TCP send", logs::modemop::kTcpSend},
    {"LabelOpReadData", "LedReqReadData", "LedProcReadData", "Read Data", logs::modemop::kReadData},
    {"LabelOpDisconnect", "LedReqDisconnect", "LedProcDisconnect", "Disconnect",
     logs::modemop::kDisconnect},
}};

}  // namespace

// Adds ".txt" only when the file name has no suffix: "log" becomes "log.txt", while "log.csv" is
// kept as it is.
QString WithTextExtension(const QString& name) {
    return QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".txt") : name;
}

LiveLogPanel::LiveLogPanel(LiveLogPanelServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("PanelLiveLog"));
    // Creates a StatusLamp under the given parent and records it in lamps_. The first string
    // becomes the object name and the second the caption, which is empty for the grid's lamps
    // because their row label names them.
    const auto lamp = [this](QWidget* parent, const char* name, const char* caption) {
        auto* l = new StatusLamp(name, QString::fromLatin1(caption), parent);
        lamps_.push_back(l);
        return l;
    };

    GroupTcpEngine = new QGroupBox(QStringLiteral("TCP Engine"), this);
    GroupTcpEngine->setObjectName(QStringLiteral("GroupTcpEngine"));
    auto* tcp = new QVBoxLayout(GroupTcpEngine);
    LedTcpConnecting = lamp(GroupTcpEngine, "LedTcpConnecting", "Connecting");
    LedTcpConnected = lamp(GroupTcpEngine, "LedTcpConnected", "Connected");
    LedTcpSending = lamp(GroupTcpEngine, "LedTcpSending", "Sending");
    LedMessageSent = lamp(GroupTcpEngine, "LedMessageSent", "MessageSent");
    for (QWidget* w : {LedTcpConnecting, LedTcpConnected, LedTcpSending, LedMessageSent})
        tcp->addWidget(w);
    LabelGsmSignal = Named<QLabel>(GroupTcpEngine, "LabelGsmSignal", QStringLiteral("GSM signal"));
    SignalBar = NewSignalBar("SignalBar", GroupTcpEngine);
    tcp->addWidget(LabelGsmSignal);
    tcp->addWidget(SignalBar);
    tcp->addStretch(1);

    GroupModemControl = new QGroupBox(QStringLiteral("MC55i Control"), this);
    GroupModemControl->setObjectName(QStringLiteral("GroupModemControl"));
    auto* control = new QGridLayout(GroupModemControl);
    control->setVerticalSpacing(0);
    LabelRequest = Named<QLabel>(GroupModemControl, "LabelRequest", QStringLiteral("Request"));
    LabelProcess = Named<QLabel>(GroupModemControl, "LabelProcess", QStringLiteral("Process"));
    control->addWidget(LabelRequest, 0, 1, Qt::AlignHCenter);
    control->addWidget(LabelProcess, 0, 2, Qt::AlignHCenter);
    // Row 0 holds the column headings, so operation i sits in grid row i + 1: its caption in
    // column 0 and its request lamp in column 1.
    for (std::size_t i = 0; i < kControlRows.size(); ++i) {
        const ControlRow& row = kControlRows[i];
        const int r = static_cast<int>(i) + 1;
        ControlRowLabels[i] =
            Named<QLabel>(GroupModemControl, row.label, QString::fromLatin1(row.caption));
        RequestLamps[i] = lamp(GroupModemControl, row.request, "");
        control->addWidget(ControlRowLabels[i], r, 0);
        control->addWidget(RequestLamps[i], r, 1, Qt::AlignHCenter);
    }
    // A second pass fills column 2 with the process lamps in the same row order, so both lamps of
    // one operation share a row.
    for (std::size_t i = 0; i < kControlRows.size(); ++i) {
        ProcessLamps[i] = lamp(GroupModemControl, kControlRows[i].process, "");
        control->addWidget(ProcessLamps[i], static_cast<int>(i) + 1, 2, Qt::AlignHCenter);
    }

    GroupModemFlags = new QGroupBox(QStringLiteral("MC55i Flags"), this);
    GroupModemFlags->setObjectName(QStringLiteral("GroupModemFlags"));
    auto* flags = new QVBoxLayout(GroupModemFlags);
    LedPoweredUp = lamp(GroupModemFlags, "LedPoweredUp", "Powered Up");
    LedPresent = lamp(GroupModemFlags, "LedPresent", "Present");
    LedSettedUp = lamp(GroupModemFlags, "LedSettedUp", "Setted Up");
    LedGsmAttached = lamp(GroupModemFlags, "LedGsmAttached", "GSM Attached");
    LedOpeningConnection = lamp(GroupModemFlags, "LedOpeningConnection", "Opening connection");
    LedModemConnected = lamp(GroupModemFlags, "LedModemConnected", "Connected");
    LedModemTcpSending = lamp(GroupModemFlags, "LedModemTcpSending", "TCP Sending");
    for (QWidget* w : {LedPoweredUp, LedPresent, LedSettedUp, LedGsmAttached, LedOpeningConnection,
                       LedModemConnected, LedModemTcpSending})
        flags->addWidget(w);
    flags->addStretch(1);

    // Labels go in column 0 and values in column 1. The stretch on column 2 keeps both packed to
    // the left.
    auto* counters = new QGridLayout;
    LabelBufferCount =
        Named<QLabel>(this, "LabelBufferCount", QStringLiteral("Buffer message count:"));
    BufferCount = Named<QLabel>(this, "BufferCount", QStringLiteral("0"));
    LabelSentCount = Named<QLabel>(this, "LabelSentCount", QStringLiteral("Sent message count:"));
    SentCount = Named<QLabel>(this, "SentCount", QStringLiteral("0"));
    counters->addWidget(LabelBufferCount, 0, 0);
    counters->addWidget(BufferCount, 0, 1);
    counters->addWidget(LabelSentCount, 1, 0);
    counters->addWidget(SentCount, 1, 1);
    counters->setColumnStretch(2, 1);

    GprsLogBox = new QPlainTextEdit(this);
    GprsLogBox->setObjectName(QStringLiteral("GprsLogBox"));
    GprsLogBox->setReadOnly(true);
    GprsLogBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    CheckBoxLock = Named<QCheckBox>(this, "CheckBoxLock", QStringLiteral("Lock"));
    CheckBoxPutRegisters =
        Named<QCheckBox>(this, "CheckBoxPutRegisters", QStringLiteral("Put Registers into LOG"));
    ButtonClearGprsLog = Named<QPushButton>(this, "ButtonClearGprsLog", QStringLiteral("Clear"));
    ButtonShowLogForm =
        Named<QPushButton>(this, "ButtonShowLogForm", QStringLiteral("Show log form"));
    ButtonSaveGprsLog = Named<QPushButton>(this, "ButtonSaveGprsLog", QStringLiteral("Save log"));
    SaveLog = Named<QPushButton>(this, "SaveLog", QStringLiteral("SaveLog"));
    // SaveLog is built and wired like the Save log button, since both call services_.saveLogs, but
    // it starts hidden.
    SaveLog->hide();
    connect(ButtonClearGprsLog, &QPushButton::clicked, this, &LiveLogPanel::ClearGprsBox);
    connect(ButtonShowLogForm, &QPushButton::clicked, this, [this] {
        if (services_.showLogForm) services_.showLogForm();
    });
    for (QPushButton* b : {ButtonSaveGprsLog, SaveLog})
        connect(b, &QPushButton::clicked, this, [this] {
            if (services_.saveLogs) services_.saveLogs();
        });
    auto* gprsButtons = new QHBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(CheckBoxLock), static_cast<QWidget*>(CheckBoxPutRegisters)})
        gprsButtons->addWidget(w);
    gprsButtons->addStretch(1);
    for (QWidget* w : {ButtonClearGprsLog, ButtonShowLogForm, ButtonSaveGprsLog, SaveLog})
        gprsButtons->addWidget(w);

    PanelKeybusLog = new QWidget(this);
    PanelKeybusLog->setObjectName(QStringLiteral("PanelKeybusLog"));
    // The panel's height is always fixed, either kKeybusPanelHeight or kKeybusPanelExpandedHeight,
    // so the layout never stretches it.
    PanelKeybusLog->setFixedHeight(kKeybusPanelHeight);
    auto* keybus = new QVBoxLayout(PanelKeybusLog);
    keybus->setContentsMargins(0, 0, 0, 0);
    auto* keybusBar = new QHBoxLayout;
    LabelKeybusLog = Named<QLabel>(PanelKeybusLog, "LabelKeybusLog", QStringLiteral("Keybus Log"));
    ButtonKeybusClear =
        Named<QPushButton>(PanelKeybusLog, "ButtonKeybusClear", QStringLiteral("Clear"));
    ButtonKeybusSave =
        Named<QPushButton>(PanelKeybusLog, "ButtonKeybusSave", QStringLiteral("Save"));
    ButtonKeybusGet = Named<QPushButton>(PanelKeybusLog, "ButtonKeybusGet", QStringLiteral("Get"));
    ButtonKeybusExpand =
        Named<QPushButton>(PanelKeybusLog, "ButtonKeybusExpand", QStringLiteral("Expand"));
    keybusBar->addWidget(LabelKeybusLog);
    keybusBar->addStretch(1);
    for (QWidget* w : {ButtonKeybusClear, ButtonKeybusSave, ButtonKeybusGet, ButtonKeybusExpand})
        keybusBar->addWidget(w);
    KeybusLogBox = new QPlainTextEdit(PanelKeybusLog);
    KeybusLogBox->setObjectName(QStringLiteral("KeybusLogBox"));
    keybus->addLayout(keybusBar);
    keybus->addWidget(KeybusLogBox, 1);
    PanelKeybusLog->hide();
    connect(ButtonKeybusClear, &QPushButton::clicked, KeybusLogBox, &QPlainTextEdit::clear);
    connect(ButtonKeybusSave, &QPushButton::clicked, this, &LiveLogPanel::SaveKeybusLog);
    connect(ButtonKeybusGet, &QPushButton::clicked, this, [this] {
        if (services_.getEventLog) services_.getEventLog();
    });
    // Any height other than the expanded one switches to expanded, so the first click after
    // construction expands the panel and the next one shrinks it back.
    connect(ButtonKeybusExpand, &QPushButton::clicked, this, [this] {
        PanelKeybusLog->setFixedHeight(PanelKeybusLog->height() == kKeybusPanelExpandedHeight
                                           ? kKeybusPanelHeight
                                           : kKeybusPanelExpandedHeight);
    });

    auto* groups = new QHBoxLayout;
    groups->addWidget(GroupTcpEngine);
    groups->addWidget(GroupModemControl);
    groups->addWidget(GroupModemFlags);
    groups->addStretch(1);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addLayout(groups);
    root->addLayout(counters);
    root->addLayout(gprsButtons);
    // Only the GPRS log box takes the page's spare height (stretch 1); the keybus panel keeps its
    // fixed height below it.
    root->addWidget(GprsLogBox, 1);
    root->addWidget(PanelKeybusLog);
}

// Each call sets every lamp on or off from the block, so the panel shows the latest status alone,
// with nothing carried over from earlier blocks.
void LiveLogPanel::ShowStatus(const logs::StatusBlock& s) {
    LedTcpConnecting->SetOn(s.TcpConnecting());
    LedTcpConnected->SetOn(s.TcpConnected());
    LedTcpSending->SetOn(s.TcpSending());
    LedMessageSent->SetOn(s.MessageSent());
    // The level is capped at kSignalBarMaximum before it reaches the bar.
    SignalBar->setValue(std::min(s.SignalLevel(), logs::StatusBlock::kSignalBarMaximum));
    for (std::size_t i = 0; i < kControlRows.size(); ++i) {
        // The same bit of each row selects both its request state and its in-process state.
        RequestLamps[i]->SetOn(s.Requested(kControlRows[i].bit));
        ProcessLamps[i]->SetOn(s.InProcess(kControlRows[i].bit));
    }
    LedPoweredUp->SetOn(s.ModemFlag(logs::modemflag::kPoweredUp));
    LedPresent->SetOn(s.ModemFlag(logs::modemflag::kPresent));
    LedSettedUp->SetOn(s.ModemFlag(logs::modemflag::kSetUp));
    LedGsmAttached->SetOn(s.ModemFlag(logs::modemflag::kGsmAttached));
    LedOpeningConnection->SetOn(s.ModemFlag(logs::modemflag::kOpeningConnection));
    LedModemConnected->SetOn(s.ModemFlag(logs::modemflag::kConnected));
    LedModemTcpSending->SetOn(s.ModemFlag(logs::modemflag::kTcpSending));
    BufferCount->setText(QString::number(s.buffered));
    SentCount->setText(QString::number(s.sent));
}

// lamps_ holds every lamp built in the constructor: four TCP engine lamps, eight request lamps,
// eight process lamps and seven flag lamps, 27 in all.
void LiveLogPanel::SwitchLampsOff() {
    for (StatusLamp* l : lamps_) l->SetOn(false);
}

void LiveLogPanel::GprsLineAdded(const QString& line, bool shownInServiceMode) {
    // Lines are dropped, not queued, while the box is locked or when the caller says they are not
    // shown; unlocking does not bring them back.
    if (!shownInServiceMode || CheckBoxLock->isChecked()) return;
    // A register line carries CR LF inside: two lines of the box.
    QString text = line;
    // Only the CR LF pair is replaced; a lone CR or LF reaches appendPlainText as it is.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    GprsLogBox->appendPlainText(text);
}

void LiveLogPanel::ClearGprsBox() {
    GprsLogBox->clear();
}

bool LiveLogPanel::PutRegisters() const {
    return CheckBoxPutRegisters->isChecked();
}

void LiveLogPanel::SaveKeybusLog() {
    // Without a chooser, or when it returns an empty name, nothing is written.
    if (!services_.chooseKeybusFile) return;
    const QString chosen = services_.chooseKeybusFile();
    if (chosen.isEmpty()) return;
    const QString file = WithTextExtension(chosen);
    // The box's text is written as UTF-8, exactly as shown, with no line-ending conversion.
    const QByteArray text = KeybusLogBox->toPlainText().toUtf8();
    // Saved as every file is: whole or not at all, and a failure is told.
    const SaveResult saved =
        ReplaceFileBytes(QFile::encodeName(file).toStdString(),
                         std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                         NewFileAccess::Shared);
    // A failure opens an error dialog with an OK button that shows the file name and
    // SaveErrorText's reason; success shows nothing.
    if (!saved)
        WideMessagedlg((QStringLiteral("Could not write ") + file + QStringLiteral(": ") +
                        QString::fromStdString(SaveErrorText(saved)))
                           .toStdU16String(),
                       MsgDlgType::error, mbOK);
}

}  // namespace krd5::app
