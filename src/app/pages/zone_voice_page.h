#pragma once
// Wizard page "Zone voice indexes": for each of the 64 zones, up to eight voice phrases the
// module speaks when it calls about that zone. The configuration holds the phrase numbers; the
// captions come from the voice-phrase file of the interface language and follow it, so a
// language change may change captions but never numbers.

#include <QString>
#include <array>
#include <string>

#include "app/pages/page.h"

class QAction;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace krd5::app {

class ZoneVoicePage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageZoneVoice", 149, 150, "Zone voice indexes"};
    // The program folder holds "voice phrases/" (empty: no menu is built); with the link, the
    // zone names follow the last item name of a read and the voice language its report;
    // showStatusText puts the voice language into the status bar.
    explicit ZoneVoicePage(PageServices services = {}, QWidget* parent = nullptr);

    void Show(const Configuration& cfg, const PageOffers& offers) override;
    // The menu from the new language's voice-phrase file, zone names and captions again.
    bool Retranslate() override;
    void LinkBound() override;

    // Zone names from the attached configuration, then the slot captions.
    void RefreshNames();
    // Every slot's caption from its number and the menu; a number the menu lacks keeps the
    // caption it had.
    void RefreshSlotCaptions();
    // The name of the voice language in the module, as the module reported it.
    void ShowVoiceLanguage(const std::string& name);
    // The voice phrase menu of the language (fills the menu; false when no file was found).
    bool BuildMenu();
    // Opens the menu at a global position when a slot row is focused.
    bool OpenMenu(const QPoint& globalPos);
    // What choosing a menu item does to the focused slot.
    void ChoosePhrase(QAction* action);

    // The slot row of zone z (0..63), slot s (0..7).
    QTreeWidgetItem* SlotRow(int zone, int slot) const;
    QString SlotCaption(int zone, int slot) const;
    int SlotNumber(int zone, int slot) const;
    // The grey text an empty slot shows.
    QString SlotPlaceholder() const;

    QTreeWidget* VTZoneVoice = nullptr;
    QMenu* VoicePhraseMenu = nullptr;
    QLabel* LabelUploadedVoiceLanguage = nullptr;
    QLabel* LabelVoiceLanguageName = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct SlotState {
        int number = 0;     // the configuration's phrase number, 0 = empty
        int captionOf = 0;  // the number the caption was found for
        QString caption;
    };
    void ShowNames(const Configuration& cfg);
    void ShowSlot(int zone, int slot);
    static bool IsSlotRow(const QTreeWidgetItem* item);

    std::array<std::array<SlotState, config::kVoiceSlots>, config::kZoneCount> slots_{};
    std::string voiceLanguage_;
    QTreeWidgetItem* pressed_ = nullptr;  // a slot row that was selected when pressed
};

}  // namespace krd5::app
