/*
 * Drives the language editor's main window through its real widgets, key presses and mouse clicks,
 * against comps.txt files written into a temporary folder, and checks both what the window shows
 * and the bytes it writes back. EditorTest writes a file, builds an EditorWindow over it with
 * ScriptedPrompts in place of message boxes, shows and activates it, and calls Start. Settle then
 * runs the window's deferred work so each check sees a finished state. ScriptedPrompts records
 * every message and answers from a queue, so a test queues answers before the call that asks and
 * reads shown afterwards. Before each new file and at teardown, a file that differs from the bytes
 * the test wrote is parsed again with the configurator's reader, so every save in every test must
 * stay readable. Language and TwoLanguages build files whose row layout the constants below index.
 */
#include "langeditor/gui/editor_window.h"
#include "lang/language.h"
#include "lang/text_lines.h"
#include "langeditor/gui/editor_prompts.h"
#include "langeditor/gui/hint_dialog.h"
#include "langeditor/gui/new_language_dialog.h"
#include "langeditor/gui/rows_model.h"
#include "langeditor/gui/rows_tree.h"
#include "support/layout_check.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <memory>

namespace krd5::lexitor {
namespace {

// One QApplication serves the whole test program. It is created on first call and not deleted.
// argc and argv are static because QApplication keeps referring to them for its whole lifetime.
QApplication& App() {
    static int argc = 1;
    static char name[] = "langeditor_gui_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Replaces the window's message boxes. Each call is recorded, and the answer comes from a queue
// the test fills beforehand.
class ScriptedPrompts : public EditorPrompts {
  public:
    // One message as the window asked to show it, with the buttons it offered.
    struct Shown {
        MessageKind kind;
        QString text;
        QString details;
        QMessageBox::StandardButtons buttons;
    };
    std::vector<Shown> shown;
    // Answers are used front first, one per message.
    std::deque<QMessageBox::StandardButton> answers;

    QMessageBox::StandardButton Message(QWidget*, MessageKind kind, const QString& text,
                                        const QString& details,
                                        QMessageBox::StandardButtons buttons) override {
        shown.push_back({kind, text, details, buttons});
        // With no answer queued the message counts as accepted. A test expecting Yes, No or Cancel
        // must queue it first.
        if (answers.empty()) return QMessageBox::Ok;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// English and Lithuanian: a window with a caption, a label with a hint, a button, a combo box
// and a tab sheet, and 140 phrases of which 115 carries a hint in English.
QByteArray Language(const char* header, bool english, int phraseCount = 140) {
    // The header is the language line. Each following line starts with '=' for a form caption, '&'
    // for a control (name, class, text or list items, then hint) or '$' for a phrase.
    QByteArray out = header;
    out += english ? "=Form1\tKRD5 Loader\r\n" : "=Form1\tKRD5 programa\r\n";
    out += english ? "&Label1\tTTntLabel\tSend data to module\tWrites every setting\r\n"
                   : "&Label1\tTTntLabel\tSi\xF8sti duomenis\t\r\n";
    out += "&Button1\tTTntButton\tOK\t\r\n";
    out += english ? "&Combo1\tTComboBox\tOne\tTwo\t\r\n" : "&Combo1\tTComboBox\tVienas\tTwo\t\r\n";
    out += english ? "&Tab1\tTTntTabSheet\tLog\t\r\n" : "&Tab1\tTTntTabSheet\t\xDEurnalas\t\r\n";
    for (int n = 1; n <= phraseCount; ++n) {
        // In the second language only odd phrases are translated. Even ones keep "Phrase n" and so
        // count as untranslated; phrase 4, for example, stays "Phrase 4".
        QByteArray text = (english || n % 2 == 0 ? "Phrase " : "Fraz\xEB ") + QByteArray::number(n);
        // Only English phrase 115 carries a hint, written after a backslash inside the phrase
        // text.
        if (n == 115 && english) text += "\\Alarm hint";
        out += "$" + text + "\r\n";
    }
    return out;
}

// version is an optional leading line such as "@FileVersion\t3.00\r\n". The default puts nothing
// before the first language.
QByteArray TwoLanguages(const char* version = "") {
    return QByteArray(version) + Language("%English\t0\t0\r\n", true) +
           Language("%Lietuvi\xF8\t186\t2\r\n", false);
}

// Rows of both sides: caption, label, button, combo item One, combo item Two, tab, phrases.
constexpr int kCaptionRow = 0;
constexpr int kLabelRow = 1;
constexpr int kButtonRow = 2;
// Caption, label, button, two combo items and the tab give 6 rows before phrase 1.
constexpr int kFirstPhraseRow = 6;
// Phrase n sits at row kFirstPhraseRow + n - 1, so phrase 115 is row 120.
constexpr int kPhrase115Row = kFirstPhraseRow + 114;

// Each test gets its own temporary folder, prompts and window. The window is declared after
// prompts, so it is destroyed first while the prompts it uses still exist.
class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A QApplication must exist before any widget is made.
        App();
        ASSERT_TRUE(folder.isValid());
    }

    // Checks whatever the last test step left on disk.
    void TearDown() override { ExpectTheConfiguratorReadsWhatTheEditorWrote(); }

    QString Path() const { return folder.filePath(QStringLiteral("comps.txt")); }
    // The previous file is checked before it is overwritten. The new bytes are then recorded, so a
    // file the editor never touched is not parsed again.
    void WriteComps(const QByteArray& bytes) {
        ExpectTheConfiguratorReadsWhatTheEditorWrote();
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        givenFile_ = bytes;
    }
    // A file the editor wrote is one the configurator reads whole.
    void ExpectTheConfiguratorReadsWhatTheEditorWrote() const {
        // Nothing is checked when there is no file, or when it still holds exactly the bytes the
        // test wrote. Deliberately bad inputs therefore need not parse; only files the editor
        // rewrote must.
        if (!QFile::exists(Path()) || ReadComps() == givenFile_) return;
        TKalbos table;
        const QByteArray bytes = ReadComps();
        const auto r = krd5::ReadLanguageFile(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), table);
        EXPECT_TRUE(r.ok) << r.error;
    }
    QByteArray ReadComps() const {
        QFile f(Path());
        // Yields an empty array when the file cannot be opened.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void Open(const QByteArray& bytes) {
        WriteComps(bytes);
        OpenExisting();
    }
    void OpenExisting() {
        // A new window replaces any earlier one, which the unique_ptr destroys.
        window =
            std::make_unique<EditorWindow>(std::filesystem::path(Path().toStdString()), prompts);
        window->show();
        // The window is shown, exposed and active before Start, so later key clicks reach it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->Start();
        Settle();
    }
    // Runs what the window deferred, and deletes closed dialogs and editors.
    static void Settle() {
        // The first pass runs queued calls. Deferred deletions are then delivered explicitly,
        // since processEvents alone does not handle them. The last pass handles whatever those
        // deletions posted.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    template <typename T>
    T* Find(const char* name) const {
        // findChild searches all descendants. A missing widget is recorded as a test failure and
        // returns nullptr.
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    RowsTree* Tree(bool destination) const {
        return Find<RowsTree>(destination ? "DestinationTree" : "SourceTree");
    }
    RowsModel* Model(bool destination) const {
        // The cast relies on both trees holding a RowsModel.
        return static_cast<RowsModel*>(Tree(destination)->model());
    }
    std::vector<int> VisibleRows(bool destination) const {
        std::vector<int> rows;
        RowsTree* tree = Tree(destination);
        for (int i = 0; i < tree->model()->rowCount(); ++i)
            if (!tree->isRowHidden(i, {})) rows.push_back(i);
        return rows;
    }
    QVariant Background(int row) const {
        // The background role of the destination text column is invalid for an uncoloured row.
        // Tests below see yellow for untranslated rows and pink for edited ones.
        return Model(true)->index(row, kColumnText).data(Qt::BackgroundRole);
    }

    // Edits a destination row in place: Enter on the row, the new text, Enter.
    void EditRow(int row, const QString& text) {
        RowsTree* tree = Tree(true);
        tree->setFocus();
        // Enter on the current row opens its editor, and the second Enter commits. Settle lets the
        // window finish the commit before the caller checks it.
        tree->setCurrentIndex(tree->model()->index(row, kColumnText));
        QTest::keyClick(tree, Qt::Key_Return);
        // While it is open, the row editor is a child widget of the tree.
        auto* editor = tree->findChild<RowTextEditor*>();
        ASSERT_NE(editor, nullptr);
        editor->setPlainText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
    }

    // The folder and its files are removed when the fixture is destroyed.
    QTemporaryDir folder;
    ScriptedPrompts prompts;
    std::unique_ptr<EditorWindow> window;
    // The bytes the test last wrote, which the configurator check compares against.
    QByteArray givenFile_;
};

TEST_F(EditorTest, WindowLayoutTextsAndColours) {
    Open(TwoLanguages());
    EXPECT_EQ(window->windowTitle(), "Language editor v1.39");
    EXPECT_EQ(window->size(), QSize(879, 521));
    EXPECT_EQ(window->minimumSize(), QSize(879, 400));
    const struct {
        const char* name;
        const char* text;
    } labels[] = {{"SourceLabel", "Source language"},
                  {"DestinationLabel", "Destination language"},
                  {"SourceFilterLabel", "Filter:"},
                  {"DestinationFilterLabel", "Filter:"},
                  {"LegendLabel", "Edited and not saved phrases"}};
    for (const auto& l : labels) EXPECT_EQ(Find<QLabel>(l.name)->text(), l.text);
    EXPECT_EQ(Find<QPushButton>("NewButton")->text(), "New..");
    auto* save = Find<QPushButton>("SaveButton");
    EXPECT_EQ(save->text(), "&Save");
    EXPECT_TRUE(save->font().bold());
    auto* untranslated = Find<QCheckBox>("UntranslatedCheck");
    EXPECT_EQ(untranslated->text(), "Only show untranslated (same as English phrase)");
    EXPECT_TRUE(untranslated->styleSheet().contains("rgb(255, 255, 0)"));
    EXPECT_TRUE(Find<QLabel>("LegendLabel")->styleSheet().contains("rgb(255, 232, 250)"));
    EXPECT_FALSE(Find<QGroupBox>("CompsFor")->isVisible());

    for (bool destination : {false, true}) {
        RowsTree* tree = Tree(destination);
        const char* titles[] = {"Name", "Step", "Nutvalue"};
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(tree->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        // 30 and 25 pixels, or what the column titles need in the font shown.
        EXPECT_EQ(tree->columnWidth(kColumnName), std::max(30, tree->NameColumnWidth()));
        EXPECT_EQ(tree->columnWidth(kColumnStep), std::max(25, tree->StepColumnWidth()));
        // The text column takes the rest of the width, less 20 pixels.
        EXPECT_EQ(tree->columnWidth(kColumnText), tree->width() - tree->columnWidth(kColumnName) -
                                                      tree->columnWidth(kColumnStep) - 20);
        // A row is 36 pixels high, two text lines of 18.
        EXPECT_EQ(Model(destination)->index(3, 0).data(Qt::SizeHintRole).toSize().height(), 36);
    }
    // Only destination text can be edited; the source side is read-only.
    EXPECT_FALSE(Model(false)->flags(Model(false)->index(0, kColumnText)) & Qt::ItemIsEditable);

    auto* source = Find<QComboBox>("SourceLanguages");
    auto* destination = Find<QComboBox>("DestinationLanguages");
    ASSERT_EQ(source->count(), 2);
    // The second language's name is shown decoded to Unicode. The source defaults to the first
    // language and the destination to the second.
    EXPECT_EQ(source->itemText(1), QString::fromUtf8("Lietuvių"));
    EXPECT_EQ(source->currentIndex(), 0);
    EXPECT_EQ(destination->currentIndex(), 1);
}

TEST_F(EditorTest, RowsPairByNumberAndShowEachSidesLanguage) {
    Open(TwoLanguages());
    // Both sides have 146 rows, 6 control rows plus 140 phrases.
    EXPECT_EQ(Model(false)->rowCount(), kFirstPhraseRow + 140);
    EXPECT_EQ(Model(true)->rowCount(), kFirstPhraseRow + 140);
    EXPECT_EQ(Model(false)->Text(kLabelRow), "Send data to module");
    EXPECT_EQ(Model(true)->Text(kLabelRow), QString::fromUtf8("Siųsti duomenis"));
    EXPECT_EQ(Model(true)->Text(3), "Vienas");
    EXPECT_EQ(Model(true)->Text(5), QString::fromUtf8("Žurnalas"));
    // The name column of a phrase row shows the row index itself.
    EXPECT_EQ(Model(true)->index(7, kColumnName).data().toString(), "7");
    // The tooltip carries the row's full text.
    EXPECT_EQ(Model(false)->index(kLabelRow, kColumnText).data(Qt::ToolTipRole).toString(),
              "Send data to module");

    // Selecting a row selects its partner; scrolling one side scrolls the other.
    Tree(true)->setCurrentIndex(Model(true)->index(40, kColumnText));
    // The pairing works in both directions and keeps the same row index.
    EXPECT_EQ(Tree(false)->currentIndex().row(), 40);
    Tree(false)->setCurrentIndex(Model(false)->index(12, 0));
    EXPECT_EQ(Tree(true)->currentIndex().row(), 12);
    Tree(false)->verticalScrollBar()->setValue(300);
    // Scrolling is mirrored by value, so both sides must keep the same row heights.
    EXPECT_EQ(Tree(true)->verticalScrollBar()->value(), 300);

    // The source list shows another language in the same rows.
    Find<QComboBox>("SourceLanguages")->setCurrentIndex(1);
    // Changing the source language reloads the source side with the same row count.
    EXPECT_EQ(Model(false)->Text(kLabelRow), QString::fromUtf8("Siųsti duomenis"));
    EXPECT_EQ(Model(false)->rowCount(), kFirstPhraseRow + 140);
}

// Texts the destination holds empty at start (a phrase, the window caption, a list item) keep
// their rows: every later row still pairs with the source row that it translates.
TEST_F(EditorTest, EmptyTextsKeepTheirRowsSoEveryRowPairsWithItsSource) {
    // The second language has phrase 3, the caption and the first combo item emptied.
    QByteArray lt = Language("%Lietuvi\xF8\t186\t2\r\n", false);
    lt.replace("$Fraz\xEB 3\r\n", "$\r\n");
    lt.replace("=Form1\tKRD5 programa\r\n", "=Form1\t\r\n");
    lt.replace("&Combo1\tTComboBox\tVienas\tTwo\t\r\n", "&Combo1\tTComboBox\t\tTwo\t\r\n");
    Open(Language("%English\t0\t0\r\n", true) + lt);
    // Empty texts in a loaded file are accepted without a message.
    ASSERT_TRUE(prompts.shown.empty());
    const int all = kFirstPhraseRow + 140;
    ASSERT_EQ(Model(false)->rowCount(), all);
    ASSERT_EQ(Model(true)->rowCount(), all);
    const struct {
        int row;
        const char* source;
        const char* destination;
        bool untranslated;
    } pairs[] = {
        {kCaptionRow, "KRD5 Loader", "", false},
        {3, "One", "", false},
        {4, "Two", "Two", true},
        {kFirstPhraseRow + 2, "Phrase 3", "", false},
        {kFirstPhraseRow + 3, "Phrase 4", "Phrase 4", true},
        {kFirstPhraseRow + 4, "Phrase 5", "Frazė 5", false},
        {kFirstPhraseRow + 139, "Phrase 140", "Phrase 140", true},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.row);
        EXPECT_EQ(Model(false)->Text(p.row), QString::fromUtf8(p.source));
        EXPECT_EQ(Model(true)->Text(p.row), QString::fromUtf8(p.destination));
        // Only rows whose destination equals the source are coloured, such as "Two" and even
        // phrases. An empty destination is not untranslated.
        EXPECT_EQ(Background(p.row).isValid(), p.untranslated);
    }
    // The switch and the filters compare and show the right pairs.
    Find<QCheckBox>("UntranslatedCheck")->setChecked(true);
    // Untranslated rows are the button ("OK" on both sides), combo item Two and every even phrase.
    // Phrase n sits at row 5 + n, so phrase 2 is row 7.
    std::vector<int> expected = {kButtonRow, 4};
    for (int n = 2; n <= 140; n += 2) expected.push_back(kFirstPhraseRow + n - 1);
    EXPECT_EQ(VisibleRows(true), expected);
    EXPECT_EQ(VisibleRows(false), expected);
    // Typed after the switch, the filter takes over from it and matches regardless of case. Row
    // 130 shows although phrase 125 is translated.
    Find<QLineEdit>("DestinationFilter")->setText(QString::fromUtf8("FRAZĖ 125"));
    EXPECT_EQ(VisibleRows(false), std::vector<int>{kFirstPhraseRow + 124});
    EXPECT_EQ(Model(false)->Text(kFirstPhraseRow + 124), "Phrase 125");

    // The empty phrase is filled in its own row, and the file saves.
    EditRow(kFirstPhraseRow + 2, QString::fromUtf8("Frazė 3"));
    // The typed text is stored back as the language's single-byte text, at index 2 for phrase 3.
    EXPECT_EQ(window->Database().languages[1].phrases[2], "Fraz\xEB 3");
    EXPECT_TRUE(window->Save());
    // The filled phrase is saved in its own place, between phrase 2 and phrase 4.
    EXPECT_TRUE(ReadComps().contains("\r\n$Fraz\xEB 3\r\n$Phrase 4\r\n"));
}

// Emptying a phrase the way a translator does (its text selected, Delete, Enter) is refused at
// once: the configurator would refuse the whole file. Other texts may be emptied.
TEST_F(EditorTest, EmptyingAPhraseIsRefusedAndTheRowKeepsItsText) {
    Open(TwoLanguages());
    const int row = kFirstPhraseRow + 4;  // phrase 5
    RowsTree* tree = Tree(true);
    tree->setFocus();
    tree->setCurrentIndex(Model(true)->index(row, kColumnText));
    QTest::keyClick(tree, Qt::Key_Return);
    auto* editor = tree->findChild<RowTextEditor*>();
    ASSERT_NE(editor, nullptr);
    // Ctrl+A selects the whole text, then Delete empties it before Enter commits.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, MessageKind::Error);
    EXPECT_TRUE(prompts.shown[0].text.startsWith("A phrase cannot be empty"));
    // The details name the row, here 10.
    EXPECT_TRUE(prompts.shown[0].details.contains(QString::number(row)));
    EXPECT_EQ(Model(true)->Text(row), QString::fromUtf8("Frazė 5"));
    // A refused edit neither marks the database as changed nor records an edited row.
    EXPECT_FALSE(window->Database().Modified);
    EXPECT_TRUE(window->EditedRows().empty());

    // A caption and a list item may be empty: the configurator reads them.
    EditRow(kCaptionRow, "");
    EditRow(3, "");
    // Emptying a caption or a list item brings no further message.
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(window->EditedRows(), (std::vector<int>{kCaptionRow, 3}));
    EXPECT_TRUE(window->Save());
    EXPECT_TRUE(ReadComps().contains("=Form1\t\r\n"));
}

// A file that arrives with an empty phrase is never saved as it is: nothing is written, and the
// message names the row and the language, whose row is selected.
TEST_F(EditorTest, ASaveTheConfiguratorWouldRefuseWritesNothingAndNamesTheRow) {
    // The file arrives with phrase 7 of the second language empty.
    QByteArray lt = Language("%Lietuvi\xF8\t186\t2\r\n", false);
    lt.replace("$Fraz\xEB 7\r\n", "$\r\n");
    const QByteArray file = Language("%English\t0\t0\r\n", true) + lt;
    Open(file);
    const int row = kFirstPhraseRow + 6;
    // The caption edit gives the save something to write.
    EditRow(kCaptionRow, "Naujas");
    QTest::mouseClick(Find<QPushButton>("SaveButton"), Qt::LeftButton);
    Settle();
    ASSERT_EQ(prompts.shown.size(), 1u);
    const QString text = prompts.shown[0].text;
    EXPECT_TRUE(text.startsWith("The language file was not saved.")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Row %1 of \"Lietuvių\"").arg(row)))
        << text.toStdString();
    EXPECT_TRUE(text.contains("phrase 7")) << text.toStdString();
    // The details carry the configurator's own message for the rejected line.
    EXPECT_TRUE(prompts.shown[0].details.contains(" bloga eilute QTMcomps.txt"));
    // The file on disk is untouched.
    EXPECT_EQ(ReadComps(), file);
    EXPECT_TRUE(window->Database().Modified);
    EXPECT_EQ(window->EditedRows(), std::vector<int>{kCaptionRow});
    // The selection moves to the offending row, 12.
    EXPECT_EQ(Tree(true)->currentIndex().row(), row);

    // Closing with Yes refuses the same way and keeps the window open.
    prompts.answers = {QMessageBox::Yes};
    // The close question is message 2. Answering Yes attempts the save, which fails as message 3,
    // so close returns false.
    EXPECT_FALSE(window->close());
    ASSERT_EQ(prompts.shown.size(), 3u);
    EXPECT_TRUE(
        prompts.shown[2].text.contains(QString::fromUtf8("Row %1 of \"Lietuvių\"").arg(row)));
    EXPECT_EQ(ReadComps(), file);

    // Once the phrase is filled, the save passes with no new message.
    EditRow(row, QString::fromUtf8("Frazė 7"));
    EXPECT_TRUE(window->Save());
    EXPECT_EQ(prompts.shown.size(), 3u);
    EXPECT_TRUE(ReadComps().contains("\r\n$Fraz\xEB 7\r\n"));
}

TEST_F(EditorTest, FiltersUntranslatedSwitchAndTheirNonCombination) {
    Open(TwoLanguages());
    const int all = kFirstPhraseRow + 140;
    // A source filter in capitals finds the lower-case text inside a longer one.
    Find<QLineEdit>("SourceFilter")->setText("DATA TO");
    EXPECT_EQ(VisibleRows(false), std::vector<int>{kLabelRow});
    EXPECT_EQ(VisibleRows(true), std::vector<int>{kLabelRow});
    Find<QLineEdit>("SourceFilter")->setText("");
    EXPECT_EQ(VisibleRows(true).size(), static_cast<std::size_t>(all));

    // A destination filter hides the partner rows on the source side too; "ŽURNAL" matches only
    // the tab row, row 5.
    Find<QLineEdit>("DestinationFilter")->setText(QString::fromUtf8("ŽURNAL"));
    EXPECT_EQ(VisibleRows(false), std::vector<int>{5});

    // Only untranslated: rows whose text is still the English one; it replaces the filter.
    Find<QCheckBox>("UntranslatedCheck")->setChecked(true);
    // The same untranslated rows as when texts are emptied: the button, combo item Two and every
    // even phrase.
    std::vector<int> expected = {kButtonRow, 4};
    for (int n = 2; n <= 140; n += 2) expected.push_back(kFirstPhraseRow + n - 1);
    EXPECT_EQ(VisibleRows(true), expected);
    EXPECT_EQ(VisibleRows(false), expected);
    // Untranslated rows are yellow, the colour the checkbox style sheet uses.
    EXPECT_EQ(Background(kButtonRow).value<QColor>(), QColor(255, 255, 0));
    EXPECT_FALSE(Background(kLabelRow).isValid());

    Find<QCheckBox>("UntranslatedCheck")->setChecked(false);
    EXPECT_EQ(VisibleRows(true).size(), static_cast<std::size_t>(all));
}

TEST_F(EditorTest, EditingMarksTheRowAndSavingWritesTheLanguagesCodePage) {
    Open(TwoLanguages());
    const int row = kFirstPhraseRow + 4;  // phrase 5
    // Three letters that the Baltic code page holds.
    EditRow(row, QString::fromUtf8("ąčę"));
    EXPECT_EQ(Model(true)->Text(row), QString::fromUtf8("ąčę"));
    EXPECT_TRUE(window->Database().Modified);
    EXPECT_EQ(window->EditedRows(), std::vector<int>{row});
    // An edited row is pink, the colour of the legend label.
    EXPECT_EQ(Background(row).value<QColor>(), QColor(255, 232, 250));

    // An edit ending with the same text is no edit.
    EditRow(kLabelRow, QString::fromUtf8("Siųsti duomenis"));
    // The row list is unchanged, so the repeated text marked nothing.
    EXPECT_EQ(window->EditedRows(), std::vector<int>{row});

    // A letter the Baltic code page lacks is refused and said so.
    EditRow(kButtonRow, QString::fromUtf8("ОК"));
    // The error names the refused text, and the row keeps "OK".
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(prompts.shown[0].text.contains(QString::fromUtf8("ОК")));
    EXPECT_EQ(Model(true)->Text(kButtonRow), "OK");

    // Alt+S presses "&Save" (a pressed button clicks a moment later).
    QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier);
    // The save runs after a delay, so the test polls for up to 5000 ms.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->Database().Modified; }, 5000));
    EXPECT_FALSE(window->Database().Modified);
    EXPECT_TRUE(window->EditedRows().empty());
    EXPECT_FALSE(Background(row).isValid());
    const QByteArray saved = ReadComps();
    // The saved file starts with a version 2.00 line, although the file opened had none.
    EXPECT_TRUE(saved.startsWith("@FileVersion\t2.00\r\n"));
    // The edited letters are written as single bytes of the language's code page.
    EXPECT_TRUE(saved.contains("\r\n$\xE0\xE8\xE6\r\n"));
}

TEST_F(EditorTest, KeysOfTheDestinationList) {
    Open(TwoLanguages());
    RowsTree* tree = Tree(true);
    tree->setFocus();
    tree->setCurrentIndex(Model(true)->index(kCaptionRow, kColumnText));
    // F2 opens no editor; the tests open one only with Enter.
    QTest::keyClick(tree, Qt::Key_F2);
    EXPECT_EQ(tree->findChild<RowTextEditor*>(), nullptr);
    QTest::keyClick(tree, Qt::Key_F1);  // a caption has no hint
    EXPECT_EQ(window->findChild<HintDialog*>(), nullptr);

    // While a row is edited it grows with its text; the source row keeps the same height.
    Find<QComboBox>("SourceLanguages")->setCurrentIndex(0);
    const int row = kFirstPhraseRow;
    // Source phrase 1 is set to 404 characters so it wraps. It is changed through Database()
    // directly, so the Modified flag stays false.
    window->Database().languages[0].phrases[0] = std::string(400, 'w') + " end";
    tree->setCurrentIndex(Model(true)->index(row, kColumnText));
    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_NE(tree->findChild<RowTextEditor*>(), nullptr);
    const int height = Model(true)->index(row, 0).data(Qt::SizeHintRole).toSize().height();
    EXPECT_GT(height, 36);
    // The height grows in 18-pixel line steps from a one-line base of 18.
    EXPECT_EQ((height - 18) % 18, 0);
    // The source row takes the same height, so the two sides stay aligned.
    EXPECT_EQ(Model(false)->index(row, 0).data(Qt::SizeHintRole).toSize().height(), height);
    QTest::keyClick(tree->findChild<RowTextEditor*>(), Qt::Key_Escape);
    Settle();
    // Escape cancels the edit and the row returns to 36 pixels.
    EXPECT_EQ(Model(true)->index(row, 0).data(Qt::SizeHintRole).toSize().height(), 36);
    EXPECT_FALSE(window->Database().Modified);
}

TEST_F(EditorTest, CloseQuestionAnswers) {
    const struct {
        QMessageBox::StandardButton answer;
        bool closed;
        bool written;
    } cases[] = {{QMessageBox::Yes, true, true},
                 {QMessageBox::No, true, false},
                 {QMessageBox::Cancel, false, false}};
    // Each case opens a fresh window. Open first checks the file the previous case left.
    for (const auto& c : cases) {
        prompts.shown.clear();
        Open(TwoLanguages());
        EditRow(kCaptionRow, "Naujas");
        prompts.answers = {c.answer};
        EXPECT_EQ(window->close(), c.closed);
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].kind, MessageKind::Confirmation);
        EXPECT_EQ(prompts.shown[0].text,
                  "Language file has been changed. Do you wish to save changes?");
        EXPECT_EQ(prompts.shown[0].buttons,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Only Yes writes the edited caption.
        EXPECT_EQ(ReadComps().contains("Naujas"), c.written);
    }
    prompts.shown.clear();
    Open(TwoLanguages());
    // With no change, close succeeds at once.
    EXPECT_TRUE(window->close());  // nothing changed: no question
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(EditorTest, HintDialogForPhrasesAndControls) {
    // A version 3.00 file, the only version in which phrase hints are marked.
    Open(TwoLanguages("@FileVersion\t3.00\r\n"));
    // The destination row also shows "?", though only the English phrase carries the hint.
    EXPECT_EQ(Model(false)->index(kPhrase115Row, kColumnStep).data(kStepMarkRole).toInt(),
              static_cast<int>(StepMark::HintPresent));
    EXPECT_EQ(Model(true)->index(kPhrase115Row, kColumnStep).data().toString(), "?");

    RowsTree* tree = Tree(true);
    tree->setFocus();
    tree->setCurrentIndex(Model(true)->index(kPhrase115Row, kColumnText));
    QTest::keyClick(tree, Qt::Key_F1);
    auto* dialog = window->findChild<HintDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Hint");
    EXPECT_GE(dialog->minimumSize().width(), 284);
    EXPECT_GE(dialog->minimumSize().height(), 300);
    // While the dialog is open the window's central widget is disabled.
    EXPECT_FALSE(window->centralWidget()->isEnabled());
    auto* memo = dialog->findChild<HintMemo*>("DestinationMemo");
    EXPECT_EQ(memo->toPlainText(), "");
    EXPECT_EQ(dialog->findChild<QPlainTextEdit*>("SourceMemo")->toPlainText(), "Alarm hint");
    EXPECT_TRUE(dialog->findChild<QWidget*>("SourceArea")->isVisible());
    EXPECT_EQ(dialog->findChild<QLabel*>("DestinationAreaName")->text(),
              QString::fromUtf8("Lietuvių"));
    memo->setPlainText(QString::fromUtf8("Aliarmo paaiškinimas"));
    // Enter saves the hint and closes the dialog.
    QTest::keyClick(memo, Qt::Key_Return);  // Enter saves
    Settle();
    EXPECT_TRUE(window->centralWidget()->isEnabled());
    EXPECT_EQ(window->Database().languages[1].phrases[114],
              "Fraz\xEB 115\\Aliarmo paai\xF0kinimas");
    EXPECT_TRUE(window->Database().Modified);
    // A hint change sets Modified but marks no edited row.
    EXPECT_TRUE(window->EditedRows().empty());
    EXPECT_EQ(Model(true)->index(kPhrase115Row, kColumnStep).data(kStepMarkRole).toInt(),
              static_cast<int>(StepMark::HintPresent));

    // A control whose source hint is empty: no source area; Escape changes nothing.
    Find<QComboBox>("SourceLanguages")->setCurrentIndex(1);
    // With the second language as source, the button's source hint is empty.
    tree->setCurrentIndex(Model(true)->index(kButtonRow, kColumnText));
    QTest::keyClick(tree, Qt::Key_F1);
    dialog = window->findChild<HintDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->findChild<QWidget*>("SourceArea")->isVisible());
    memo = dialog->findChild<HintMemo*>("DestinationMemo");
    memo->setPlainText("not kept");
    QTest::keyClick(memo, Qt::Key_Escape);
    Settle();
    // Component 1 of the first form is the button, and Escape left its hint empty.
    EXPECT_EQ(window->Database().languages[1].forms[0].components[1].hint, "");
}

TEST_F(EditorTest, PhraseHintsAreMarkedOnlyInVersion3Files) {
    Open(TwoLanguages());
    // Without a version 3 line, a phrase hint gets no mark while a control hint still does.
    EXPECT_EQ(Model(false)->index(kPhrase115Row, kColumnStep).data().toString(), "");
    EXPECT_EQ(Model(false)->index(kLabelRow, kColumnStep).data(kStepMarkRole).toInt(),
              static_cast<int>(StepMark::HintPresent));
    // The hint editor still opens with F1.
    RowsTree* tree = Tree(true);
    tree->setFocus();
    tree->setCurrentIndex(Model(true)->index(kPhrase115Row, kColumnText));
    QTest::keyClick(tree, Qt::Key_F1);
    EXPECT_NE(window->findChild<HintDialog*>(), nullptr);
}

TEST_F(EditorTest, NewLanguageDialog) {
    Open(TwoLanguages());
    QTest::mouseClick(Find<QPushButton>("NewButton"), Qt::LeftButton);
    auto* dialog = window->findChild<NewLanguageDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "New language section");
    EXPECT_FALSE(window->centralWidget()->isEnabled());
    auto* name = dialog->findChild<QLineEdit*>("LanguageName");
    auto* charsets = dialog->findChild<QComboBox*>("CharsetList");
    EXPECT_EQ(name->text(), "");
    // No charset is selected at first, so the placeholder shows.
    EXPECT_EQ(charsets->currentIndex(), -1);
    EXPECT_EQ(charsets->placeholderText(), "Select CharSet");
    EXPECT_EQ(charsets->count(), 8);
    EXPECT_EQ(charsets->itemText(4), "(0)Ansi");
    EXPECT_FALSE(dialog->findChild<QComboBox*>("CodepageList")->isVisible());
    auto* ok = dialog->findChild<QPushButton*>("OkButton");
    EXPECT_EQ(ok->text(), "&OK");

    const struct {
        const char* name;
        int charset;
        const char* error;
    } refused[] = {{"", 2, "Enter language name"},
                   {"English", 2, "Language already exsists"},
                   {"Latvian", -1, "Select CharSet"}};
    for (const auto& r : refused) {
        prompts.shown.clear();
        name->setText(r.name);
        charsets->setCurrentIndex(r.charset);
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, r.error);
        EXPECT_EQ(prompts.shown[0].buttons, QMessageBox::Ok);
        // After a refusal the dialog stays open for another try.
        EXPECT_TRUE(dialog->isVisible());
    }

    // The duplicate check compares names case-sensitively, so "english" is accepted.
    name->setText("english");  // differs only in case
    charsets->setCurrentIndex(4);
    QTest::mouseClick(ok, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(window->centralWidget()->isEnabled());
    ASSERT_EQ(window->Database().languages.size(), 3u);
    // Charset item 4 gives the new language table 1.
    EXPECT_EQ(window->Database().languages[2].table, 1);
    EXPECT_TRUE(window->Database().Modified);
    auto* destination = Find<QComboBox>("DestinationLanguages");
    EXPECT_EQ(destination->count(), 3);
    // The new language becomes the destination, while the source stays on the first language.
    EXPECT_EQ(destination->currentIndex(), 2);
    EXPECT_EQ(Find<QComboBox>("SourceLanguages")->currentIndex(), 0);
    EXPECT_EQ(Model(true)->Language(), 2);
    // The new language starts with the first language's texts.
    EXPECT_EQ(Model(true)->Text(kLabelRow), "Send data to module");
}

TEST_F(EditorTest, MissingOrBadFileLeavesTheWindowEmpty) {
    const struct {
        const char* name;
        QByteArray file;
        bool write;
        const char* error;
    } cases[] = {
        {"missing", {}, false, "Not found comps.txt"},
        {"bad line", "%English\t0\t0\r\n$one\r\n&x\r\n", true, "comps.txt: error in line 3"},
        {"version 4", "@FileVersion\t4.00\r\n%English\t0\t0\r\n", true,
         "comps.txt: error in line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.shown.clear();
        // Each case starts without a file, and the missing case writes none.
        QFile::remove(Path());
        if (c.write) WriteComps(c.file);
        OpenExisting();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].kind, MessageKind::Error);
        EXPECT_EQ(prompts.shown[0].text, c.error);
        // A failed load leaves an empty model and disables Save and New.
        EXPECT_EQ(Model(true)->rowCount(), 0);
        EXPECT_FALSE(Find<QPushButton>("SaveButton")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>("NewButton")->isEnabled());
        // close asks nothing, since nothing could have changed.
        EXPECT_TRUE(window->close());
        EXPECT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(QFile::exists(Path()), c.write);
        if (c.write) {
            // A bad file is not rewritten.
            EXPECT_EQ(ReadComps(), c.file);  // left as it was
        }
    }
}

// A later language longer than the first is a valid file: it opens, every language can be the
// destination, "New.." works, and the file saves. Rows only the longer language has show empty
// and cannot be typed into in a language without them.
TEST_F(EditorTest, LaterLanguagesLongerThanTheFirstOpenEditAndSave) {
    // The second language has 150 phrases and an extra control inserted after the tab.
    QByteArray lt = Language("%Lietuvi\xF8\t186\t2\r\n", false, 150);
    lt.replace(
        "&Tab1\tTTntTabSheet\t\xDEurnalas\t\r\n",
        "&Tab1\tTTntTabSheet\t\xDEurnalas\t\r\n&Extra\tTTntButton\tPapildomas\tPatarimas\r\n");
    Open(Language("%English\t0\t0\r\n", true) + lt);
    const int control = kFirstPhraseRow;  // the extra control, Lithuanian only
    const int firstPhrase = kFirstPhraseRow + 1;
    // With the extra control at row 6, phrase n sits at row 6 + n, so phrase 145 is row 151.
    const int extra = firstPhrase + 144;  // phrase 145, Lithuanian only
    // Both sides have as many rows as the longer language, 157.
    ASSERT_EQ(Model(true)->rowCount(), firstPhrase + 150);
    EXPECT_EQ(Model(true)->Text(extra), QString::fromUtf8("Frazė 145"));
    // The source language lacks phrase 145, so its row shows empty.
    EXPECT_EQ(Model(false)->Text(extra), "");
    EXPECT_EQ(Model(false)->Text(firstPhrase), "Phrase 1");
    EXPECT_TRUE(Model(true)->flags(Model(true)->index(extra, kColumnText)) & Qt::ItemIsEditable);
    // Its hint opens beside a source language that lacks the control, without the source area.
    RowsTree* tree = Tree(true);
    tree->setFocus();
    tree->setCurrentIndex(Model(true)->index(control, kColumnText));
    QTest::keyClick(tree, Qt::Key_F1);
    auto* hint = window->findChild<HintDialog*>();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->findChild<HintMemo*>("DestinationMemo")->toPlainText(), "Patarimas");
    EXPECT_FALSE(hint->findChild<QWidget*>("SourceArea")->isVisible());
    QTest::keyClick(hint->findChild<HintMemo*>("DestinationMemo"), Qt::Key_Escape);
    Settle();

    // Switching the destination to English keeps the window open.
    Find<QComboBox>("DestinationLanguages")->setCurrentIndex(0);
    Settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Model(true)->Text(extra), "");
    // English lacks phrase 145, so its row cannot be edited.
    EXPECT_FALSE(Model(true)->flags(Model(true)->index(extra, kColumnText)) & Qt::ItemIsEditable);
    EditRow(kCaptionRow, "KRD5 Loader 2");
    EXPECT_EQ(window->Database().languages[0].forms[0].caption, "KRD5 Loader 2");

    QTest::mouseClick(Find<QPushButton>("NewButton"), Qt::LeftButton);
    auto* dialog = window->findChild<NewLanguageDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("LanguageName")->setText("Latviski");
    // Charset item 2 gives the new language a code page that holds the letter typed below.
    dialog->findChild<QComboBox*>("CharsetList")->setCurrentIndex(2);
    QTest::mouseClick(dialog->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Model(true)->Language(), 2);
    // The new language copies English, including the caption edited just before.
    EXPECT_EQ(Model(true)->Text(kCaptionRow), "KRD5 Loader 2");
    EditRow(firstPhrase, "Frāze 1");
    // No message means the letter fits the new language's code page.
    EXPECT_TRUE(prompts.shown.empty()) << prompts.shown[0].text.toStdString();

    EXPECT_TRUE(window->Save());
    LanguageDatabase saved;
    ASSERT_TRUE(saved.ReadLanguageFile(Path().toStdString()).ok);
    ASSERT_EQ(saved.languages.size(), 3u);
    // Each language keeps its own length: 150 for the second, and 140 for the new one copied from
    // English.
    EXPECT_EQ(saved.languages[1].phrases.size(), 150u);
    EXPECT_EQ(saved.languages[2].phrases.size(), 140u);
    EXPECT_EQ(saved.languages[2].phrases[0], "Fr\xE2ze 1");
}

// The shipped language file (more than a thousand rows) in the window and both dialogs, with
// the last rows in view: every text readable, every row number whole.
TEST_F(EditorTest, WindowAndDialogsAreReadableWithTheShippedFile) {
    QFile shipped(QStringLiteral(KRD5_SOURCE_DATA_DIR "/comps.txt"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    Open(shipped.readAll());
    ASSERT_GT(Model(true)->rowCount(), 1000);
    for (bool destination : {false, true}) {
        RowsTree* tree = Tree(destination);
        tree->scrollToBottom();
        // The row number 1024 whole in its column.
        const QString largest = QString::number(Model(destination)->rowCount() - 1);
        EXPECT_GE(tree->columnWidth(kColumnName),
                  tree->fontMetrics().horizontalAdvance(largest) + 6);
    }
    Settle();
    // LayoutProblems lists the problems it finds, so an empty joined string means none.
    EXPECT_EQ(krd5::testing::LayoutProblems(QStringLiteral("Lexitor"), window.get())
                  .join('\n')
                  .toStdString(),
              "");

    QTest::mouseClick(Find<QPushButton>("NewButton"), Qt::LeftButton);
    auto* added = window->findChild<NewLanguageDialog*>();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(krd5::testing::LayoutProblems(QStringLiteral("New language section"), added)
                  .join('\n')
                  .toStdString(),
              "");
    // reject closes the dialog without adding a language.
    added->reject();
    Settle();

    // The hint dialog of a phrase with a hint in both languages (source area shown).
    RowsTree* tree = Tree(true);
    int row = -1;
    // Takes the first row whose source has a hint mark; the loop stops once a row is found.
    for (int r = 0; r < Model(true)->rowCount() && row < 0; ++r)
        if (Model(false)->index(r, kColumnStep).data(kStepMarkRole).toInt() ==
            static_cast<int>(StepMark::HintPresent))
            row = r;
    ASSERT_GE(row, 0);
    tree->setFocus();
    tree->setCurrentIndex(Model(true)->index(row, kColumnText));
    QTest::keyClick(tree, Qt::Key_F1);
    auto* hint = window->findChild<HintDialog*>();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(krd5::testing::LayoutProblems(QStringLiteral("Hint"), hint).join('\n').toStdString(),
              "");
    hint->reject();
}

// A text from a file (a row's text, a file name) is shown as it stands, never as rich text.
TEST(EditorPromptsTest, MessageBoxTextsArePlain) {
    // A QMessageBox needs the QApplication.
    App();
    QMessageBox box;
    ComposeMessage(box, MessageKind::Error, QStringLiteral("<b>bold</b>"),
                   QStringLiteral("<img src=\"/etc/passwd\">"), QMessageBox::Ok);
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    EXPECT_EQ(box.text(), QStringLiteral("<b>bold</b>\n\n<img src=\"/etc/passwd\">"));
    // Any label showing the markup must itself use plain text.
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text().contains(QLatin1String("<b>"))) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace krd5::lexitor
