/*
 * Builds and runs the Outputs wizard page, with one group box per output holding a function list,
 * a pulse or Biswitch choice, a duration picker and an inversion box. Show fills the controls from
 * a configuration while painting_ is set and signals are blocked, so nothing is written back. It
 * then applies the function rules, which lock the mode for some codes. Edits come in through the
 * connected slots, which write flag bits and durations into the attached configuration through
 * Record and emit edited. Choosing a function code other than 0 may ask whether to drop the output
 * from the phone control entries.
 */
#include "app/pages/outputs_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/named_widget.h"
#include "app/pages/time_picker.h"
#include "app/prompts.h"
#include "app/ui_language.h"
#include "config/page_actions.h"
#include "config/page_rules.h"
#include "config/value_rules.h"

namespace krd5::app {

using config::kInputCount;
using config::kOutputCount;
using config::PgmPhoneRecord;
using config::tInput;
using config::tOutput;
namespace outputbits = config::outputbits;

namespace {

// Phrase numbers of the caption word for relay outputs and for the others; OutputCaption falls
// back to "Relay" or "OC" when the phrase is empty.
constexpr int kPhraseOc = 87, kPhraseRelay = 88;
// The functions in the list's order: code, phrase (0: the texts of 98 and 99 joined by " / "),
// designed text.
struct FunctionItem {
    int code;
    int phrase;
    const char* text;
};
// The order here is the order of the function list. FillFunctionList skips codes that
// OutputCodeOffered refuses for the firmware, and the code rides along as item data.
constexpr FunctionItem kFunctions[] = {
    {0, 97, "Manual"}, {1, 98, "Arm"}, {2, 99, "Disarm"}, {3, 100, "Clear Alarm"}, {6, 0, nullptr}};

// Each part uses the short phrase if the language gives one, else the designed text. Phrase 0
// builds "Arm / Disarm" from phrases 98 and 99, each with its own fallback.
QString FunctionText(const FunctionItem& f) {
    auto text = [](int phrase, const char* designed) {
        const QString t = PhraseShort(phrase);
        return t.isEmpty() ? QLatin1String(designed) : t;
    };
    if (f.phrase) return text(f.phrase, f.text);
    return text(98, "Arm") + QStringLiteral(" / ") + text(99, "Disarm");
}

}  // namespace

// Lays the outputs out two per row, so o=3 lands in row 1, column 1. The firmware150 list is
// filled before any Show, and the mode rules are applied once so the first view is consistent.
OutputsPage::OutputsPage(PageServices pageServices, QWidget* parent)
    : Page(kSpec, std::move(pageServices), parent) {
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    for (int o = 0; o < kOutputCount; ++o) {
        BuildOutput(o);
        grid->addWidget(outputs_[static_cast<std::size_t>(o)].group, o / 2, o % 2);
        FillFunctionList(o, true);
        ApplyFunctionRules(o);
        PulseModeChange(o);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    bodyLayout()->addLayout(grid);
    bodyLayout()->addStretch(1);
}

// Each control is created without a parent and ends up inside the group through the layouts. The
// two radio buttons share that parent, so they exclude each other.
void OutputsPage::BuildOutput(int o) {
    OutputControls& c = outputs_[static_cast<std::size_t>(o)];
    c.group = new QGroupBox(OutputCaption(o));
    c.group->setObjectName(QStringLiteral("GroupBoxOutput%1").arg(o + 1));
    auto* rows = new QVBoxLayout(c.group);
    rows->setSpacing(6);
    c.function = Named<QComboBox>(nullptr, CopyName("ComboBoxOutputFunction", o));
    c.function->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* top = new QHBoxLayout;
    top->addWidget(c.function);
    top->addStretch(1);
    rows->addLayout(top);

    auto* mode = new QHBoxLayout;
    c.pulse = Named<QRadioButton>(nullptr, CopyName("RadioPulse", o), QStringLiteral("Pulse"));
    c.biswitch =
        Named<QRadioButton>(nullptr, CopyName("RadioBiswitch", o), QStringLiteral("Biswitch"));
    // Pulse is the starting mode, which keeps the duration row visible until a configuration is
    // shown.
    c.pulse->setChecked(true);
    mode->addWidget(c.pulse);
    mode->addWidget(c.biswitch);
    mode->addStretch(1);
    rows->addLayout(mode);

    auto* duration = new QHBoxLayout;
    c.labelDuration =
        Named<QLabel>(nullptr, CopyName("LabelDuration", o), QStringLiteral("Duration:"));
    c.duration = Named<QTimeEdit>(nullptr, CopyName("TimeDuration", o));
    c.duration->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    c.duration->setTime(
        TimeOfSeconds(config::kDurationMinSeconds));  // the picker starts at 00:00:01
    c.labelValMinSec =
        Named<QLabel>(nullptr, CopyName("LabelValMinSec", o), QStringLiteral("val:min:sec"));
    duration->addWidget(c.labelDuration);
    duration->addWidget(c.duration);
    duration->addWidget(c.labelValMinSec);
    duration->addStretch(1);
    rows->addLayout(duration);

    c.inversion =
        Named<QCheckBox>(nullptr, CopyName("CheckBoxInversion", o), QStringLiteral("Inversion"));
    rows->addWidget(c.inversion);
    rows->addStretch(1);

    // activated fires only on the installer's choice, not on setCurrentIndex. Only pulse's toggled
    // is connected, because switching to Biswitch unchecks pulse and fires it too.
    connect(c.function, &QComboBox::activated, this,
            [this, o](int index) { FunctionChange(o, index); });
    connect(c.pulse, &QRadioButton::toggled, this, [this, o] { PulseToggled(o); });
    connect(c.duration, &QTimeEdit::timeChanged, this, [this, o] { DurationChanged(o); });
    connect(c.inversion, &QCheckBox::toggled, this,
            [this, o](bool on) { InversionToggled(o, on); });
}

// Outputs from index 2 on are relays only on a krd3 module and are then numbered from 1. For
// example, o=2 gives "Relay 1", while without krd3 it gives "OC 3".
QString OutputsPage::OutputCaption(int o) const {
    const bool relay = o >= 2 && krd3_;
    QString word = PhraseShort(relay ? kPhraseRelay : kPhraseOc);
    if (word.isEmpty()) word = relay ? QStringLiteral("Relay") : QStringLiteral("OC");
    const int number = o >= 2 && krd3_ ? o - 1 : o + 1;
    return word + QLatin1Char(' ') + QString::number(number);
}

// Returns null while controls are being painted, when no configuration is attached, or for an
// index out of range. Slots therefore write nothing in those cases.
tOutput* OutputsPage::Record(int o) {
    if (painting_ || !configuration() || o < 0 || o >= kOutputCount) return nullptr;
    return &configuration()->outputs[static_cast<std::size_t>(o)];
}

void OutputsPage::FillFunctionList(int o, bool firmware150) {
    QComboBox* list = outputs_[static_cast<std::size_t>(o)].function;
    const QSignalBlocker block(list);
    // The row position, not the function code, is kept across the refill, and it falls back to row
    // 0 when the new list is shorter. Signals are blocked so the refill itself triggers no edit.
    const int index = list->currentIndex();
    list->clear();
    for (const FunctionItem& f : kFunctions)
        if (config::OutputCodeOffered(f.code, firmware150)) list->addItem(FunctionText(f), f.code);
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : 0);
}

// Returns the base result: whether a language gave the page title. The group titles and function
// lists are rebuilt in either case.
bool OutputsPage::Retranslate() {
    const bool titled = Page::Retranslate();
    CopyTextsToCopies();
    for (int o = 0; o < kOutputCount; ++o) {
        outputs_[static_cast<std::size_t>(o)].group->setTitle(OutputCaption(o));
        FillFunctionList(o, firmware150_);
    }
    return titled;
}

// Outputs 2 and up take the texts and tooltips of output 1's controls, which are the ones the
// language file names.
void OutputsPage::CopyTextsToCopies() {
    const OutputControls& first = outputs_[0];
    for (int o = 1; o < kOutputCount; ++o) {
        OutputControls& c = outputs_[static_cast<std::size_t>(o)];
        c.pulse->setText(first.pulse->text());
        c.biswitch->setText(first.biswitch->text());
        c.labelDuration->setText(first.labelDuration->text());
        c.labelValMinSec->setText(first.labelValMinSec->text());
        c.inversion->setText(first.inversion->text());
        c.pulse->setToolTip(first.pulse->toolTip());
        c.biswitch->setToolTip(first.biswitch->toolTip());
        c.inversion->setToolTip(first.inversion->toolTip());
    }
}

// ------------------------------------------------------------------------------ showing

void OutputsPage::Show(const Configuration& cfg, const PageOffers& offers) {
    Page::Show(cfg, offers);
    // ShowOutput reads from shown_, so this must be set before the loop. The pointer is kept after
    // Show returns.
    shown_ = &cfg;
    krd3_ = cfg.kind.krd3;
    firmware150_ = cfg.firmware.AtLeast(150);
    for (int o = 0; o < kOutputCount; ++o) {
        OutputControls& c = outputs_[static_cast<std::size_t>(o)];
        c.group->setTitle(OutputCaption(o));
        // Outputs 3 and 4 do not exist without relays.
        c.group->setVisible(!(cfg.kind.noRelays && o >= 2));
        // The list must match the firmware before ShowOutput looks up the stored code in it.
        FillFunctionList(o, firmware150_);
        ShowOutput(o);
    }
    // The function rules of every output, as after a read; no question is asked for them.
    for (int o = 0; o < kOutputCount; ++o) {
        ApplyFunctionRules(o);
        PulseModeChange(o);
    }
}

void OutputsPage::ShowOutput(int o) {
    const tOutput& out = shown_->outputs[static_cast<std::size_t>(o)];
    OutputControls& c = outputs_[static_cast<std::size_t>(o)];
    // The function code is the masked part of the flags and is looked up among the list's item
    // data.
    const int index = c.function->findData(out.flags & outputbits::kFunctionMask);
    // A code the list does not offer is not shown: the controls keep what they showed.
    if (index < 0) return;
    // painting_ and the blockers both keep these programmatic changes out of the configuration.
    // Record returns null while painting_ is set, and the blocked signals never reach the slots.
    painting_ = true;
    {
        const QSignalBlocker b1(c.function), b2(c.pulse), b3(c.biswitch), b4(c.duration),
            b5(c.inversion);
        c.function->setCurrentIndex(index);
        const bool pulse = (out.flags & outputbits::kPulse) != 0;
        c.pulse->setChecked(pulse);
        c.biswitch->setChecked(!pulse);
        // A stored duration outside the allowed range is shown corrected; the configuration keeps
        // the stored value.
        c.duration->setTime(TimeOfSeconds(config::CorrectDuration(out.duration)));
        c.inversion->setChecked((out.flags & outputbits::kInversion) != 0);
    }
    painting_ = false;
}

// The forced radio states are set with signals blocked, so they are not written into the flags
// here.
void OutputsPage::ApplyFunctionRules(int o) {
    OutputControls& c = outputs_[static_cast<std::size_t>(o)];
    const int code = c.function->currentData().toInt();
    const QSignalBlocker b1(c.pulse), b2(c.biswitch);
    // Both buttons are re-enabled first, so leaving a code that locked one mode frees it again.
    c.pulse->setEnabled(true);
    c.biswitch->setEnabled(true);
    // Codes 1 to 3 allow only a pulse and code 6 allows only Biswitch; other codes leave both
    // choices open.
    if (code >= 1 && code <= 3) {
        c.pulse->setChecked(true);
        c.biswitch->setEnabled(false);
    } else if (code == 6) {
        c.biswitch->setChecked(true);
        c.pulse->setEnabled(false);
    }
}

// The duration row only applies to a pulse, so it is hidden for Biswitch.
void OutputsPage::PulseModeChange(int o) {
    OutputControls& c = outputs_[static_cast<std::size_t>(o)];
    const bool pulse = c.pulse->isChecked();
    c.labelDuration->setVisible(pulse);
    c.duration->setVisible(pulse);
    c.labelValMinSec->setVisible(pulse);
}

// ------------------------------------------------------------------------------ edits

void OutputsPage::FunctionChange(int o, int index) {
    // painting_ is checked here because this slot writes through SetOutputFunction rather than
    // Record.
    Configuration* cfg = configuration();
    if (!cfg || painting_) return;
    OutputControls& c = outputs_[static_cast<std::size_t>(o)];
    const int code = c.function->itemData(index).toInt();
    config::SetOutputFunction(*cfg, o, code);
    // An output that now switches by itself should no longer be switched by phone: the
    // installer is asked (never while the module is being read).
    const std::vector<int> entries = config::RemoteEntriesUsingOutput(*cfg, o);
    // The question is asked only for a code other than 0, only when some phone entries use this
    // output, only when a prompts service exists, and never during a read. For example, entries
    // with phones 123 and 456 give the phrase, a blank line, then "123; 456; ".
    if (code != 0 && !entries.empty() && services().prompts &&
        !(services().reading && services().reading())) {
        QString text = Phrase(config::kPhraseOutputInRemoteControl) + QStringLiteral("\n\n");
        for (int e : entries)
            text += QString::fromLatin1(cfg->pgmPhones[static_cast<std::size_t>(e)].phone.c_str()) +
                    QStringLiteral("; ");
        if (services().prompts->Message(text, DialogKind::Warning, kButtonYes | kButtonNo) ==
            kButtonYes) {
            // The box may have stayed open through a read: the configuration is the one now.
            if (Configuration* now = configuration())
                config::RemoveOutputFromRemoteControl(*now, o);
        }
    }
    // These rules run after the write and after any question, and the mode rules are applied with
    // signals blocked, so duration visibility is refreshed explicitly.
    ApplyFunctionRules(o);
    PulseModeChange(o);
    Q_EMIT edited();
}

void OutputsPage::PulseToggled(int o) {
    // Visibility follows the button even when nothing can be written, such as when no
    // configuration is attached.
    PulseModeChange(o);
    tOutput* out = Record(o);
    if (!out) return;
    const bool pulse = outputs_[static_cast<std::size_t>(o)].pulse->isChecked();
    // Only the pulse bit changes, so the function code and inversion bits stay as they are.
    out->flags = static_cast<std::uint8_t>(pulse ? (out->flags | outputbits::kPulse)
                                                 : (out->flags & ~outputbits::kPulse));
    Q_EMIT edited();
}

void OutputsPage::DurationChanged(int o) {
    if (painting_) return;
    OutputControls& c = outputs_[static_cast<std::size_t>(o)];
    // 0 becomes 00:00:01, above 65535 seconds 18:12:15.
    const std::uint16_t stored = CorrectedPickerSeconds(c.duration, config::CorrectDuration);
    // The corrected value is computed before the record check, and edited is emitted only when a
    // record took it.
    if (tOutput* out = Record(o)) {
        out->duration = stored;
        Q_EMIT edited();
    }
}

// Sets or clears only the inversion bit.
void OutputsPage::InversionToggled(int o, bool on) {
    tOutput* out = Record(o);
    if (!out) return;
    out->flags = static_cast<std::uint8_t>(on ? (out->flags | outputbits::kInversion)
                                              : (out->flags & ~outputbits::kInversion));
    Q_EMIT edited();
}

}  // namespace krd5::app
