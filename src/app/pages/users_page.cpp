/*
 * Edits the users' phone numbers and the focused user's notifications. The left column holds one
 * numbered row per user plus the access PIN, Magellan password and registered-only options; the
 * right tree shows the focused user's notification choices as check and radio rows. FocusUser
 * marks a row and calls LoadUser, which copies the user's record into the tree after the core
 * rules and writes it straight back through StoreUser. A click in the tree goes through
 * TreeItemChanged, then StoreUser, and ShowRows and ShowMarks refresh visibility, enabled state,
 * bold warnings, greying and icons. Changes made by code block the tree's signals, so itemChanged
 * only reacts to the user.
 */
#include "app/pages/users_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/named_widget.h"
#include "app/prompts.h"
#include "app/ui_language.h"
#include "config/page_actions.h"
#include "config/page_rules.h"
#include "config/value_rules.h"

namespace krd5::app {

namespace n = config::notify;

namespace {

// Item data roles: the notification id of a tree row, whether it is drawn as a radio, and for
// custom SMS rows the category phrase (category rows) or the index into the context's custom SMS
// list (entry rows).
constexpr int kIdRole = Qt::UserRole;
constexpr int kRadioRole = Qt::UserRole + 1;
constexpr int kEntryRole = Qt::UserRole + 2;

// Phrase numbers looked up with Phrase(); where a lookup comes back empty, only the custom group
// caption and the column headers keep a built-in English text.
constexpr int kPhraseCustomSmsGroup = 317;
constexpr int kPhraseExample = 407;
constexpr int kPhraseNumberHint = 103;
constexpr int kPhraseColumnNo = 40;
constexpr int kPhraseColumnNumber = 41;
// The hint of "Examples of output control": phrase, then a line break and the indent after it.
constexpr int kExamplesFirstPhrase = 44;
// Inclusive range, so nine phrases are joined into the hint; Retranslate shows how the line breaks
// are chosen.
constexpr int kExamplesLastPhrase = 52;

// Background of a PIN shorter than four characters, text colour of custom entries that can no
// longer be taken, and colour of the SMS backup row while its warning holds.
const QColor kWarningColour(255, 234, 234);  // 15395583
const QColor kGreyEntry(192, 192, 192);      // 12632256
const QColor kRed(255, 0, 0);

// Radio rows look like radio buttons; the check state is still what holds the choice.
class NotificationDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The row is painted as usual first, then for radio rows the check indicator's rectangle is
    // filled with the base colour and a radio indicator is drawn in its place, on or off from the
    // item's check state.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (!index.data(kRadioRole).toBool()) return;
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect check =
            style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        painter->fillRect(check, opt.palette.base());
        QStyleOptionButton radio;
        radio.rect = check;
        radio.palette = opt.palette;
        radio.state = (opt.state & QStyle::State_Enabled) | QStyle::State_Enabled;
        // The radio shows the same checked or unchecked state that TreeItemChanged reads and
        // keeps.
        radio.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &radio, painter, widget);
    }
};

// The "No" column is not edited.
class NoEditor : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returning no editor keeps column 0 read-only even though the items carry ItemIsEditable and
    // the list has edit triggers.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        return nullptr;
    }
};

// The number is edited in a framed box, so that the row being edited stands out.
class NumberEditor : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The base delegate's editor for a text cell; the frame is only added when it is a
        // QLineEdit, and the object name lets the editor be found by name while it is open.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setObjectName(QStringLiteral("EditUserNumber"));
            edit->setStyleSheet(QStringLiteral(
                "QLineEdit { border: 1px solid palette(highlight); padding: 0 2px; }"));
        }
        return editor;
    }
    // Rows tall enough for the framed box and its text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The font height plus 6 leaves room for the 1px border on both sides and the padding; a
        // taller base hint is kept as it is.
        size.setHeight(std::max(size.height(), option.fontMetrics.height() + 6));
        return size;
    }
};

// A 14x14 phone drawn on a transparent background, used by ShowMarks on custom entries that a
// checked standard notification already reports.
QPixmap PhonePicture() {
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 90, 160), 1));
    p.setBrush(QColor(120, 180, 230));
    p.drawRoundedRect(QRectF(3.5, 0.5, 7, 13), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5, 2.5, 4, 6));
    return pm;
}

// A 10x12 orange triangle pointing right, the size matching the users list's icon size, used to
// mark the focused user.
QPixmap FocusMarker() {
    QPixmap pm(10, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 116, 0));
    const QPointF tri[3] = {{1, 1}, {9, 6}, {1, 11}};
    p.drawPolygon(tri, 3);
    return pm;
}

// A typed or pasted text after the value rule dropped what it does not take.
void ShowFiltered(QLineEdit* edit, const std::string& kept) {
    // Equal text is left alone so the caret stays where the user put it; otherwise the caret is
    // clamped to the new length, e.g. typed "12a3" with the caret at 4 becomes "123" with the
    // caret at 3.
    const QString text = QString::fromStdString(kept);
    if (edit->text() == text) return;
    const int cursor = std::min<int>(edit->cursorPosition(), static_cast<int>(text.size()));
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

// Linear search; the vectors here hold at most a few dozen ids.
bool Contains(const std::vector<int>& v, int id) {
    return std::find(v.begin(), v.end(), id) != v.end();
}

}  // namespace

// The order matters: the carrier widgets must exist before RetranslateTree reads their texts,
// BuildUsersList and BuildTree create VSTUsers and VSTNOT before the layouts take them, and
// FocusUser runs last on a complete tree.
UsersPage::UsersPage(PageServices pageServices, QWidget* parent)
    : Page(kSpec, std::move(pageServices), parent) {
    // The carriers of the tree's texts: translated by the language file, never shown.
    PanelNotificationTexts = new QWidget(body());
    PanelNotificationTexts->setObjectName(QStringLiteral("PanelNotificationTexts"));
    PanelNotificationTexts->hide();
    QWidget* t = PanelNotificationTexts;
    LabelSmartphone = Named<QLabel>(t, "LabelSmartphone", "Smartphone:");
    // Items 0, 1 and 2 give the texts of the simple phone, Android and iPhone radio rows in
    // CarrierText, so their order must stay.
    ComboBoxPhoneType = new QComboBox(t);
    ComboBoxPhoneType->setObjectName(QStringLiteral("ComboBoxPhoneType"));
    ComboBoxPhoneType->addItems(
        {QStringLiteral("No"), QStringLiteral("Android"), QStringLiteral("iPhone")});
    LabelAlarmNotifications = Named<QLabel>(t, "LabelAlarmNotifications", "Alarm Notifications");
    LabelStatusNotifications = Named<QLabel>(t, "LabelStatusNotifications", "Status Notifications");
    LabelOtherNotifications = Named<QLabel>(t, "LabelOtherNotifications", "Other Notifications");
    LabelOther = Named<QLabel>(t, "LabelOther", "Other");
    LabelDays = Named<QLabel>(t, "LabelDays", "days");
    LabelSmsBackupWarning = Named<QLabel>(
        t, "LabelSmsBackupWarning",
        "SMS backup sends the user's event SMS only while GPRS reporting fails: check at least "
        "one of the bold notifications and use GPRS channel 1.");
    CheckBoxAlarmSms = Named<QCheckBox>(t, "CheckBoxAlarmSms", "Alarm SMS");
    CheckBoxCallOnAlarm = Named<QCheckBox>(t, "CheckBoxCallOnAlarm", "Call on Alarm");
    CheckBoxMandatoryCall = Named<QCheckBox>(t, "CheckBoxMandatoryCall", "Mandatory Call");
    CheckBoxArmingSms = Named<QCheckBox>(t, "CheckBoxArmingSms", "Arming SMS");
    CheckBoxDisarmingSms = Named<QCheckBox>(t, "CheckBoxDisarmingSms", "Disarming SMS");
    CheckBoxPgmStateReports = Named<QCheckBox>(t, "CheckBoxPgmStateReports", "PGM State raports");
    CheckBoxBypassReports = Named<QCheckBox>(t, "CheckBoxBypassReports", "Bypass raports");
    CheckBoxTroubleSms = Named<QCheckBox>(t, "CheckBoxTroubleSms", "Trouble SMS");
    CheckBoxForwardUnknownSms =
        Named<QCheckBox>(t, "CheckBoxForwardUnknownSms", "Forward unknown SMS");
    CheckBoxPeriodicTest = Named<QCheckBox>(t, "CheckBoxPeriodicTest", "Periodic SMS test");
    CheckBoxPushNotifications =
        Named<QCheckBox>(t, "CheckBoxPushNotifications", "Push notifications");
    CheckBoxSmsBackup = Named<QCheckBox>(t, "CheckBoxSmsBackup", "SMS backup");
    CheckBoxProhibitControl =
        Named<QCheckBox>(t, "CheckBoxProhibitControl", "Prohibit module control");
    CheckBoxSmartphone = Named<QCheckBox>(t, "CheckBoxSmartphone", "Smartphone");
    CheckBoxArmOnShortCall =
        Named<QCheckBox>(t, "CheckBoxArmOnShortCall", "Change arm state on short call");

    auto* columns = new QHBoxLayout;
    columns->setSpacing(12);
    auto* left = new QVBoxLayout;
    BuildUsersList();
    left->addWidget(VSTUsers);
    ButtonClearNumber = new QPushButton(QStringLiteral("Clear selected number"), body());
    ButtonClearNumber->setObjectName(QStringLiteral("ButtonClearNumber"));
    left->addWidget(ButtonClearNumber, 0, Qt::AlignLeft);
    connect(ButtonClearNumber, &QPushButton::clicked, this, &UsersPage::ClearSelectedNumber);

    PanelAccessPin = new QWidget(body());
    PanelAccessPin->setObjectName(QStringLiteral("PanelAccessPin"));
    auto* pinRow = new QHBoxLayout(PanelAccessPin);
    pinRow->setContentsMargins(0, 0, 0, 0);
    LabelAccessPin = new QLabel(QStringLiteral("Access PIN:"), PanelAccessPin);
    LabelAccessPin->setObjectName(QStringLiteral("LabelAccessPin"));
    EditAccessPin = new QLineEdit(PanelAccessPin);
    EditAccessPin->setObjectName(QStringLiteral("EditAccessPin"));
    // No length limit of the field itself: a pasted text loses its other characters before
    // it is cut to 8 digits.
    EditAccessPin->setEchoMode(QLineEdit::Password);
    EditAccessPin->setFixedWidth(110);
    pinRow->addWidget(LabelAccessPin);
    pinRow->addWidget(EditAccessPin);
    pinRow->addStretch(1);
    left->addWidget(PanelAccessPin);
    // The getter shows the stored PIN; the setter keeps only what PinDigits returns, writes that
    // back into the field and recolours it, so field and configuration always hold the same text.
    bindings().LineEdit(
        EditAccessPin, [](const Configuration& c) { return QString::fromStdString(c.accessPin); },
        [this](Configuration& c, const QString& typed) {
            c.accessPin = config::PinDigits(typed.toStdString());
            ShowFiltered(EditAccessPin, c.accessPin);
            ShowPinColour();
        });

    PanelMagellanPassword = new QWidget(body());
    PanelMagellanPassword->setObjectName(QStringLiteral("PanelMagellanPassword"));
    auto* magRow = new QHBoxLayout(PanelMagellanPassword);
    magRow->setContentsMargins(0, 0, 0, 0);
    LabelMagellanPassword =
        new QLabel(QStringLiteral("Magellan PC password:"), PanelMagellanPassword);
    LabelMagellanPassword->setObjectName(QStringLiteral("LabelMagellanPassword"));
    EditMagellanPassword = new QLineEdit(PanelMagellanPassword);
    EditMagellanPassword->setObjectName(QStringLiteral("EditMagellanPassword"));
    EditMagellanPassword->setEchoMode(QLineEdit::Password);
    EditMagellanPassword->setFixedWidth(70);
    magRow->addWidget(LabelMagellanPassword);
    magRow->addWidget(EditMagellanPassword);
    magRow->addStretch(1);
    PanelMagellanPassword->hide();
    left->addWidget(PanelMagellanPassword);
    // The last lambda hands over the label's current, translated text each time it is asked for,
    // not the text at construction.
    bindings().ModuleText(
        EditMagellanPassword, config::TextField::MagellanPassword,
        [](const Configuration& c) -> const std::string& { return c.magellanPassword; },
        [](Configuration& c, std::string bytes) { c.magellanPassword = std::move(bytes); },
        [this] { return LabelMagellanPassword->text(); });

    CheckBoxRegisteredOnly =
        new QCheckBox(QStringLiteral("Answer only registered numbers"), body());
    CheckBoxRegisteredOnly->setObjectName(QStringLiteral("CheckBoxRegisteredOnly"));
    left->addWidget(CheckBoxRegisteredOnly);
    // The flag lives in the SMS/PSTN settings, not in any user record.
    bindings().CheckBox(
        CheckBoxRegisteredOnly, [](const Configuration& c) { return c.smsPstn.RegisteredOnly(); },
        [](Configuration& c, bool on) { c.smsPstn.SetRegisteredOnly(on); });
    // Taken out of the hidden carrier panel into the body, yet kept hidden; ShowWorkMode also
    // keeps it hidden and unchecked.
    CheckBoxArmOnShortCall->setParent(body());
    CheckBoxArmOnShortCall->hide();

    LabelOutputControlExamples = new QLabel(QStringLiteral("Examples of output control"), body());
    LabelOutputControlExamples->setObjectName(QStringLiteral("LabelOutputControlExamples"));
    LabelOutputControlExamples->setProperty("wideHint", true);
    QFont f = LabelOutputControlExamples->font();
    f.setUnderline(true);
    LabelOutputControlExamples->setFont(f);
    // Blue and underlined like a link; the examples themselves are only its tooltip, built in
    // Retranslate.
    LabelOutputControlExamples->setStyleSheet(QStringLiteral("color: rgb(0, 0, 200);"));
    left->addWidget(LabelOutputControlExamples, 0, Qt::AlignLeft);
    left->addStretch(1);
    columns->addLayout(left, 0);

    BuildTree();
    // The stretch factor 1 gives the tree all the width the fixed-width users list leaves.
    columns->addWidget(VSTNOT, 1);
    bodyLayout()->addLayout(columns, 1);
    // The carrier panel sits in the layout only so it has a parent and stays in the widget tree;
    // it is hidden.
    bodyLayout()->addWidget(PanelNotificationTexts);
    // Fills the tree rows with the carriers' built-in texts until a language is applied.
    RetranslateTree();
    FocusUser(0);
}

// ------------------------------------------------------------------------------ building

void UsersPage::BuildUsersList() {
    VSTUsers = new QTreeWidget(body());
    VSTUsers->setObjectName(QStringLiteral("VSTUsers"));
    VSTUsers->setColumnCount(2);
    VSTUsers->setHeaderLabels({QStringLiteral("No"), QStringLiteral("Phone Number")});
    VSTUsers->setRootIsDecorated(false);
    VSTUsers->setUniformRowHeights(true);
    VSTUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    VSTUsers->setEditTriggers(QAbstractItemView::DoubleClicked |
                              QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed);
    VSTUsers->setIconSize(QSize(10, 12));
    VSTUsers->header()->setStretchLastSection(true);
    VSTUsers->header()->setSectionsMovable(false);
    VSTUsers->setColumnWidth(0, 56);
    // One row per user, column 0 showing the 1-based user number; both columns carry
    // ItemIsEditable, and the delegates decide which one really edits.
    for (int i = 0; i < config::kUserCount; ++i) {
        auto* item = new QTreeWidgetItem(VSTUsers);
        item->setText(0, QString::number(i + 1));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    }
    // Only the number column is edited in place.
    VSTUsers->setItemDelegateForColumn(0, new NoEditor(VSTUsers));
    VSTUsers->setItemDelegateForColumn(1, new NumberEditor(VSTUsers));
    VSTUsers->setFixedWidth(290);
    // Tall enough for ten rows plus the header and 8 pixels of frame.
    VSTUsers->setMinimumHeight(VSTUsers->sizeHintForRow(0) * 10 +
                               VSTUsers->header()->sizeHint().height() + 8);
    // itemChanged also fires for changes made by code; ShowUserNumbers, NumberEdited and
    // PlaceFocusMarker block the list's signals so this only sees the user's edits.
    connect(VSTUsers, &QTreeWidget::itemChanged, this, &UsersPage::NumberEdited);
    connect(VSTUsers, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                // FocusUser sets updating_ around its own setCurrentItem, besides blocking
                // signals, so that call never comes back here as a second focus change.
                if (updating_ || !current) return;
                const int row = VSTUsers->indexOfTopLevelItem(current);
                if (row != focused_) FocusUser(row);
            });
    // A double click anywhere on a row edits the number column, including a click on column 0.
    connect(VSTUsers, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { VSTUsers->editItem(item, 1); });
    // One click on a row edits its number: the editor opens as the button goes down, once the
    // row is focused (the focus change would otherwise swallow the click).
    connect(VSTUsers, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int) {
        // itemPressed also fires for the right and middle buttons; only a left press opens the
        // editor.
        if (QApplication::mouseButtons() & Qt::LeftButton) VSTUsers->editItem(item, 1);
    });
}

void UsersPage::BuildTree() {
    VSTNOT = new QTreeWidget(body());
    VSTNOT->setObjectName(QStringLiteral("VSTNOT"));
    VSTNOT->setHeaderHidden(true);
    VSTNOT->setColumnCount(1);
    VSTNOT->setItemDelegate(new NotificationDelegate(VSTNOT));
    // No selection and no keyboard focus: the tree is changed only by clicking its check
    // indicators.
    VSTNOT->setSelectionMode(QAbstractItemView::NoSelection);
    VSTNOT->setFocusPolicy(Qt::NoFocus);
    VSTNOT->setIndentation(16);
    // Indexed by notification id; index 0 and ids without a row stay null, and every id passed to
    // row() must be at most kProhibitControl.
    rows_.assign(n::kProhibitControl + 1, nullptr);

    // Captions have id 0, are not checkable and are underlined; their order in groupRows_ matches
    // the label array in RetranslateTree.
    auto group = [this]() {
        auto* g = new QTreeWidgetItem(VSTNOT);
        g->setData(0, kIdRole, 0);
        g->setFlags(Qt::ItemIsEnabled);
        QFont font = g->font(0);
        font.setUnderline(true);
        g->setFont(0, font);
        groupRows_.push_back(g);
        return g;
    };
    // Every option row is checkable and starts unchecked; the radio flag only changes drawing and
    // the sibling handling in TreeItemChanged.
    auto row = [this](QTreeWidgetItem* parent, int id, bool radio) {
        auto* r = new QTreeWidgetItem(parent);
        r->setData(0, kIdRole, id);
        r->setData(0, kRadioRole, radio);
        r->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        r->setCheckState(0, Qt::Unchecked);
        rows_[static_cast<std::size_t>(id)] = r;
        return r;
    };
    QTreeWidgetItem* phone = group();
    // Radio rows, so exactly one phone kind stays chosen.
    for (int id : {n::kSimplePhone, n::kAndroid, n::kIPhone}) row(phone, id, true);
    QTreeWidgetItem* alarm = group();
    for (int id : {n::kAlarmSms, n::kCallOnAlarm, n::kMandatoryCall}) row(alarm, id, false);
    QTreeWidgetItem* status = group();
    for (int id : {n::kArmingSms, n::kDisarmingSms, n::kPgmStateReports, n::kBypassReports})
        row(status, id, false);
    QTreeWidgetItem* other = group();
    row(other, n::kTroubleSms, false);
    row(other, n::kForwardUnknownSms, false);
    // The periodic test row is itself a check row, and its children are the interval radio rows,
    // one per day count from kFirstInterval to kLastInterval.
    QTreeWidgetItem* periodic = row(other, n::kPeriodicTest, false);
    for (int id = n::kFirstInterval; id <= n::kLastInterval; ++id) row(periodic, id, true);
    // The fifth caption, titled by LabelOther in RetranslateTree.
    QTreeWidgetItem* rest = group();
    for (int id : {n::kPush, n::kSmsBackup, n::kProhibitControl}) row(rest, id, false);

    // A top-level checkable row outside groupRows_; its check state only folds or unfolds it
    // (TreeItemChanged) and is not stored in any user.
    customGroup_ = new QTreeWidgetItem(VSTNOT);
    customGroup_->setData(0, kIdRole, n::kCustomSmsGroup);
    customGroup_->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    customGroup_->setCheckState(0, Qt::Unchecked);
    QFont font = customGroup_->font(0);
    font.setUnderline(true);
    customGroup_->setFont(0, font);

    VSTNOT->expandAll();
    // Everything starts unfolded except the custom SMS group.
    customGroup_->setExpanded(false);
    // Only the custom SMS group folds.
    connect(VSTNOT, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        // Any other row that gets folded is unfolded again at once; the custom group and its
        // category rows may stay folded.
        if (item != customGroup_ && item->data(0, kIdRole).toInt() != n::kCustomSmsCategory)
            item->setExpanded(true);
    });
    connect(VSTNOT, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int) { TreeItemChanged(item); });
}

void UsersPage::BuildCustomSmsRows() {
    // Signals are blocked so removing and adding rows does not reach TreeItemChanged.
    const QSignalBlocker block(VSTNOT);
    qDeleteAll(customGroup_->takeChildren());
    // Cleared before the context check, so with no context the group is left empty and no entry
    // rows remain.
    entryRows_.clear();
    if (!ctx_) return;
    const std::vector<TCustomCIDSMS>& list = ctx_->customSms;
    // Each category gets a non-checkable row captioned by its phrase, and under it one checkable
    // row per entry index; the row texts are set later by RetranslateTree.
    for (const config::CustomSmsCategory& c : config::CustomSmsCategories(list)) {
        auto* category = new QTreeWidgetItem(customGroup_);
        category->setData(0, kIdRole, n::kCustomSmsCategory);
        category->setData(0, kEntryRole, c.phrase);
        category->setFlags(Qt::ItemIsEnabled);
        for (int e : c.entries) {
            auto* entry = new QTreeWidgetItem(category);
            entry->setData(0, kIdRole, n::kCustomSmsEntry);
            entry->setData(0, kEntryRole, e);
            entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            entry->setCheckState(0, Qt::Unchecked);
            entryRows_.emplace_back(e, entry);
        }
        category->setExpanded(true);
    }
}

// Reads the carrier widget's current text, so a language change reaches the tree through
// RetranslateTree; ids without a case and outside the interval range give an empty text.
QString UsersPage::CarrierText(int id) const {
    switch (id) {
        case n::kSimplePhone:
            return ComboBoxPhoneType->itemText(0);
        case n::kAndroid:
            return ComboBoxPhoneType->itemText(1);
        case n::kIPhone:
            return ComboBoxPhoneType->itemText(2);
        case n::kAlarmSms:
            return CheckBoxAlarmSms->text();
        case n::kCallOnAlarm:
            return CheckBoxCallOnAlarm->text();
        case n::kMandatoryCall:
            return CheckBoxMandatoryCall->text();
        case n::kArmingSms:
            return CheckBoxArmingSms->text();
        case n::kDisarmingSms:
            return CheckBoxDisarmingSms->text();
        case n::kPgmStateReports:
            return CheckBoxPgmStateReports->text();
        case n::kBypassReports:
            return CheckBoxBypassReports->text();
        case n::kTroubleSms:
            return CheckBoxTroubleSms->text();
        case n::kPeriodicTest:
            return CheckBoxPeriodicTest->text();
        case n::kForwardUnknownSms:
            return CheckBoxForwardUnknownSms->text();
        case n::kPush:
            return CheckBoxPushNotifications->text();
        case n::kSmsBackup:
            return CheckBoxSmsBackup->text();
        case n::kProhibitControl:
            return CheckBoxProhibitControl->text();
        default:
            break;
    }
    if (id >= n::kFirstInterval && id <= n::kLastInterval)
        return QString::number(id - n::kFirstInterval + 1) + QLatin1Char(' ') + LabelDays->text();
    return {};
}

void UsersPage::RetranslateTree() {
    const QSignalBlocker block(VSTNOT);
    QLabel* groups[] = {LabelSmartphone, LabelAlarmNotifications, LabelStatusNotifications,
                        LabelOtherNotifications, LabelOther};
    // Bounded by both sizes, so a missing caption or label leaves the rest untouched.
    for (std::size_t i = 0; i < groupRows_.size() && i < std::size(groups); ++i)
        groupRows_[i]->setText(0, groups[i]->text());
    for (int id = 1; id <= n::kProhibitControl; ++id)
        if (rows_[static_cast<std::size_t>(id)])
            rows_[static_cast<std::size_t>(id)]->setText(0, CarrierText(id));
    const QString groupText = Phrase(kPhraseCustomSmsGroup);
    customGroup_->setText(
        0, groupText.isEmpty() ? QStringLiteral("Custom Contact ID SMS") : groupText);
    for (int i = 0; i < customGroup_->childCount(); ++i) {
        QTreeWidgetItem* category = customGroup_->child(i);
        // The category's phrase number was stored in kEntryRole when the row was built.
        category->setText(0, Phrase(category->data(0, kEntryRole).toInt()));
    }
    // Entry texts come from the core for the entry at the row's index in the current context's
    // list.
    if (ctx_)
        for (const auto& [entry, item] : entryRows_)
            item->setText(0, ToQString(config::CustomSmsRowText(
                                 ctx_->customSms[static_cast<std::size_t>(entry)], ctx_->phrases)));
    // Tooltips and warning text depend on the language too, so the marks are shown again.
    ShowMarks();
}

bool UsersPage::Retranslate() {
    const bool titled = Page::Retranslate();
    const QString no = Phrase(kPhraseColumnNo);
    const QString number = Phrase(kPhraseColumnNumber);
    // An empty phrase keeps the header text already there, the English default before any
    // language.
    if (!no.isEmpty()) VSTUsers->headerItem()->setText(0, no);
    if (!number.isEmpty()) VSTUsers->headerItem()->setText(1, number);
    VSTUsers->setToolTip(Phrase(kPhraseNumberHint));
    QString examples;
    // Phrase 44 starts the text; each later phrase starts on a new line indented by three spaces,
    // except 48 and 52, which follow a blank line with no indent, e.g. 44, "\n   " 45, and "\n\n"
    // 48.
    for (int p = kExamplesFirstPhrase; p <= kExamplesLastPhrase; ++p) {
        if (p != kExamplesFirstPhrase) {
            examples += QLatin1Char('\n');
            if (p == 48 || p == 52) examples += QLatin1Char('\n');
            if (p != 48 && p != 52) examples += QStringLiteral("   ");
        }
        examples += Phrase(p);
    }
    LabelOutputControlExamples->setToolTip(examples);
    RetranslateTree();
    // The base result is passed on unchanged; the page's own texts do not affect it.
    return titled;
}

// ------------------------------------------------------------------------------ showing

void UsersPage::Show(const Configuration& cfg, const PageOffers& offers) {
    // The base page attaches the configuration first; everything below reads it through
    // configuration().
    Page::Show(cfg, offers);
    // Custom rows are rebuilt for a new context, and also for the same context when no rows were
    // built yet but its list now has entries.
    if (offers.context && offers.context != ctx_) {
        ctx_ = offers.context;
        BuildCustomSmsRows();
        RetranslateTree();
    } else if (offers.context && entryRows_.empty() && !ctx_->customSms.empty()) {
        BuildCustomSmsRows();
        RetranslateTree();
    }
    // Order: offers and row visibility first, then panels, numbers and PIN colour, and last the
    // tree of user 1 loaded and stored back.
    ModuleConnected(cfg);
    ShowWorkMode(cfg.workMode);
    ShowUserNumbers();
    ShowPinColour();
    focused_ = -1;
    FocusUser(0);
}

void UsersPage::WorkModeApplied(const Configuration& cfg, const PageOffers&, bool) {
    ShowWorkMode(cfg.workMode);
}

void UsersPage::ModuleConnected(const Configuration& cfg) {
    // Whether the firmware and module kind offer the custom SMS group; basic_ is later used by
    // ShowRows to choose visible and enabled rows.
    customSmsOffered_ = config::OffersFor(cfg.firmware, cfg.kind).customSmsGroup;
    basic_ = cfg.kind.basic;
    {
        const QSignalBlocker block(VSTNOT);
        customGroup_->setHidden(!customSmsOffered_);
    }
    if (!cfg.identity.typeText.empty()) CheckBoxSmartphone->hide();
    ShowRows();
}

void UsersPage::ShowWorkMode(config::WorkMode mode) {
    const Configuration* cfg = configuration();
    // With no configuration attached the PIN row is shown only in Communicator mode; otherwise the
    // core decides from the mode and the stored PIN.
    PanelAccessPin->setVisible(cfg ? config::AccessPinRowShown(mode, cfg->accessPin)
                                   : mode == config::WorkMode::Communicator);
    PanelMagellanPassword->setVisible(mode == config::WorkMode::Magellan);
    CheckBoxArmOnShortCall->setChecked(false);
    CheckBoxArmOnShortCall->hide();
}

void UsersPage::WorkModeChosen() {
    const QSignalBlocker block(VSTNOT);
    // Both call rows are enabled again, then FocusUser reloads the first user; when a
    // configuration is attached, the ShowRows inside StoreUser sets every row's enabled state from
    // the core afterwards.
    for (int id : {n::kCallOnAlarm, n::kMandatoryCall})
        rows_[static_cast<std::size_t>(id)]->setDisabled(false);
    FocusUser(0);
}

void UsersPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // Channel 1 may have changed on the GPRS page: the SMS backup warning follows it.
    ShowMarks();
}

void UsersPage::ShowUserNumbers() {
    const Configuration* cfg = configuration();
    if (!cfg) return;
    // Blocked so setting the texts does not run NumberEdited.
    const QSignalBlocker block(VSTUsers);
    for (int i = 0; i < config::kUserCount; ++i)
        VSTUsers->topLevelItem(i)->setText(
            1, QString::fromStdString(cfg->users[static_cast<std::size_t>(i)].phone));
}

void UsersPage::ShowPinColour() {
    QPalette p = EditAccessPin->palette();
    // Fewer than four characters, the empty PIN included, give the warning background; e.g. "123"
    // is marked, "1234" gets the application's usual base colour for line edits.
    p.setColor(QPalette::Base, EditAccessPin->text().size() < 4
                                   ? kWarningColour
                                   : QApplication::palette(EditAccessPin).color(QPalette::Base));
    EditAccessPin->setPalette(p);
}

void UsersPage::PlaceFocusMarker() {
    // Made once on the first call and shared by every later call.
    static const QIcon marker(FocusMarker());
    // setIcon emits itemChanged, which would otherwise reach NumberEdited with column 0.
    const QSignalBlocker block(VSTUsers);
    for (int i = 0; i < config::kUserCount; ++i)
        VSTUsers->topLevelItem(i)->setIcon(0, i == focused_ ? marker : QIcon());
}

QTreeWidgetItem* UsersPage::NotificationRow(int id) const {
    // Ids in range without a row give null, as does any id other than the custom group's.
    if (id > 0 && id <= n::kProhibitControl) return rows_[static_cast<std::size_t>(id)];
    if (id == n::kCustomSmsGroup) return customGroup_;
    return nullptr;
}

QTreeWidgetItem* UsersPage::CustomSmsRow(int entry) const {
    // Linear scan returning the first row of that entry, or null when none exists.
    for (const auto& [e, item] : entryRows_)
        if (e == entry) return item;
    return nullptr;
}

// ------------------------------------------------------------------------------ users list

void UsersPage::FocusUser(int row) {
    // Rows outside the users list are ignored and focused_ stays as it was.
    if (row < 0 || row >= config::kUserCount) return;
    focused_ = row;
    {
        const QSignalBlocker block(VSTUsers);
        updating_ = true;
        // Column 1 is made current so the edit key opens the number editor.
        VSTUsers->setCurrentItem(VSTUsers->topLevelItem(row), 1);
        updating_ = false;
    }
    PlaceFocusMarker();
    LoadUser(row);
}

void UsersPage::NumberEdited(QTreeWidgetItem* item, int column) {
    // Only number edits count; icon changes in column 0 also arrive here.
    if (column != 1) return;
    Configuration* cfg = configuration();
    const int row = VSTUsers->indexOfTopLevelItem(item);
    if (!cfg || row < 0) return;
    // A refusal comes back as the phrase number of its message.
    const std::optional<int> refused = config::SetUserPhone(*cfg, row, item->text(1).toStdString());
    {
        const QSignalBlocker block(VSTUsers);
        // The row always shows what the configuration now holds: a refused number reverts, an
        // accepted one appears as the core stored it.
        item->setText(1, QString::fromStdString(cfg->users[static_cast<std::size_t>(row)].phone));
    }
    // A refused number ends here: no message when there are no prompts, and no store and no edited
    // signal either way.
    if (refused) {
        if (services().prompts)
            services().prompts->Message(Phrase(*refused), DialogKind::Error, kButtonOk);
        return;
    }
    // The number decides whether the focused user keeps the notifications the tree shows.
    if (row == focused_) StoreUser();
    Q_EMIT edited();
}

void UsersPage::ClearSelectedNumber() {
    Configuration* cfg = configuration();
    // Nothing happens while services report a read in progress.
    if (!cfg || (services().reading && services().reading())) return;
    const int row = focused_;
    // The plan is built first, then the user's record is normalised, and only then is the plan
    // run, when a runner is set.
    config::WritePlan plan = config::ClearUserPlan(*cfg, row);
    config::NormaliseUser(cfg->users[static_cast<std::size_t>(row)]);
    if (services().runPlan) services().runPlan(plan);
    ShowUserNumbers();
    // Reloads the tree for the cleared user and restores the focus marker.
    FocusUser(row);
    Q_EMIT edited();
}

// ------------------------------------------------------------------------------ the tree

std::vector<int> UsersPage::CheckedStandardItems() const {
    // Ids in ascending order, one per checked row.
    std::vector<int> items;
    for (int id = 1; id <= n::kProhibitControl; ++id) {
        QTreeWidgetItem* r = rows_[static_cast<std::size_t>(id)];
        if (r && r->checkState(0) == Qt::Checked) items.push_back(id);
    }
    return items;
}

std::vector<int> UsersPage::CheckedEntries() const {
    // In entry row order; an entry index that appears in more than one row is reported once.
    std::vector<int> entries;
    for (const auto& [e, item] : entryRows_)
        if (item->checkState(0) == Qt::Checked && !Contains(entries, e)) entries.push_back(e);
    return entries;
}

void UsersPage::ApplyChecks(const std::vector<int>& standard, const std::vector<int>& entries) {
    const QSignalBlocker block(VSTNOT);
    // Every row is set, so an id missing from the lists becomes unchecked; signals are blocked so
    // TreeItemChanged does not run for these changes.
    for (int id = 1; id <= n::kProhibitControl; ++id)
        if (QTreeWidgetItem* r = rows_[static_cast<std::size_t>(id)])
            r->setCheckState(0, Contains(standard, id) ? Qt::Checked : Qt::Unchecked);
    for (const auto& [e, item] : entryRows_)
        item->setCheckState(0, Contains(entries, e) ? Qt::Checked : Qt::Unchecked);
}

void UsersPage::LoadUser(int row) {
    Configuration* cfg = configuration();
    if (!cfg) return;
    const config::UserRecord& user = cfg->users[static_cast<std::size_t>(row)];
    // The user's items plus the periodic test interval from the SMS/PSTN settings, passed through
    // the core rules before they are shown.
    const std::vector<int> items = config::ApplyNotificationRulesToItems(
        config::CheckedNotificationItems(user, cfg->smsPstn.TestIntervalDays()));
    ApplyChecks(items, user.customSms);
    // A one-shot flag: the first load after it was set clears it and opens the custom group
    // checked.
    if (cfg->customSmsArrived) {
        cfg->customSmsArrived = false;
        const QSignalBlocker block(VSTNOT);
        customGroup_->setCheckState(0, Qt::Checked);
        customGroup_->setExpanded(true);
    }
    // What the tree shows now is what the user has (the rules may have cleared a contradiction).
    StoreUser();
}

void UsersPage::StoreUser() {
    Configuration* cfg = configuration();
    if (!cfg || focused_ < 0) return;
    config::UserRecord& user = cfg->users[static_cast<std::size_t>(focused_)];
    const std::vector<int> items = CheckedStandardItems();
    config::StoreNotificationItems(user, items);
    // A user without a phone number keeps the custom entries it already had; only the standard
    // items are written.
    if (!user.phone.empty()) user.customSms = CheckedEntries();
    // A checked interval row sets the shared test interval; e.g. the seventh interval id gives 7
    // days.
    for (int id = n::kFirstInterval; id <= n::kLastInterval; ++id)
        if (Contains(items, id)) cfg->smsPstn.SetTestIntervalDays(id - n::kFirstInterval + 1);
    // Visibility, marks and listeners follow every store.
    ShowRows();
    ShowMarks();
    Q_EMIT notificationsChanged();
}

void UsersPage::TreeItemChanged(QTreeWidgetItem* item) {
    Configuration* cfg = configuration();
    const int id = item->data(0, kIdRole).toInt();
    const bool checked = item->checkState(0) == Qt::Checked;
    // Checking the custom group only unfolds it and unchecking folds it; no user record changes.
    if (id == n::kCustomSmsGroup) {
        item->setExpanded(checked);
        return;
    }
    if (item->data(0, kRadioRole).toBool()) {
        const QSignalBlocker block(VSTNOT);
        // A click that unchecks a radio row is undone at once; choosing a radio unchecks its
        // siblings and then goes on like any other row.
        if (!checked) {
            item->setCheckState(0, Qt::Checked);  // a radio row is changed by choosing another
            return;
        }
        QTreeWidgetItem* parent = item->parent();
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i) != item) parent->child(i)->setCheckState(0, Qt::Unchecked);
    }
    if (id == n::kCustomSmsEntry && checked && cfg) {
        const int entry = item->data(0, kEntryRole).toInt();
        // The focused user's own entries may always stay checked; a new one is unchecked again
        // when the core refuses it.
        const bool mine = Contains(cfg->users[static_cast<std::size_t>(focused_)].customSms, entry);
        if (!mine && !config::CanCheckCustomSms(*cfg, entry)) {
            const QSignalBlocker block(VSTNOT);
            item->setCheckState(0, Qt::Unchecked);
            return;
        }
    }
    // Standard rows pass through the core rules, which may check or clear other rows; custom
    // entries keep their states.
    if (id > 0 && id <= n::kProhibitControl) {
        const std::vector<int> ruled =
            config::ApplyNotificationRulesToItems(CheckedStandardItems());
        ApplyChecks(ruled, CheckedEntries());
    }
    // Every accepted change, radio and custom entry included, is stored in the focused user and
    // reported as an edit.
    StoreUser();
    Q_EMIT edited();
}

void UsersPage::ShowRows() {
    const QSignalBlocker block(VSTNOT);
    // The core decides from the checked items and the module kind which rows are visible and which
    // enabled.
    const config::NotificationRows rows =
        config::NotificationRowsFor(CheckedStandardItems(), basic_);
    for (int id = 1; id <= n::kProhibitControl; ++id) {
        QTreeWidgetItem* r = rows_[static_cast<std::size_t>(id)];
        if (!r) continue;
        r->setHidden(!rows.visible[static_cast<std::size_t>(id)]);
        r->setDisabled(!rows.enabled[static_cast<std::size_t>(id)]);
    }
    // Kept unfolded so its interval rows stay in view whatever happened to it.
    rows_[n::kPeriodicTest]->setExpanded(true);
}

void UsersPage::ShowMarks() {
    const Configuration* cfg = configuration();
    if (!cfg || focused_ < 0) return;
    const QSignalBlocker block(VSTNOT);
    // The SMS backup warning.
    const bool warn = config::SmsBackupWarning(*cfg, focused_);
    for (int id : config::kSmsBackupEventItems) {
        QTreeWidgetItem* r = rows_[static_cast<std::size_t>(id)];
        QFont f = r->font(0);
        f.setBold(warn);
        r->setFont(0, f);
    }
    QTreeWidgetItem* backup = rows_[n::kSmsBackup];
    QFont f = backup->font(0);
    f.setBold(warn);
    backup->setFont(0, f);
    backup->setForeground(0, warn ? QBrush(kRed) : QBrush());
    backup->setToolTip(0, warn ? LabelSmsBackupWarning->text() : QString());

    // Custom entries: grey when the 20 are in use and no user has the entry; a phone picture
    // where a checked standard notification already reports the code.
    if (!ctx_) return;
    static const QIcon phone(PhonePicture());
    // Full when the used count reaches kCustomSmsCount; then entries no user has are greyed.
    const bool full = config::CustomSmsUsedCount(*cfg) >= config::kCustomSmsCount;
    const config::UserRecord& user = cfg->users[static_cast<std::size_t>(focused_)];
    const QString example = Phrase(kPhraseExample);
    for (const auto& [e, item] : entryRows_) {
        const TCustomCIDSMS& entry = ctx_->customSms[static_cast<std::size_t>(e)];
        const bool checked = item->checkState(0) == Qt::Checked;
        const bool grey = full && !config::CustomSmsUsedByAnyone(*cfg, e);
        item->setForeground(0, grey ? QBrush(kGreyEntry) : QBrush());
        // The phone picture only marks unchecked entries that a checked standard notification of
        // the focused user already reports.
        item->setIcon(
            0, !checked && config::CustomSmsCoveredByNotification(entry, user) ? phone : QIcon());
        // Each entry's tooltip is the example phrase followed by the core's example text for the
        // entry and the panel.
        item->setToolTip(0,
                         example + QStringLiteral(": ") +
                             ToQString(config::CustomSmsExample(entry, cfg->panel, ctx_->phrases)));
    }
}

}  // namespace krd5::app
