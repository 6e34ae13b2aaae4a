#pragma once
// Wizard page "Phrases": SMS texts, item names and voice phrases.

#include "app/pages/page.h"

namespace krd5::app {

class PhrasesPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPagePhrases", 90, 91, "Phrases"};
    explicit PhrasesPage(QWidget* parent = nullptr);
};

}  // namespace krd5::app
