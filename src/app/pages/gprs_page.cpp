/*
 * Builds and runs the GPRS page: two channel groups, the APN and heartbeat settings, an APN finder
 * filled from APN.txt, and a lock panel for a password-protected module. Most controls are tied to
 * the configuration through Bindings. UpdatePresentation recomputes visibility, enabling and field
 * colours from the configuration, the lock flag and the firmware, and is re-run after most edits.
 * A timer, once started, refreshes the lock state while the link is connected; Unlock passes the
 * password on, and GprsUnlockEnded takes the outcome. The protocol lists are rebuilt whenever a
 * configuration or module is shown, and again on retranslation.
 */
#include "app/pages/gprs_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/named_widget.h"
#include "app/pages/module_text_edit.h"
#include "app/ui_language.h"
#include "config/gprs_rules.h"
#include "config/notification_tree.h"
#include "config/page_actions.h"
#include "config/page_rules.h"
#include "config/value_rules.h"
#include "config/write_plan.h"

namespace krd5::app {

namespace {
// The interval handed to the lock-check timer.
constexpr int kLockCheckMs = 500;
// Phrase whose short text names the password box in its refusal messages.
constexpr int kPhraseUsbPassword = 315;
// First phrase of the protocol list; FillProtocolLists takes three or four consecutive phrases
// from here.
constexpr int kFirstProtocolPhrase = 412;
const QColor kWarningColour(255, 234, 234);  // 15395583

// The receiver protocols before any module was connected.
const char* const kDesignedProtocols[] = {"Enigma II", "Tolvan KSP", "Micron CSV", "Manitou FEP",
                                          "Patriot IP"};

// A length or width of 0 leaves the edit's default maximum length or width.
QLineEdit* NewEdit(QWidget* parent, const QString& name, int length, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (length > 0) edit->setMaxLength(length);
    if (width > 0) edit->setFixedWidth(width);
    return edit;
}

// Callers take the row back through layout() and cast it to QHBoxLayout, which holds because the
// panel's only layout is this one.
QWidget* NewPanel(QWidget* parent, const QString& name) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    return panel;
}

// Only the Base role changes. Warning uses the fixed warning colour, ButtonFace the application's
// button colour, and any other value the application's base colour.
void SetColour(QWidget* w, config::FieldColour colour) {
    QPalette p = w->palette();
    const QPalette app = QApplication::palette(w);
    p.setColor(QPalette::Base, colour == config::FieldColour::Warning ? kWarningColour
                               : colour == config::FieldColour::ButtonFace
                                   ? app.color(QPalette::Button)
                                   : app.color(QPalette::Base));
    w->setPalette(p);
}

}  // namespace

GprsPage::GprsPage(PageServices pageServices, QWidget* parent)
    : Page(kSpec, std::move(pageServices), parent),
      link_(*services().link),
      lockCheckTimer_(*services().timers, kLockCheckMs, [this] {
          // Polls only while the link is connected, so a disconnected module leaves the last shown
          // lock state.
          if (link_.Connected()) ShowLockState();
      }) {
    // Default nation source for the APN finder; the search reads userNation at each opening and
    // treats an empty function as nation 0.
    userNation = [] { return NationOfEnvironment(); };
    // Without a program folder locations_ stays empty, and the finder then offers no location and
    // only Cancel.
    if (!services().programFolder.isEmpty())
        locations_ = LoadApnList(
            QDir(services().programFolder).filePath(QStringLiteral("APN.txt")).toStdString(), 0);
    PanelGprsLock = new QWidget(body());
    PanelGprsLock->setObjectName(QStringLiteral("PanelGprsLock"));
    auto* panel = new QVBoxLayout(PanelGprsLock);
    panel->setContentsMargins(0, 0, 0, 0);
    LabelGprsLock =
        new QLabel(QStringLiteral("Enter password to be able to change GPRS Reporting settings"),
                   PanelGprsLock);
    LabelGprsLock->setObjectName(QStringLiteral("LabelGprsLock"));
    LabelGprsLock->setWordWrap(true);
    panel->addWidget(LabelGprsLock);
    auto* row = new QHBoxLayout;
    EditGprsPassword = new QLineEdit(PanelGprsLock);
    EditGprsPassword->setObjectName(QStringLiteral("EditGprsPassword"));
    // The box accepts only what the USB-password field can hold, so Unlock sees a refusal only for
    // text that slipped past it.
    GuardModuleText(EditGprsPassword, config::TextField::UsbPassword,
                    [] { return PhraseShort(kPhraseUsbPassword); });
    EditGprsPassword->setEchoMode(QLineEdit::Password);
    EditGprsPassword->setMinimumWidth(200);
    row->addWidget(EditGprsPassword);
    ButtonGprsUnlock = new QPushButton(QStringLiteral("Unlock"), PanelGprsLock);
    ButtonGprsUnlock->setObjectName(QStringLiteral("ButtonGprsUnlock"));
    row->addWidget(ButtonGprsUnlock);
    LabelGprsWrongPassword =
        new QLabel(QStringLiteral("Password you entered is incorrect"), PanelGprsLock);
    LabelGprsWrongPassword->setObjectName(QStringLiteral("LabelGprsWrongPassword"));
    LabelGprsWrongPassword->setStyleSheet(QStringLiteral("color: rgb(190, 0, 0);"));
    LabelGprsWrongPassword->hide();
    row->addWidget(LabelGprsWrongPassword, 1);
    panel->addLayout(row);
    // Stays hidden until ShowLockState finds the link locked.
    PanelGprsLock->hide();
    bodyLayout()->addWidget(PanelGprsLock);
    connect(ButtonGprsUnlock, &QPushButton::clicked, this, &GprsPage::Unlock);
    // Return in the box unlocks just as the button does.
    connect(EditGprsPassword, &QLineEdit::returnPressed, this, &GprsPage::Unlock);

    auto* groups = new QHBoxLayout;
    groups->setSpacing(10);
    // Each channel's group is created inside BuildChannel, so both must be built before they are
    // added to the row.
    BuildChannel(0);
    BuildChannel(1);
    groups->addWidget(channels[0].group, 1, Qt::AlignTop);
    groups->addWidget(channels[1].group, 1, Qt::AlignTop);
    bodyLayout()->addLayout(groups);
    // The settings must be built first because BuildApnFinder places its panel in the settings
    // group's grid.
    BuildSettings();
    bodyLayout()->addWidget(GroupBoxGprsSettings);
    BuildApnFinder();
    bodyLayout()->addStretch(1);
    // Fills the lists from a default configuration and lays the page out before any configuration
    // is shown.
    FillProtocolLists(Configuration{});
    UpdatePresentation();
}

// ------------------------------------------------------------------------------ building

void GprsPage::BuildChannel(int index) {
    // index is 0 or 1; object names and captions use index + 1.
    Channel& ch = channels[static_cast<std::size_t>(index)];
    const QString n = QString::number(index + 1);
    // Every row panel of a channel is named with this prefix and a running count, the key panel
    // included.
    const QString prefix = QStringLiteral("CH%1_Panel").arg(index + 1);
    ch.group = new QGroupBox(QStringLiteral("Channel %1").arg(n), body());
    ch.group->setObjectName(QStringLiteral("GroupBoxChannel") + n);
    auto* stack = new QVBoxLayout(ch.group);
    stack->setSpacing(4);
    // Each call creates the next numbered row, appends it to ch.panels and returns its row layout.
    // The resulting order is: channel row 0, address row 1, protocol row 2, key panel 3, then the
    // SMS rows for channel 1 and the same-PSTN row. UpdatePresentation relies on panels[1] being
    // the address row.
    auto panel = [&]() {
        QWidget* p = NewPanel(ch.group, prefix + QString::number(ch.panels.size() + 1));
        ch.panels.push_back(p);
        stack->addWidget(p);
        return static_cast<QHBoxLayout*>(p->layout());
    };
    const auto name = [&](const char* base) { return QString::fromLatin1(base) + n; };

    QHBoxLayout* row = panel();
    ch.labelChannel = Named<QLabel>(ch.group, "", "Channel:");
    ch.labelChannel->setObjectName(name("LabelChannel"));
    ch.channel = new QComboBox(ch.group);
    ch.channel->setObjectName(name("ComboBoxChannel"));
    ch.channel->addItems({QStringLiteral("Not used"), QStringLiteral("Used")});
    // Only channel 2 has a third mode; the combo's item index is cast to Channel2Mode when stored.
    if (index == 1) ch.channel->addItem(QStringLiteral("Reserve"));
    row->addWidget(ch.labelChannel);
    row->addWidget(ch.channel);
    row->addStretch(1);
    ch.labelAccount = Named<QLabel>(ch.group, "", "Account:");
    ch.labelAccount->setObjectName(name("LabelAccount"));
    ch.account = NewEdit(ch.group, name("EditAccount"), 0, 52);
    row->addWidget(ch.labelAccount);
    row->addWidget(ch.account);

    row = panel();
    ch.labelAddress = Named<QLabel>(ch.group, "", "Address:");
    ch.labelAddress->setObjectName(name("LabelAddress"));
    ch.address = NewEdit(ch.group, name("EditAddress"), 0, 0);
    ch.address->setMinimumWidth(100);
    ch.labelColon = Named<QLabel>(ch.group, "", ":");
    ch.labelColon->setObjectName(name("LabelColon"));
    ch.labelPort = Named<QLabel>(ch.group, "", "Port:");
    ch.labelPort->setObjectName(name("LabelPort"));
    ch.port = NewEdit(ch.group, name("EditPort"), 0, 56);
    row->addWidget(ch.labelAddress);
    row->addWidget(ch.address, 1);
    row->addWidget(ch.labelColon);
    row->addWidget(ch.labelPort);
    row->addWidget(ch.port);

    row = panel();
    ch.labelProtocol = Named<QLabel>(ch.group, "", "Protocol:");
    ch.labelProtocol->setObjectName(name("LabelProtocol"));
    ch.protocol = new QComboBox(ch.group);
    ch.protocol->setObjectName(name("ComboBoxProtocol"));
    ch.protocol->setMinimumWidth(100);
    ch.transport = new QComboBox(ch.group);
    ch.transport->setObjectName(name("ComboBoxTransport"));
    ch.transport->addItems({QStringLiteral("TCP"), QStringLiteral("UDP")});
    row->addWidget(ch.labelProtocol);
    row->addWidget(ch.protocol);
    row->addWidget(ch.transport);
    row->addStretch(1);

    // The key panel: the box, and the key on a line of its own (32 digits).
    ch.keyPanel = new QWidget(ch.group);
    // Named in the same sequence as the rows, but built by hand because it uses a grid: the check
    // box above, and the key label and box on a line below.
    ch.keyPanel->setObjectName(prefix + QString::number(ch.panels.size() + 1));
    ch.panels.push_back(ch.keyPanel);
    stack->addWidget(ch.keyPanel);
    auto* keyGrid = new QGridLayout(ch.keyPanel);
    keyGrid->setContentsMargins(0, 0, 0, 0);
    keyGrid->setVerticalSpacing(4);
    ch.useKey = new QCheckBox(QStringLiteral("Use Encryption Key"), ch.keyPanel);
    ch.useKey->setObjectName(name("CheckBoxUseKey"));
    ch.labelKey = Named<QLabel>(ch.keyPanel, "", "Key:");
    ch.labelKey->setObjectName(name("LabelKey"));
    ch.key = NewEdit(ch.keyPanel, name("EditKey"), 0, 0);
    ch.key->setMinimumWidth(150);
    keyGrid->addWidget(ch.useKey, 0, 0, 1, 2);
    keyGrid->addWidget(ch.labelKey, 1, 0);
    keyGrid->addWidget(ch.key, 1, 1);
    keyGrid->setColumnStretch(1, 1);

    if (index == 0) {
        row = panel();
        // The SMS rows belong to channel 1 only; the pointers take the panel just created by
        // panel().
        PanelManageSmsBackup = ch.panels.back();
        ButtonManageSmsBackup =
            new QPushButton(QStringLiteral("Manage SMS Backup numbers"), ch.group);
        ButtonManageSmsBackup->setObjectName(QStringLiteral("ButtonManageSmsBackup"));
        row->addWidget(ButtonManageSmsBackup);
        row->addStretch(1);
        connect(ButtonManageSmsBackup, &QPushButton::clicked, this, &GprsPage::manageSmsBackup);

        row = panel();
        PanelSmsBackupNumbers = ch.panels.back();
        LabelSmsBackupNumbers =
            Named<QLabel>(ch.group, "LabelSmsBackupNumbers", "SMS Backup numbers:");
        LabelSmsBackupList = Named<QLabel>(ch.group, "LabelSmsBackupList", "");
        LabelSmsBackupList->setWordWrap(true);
        LabelSmsBackupMark = Named<QLabel>(ch.group, "LabelSmsBackupMark", "!");
        LabelSmsBackupMark->setStyleSheet(
            QStringLiteral("color: rgb(255, 0, 0); font-weight: bold;"));
        row->addWidget(LabelSmsBackupNumbers);
        row->addWidget(LabelSmsBackupList, 1);
        row->addWidget(LabelSmsBackupMark);
    }

    row = panel();
    // UpdatePresentation shows or hides this row through samePstn's parent widget.
    ch.samePstn = new QCheckBox(QStringLiteral("Put same to PSTN"), ch.group);
    ch.samePstn->setObjectName(name("CheckBoxSamePstn"));
    row->addWidget(ch.samePstn);
    row->addStretch(1);

    const std::size_t i = static_cast<std::size_t>(index);
    Bindings& b = bindings();
    // Channel 1 shows 1 or 0 from Channel1Used, and channel 2 shows its mode as the index. Both
    // write the chosen index cast to Channel2Mode, so picking "Used" on channel 1 passes mode 1.
    b.ComboBox(
        ch.channel,
        [index](const Configuration& c) {
            if (index == 0) return c.connection.Channel1Used() ? 1 : 0;
            return static_cast<int>(c.connection.Channel2());
        },
        [index](Configuration& c, int v) {
            config::SetChannelMode(c, index, static_cast<config::ConnectionWord::Channel2Mode>(v));
        });
    using config::TextField;
    b.ModuleText(
        ch.address, TextField::ChannelAddress,
        [i](const Configuration& c) -> const std::string& { return c.channels[i].address; },
        [i](Configuration& c, std::string bytes) { c.channels[i].address = std::move(bytes); },
        [label = ch.labelAddress] { return label->text(); });
    b.ModuleText(
        ch.port, TextField::ChannelPort,
        [i](const Configuration& c) -> const std::string& { return c.channels[i].port; },
        [i](Configuration& c, std::string bytes) { c.channels[i].port = std::move(bytes); },
        [label = ch.labelPort] { return label->text(); });
    b.ComboBox(
        ch.protocol,
        [index, combo = ch.protocol](const Configuration& c) {
            // The combo's count at load time is passed on, so the shown index depends on how many
            // protocols the list holds then.
            return c.connection.ProtocolIndex(index, combo->count());
        },
        [index](Configuration& c, int v) { c.connection.SetProtocolIndex(index, v); });
    b.ComboBox(
        ch.transport, [index](const Configuration& c) { return c.connection.Udp(index) ? 1 : 0; },
        [index](Configuration& c, int v) { c.connection.SetUdp(index, v == 1); });
    b.ModuleText(
        ch.account, TextField::Account,
        [i](const Configuration& c) -> const std::string& { return c.channels[i].account; },
        [i](Configuration& c, std::string bytes) { c.channels[i].account = std::move(bytes); },
        [label = ch.labelAccount] { return label->text(); });
    b.CheckBox(
        ch.useKey, [index](const Configuration& c) { return c.connection.KeyInUse(index); },
        [index](Configuration& c, bool on) { c.connection.SetKeyInUse(index, on); });
    b.ModuleText(
        ch.key, TextField::EncryptionKey,
        [i](const Configuration& c) -> const std::string& { return c.channels[i].key; },
        [i](Configuration& c, std::string bytes) { c.channels[i].key = std::move(bytes); },
        [label = ch.labelKey] { return label->text(); });
    b.CheckBox(
        ch.samePstn, [index](const Configuration& c) { return c.connection.SamePstn(index); },
        [index](Configuration& c, bool on) { c.connection.SetSamePstn(index, on); });

    // A channel in use falls back to the first protocol when none is chosen.
    connect(ch.channel, &QComboBox::activated, this, [this, index] {
        Channel& c = channels[static_cast<std::size_t>(index)];
        if (const Configuration* cfg = configuration()) {
            // Blocking keeps the reload from being taken as a user edit.
            const QSignalBlocker b1(c.protocol), b2(c.transport);
            c.protocol->setCurrentIndex(cfg->connection.ProtocolIndex(index, c.protocol->count()));
            c.transport->setCurrentIndex(cfg->connection.Udp(index) ? 1 : 0);
        }
        UpdatePresentation();
    });
    connect(ch.protocol, &QComboBox::activated, this, [this] { UpdatePresentation(); });
    connect(ch.useKey, &QCheckBox::toggled, this, [this] { UpdatePresentation(); });
    // These connections follow the bindings' ones, so the colours are computed from the text just
    // stored, or from the old text if the box refused it.
    for (QLineEdit* edit : {ch.address, ch.port})
        connect(edit, &QLineEdit::textEdited, this, [this] { UpdatePresentation(); });
}

void GprsPage::BuildSettings() {
    GroupBoxGprsSettings = new QGroupBox(QStringLiteral("GPRS Settings"), body());
    GroupBoxGprsSettings->setObjectName(QStringLiteral("GroupBoxGprsSettings"));
    auto* grid = new QGridLayout(GroupBoxGprsSettings);
    grid->setHorizontalSpacing(6);
    QWidget* g = GroupBoxGprsSettings;
    LabelApn = Named<QLabel>(g, "LabelApn", "APN:");
    EditApn = NewEdit(g, QStringLiteral("EditApn"), 0, 0);
    ButtonApnSearch = new QPushButton(QStringLiteral("APN Search"), g);
    ButtonApnSearch->setObjectName(QStringLiteral("ButtonApnSearch"));
    LabelApnUser = Named<QLabel>(g, "LabelApnUser", "APN user name:");
    EditApnUser = NewEdit(g, QStringLiteral("EditApnUser"), 0, 0);
    LabelApnPassword = Named<QLabel>(g, "LabelApnPassword", "APN password:");
    EditApnPassword = NewEdit(g, QStringLiteral("EditApnPassword"), 0, 0);
    EditApnPassword->setEchoMode(QLineEdit::Password);
    CheckBoxHeartbeat = new QCheckBox(QStringLiteral("HeartBeat check enabled"), g);
    CheckBoxHeartbeat->setObjectName(QStringLiteral("CheckBoxHeartbeat"));
    SpinHeartbeatPeriod = new QSpinBox(g);
    SpinHeartbeatPeriod->setObjectName(QStringLiteral("SpinHeartbeatPeriod"));
    // The spin cannot leave the configured heartbeat range even while typing.
    SpinHeartbeatPeriod->setRange(config::kHeartbeatPeriodMin, config::kHeartbeatPeriodMax);
    SpinHeartbeatPeriod->setFixedWidth(80);
    LabelSec = Named<QLabel>(g, "LabelSec", "sec");
    CheckBoxHeartbeatEvent = new QCheckBox(QStringLiteral("HeartBeat Event ID:"), g);
    CheckBoxHeartbeatEvent->setObjectName(QStringLiteral("CheckBoxHeartbeatEvent"));
    EditHeartbeatEvent = NewEdit(g, QStringLiteral("EditHeartbeatEvent"), 0, 44);

    grid->addWidget(LabelApn, 0, 0);
    grid->addWidget(EditApn, 0, 1);
    grid->addWidget(ButtonApnSearch, 0, 2, Qt::AlignLeft);
    grid->addWidget(LabelApnUser, 1, 0);
    grid->addWidget(EditApnUser, 1, 1);
    grid->addWidget(LabelApnPassword, 2, 0);
    grid->addWidget(EditApnPassword, 2, 1);
    auto* heartbeat = new QHBoxLayout;
    heartbeat->addWidget(CheckBoxHeartbeat);
    heartbeat->addWidget(SpinHeartbeatPeriod);
    heartbeat->addWidget(LabelSec);
    heartbeat->addSpacing(16);
    heartbeat->addWidget(CheckBoxHeartbeatEvent);
    heartbeat->addWidget(EditHeartbeatEvent);
    heartbeat->addStretch(1);
    grid->addLayout(heartbeat, 3, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    Bindings& b = bindings();
    using config::TextField;
    b.ModuleText(
        EditApn, TextField::Apn, [](const Configuration& c) -> const std::string& { return c.apn; },
        [this](Configuration& c, std::string bytes) {
            c.apn = std::move(bytes);
            // Re-running the presentation here makes the APN colour follow each accepted
            // keystroke.
            UpdatePresentation();
        },
        [this] { return LabelApn->text(); });
    b.ModuleText(
        EditApnUser, TextField::ApnUserName,
        [](const Configuration& c) -> const std::string& { return c.apnUserName; },
        [](Configuration& c, std::string bytes) { c.apnUserName = std::move(bytes); },
        [this] { return LabelApnUser->text(); });
    b.ModuleText(
        EditApnPassword, TextField::ApnPassword,
        [](const Configuration& c) -> const std::string& { return c.apnPassword; },
        [](Configuration& c, std::string bytes) { c.apnPassword = std::move(bytes); },
        [this] { return LabelApnPassword->text(); });
    b.CheckBox(
        CheckBoxHeartbeat, [](const Configuration& c) { return c.control.Heartbeat(); },
        [](Configuration& c, bool on) { c.control.SetHeartbeat(on); });
    b.SpinBox(
        SpinHeartbeatPeriod,
        [](const Configuration& c) {
            // Both directions go through CorrectHeartbeatPeriod, so a stored value outside what it
            // accepts is shown and written in corrected form.
            return config::CorrectHeartbeatPeriod(c.control.HeartbeatPeriod());
        },
        [](Configuration& c, int v) {
            c.control.SetHeartbeatPeriod(config::CorrectHeartbeatPeriod(v));
        });
    b.CheckBox(
        CheckBoxHeartbeatEvent, [](const Configuration& c) { return c.heartbeatEventEnabled; },
        [this](Configuration& c, bool on) {
            // Turning the event on or off may change heartbeatEventId. setText puts the result in
            // the box without emitting textEdited, so the box's own binding does not write it
            // again.
            config::SetHeartbeatEventEnabled(c, on);
            EditHeartbeatEvent->setText(QString::fromStdString(c.heartbeatEventId));
        });
    b.ModuleText(
        EditHeartbeatEvent, TextField::HeartbeatEventId,
        [](const Configuration& c) -> const std::string& { return c.heartbeatEventId; },
        [](Configuration& c, std::string bytes) { c.heartbeatEventId = std::move(bytes); },
        [this] { return CheckBoxHeartbeatEvent->text(); });
    // Re-run so the period spin and event box follow their check boxes' enabling.
    for (QCheckBox* box : {CheckBoxHeartbeat, CheckBoxHeartbeatEvent})
        connect(box, &QCheckBox::toggled, this, [this] { UpdatePresentation(); });
    connect(ButtonApnSearch, &QPushButton::clicked, this, &GprsPage::ApnSearch);
}

void GprsPage::BuildApnFinder() {
    // Two lines: where and which operator, then the operator's APNs with OK and Cancel, so
    // that the longest names of every language have their room.
    PanelApnFinder = new QWidget(GroupBoxGprsSettings);
    PanelApnFinder->setObjectName(QStringLiteral("PanelApnFinder"));
    auto* rows = new QGridLayout(PanelApnFinder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(6);
    rows->setVerticalSpacing(4);
    QWidget* p = PanelApnFinder;
    LabelLocation = Named<QLabel>(p, "LabelLocation", "Location:");
    ComboBoxLocation = new QComboBox(p);
    ComboBoxLocation->setObjectName(QStringLiteral("ComboBoxLocation"));
    ComboBoxLocation->setMinimumWidth(130);
    LabelOperator = Named<QLabel>(p, "LabelOperator", "Operator:");
    ComboBoxOperator = new QComboBox(p);
    ComboBoxOperator->setObjectName(QStringLiteral("ComboBoxOperator"));
    ComboBoxOperator->setMinimumWidth(110);
    LabelApnList = Named<QLabel>(p, "LabelApnList", "APN:");
    ComboBoxApn = new QComboBox(p);
    ComboBoxApn->setObjectName(QStringLiteral("ComboBoxApn"));
    ComboBoxApn->setMinimumWidth(130);
    ButtonApnOk = new QPushButton(QStringLiteral("OK"), p);
    ButtonApnOk->setObjectName(QStringLiteral("ButtonApnOk"));
    ButtonApnCancel = new QPushButton(QStringLiteral("Cancel"), p);
    ButtonApnCancel->setObjectName(QStringLiteral("ButtonApnCancel"));
    rows->addWidget(LabelLocation, 0, 0);
    rows->addWidget(ComboBoxLocation, 0, 1);
    rows->addWidget(LabelOperator, 0, 2);
    rows->addWidget(ComboBoxOperator, 0, 3);
    rows->addWidget(LabelApnList, 1, 0);
    rows->addWidget(ComboBoxApn, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(ButtonApnOk);
    buttons->addWidget(ButtonApnCancel);
    buttons->addStretch(1);
    rows->addLayout(buttons, 1, 2, 1, 3);
    rows->setColumnStretch(4, 1);
    // Placed in row 4 of the settings grid, beneath the heartbeat row in row 3, across all four
    // columns.
    static_cast<QGridLayout*>(GroupBoxGprsSettings->layout())
        ->addWidget(PanelApnFinder, 4, 0, 1, 4);
    // Hidden until ApnSearch opens it.
    PanelApnFinder->hide();
    connect(ComboBoxLocation, &QComboBox::activated, this, &GprsPage::LocationChosen);
    connect(ComboBoxOperator, &QComboBox::activated, this, &GprsPage::OperatorChosen);
    connect(ButtonApnOk, &QPushButton::clicked, this, [this] {
        // The list's APNs are plain ASCII; one the field cannot hold is refused like a paste.
        const config::TextEntry apn =
            EnterModuleText(config::TextField::Apn, ComboBoxApn->currentText());
        // On a refusal the tooltip appears under the APN box, the finder stays open and nothing is
        // stored.
        if (!apn.ok()) {
            QToolTip::showText(
                EditApn->mapToGlobal(QPoint(0, EditApn->height())),
                RefusalMessage(config::TextField::Apn, *apn.refusal, LabelApn->text()), EditApn);
            return;
        }
        // Stored directly and edited() emitted by hand, because setText on EditApn bypasses the
        // binding's writer.
        if (Configuration* c = configuration()) c->apn = apn.bytes;
        EditApn->setText(ModuleTextToQString(config::TextField::Apn, apn.bytes));
        PanelApnFinder->hide();
        UpdatePresentation();
        Q_EMIT edited();
    });
    // Cancel only hides the finder; the APN box and configuration stay as they were.
    connect(ButtonApnCancel, &QPushButton::clicked, PanelApnFinder, &QWidget::hide);
}

// ------------------------------------------------------------------------------ showing

void GprsPage::FillProtocolLists(const Configuration& cfg) {
    // Phrase texts are used once the configuration names a module type or a known firmware;
    // otherwise the fixed English names are shown.
    const bool fromPhrases = !cfg.identity.typeText.empty() || cfg.firmware.known;
    const bool with415 = cfg.firmware.AtLeast(150);
    for (Channel& ch : channels) {
        const QSignalBlocker block(ch.protocol);
        ch.protocol->clear();
        if (fromPhrases) {
            // Firmware 150 or later gives phrases 412 to 415 (four items), older firmware 412 to
            // 414 (three). A missing phrase shows its position from 1, for example "2" for phrase
            // 413.
            const int last = with415 ? kFirstProtocolPhrase + 3 : kFirstProtocolPhrase + 2;
            for (int p = kFirstProtocolPhrase; p <= last; ++p) {
                const QString text = Phrase(p);
                ch.protocol->addItem(text.isEmpty() ? QStringLiteral("%1").arg(p - 411) : text);
            }
        } else {
            for (const char* name : kDesignedProtocols) ch.protocol->addItem(QLatin1String(name));
        }
    }
    // Retranslate reads this flag to know whether the list texts depend on the language.
    protocolsFromPhrases_ = fromPhrases;
    protocol415_ = with415;
}

void GprsPage::ModuleConnected(const Configuration& cfg) {
    // Lists, offers and selections follow the new module before the lock check is scheduled.
    ApplyModuleFacts(cfg);
    CheckLockSoon();
}

void GprsPage::ApplyModuleFacts(const Configuration& cfg) {
    FillProtocolLists(cfg);
    samePstnOffered_ = config::OffersFor(cfg.firmware, cfg.kind).samePstnBoxes;
    for (Channel& ch : channels) {
        const QSignalBlocker block(ch.protocol);
        // The channel number comes from the entry's offset in channels. An empty list gets no
        // selection.
        ch.protocol->setCurrentIndex(
            ch.protocol->count() > 0
                ? cfg.connection.ProtocolIndex(static_cast<int>(&ch - channels.data()),
                                               ch.protocol->count())
                : -1);
    }
    UpdatePresentation();
}

void GprsPage::Show(const Configuration& cfg, const PageOffers& offers) {
    // Lists and the same-PSTN offer are set from this configuration before the base page shows it;
    // the SMS numbers line comes after.
    FillProtocolLists(cfg);
    samePstnOffered_ = config::OffersFor(cfg.firmware, cfg.kind).samePstnBoxes;
    Page::Show(cfg, offers);
    ShowSmsBackupNumbers();
}

bool GprsPage::Retranslate() {
    const bool titled = Page::Retranslate();
    // Only phrase-based lists change with the language. Refilling them loses the selection, so it
    // is restored from the configuration.
    if (protocolsFromPhrases_ && configuration()) {
        // The phrase lists in the new language, with the configuration's choice.
        const Configuration& cfg = *configuration();
        FillProtocolLists(cfg);
        for (std::size_t i = 0; i < channels.size(); ++i) {
            QComboBox* combo = channels[i].protocol;
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(
                cfg.connection.ProtocolIndex(static_cast<int>(i), combo->count()));
        }
    }
    return titled;
}

// With no configuration the list text is empty, and UpdatePresentation then hides the SMS numbers
// row.
void GprsPage::ShowSmsBackupNumbers() {
    const Configuration* cfg = configuration();
    LabelSmsBackupList->setText(cfg ? QString::fromStdString(config::SmsBackupNumbers(*cfg))
                                    : QString());
    UpdatePresentation();
}

void GprsPage::UpdatePresentation() {
    const Configuration* cfg = configuration();
    // Without a configuration the page is laid out as for a default-constructed one.
    const Configuration empty;
    const Configuration& c = cfg ? *cfg : empty;
    const bool locked = lockShown_;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        Channel& ch = channels[i];
        const int index = static_cast<int>(i);
        // An unused channel disables its fields; the labels stay enabled and the channel combo
        // stays usable.
        const bool used = c.connection.ChannelUsed(index);
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ch.address, ch.port, ch.protocol, ch.transport, ch.account, ch.useKey, ch.key})
            w->setEnabled(used);
        // While locked the channel's address and protocol rows are the module's business.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ch.labelChannel, ch.channel, ch.labelAddress, ch.address, ch.labelColon,
                 ch.labelPort, ch.port, ch.labelProtocol, ch.protocol, ch.transport})
            w->setVisible(!locked);
        // panels[1] is the address row, hidden as a whole together with its widgets.
        ch.panels[1]->setVisible(!locked);
        const int protocol = ch.protocol->currentIndex();
        // Channel 1's key panel is hidden while locked, whatever the protocol.
        const bool keyPanel =
            config::KeyPanelShown(protocol, c.firmware) && !(locked && index == 0);
        ch.keyPanel->setVisible(keyPanel);
        // The key label and box follow the check box even when the channel is unused and the box
        // is disabled.
        ch.labelKey->setVisible(ch.useKey->isChecked());
        ch.key->setVisible(ch.useKey->isChecked());
        ch.samePstn->parentWidget()->setVisible(samePstnOffered_);
        using F = config::ChannelField;
        SetColour(ch.address, config::ChannelFieldColour(c, index, F::Address));
        SetColour(ch.port, config::ChannelFieldColour(c, index, F::Port));
        SetColour(ch.protocol, config::ChannelFieldColour(c, index, F::Protocol));
        SetColour(ch.transport, config::ChannelFieldColour(c, index, F::Transport));
        SetColour(ch.account, config::ChannelFieldColour(c, index, F::Account));
        SetColour(ch.key, config::ChannelFieldColour(c, index, F::Key));
    }
    const bool channel1 = c.connection.Channel1Used();
    // The SMS backup button is shown only for a used channel 1 on an unlocked module.
    PanelManageSmsBackup->setVisible(channel1 && !locked);
    // The numbers row depends only on whether there are numbers, not on the lock.
    PanelSmsBackupNumbers->setVisible(!LabelSmsBackupList->text().isEmpty());
    LabelSmsBackupMark->setVisible(config::SmsBackupMarkShown(c));
    SetColour(EditApn, config::ApnFieldColour(c));
    for (QWidget* w :
         std::initializer_list<QWidget*>{CheckBoxHeartbeat, SpinHeartbeatPeriod, LabelSec,
                                         CheckBoxHeartbeatEvent, EditHeartbeatEvent})
        w->setVisible(!locked);
    SpinHeartbeatPeriod->setEnabled(CheckBoxHeartbeat->isChecked());
    // A heartbeat that is off also greys the spin's field to the button colour.
    SetColour(SpinHeartbeatPeriod, CheckBoxHeartbeat->isChecked()
                                       ? config::FieldColour::Window
                                       : config::FieldColour::ButtonFace);
    EditHeartbeatEvent->setEnabled(CheckBoxHeartbeatEvent->isChecked());
}

// ------------------------------------------------------------------------------ APN finder

int GprsPage::NationOfEnvironment() {
    // LC_ALL takes precedence over LANG; the first non-empty one is mapped, and 0 is returned when
    // neither is set.
    for (const char* variable : {"LC_ALL", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty()) return config::GeoIdOfLocaleName(value.toStdString());
    }
    return 0;
}

void GprsPage::ApnSearch() {
    // A second click while the finder is open keeps the user's current choices instead of
    // rebuilding them.
    if (PanelApnFinder->isVisible() && ComboBoxLocation->isVisible()) return;
    {
        const QSignalBlocker block(ComboBoxLocation);
        ComboBoxLocation->clear();
        for (const TAPNItem& l : locations_) ComboBoxLocation->addItem(CurrentLanguageText(l.name));
        // The location of the user's nation is preselected; the location list is rebuilt each time
        // the finder opens.
        ComboBoxLocation->setCurrentIndex(
            config::LocationOfNation(locations_, userNation ? userNation() : 0));
    }
    PanelApnFinder->show();
    LabelLocation->show();
    ComboBoxLocation->show();
    // Starts the cascade location → operator → APN for the preselected location.
    LocationChosen(ComboBoxLocation->currentIndex());
}

void GprsPage::LocationChosen(int index) {
    // An empty list gives index -1, which counts as no location.
    const bool chosen = index >= 0 && index < static_cast<int>(locations_.size());
    {
        const QSignalBlocker block(ComboBoxOperator);
        ComboBoxOperator->clear();
        if (chosen)
            for (const TOperator& o : locations_[static_cast<std::size_t>(index)].operators)
                ComboBoxOperator->addItem(CurrentLanguageText(o.name));
        // The first operator is preselected so that the APN list can be filled at once.
        ComboBoxOperator->setCurrentIndex(ComboBoxOperator->count() > 0 ? 0 : -1);
    }
    LabelOperator->setVisible(chosen);
    ComboBoxOperator->setVisible(chosen);
    // Without a location only Cancel is left, so the finder can still be closed.
    if (!chosen) {
        for (QWidget* w : std::initializer_list<QWidget*>{LabelApnList, ComboBoxApn, ButtonApnOk})
            w->hide();
        ButtonApnCancel->show();
        return;
    }
    OperatorChosen(ComboBoxOperator->currentIndex());
}

void GprsPage::OperatorChosen(int index) {
    const int location = ComboBoxLocation->currentIndex();
    // Both indexes are checked against locations_, because the location combo may be empty or
    // unselected.
    const bool chosen =
        location >= 0 && location < static_cast<int>(locations_.size()) && index >= 0 &&
        index < static_cast<int>(locations_[static_cast<std::size_t>(location)].operators.size());
    {
        const QSignalBlocker block(ComboBoxApn);
        ComboBoxApn->clear();
        if (chosen)
            for (const std::string& apn : locations_[static_cast<std::size_t>(location)]
                                              .operators[static_cast<std::size_t>(index)]
                                              .apns)
                ComboBoxApn->addItem(CurrentLanguageText(apn));
        // The first APN is preselected, so OK takes it unless the user picks another.
        ComboBoxApn->setCurrentIndex(ComboBoxApn->count() > 0 ? 0 : -1);
    }
    LabelApnList->setVisible(chosen);
    ComboBoxApn->setVisible(chosen);
    ButtonApnOk->setVisible(chosen);
    ButtonApnCancel->show();
}

// ------------------------------------------------------------------------------ lock

void GprsPage::CheckLockSoon() {
    // Starts the lock-check poll; StopLockPoll ends it.
    lockCheckTimer_.start();
}

void GprsPage::StopLockPoll() {
    lockCheckTimer_.stop();
}

void GprsPage::Unlock() {
    // A previous failure message is cleared as soon as a new attempt starts.
    LabelGprsWrongPassword->hide();
    // The password goes to the module in the form the Security page stores it.
    const config::TextEntry password =
        EnterModuleText(config::TextField::UsbPassword, EditGprsPassword->text());
    // An empty unlockGprs service leaves the attempt without effect and without a message.
    if (!password.ok()) return;  // the box refused it already
    if (services().unlockGprs) services().unlockGprs(password.bytes);
}

void GprsPage::GprsUnlockEnded(bool unlocked) {
    // A failed unlock only shows the message; the lock panel stays as it was.
    if (!unlocked) {
        LabelGprsWrongPassword->show();
        return;
    }
    ShowLockState();
    // After a successful unlock the page refreshes and asks the link to read the USB password.
    link_.ReadUsbPassword();
}

void GprsPage::ShowLockState() {
    const bool locked = link_.Locked();
    PanelGprsLock->setVisible(locked);
    // A module found locked again shows the panel without an old failure message.
    if (locked) LabelGprsWrongPassword->hide();
    // Set before UpdatePresentation, which reads the flag to hide the locked rows.
    lockShown_ = locked;
    // Unlocked again: channel 1's reaction and the panels as the configuration says.
    UpdatePresentation();
    Q_EMIT lockShownChanged(locked);
}

}  // namespace krd5::app
