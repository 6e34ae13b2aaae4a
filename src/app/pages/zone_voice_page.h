#pragma once
// Wizard page "Zone voice indexes": Voice phrases of the 64 zones.

#include "app/pages/page.h"

namespace krd5::app {

class ZoneVoicePage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageZoneVoice", 149, 150, "Zone voice indexes"};
    explicit ZoneVoicePage(QWidget* parent = nullptr);
};

}  // namespace krd5::app
