#pragma once
// The status indicators the module's status blocks light: a lamp with its caption beside it and
// the GSM signal bar. The service page's live panel and the GSM modem page's mirror share them.

#include <QToolButton>

class QProgressBar;
class QWidget;

namespace krd5::app {

// A lamp with its caption beside it.
class StatusLamp : public QToolButton {
  public:
    StatusLamp(const char* name, const QString& caption, QWidget* parent);
    void SetOn(bool on);
    bool IsOn() const { return on_; }

  private:
    bool on_ = false;
};

// The "GSM signal" level bar (0..5), without text.
QProgressBar* NewSignalBar(const char* name, QWidget* parent);

}  // namespace krd5::app
