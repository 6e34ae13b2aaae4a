// The Summary in the window: rebuilt when its step is chosen, not while the wizard is on it.

#include <QTextDocument>

#include "app/pages/summary_page.h"
#include "window_fixture.h"

namespace krd5::app::testing {
namespace {

using SummaryWindowTest = WindowTest;

TEST_F(SummaryWindowTest, ChoosingTheSummaryStepRebuildsItUnlessAlreadyThere) {
    StartAndRead();
    window->EnterWizard();
    SummaryPage& summary = window->page<SummaryPage>();
    EXPECT_TRUE(summary.RichEditSummary->document()->isEmpty());

    window->StepClick(kPagePhrases);
    window->StepClick(kPageSummary);
    EXPECT_EQ(window->CurrentWizardPage(), kPageSummary);
    const QString text = summary.RichEditSummary->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("\n\tKRD Type\t"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nE67\n"))) << text.toStdString();  // GSM heading
    EXPECT_EQ(summary.RichEditSummary->textCursor().position(), 0);

    // Chosen again while on it: left as it is.
    summary.RichEditSummary->clear();
    window->StepClick(kPageSummary);
    EXPECT_TRUE(summary.RichEditSummary->document()->isEmpty());
    window->StepClick(kPageUsers);
    window->StepClick(kPageSummary);
    EXPECT_EQ(summary.RichEditSummary->toPlainText(), text);
    EXPECT_EQ(summary.JobTitle(),
              QString::fromLatin1(window->Configuration().identity.typeText.c_str()) +
                  QStringLiteral(" settings"));
}

}  // namespace
}  // namespace krd5::app::testing
