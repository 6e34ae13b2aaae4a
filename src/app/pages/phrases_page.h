#pragma once
// Wizard page "Phrases": the names the module reports for the alarm panel's users, PGM outputs,
// zones, partitions and modules with their in-use marks, and the module's additional SMS and
// Unicode phrases. Names and SMS phrases stay 8-bit in the configuration and are decoded with
// the current language's table each time they are shown, so they follow a language change.

#include <array>

#include "app/pages/page.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace krd5::app {

class PhrasesPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPagePhrases", 90, 91, "Phrases"};
    // With the link, the lists repaint when the last item name of a read has arrived.
    explicit PhrasesPage(PageServices services = {}, QWidget* parent = nullptr);

    void Show(const Configuration& cfg, const PageOffers& offers) override;
    bool Retranslate() override;
    void LinkBound() override;
    void ModuleConnected(const Configuration& cfg) override { ShowFirmware(cfg); }

    // The rows of the additional phrase list and its placeholders, from the configuration's
    // firmware facts (at a connection, after a template).
    void ShowFirmware(const Configuration& cfg);
    // The five name lists from the attached configuration again (names and marks).
    void RepaintNames();
    // The additional phrase list from the attached configuration again.
    void RepaintPhrases();
    // "Set default": default names, phrases, in-use marks and empty zone voice slots.
    void SetDefault();

    int PhraseRows() const;
    bool PlaceholdersShown() const { return placeholders_; }
    // The grey text an empty row of the phrase list shows (empty: none).
    QString PlaceholderOf(int row) const;

    // The lists in the page's order: users, PGM outputs, zones, partitions, modules.
    static constexpr int kListCount = 5;
    static constexpr std::array<int, kListCount> kListCategory = {3, 5, 1, 4, 2};
    std::array<QLabel*, kListCount> NameLabels{};
    std::array<QCheckBox*, kListCount> AllBoxes{};
    std::array<QTreeWidget*, kListCount> NameLists{};
    // The list of a category (1 zones ... 5 PGMs); nullptr outside 1..5.
    QTreeWidget* ListOf(int category) const;

    QLabel* LabelAdditionalPhrases = nullptr;
    QTreeWidget* VTPhrases = nullptr;
    QPushButton* ButtonSetDefault = nullptr;

  Q_SIGNALS:
    // Item names changed on this page (an edit, "Set default"): other views of them repaint.
    void namesChanged();
    // "Set default" emptied the zone voice slots.
    void zoneVoiceReset();

  private:
    void FillList(int list);
    void ShowAllBox(int list);
    void FillPhraseRow(QTreeWidgetItem* item, int row);
    void NameEdited(int list, QTreeWidgetItem* item, int column);
    void PhraseEdited(QTreeWidgetItem* item);
    void AllClicked(int list, bool checked);
    config::PhraseSource Phrases() const;

    const config::ConfigContext* context_ = nullptr;
    bool filling_ = false;
    bool placeholders_ = true;
};

}  // namespace krd5::app
