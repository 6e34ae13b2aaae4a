#pragma once
// The wizard's pages: one table in page order that the window, its layout and the screenshots
// program walk, and the pages as one window builds them from it. Adding a page is a row here
// and its class.

#include <QObject>
#include <array>
#include <cstdlib>

#include "app/pages/page.h"

namespace krd5::app {

// The pages in page order: the row of each in kWizardPages and the Tag of its step button.
enum WizardPageIndex {
    kPageUsers = 0,
    kPageGprs,
    kPageInputs,
    kPageOutputs,
    kPageOutputsControl,
    kPageSecurity,
    kPageGsmModem,
    kPageAdvanced,
    kPagePhrases,
    kPageAlarmServer,
    kPageZoneVoice,
    kPageSummary,
    kWizardPageCount
};

struct WizardPageRow {
    WizardPageIndex index;
    int step;          // the number in its step button's component name (fstep<step>)
    const char* name;  // its short name, as the pictures of the pages are called
    Page* (*make)(const PageServices& services);
};

extern const std::array<WizardPageRow, kWizardPageCount> kWizardPages;

// The pages of one window, made from the table with one set of services, attached to the
// window's configuration and tied to one another where an edit on one page changes what
// another shows. The pages are widgets: whoever stacks them owns them.
class WizardPages : public QObject {
    Q_OBJECT
  public:
    WizardPages(const PageServices& services, Configuration& cfg, const config::ConfigContext& ctx,
                QObject* parent = nullptr);

    // nullptr outside the table.
    Page* at(int index) const;
    auto begin() const { return pages_.begin(); }
    auto end() const { return pages_.end(); }
    // The page of class P (every class has one page).
    template <class P>
    P& Get() const {
        for (Page* page : pages_)
            if (auto* typed = qobject_cast<P*>(page)) return *typed;
        std::abort();
    }

    // Whether the GPRS page shows the module's GPRS settings locked.
    bool GprsLockShown() const;
    // The translated "Password you entered is incorrect".
    QString WrongPasswordText() const;

  Q_SIGNALS:
    void gprsLockShownChanged(bool shown);

  private:
    void TiePages(const PageServices& services, Configuration& cfg,
                  const config::ConfigContext& ctx);

    std::array<Page*, kWizardPageCount> pages_{};
};

}  // namespace krd5::app
