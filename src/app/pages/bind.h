#pragma once
// Small helpers that tie a control to one setting of the configuration: Load shows the
// configuration's value (without firing the control's change signal), and every edit the user
// makes is written into the configuration at once. No setting lives only in a widget.

#include <QString>
#include <functional>
#include <vector>

#include "config/module_configuration.h"
#include "config/module_texts.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace krd5::app {

using Configuration = config::ModuleConfiguration;

class Bindings {
  public:
    // target: where edits go (nullptr: nowhere yet); changed runs after each edit.
    Bindings(std::function<Configuration*()> target, std::function<void()> changed)
        : target_(std::move(target)), changed_(std::move(changed)) {}

    void LineEdit(QLineEdit* edit, std::function<QString(const Configuration&)> get,
                  std::function<void(Configuration&, const QString&)> set);
    // A text the module keeps: the box takes only what the field can hold (a refused key or
    // paste says why beside the box), shows the stored bytes through the current language's
    // table and stores what was typed in the field's form. fieldName: the field's caption now.
    void ModuleText(QLineEdit* edit, config::TextField field,
                    std::function<const std::string&(const Configuration&)> get,
                    std::function<void(Configuration&, std::string)> set,
                    std::function<QString()> fieldName);
    void CheckBox(QCheckBox* box, std::function<bool(const Configuration&)> get,
                  std::function<void(Configuration&, bool)> set);
    // The combo box's item index.
    void ComboBox(QComboBox* combo, std::function<int(const Configuration&)> get,
                  std::function<void(Configuration&, int)> set);
    void SpinBox(QSpinBox* spin, std::function<int(const Configuration&)> get,
                 std::function<void(Configuration&, int)> set);

    // Every bound control shows the configuration's value.
    void Load(const Configuration& cfg) const;
    std::size_t size() const { return loaders_.size(); }

  private:
    template <typename T>
    std::function<void(T)> Writer(std::function<void(Configuration&, T)> set);
    std::function<Configuration*()> target_;
    std::function<void()> changed_;
    std::vector<std::function<void(const Configuration&)>> loaders_;
};

}  // namespace krd5::app
