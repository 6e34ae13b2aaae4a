/*
 * Builds every wizard page from one table, indexed by page, and wires the signals through which an
 * edit or a request on one page changes what another shows. The constructor makes each page
 * through its row's factory, attaches it to the shared configuration and stores it at its index.
 * Only after all pages exist does TiePages look them up by class and connect them. A compile-time
 * check keeps the table in page order, so a row's index and its position always agree.
 */
#include "app/pages/wizard_pages.h"

#include <QLabel>
#include <QTreeWidget>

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
#include "config/notification_tree.h"

namespace krd5::app {

namespace {
// One factory per page class, so that each table row can hold a plain function pointer chosen by
// the class alone.
template <class P>
Page* Make(const PageServices& services) {
    return new P(services);
}

// Row i must carry index i, so the constructor and at() can place a page by its index, and walking
// the table walks the pages in order.
constexpr bool InPageOrder(const std::array<WizardPageRow, kWizardPageCount>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].index != static_cast<int>(i)) return false;
    return true;
}
}  // namespace

// The step column does not follow the row order; it only names the step button, so Advanced sits
// at index 7 but is step 10.
constexpr std::array<WizardPageRow, kWizardPageCount> kWizardPages = {{
    {kPageUsers, 0, "users", Make<UsersPage>},
    {kPageGprs, 1, "gprs", Make<GprsPage>},
    {kPageInputs, 2, "inputs", Make<InputsPage>},
    {kPageOutputs, 3, "outputs", Make<OutputsPage>},
    {kPageOutputsControl, 4, "outputs-control", Make<OutputsControlPage>},
    {kPageSecurity, 5, "security", Make<SecurityPage>},
    {kPageGsmModem, 6, "gsm-modem", Make<GsmModemPage>},
    {kPageAdvanced, 10, "advanced", Make<AdvancedPage>},
    {kPagePhrases, 7, "phrases", Make<PhrasesPage>},
    {kPageAlarmServer, 11, "alarm-server", Make<AlarmServerPage>},
    {kPageZoneVoice, 9, "zone-voice", Make<ZoneVoicePage>},
    {kPageSummary, 8, "summary", Make<SummaryPage>},
}};
static_assert(InPageOrder(kWizardPages), "each row sits at its page index");

WizardPages::WizardPages(const PageServices& services, Configuration& cfg,
                         const config::ConfigContext& ctx, QObject* parent)
    : QObject(parent) {
    // Every page is made and stored before TiePages runs, because Get scans pages_ and aborts if a
    // page of the asked class is not there yet.
    for (const WizardPageRow& row : kWizardPages) {
        Page* page = row.make(services);
        page->Attach(&cfg);
        pages_[static_cast<std::size_t>(row.index)] = page;
    }
    TiePages(services, cfg, ctx);
}

Page* WizardPages::at(int index) const {
    // Any index outside 0..kWizardPageCount-1 gives nullptr instead of reading past the array.
    if (index < 0 || index >= kWizardPageCount) return nullptr;
    return pages_[static_cast<std::size_t>(index)];
}

bool WizardPages::GprsLockShown() const {
    return Get<GprsPage>().LockShown();
}

QString WizardPages::WrongPasswordText() const {
    return Get<GprsPage>().LabelGprsWrongPassword->text();
}

void WizardPages::TiePages(const PageServices& services, Configuration& cfg,
                           const config::ConfigContext& ctx) {
    auto& users = Get<UsersPage>();
    auto& gprs = Get<GprsPage>();
    auto& phrases = Get<PhrasesPage>();
    auto& zoneVoice = Get<ZoneVoicePage>();
    // The GPRS page lists the numbers of the users with "SMS backup", and sends the installer to
    // the users to change them.
    connect(&users, &UsersPage::notificationsChanged, &gprs, &GprsPage::ShowSmsBackupNumbers);
    // The lambda copies the services' goToPage, so it does not depend on services after
    // construction; an empty function makes it do nothing.
    const auto goToUsers = [goToPage = services.goToPage] {
        if (goToPage) goToPage(kPageUsers);
    };
    connect(&gprs, &GprsPage::manageSmsBackup, this, goToUsers);
    // Locked GPRS settings hide the password too.
    connect(&gprs, &GprsPage::lockShownChanged, &Get<SecurityPage>(), &SecurityPage::ShowLocked);
    connect(&gprs, &GprsPage::lockShownChanged, this, &WizardPages::gprsLockShownChanged);
    // The red "!" of an SMS input: the users page and its "Alarm SMS" choice, blinking.
    connect(&Get<InputsPage>(), &InputsPage::alarmSmsWanted, this,
            [&users, goToUsers, blink = services.blink] {
                goToUsers();
                // The page change happens in any case; the row is scrolled to and blinked only
                // when the tree has an Alarm SMS row.
                if (QTreeWidgetItem* row = users.NotificationRow(config::notify::kAlarmSms)) {
                    users.VSTNOT->scrollToItem(row);
                    if (blink) blink({}, {row});
                }
            });
    // The zone voice list shows the zone names the Phrases page edits.
    connect(&phrases, &PhrasesPage::namesChanged, &zoneVoice, &ZoneVoicePage::RefreshNames);
    // cfg and ctx are captured by reference, so they must outlive this object; the zone voice page
    // is shown again from the whole configuration.
    connect(&phrases, &PhrasesPage::zoneVoiceReset, this,
            [&zoneVoice, &cfg, &ctx] { zoneVoice.Show(cfg, PageOffers{&ctx}); });
}

}  // namespace krd5::app
