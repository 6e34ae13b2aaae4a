/*
 * Shows the configuration summary as read-only formatted text and prints it. Rebuild asks
 * BuildSummary for styled lines, widens the box's tab stops to fit their tab-separated columns,
 * then writes each line as one paragraph carrying those stops, with each run formatted by its
 * style. SummaryBox scrolls whole lines per wheel notch and keeps the remainder of partial notches
 * between events. Print asks Prompts for a printer and sends one job per copy, handing each to
 * printJob when that is set.
 */
#include "app/pages/summary_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "app/prompts.h"
#include "lang/language.h"

namespace krd5::app {

namespace {

// Base tab stops, divided by the average character width in FitTabStops; measured columns can only
// push them further right.
constexpr int kTabStopUnits[] = {200, 400, 1400};
constexpr int kWheelNotch = 120;  // eighths of a degree

// Every style starts from black, normal weight and no underline, so no run keeps another style's
// format; Label is bold, Heading underlined, Title blue.
QTextCharFormat FormatOf(config::SummaryStyle style) {
    QTextCharFormat f;
    f.setForeground(Qt::black);
    f.setFontWeight(QFont::Normal);
    f.setFontUnderline(false);
    switch (style) {
        case config::SummaryStyle::Value:
            break;
        case config::SummaryStyle::Label:
            f.setFontWeight(QFont::Bold);
            break;
        case config::SummaryStyle::Heading:
            f.setFontUnderline(true);
            break;
        case config::SummaryStyle::Title:
            f.setForeground(QColor(0, 0, 255));
            break;
    }
    return f;
}

}  // namespace

SummaryBox::SummaryBox(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    // Read only, yet the caret can be moved and the text selected and copied.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QTextEdit::NoWrap);
    setAcceptRichText(false);
    // With no lines, the stops stay at their base positions.
    FitTabStops({});
    ApplyTabStops();
}

void SummaryBox::FitTabStops(const std::vector<config::SummaryLine>& lines) {
    // At least 1, so the division by unit below never divides by zero.
    const int unit = std::max(1, fontMetrics().averageCharWidth());
    stops_.clear();
    for (int u : kTabStopUnits) stops_ << static_cast<qreal>(u) / unit;
    // The widest text of each column: the text before a line's k-th tab starts at stop k - 1
    // (at the margin for k = 0); what follows the last tab of a line runs freely.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetricsF plain(font()), strong(bold);
    std::vector<qreal> widest(stops_.size(), 0);
    for (const config::SummaryLine& line : lines) {
        std::size_t column = 0;
        qreal width = 0;
        for (const config::SummaryRun& run : line.runs) {
            // Label runs are drawn bold, so they are measured with bold metrics.
            const QFontMetricsF& fm = run.style == config::SummaryStyle::Label ? strong : plain;
            const QString text = QString::fromStdU16String(run.text);
            qsizetype from = 0;
            // Each tab closes a column: the width since the previous tab, summed across runs, is
            // compared with that column's widest so far.
            for (qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0;
                 from = tab + 1, tab = text.indexOf(QLatin1Char('\t'), from)) {
                width += fm.horizontalAdvance(text.mid(from, tab - from));
                // Columns beyond the last stop are counted but not stored.
                if (column < widest.size()) widest[column] = std::max(widest[column], width);
                ++column;
                width = 0;
            }
            width += fm.horizontalAdvance(text.mid(from));
        }
    }
    // Each stop lies at least two average character widths past its column's widest text: with
    // unit 8 the gap is 16, and widest[0] = 100 makes stop 0 max(base, 0 + 100 + 16) = 116.
    const qreal gap = 2.0 * unit;
    for (qsizetype k = 0; k < stops_.size(); ++k) {
        const qreal start = k == 0 ? 0 : stops_[k - 1];
        const std::size_t i = static_cast<std::size_t>(k);
        // A column with no measured text still keeps its stop from lying left of the one before
        // it.
        if (widest[i] > 0)
            stops_[k] = std::max(stops_[k], start + widest[i] + gap);
        else if (k > 0)
            stops_[k] = std::max(stops_[k], stops_[k - 1]);
    }
}

void SummaryBox::ApplyTabStops() {
    QTextOption option = document()->defaultTextOption();
    QList<QTextOption::Tab> tabs;
    // Left-aligned stops at the computed positions become the document's default text option.
    for (qreal stop : TabStops()) tabs << QTextOption::Tab(stop, QTextOption::LeftTab);
    option.setTabs(tabs);
    document()->setDefaultTextOption(option);
}

void SummaryBox::wheelEvent(QWheelEvent* event) {
    // Partial notches accumulate: two deltas of 60 give no scroll, then one notch; integer
    // division keeps the sign, so a downward remainder stays negative.
    wheelRest_ += event->angleDelta().y();
    const int notches = wheelRest_ / kWheelNotch;
    wheelRest_ -= notches * kWheelNotch;
    QScrollBar* bar = verticalScrollBar();
    // Each notch moves one line spacing, and a positive delta scrolls up.
    bar->setValue(bar->value() - notches * fontMetrics().lineSpacing());
    event->accept();
}

SummaryPage::SummaryPage(PageServices pageServices, QWidget* parent)
    : Page(kSpec, std::move(pageServices), parent) {
    RichEditSummary = new SummaryBox(body());
    RichEditSummary->setObjectName(QStringLiteral("RichEditSummary"));
    bodyLayout()->addWidget(RichEditSummary, 1);
    auto* row = new QHBoxLayout;
    ButtonPrint = new QPushButton(QStringLiteral("Print"), body());
    ButtonPrint->setObjectName(QStringLiteral("ButtonPrint"));
    row->addWidget(ButtonPrint);
    row->addStretch(1);
    bodyLayout()->addLayout(row);
    connect(ButtonPrint, &QPushButton::clicked, this, &SummaryPage::Print);
    // An option without a control of its own on any page carries its caption for the summary
    // in a hidden control, which the language file translates like every other.
    for (const config::SummaryCaption& c : {config::summary_captions::kLimitedTroubleSms}) {
        auto* carrier = new QCheckBox(QString::fromLatin1(c.english), body());
        carrier->setObjectName(QLatin1String(c.control));
        carrier->hide();
    }
}

void SummaryPage::Show(const Configuration& cfg, const PageOffers& offers) {
    Page::Show(cfg, offers);
    // The context is replaced on every Show, also by a null one.
    context_ = offers.context;
}

void SummaryPage::Rebuild(const Configuration& cfg, const config::ConfigContext& ctx,
                          const config::CaptionLookup& captions) {
    const std::vector<config::SummaryLine> lines = config::BuildSummary(cfg, ctx, captions);
    // The stops are fitted and applied before any text goes in; each paragraph also carries them
    // in its block format.
    RichEditSummary->clear();
    RichEditSummary->FitTabStops(lines);
    RichEditSummary->ApplyTabStops();
    // The layout takes the tab stops from each paragraph's format.
    QTextBlockFormat paragraph;
    QList<QTextOption::Tab> tabs;
    for (qreal stop : RichEditSummary->TabStops())
        tabs << QTextOption::Tab(stop, QTextOption::LeftTab);
    paragraph.setTabPositions(tabs);
    QTextCursor cursor(RichEditSummary->document());
    // Groups the inserts into one edit.
    cursor.beginEditBlock();
    cursor.setBlockFormat(paragraph);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The first line goes into the document's existing block; each further line starts a new
        // paragraph with the same stops.
        if (i > 0) cursor.insertBlock(paragraph);
        for (const config::SummaryRun& run : lines[i].runs)
            cursor.insertText(QString::fromStdU16String(run.text), FormatOf(run.style));
    }
    cursor.endEditBlock();
    // Each rebuild shows the top of the summary.
    RichEditSummary->moveCursor(QTextCursor::Start);
    RichEditSummary->ensureCursorVisible();
}

void SummaryPage::Rebuild() {
    // Without a context from Show, a default-constructed one is used.
    const config::ConfigContext none;
    const Configuration* cfg = configuration();
    // With no configuration the box keeps its previous text.
    if (!cfg) return;
    Rebuild(*cfg, context_ ? *context_ : none,
            config::LanguageCaptions(Languages(), kCurrentLanguage));
}

QString SummaryPage::JobTitle() const {
    const Configuration* cfg = configuration();
    // Without a configuration the title is just " settings".
    const QString type = cfg ? QString::fromLatin1(cfg->identity.typeText.c_str()) : QString();
    return type + QStringLiteral(" settings");
}

void SummaryPage::Print() {
    Prompts* prompts = services().prompts;
    // Without a prompts service nothing is printed.
    if (!prompts) return;
    QPrinter printer(QPrinter::HighResolution);
    const QString title = JobTitle();
    printer.setDocName(title);
    // A cancelled dialog prints nothing.
    if (!prompts->PrintDialog(printer)) return;
    // One job per copy, so that every printer gives the copies, collated or not.
    const int copies = std::max(1, printer.copyCount());
    printer.setCopyCount(1);
    // A file holds one copy: further jobs would only write the same file again.
    const int jobs = printer.outputFileName().isEmpty() ? copies : 1;
    // Example: 3 copies to a printer make three one-copy jobs; to a file they make one job.
    for (int i = 0; i < jobs; ++i) {
        printer.setDocName(title);
        // When printJob is set it prints each job in place of the box; the document name is set
        // again before every job.
        if (printJob)
            printJob(printer);
        else
            RichEditSummary->print(&printer);
    }
}

}  // namespace krd5::app
