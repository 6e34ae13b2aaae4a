/*
 * Builds and runs the wizard page for the module's inputs, with one group box per input holding a
 * function list, a parameters strip, an event panel with a one-row parameter grid, and an SMS text
 * panel. Show keeps the offered configuration and catalogue context, refills the event lists and
 * paints every input from its record. User edits go through Record, which refuses while painting_
 * is set, write into the editable configuration and emit edited. The painting_ flag and signal
 * blockers stop the page's own updates from being taken as edits. Arrow cells of the grid open a
 * menu of parameter choices, while name cells rename panel items that every input shares, so a
 * rename repaints all inputs.
 */
#include "app/pages/inputs_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/named_widget.h"
#include "app/pages/module_text_edit.h"
#include "app/pages/time_picker.h"
#include "app/prompts.h"
#include "app/ui_language.h"
#include "config/page_rules.h"
#include "config/value_rules.h"
#include "link/payloads.h"

namespace krd5::app {

using config::kInputCount;
using config::kOutputCount;
using config::PgmPhoneRecord;
using config::tInput;
using config::tOutput;
namespace outputbits = config::outputbits;

namespace {

// Phrase numbers of the function list's entries, used as kPhraseFunctionFirst + f; an empty phrase
// falls back to the designed English text in FillFunctionList.
constexpr int kPhraseFunctionFirst = 93;  // 93..95: not used, send CID, send SMS
constexpr int kFunctionCount = 3;
constexpr int kFunctionCid = 1, kFunctionSms = 2;
// Each arrow step of the sensitivity box moves it by this many milliseconds; typed values are
// still corrected by CorrectSensitivity.
constexpr int kSensitivityStep = 100;
// Shown both when Show finds a stored event missing from the catalogue and when EventChange finds
// no controls entry for the chosen event.
const char kCorruptedCatalogue[] = "Corrupted CID_Descriptions.txt file";
// Grid cells of a column group: number, name, arrow (the second group starts at 4).
constexpr int kNumberCell = 0, kNameCell = 1, kArrowCell = 2, kSecondGroup = 4;
const QColor kSmsMarkColour(0, 0, 255);
const QColor kWarningColour(255, 0, 0);

}  // namespace

// For each input, BuildInput creates the controls, FillFunctionList fills the function list, and
// ApplyFunction sets what is visible. The empty function list is set to its first entry ("not
// used"), so every input starts with its parameters and panels hidden.
InputsPage::InputsPage(PageServices pageServices, QWidget* parent)
    : Page(kSpec, std::move(pageServices), parent) {
    auto* scroll = new QScrollArea(body());
    scroll->setObjectName(QStringLiteral("ScrollBoxInputs"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // holder_ is kept so showEvent can ask this widget for a new layout once the panels'
    // visibility has changed.
    auto* holder = holder_ = new QWidget(scroll);
    holder->setObjectName(QStringLiteral("PanelInputs"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(4);
    scroll->setWidget(holder);
    bodyLayout()->addWidget(scroll, 1);
    for (int i = 0; i < kInputCount; ++i) {
        BuildInput(i);
        column->addWidget(inputs_[static_cast<std::size_t>(i)].group);
        FillFunctionList(i);
        ApplyFunction(i);
    }
    column->addStretch(1);
}

// Creates one input's controls and wires their signals. Each object name carries the input's
// number, so it matches the language file, and every handler captures i to reach the right record
// and controls.
void InputsPage::BuildInput(int i) {
    InputControls& c = inputs_[static_cast<std::size_t>(i)];
    c.group = new QGroupBox(QStringLiteral("IN%1").arg(i + 1));
    c.group->setObjectName(QStringLiteral("GroupBoxIn%1").arg(i + 1));
    // Column 0 the function; column 1 the event (with its grid) or the SMS text, and below
    // them the parameters strip.
    auto* rows = new QGridLayout(c.group);
    rows->setContentsMargins(6, 4, 6, 6);
    rows->setHorizontalSpacing(6);
    rows->setVerticalSpacing(4);
    c.function = Named<QComboBox>(c.group, CopyName("ComboBoxFunction", i));
    c.function->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    rows->addWidget(c.function, 0, 0, Qt::AlignTop);

    c.parameters = Named<QWidget>(c.group, CopyName("PanelParameters", i));
    auto* strip = new QHBoxLayout(c.parameters);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(4);
    c.labelParameters =
        Named<QLabel>(nullptr, CopyName("LabelParameters", i), QStringLiteral("Parameters:"));
    c.labelType = Named<QLabel>(nullptr, CopyName("LabelInputType", i), QStringLiteral("Type:"));
    c.type = Named<QComboBox>(nullptr, CopyName("ComboBoxInputType", i));
    // The entry's position is the stored value: index 1 (NC) is stored as contactType 1, and
    // anything else as 0.
    c.type->addItems({QStringLiteral("NO"), QStringLiteral("NC")});
    c.type->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    c.labelSensitivity =
        Named<QLabel>(nullptr, CopyName("LabelSensitivity", i), QStringLiteral("Sensitivity:"));
    c.sensitivity = Named<QSpinBox>(nullptr, CopyName("SpinSensitivity", i));
    c.sensitivity->setRange(config::kSensitivityMinMs, config::kSensitivityMaxMs);
    c.sensitivity->setSingleStep(kSensitivityStep);
    c.labelMs = Named<QLabel>(nullptr, CopyName("LabelMs", i), QStringLiteral("ms"));
    c.labelNoReaction =
        Named<QLabel>(nullptr, CopyName("LabelNoReaction", i), QStringLiteral("No reaction time:"));
    c.noReaction = Named<QTimeEdit>(nullptr, CopyName("TimeNoReaction", i));
    c.noReaction->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    c.labelHourMinSec =
        Named<QLabel>(nullptr, CopyName("LabelHourMinSec", i), QStringLiteral("hour:min:sec"));
    c.labelParameters->setStyleSheet(QStringLiteral("font-weight: bold"));
    for (QWidget* w : std::initializer_list<QWidget*>{c.labelType, c.type, c.labelSensitivity,
                                                      c.sensitivity, c.labelMs, c.labelNoReaction,
                                                      c.noReaction, c.labelHourMinSec})
        strip->addWidget(w);
    // Room between the groups of the strip: after the type list and after "ms".
    strip->insertSpacing(2, 6);
    // Index 6 counts the spacing inserted first: type label, type list, spacing, sensitivity
    // label, sensitivity box and "ms" take places 0 to 5.
    strip->insertSpacing(6, 6);
    // The strip's title stands under the function list.
    rows->addWidget(c.labelParameters, 1, 0);
    // The stretch is added after both spacings, so their indexes count only the widgets in the
    // strip.
    strip->addStretch(1);
    rows->addWidget(c.parameters, 1, 1);

    // Holds the event panel and the SMS panel one above the other; ApplyFunction shows at most one
    // of them.
    auto* choice = new QWidget(c.group);
    auto* choiceLayout = new QVBoxLayout(choice);
    choiceLayout->setContentsMargins(0, 0, 0, 0);
    choiceLayout->setSpacing(0);
    c.eventPanel = Named<QWidget>(choice, CopyName("PanelEvent", i));
    auto* evRows = new QVBoxLayout(c.eventPanel);
    evRows->setContentsMargins(0, 0, 0, 0);
    evRows->setSpacing(4);
    auto* ev = new QHBoxLayout;
    ev->setSpacing(6);
    c.labelEvent = Named<QLabel>(nullptr, CopyName("LabelEvent", i), QStringLiteral("Event:"));
    c.event = Named<QComboBox>(nullptr, CopyName("ComboBoxEvent", i));
    c.event->setMinimumContentsLength(24);
    c.event->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c.restore =
        Named<QCheckBox>(nullptr, CopyName("CheckBoxRestore", i), QStringLiteral("Restore"));
    c.grid = Named<QTableWidget>(nullptr, CopyName("GridParameters", i), 1, kGridColumns);
    c.grid->horizontalHeader()->hide();
    c.grid->verticalHeader()->hide();
    c.grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid has no edit triggers of its own, so editing starts only when GridClicked calls
    // editItem on a name cell that PaintGrid made editable.
    c.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    c.grid->setSelectionMode(QAbstractItemView::NoSelection);
    c.grid->setFocusPolicy(Qt::ClickFocus);
    c.grid->setShowGrid(true);
    // A name typed into the grid is an alarm panel item name.
    c.grid->setItemDelegate(new ModuleTextDelegate(
        [](const QModelIndex&) { return std::optional(config::TextField::ItemName); },
        [this, i] {
            const QTableWidget* grid = inputs_[static_cast<std::size_t>(i)].grid;
            const Configuration* cfg = Cfg();
            if (!cfg || !context_) return QString();
            const config::ParameterColumn col = config::InputParameterColumn(
                context_->catalogue, cfg->inputs[static_cast<std::size_t>(i)].eventIndex,
                grid->currentColumn() >= kSecondGroup ? 1 : 0, i);
            return PhraseShort(config::ItemPhrase(col.category));
        },
        c.grid));
    // Columns 0 to 2 are the first group (number, name, arrow), column 3 is a spacer, and columns
    // 4 to 6 are the second group. The widths add up to 418 pixels before the frame.
    const int widths[kGridColumns] = {32, 150, 20, 10, 36, 150, 20};
    // The narrow arrow and spacer columns keep their widths (the header's own minimum would
    // widen them and push the last arrow out of the grid).
    c.grid->horizontalHeader()->setMinimumSectionSize(1);
    // The fixed size is the column widths plus the frame on both sides, and one row plus the
    // frames. With both scroll bars off, the grid never scrolls.
    int total = 2 * c.grid->frameWidth();
    for (int col = 0; col < kGridColumns; ++col) {
        c.grid->setColumnWidth(col, widths[col]);
        total += c.grid->columnWidth(col);
    }
    c.grid->verticalHeader()->setDefaultSectionSize(c.grid->fontMetrics().height() + 6);
    c.grid->setFixedSize(total,
                         c.grid->verticalHeader()->defaultSectionSize() + 2 * c.grid->frameWidth());
    c.smsMark = Named<QLabel>(nullptr, CopyName("LabelSmsMark", i), QStringLiteral("SMS"));
    c.smsMark->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold").arg(kSmsMarkColour.name()));
    ev->addWidget(c.labelEvent);
    ev->addWidget(c.event);
    ev->addWidget(c.restore);
    ev->addWidget(c.smsMark);
    ev->addStretch(1);
    evRows->addLayout(ev);
    evRows->addWidget(c.grid);
    choiceLayout->addWidget(c.eventPanel);

    c.smsPanel = Named<QWidget>(choice, CopyName("PanelSmsText", i));
    auto* sms = new QHBoxLayout(c.smsPanel);
    sms->setContentsMargins(0, 0, 0, 0);
    sms->setSpacing(6);
    c.labelSmsText =
        Named<QLabel>(nullptr, CopyName("LabelSmsText", i), QStringLiteral("SMS text:"));
    c.smsText = Named<QLineEdit>(nullptr, CopyName("EditSmsText", i));
    // The lambda reads the label's text each time it is called, so it uses whatever text a
    // retranslation has put there.
    GuardModuleText(c.smsText, config::TextField::InputSmsText,
                    [label = c.labelSmsText] { return label->text(); });
    c.exclamation = Named<QLabel>(nullptr, CopyName("LabelExclamation", i), QStringLiteral("!"));
    c.exclamation->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold; font-size: 14pt").arg(kWarningColour.name()));
    c.exclamation->setCursor(Qt::PointingHandCursor);
    c.exclamation->setToolTip(QStringLiteral(
        "No user gets alarm SMS, so nobody receives this input's SMS. Click to choose who gets "
        "them on the Users page."));
    // The page's eventFilter turns a left click on this label into alarmSmsWanted.
    c.exclamation->installEventFilter(this);
    sms->addWidget(c.labelSmsText);
    sms->addWidget(c.smsText, 1);
    sms->addWidget(c.exclamation);
    choiceLayout->addWidget(c.smsPanel);
    rows->addWidget(choice, 0, 1);
    rows->setColumnStretch(1, 1);

    // activated comes only from the user, so setting the index in ShowInput or FillFunctionList
    // never changes the record.
    connect(c.function, &QComboBox::activated, this,
            [this, i](int index) { FunctionChange(i, index); });
    // Record gives null while painting or when there is no editable configuration, so the list
    // changes but nothing is stored.
    connect(c.type, &QComboBox::activated, this, [this, i](int index) {
        if (tInput* in = Record(i)) {
            in->contactType = index == 1 ? 1 : 0;
            Q_EMIT edited();
        }
    });
    // valueChanged also fires when ShowInput sets the value, so painting_ is checked. The blocker
    // stops the corrected value from re-entering this handler.
    connect(c.sensitivity, &QSpinBox::valueChanged, this, [this, i](int value) {
        if (painting_) return;
        if (tInput* in = Record(i)) {
            in->sensitivityMs = config::CorrectSensitivity(value);
            // The box shows what is kept: 1250 typed becomes 1200 at once.
            if (in->sensitivityMs != value) {
                QSpinBox* box = inputs_[static_cast<std::size_t>(i)].sensitivity;
                const QSignalBlocker block(box);
                box->setValue(in->sensitivityMs);
            }
            Q_EMIT edited();
        }
    });
    connect(c.noReaction, &QTimeEdit::timeChanged, this, [this, i] { NoReactionChanged(i); });
    connect(c.event, &QComboBox::activated, this, [this, i](int index) { EventChange(i, index); });
    // toggled fires on every setChecked as well. ShowInput and PaintGrid set the box while
    // painting or under a blocker, so only clicks reach the record.
    connect(c.restore, &QCheckBox::toggled, this, [this, i](bool on) {
        if (painting_) return;
        if (tInput* in = Record(i)) {
            in->restore = on;
            Q_EMIT edited();
        }
    });
    connect(c.grid, &QTableWidget::cellClicked, this,
            [this, i](int row, int col) { GridClicked(i, row, col); });
    // itemChanged fires when PaintGrid fills the cells, so only edits made outside painting are
    // taken as renames.
    connect(c.grid, &QTableWidget::itemChanged, this, [this, i](QTableWidgetItem* item) {
        if (!painting_) GridEdited(i, item->column(), item->text());
    });
    connect(c.smsText, &QLineEdit::textEdited, this,
            [this, i](const QString& text) { SmsTextEdited(i, text); });
}

// ------------------------------------------------------------------------------ texts

const Configuration* InputsPage::Cfg() const {
    // Uses the editable configuration when there is one, otherwise the one last passed to Show, so
    // painting works even when edits cannot be stored.
    return configuration() ? configuration() : shown_;
}

// Every edit handler gets its record through here. A null result means that nothing is written and
// no edited signal is sent.
tInput* InputsPage::Record(int i) {
    if (painting_ || !configuration() || i < 0 || i >= kInputCount) return nullptr;
    return &configuration()->inputs[static_cast<std::size_t>(i)];
}

// Converts the module's byte text through the context's phrases. Without a context, each byte
// becomes the Latin-1 character of the same value.
QString InputsPage::ToWide(const std::string& text) const {
    if (context_) return QString::fromStdU16String(context_->phrases.AnsiToWide(text));
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string InputsPage::ToAnsi(const QString& text) const {
    if (context_) return context_->phrases.WideToAnsi(text.toStdU16String());
    return text.toLatin1().toStdString();
}

// Rebuilds one input's function list in the current language and keeps the entry that was chosen.
// With an empty or unknown index the list falls back to the first entry.
void InputsPage::FillFunctionList(int i) {
    QComboBox* list = inputs_[static_cast<std::size_t>(i)].function;
    const QSignalBlocker block(list);
    const int index = list->currentIndex();
    QStringList items;
    for (int f = 0; f < kFunctionCount; ++f) {
        const QString text = PhraseShort(kPhraseFunctionFirst + f);
        items << text;
    }
    static const char* const kDesigned[kFunctionCount] = {"Not Used", "Send CID", "Send SMS"};
    for (int f = 0; f < kFunctionCount; ++f)
        if (items[f].isEmpty()) items[f] = QLatin1String(kDesigned[f]);
    list->clear();
    for (int f = 0; f < kFunctionCount; ++f) list->addItem(items[f], f);
    list->setCurrentIndex(index >= 0 && index < kFunctionCount ? index : 0);
}

// Rebuilds every input's event list from the catalogue's display names, but only when the names
// differ from those of the last build. Each list keeps its index, and an index past the new end
// becomes -1, which shows no entry. An index of -1 stays -1.
void InputsPage::FillEventLists() {
    std::vector<std::string> names;
    if (context_)
        for (const TCIDDescription& e : context_->catalogue) names.push_back(e.displayName);
    if (names == eventNames_) return;
    eventNames_ = names;
    QStringList items;
    for (const std::string& n : names) items << ToWide(n);
    for (InputControls& c : inputs_) {
        const QSignalBlocker block(c.event);
        const int index = c.event->currentIndex();
        c.event->clear();
        c.event->addItems(items);
        c.event->setCurrentIndex(index < c.event->count() ? index : -1);
    }
}

// Page::Retranslate's result is passed on unchanged. The copies, function lists, grids and SMS
// marks are then redone in the new language.
bool InputsPage::Retranslate() {
    const bool titled = Page::Retranslate();
    CopyTextsToCopies();
    for (int i = 0; i < kInputCount; ++i) FillFunctionList(i);
    // The display names follow the language; every list keeps its entry.
    eventNames_.clear();
    FillEventLists();
    for (int i = 0; i < kInputCount; ++i) {
        PaintGrid(i);
        UpdateSmsMark(i);
    }
    return titled;
}

// The first input's controls are the source of the texts, which are copied to inputs 2 and up. The
// SMS mark's tooltip is not copied, since UpdateSmsMark sets each input's own. Each type list is
// rebuilt from the first one's entries; its index is kept, or set to 0 when it falls outside.
void InputsPage::CopyTextsToCopies() {
    const InputControls& first = inputs_[0];
    for (int i = 1; i < kInputCount; ++i) {
        InputControls& c = inputs_[static_cast<std::size_t>(i)];
        const std::pair<QLabel*, QLabel*> labels[] = {{first.labelParameters, c.labelParameters},
                                                      {first.labelType, c.labelType},
                                                      {first.labelSensitivity, c.labelSensitivity},
                                                      {first.labelMs, c.labelMs},
                                                      {first.labelNoReaction, c.labelNoReaction},
                                                      {first.labelHourMinSec, c.labelHourMinSec},
                                                      {first.labelEvent, c.labelEvent},
                                                      {first.smsMark, c.smsMark},
                                                      {first.labelSmsText, c.labelSmsText},
                                                      {first.exclamation, c.exclamation}};
        for (const auto& [from, to] : labels) {
            to->setText(from->text());
            if (from != first.smsMark) to->setToolTip(from->toolTip());
        }
        c.restore->setText(first.restore->text());
        c.restore->setToolTip(first.restore->toolTip());
        const QSignalBlocker block(c.type);
        const int index = c.type->currentIndex();
        c.type->clear();
        for (int k = 0; k < first.type->count(); ++k) c.type->addItem(first.type->itemText(k));
        c.type->setCurrentIndex(index < c.type->count() ? index : 0);
    }
}

// ------------------------------------------------------------------------------ showing

void InputsPage::Show(const Configuration& cfg, const PageOffers& offers) {
    Page::Show(cfg, offers);
    // context_ and shown_ are set before FillEventLists and ShowInput, which read them. shown_
    // keeps the address of cfg for later calls to Cfg().
    context_ = offers.context;
    shown_ = &cfg;
    FillEventLists();
    bool corrupted = false;
    for (int i = 0; i < kInputCount; ++i) {
        ShowInput(i);
        // Only an input that sends Contact ID events needs its event in the catalogue; the
        // all-zero event of a factory default is no event at all.
        if (config::InputEventUnknown(cfg.inputs[static_cast<std::size_t>(i)])) corrupted = true;
        // Inputs 5 and 6 do not exist for the advanced communicator.
        inputs_[static_cast<std::size_t>(i)].group->setVisible(
            !(cfg.workMode == config::WorkMode::Advanced && i >= 4));
    }
    // Runs after every input is shown, so each warning is judged on its shown function.
    ShowExclamationLabel();
    // A stored event the catalogue lacks: the list shows none, and the installer is told once.
    if (corrupted && services().prompts && context_ && !context_->catalogue.empty())
        services().prompts->Message(QLatin1String(kCorruptedCatalogue), DialogKind::Error,
                                    kButtonOk);
}

// Puts one record into its controls. painting_ and the blockers keep these settings from writing
// back. ApplyFunction runs afterwards, outside painting, so visibility and the grid follow the
// function just set.
void InputsPage::ShowInput(int i) {
    const Configuration* cfg = Cfg();
    if (!cfg) return;
    const tInput& in = cfg->inputs[static_cast<std::size_t>(i)];
    InputControls& c = inputs_[static_cast<std::size_t>(i)];
    // A function the list does not have is not shown: the controls keep what they showed.
    if (in.function < 0 || in.function >= kFunctionCount) return;
    painting_ = true;
    {
        const QSignalBlocker b1(c.function), b2(c.type), b3(c.event), b4(c.restore), b5(c.smsText);
        c.function->setCurrentIndex(in.function);
        c.type->setCurrentIndex(in.contactType ? 1 : 0);
        c.sensitivity->setValue(in.sensitivityMs);
        c.noReaction->setTime(TimeOfSeconds(in.noReactionSeconds));
        c.restore->setChecked(in.restore);
        // An event index past the list's end shows no entry, and the record keeps its index.
        c.event->setCurrentIndex(in.eventIndex < c.event->count() ? in.eventIndex : -1);
        c.smsText->setText(ToWide(in.smsText));
    }
    painting_ = false;
    ApplyFunction(i);
}

// Shows what the function chosen in the list needs. CID (1) shows the parameters strip and the
// event panel; SMS (2) shows the strip and the SMS panel; "not used" (0) hides all of them. The
// SMS box is reloaded from the record, with its signals blocked.
void InputsPage::ApplyFunction(int i) {
    InputControls& c = inputs_[static_cast<std::size_t>(i)];
    const int function = c.function->currentIndex();
    if (const Configuration* cfg = Cfg()) {
        const QSignalBlocker block(c.smsText);
        c.smsText->setText(ToWide(cfg->inputs[static_cast<std::size_t>(i)].smsText));
    }
    c.parameters->setVisible(function == kFunctionCid || function == kFunctionSms);
    c.labelParameters->setVisible(function == kFunctionCid || function == kFunctionSms);
    c.eventPanel->setVisible(function == kFunctionCid);
    c.smsPanel->setVisible(function == kFunctionSms);
    PaintGrid(i);
    UpdateSmsMark(i);
    const Configuration* cfg = Cfg();
    c.exclamation->setVisible(function == kFunctionSms && cfg && config::InputSmsWarning(*cfg, i));
}

// Judges the warning for every input, since it depends on the whole configuration and not only on
// the input. showEvent calls it again each time the page comes on screen.
void InputsPage::ShowExclamationLabel() {
    const Configuration* cfg = Cfg();
    for (int i = 0; i < kInputCount; ++i)
        inputs_[static_cast<std::size_t>(i)].exclamation->setVisible(
            cfg && inputs_[static_cast<std::size_t>(i)].function->currentIndex() == kFunctionSms &&
            config::InputSmsWarning(*cfg, i));
}

// Rebuilds one input's grid from its record. Every cell is first replaced by a blank, enabled item
// that cannot be edited, so a group that is not used stays empty. The grid and the restore box
// show only when the event index lies within the catalogue.
void InputsPage::PaintGrid(int i) {
    InputControls& c = inputs_[static_cast<std::size_t>(i)];
    const Configuration* cfg = Cfg();
    const tInput* in = cfg ? &cfg->inputs[static_cast<std::size_t>(i)] : nullptr;
    const bool found = in && context_ && in->eventIndex >= 0 &&
                       in->eventIndex < static_cast<int>(context_->catalogue.size());
    const QSignalBlocker block(c.grid);
    // The previous painting_ value is restored afterwards, so a call made during ShowInput's
    // painting does not end it early.
    const bool was = painting_;
    painting_ = true;
    for (int col = 0; col < kGridColumns; ++col) {
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        c.grid->setItem(0, col, item);
    }
    if (found) {
        const auto& catalogue = context_->catalogue;
        // Whether restore is offered comes from the entry found by ControlsEntry, which can differ
        // from the event's own position.
        c.restore->setVisible(
            catalogue[static_cast<std::size_t>(config::ControlsEntry(catalogue, in->eventIndex))]
                .restoreAllowed);
        {
            const QSignalBlocker b(c.restore);
            c.restore->setChecked(in->restore);
        }
        for (int g = 0; g < 2; ++g) {
            const config::ParameterColumn col =
                config::InputParameterColumn(catalogue, in->eventIndex, g, i);
            if (!col.used) continue;
            // Group 0 uses groupIndex and group 1 uses zoneIndex. Group 1 starts at column 4, so
            // its number, name and arrow cells are columns 4, 5 and 6.
            const int index = g == 0 ? in->groupIndex : in->zoneIndex;
            const int base = g == 0 ? 0 : kSecondGroup;
            c.grid->item(0, base + kNumberCell)
                ->setText(QString::number(config::ParameterNumber(col, index)));
            c.grid->item(0, base + kNumberCell)->setTextAlignment(Qt::AlignCenter);
            // Only a real item category with an index inside its item count gets a name, and only
            // that name cell is made editable.
            if (col.category >= 1 && index >= 0 && index < config::ItemCount(col.category)) {
                QTableWidgetItem* name = c.grid->item(0, base + kNameCell);
                name->setText(ToWide(cfg->panel.Name(col.category, index)));
                name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
            }
            QTableWidgetItem* arrow = c.grid->item(0, base + kArrowCell);
            arrow->setText(QStringLiteral("\u25BE"));
            arrow->setTextAlignment(Qt::AlignCenter);
        }
    }
    painting_ = was;
    c.grid->setVisible(found);
    if (!found) c.restore->setVisible(false);
}

// The mark appears only for a Contact ID input whose event is in the catalogue and for which
// InputEventSms gives a text. The tooltip shows that text, filled with the names of the used
// groups; an unnamed group passes an empty name.
void InputsPage::UpdateSmsMark(int i) {
    InputControls& c = inputs_[static_cast<std::size_t>(i)];
    const Configuration* cfg = Cfg();
    std::optional<std::string> sms;
    if (cfg && context_ && c.function->currentIndex() == kFunctionCid) {
        const tInput& in = cfg->inputs[static_cast<std::size_t>(i)];
        const auto& catalogue = context_->catalogue;
        if (in.eventIndex >= 0 && in.eventIndex < static_cast<int>(catalogue.size())) {
            std::string names[2];
            for (int g = 0; g < 2; ++g) {
                const config::ParameterColumn col =
                    config::InputParameterColumn(catalogue, in.eventIndex, g, i);
                const int index = g == 0 ? in.groupIndex : in.zoneIndex;
                if (col.used && col.category >= 1 && index >= 0 &&
                    index < config::ItemCount(col.category))
                    names[g] = cfg->panel.Name(col.category, index);
            }
            sms = config::InputEventSms(catalogue[static_cast<std::size_t>(in.eventIndex)].key,
                                        cfg->smsPhrases, names[0], names[1]);
        }
    }
    c.smsMark->setVisible(sms.has_value());
    c.smsMark->setToolTip(sms ? ToWide(*sms) : QString());
}

// ------------------------------------------------------------------------------ edits

void InputsPage::FunctionChange(int i, int index) {
    tInput* in = Record(i);
    if (!in) return;
    // An out-of-range index is stored as 0, which is "not used".
    in->function = index >= 0 && index < kFunctionCount ? index : 0;
    ApplyFunction(i);
    // Shows or hides the warning on every input, not only on this one.
    ShowExclamationLabel();
    Q_EMIT edited();
}

// The record is left as it was when there is no editable record or context, or when the chosen
// event has no controls entry. In that last case the error message is shown.
void InputsPage::EventChange(int i, int index) {
    tInput* in = Record(i);
    if (!in || !context_) return;
    // The entry is looked up by the name the list shows: two entries of one name share the
    // first one's controls, while the bytes come from the chosen position.
    if (config::ControlsEntry(context_->catalogue, index) < 0) {
        if (services().prompts)
            services().prompts->Message(QLatin1String(kCorruptedCatalogue), DialogKind::Error,
                                        kButtonOk);
        return;
    }
    // SelectInputEvent writes the chosen event into the record; the grid and the SMS mark are then
    // repainted from it.
    config::SelectInputEvent(*in, i, index, context_->catalogue);
    PaintGrid(i);
    UpdateSmsMark(i);
    Q_EMIT edited();
}

// The picker is corrected before the record is looked up, so it is corrected even when nothing can
// be stored.
void InputsPage::NoReactionChanged(int i) {
    if (painting_) return;
    InputControls& c = inputs_[static_cast<std::size_t>(i)];
    // Above 65535 seconds the picker goes back to 18:12:15.
    const std::uint16_t stored = CorrectedPickerSeconds(c.noReaction, config::CorrectNoReaction);
    if (tInput* in = Record(i)) {
        in->noReactionSeconds = stored;
        Q_EMIT edited();
    }
}

// Text the module cannot hold is refused by EnterModuleText and leaves the record as it was.
// Otherwise the converted bytes are stored.
void InputsPage::SmsTextEdited(int i, const QString& text) {
    tInput* in = Record(i);
    if (!in) return;
    const config::TextEntry entry = EnterModuleText(config::TextField::InputSmsText, text);
    if (!entry.ok()) return;  // the box refused it already
    in->smsText = entry.bytes;
    // Line breaks (from a paste) show as the blanks they became.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        QLineEdit* box = inputs_[static_cast<std::size_t>(i)].smsText;
        const int cursor = box->cursorPosition();
        const QSignalBlocker block(box);
        box->setText(ToWide(in->smsText));
        // The cursor is kept where it was but clamped to the new length: at 12 in a text that is
        // now 10 characters long, it moves to 10.
        box->setCursorPosition(std::min(cursor, static_cast<int>(box->text().size())));
    }
    Q_EMIT edited();
}

// Lists one entry per possible value of a used parameter group: its shown number, a colon and the
// item's name. The name is empty where the category is not an item category or k is past the item
// count. The list is empty when the group is not used.
QStringList InputsPage::ParameterChoices(int i, int column) const {
    QStringList out;
    const Configuration* cfg = Cfg();
    if (!cfg || !context_ || i < 0 || i >= kInputCount) return out;
    const tInput& in = cfg->inputs[static_cast<std::size_t>(i)];
    const config::ParameterColumn col =
        config::InputParameterColumn(context_->catalogue, in.eventIndex, column, i);
    if (!col.used) return out;
    for (int k = 0; k < col.count; ++k) {
        QString name;
        if (col.category >= 1 && k < config::ItemCount(col.category))
            name = ToWide(cfg->panel.Name(col.category, k));
        out << QString::number(config::ParameterNumber(col, k)) + QStringLiteral(": ") + name;
    }
    return out;
}

// column here is the parameter group (0 or 1), not a grid column. An index outside the group's
// count is ignored.
void InputsPage::ChooseParameter(int i, int column, int index) {
    tInput* in = Record(i);
    if (!in || !context_) return;
    const config::ParameterColumn col =
        config::InputParameterColumn(context_->catalogue, in->eventIndex, column, i);
    if (!col.used || index < 0 || index >= col.count) return;
    (column == 0 ? in->groupIndex : in->zoneIndex) = index;
    PaintGrid(i);
    UpdateSmsMark(i);
    Q_EMIT edited();
}

// The new name goes into the panel's item names, which all inputs share. When the text is refused,
// the old name stays, and the repaint below puts it back into the cell.
void InputsPage::RenameParameter(int i, int column, const QString& name) {
    tInput* in = Record(i);
    if (!in || !context_) return;
    const config::ParameterColumn col =
        config::InputParameterColumn(context_->catalogue, in->eventIndex, column, i);
    const int index = column == 0 ? in->groupIndex : in->zoneIndex;
    if (!col.used || col.category < 1 || index < 0 || index >= config::ItemCount(col.category))
        return;
    const config::TextEntry text = EnterModuleText(config::TextField::ItemName, name);
    if (text.ok()) configuration()->panel.Name(col.category, index) = text.bytes;
    // Every input showing this name shows the new one, and its SMS mark says it.
    for (int k = 0; k < kInputCount; ++k) {
        PaintGrid(k);
        UpdateSmsMark(k);
    }
    Q_EMIT edited();
}

// Turns a grid column into a group and a cell. For example, column 5 gives group 1, name cell,
// which starts editing; column 6 gives its arrow, which opens the menu. Column 3, the spacer,
// counts as cell 3 of group 0 and is ignored.
void InputsPage::GridClicked(int i, int row, int column) {
    if (row != 0) return;
    const int group = column >= kSecondGroup ? 1 : 0;
    const int cell = column - (group ? kSecondGroup : 0);
    QTableWidget* grid = inputs_[static_cast<std::size_t>(i)].grid;
    if (cell == kNameCell) {
        QTableWidgetItem* item = grid->item(0, column);
        if (item && (item->flags() & Qt::ItemIsEditable)) grid->editItem(item);
        return;
    }
    if (cell != kArrowCell) return;
    const QStringList choices = ParameterChoices(i, group);
    if (choices.isEmpty()) return;
    // Only one parameter menu lives at a time: the previous one is deleted before the new one is
    // built.
    delete menu_;
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("MenuParameters"));
    for (int k = 0; k < choices.size(); ++k)
        menu_->addAction(choices[k], this, [this, i, group, k] { ChooseParameter(i, group, k); });
    const QRect cellRect = grid->visualRect(grid->model()->index(0, column));
    // The menu opens below the cell's bottom-left corner; the cell's rectangle is in viewport
    // coordinates and is mapped to the screen.
    menu_->popup(grid->viewport()->mapToGlobal(cellRect.bottomLeft()));
}

// Only name cells lead to a rename; the column is mapped to a group the same way as in
// GridClicked.
void InputsPage::GridEdited(int i, int column, const QString& text) {
    const int group = column >= kSecondGroup ? 1 : 0;
    if (column - (group ? kSecondGroup : 0) != kNameCell) return;
    RenameParameter(i, group, text);
}

// ------------------------------------------------------------------------------ events

void InputsPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    ShowExclamationLabel();
    // Panels shown or hidden while the page was not on screen change the inputs' heights: the
    // scroll box takes the list's new size.
    QCoreApplication::postEvent(holder_, new QEvent(QEvent::LayoutRequest));
}

// A left-button release on any input's exclamation label emits alarmSmsWanted and is consumed.
// Every other event goes on to Page's filter.
bool InputsPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (const InputControls& c : inputs_)
            if (watched == c.exclamation &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                Q_EMIT alarmSmsWanted();
                return true;
            }
    }
    return Page::eventFilter(watched, event);
}

}  // namespace krd5::app
