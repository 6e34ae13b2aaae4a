// The Summary page: the text laid out with its styles and tab stops, the wheel, the caret, the
// print jobs through the print prompt, and the rebuild when the step is chosen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest/QTest>

#include "app/pages/summary_page.h"
#include "app/prompts.h"
#include "config/link_binding.h"
#include "lang/language.h"
#include "page_harness.h"
#include "scripted_prompts.h"

namespace krd5::app::testing {
namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "app_summary_page_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class SummaryPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        Languages().Clear();
        ASSERT_TRUE(
            LoadLanguageFile(std::string(KRD5_SOURCE_DATA_DIR) + "/comps.txt", Languages().kalbos)
                .ok);
        Languages().SelectLanguageIndex(0);
        h = std::make_unique<PageHarness<SummaryPage>>(WithPrompts(&prompts));
        h->ctx.phrases = config::PhrasesOf(Languages());
        config::ApplyConnectedModule(h->cfg, config::ModuleIdentity{"KRD5 v.1.50m", "7", 150, "m"});
        h->Show();
    }
    void TearDown() override {
        h.reset();
        Languages().Clear();
    }
    // A configuration long enough to scroll.
    void FillUsers() {
        for (int u = 0; u < config::kUserCount; ++u) {
            h->cfg.users[u].phone = "3706000000" + std::to_string(u);
            h->cfg.users[u].flags1 = 0xF7;
            h->cfg.users[u].flags2 = 0xBF;
        }
    }
    QString Plain() const { return h->page->RichEditSummary->toPlainText(); }
    // The format of the first character of the first block that contains text.
    QTextCharFormat FormatAt(const QString& text) const {
        QTextDocument* doc = h->page->RichEditSummary->document();
        QTextCursor c = doc->find(text);
        EXPECT_FALSE(c.isNull()) << text.toStdString();
        QTextCursor at(doc);
        at.setPosition(c.selectionStart() + 1);
        return at.charFormat();
    }

    ScriptedPrompts prompts;
    std::unique_ptr<PageHarness<SummaryPage>> h;
};

TEST_F(SummaryPageTest, TheCoreLinesWithTheirStylesAndTheCaretAtTheStart) {
    FillUsers();
    h->page->Rebuild();
    const std::u16string expected = config::SummaryText(config::BuildSummary(
        h->cfg, h->ctx, config::LanguageCaptions(Languages(), kCurrentLanguage)));
    EXPECT_EQ(Plain() + u'\n', QString::fromStdU16String(expected));
    EXPECT_TRUE(h->page->RichEditSummary->isReadOnly());

    EXPECT_TRUE(FormatAt(QStringLiteral("Users:")).fontUnderline());
    EXPECT_EQ(FormatAt(QStringLiteral("Users:")).foreground().color(), QColor(Qt::black));
    EXPECT_EQ(FormatAt(QStringLiteral("OC 1 - ")).foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(FormatAt(QStringLiteral("KRD Type")).fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatAt(QStringLiteral("37060000003")).fontWeight(), QFont::Bold);
    const QTextCharFormat value = FormatAt(QStringLiteral("Disarming SMS"));
    EXPECT_EQ(value.fontWeight(), QFont::Normal);
    EXPECT_FALSE(value.fontUnderline());

    // The caret goes back to the start at every rebuild.
    h->page->RichEditSummary->moveCursor(QTextCursor::End);
    h->page->Rebuild();
    EXPECT_EQ(h->page->RichEditSummary->textCursor().position(), 0);
    EXPECT_EQ(h->page->RichEditSummary->verticalScrollBar()->value(), 0);
}

TEST_F(SummaryPageTest, TabsKeptAtThreeStopsAndTheWheelScrollsOneLine) {
    FillUsers();
    h->page->Rebuild();
    SummaryBox* box = h->page->RichEditSummary;
    const int unit = box->fontMetrics().averageCharWidth();
    ASSERT_GT(unit, 0);
    const QList<QTextOption::Tab> tabs = box->document()->defaultTextOption().tabs();
    ASSERT_EQ(tabs.size(), 3);
    const double units[] = {200, 400, 1400};
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(tabs[i].position, units[i] / unit);
    // Laid out at those stops: the work mode's caption after one tab, a field's label after
    // two.
    QTextDocument* doc = box->document();
    auto xAfterTabs = [&](const QString& text, int tabsBefore) {
        const QTextBlock block = doc->find(text).block();
        return block.layout()->lineAt(0).cursorToX(tabsBefore);
    };
    EXPECT_NEAR(xAfterTabs(QStringLiteral("KRD Type"), 1), units[0] / unit, 1.0);
    EXPECT_NEAR(xAfterTabs(QStringLiteral("Show TCP statistics"), 2), units[1] / unit, 1.0);
    EXPECT_TRUE(Plain().contains(QStringLiteral("\n\t\tShow TCP statistics:\tNo")));

    QScrollBar* bar = box->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 3 * box->fontMetrics().lineSpacing());
    const QPoint centre = box->viewport()->rect().center();
    auto wheel = [&](int delta) {
        QWheelEvent e(centre, box->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box->viewport(), &e);
    };
    wheel(-120);
    EXPECT_EQ(bar->value(), box->fontMetrics().lineSpacing());
    wheel(-60);  // half a notch waits for the other half
    EXPECT_EQ(bar->value(), box->fontMetrics().lineSpacing());
    wheel(-60);
    EXPECT_EQ(bar->value(), 2 * box->fontMetrics().lineSpacing());
    wheel(240);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(SummaryPageTest, TwoCopiesAreTwoJobsWithTheSameTitle) {
    h->page->Rebuild();
    std::vector<QString> jobs;
    h->page->printJob = [&](QPrinter& p) {
        jobs.push_back(p.docName());
        EXPECT_EQ(p.copyCount(), 1);
    };
    prompts.printAnswers = {ScriptedPrompts::PrintAnswer{2, {}}};
    QTest::mouseClick(h->page->ButtonPrint, Qt::LeftButton);
    EXPECT_EQ(prompts.Count(ScriptedPrompts::Asked::Type::Print), 1);
    EXPECT_EQ(jobs, (std::vector<QString>{QStringLiteral("KRD5 v.1.50m settings"),
                                          QStringLiteral("KRD5 v.1.50m settings")}));

    // Cancelled: nothing is printed.
    jobs.clear();
    prompts.printAnswers = {std::nullopt};
    h->page->Print();
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(prompts.Count(ScriptedPrompts::Asked::Type::Print), 2);
}

TEST_F(SummaryPageTest, PrintToFileGivesOnePdf) {
    h->page->Rebuild();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("summary.pdf"));
    prompts.printAnswers = {ScriptedPrompts::PrintAnswer{1, file}};
    h->page->Print();
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF")) << bytes.left(16).toStdString();
    EXPECT_GT(bytes.size(), 1000);
}

// The program's own print prompt on a machine without an installed printer: Qt's dialog opens
// (offering a PDF file) and, closed by the user, prints nothing.
TEST_F(SummaryPageTest, ThePrintDialogWithoutAPrinterOpensAndCancelsCleanly) {
    QtPrompts real([] { return nullptr; });
    QWidget* seen = nullptr;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            seen = modal;
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        }
    });
    closer.start(10);
    QPrinter printer;
    EXPECT_FALSE(real.PrintDialog(printer));
    EXPECT_NE(seen, nullptr);
}

}  // namespace
}  // namespace krd5::app::testing
