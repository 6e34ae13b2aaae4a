#include "app/pages/advanced_page.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "config/value_rules.h"
#include "link/tkrd2.h"

namespace krd5::app {

namespace {
constexpr double kKissOffMin = config::kKissOffMinSeconds;
constexpr double kKissOffMax = config::kKissOffMaxSeconds;
constexpr double kKissOffStep = 0.1;
constexpr int kEventLogDelayMs = 100;
constexpr std::uint8_t kEventLogMode = 2;
}  // namespace

AdvancedPage::AdvancedPage(PageServices pageServices, QWidget* parent)
    : Page(kSpec, std::move(pageServices), parent) {
    if (services().timers)
        eventLogTimer_ = std::make_unique<AppTimer>(*services().timers, kEventLogDelayMs,
                                                    [this] { RequestEventLog(); });
    GroupBoxPstn = new QGroupBox(QStringLiteral("Telephone line"), body());
    GroupBoxPstn->setObjectName(QStringLiteral("GroupBoxPstn"));
    auto* row = new QHBoxLayout(GroupBoxPstn);
    LabelKissOff = new QLabel(QStringLiteral("Kiss-off time:"), GroupBoxPstn);
    LabelKissOff->setObjectName(QStringLiteral("LabelKissOff"));
    SpinKissOff = new QDoubleSpinBox(GroupBoxPstn);
    SpinKissOff->setObjectName(QStringLiteral("SpinKissOff"));
    SpinKissOff->setDecimals(1);
    SpinKissOff->setSingleStep(kKissOffStep);
    SpinKissOff->setRange(kKissOffMin, kKissOffMax);
    SpinKissOff->setSuffix(QStringLiteral(" s"));
    // The arrows choose the value; nothing is typed.
    if (auto* edit = SpinKissOff->findChild<QLineEdit*>()) edit->setReadOnly(true);
    SpinKissOff->setFixedWidth(80);
    LabelKissOff->setBuddy(SpinKissOff);
    row->addWidget(LabelKissOff);
    row->addWidget(SpinKissOff);
    row->addStretch(1);
    bodyLayout()->addWidget(GroupBoxPstn);
    bodyLayout()->addStretch(1);
    connect(SpinKissOff, &QDoubleSpinBox::valueChanged, this, &AdvancedPage::KissOffChanged);
}

void AdvancedPage::Show(const Configuration& cfg, const PageOffers& offers) {
    Page::Show(cfg, offers);
    {
        // A module value outside 0.8..1.5 is shown as it comes (and written back unchanged
        // until the installer steps it).
        const QSignalBlocker block(SpinKissOff);
        SpinKissOff->setRange(std::min(kKissOffMin, cfg.kissOffSeconds),
                              std::max(kKissOffMax, cfg.kissOffSeconds));
        SpinKissOff->setValue(cfg.kissOffSeconds);
    }
}

void AdvancedPage::ModuleSettingsShown(const Configuration& cfg) {
    if (cfg.workMode == config::WorkMode::Magellan && eventLogTimer_) eventLogTimer_->start();
}

void AdvancedPage::KissOffChanged(double seconds) {
    // The box takes no typing: a change is an arrow's step. A step from a module value outside
    // the limits lands on the nearest limit (0.6 s up gives 0.8 s, 1.7 s down 1.5 s), and the
    // usual range holds from then on.
    {
        const QSignalBlocker block(SpinKissOff);
        seconds = config::CorrectKissOff(seconds);
        SpinKissOff->setRange(kKissOffMin, kKissOffMax);
        SpinKissOff->setValue(seconds);
    }
    Configuration* cfg = configuration();
    if (!cfg) return;
    cfg->kissOffSeconds = seconds;
    Q_EMIT edited();
}

void AdvancedPage::RequestEventLog() {
    TKRD2* link = services().link;
    if (!link) return;
    link->RequestEventLog(kEventLogMode);
    link->EndOfExchange();
}

void AdvancedPage::ModuleDisconnected() {
    if (eventLogTimer_) eventLogTimer_->stop();
}

bool AdvancedPage::EventLogRequestPending() const {
    return eventLogTimer_ && eventLogTimer_->active();
}

}  // namespace krd5::app
