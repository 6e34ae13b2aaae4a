#pragma once
// A wizard page: a 40-pixel header with the page title (the subtitle is kept but not shown,
// the step buttons being the only navigation) and the page's body. A page shows the
// configuration it is given and writes every edit back into the configuration it is attached
// to at once; after a language change it re-derives the texts it builds at run time. What it
// needs from the program comes in one PageServices; what happens to the module and the window
// reaches it through the virtual functions below. A page is built and tested on its own,
// without the main window.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "app/pages/bind.h"
#include "config/config_context.h"
#include "config/module_configuration.h"

class QLabel;
class QTreeWidgetItem;
class QVBoxLayout;

namespace krd5 {
class TKRD2;
class TimerService;
namespace config {
struct WritePlan;
}
namespace logs {
struct StatusBlock;
}
}  // namespace krd5

namespace krd5::app {

class Prompts;

// What the program gives every page. A page built alone gets what its test needs; whatever is
// missing is not done (no link: nothing is sent; no prompts: nothing is asked).
struct PageServices {
    TKRD2* link = nullptr;
    TimerService* timers = nullptr;  // the one the link runs on
    Prompts* prompts = nullptr;
    QString programFolder;  // data files (APN.txt, "voice phrases/")
    // Runs a plan of immediate writes (clear a user's number, delete a registered user).
    std::function<void(const config::WritePlan&)> runPlan;
    // Whether the module is being read now (edits made by the read ask nothing).
    std::function<bool()> reading;
    // The progress window with a caption of its own (a long exchange other than a read), and
    // closed again.
    std::function<void(const QString& caption)> showProgress;
    std::function<void()> closeProgress;
    // Draws the installer's eye to controls (and tree rows) that changed by themselves.
    std::function<void(const QList<QWidget*>&, const QList<QTreeWidgetItem*>&)> blink;
    // Unlocks the module's locked GPRS settings with their password (bytes as they go to the
    // module); the module session polls the lock and tells every page how it ended.
    std::function<void(const std::string& password)> unlockGprs;
    // Goes to another wizard page as its step button does.
    std::function<void(int page)> goToPage;
    // A text for the status bar's second panel.
    std::function<void(const QString&)> showStatusText;
};

// What the module and the language offer beyond the configuration itself (firmware facts,
// phrases, the Contact ID catalogue).
struct PageOffers {
    const config::ConfigContext* context = nullptr;
};

// A page's component name, its title and subtitle phrases (0: none) and its designed title.
struct PageSpec {
    const char* name;
    int titlePhrase;
    int subtitlePhrase;
    const char* caption;
};

class Page : public QWidget {
    Q_OBJECT
  public:
    explicit Page(const PageSpec& spec, PageServices services = {}, QWidget* parent = nullptr);

    // Where edits go from now on (the window's one configuration).
    void Attach(Configuration* configuration) { configuration_ = configuration; }
    Configuration* configuration() const { return configuration_; }

    // Shows the configuration and what the module offers.
    virtual void Show(const Configuration& cfg, const PageOffers& offers);
    // The run-time texts of the current language: the title and subtitle phrases, and what
    // the page composes itself. False when no language gives the title (the designed texts stay).
    virtual bool Retranslate();

    // ---- What happens to the module and the window, for the pages it concerns ----
    // The report handlers are bound to the link: a page that reacts to reports of its own
    // chains its handler after them.
    virtual void LinkBound() {}
    // A module was connected; its identity and firmware facts are in cfg.
    virtual void ModuleConnected(const Configuration& /*cfg*/) {}
    // The module went away, or the program closes: whatever the page asks of it stops.
    virtual void ModuleDisconnected() {}
    // The unlock of the module's GPRS settings ended: unlocked, or the password was refused.
    virtual void GprsUnlockEnded(bool /*unlocked*/) {}
    // The pages were rebuilt from the module's own settings: a read, or a recorded template
    // (not a configuration template).
    virtual void ModuleSettingsShown(const Configuration& /*cfg*/) {}
    // A template was opened into cfg.
    virtual void TemplateOpened(const Configuration& /*cfg*/) {}
    // A status block of the module arrived.
    virtual void StatusArrived(const logs::StatusBlock& /*status*/) {}
    // The work mode in cfg was applied (changed: it differs from the one applied before).
    virtual void WorkModeApplied(const Configuration& /*cfg*/, const PageOffers& /*offers*/,
                                 bool /*changed*/) {}
    // The installer chose another work mode.
    virtual void WorkModeChosen() {}
    // The step buttons chose this page while another one was shown.
    virtual void Entering() {}
    // Whether a module of this kind has the page; without it the page's step is hidden.
    virtual bool OfferedFor(const Configuration& /*cfg*/) const { return true; }

    int titlePhrase() const { return spec_.titlePhrase; }
    int subtitlePhrase() const { return spec_.subtitlePhrase; }
    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }
    QWidget* header() const { return header_; }
    // Where the page's own controls go; its layout is bodyLayout().
    QWidget* body() const { return body_; }
    QVBoxLayout* bodyLayout() const { return bodyLayout_; }

  Q_SIGNALS:
    // An edit went into the configuration.
    void edited();

  protected:
    Bindings& bindings() { return bindings_; }
    const PageServices& services() const { return services_; }
    // Chains react(payload) after what a link event does already (the report handlers store
    // the payload first); react stops with the page.
    template <class Event, class React>
    void AfterEvent(Event& event, React react) {
        Event before = event;
        event = [before, react = std::move(react), guard = QPointer<Page>(this)](
                    TKRD2& sender, const auto& payload) {
            if (before) before(sender, payload);
            if (guard) react(payload);
        };
    }

  private:
    PageSpec spec_;
    PageServices services_;
    Configuration* configuration_ = nullptr;
    Bindings bindings_;
    QWidget* header_;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* body_;
    QVBoxLayout* bodyLayout_;
};

}  // namespace krd5::app
