#pragma once
// Wizard page "GSM Modem": The SIM card and the GSM networks.

#include "app/pages/page.h"

namespace krd5::app {

class GsmModemPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageGsmModem", 67, 68, "GSM Modem"};
    explicit GsmModemPage(QWidget* parent = nullptr);
};

}  // namespace krd5::app
