#pragma once
// UTF-16 texts of the core and QString of the windows.

#include <QString>
#include <string>
#include <string_view>

namespace krd5::lexitor {

inline QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16(const QString& text) {
    return text.toStdU16String();
}

// A UTF-8 text of the core (error texts) for a window.
inline QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace krd5::lexitor
