/*
 * Shows, for every zone, the voice phrases the module says for it, and lets the installer pick
 * them from a menu built from the language's phrase file. The tree is built once: zone rows at the
 * top level, each with a fixed set of slot rows. The slots_ array holds each slot's phrase number
 * and its caption. Show copies the numbers from the configuration and then fills the zone names
 * and the slot captions. ChoosePhrase writes a chosen number into slots_ and the configuration,
 * while Retranslate and RefreshNames rebuild the texts from the menu and the panel's names.
 */
#include "app/pages/zone_voice_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/pages/placeholder_delegate.h"
#include "app/ui_language.h"
#include "config/page_rules.h"
#include "lang/language.h"
#include "langqt/voice_menu.h"
#include "link/tkrd2.h"

namespace krd5::app {

namespace {

constexpr int kPhraseEmptySlot = 151;
constexpr int kPlaceholderIndent = 43;
const QColor kPlaceholderColour(128, 128, 128);
// Both zone and slot rows carry their zone; only slot rows carry a slot. ChoosePhrase reads both
// to find the cell it changes.
constexpr int kZoneRole = Qt::UserRole + 1;
constexpr int kSlotRole = Qt::UserRole + 2;

}  // namespace

ZoneVoicePage::ZoneVoicePage(PageServices pageServices, QWidget* parent)
    : Page(kSpec, std::move(pageServices), parent) {
    auto* languageRow = new QHBoxLayout;
    LabelUploadedVoiceLanguage = new QLabel(QStringLiteral("Uploaded voice language:"), body());
    LabelUploadedVoiceLanguage->setObjectName(QStringLiteral("LabelUploadedVoiceLanguage"));
    LabelVoiceLanguageName = new QLabel(body());
    LabelVoiceLanguageName->setObjectName(QStringLiteral("LabelVoiceLanguageName"));
    QFont bold = LabelVoiceLanguageName->font();
    bold.setBold(true);
    LabelVoiceLanguageName->setFont(bold);
    languageRow->addWidget(LabelUploadedVoiceLanguage);
    languageRow->addWidget(LabelVoiceLanguageName);
    languageRow->addStretch(1);
    bodyLayout()->addLayout(languageRow);

    VTZoneVoice = new QTreeWidget(body());
    VTZoneVoice->setObjectName(QStringLiteral("VTZoneVoice"));
    VTZoneVoice->setColumnCount(1);
    VTZoneVoice->setHeaderHidden(true);
    VTZoneVoice->setUniformRowHeights(true);
    VTZoneVoice->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A slot row without a phrase shows phrase 151 in grey.
    VTZoneVoice->setItemDelegate(new PlaceholderDelegate(
        [this](const QModelIndex& index) {
            // Only rows with a parent, the slot rows, get the placeholder; zone rows return an
            // empty string, so they show none.
            return index.parent().isValid() ? SlotPlaceholder() : QString();
        },
        kPlaceholderIndent, kPlaceholderColour, VTZoneVoice));
    VTZoneVoice->setContextMenuPolicy(Qt::CustomContextMenu);
    // The viewport's mouse presses and releases go through eventFilter, which opens the menu on a
    // click on a slot that was already selected.
    VTZoneVoice->viewport()->installEventFilter(this);
    // Built once: 64 zone rows in zone order, each with eight empty slot rows.
    for (int z = 0; z < config::kZoneCount; ++z) {
        auto* zone = new QTreeWidgetItem(VTZoneVoice);
        zone->setData(0, kZoneRole, z);
        zone->setText(0, QString::number(z + 1));
        for (int s = 0; s < config::kVoiceSlots; ++s) {
            auto* slot = new QTreeWidgetItem(zone);
            slot->setData(0, kZoneRole, z);
            slot->setData(0, kSlotRole, s);
        }
    }
    bodyLayout()->addWidget(VTZoneVoice, 1);

    VoicePhraseMenu = new QMenu(this);
    VoicePhraseMenu->setObjectName(QStringLiteral("VoicePhraseMenu"));
    connect(VoicePhraseMenu, &QMenu::triggered, this, &ZoneVoicePage::ChoosePhrase);
    connect(VTZoneVoice, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { OpenMenu(VTZoneVoice->viewport()->mapToGlobal(pos)); });
}

bool ZoneVoicePage::IsSlotRow(const QTreeWidgetItem* item) {
    // Slot rows are the only rows with a parent, since zones sit at the top level.
    return item && item->parent();
}

QTreeWidgetItem* ZoneVoicePage::SlotRow(int zone, int slot) const {
    // The tree never changes shape after the constructor, so these bounds are enough to make the
    // lookup below valid.
    if (zone < 0 || zone >= config::kZoneCount || slot < 0 || slot >= config::kVoiceSlots)
        return nullptr;
    return VTZoneVoice->topLevelItem(zone)->child(slot);
}

QString ZoneVoicePage::SlotCaption(int zone, int slot) const {
    const QTreeWidgetItem* item = SlotRow(zone, slot);
    return item ? item->text(0) : QString();
}

int ZoneVoicePage::SlotNumber(int zone, int slot) const {
    // A slot outside the tree reads as 0, the same as an empty slot.
    if (!SlotRow(zone, slot)) return 0;
    return slots_[static_cast<std::size_t>(zone)][static_cast<std::size_t>(slot)].number;
}

QString ZoneVoicePage::SlotPlaceholder() const {
    return Phrase(kPhraseEmptySlot);
}

// ------------------------------------------------------------------------------ showing

void ZoneVoicePage::Show(const Configuration& cfg, const PageOffers& offers) {
    Page::Show(cfg, offers);
    // Numbers are copied before ShowNames and RefreshSlotCaptions, because the captions are looked
    // up by these numbers.
    for (int z = 0; z < config::kZoneCount; ++z)
        for (int s = 0; s < config::kVoiceSlots; ++s)
            slots_[static_cast<std::size_t>(z)][static_cast<std::size_t>(s)].number =
                cfg.zoneVoice.rows[static_cast<std::size_t>(z)][static_cast<std::size_t>(s)];
    ShowNames(cfg);
    RefreshSlotCaptions();
    // Zones that have phrases are opened, so that what the module says shows at a glance.
    for (int z = 0; z < config::kZoneCount; ++z)
        for (int s = 0; s < config::kVoiceSlots; ++s)
            if (slots_[static_cast<std::size_t>(z)][static_cast<std::size_t>(s)].number != 0) {
                // The break leaves only the slot loop, so each zone is checked. Zones without
                // phrases are not collapsed; they keep the state they had.
                VTZoneVoice->topLevelItem(z)->setExpanded(true);
                break;
            }
    ShowVoiceLanguage(cfg.voiceLanguageName);
}

void ZoneVoicePage::RefreshNames() {
    const Configuration* cfg = configuration();
    // Without an attached configuration the zone names stay as they are, but the slot captions are
    // still refreshed from the menu.
    if (cfg) ShowNames(*cfg);
    RefreshSlotCaptions();
}

void ZoneVoicePage::ShowNames(const Configuration& cfg) {
    // Each zone's number, ": " and its name (category 1) through the language's table, as the
    // input grids' menus show zones; an unnamed zone shows its number.
    for (int z = 0; z < config::kZoneCount; ++z) {
        // Example: zone index 4 with no name shows "5"; with a name it shows "5: " and the name
        // through the language's table.
        const std::string& name = cfg.panel.Name(1, z);
        const QString number = QString::number(z + 1);
        VTZoneVoice->topLevelItem(z)->setText(
            0, name.empty() ? number : number + QStringLiteral(": ") + CurrentLanguageText(name));
    }
}

void ZoneVoicePage::RefreshSlotCaptions() {
    QHash<int, QString> menu;
    const QList<QAction*> actions = VoicePhraseMenu->actions();
    // The first item empties a slot; the phrases follow it.
    for (qsizetype i = actions.size() - 1; i >= 1; --i)
        menu.insert(actions[i]->data().toInt(), actions[i]->text());
    for (int z = 0; z < config::kZoneCount; ++z)
        for (int s = 0; s < config::kVoiceSlots; ++s) {
            SlotState& slot = slots_[static_cast<std::size_t>(z)][static_cast<std::size_t>(s)];
            if (slot.number == 0) {
                slot.caption.clear();
                slot.captionOf = 0;
            } else if (const auto found = menu.constFind(slot.number); found != menu.cend()) {
                slot.caption = *found;
                slot.captionOf = slot.number;
            } else if (slot.captionOf != slot.number) {
                // A phrase the language's file does not name: its number, rather than the
                // caption of the phrase the slot held before.
                slot.caption = QString::number(slot.number);
                slot.captionOf = slot.number;
            }
            ShowSlot(z, s);
        }
}

void ZoneVoicePage::ShowSlot(int zone, int slot) {
    // No null check: callers must pass a zone and slot inside the tree.
    SlotRow(zone, slot)
        ->setText(0,
                  slots_[static_cast<std::size_t>(zone)][static_cast<std::size_t>(slot)].caption);
}

void ZoneVoicePage::ShowVoiceLanguage(const std::string& name) {
    // The name is kept so that Retranslate can show it again in the new language.
    voiceLanguage_ = name;
    const QString text = CurrentLanguageText(name);
    LabelVoiceLanguageName->setText(text);
    if (services().showStatusText)
        services().showStatusText(LabelUploadedVoiceLanguage->text() + QLatin1Char(' ') + text);
}

void ZoneVoicePage::LinkBound() {
    // Without a link nothing is subscribed, and the names and the voice language change only
    // through Show, RefreshNames and Retranslate.
    if (!services().link) return;
    // The zone names once the last item name of a read has been stored; the voice language as
    // it arrives.
    AfterEvent(services().link->OnItemName, [this](const tduomenys& payload) {
        if (config::IsLastItemName(payload)) RefreshNames();
    });
    AfterEvent(services().link->OnVoiceLanguageName, [this](const std::string&) {
        if (configuration()) ShowVoiceLanguage(configuration()->voiceLanguageName);
    });
}

bool ZoneVoicePage::BuildMenu() {
    // Without a program folder there is no phrase file to read, so the menu keeps its actions.
    if (services().programFolder.isEmpty()) return false;
    const LanguageTable& table = Languages();
    // A current language missing from the table passes an empty name to the menu builder.
    const tkalba* language = table.Language(kCurrentLanguage);
    return BuildVoicePhraseMenu(VoicePhraseMenu, services().programFolder.toStdString(),
                                language ? std::string_view(language->name) : std::string_view(),
                                table);
}

bool ZoneVoicePage::Retranslate() {
    const bool titled = Page::Retranslate();
    // A language without a file of its own uses the English one; without either the menu stays.
    BuildMenu();
    RefreshNames();
    if (!voiceLanguage_.empty()) ShowVoiceLanguage(voiceLanguage_);
    // The placeholder text is fetched through Phrase when rows are painted, so a repaint is what
    // shows it in the new language.
    VTZoneVoice->viewport()->update();
    return titled;
}

// ------------------------------------------------------------------------------ choosing

bool ZoneVoicePage::OpenMenu(const QPoint& globalPos) {
    // The menu opens only for a current slot row and only when it has actions.
    if (!IsSlotRow(VTZoneVoice->currentItem()) || VoicePhraseMenu->isEmpty()) return false;
    VoicePhraseMenu->popup(globalPos);
    return true;
}

void ZoneVoicePage::ChoosePhrase(QAction* action) {
    QTreeWidgetItem* item = VTZoneVoice->currentItem();
    Configuration* cfg = configuration();
    if (!action || !IsSlotRow(item)) return;
    const int zone = item->data(0, kZoneRole).toInt();
    const int s = item->data(0, kSlotRole).toInt();
    const int number = action->data().toInt();
    // The range matches the std::uint16_t the configuration stores; 0 comes from the menu's first
    // item and empties the slot.
    if (number < 0 || number > 0xFFFF) return;
    SlotState& slot = slots_[static_cast<std::size_t>(zone)][static_cast<std::size_t>(s)];
    slot.number = number;
    slot.captionOf = number;
    slot.caption = number == 0 ? QString() : action->text();
    // The slot's row is updated even without a configuration; the configuration is written and
    // edited is emitted only when one is attached.
    ShowSlot(zone, s);
    if (!cfg) return;
    cfg->zoneVoice.rows[static_cast<std::size_t>(zone)][static_cast<std::size_t>(s)] =
        static_cast<std::uint16_t>(number);
    Q_EMIT edited();
}

bool ZoneVoicePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == VTZoneVoice->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // pressed_ is set on every press, so a press anywhere else clears an earlier one.
            QTreeWidgetItem* item = VTZoneVoice->itemAt(mouse->position().toPoint());
            // Only a click on a row that was already selected opens the menu.
            pressed_ = mouse->button() == Qt::LeftButton && IsSlotRow(item) && item->isSelected()
                           ? item
                           : nullptr;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            QTreeWidgetItem* item = VTZoneVoice->itemAt(mouse->position().toPoint());
            // The menu opens only when the release lands on the same slot row with the left
            // button; right-clicks go through the custom context menu instead.
            if (pressed_ && item == pressed_ && mouse->button() == Qt::LeftButton) {
                pressed_ = nullptr;
                OpenMenu(mouse->globalPosition().toPoint());
            }
            // Any release ends the press, so a press and release on different rows opens nothing.
            pressed_ = nullptr;
        }
    }
    // The event is always passed on, so selection and the tree's own handling still see every
    // click.
    return Page::eventFilter(watched, event);
}

}  // namespace krd5::app
