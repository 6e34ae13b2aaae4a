#pragma once
// Hints (tool tips) of the configurator: shown at once, hidden after 30 seconds, at most 500
// pixels wide (longer hints are wrapped at word boundaries).

#include <QFontMetrics>
#include <QProxyStyle>
#include <QString>

class QApplication;

namespace krd5::app {

inline constexpr int kHintDurationMs = 30000;
inline constexpr int kHintMaxWidth = 500;

// The text broken into lines no wider than maxWidth pixels (a word longer than that keeps its
// own line); existing line breaks stay.
QString WrapHint(const QString& text, const QFontMetrics& metrics, int maxWidth = kHintMaxWidth);

// The application's style with no pause before a hint shows.
class HintStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// Installs the style and a filter that shows every hint wrapped and for 30 seconds.
void InstallHints(QApplication& application);

}  // namespace krd5::app
