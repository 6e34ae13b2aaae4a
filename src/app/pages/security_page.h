#pragma once
// Wizard page "Security": the one password of the module, asked on every USB connection or only
// to unlock the GPRS reporting settings, and the owner's name. While the module keeps its GPRS
// settings locked, the boxes and the password are hidden; the owner name stays.

#include "app/pages/page.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace krd5::app {

class SecurityPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageSecurity", 65, 66, "Security"};
    explicit SecurityPage(PageServices services = {}, QWidget* parent = nullptr);

    void Show(const Configuration& cfg, const PageOffers& offers) override;
    // The password field's placeholder and hint follow its caption's hint.
    bool Retranslate() override;
    // The module reports its GPRS settings locked (or no longer).
    void ShowLocked(bool locked);

    QCheckBox* CheckBoxUsbPassword = nullptr;
    QCheckBox* CheckBoxGprsProtection = nullptr;
    QLabel* LabelUsbPassword = nullptr;
    QLineEdit* EditUsbPassword = nullptr;
    QLabel* LabelOwnerName = nullptr;
    QLineEdit* EditOwnerName = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The boxes' interplay; focus: the user clicked a box that enables the password.
    void UpdateBoxes(bool focus);
    bool locked_ = false;
};

}  // namespace krd5::app
