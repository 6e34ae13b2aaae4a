#pragma once
// Wizard page "Users": the ten phone numbers, the notifications of the focused user (a tree of
// check and radio rows, with the custom Contact ID SMS entries on modules that take them), the
// access PIN, the Magellan PC password and "Answer only registered numbers". Every change of
// the tree is stored into the focused user's record at once, so the flags survive a focus
// change, a step change, a send and a template save without a separate store.

#include <functional>

#include "app/pages/page.h"
#include "config/notification_tree.h"
#include "config/write_plan.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace krd5::app {

class Prompts;

class UsersPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageUsers", 55, 56, "Users"};
    // Uses the prompts, runPlan for "Clear selected number" and reading (the button does
    // nothing during a read).
    explicit UsersPage(PageServices services = {}, QWidget* parent = nullptr);

    void Show(const Configuration& cfg, const PageOffers& offers) override;
    bool Retranslate() override;
    // What the module's firmware and kind change here: the custom SMS group (firmware 150),
    // the call rows (not on a basic module), the "Smartphone" box (hidden once a module is there).
    void ModuleConnected(const Configuration& cfg) override;
    void WorkModeApplied(const Configuration& cfg, const PageOffers& offers, bool changed) override;
    // The rows of the work mode: the access PIN in mode 0 (and in every mode while it is too
    // short to be sent), the Magellan password in mode 3.
    void ShowWorkMode(config::WorkMode mode);
    // The installer chose another work mode: the call rows are enabled and user 0 focused.
    void WorkModeChosen() override;
    // Focuses a row of the users list and shows its notifications.
    void FocusUser(int row);
    int FocusedUser() const { return focused_; }
    // The tree row of an item id (the first one for entries and categories); nullptr if none.
    QTreeWidgetItem* NotificationRow(int id) const;
    // The row of a custom SMS entry (index into the custom SMS list).
    QTreeWidgetItem* CustomSmsRow(int entry) const;

    QTreeWidget* VSTUsers = nullptr;
    QTreeWidget* VSTNOT = nullptr;
    QPushButton* ButtonClearNumber = nullptr;
    QWidget* PanelAccessPin = nullptr;
    QLabel* LabelAccessPin = nullptr;
    QLineEdit* EditAccessPin = nullptr;
    QWidget* PanelMagellanPassword = nullptr;
    QLabel* LabelMagellanPassword = nullptr;
    QLineEdit* EditMagellanPassword = nullptr;
    QCheckBox* CheckBoxRegisteredOnly = nullptr;
    QCheckBox* CheckBoxArmOnShortCall = nullptr;
    QCheckBox* CheckBoxSmartphone = nullptr;
    QLabel* LabelOutputControlExamples = nullptr;
    // Controls that carry the translated texts of the tree's rows.
    QWidget* PanelNotificationTexts = nullptr;
    QLabel* LabelSmartphone = nullptr;
    QComboBox* ComboBoxPhoneType = nullptr;
    QLabel* LabelAlarmNotifications = nullptr;
    QLabel* LabelStatusNotifications = nullptr;
    QLabel* LabelOtherNotifications = nullptr;
    QLabel* LabelOther = nullptr;
    QLabel* LabelDays = nullptr;
    QLabel* LabelSmsBackupWarning = nullptr;
    QCheckBox* CheckBoxAlarmSms = nullptr;
    QCheckBox* CheckBoxCallOnAlarm = nullptr;
    QCheckBox* CheckBoxMandatoryCall = nullptr;
    QCheckBox* CheckBoxArmingSms = nullptr;
    QCheckBox* CheckBoxDisarmingSms = nullptr;
    QCheckBox* CheckBoxPgmStateReports = nullptr;
    QCheckBox* CheckBoxBypassReports = nullptr;
    QCheckBox* CheckBoxTroubleSms = nullptr;
    QCheckBox* CheckBoxForwardUnknownSms = nullptr;
    QCheckBox* CheckBoxPeriodicTest = nullptr;
    QCheckBox* CheckBoxPushNotifications = nullptr;
    QCheckBox* CheckBoxSmsBackup = nullptr;
    QCheckBox* CheckBoxProhibitControl = nullptr;

  Q_SIGNALS:
    // A user's notifications were loaded or stored (the GPRS page lists the SMS backup numbers).
    void notificationsChanged();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildUsersList();
    void BuildTree();
    void BuildCustomSmsRows();
    void RetranslateTree();
    void ShowUserNumbers();
    void NumberEdited(QTreeWidgetItem* item, int column);
    void ClearSelectedNumber();
    void TreeItemChanged(QTreeWidgetItem* item);
    void LoadUser(int row);
    void StoreUser();
    void ApplyChecks(const std::vector<int>& standard, const std::vector<int>& entries);
    std::vector<int> CheckedStandardItems() const;
    std::vector<int> CheckedEntries() const;
    void ShowRows();
    void ShowMarks();
    void ShowPinColour();
    void PlaceFocusMarker();
    QString CarrierText(int id) const;

    const config::ConfigContext* ctx_ = nullptr;
    bool customSmsOffered_ = true;
    bool basic_ = false;
    int focused_ = 0;
    bool updating_ = false;
    std::vector<QTreeWidgetItem*> rows_;  // by item id 1..21 (0 unused)
    QTreeWidgetItem* customGroup_ = nullptr;
    std::vector<std::pair<int, QTreeWidgetItem*>> entryRows_;  // entry index, row
    std::vector<QTreeWidgetItem*> groupRows_;
};

}  // namespace krd5::app
