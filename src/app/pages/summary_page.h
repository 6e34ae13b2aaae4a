#pragma once
// Wizard page "Summary": the whole configuration as one read-only formatted text that the
// installer checks before writing and prints for the customer. The text is built by the core
// (config/summary.h) from the configuration and the current language's captions; the page lays
// it out and prints it.

#include <QTextEdit>
#include <functional>

#include "app/pages/page.h"
#include "config/summary.h"

class QPrinter;
class QPushButton;

namespace krd5::app {

class Prompts;

// The summary's text box: tabs kept, three tab stops, the mouse wheel one line a notch.
class SummaryBox : public QTextEdit {
    Q_OBJECT
  public:
    explicit SummaryBox(QWidget* parent = nullptr);
    // The tab stops in pixels: 200, 400 and 1400 divided by the dialog base unit, taken as the
    // font's average character width, each moved on as far as the widest text before it needs
    // (the labels of every language), so that every value stands in its column.
    QList<qreal> TabStops() const { return stops_; }
    void FitTabStops(const std::vector<config::SummaryLine>& lines);
    void ApplyTabStops();

  protected:
    void wheelEvent(QWheelEvent* event) override;

  private:
    int wheelRest_ = 0;  // eighths of a degree not yet scrolled (high-resolution wheels)
    QList<qreal> stops_;
};

class SummaryPage : public Page {
    Q_OBJECT
  public:
    static constexpr PageSpec kSpec = {"WizardPageSummary", 69, 70, "Summary"};
    // The prompts give the print dialog.
    explicit SummaryPage(PageServices services = {}, QWidget* parent = nullptr);

    void Show(const Configuration& cfg, const PageOffers& offers) override;
    // Chosen by its step from another page: the summary is built again.
    void Entering() override { Rebuild(); }

    // Rebuild summary: the box cleared, the sections written, the caret back at the start.
    void Rebuild(const Configuration& cfg, const config::ConfigContext& ctx,
                 const config::CaptionLookup& captions);
    // The same for the attached configuration, the context last shown and the captions of the
    // current language.
    void Rebuild();
    // "Print": the print dialog, then one print job per copy, titled with the module type
    // text and " settings". Cancelling prints nothing.
    void Print();
    QString JobTitle() const;
    // One print job of the box on a printer the dialog set up; tests replace it to watch jobs.
    std::function<void(QPrinter&)> printJob;

    SummaryBox* RichEditSummary = nullptr;
    QPushButton* ButtonPrint = nullptr;

  private:
    const config::ConfigContext* context_ = nullptr;
};

}  // namespace krd5::app
