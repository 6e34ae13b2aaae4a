#pragma once
// One page of the configuration wizard: a 40-pixel header with the page title (the subtitle is
// kept but not shown, the step buttons being the only navigation) and the page's body.

#include <QWidget>

class QLabel;

namespace krd5::app {

class WizardPage : public QWidget {
    Q_OBJECT
  public:
    WizardPage(const QString& name, int titlePhrase, int subtitlePhrase, QWidget* parent);

    int titlePhrase() const { return titlePhrase_; }
    int subtitlePhrase() const { return subtitlePhrase_; }
    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }
    QWidget* header() const { return header_; }
    // Where the page's own controls go.
    QWidget* body() const { return body_; }

  private:
    int titlePhrase_;
    int subtitlePhrase_;
    QWidget* header_;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* body_;
};

}  // namespace krd5::app
