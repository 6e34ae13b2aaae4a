#pragma once
// The window's status bar: four panels (220, 230, 40 and 50 pixels wide; the first shows the
// module label, "No Module" until a language says otherwise) and a lamp that mirrors the
// module's monitoring state.

#include <QStatusBar>
#include <array>

class QLabel;

namespace krd5::app {

class StatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit StatusBar(QWidget* parent = nullptr);

    void ShowLamp(bool on);
    bool LampOn() const { return lampOn_; }

    std::array<QLabel*, 4> StatusPanels{};
    QLabel* StatusLed = nullptr;

  private:
    bool lampOn_ = false;
};

}  // namespace krd5::app
