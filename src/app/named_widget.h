#pragma once
// A control made with its component name: the objectName by which the language file gives it
// its texts and the tests find it.

#include <QAnyStringView>
#include <QString>
#include <QWidget>
#include <utility>

namespace krd5::app {

// new W(args..., parent), named name.
template <class W, class... Args>
W* Named(QWidget* parent, QAnyStringView name, Args&&... args) {
    auto* w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(name);
    return w;
}

// The component name of copy i of a control repeated per input or output: the first keeps the
// name, the others add their number (name2, name3...).
inline QString CopyName(const char* name, int i) {
    return i == 0 ? QLatin1String(name) : QLatin1String(name) + QString::number(i + 1);
}

}  // namespace krd5::app
