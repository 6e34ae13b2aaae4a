#pragma once
// The h:m:s pickers of the pages hold a count of seconds.

#include <QSignalBlocker>
#include <QTime>
#include <QTimeEdit>
#include <cstdint>

namespace krd5::app {

inline QTime TimeOfSeconds(int seconds) {
    return QTime(0, 0).addSecs(seconds);
}

inline int SecondsOfTime(const QTime& t) {
    return QTime(0, 0).secsTo(t);
}

// The picker's seconds after the setting's rule; when the rule changed them the picker shows the
// corrected time, without another change signal.
template <typename Rule>
std::uint16_t CorrectedPickerSeconds(QTimeEdit* picker, Rule correct) {
    const int seconds = SecondsOfTime(picker->time());
    const std::uint16_t stored = correct(seconds);
    if (stored != seconds) {
        const QSignalBlocker block(picker);
        picker->setTime(TimeOfSeconds(stored));
    }
    return stored;
}

}  // namespace krd5::app
