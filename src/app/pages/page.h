#pragma once
// A wizard page: a 40-pixel header with the page title (the subtitle is kept but not shown,
// the step buttons being the only navigation) and the page's body. A page shows the
// configuration it is given and writes every edit back into the configuration it is attached
// to at once; after a language change it re-derives the texts it builds at run time. A page is
// built and tested on its own, without the main window.

#include <QWidget>

#include "app/pages/bind.h"
#include "config/config_context.h"
#include "config/module_configuration.h"

class QLabel;
class QVBoxLayout;

namespace krd5::app {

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
    explicit Page(const PageSpec& spec, QWidget* parent = nullptr);

    // Where edits go from now on (the window's one configuration).
    void Attach(Configuration* configuration) { configuration_ = configuration; }
    Configuration* configuration() const { return configuration_; }

    // Shows the configuration and what the module offers.
    virtual void Show(const Configuration& cfg, const PageOffers& offers);
    // The run-time texts of the current language: the title and subtitle phrases, and what
    // the page composes itself. False when no language gives the title (the designed texts stay).
    virtual bool Retranslate();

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

  private:
    PageSpec spec_;
    Configuration* configuration_ = nullptr;
    Bindings bindings_;
    QWidget* header_;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* body_;
    QVBoxLayout* bodyLayout_;
};

}  // namespace krd5::app
