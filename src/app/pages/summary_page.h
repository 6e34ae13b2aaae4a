#pragma once
// Wizard page "Summary": A printable summary of the configuration.

#include "app/pages/page.h"

namespace krd5::app {

class SummaryPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageSummary", 69, 70, "Summary"};
    explicit SummaryPage(QWidget* parent = nullptr);
};

}  // namespace krd5::app
