#pragma once
// A wizard page built alone, offscreen and without the main window, from a configuration of
// its own: its edits go into that configuration, its widgets are found by objectName.

#include <QApplication>
#include <memory>
#include <utility>

#include "app/pages/page.h"
#include "config/config_context.h"
#include "config/module_configuration.h"

namespace krd5::app::testing {

// What a page built alone is given: the link and its timers, or the prompts.
inline PageServices WithLink(TKRD2& link, TimerService& timers) {
    PageServices s;
    s.link = &link;
    s.timers = &timers;
    return s;
}
inline PageServices WithPrompts(Prompts* prompts) {
    PageServices s;
    s.prompts = prompts;
    return s;
}

template <typename P>
class PageHarness {
  public:
    template <typename... Args>
    explicit PageHarness(Args&&... args) : page(std::make_unique<P>(std::forward<Args>(args)...)) {
        page->Attach(&cfg);
        Show();
        page->resize(760, 560);
        page->show();
    }
    // Shows the configuration as it is now (after a read, a template, a factory default).
    void Show() { page->Show(cfg, PageOffers{&ctx}); }
    template <typename W = QWidget>
    W* Find(const char* objectName) const {
        return page->template findChild<W*>(QLatin1String(objectName));
    }

    config::ModuleConfiguration cfg;
    config::ConfigContext ctx;
    std::unique_ptr<P> page;
};

}  // namespace krd5::app::testing
