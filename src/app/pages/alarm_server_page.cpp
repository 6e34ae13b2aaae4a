/*
 * Builds the wizard page for the alarm server settings. Its combo boxes and check boxes are bound
 * through member pointers to fields of cfg.alarm, and the "register" box changes automatically
 * while the user has not clicked it. Once LinkBound has installed the link's OnASStatus callback,
 * the module's status reports arrive and are turned into a state, which appears as coloured text.
 * Show stores the page context, reapplies the enable rules and firmware visibility, and refills
 * the registered-user list; deleting a user goes through a write plan run by the window.
 */
#include "app/pages/alarm_server_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/named_widget.h"
#include "config/page_actions.h"
#include "config/page_rules.h"
#include "link/payloads.h"

namespace krd5::app {

namespace {

// The system BI is shown zero-padded to this many digits, so 12345 appears as "0000012345".
constexpr int kSystemBIDigits = 10;

// Each combo box widens to fit its longest item.
QComboBox* NewCombo(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = Named<QComboBox>(parent, name);
    c->addItems(items);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

// These period items are shared by three combos, and their bindings store the chosen index, not a
// duration.
const QStringList kPeriods = {QStringLiteral("No"), QStringLiteral("10 minutes"),
                              QStringLiteral("1 hour"), QStringLiteral("24 hours"),
                              QStringLiteral("Every week")};

}  // namespace

// Turns a status payload into a page state. A payload that does not decode, or a bit value other
// than the five listed, gives None, which ShowServerStatus ignores.
AlarmServerState AlarmServerStateOf(const tduomenys& payload) {
    const std::optional<std::uint8_t> bit = DecodeAlarmServerStatus(payload);
    if (!bit) return AlarmServerState::None;
    switch (*bit) {
        case 0x10:
            return AlarmServerState::Done;
        case 0x80:
            return AlarmServerState::Refused;
        case 0x20:
            return AlarmServerState::NoAnswer;
        case 0x08:
            return AlarmServerState::Connecting;
        case 0x04:
            return AlarmServerState::Sending;
        default:
            return AlarmServerState::None;
    }
}

AlarmServerPage::AlarmServerPage(PageServices pageServices, QWidget* parent)
    : Page(kSpec, std::move(pageServices), parent) {
    // ---- What the module reports ----
    GroupReporting = new QGroupBox(QStringLiteral("Alarm server reporting"), body());
    GroupReporting->setObjectName(QStringLiteral("GroupReporting"));
    auto* reporting = new QGridLayout(GroupReporting);
    LabelTechnicalInfo =
        Named<QLabel>(GroupReporting, "LabelTechnicalInfo", QStringLiteral("Technical info:"));
    ComboTechnicalInfo = NewCombo(GroupReporting, "ComboTechnicalInfo", kPeriods);
    LabelEventLog = Named<QLabel>(GroupReporting, "LabelEventLog", QStringLiteral("Event log:"));
    ComboEventLog = NewCombo(GroupReporting, "ComboEventLog", kPeriods);
    LabelMotionDetection =
        Named<QLabel>(GroupReporting, "LabelMotionDetection", QStringLiteral("Motion detection:"));
    ComboMotionDetection = NewCombo(GroupReporting, "ComboMotionDetection", kPeriods);
    // The motion detection row is hidden but still bound (see its binding below), so its value is
    // still read and written.
    LabelMotionDetection->hide();
    ComboMotionDetection->hide();
    CheckEveryEvent =
        Named<QCheckBox>(GroupReporting, "CheckEveryEvent", QStringLiteral("Every event"));
    LabelTechnicalInfo->setBuddy(ComboTechnicalInfo);
    LabelEventLog->setBuddy(ComboEventLog);
    reporting->addWidget(LabelTechnicalInfo, 0, 0);
    reporting->addWidget(ComboTechnicalInfo, 0, 1);
    reporting->addWidget(LabelEventLog, 1, 0);
    reporting->addWidget(ComboEventLog, 1, 1);
    // The every-event box sits beside the event log combo, which ApplyRules disables while the box
    // is checked.
    reporting->addWidget(CheckEveryEvent, 1, 2);
    reporting->addWidget(LabelMotionDetection, 2, 0);
    reporting->addWidget(ComboMotionDetection, 2, 1);
    reporting->setColumnStretch(3, 1);

    GroupPrivacy = new QGroupBox(QStringLiteral("Alarm server privacy"), body());
    GroupPrivacy->setObjectName(QStringLiteral("GroupPrivacy"));
    auto* privacy = new QVBoxLayout(GroupPrivacy);
    CheckReportUserNames =
        Named<QCheckBox>(GroupPrivacy, "CheckReportUserNames", QStringLiteral("Report user names"));
    CheckReportZoneNames =
        Named<QCheckBox>(GroupPrivacy, "CheckReportZoneNames", QStringLiteral("Report zone names"));
    CheckSaveEventLog =
        Named<QCheckBox>(GroupPrivacy, "CheckSaveEventLog", QStringLiteral("Save event log"));
    for (QWidget* w : {CheckReportUserNames, CheckReportZoneNames, CheckSaveEventLog})
        privacy->addWidget(w);

    // ---- Control over GPRS ----
    GroupControlViaGprs = new QGroupBox(QStringLiteral("Control via GPRS"), body());
    GroupControlViaGprs->setObjectName(QStringLiteral("GroupControlViaGprs"));
    auto* control = new QGridLayout(GroupControlViaGprs);
    CheckStayConnected = Named<QCheckBox>(
        GroupControlViaGprs, "CheckStayConnected",
        QStringLiteral("Stay connected to the alarm server for control by the applications"));
    LabelPingPeriod = Named<QLabel>(GroupControlViaGprs, "LabelPingPeriod",
                                    QStringLiteral("Server PING period:"));
    ComboPingPeriod = NewCombo(
        GroupControlViaGprs, "ComboPingPeriod",
        {QStringLiteral("1 min."), QStringLiteral("2 min."), QStringLiteral("3 min."),
         QStringLiteral("5 min."), QStringLiteral("10 min. (default)"), QStringLiteral("15 min.")});
    LabelPingPeriod->setBuddy(ComboPingPeriod);
    control->addWidget(CheckStayConnected, 0, 0, 1, 3);
    control->addWidget(LabelPingPeriod, 1, 0);
    control->addWidget(ComboPingPeriod, 1, 1);
    control->setColumnStretch(2, 1);

    CheckRegister =
        Named<QCheckBox>(body(), "CheckRegister",
                         QStringLiteral("Register / send data to the alarm server after sending"));
    // This is the only visible status text. The five labels below stay hidden and only carry named
    // texts, which ShowStatusText copies here.
    LabelServerStatus = Named<QLabel>(body(), "LabelServerStatus", QString());
    {
        QFont f = LabelServerStatus->font();
        f.setBold(true);
        LabelServerStatus->setFont(f);
        LabelServerStatus->setWordWrap(true);
    }
    LabelStatusDone = Named<QLabel>(body(), "LabelStatusDone",
                                    QStringLiteral("Alarm server: the module is registered and its "
                                                   "data were sent."));
    LabelStatusRefused = Named<QLabel>(
        body(), "LabelStatusRefused",
        QStringLiteral("Alarm server: the registration was refused. Check the settings and "
                       "send them again."));
    LabelStatusNoAnswer = Named<QLabel>(
        body(), "LabelStatusNoAnswer",
        QStringLiteral("Alarm server: no answer from the server. Check the GPRS settings and "
                       "send the settings again."));
    LabelStatusConnecting = Named<QLabel>(body(), "LabelStatusConnecting",
                                          QStringLiteral("Alarm server: connecting..."));
    LabelStatusSending = Named<QLabel>(body(), "LabelStatusSending",
                                       QStringLiteral("Alarm server: sending data..."));
    for (QLabel* l : {LabelStatusDone, LabelStatusRefused, LabelStatusNoAnswer,
                      LabelStatusConnecting, LabelStatusSending})
        l->hide();

    // ---- What the server knows ----
    GroupAlarmServerInfo = new QGroupBox(QStringLiteral("Alarm server info"), body());
    GroupAlarmServerInfo->setObjectName(QStringLiteral("GroupAlarmServerInfo"));
    auto* info = new QGridLayout(GroupAlarmServerInfo);
    LabelSystemBI =
        Named<QLabel>(GroupAlarmServerInfo, "LabelSystemBI", QStringLiteral("System BI:"));
    EditSystemBI = new QLineEdit(GroupAlarmServerInfo);
    EditSystemBI->setObjectName(QStringLiteral("EditSystemBI"));
    // The system BI is shown for reading only; Show fills it from the configuration.
    EditSystemBI->setReadOnly(true);
    EditSystemBI->setFixedWidth(120);
    LabelSystemBI->setBuddy(EditSystemBI);
    LabelRegisteredUsers = Named<QLabel>(GroupAlarmServerInfo, "LabelRegisteredUsers",
                                         QStringLiteral("Registered users:"));
    ListRegisteredUsers = new QListWidget(GroupAlarmServerInfo);
    ListRegisteredUsers->setObjectName(QStringLiteral("ListRegisteredUsers"));
    ListRegisteredUsers->setMinimumHeight(120);
    ButtonDeleteUser =
        new QPushButton(QStringLiteral("Delete selected user"), GroupAlarmServerInfo);
    ButtonDeleteUser->setObjectName(QStringLiteral("ButtonDeleteUser"));
    info->addWidget(LabelSystemBI, 0, 0);
    info->addWidget(EditSystemBI, 0, 1, Qt::AlignLeft);
    info->addWidget(LabelRegisteredUsers, 1, 0, 1, 2);
    info->addWidget(ListRegisteredUsers, 2, 0, 1, 2);
    info->addWidget(ButtonDeleteUser, 3, 0, 1, 2, Qt::AlignLeft);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(GroupReporting);
    left->addWidget(GroupPrivacy);
    left->addWidget(GroupControlViaGprs);
    left->addWidget(CheckRegister);
    left->addWidget(LabelServerStatus);
    left->addStretch(1);
    columns->addLayout(left, 1);
    GroupAlarmServerInfo->setMaximumWidth(250);
    columns->addWidget(GroupAlarmServerInfo);
    bodyLayout()->addLayout(columns, 1);

    // ---- Bindings ----
    using config::AlarmSettingsBlock;
    // The field is a pointer to an int member of AlarmSettingsBlock, so one lambda binds any combo
    // box to its own field of cfg.alarm.
    const auto combo = [this](QComboBox* c, int AlarmSettingsBlock::*field) {
        bindings().ComboBox(
            c, [field](const Configuration& cfg) { return cfg.alarm.*field; },
            [field](Configuration& cfg, int i) { cfg.alarm.*field = i; });
    };
    const auto box = [this](QCheckBox* c, bool AlarmSettingsBlock::*field) {
        bindings().CheckBox(
            c, [field](const Configuration& cfg) { return cfg.alarm.*field; },
            [field](Configuration& cfg, bool on) { cfg.alarm.*field = on; });
    };
    combo(ComboTechnicalInfo, &AlarmSettingsBlock::technicalInfo);
    combo(ComboEventLog, &AlarmSettingsBlock::eventLog);
    combo(ComboMotionDetection, &AlarmSettingsBlock::motionDetection);
    combo(ComboPingPeriod, &AlarmSettingsBlock::pingIndex);
    box(CheckEveryEvent, &AlarmSettingsBlock::everyEvent);
    box(CheckStayConnected, &AlarmSettingsBlock::stayConnected);
    box(CheckReportUserNames, &AlarmSettingsBlock::reportUserNames);
    box(CheckReportZoneNames, &AlarmSettingsBlock::reportZoneNames);
    box(CheckSaveEventLog, &AlarmSettingsBlock::saveEventLog);
    // Unlike the other boxes, a user toggle here also records that the user has taken over the
    // choice.
    bindings().CheckBox(
        CheckRegister, [](const Configuration& cfg) { return cfg.alarm.registerRequest; },
        [](Configuration& cfg, bool on) {
            cfg.alarm.registerRequest = on;
            cfg.alarm.registerClicked = true;  // from now on the box no longer follows
        });
    // The edits that change what the register box follows (the binding wrote them already).
    for (QComboBox* c : {ComboTechnicalInfo, ComboEventLog})
        connect(c, &QComboBox::activated, this, &AlarmServerPage::AutomaticRegisterRequest);
    for (QCheckBox* c : {CheckEveryEvent, CheckStayConnected})
        connect(c, &QCheckBox::toggled, this, &AlarmServerPage::AutomaticRegisterRequest);
    connect(ButtonDeleteUser, &QPushButton::clicked, this, &AlarmServerPage::DeleteRegisteredUser);
    // This gives a consistent start from a default configuration before the first Show.
    ApplyRules();
    ShowRegisteredUsers(Configuration{});
}

void AlarmServerPage::Show(const Configuration& cfg, const PageOffers& offers) {
    // The context is kept for DeleteRegisteredUser, which builds its plan after Show has returned.
    context_ = offers.context;
    Page::Show(cfg, offers);
    ApplyRules();
    ShowRegisteredUsers(cfg);
    // The arguments give a field width of 10, base 10 and a '0' fill character.
    EditSystemBI->setText(
        QStringLiteral("%1").arg(cfg.sysBI, kSystemBIDigits, 10, QLatin1Char('0')));
    ApplyFirmware(cfg);
}

bool AlarmServerPage::Retranslate() {
    // Retranslating changes the hidden carriers' texts, so the status text is copied again to show
    // the new language.
    const bool translated = Page::Retranslate();
    ShowStatusText();
    return translated;
}

void AlarmServerPage::LinkBound() {
    if (!services().link) return;
    // The callback is stored on the link and can outlive the page; the QPointer turns null when
    // the page is destroyed, and the report is then dropped.
    services().link->OnASStatus = [guard = QPointer<AlarmServerPage>(this)](TKRD2&,
                                                                            const tduomenys& p) {
        if (guard) guard->ShowServerStatus(p);
    };
}

void AlarmServerPage::ApplyFirmware(const Configuration& cfg) {
    const config::FirmwareOffers offers = config::OffersFor(cfg.firmware, cfg.kind);
    // The register box goes with the GPRS control group, so both appear only when the firmware
    // offers GPRS control.
    GroupControlViaGprs->setVisible(offers.controlViaGprs);
    CheckRegister->setVisible(offers.controlViaGprs);
    GroupAlarmServerInfo->setVisible(offers.alarmServerInfo);
}

void AlarmServerPage::ModuleConnected(const Configuration& cfg) {
    // A new connection clears the previous module's status before any new report arrives.
    state_ = AlarmServerState::None;
    ShowStatusText();
    ApplyFirmware(cfg);
}

// The every-event rule: the event log needs no period while every event is sent; the ping
// period only matters while the module stays connected.
void AlarmServerPage::ApplyRules() {
    // These enable states follow the boxes' checked states; they are reapplied after Show and
    // after each edit that feeds them.
    ComboEventLog->setEnabled(!CheckEveryEvent->isChecked());
    ComboPingPeriod->setEnabled(CheckStayConnected->isChecked());
    LabelPingPeriod->setEnabled(CheckStayConnected->isChecked());
}

void AlarmServerPage::AutomaticRegisterRequest() {
    ApplyRules();
    Configuration* cfg = configuration();
    if (!cfg) return;
    // When the automatic rule leaves registerRequest unchanged, the box is not touched and nothing
    // blinks.
    const bool before = cfg->alarm.registerRequest;
    config::UpdateRegisterRequest(cfg->alarm);
    if (cfg->alarm.registerRequest == before) return;
    {
        // Blocking the signals keeps this automatic change from reaching the box's binding, which
        // would otherwise mark registerClicked.
        const QSignalBlocker block(CheckRegister);
        CheckRegister->setChecked(cfg->alarm.registerRequest);
    }
    // The box blinks only when it is visible, so hidden firmware options do not flash.
    if (services().blink && CheckRegister->isVisible()) services().blink({CheckRegister}, {});
}

void AlarmServerPage::ShowRegisteredUsers(const Configuration& cfg) {
    // The selection is restored only if it is still in range: with row 3 selected and 2 rows left,
    // nothing stays selected.
    const int current = ListRegisteredUsers->currentRow();
    ListRegisteredUsers->clear();
    // The row count is clamped to 0 .. kUserCount, so a negative count shows an empty list and an
    // oversized count cannot read past the array.
    const int rows = std::clamp(cfg.registeredUserRows, 0, config::kUserCount);
    for (int r = 0; r < rows; ++r)
        ListRegisteredUsers->addItem(
            QString::fromStdU16String(cfg.registeredUsers[static_cast<std::size_t>(r)]));
    if (current >= 0 && current < rows) ListRegisteredUsers->setCurrentRow(current);
}

void AlarmServerPage::DeleteRegisteredUser() {
    Configuration* cfg = configuration();
    const int row = ListRegisteredUsers->currentRow();
    if (!cfg || row < 0) return;
    // A default context stands in when Show has not yet supplied one.
    const config::ConfigContext fallback;
    const config::WritePlan plan =
        config::DeleteRegisteredUserPlan(*cfg, row, context_ ? *context_ : fallback);
    // After the plan has run, the list is reshown from cfg as it now stands, and the edit is
    // announced.
    if (services().runPlan) services().runPlan(plan);
    ShowRegisteredUsers(*cfg);
    Q_EMIT edited();
}

void AlarmServerPage::ShowServerStatus(const tduomenys& payload) {
    const AlarmServerState state = AlarmServerStateOf(payload);
    // A None report is ignored, so the last known status stays on screen.
    if (state == AlarmServerState::None) return;
    state_ = state;
    ShowStatusText();
}

void AlarmServerPage::ShowStatusText() {
    QLabel* source = nullptr;
    // None, Connecting and Sending keep the black default; only Done is green and only the two
    // failures are red.
    QString colour = QStringLiteral("black");
    switch (state_) {
        case AlarmServerState::None:
            break;
        case AlarmServerState::Done:
            source = LabelStatusDone;
            colour = QStringLiteral("rgb(0, 120, 0)");
            break;
        case AlarmServerState::Refused:
            source = LabelStatusRefused;
            colour = QStringLiteral("rgb(190, 0, 0)");
            break;
        case AlarmServerState::NoAnswer:
            source = LabelStatusNoAnswer;
            colour = QStringLiteral("rgb(190, 0, 0)");
            break;
        case AlarmServerState::Connecting:
            source = LabelStatusConnecting;
            break;
        case AlarmServerState::Sending:
            source = LabelStatusSending;
            break;
    }
    // With no state (None) there is no source label, so the status text is cleared.
    LabelServerStatus->setText(source ? source->text() : QString());
    LabelServerStatus->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
}

}  // namespace krd5::app
