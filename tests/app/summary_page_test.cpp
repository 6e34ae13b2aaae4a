// The Summary page: the text laid out with its styles and tab stops, the wheel, the caret, the
// print jobs through the print prompt, and the rebuild when the step is chosen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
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
    // At least 200, 400 and 1400 divided by the dialog base unit.
    for (int i = 0; i < 3; ++i) EXPECT_GE(tabs[i].position, units[i] / unit - 0.001);
    // Laid out at those stops: the work mode's caption after one tab, a field's label after
    // two.
    QTextDocument* doc = box->document();
    auto xAfterTabs = [&](const QString& text, int tabsBefore) {
        const QTextBlock block = doc->find(text).block();
        return block.layout()->lineAt(0).cursorToX(tabsBefore);
    };
    EXPECT_NEAR(xAfterTabs(QStringLiteral("KRD Type"), 1), tabs[0].position, 1.0);
    EXPECT_NEAR(xAfterTabs(QStringLiteral("Show TCP statistics"), 2), tabs[1].position, 1.0);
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

// Every tab of every line, in English and in Lithuanian, lands on its own stop: no label is
// so long that its value is pushed into the next column ("Use password on USB connect",
// "Modem restart every (hour)", the users' numbers before their notifications).
TEST_F(SummaryPageTest, EveryValueStandsInItsColumnInBothLanguages) {
    FillUsers();
    h->cfg.control.SetUsbPassword(true);
    for (int language : {0, 1}) {
        Languages().SelectLanguageIndex(language);
        h->page->Rebuild();
        SummaryBox* box = h->page->RichEditSummary;
        const QList<qreal> stops = box->TabStops();
        ASSERT_EQ(stops.size(), 3);
        int tabsSeen = 0;
        for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next()) {
            const QString text = b.text();
            const QTextLine line = b.layout()->lineAt(0);
            int k = 0;
            for (qsizetype at = text.indexOf('\t'); at >= 0 && k < 3;
                 at = text.indexOf('\t', at + 1), ++k) {
                ++tabsSeen;
                EXPECT_NEAR(line.cursorToX(static_cast<int>(at + 1)), stops[k], 1.0)
                    << "language " << language << ", tab " << k + 1 << " of \""
                    << text.toStdString() << "\"";
            }
        }
        EXPECT_GT(tabsSeen, 50);
        EXPECT_TRUE(Plain().contains(language == 0 ? QStringLiteral("Use password on USB connect")
                                                   : QStringLiteral("USB")));
    }
    Languages().SelectLanguageIndex(0);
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
// (offering a PDF file) and, closed by the user, prints nothing. The file it offers is named
// after the whole job title: the dialog sees the title with ".pdf" on (it cuts a name at its
// last dot), and the job keeps its title.
TEST_F(SummaryPageTest, ThePrintDialogWithoutAPrinterOpensAndCancelsCleanly) {
    QtPrompts real([] { return nullptr; });
    QPrinter printer;
    printer.setDocName("KRD5 v.1.50m settings");
    QWidget* seen = nullptr;
    QString shownName, offeredFile;
    QTimer closer;
    int ticks = 0;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || ++ticks < 5) return;  // the dialog fills its fields once shown
        seen = modal;
        shownName = printer.docName();
        if (auto* file = modal->findChild<QLineEdit*>(QStringLiteral("filename")))
            offeredFile = file->text();
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    });
    closer.start(10);
    EXPECT_FALSE(real.PrintDialog(printer));
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(shownName, "KRD5 v.1.50m settings.pdf");
    EXPECT_EQ(printer.docName(), "KRD5 v.1.50m settings");
    // Only the X11 dialog proposes a name; elsewhere it shows the folder alone.
    if (offeredFile.endsWith(QLatin1String(".pdf"))) {
        EXPECT_TRUE(offeredFile.endsWith(QLatin1String("/KRD5 v.1.50m settings.pdf")))
            << offeredFile.toStdString();
    }
}

}  // namespace
}  // namespace krd5::app::testing
