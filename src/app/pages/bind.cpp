/*
 * Implements the Bindings helpers. Each bind call connects the control's user-edit signal to a
 * writer, and stores a loader that sets the control from a configuration with its signals blocked.
 * The writer stores the value into whatever configuration target_ returns, then runs changed_.
 * Load replays the loaders in the order the controls were bound, so showing a configuration is
 * never taken for an edit.
 */
#include "app/pages/bind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include "app/pages/module_text_edit.h"

namespace krd5::app {

// target_ is asked on every edit, not once at bind time, so edits go to whichever configuration is
// current. With no target function, or a null result, the edit is dropped and changed_ does not
// run.
template <typename T>
std::function<void(T)> Bindings::Writer(std::function<void(Configuration&, T)> set) {
    return [this, set = std::move(set)](T value) {
        Configuration* cfg = target_ ? target_() : nullptr;
        if (!cfg) return;
        set(*cfg, value);
        // changed_ runs after set returns even when set chose to store nothing, as ModuleText's
        // setter does for a refused text.
        if (changed_) changed_();
    };
}

void Bindings::LineEdit(QLineEdit* edit, std::function<QString(const Configuration&)> get,
                        std::function<void(Configuration&, const QString&)> set) {
    auto write = Writer<const QString&>(std::move(set));
    // textEdited is emitted only for the user's typing, not for setText, so the loader's setText
    // never writes back.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [write](const QString& t) { write(t); });
    loaders_.push_back([edit, get = std::move(get)](const Configuration& cfg) {
        // The blocker lasts to the end of the lambda and mutes every signal of the box while its
        // text is replaced.
        const QSignalBlocker block(edit);
        edit->setText(get(cfg));
    });
}

void Bindings::ModuleText(QLineEdit* edit, config::TextField field,
                          std::function<const std::string&(const Configuration&)> get,
                          std::function<void(Configuration&, std::string)> set,
                          std::function<QString()> fieldName) {
    GuardModuleText(edit, field, std::move(fieldName));
    LineEdit(
        edit, [field, get](const Configuration& c) { return ModuleTextToQString(field, get(c)); },
        [field, set = std::move(set)](Configuration& c, const QString& typed) {
            // The box's validator lets only a text the field holds through; a text shown from a
            // file that the field cannot hold stays unstored until it is corrected.
            config::TextEntry entry = EnterModuleText(field, typed);
            // On a refusal nothing is stored, and the configuration keeps its previous bytes while
            // the box shows what was typed.
            if (entry.ok()) set(c, std::move(entry.bytes));
        });
}

void Bindings::CheckBox(QCheckBox* box, std::function<bool(const Configuration&)> get,
                        std::function<void(Configuration&, bool)> set) {
    auto write = Writer<bool>(std::move(set));
    // toggled is also emitted by setChecked, which is why the loader below must block the box's
    // signals.
    QObject::connect(box, &QCheckBox::toggled, box, [write](bool on) { write(on); });
    loaders_.push_back([box, get = std::move(get)](const Configuration& cfg) {
        const QSignalBlocker block(box);
        box->setChecked(get(cfg));
    });
}

void Bindings::ComboBox(QComboBox* combo, std::function<int(const Configuration&)> get,
                        std::function<void(Configuration&, int)> set) {
    auto write = Writer<int>(std::move(set));
    // Only the user's choice is an edit; a refill of the list is not.
    QObject::connect(combo, &QComboBox::activated, combo, [write](int index) { write(index); });
    loaders_.push_back([combo, get = std::move(get)](const Configuration& cfg) {
        const QSignalBlocker block(combo);
        const int index = get(cfg);
        // An index outside the list clears the selection instead of picking a wrong item. For
        // example, a getter returning 3 on a two-item list shows index -1.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    });
}

void Bindings::SpinBox(QSpinBox* spin, std::function<int(const Configuration&)> get,
                       std::function<void(Configuration&, int)> set) {
    auto write = Writer<int>(std::move(set));
    // valueChanged fires for programmatic setValue as well as for each typed or stepped value, so
    // the loader blocks it.
    QObject::connect(spin, &QSpinBox::valueChanged, spin, [write](int value) { write(value); });
    loaders_.push_back([spin, get = std::move(get)](const Configuration& cfg) {
        const QSignalBlocker block(spin);
        // setValue clamps to the spin's range; with signals blocked, a clamped value is shown but
        // not written back.
        spin->setValue(get(cfg));
    });
}

void Bindings::Load(const Configuration& cfg) const {
    // Loaders run in binding order, so a later loader may read a control that an earlier one
    // already set.
    for (const auto& load : loaders_) load(cfg);
}

}  // namespace krd5::app
