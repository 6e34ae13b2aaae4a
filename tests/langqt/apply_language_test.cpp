/*
 * Tests that apply a loaded language to live Qt widgets. ReadLanguageFile fills
 * LanguageTable::kalbos. ApplyLanguageToWindows then matches the file's windows and components to
 * the given windows by object name, setting texts, tooltips, status tips and items according to
 * the class written in the file. TestWindow builds one window whose object names mirror kFile's
 * entries. Other tests cover message dialogs whose title and buttons come from phrases through a
 * replaceable MessagePresenter, the RadioGroup widget, and the voice phrase menu read from text
 * files. Every widget needs the single QApplication that App creates.
 */
#include "langqt/apply_language.h"
#include "langqt/message_dialog.h"
#include "langqt/qt_text.h"
#include "langqt/radio_group.h"
#include "langqt/voice_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <memory>

namespace krd5 {
namespace {

// The QApplication is created once, on first call, as a function static. argc and argv are static
// too, because QApplication keeps a reference to argc for its whole life.
QApplication& App() {
    static int argc = 1;
    static char name[] = "langqt_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Two languages for one small window. The Lithuanian texts are Windows-1257 bytes.
const char* const kFile =
    "%English\t0\t0\r\n"
    "=TestForm\tTest window\r\n"
    "&label1\tTLabel\tHello\tA label\r\n"
    "&Button1\tTTntButton\tStart\tStarts it\r\n"
    "&CheckBox1\tttntcheckbox\tRemember\t\r\n"
    "&GroupBox1\tTGroupBox\tOptions\tSome options\r\n"
    "&ComboBox1\tTComboBox\tOne\tTwo\tThree\tFour\t\r\n"
    "&ComboBox2\tTFlatComboBox\tA\t\tB\t\r\n"
    "&RadioGroup1\tTRadioGroup\tMode\tFast\tSlow\t\r\n"
    "&TabSheet1\tTTabSheet\tGeneral\tGeneral settings\r\n"
    "&MenuItem1\tTMenuItem\t&File\tFile commands\r\n"
    "&Edit1\tTLabeledEdit\tName:\tType a name\r\n"
    "&Label2\ttlabel\tNot applied\t\r\n"
    "&Label3\tTUnknownThing\tNot applied\t\r\n"
    "&Missing1\tTLabel\tNobody\t\r\n"
    "=OtherForm\tNot open\r\n"
    "$Error\r\n"
    "%Lietuvi\xF8\t186\t2\r\n"
    "=TestForm\tBandomasis langas\r\n"
    "&label1\tTLabel\tLabas \xE0\xE8\xE6\xEB\xE1\xF0\xF8\xFB\xFE\tEtiket\xEB\r\n"
    "&Button1\tTTntButton\tPrad\xEBti\tPradeda\r\n"
    "&CheckBox1\tttntcheckbox\tPrisiminti\t\r\n"
    "&GroupBox1\tTGroupBox\tParinktys\tKelios parinktys\r\n"
    "&ComboBox1\tTComboBox\tVienas\tDu\t\r\n"
    "&ComboBox2\tTFlatComboBox\t\xC1\t\r\n"
    "&RadioGroup1\tTRadioGroup\tRe\xFEimas\t\r\n"
    "&TabSheet1\tTTabSheet\tBendri\tBendri nustatymai\r\n"
    "&MenuItem1\tTMenuItem\t&Failas\tFailo komandos\r\n"
    "&Edit1\tTLabeledEdit\tVardas:\t\xC1veskite vard\xE0\r\n"
    "&Label2\ttlabel\tNot applied\t\r\n"
    "&Label3\tTUnknownThing\tNot applied\t\r\n"
    "&Missing1\tTLabel\tNobody\t\r\n"
    "=OtherForm\tNot open\r\n"
    "$Klaida\r\n";

// The object names follow kFile, though the case sometimes differs ("Label1" against the file's
// "label1"). This exercises case-insensitive lookup. Edit1Label is the buddy of Edit1: the
// TLabeledEdit caption lands on the label and its hint on the line edit's tooltip. Label2 and
// Label3 get designed texts so a test can see that no text was applied. No widget exists for
// Missing1 and no window for OtherForm.
class TestWindow {
  public:
    TestWindow() {
        window->setObjectName("TestForm");
        window->setWindowTitle("Designed");
        auto* layout = new QVBoxLayout(window.get());
        label1 = add<QLabel>(layout, "Label1");
        button1 = add<QPushButton>(layout, "Button1");
        check1 = add<QCheckBox>(layout, "CheckBox1");
        group1 = add<QGroupBox>(layout, "GroupBox1");
        combo1 = add<QComboBox>(layout, "ComboBox1");
        combo2 = add<QComboBox>(layout, "ComboBox2");
        radio1 = add<RadioGroup>(layout, "RadioGroup1");
        label2 = add<QLabel>(layout, "Label2");
        label3 = add<QLabel>(layout, "Label3");
        label2->setText("designed 2");
        label3->setText("designed 3");
        tabs = add<QTabWidget>(layout, "PageControl1");
        tab1 = new QWidget;
        tab1->setObjectName("TabSheet1");
        tabs->addTab(tab1, "designed tab");
        menu = new QMenu(window.get());
        menuItem = menu->addAction("designed menu");
        menuItem->setObjectName("MenuItem1");
        editLabel = add<QLabel>(layout, "Edit1Label");
        edit = add<QLineEdit>(layout, "Edit1");
        editLabel->setBuddy(edit);
        combo1->addItems({"a", "b", "c", "d"});
        // Counts index-change signals so a test can check that refilling the combo box did not run
        // its handler.
        QObject::connect(combo1, &QComboBox::currentIndexChanged, [this] { ++comboChanges; });
    }

    // Adding the widget to a layout that belongs to the window makes the window its parent. From
    // then on, the window's unique_ptr deletes it.
    template <typename W>
    W* add(QVBoxLayout* layout, const char* name) {
        auto* w = new W;
        w->setObjectName(name);
        layout->addWidget(w);
        return w;
    }

    // The only owning pointer. Every raw pointer below points into this window's child tree (tab1
    // through the tab widget, menu through its parent) and is valid while window lives.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLabel* label1;
    QPushButton* button1;
    QCheckBox* check1;
    QGroupBox* group1;
    QComboBox* combo1;
    QComboBox* combo2;
    RadioGroup* radio1;
    QLabel* label2;
    QLabel* label3;
    QTabWidget* tabs;
    QWidget* tab1;
    QMenu* menu;
    QAction* menuItem;
    QLabel* editLabel;
    QLineEdit* edit;
    int comboChanges = 0;
};

class ApplyLanguageTest : public ::testing::Test {
  protected:
    // Creates the application before any fixture builds a TestWindow.
    static void SetUpTestSuite() { App(); }
    // Each test gets a fresh table and a fresh window, so language state never carries over
    // between tests.
    void SetUp() override { ASSERT_TRUE(ReadLanguageFile(kFile, lt.kalbos).ok); }
    bool Apply(std::string_view name) { return ApplyLanguageToWindows(lt, name, {w.window.get()}); }
    LanguageTable lt;
    TestWindow w;
};

// The flat combo's "A, empty, B" fields give three items. Selecting Lithuanian sets
// CurrentLanguage to 1 and CurrentCharset to 186 from its header. Lithuanian's empty radio-group
// hint field leaves no items, and its empty check-box hint field empties the tooltip. Switching
// back to English restores the radio items and the four combo items.
TEST_F(ApplyLanguageTest, SwitchesToLithuanianAndBack) {
    ASSERT_TRUE(Apply("English"));
    EXPECT_EQ(w.window->windowTitle(), "Test window");
    EXPECT_EQ(w.label1->text(), "Hello");
    EXPECT_EQ(w.label1->toolTip(), "A label");
    EXPECT_EQ(w.button1->text(), "Start");
    EXPECT_EQ(w.check1->text(), "Remember");
    EXPECT_EQ(w.group1->title(), "Options");
    EXPECT_EQ(w.tabs->tabText(0), "General");
    EXPECT_EQ(w.menuItem->text(), "&File");
    EXPECT_EQ(w.menuItem->statusTip(), "File commands");
    EXPECT_EQ(w.editLabel->text(), "Name:");
    EXPECT_EQ(w.edit->toolTip(), "Type a name");
    EXPECT_EQ(w.radio1->title(), "Mode");
    EXPECT_EQ(w.radio1->items(), (QStringList{"Fast", "Slow"}));
    EXPECT_EQ(w.combo2->count(), 3);  // the TAB TAB pair gives an empty item

    ASSERT_TRUE(Apply("Lietuvi\xF8"));
    EXPECT_EQ(lt.CurrentLanguage, 1);
    EXPECT_EQ(lt.CurrentCharset, 186);
    EXPECT_EQ(w.window->windowTitle(), "Bandomasis langas");
    // 8-bit captions show the language's letters, not Latin-1 ones.
    EXPECT_EQ(w.label1->text(), QString::fromUtf8("Labas ąčęėįšųūž"));
    EXPECT_EQ(w.label1->toolTip(), QString::fromUtf8("Etiketė"));
    EXPECT_EQ(w.button1->text(), QString::fromUtf8("Pradėti"));
    EXPECT_EQ(w.combo2->itemText(0), QString::fromUtf8("Į"));
    EXPECT_EQ(w.radio1->title(), QString::fromUtf8("Režimas"));
    EXPECT_TRUE(w.radio1->items().isEmpty());  // an empty hint field clears the items
    EXPECT_EQ(w.edit->toolTip(), QString::fromUtf8("Įveskite vardą"));
    EXPECT_EQ(w.group1->toolTip(), "Kelios parinktys");
    EXPECT_EQ(w.check1->toolTip(), "");

    ASSERT_TRUE(Apply("English"));
    EXPECT_EQ(w.label1->text(), "Hello");
    EXPECT_EQ(w.radio1->items(), (QStringList{"Fast", "Slow"}));
    EXPECT_EQ(w.combo1->count(), 4);
}

// Language names must match exactly, so "english" fails. A failed apply leaves the title,
// CurrentLanguage and CurrentTable unchanged. After a successful apply, CurrentTable is 1. Entries
// with class "tlabel" or an unknown class leave their widgets' designed texts in place.
TEST_F(ApplyLanguageTest, UnknownNamesAndClassesChangeNothing) {
    EXPECT_FALSE(Apply("english"));
    EXPECT_FALSE(Apply("Francais"));
    EXPECT_EQ(w.window->windowTitle(), "Designed");
    EXPECT_EQ(lt.CurrentLanguage, 0);
    EXPECT_EQ(lt.CurrentTable, 0);
    ASSERT_TRUE(Apply("English"));
    EXPECT_EQ(w.label2->text(), "designed 2");  // "tlabel" is not the exact name TLabel
    EXPECT_EQ(w.label3->text(), "designed 3");
    EXPECT_EQ(lt.CurrentTable, 1);
}

// Lithuanian gives combo1 two items, so the selected index 3 falls back to 0. Each item's data
// holds its own index. Back in English, index 1 survives the refill and shows "Two", and the
// handler counter stays at 0.
TEST_F(ApplyLanguageTest, ComboRefillKeepsOrResetsTheSelectionWithoutTheHandler) {
    w.combo1->setCurrentIndex(3);
    w.comboChanges = 0;
    ASSERT_TRUE(Apply("Lietuvi\xF8"));  // two items: index 3 cannot stay
    EXPECT_EQ(w.combo1->count(), 2);
    EXPECT_EQ(w.combo1->currentIndex(), 0);
    EXPECT_EQ(w.combo1->itemData(1).toInt(), 1);
    w.combo1->setCurrentIndex(1);
    w.comboChanges = 0;
    ASSERT_TRUE(Apply("English"));
    EXPECT_EQ(w.combo1->count(), 4);
    EXPECT_EQ(w.combo1->currentIndex(), 1);
    EXPECT_EQ(w.combo1->currentText(), "Two");
    EXPECT_EQ(w.comboChanges, 0);
}

// The search covers the window's descendants, including the menu's QAction, but not the window
// itself. A null window gives null.
TEST_F(ApplyLanguageTest, ComponentsAreFoundWithoutRegardToCase) {
    EXPECT_EQ(FindComponent(w.window.get(), "LABEL1"), w.label1);
    EXPECT_EQ(FindComponent(w.window.get(), "menuitem1"), w.menuItem);
    EXPECT_EQ(FindComponent(w.window.get(), "TestForm"), nullptr);
    EXPECT_EQ(FindComponent(nullptr, "x"), nullptr);
    // A null component must be ignored without a crash.
    ApplyComponentText(lt, 0, nullptr, "TLabel", "x", "y");
}

// Records each dialog spec and returns a preset answer, so WideMessagedlg can be checked without
// opening a modal box.
class RecordingPresenter : public MessagePresenter {
  public:
    ModalResult Show(const MessageDialogSpec& dialog) override {
        shown.push_back(dialog);
        return answer;
    }
    std::vector<MessageDialogSpec> shown;
    ModalResult answer = mrYes;
};

// Phrases 1 to 25 are fillers. From the expectations, phrases 26 to 29 become the error,
// information, confirmation and warning titles, and phrases 30 to 32 the Yes, No and Cancel
// captions. The expected UTF-8 strings show how the 8-bit bytes decode under table 186.
TEST(WideMessagedlg, TitlesAndCaptionsFromPhrases) {
    App();
    LanguageTable lt;
    std::string file = "%L\t186\t2\r\n";
    const char* phrases[] = {"p1",
                             "p2",
                             "p3",
                             "p4",
                             "p5",
                             "p6",
                             "p7",
                             "p8",
                             "p9",
                             "p10",
                             "p11",
                             "p12",
                             "p13",
                             "p14",
                             "p15",
                             "p16",
                             "p17",
                             "p18",
                             "p19",
                             "p20",
                             "p21",
                             "p22",
                             "p23",
                             "p24",
                             "p25",
                             "Klaida",
                             "Informacija",
                             "Patvirtinimas",
                             "\xC1sp\xEBjimas",
                             "Taip",
                             "Ne",
                             "At\xF0"
                             "aukti"};
    for (const char* p : phrases) file += std::string("$") + p + "\r\n";
    ASSERT_TRUE(ReadLanguageFile(file, lt.kalbos).ok);
    // Makes the file's only language current so its phrases are used.
    lt.SelectLanguageIndex(0);

    RecordingPresenter presenter;
    // The presenter is process-wide. It is reset to null at the end so later tests get the real
    // message box.
    SetMessagePresenter(&presenter);
    EXPECT_EQ(WideMessagedlg(u"Tikrai?", MsgDlgType::warning, mbYes | mbNo | mbCancel, lt), mrYes);
    ASSERT_EQ(presenter.shown.size(), 1u);
    const MessageDialogSpec& d = presenter.shown[0];
    EXPECT_EQ(d.title, QString::fromUtf8("Įspėjimas"));
    EXPECT_EQ(d.text, QString::fromUtf8("Tikrai?"));
    ASSERT_EQ(d.buttons.size(), 3u);
    EXPECT_EQ(d.buttons[0].second, "Taip");
    EXPECT_EQ(d.buttons[1].second, "Ne");
    EXPECT_EQ(d.buttons[2].second, QString::fromUtf8("Atšaukti"));

    const struct {
        MsgDlgType kind;
        const char* title;
    } titles[] = {{MsgDlgType::error, "Klaida"},
                  {MsgDlgType::information, "Informacija"},
                  {MsgDlgType::confirmation, "Patvirtinimas"}};
    for (auto t : titles) EXPECT_EQ(BuildMessageDialog(u"", t.kind, mbOK, lt).title, t.title);

    // A custom dialog takes the application's name as its title. With mbOK | mbHelp the spec has
    // two buttons, OK first.
    MessageDialogSpec ok = BuildMessageDialog(u"x", MsgDlgType::custom, mbOK | mbHelp, lt);
    EXPECT_EQ(ok.title, QApplication::applicationName());
    ASSERT_EQ(ok.buttons.size(), 2u);
    EXPECT_EQ(ok.buttons[0].first, mbOK);
    EXPECT_EQ(ok.buttons[0].second, "OK");

    // Before any language file loaded, the toolkit's texts stay.
    LanguageTable empty;
    // With an empty table, the toolkit's own texts appear. With mbOK | mbYes, the Yes button is
    // listed first.
    MessageDialogSpec bare =
        BuildMessageDialog(u"Not found comps.txt", MsgDlgType::error, mbOK | mbYes, empty);
    EXPECT_EQ(bare.title, "Error");
    EXPECT_EQ(bare.buttons[0].second, "&Yes");
    SetMessagePresenter(nullptr);
}

// A message quoting a file's text shows the text as it stands: markup in a template's Language
// line is neither rendered nor does it load anything.
TEST(WideMessagedlg, TheQtBoxShowsTextsFromFilesAsPlainText) {
    App();
    // With no presenter, the real QMessageBox opens modally. The zero-delay timer runs inside its
    // event loop, reads the label Qt names qt_msgbox_label, and closes the box. If no modal box is
    // active, seen stays false and the test fails.
    SetMessagePresenter(nullptr);
    const std::u16string text =
        u"Couldn't find <b>bold</b><img src=\"/etc/passwd\"> language on loader";
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        seen = true;
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label != nullptr) {
            shown = label->text();
            format = label->textFormat();
        }
        box->done(0);
    });
    // The markup must come through unchanged and in PlainText format, neither rendered as bold nor
    // loading the image.
    WideMessagedlg(text, MsgDlgType::error, mbOK, LanguageTable{});
    ASSERT_TRUE(seen);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown.toStdU16String(), text);
}

TEST(RadioGroupWidget, ItemsAndIndex) {
    App();
    RadioGroup group;
    // The -2 start value tells "never signalled" apart from a signal carrying -1.
    int lastSignal = -2;
    QObject::connect(&group, &RadioGroup::itemIndexChanged, [&](int i) { lastSignal = i; });
    // New items start with no selection.
    group.setItems({"a", "b", "c"});
    EXPECT_EQ(group.itemIndex(), -1);
    group.setItemIndex(2);
    EXPECT_EQ(group.itemIndex(), 2);
    EXPECT_EQ(lastSignal, 2);
    group.setItemIndex(-1);
    EXPECT_EQ(group.itemIndex(), -1);
    // Replacing the items rebuilds the buttons, so the old second button is gone.
    group.setItems({"x"});
    EXPECT_EQ(group.items(), QStringList{"x"});
    EXPECT_EQ(group.button(1), nullptr);
}

TEST(VoicePhraseMenu, FromTheLanguageFileElseEnglish) {
    App();
    LanguageTable lt;
    std::string file = "%English\t0\t0\r\n";
    // English has 152 phrases. Lithuanian has 151 fillers plus a 152nd phrase, which the menu
    // later shows as its first action.
    for (int n = 1; n <= 152; ++n) file += "$p" + std::to_string(n) + "\r\n";
    file += "%Lietuvi\xF8\t186\t2\r\n";
    for (int n = 1; n <= 151; ++n) file += "$p" + std::to_string(n) + "\r\n";
    file += "$N\xEBra\r\n";
    ASSERT_TRUE(ReadLanguageFile(file, lt.kalbos).ok);
    ASSERT_TRUE(lt.SelectLanguage("Lietuvi\xF8"));

    // A per-test directory under the temp path. It is cleared before and after the test so reruns
    // start clean.
    const auto dir = std::filesystem::temp_directory_path() / "krd5_voice_menu_test";
    std::filesystem::remove_all(dir);
    QMenu menu;
    menu.addAction("kept");
    // With no "voice phrases" folder, the build fails and leaves the menu's existing action in
    // place.
    EXPECT_FALSE(BuildVoicePhraseMenu(&menu, dir, "English", lt));
    ASSERT_EQ(menu.actions().size(), 1);

    std::filesystem::create_directories(dir / "voice phrases");
    {
        std::ofstream(dir / "voice phrases" / "english.txt", std::ios::binary)
            << "v.0701_8=Virtuv\xEB\r\nv.0702_3=x\r\n";
    }
    // Only english.txt exists, so it is used. The menu is rebuilt: the kept action gives way to
    // the 152nd-phrase action, plus one action from this file's two lines.
    ASSERT_TRUE(BuildVoicePhraseMenu(&menu, dir, "Lietuvi\xF8", lt));
    auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[1]->text(), QString::fromUtf8("Virtuvė"));
    // The language's own file is found by its name as the user reads it.
    {
        // The file name is the language name as Unicode text. Once it exists, it wins over
        // english.txt.
        std::ofstream(dir / "voice phrases" / std::filesystem::path(u"Lietuvių.txt"),
                      std::ios::binary)
            << "v.0703_8=Sal\xEB\r\n";
    }
    ASSERT_TRUE(BuildVoicePhraseMenu(&menu, dir, "Lietuvi\xF8", lt));
    EXPECT_EQ(menu.actions().at(1)->text(), QString::fromUtf8("Salė"));
    {
        std::ofstream(dir / "voice phrases" / std::filesystem::path(u"Lietuvių.txt"),
                      std::ios::binary)
            << "v.0701_8=Virtuv\xEB\r\nv.0702_3=x\r\n";
    }
    ASSERT_TRUE(BuildVoicePhraseMenu(&menu, dir, "Lietuvi\xF8", lt));
    actions = menu.actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QString::fromUtf8("Nėra"));
    // Item data holds the number from the line's key, 701 for "v.0701_8", and 0 for the phrase
    // action.
    EXPECT_EQ(actions[0]->data().toInt(), 0);
    // The English file's captions are decoded with the current language's table.
    EXPECT_EQ(actions[1]->text(), QString::fromUtf8("Virtuvė"));
    EXPECT_EQ(actions[1]->data().toInt(), 701);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace krd5
