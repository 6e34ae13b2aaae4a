/*
 * Builds the five item-name lists and the additional-phrase list, fills them from the attached
 * configuration, and writes cell edits back into it. List index i maps to a category through
 * kListCategory, and NameLabels, AllBoxes and NameLists are all indexed by i, not by category.
 * Repaints set filling_ while they change cells, so the itemChanged handlers NameEdited and
 * PhraseEdited skip changes the page makes itself. Edits pass through EnterModuleText, and the
 * cell is then rewritten from the configuration. The phrase list's row count and grey hints come
 * from ShowFirmware, which runs on construction, on Show and on a module connection.
 */
#include "app/pages/phrases_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/pages/module_text_edit.h"
#include "app/pages/placeholder_delegate.h"
#include "app/ui_language.h"
#include "config/link_binding.h"
#include "config/page_rules.h"
#include "config/write_plan.h"
#include "lang/language.h"
#include "link/tkrd2.h"

namespace krd5::app {

namespace {

// Rows 0..19 of the phrase list are SMS phrases kept as 8-bit text; rows from 20 on map to
// unicodePhrases[row - 20].
constexpr int kSmsPhraseRows = 20;
// Language index that PlaceholderOf passes to Phrase, whereas the tooltips call Phrase without
// one.
constexpr int kFirstLanguage = 0;
constexpr int kPlaceholderIndent = 3;
const QColor kPlaceholderColour(192, 192, 192);

// Hints of the name lists, by category (0: none).
int HintPhrase(int category) {
    switch (category) {
        case 3:
            return 157;  // users
        case 2:
            return 168;  // modules
        case 1:
            return 169;  // zones
        default:
            return 0;
    }
}

// The phrase whose first character marks a category's rows.
int KindPhrase(int category) {
    // Indexed by category - 1: category 3 gives kPhrase[2], phrase 20; anything outside
    // 1..kItemCategoryCount gives 0.
    static constexpr int kPhrase[config::kItemCategoryCount] = {19, 21, 20, 22, 155};
    return category >= 1 && category <= config::kItemCategoryCount ? kPhrase[category - 1] : 0;
}

const char* const kListNames[PhrasesPage::kListCount] = {"Users", "Pgms", "Zones", "Partitions",
                                                         "Modules"};
const char* const kListCaptions[PhrasesPage::kListCount] = {
    "Users:", "PGMs:", "Zones:", "Partitions:", "Modules:"};

// Decodes 8-bit text with the language table from Languages(), so the shown text changes when the
// language does.
QString NameText(const std::string& name) {
    return LanguageText(Languages(), name);
}

// Only the "Name" column of a name list is edited, and only with what a name can hold.
class NameDelegate : public QStyledItemDelegate {
  public:
    NameDelegate(QLabel* title, QObject* parent) : QStyledItemDelegate(parent), title_(title) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The Idx column gets no editor; its check box still toggles, and that arrives through
        // itemChanged as column 0.
        if (index.column() != 1) return nullptr;
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The caption callback reads the label when it is called, so it returns the caption as
        // translated at that time.
        GuardModuleTextEditor(editor, config::TextField::ItemName,
                              [title = title_] { return title->text(); });
        return editor;
    }

  private:
    QLabel* title_;
};

// Builds one flat list with the given object name and headers, edited by double click, a click on
// a selected row, or the edit key.
QTreeWidget* MakeList(QWidget* parent, const QString& name, const QStringList& headers) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setColumnCount(static_cast<int>(headers.size()));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed);
    list->header()->setSectionsMovable(false);
    // The name column takes the width that is left (the header's own minimum would push it
    // past the list's edge), so the lists need no sideways scrolling.
    list->header()->setMinimumSectionSize(20);
    list->header()->setStretchLastSection(false);
    // Only the last column stretches; earlier columns keep the width the caller sets.
    list->header()->setSectionResizeMode(list->columnCount() - 1, QHeaderView::Stretch);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

}  // namespace

PhrasesPage::PhrasesPage(PageServices pageServices, QWidget* parent)
    : Page(kSpec, std::move(pageServices), parent) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    // Users and PGMs, zones and partitions, modules: three columns; the phrases on the right.
    static constexpr int kRow[kListCount] = {0, 1, 0, 1, 0};
    static constexpr int kColumn[kListCount] = {0, 0, 1, 1, 2};
    // i runs in page order; kListCategory[i] gives its category, e.g. i = 1 is category 5, the
    // PGMs.
    for (int i = 0; i < kListCount; ++i) {
        const int category = kListCategory[static_cast<std::size_t>(i)];
        auto* block = new QVBoxLayout;
        block->setSpacing(2);
        auto* head = new QHBoxLayout;
        auto* label = new QLabel(QLatin1String(kListCaptions[i]), body());
        label->setObjectName(QStringLiteral("LabelNames") + QLatin1String(kListNames[i]));
        auto* all = new QCheckBox(QStringLiteral("All"), body());
        all->setObjectName(QStringLiteral("CheckBoxAll") + QLatin1String(kListNames[i]));
        head->addWidget(label);
        head->addStretch(1);
        head->addWidget(all);
        block->addLayout(head);
        QTreeWidget* list =
            MakeList(body(), QStringLiteral("VTNames") + QLatin1String(kListNames[i]),
                     {QStringLiteral("Idx"), QStringLiteral("Name")});
        // The delegate is parented to the list, so Qt deletes it with the list.
        list->setItemDelegate(new NameDelegate(label, list));
        list->setColumnWidth(0, 52);
        list->setMinimumWidth(150);
        // One row per item of the category, each given an unchecked state so the check box shows
        // from the start.
        for (int row = 0; row < config::ItemCount(category); ++row) {
            auto* item = new QTreeWidgetItem(list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                           Qt::ItemIsEditable);
            item->setCheckState(0, Qt::Unchecked);
        }
        block->addWidget(list, 1);
        // The modules block (i = 4) spans both rows of column 2.
        grid->addLayout(block, kRow[i], kColumn[i], i == 4 ? 2 : 1, 1);
        // The arrays must be filled before FillList(i) below, which reads NameLists[i] and,
        // through ShowAllBox, AllBoxes[i].
        NameLabels[static_cast<std::size_t>(i)] = label;
        AllBoxes[static_cast<std::size_t>(i)] = all;
        NameLists[static_cast<std::size_t>(i)] = list;
        // The lambdas capture the list index, so the handlers find the category through
        // kListCategory.
        connect(all, &QCheckBox::clicked, this, [this, i](bool on) { AllClicked(i, on); });
        connect(list, &QTreeWidget::itemChanged, this,
                [this, i](QTreeWidgetItem* item, int column) { NameEdited(i, item, column); });
        // The connections already exist, but FillList sets filling_, so its own cell changes never
        // reach NameEdited.
        FillList(i);
    }
    // The partitions have few rows: their list gives room to the PGMs above it.
    grid->setRowStretch(0, 3);
    grid->setRowStretch(1, 2);

    // Right-hand column: caption, phrase list and the Set default button, spanning both grid rows
    // in column 3, the only stretching column.
    auto* phrases = new QVBoxLayout;
    phrases->setSpacing(2);
    LabelAdditionalPhrases = new QLabel(QStringLiteral("Additional phrases:"), body());
    LabelAdditionalPhrases->setObjectName(QStringLiteral("LabelAdditionalPhrases"));
    phrases->addWidget(LabelAdditionalPhrases);
    VTPhrases = MakeList(body(), QStringLiteral("VTPhrases"), {QStringLiteral("text")});
    // An empty row of the phrase list shows its default in silver grey.
    auto* phraseDelegate = new PlaceholderDelegate(
        [this](const QModelIndex& index) { return PlaceholderOf(index.row()); }, kPlaceholderIndent,
        kPlaceholderColour, VTPhrases);
    // The editor's text rule depends on the row: SMS rules below row 20, Unicode rules from row 20
    // on.
    phraseDelegate->SetEditorMade([this](QWidget* editor, const QModelIndex& index) {
        GuardModuleTextEditor(editor,
                              index.row() < kSmsPhraseRows ? config::TextField::SmsPhrase
                                                           : config::TextField::UnicodePhrase,
                              [this] { return LabelAdditionalPhrases->text(); });
    });
    VTPhrases->setItemDelegate(phraseDelegate);
    VTPhrases->setMinimumWidth(190);
    phrases->addWidget(VTPhrases, 1);
    ButtonSetDefault = new QPushButton(QStringLiteral("Set default"), body());
    ButtonSetDefault->setObjectName(QStringLiteral("ButtonSetDefault"));
    phrases->addWidget(ButtonSetDefault, 0, Qt::AlignLeft);
    grid->addLayout(phrases, 0, 3, 2, 1);
    grid->setColumnStretch(3, 1);
    bodyLayout()->addLayout(grid, 1);

    connect(VTPhrases, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int) { PhraseEdited(item); });
    connect(ButtonSetDefault, &QPushButton::clicked, this, &PhrasesPage::SetDefault);
    // Sizes the phrase list from a default-constructed configuration until a real one is shown.
    ShowFirmware(config::ModuleConfiguration{});
}

// Linear search of kListCategory: category 1 is found at index 2 and gives the zones list.
QTreeWidget* PhrasesPage::ListOf(int category) const {
    for (int i = 0; i < kListCount; ++i)
        if (kListCategory[static_cast<std::size_t>(i)] == category)
            return NameLists[static_cast<std::size_t>(i)];
    return nullptr;
}

config::PhraseSource PhrasesPage::Phrases() const {
    // The offered context's phrase table when one has been given, otherwise one built from
    // Languages().
    return context_ ? context_->phrases : config::PhrasesOf(Languages());
}

// ------------------------------------------------------------------------------ showing

void PhrasesPage::Show(const Configuration& cfg, const PageOffers& offers) {
    Page::Show(cfg, offers);
    // A Show without a context keeps the one from an earlier Show.
    if (offers.context) context_ = offers.context;
    ShowFirmware(cfg);
    RepaintNames();
}

void PhrasesPage::ShowFirmware(const Configuration& cfg) {
    // The row count comes from the configuration's firmware and kind.
    const int rows = config::OffersFor(cfg.firmware, cfg.kind).phraseRows;
    // Grey default hints are shown only when the firmware passes AtLeast(150).
    placeholders_ = cfg.firmware.AtLeast(150);
    // Adding and removing rows emits itemChanged, which must not reach PhraseEdited.
    const QSignalBlocker block(VTPhrases);
    while (VTPhrases->topLevelItemCount() > rows) delete VTPhrases->takeTopLevelItem(rows);
    while (VTPhrases->topLevelItemCount() < rows) {
        auto* item = new QTreeWidgetItem(VTPhrases);
        // New rows are editable but have no check box, unlike the name lists.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    }
    // Refills every row, since a new count or placeholder setting changes what they show.
    RepaintPhrases();
}

int PhrasesPage::PhraseRows() const {
    return VTPhrases->topLevelItemCount();
}

QString PhrasesPage::PlaceholderOf(int row) const {
    // An empty string makes PlaceholderDelegate draw nothing.
    if (!placeholders_) return {};
    // A row without a default phrase number (0) has no hint.
    const int phrase = DefaultPhraseNumber(row);
    if (phrase == 0) return {};
    return Phrase(phrase, kFirstLanguage);
}

void PhrasesPage::FillList(int list) {
    const int category = kListCategory[static_cast<std::size_t>(list)];
    QTreeWidget* tree = NameLists[static_cast<std::size_t>(list)];
    const Configuration* cfg = configuration();
    // The first character of the kind's phrase, then the row number.
    const std::string kind = GetPhrase(KindPhrase(category));
    // Only the first byte of the phrase is taken, then decoded like a name.
    const QString mark = kind.empty() ? QString() : NameText(kind.substr(0, 1));
    // The Idx column takes the palette's button colour, which sets it apart from the editable
    // names.
    const QBrush face = palette().button();
    // setText, setBackground and setCheckState all emit itemChanged; the flag makes NameEdited
    // ignore them.
    filling_ = true;
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        // Numbers start at ItemFirstNumber(category): if that gives 1, row 0 reads the mark
        // followed by 1.
        item->setText(0, mark + QString::number(row + config::ItemFirstNumber(category)));
        item->setBackground(0, face);
        // Without a configuration only the Idx column is refreshed; marks and names keep what they
        // showed.
        if (!cfg) continue;
        item->setCheckState(0, cfg->panel.inUse[category - 1][row] ? Qt::Checked : Qt::Unchecked);
        item->setText(1, NameText(cfg->panel.Name(category, row)));
    }
    // The All box is set after the loop, from the configuration rather than from the items.
    filling_ = false;
    ShowAllBox(list);
}

void PhrasesPage::ShowAllBox(int list) {
    // The box says whether every item of the list is marked in use.
    const Configuration* cfg = configuration();
    const int category = kListCategory[static_cast<std::size_t>(list)];
    // With no configuration the box is unchecked; a category with no items and a configuration
    // gives a checked box.
    bool all = cfg != nullptr;
    for (int row = 0; cfg && row < config::ItemCount(category); ++row)
        all = all && cfg->panel.inUse[category - 1][row];
    AllBoxes[static_cast<std::size_t>(list)]->setChecked(all);
}

void PhrasesPage::LinkBound() {
    // Without a link service there is nothing to subscribe to.
    if (!services().link) return;
    // The lists repaint once the last item name of a read has been stored.
    AfterEvent(services().link->OnItemName, [this](const tduomenys& payload) {
        // Repainting only on the last name refills the five lists once per read, not once per
        // name.
        if (config::IsLastItemName(payload)) RepaintNames();
    });
}

void PhrasesPage::RepaintNames() {
    for (int i = 0; i < kListCount; ++i) FillList(i);
}

void PhrasesPage::FillPhraseRow(QTreeWidgetItem* item, int row) {
    const Configuration* cfg = configuration();
    if (!cfg) return;
    // SMS rows are decoded with the current language, later rows come from wide strings, and rows
    // past the end of unicodePhrases keep their text.
    if (row < kSmsPhraseRows)
        item->setText(0, NameText(cfg->smsPhrases[static_cast<std::size_t>(row)]));
    else if (row - kSmsPhraseRows < static_cast<int>(cfg->unicodePhrases.size()))
        item->setText(
            0, FromWide(cfg->unicodePhrases[static_cast<std::size_t>(row - kSmsPhraseRows)]));
}

void PhrasesPage::RepaintPhrases() {
    filling_ = true;
    for (int row = 0; row < VTPhrases->topLevelItemCount(); ++row)
        FillPhraseRow(VTPhrases->topLevelItem(row), row);
    filling_ = false;
    // Forces a repaint even when no cell text changed, since the grey hints depend on
    // placeholders_ and not on item data.
    VTPhrases->viewport()->update();
}

bool PhrasesPage::Retranslate() {
    const bool titled = Page::Retranslate();
    for (int i = 0; i < kListCount; ++i) {
        // Only users, modules and zones have a hint phrase; the PGM and partition lists keep their
        // tooltip.
        const int hint = HintPhrase(kListCategory[static_cast<std::size_t>(i)]);
        if (hint) NameLists[static_cast<std::size_t>(i)]->setToolTip(Phrase(hint));
    }
    // Idx marks, names and SMS phrases are decoded with the new language's table; the rows
    // selected stay selected.
    RepaintNames();
    RepaintPhrases();
    return titled;
}

// ------------------------------------------------------------------------------ editing

void PhrasesPage::NameEdited(int list, QTreeWidgetItem* item, int column) {
    Configuration* cfg = configuration();
    // filling_ drops changes the page makes itself; without a configuration there is nothing to
    // write.
    if (filling_ || !cfg) return;
    const int category = kListCategory[static_cast<std::size_t>(list)];
    const int row = NameLists[static_cast<std::size_t>(list)]->indexOfTopLevelItem(item);
    // Ignores items not found in this list and rows beyond the category's count.
    if (row < 0 || row >= config::ItemCount(category)) return;
    // Column 0 is the check box: its state becomes the in-use mark, and the All box is recomputed.
    if (column == 0) {
        cfg->panel.inUse[category - 1][row] = item->checkState(0) == Qt::Checked;
        ShowAllBox(list);
    } else if (column == 1) {
        // Kept in the language's 8 bits; the editor takes only what the module's name holds.
        const config::TextEntry name = EnterModuleText(config::TextField::ItemName, item->text(1));
        // A rejected entry leaves the stored name unchanged.
        if (name.ok()) cfg->panel.Name(category, row) = name.bytes;
        // Either way the cell is rewritten from the stored bytes under filling_, so this does not
        // recurse: rejected text reverts, and accepted text shows as the bytes decode.
        filling_ = true;
        item->setText(1, NameText(cfg->panel.Name(category, row)));
        filling_ = false;
        // Only name edits emit namesChanged; both columns emit edited below.
        Q_EMIT namesChanged();
    } else {
        return;
    }
    Q_EMIT edited();
}

void PhrasesPage::PhraseEdited(QTreeWidgetItem* item) {
    Configuration* cfg = configuration();
    if (filling_ || !cfg) return;
    const int row = VTPhrases->indexOfTopLevelItem(item);
    const QString text = item->text(0);
    // Row 5 maps to smsPhrases[5], row 23 to unicodePhrases[3] if that exists; any other row
    // returns without a signal.
    if (row >= 0 && row < kSmsPhraseRows) {
        const config::TextEntry phrase = EnterModuleText(config::TextField::SmsPhrase, text);
        if (phrase.ok()) cfg->smsPhrases[static_cast<std::size_t>(row)] = phrase.bytes;
    } else if (row >= kSmsPhraseRows &&
               row - kSmsPhraseRows < static_cast<int>(cfg->unicodePhrases.size())) {
        const config::TextEntry phrase = EnterModuleText(config::TextField::UnicodePhrase, text);
        if (phrase.ok())
            cfg->unicodePhrases[static_cast<std::size_t>(row - kSmsPhraseRows)] = phrase.wide;
    } else {
        return;
    }
    // The row is redrawn from the configuration, so rejected text reverts to the stored phrase.
    filling_ = true;
    FillPhraseRow(item, row);
    filling_ = false;
    Q_EMIT edited();
}

void PhrasesPage::AllClicked(int list, bool checked) {
    Configuration* cfg = configuration();
    if (!cfg) return;
    const int category = kListCategory[static_cast<std::size_t>(list)];
    // Eight bytes, all 0xFF or all 0x00, set or clear every in-use mark of the category.
    cfg->panel.ApplyInUseBitmap(category, tduomenys(8, checked ? 0xFF : 0x00));
    // Refilling the list also resyncs the All box through ShowAllBox.
    FillList(list);
    Q_EMIT edited();
}

void PhrasesPage::SetDefault() {
    Configuration* cfg = configuration();
    if (!cfg) return;
    const config::PhraseSource phrases = Phrases();
    // Names and phrases come from the same table as Phrases(): the offered context's, else the
    // languages'.
    config::SetDefaultItemNames(*cfg, phrases);
    config::SetDefaultPhrases(*cfg, phrases);
    config::SetDefaultInUseMarks(*cfg);
    config::SetDefaultZoneVoiceIndexes(*cfg);
    RepaintNames();
    RepaintPhrases();
    // The signals follow the repaints; zoneVoiceReset reports that the zone voice slots were
    // reset.
    Q_EMIT namesChanged();
    Q_EMIT zoneVoiceReset();
    Q_EMIT edited();
}

}  // namespace krd5::app
