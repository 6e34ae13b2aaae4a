/*
 * The GSM modem wizard page. It holds the SIM PIN checkbox and value, the modem restart period,
 * the TCP statistics flag, lamps and counters that mirror the modem's live status, and the GSM
 * network list with its Auto/Manual choice. The constructor builds the widgets and binds the
 * editable ones to configuration fields. When both a link and timers are present, it also creates
 * a NetworkRefresh whose callbacks open and close the progress display and redraw the list. Show
 * and Retranslate redraw from the configuration, LinkBound reacts to register reports, and
 * StatusArrived drives the lamps. Network clicks write networkCode or networkManual and emit
 * edited, while fillingList_ and signal blockers keep the page's own redraws from counting as
 * edits.
 */
#include "app/pages/gsm_modem_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/logs/status_lamp.h"
#include "app/named_widget.h"
#include "app/pages/numeric_key_filter.h"
#include "app/prompts.h"
#include "app/ui_language.h"
#include "config/network_refresh.h"
#include "config/page_rules.h"
#include "config/write_plan.h"

namespace krd5::app {

namespace {

// Each network row keeps its operator code under this role in column 0, so the code survives a
// caption that is translated or decorated.
constexpr int kRoleCode = Qt::UserRole;

// Latin-1 maps each byte to one character, so the toLatin1 in NetworkItemChanged gives back
// exactly the bytes stored in cfg.networks.
QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

GsmModemPage::GsmModemPage(PageServices pageServices, QWidget* parent)
    : Page(kSpec, std::move(pageServices), parent) {
    // Without a link or timers, refresh_ stays null. RefreshNetworks and StopRefresh then return
    // at once, and RefreshRunning reports false.
    if (services().link && services().timers) {
        refresh_ = std::make_unique<config::NetworkRefresh>(*services().link, *services().timers);
        refresh_->started = [this] {
            if (services().showProgress)
                services().showProgress(Phrase(config::kPhraseSearchingNetworks));
        };
        refresh_->ended = [this](bool) {
            if (services().closeProgress) services().closeProgress();
        };
        // After each network report is handled, the list is redrawn from the current
        // configuration; with no configuration loaded nothing is drawn.
        refresh_->reportHandled = [this] {
            if (configuration()) ShowNetworks(*configuration());
        };
    }

    // ---- SIM PIN and the modem's restart ----
    GroupSimPin = new QGroupBox(QStringLiteral("SIM PIN"), body());
    GroupSimPin->setObjectName(QStringLiteral("GroupSimPin"));
    auto* sim = new QGridLayout(GroupSimPin);
    CheckUseSimPin = Named<QCheckBox>(GroupSimPin, "CheckUseSimPin", QStringLiteral("Use SIM PIN"));
    EditSimPin = new QLineEdit(GroupSimPin);
    EditSimPin->setObjectName(QStringLiteral("EditSimPin"));
    InstallNumericKeyFilter(EditSimPin);
    EditSimPin->setFixedWidth(120);
    // White bold text is meant to be read on the red background that ShowSimPinState gives the
    // group while the PIN is refused; it is hidden otherwise.
    LabelIncorrectSimPin =
        Named<QLabel>(GroupSimPin, "LabelIncorrectSimPin", QStringLiteral("Incorrect SIM PIN"));
    {
        QFont f = LabelIncorrectSimPin->font();
        f.setBold(true);
        LabelIncorrectSimPin->setFont(f);
        LabelIncorrectSimPin->setStyleSheet(QStringLiteral("color: white;"));
    }
    LabelIncorrectSimPin->hide();
    sim->addWidget(CheckUseSimPin, 0, 0);
    sim->addWidget(EditSimPin, 0, 1);
    sim->addWidget(LabelIncorrectSimPin, 1, 0, 1, 3);
    sim->setColumnStretch(2, 1);

    auto* restart = new QHBoxLayout;
    LabelModemRestart =
        Named<QLabel>(body(), "LabelModemRestart", QStringLiteral("Modem restart every (hour):"));
    SpinModemRestart = new QSpinBox(body());
    SpinModemRestart->setObjectName(QStringLiteral("SpinModemRestart"));
    SpinModemRestart->setRange(1, 8);
    // LinkBound enables it once an OnSMSPSTNCR report has been stored; nothing in this file
    // disables it again.
    SpinModemRestart->setEnabled(false);  // until the module's SMS/PSTN register arrives
    LabelModemRestart->setBuddy(SpinModemRestart);
    restart->addWidget(LabelModemRestart);
    restart->addWidget(SpinModemRestart);
    restart->addStretch(1);
    CheckTcpStatistics =
        Named<QCheckBox>(body(), "CheckTcpStatistics", QStringLiteral("Show TCP statistics"));
    // Hidden, yet still bound below, so its value is read from and written to the configuration
    // like any other field.
    CheckTcpStatistics->hide();

    // ---- The modem's live state ----
    GroupGprsCommunication = new QGroupBox(QStringLiteral("GPRS Communication"), body());
    GroupGprsCommunication->setObjectName(QStringLiteral("GroupGprsCommunication"));
    auto* live = new QGridLayout(GroupGprsCommunication);
    live->setVerticalSpacing(0);
    // Every lamp is a child of the communication group, so it is laid out and shown with that
    // group.
    const auto lamp = [this](const char* name, const char* caption) {
        return new StatusLamp(name, QString::fromLatin1(caption), GroupGprsCommunication);
    };
    LedGsmPoweredUp = lamp("LedGsmPoweredUp", "Powered Up");
    // Hidden, but StatusArrived and SwitchLampsOff still drive it; it sits in row 3, below the six
    // visible lamps.
    LedGsmPoweredUp->hide();
    LedGsmSettedUp = lamp("LedGsmSettedUp", "Setted Up");
    LedGsmAttachedMirror = lamp("LedGsmAttachedMirror", "GSM Attached");
    LedGsmOpeningSocket = lamp("LedGsmOpeningSocket", "Opening socket");
    LedGsmConnecting = lamp("LedGsmConnecting", "Connecting");
    LedGsmConnected = lamp("LedGsmConnected", "Connected");
    LedGsmSending = lamp("LedGsmSending", "Sending");
    live->addWidget(LedGsmSettedUp, 0, 0);
    live->addWidget(LedGsmAttachedMirror, 1, 0);
    live->addWidget(LedGsmOpeningSocket, 2, 0);
    live->addWidget(LedGsmConnecting, 0, 1);
    live->addWidget(LedGsmConnected, 1, 1);
    live->addWidget(LedGsmSending, 2, 1);
    LabelGsmSignalMirror =
        Named<QLabel>(GroupGprsCommunication, "LabelGsmSignalMirror", QStringLiteral("GSM signal"));
    GsmSignalBar = NewSignalBar("GsmSignalBar", GroupGprsCommunication);
    GsmSignalBar->setFixedWidth(110);
    LabelGsmBufferCount = Named<QLabel>(GroupGprsCommunication, "LabelGsmBufferCount",
                                        QStringLiteral("Buffer message count:"));
    GsmBufferCount = Named<QLabel>(GroupGprsCommunication, "GsmBufferCount", QStringLiteral("0"));
    LabelGsmSentCount = Named<QLabel>(GroupGprsCommunication, "LabelGsmSentCount",
                                      QStringLiteral("Sent message count:"));
    GsmSentCount = Named<QLabel>(GroupGprsCommunication, "GsmSentCount", QStringLiteral("0"));
    live->addWidget(LabelGsmSignalMirror, 0, 2);
    live->addWidget(GsmSignalBar, 0, 3);
    live->addWidget(LabelGsmBufferCount, 1, 2);
    live->addWidget(GsmBufferCount, 1, 3);
    live->addWidget(LabelGsmSentCount, 2, 2);
    live->addWidget(GsmSentCount, 2, 3);
    live->setHorizontalSpacing(24);
    live->setColumnStretch(4, 1);
    live->addWidget(LedGsmPoweredUp, 3, 0);

    // ---- GSM networks ----
    GroupGsmNetworks = new QGroupBox(QStringLiteral("GSM Networks"), body());
    GroupGsmNetworks->setObjectName(QStringLiteral("GroupGsmNetworks"));
    auto* networks = new QGridLayout(GroupGsmNetworks);
    RadioNetworkAuto = new QRadioButton(QStringLiteral("Auto"), GroupGsmNetworks);
    RadioNetworkAuto->setObjectName(QStringLiteral("RadioNetworkAuto"));
    RadioNetworkManual = new QRadioButton(QStringLiteral("Manual"), GroupGsmNetworks);
    RadioNetworkManual->setObjectName(QStringLiteral("RadioNetworkManual"));
    RadioNetworkAuto->setChecked(true);
    NetworkList = new QTreeWidget(GroupGsmNetworks);
    NetworkList->setObjectName(QStringLiteral("NetworkList"));
    NetworkList->setColumnCount(2);
    NetworkList->setHeaderHidden(true);
    NetworkList->setRootIsDecorated(false);
    NetworkList->setUniformRowHeights(true);
    NetworkList->header()->setStretchLastSection(false);
    NetworkList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    NetworkList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    NetworkList->setMinimumHeight(150);
    // The list stays disabled while Auto is chosen; the toggled handler and ShowNetworks keep its
    // enabled state matching the radio buttons.
    NetworkList->setEnabled(false);
    // The marks are radio-style: one network at most.
    NetworkList->setStyleSheet(QStringLiteral(
        "QTreeView::indicator:unchecked { image: none; border: 1px solid #808080;"
        " border-radius: 6px; width: 11px; height: 11px; background: white; }"
        "QTreeView::indicator:checked { image: none; border: 4px solid rgb(232, 116, 0);"
        " border-radius: 6px; width: 5px; height: 5px; background: white; }"
        "QTreeView::item { padding: 2px 0px; }"));
    ButtonRefreshNetworks =
        new QPushButton(QStringLiteral("Refresh GSM Network list"), GroupGsmNetworks);
    ButtonRefreshNetworks->setObjectName(QStringLiteral("ButtonRefreshNetworks"));
    auto* modes = new QHBoxLayout;
    modes->addWidget(RadioNetworkAuto);
    modes->addWidget(RadioNetworkManual);
    modes->addStretch(1);
    modes->addWidget(ButtonRefreshNetworks);
    networks->addLayout(modes, 0, 0);
    networks->addWidget(NetworkList, 1, 0);

    auto* top = new QHBoxLayout;
    top->addWidget(GroupSimPin);
    top->addSpacing(20);
    top->addLayout(restart, 1);
    bodyLayout()->addLayout(top);
    bodyLayout()->addWidget(CheckTcpStatistics);
    bodyLayout()->addWidget(GroupGprsCommunication);
    bodyLayout()->addWidget(GroupGsmNetworks, 1);

    // ---- Bindings ----
    bindings().CheckBox(
        CheckUseSimPin, [](const Configuration& c) { return c.control.SimPinInUse(); },
        [](Configuration& c, bool on) { c.control.SetSimPinInUse(on); });
    // Typed keys other than digits are dropped by the key filter; a pasted text the SIM PIN
    // cannot hold is refused with a message, so no wrong PIN reaches the SIM card.
    bindings().ModuleText(
        EditSimPin, config::TextField::SimPin,
        [](const Configuration& c) -> const std::string& { return c.simPin; },
        [](Configuration& c, std::string bytes) { c.simPin = std::move(bytes); },
        [this] { return CheckUseSimPin->text(); });
    bindings().SpinBox(
        SpinModemRestart, [](const Configuration& c) { return c.control.RestartHours(); },
        [](Configuration& c, int h) { c.control.SetRestartHours(h); });
    bindings().CheckBox(
        CheckTcpStatistics, [](const Configuration& c) { return c.control.TcpStatistics(); },
        [](Configuration& c, bool on) { c.control.SetTcpStatistics(on); });
    connect(CheckUseSimPin, &QCheckBox::toggled, this, &GsmModemPage::ShowPinBox);
    // toggled only changes the list's enabled state, while the clicked handlers below write
    // networkManual. Clicked fires only on user clicks, so programmatic checks in ShowNetworks
    // never emit edited.
    connect(RadioNetworkManual, &QRadioButton::toggled, this,
            [this](bool manual) { NetworkList->setEnabled(manual); });
    connect(RadioNetworkManual, &QRadioButton::clicked, this, [this] { SetManual(true); });
    connect(RadioNetworkAuto, &QRadioButton::clicked, this, [this] { SetManual(false); });
    connect(NetworkList, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { NetworkItemChanged(item); });
    connect(ButtonRefreshNetworks, &QPushButton::clicked, this, &GsmModemPage::RefreshNetworks);
    // Until a configuration arrives, the PIN box is read-only with an inactive look, and the SIM
    // PIN group shows the state of a default configuration.
    ShowPinBox(false);
    ShowSimPinState(Configuration{});
}

GsmModemPage::~GsmModemPage() = default;

void GsmModemPage::Show(const Configuration& cfg, const PageOffers& offers) {
    // Stored first because ShowNetworks below takes its phrase source from context_.
    context_ = offers.context;
    Page::Show(cfg, offers);
    ShowPinBox(cfg.control.SimPinInUse());
    ShowSimPinState(cfg);
    ShowNetworks(cfg);
    // Runs last, so the networks group is hidden after filling whenever the firmware and module
    // kind do not offer GSM networks.
    ApplyFirmware(cfg);
}

bool GsmModemPage::Retranslate() {
    const bool translated = Page::Retranslate();
    // The network in use is marked with the current language's word.
    if (configuration()) ShowNetworks(*configuration());
    return translated;
}

void GsmModemPage::LinkBound() {
    if (!services().link) return;
    TKRD2& link = *services().link;
    // The refresh binds to the link's reports before the page's own handlers below are attached.
    if (refresh_) refresh_->Bind();
    // After the report handlers stored the register into the configuration.
    AfterEvent(link.OnSMSPSTNCR, [this](const tduomenys&) { SpinModemRestart->setEnabled(true); });
    AfterEvent(link.OnKRD2CR, [this](const tduomenys&) {
        if (configuration()) ShowSimPinState(*configuration());
    });
}

void GsmModemPage::ApplyFirmware(const Configuration& cfg) {
    GroupGsmNetworks->setVisible(config::OffersFor(cfg.firmware, cfg.kind).gsmNetworks);
}

void GsmModemPage::ShowPinBox(bool inUse) {
    // Read-only rather than disabled keeps the PIN readable and selectable. The menu window colour
    // makes the box look inactive, while the system base colour marks it as editable.
    EditSimPin->setReadOnly(!inUse);
    QPalette p = EditSimPin->palette();
    const QPalette system = QApplication::palette();
    p.setColor(QPalette::Base, inUse ? system.color(QPalette::Base)
                                     : QApplication::palette("QMenu").color(QPalette::Window));
    EditSimPin->setPalette(p);
}

void GsmModemPage::ShowSimPinState(const Configuration& cfg) {
    // Red while the module refuses the PIN; otherwise the page's own background, as every
    // other group has.
    const bool refused = cfg.control.SimPinRefused();
    QPalette p = GroupSimPin->palette();
    p.setColor(QPalette::Window,
               refused ? QColor(255, 0, 0)
                       : GroupSimPin->parentWidget()->palette().color(QPalette::Window));
    GroupSimPin->setPalette(p);
    GroupSimPin->setAutoFillBackground(refused);
    LabelIncorrectSimPin->setVisible(refused);
}

void GsmModemPage::StatusArrived(const logs::StatusBlock& s) {
    LedGsmPoweredUp->SetOn(s.ModemFlag(logs::modemflag::kPoweredUp));
    LedGsmSettedUp->SetOn(s.ModemFlag(logs::modemflag::kSetUp));
    LedGsmAttachedMirror->SetOn(s.ModemFlag(logs::modemflag::kGsmAttached));
    LedGsmOpeningSocket->SetOn(s.ModemFlag(logs::modemflag::kOpeningConnection));
    LedGsmConnecting->SetOn(s.TcpConnecting());
    LedGsmConnected->SetOn(s.TcpConnected());
    LedGsmSending->SetOn(s.TcpSending());
    // Levels above the bar's maximum are clamped, so a strong signal shows as a full bar instead
    // of running past the range.
    GsmSignalBar->setValue(std::min(s.SignalLevel(), logs::StatusBlock::kSignalBarMaximum));
    GsmBufferCount->setText(QString::number(s.buffered));
    GsmSentCount->setText(QString::number(s.sent));
}

void GsmModemPage::SwitchLampsOff() {
    // The hidden powered-up lamp is included, so no lamp keeps a stale state after the module goes
    // away.
    for (StatusLamp* l : {LedGsmPoweredUp, LedGsmSettedUp, LedGsmAttachedMirror,
                          LedGsmOpeningSocket, LedGsmConnecting, LedGsmConnected, LedGsmSending})
        l->SetOn(false);
}

// ------------------------------------------------------------------------------ networks

void GsmModemPage::ShowNetworks(const Configuration& cfg) {
    // The current row is remembered before clear() and restored only if the rebuilt list still has
    // that many rows; for example, row 4 is dropped when only 3 networks remain.
    const int currentRow = NetworkList->currentIndex().row();
    // Blocking signals and setting fillingList_ together keep setCheckState during the rebuild
    // from reaching NetworkItemChanged as a user edit.
    const QSignalBlocker block(NetworkList);
    fillingList_ = true;
    NetworkList->clear();
    const config::PhraseSource phrases = context_ ? context_->phrases : config::PhraseSource{};
    const std::u16string current = Phrase(config::kPhraseCurrentNetwork).toStdU16String();
    bool checked = false;
    for (const config::NetworkEntry& e : cfg.networks) {
        auto* item = new QTreeWidgetItem(NetworkList);
        item->setText(0, QString::fromStdU16String(config::NetworkCaption(e, current, phrases)));
        item->setText(1, QString::fromStdU16String(config::NetworkSignalText(e.signal)));
        item->setData(0, kRoleCode, Latin1(e.code));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Only the first entry whose code equals networkCode is marked. For codes A, B, A with
        // networkCode A, just the first A is checked, and an empty networkCode marks none.
        const bool mark = !checked && !cfg.networkCode.empty() && e.code == cfg.networkCode;
        checked = checked || mark;
        item->setCheckState(0, mark ? Qt::Checked : Qt::Unchecked);
    }
    if (currentRow >= 0 && currentRow < NetworkList->topLevelItemCount())
        NetworkList->setCurrentItem(NetworkList->topLevelItem(currentRow));
    fillingList_ = false;
    {
        const QSignalBlocker autoBlock(RadioNetworkAuto);
        const QSignalBlocker manualBlock(RadioNetworkManual);
        (cfg.networkManual ? RadioNetworkManual : RadioNetworkAuto)->setChecked(true);
    }
    NetworkList->setEnabled(cfg.networkManual);
}

void GsmModemPage::NetworkItemChanged(QTreeWidgetItem* item) {
    if (fillingList_ || !item) return;
    const QSignalBlocker block(NetworkList);
    // An unchecked state here means the user clicked the already-checked row. It is re-checked
    // under the blocker, so the call does not re-enter this method and the configuration is left
    // untouched.
    if (item->checkState(0) != Qt::Checked) {
        // A radio mark: clicking the checked network keeps it checked.
        item->setCheckState(0, Qt::Checked);
        return;
    }
    // Unchecking every other row keeps at most one mark, which matches the radio-style indicators
    // set in the constructor's style sheet.
    for (int i = 0; i < NetworkList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* other = NetworkList->topLevelItem(i);
        if (other != item) other->setCheckState(0, Qt::Unchecked);
    }
    if (Configuration* cfg = configuration()) {
        // The code comes back from the item's role through Latin-1, restoring the same bytes that
        // ShowNetworks stored.
        cfg->networkCode = item->data(0, kRoleCode).toString().toLatin1().toStdString();
        Q_EMIT edited();
    }
}

void GsmModemPage::SetManual(bool manual) {
    NetworkList->setEnabled(manual);
    if (Configuration* cfg = configuration()) {
        cfg->networkManual = manual;
        Q_EMIT edited();
    }
}

// Returns the code of the first checked row, or an empty string when no row is checked.
QString GsmModemPage::SelectedNetworkCode() const {
    for (int i = 0; i < NetworkList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = NetworkList->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) return item->data(0, kRoleCode).toString();
    }
    return QString();
}

void GsmModemPage::RefreshNetworks() {
    if (!refresh_) return;
    using Outcome = config::NetworkRefresh::Outcome;
    // The set-up and attached lamps, as last driven by StatusArrived, tell Begin whether the modem
    // can search. Outcomes other than the two refusals are left to the refresh's own callbacks.
    const Outcome outcome = refresh_->Begin(LedGsmSettedUp->IsOn(), LedGsmAttachedMirror->IsOn());
    if (outcome != Outcome::NotSetUp && outcome != Outcome::NotAttached) return;
    const int phrase = outcome == Outcome::NotSetUp ? config::kPhraseModemNotSetUp
                                                    : config::kPhraseModemNotAttached;
    // The refusal names the page by its title in parentheses, so the user sees which page's action
    // failed; without prompts nothing is shown.
    if (services().prompts)
        services().prompts->Message(
            Phrase(phrase) + QStringLiteral(" (") + title()->text() + QLatin1Char(')'),
            DialogKind::Error, kButtonOk);
}

// Only the refresh and the lamps are reset; the signal bar and the buffered and sent counters keep
// their last values.
void GsmModemPage::ModuleDisconnected() {
    StopRefresh();
    SwitchLampsOff();
}

void GsmModemPage::StopRefresh() {
    if (!refresh_) return;
    // Running is read before Stop, so the progress display is closed only when a refresh was
    // actually under way.
    const bool running = refresh_->Running();
    refresh_->Stop();
    if (running && services().closeProgress) services().closeProgress();
}

// False when no refresh exists, as happens when the page was built without a link or timers.
bool GsmModemPage::RefreshRunning() const {
    return refresh_ && refresh_->Running();
}

}  // namespace krd5::app
