// The Phrases page: the five name lists with their in-use marks, the additional phrases and
// "Set default"; alone and in the window against the simulated module.

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "app/pages/module_text_edit.h"
#include "app/pages/phrases_page.h"
#include "app/pages/zone_voice_page.h"
#include "config/link_binding.h"
#include "names_test_support.h"
#include "page_harness.h"
#include "window_fixture.h"

namespace krd5::app::testing {
namespace {

// Lets byte lists be written as int literals; each value is cast to uint8_t, so anything above 255
// would wrap.
tduomenys Bytes(std::initializer_list<int> values) {
    tduomenys out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

class PhrasesPageTest : public ::testing::Test {
  protected:
    // The phrases come from the languages loaded here, and Retranslate runs so the page takes its
    // captions from them before any test looks.
    void SetUp() override {
        App();
        LoadNamesLanguages();
        page.ctx.phrases = config::PhrasesOf(Languages());
        page.page->Retranslate();
    }
    // The loaded languages are shared by all tests, so they are cleared to keep one test's
    // language choice out of the next.
    void TearDown() override { Languages().Clear(); }
    // Shows the configuration as a module of this firmware reported it.
    void ShowFirmware(int version, const char* letter) {
        // Show is called again so the page lays out its phrase rows for this firmware.
        page.cfg.firmware = config::FirmwareFacts::Of(version, letter);
        page.Show();
    }
    // The category numbers used throughout are 1 for zones, 2 for modules, 3 for users, 4 for
    // partitions and 5 for PGMs.
    QTreeWidget* List(int category) const { return page.page->ListOf(category); }

    // Members are built in the order they are declared, so the QApplication exists before
    // PageHarness builds the page.
    QApplication& app = App();  // before the page
    PageHarness<PhrasesPage> page;
};

TEST_F(PhrasesPageTest, FiveListsNumberTheirRowsWithTheKindsFirstLetter) {
    struct Case {
        int category;
        const char* labelName;
        int rows;
        int row;
        const char* idx;
    };
    // Zones, partitions and PGMs count from 1, users and modules from 0.
    const Case cases[] = {
        {3, "LabelNamesUsers", 64, 0, "U0"},     {3, "LabelNamesUsers", 64, 63, "U63"},
        {5, "LabelNamesPgms", 16, 0, "P1"},      {5, "LabelNamesPgms", 16, 15, "P16"},
        {1, "LabelNamesZones", 64, 0, "Z1"},     {1, "LabelNamesZones", 64, 63, "Z64"},
        {4, "LabelNamesPartitions", 8, 7, "P8"}, {2, "LabelNamesModules", 16, 0, "M0"},
        {2, "LabelNamesModules", 16, 15, "M15"},
    };
    for (const Case& c : cases) {
        QTreeWidget* list = List(c.category);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->topLevelItemCount(), c.rows) << c.labelName;
        EXPECT_EQ(list->headerItem()->text(0), "Idx");
        EXPECT_EQ(list->headerItem()->text(1), "Name");
        EXPECT_EQ(list->topLevelItem(c.row)->text(0), c.idx) << c.labelName;
        // The Idx column of every checked row has the palette's button colour as its background.
        EXPECT_EQ(list->topLevelItem(c.row)->background(0).color(),
                  page.page->palette().button().color());
        EXPECT_NE(page.Find(c.labelName), nullptr);
    }
    // Titles and boxes in the page's order: users, PGMs, zones, partitions, modules.
    const char* titles[] = {"Users:", "PGMs:", "Zones:", "Partitions:", "Modules:"};
    // NameLabels follows the page's visual order, not the category numbers.
    for (int i = 0; i < PhrasesPage::kListCount; ++i)
        EXPECT_EQ(page.page->NameLabels[static_cast<std::size_t>(i)]->text(), titles[i]);
    // Hints: users 157, modules 168, zones 169; none on the other two.
    EXPECT_EQ(List(3)->toolTip(), "Names of users");
    EXPECT_EQ(List(2)->toolTip(), "Names of modules");
    EXPECT_EQ(List(1)->toolTip(), "Names of zones");
    EXPECT_TRUE(List(4)->toolTip().isEmpty());
    EXPECT_TRUE(List(5)->toolTip().isEmpty());
}

TEST_F(PhrasesPageTest, NamesAreShownAndStoredThroughTheLanguagesTable) {
    // A Windows-1257 name: "Žalias" and the Idx letter follow the Baltic table.
    Languages().SelectLanguage("Baltic");
    // The literal is split in two because a hex escape takes every hex digit that follows, and
    // "\xDEa" would read as one escape.
    page.cfg.panel.Name(1, 0) =
        "\xDE"
        "alias";
    page.Show();
    // Retranslate, after the Baltic selection, decodes the stored bytes and the Idx letters
    // through the Baltic table.
    page.page->Retranslate();
    EXPECT_EQ(List(1)->topLevelItem(0)->text(0), QString::fromUtf8("Ž1"));
    EXPECT_EQ(List(1)->topLevelItem(0)->text(1), QString::fromUtf8("Žalias"));

    // A name of the module's 16 characters is stored in the table's bytes; one of 20 is
    // refused and the row keeps the stored name.
    List(1)->topLevelItem(1)->setText(1, QString::fromUtf8("Ąžuolų kambarys2"));
    EXPECT_EQ(page.cfg.panel.Name(1, 1), "\xC0\xFEuol\xF8 kambarys2");
    // "Ąžuolų kambarys 2 a." is 20 characters, so it is refused. Both the configuration and the
    // row go back to the stored 16-character name.
    List(1)->topLevelItem(1)->setText(1, QString::fromUtf8("Ąžuolų kambarys 2 a."));
    EXPECT_EQ(page.cfg.panel.Name(1, 1), "\xC0\xFEuol\xF8 kambarys2");
    EXPECT_EQ(List(1)->topLevelItem(1)->text(1), QString::fromUtf8("Ąžuolų kambarys2"));
    // A letter the table cannot hold is refused, never stored as another character.
    const std::string user0 = page.cfg.panel.Name(3, 0);
    // Ω has no byte in the table, so the stored name is kept, and the row shows it decoded through
    // LanguageTextToWide.
    List(3)->topLevelItem(0)->setText(1, QString::fromUtf8("Ωmega"));
    EXPECT_EQ(page.cfg.panel.Name(3, 0), user0);
    EXPECT_EQ(List(3)->topLevelItem(0)->text(1),
              QString::fromUtf16(LanguageTextToWide(user0).c_str()));
    // Only the name is edited in place.
    QTreeWidget* zones = List(1);
    zones->setCurrentItem(zones->topLevelItem(2), 0);
    // Asking to edit the Idx column opens no line edit; asking to edit the Name column opens one.
    zones->editItem(zones->topLevelItem(2), 0);
    EXPECT_EQ(zones->findChild<QLineEdit*>(), nullptr);
    zones->editItem(zones->topLevelItem(2), 1);
    EXPECT_NE(zones->findChild<QLineEdit*>(), nullptr);
}

TEST_F(PhrasesPageTest, MarksAndTheAllBoxes) {
    // Bits are read lowest first, with row = byte × 8 + bit: 0x01 in byte 0 marks row 0, and 0x80
    // in byte 1 marks row 15.
    page.cfg.panel.ApplyInUseBitmap(1, Bytes({0x01, 0x80}));
    page.Show();
    EXPECT_EQ(List(1)->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(List(1)->topLevelItem(15)->checkState(0), Qt::Checked);
    EXPECT_EQ(List(1)->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // A mark set by hand goes into the bitmap that is written.
    List(3)->topLevelItem(40)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(page.cfg.panel.BuildInUseBitmap(3), Bytes({0, 0, 0, 0, 0, 0x01, 0, 0}));
    // The box of a list marks all its rows or none.
    QCheckBox* all = page.Find<QCheckBox>("CheckBoxAllPartitions");
    ASSERT_NE(all, nullptr);
    all->click();
    // Partitions have 8 rows, so all of them fit in the first byte as 0xFF. The built bitmap still
    // has 8 bytes.
    EXPECT_EQ(page.cfg.panel.BuildInUseBitmap(4), Bytes({0xFF, 0, 0, 0, 0, 0, 0, 0}));
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(List(4)->topLevelItem(row)->checkState(0), Qt::Checked);
    all->click();
    EXPECT_EQ(page.cfg.panel.BuildInUseBitmap(4), Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
    page.Find<QCheckBox>("CheckBoxAllUsers")->click();
    EXPECT_EQ(page.cfg.panel.BuildInUseBitmap(3),
              Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The zone marks applied at the start are untouched by the boxes of other lists.
    EXPECT_EQ(page.cfg.panel.BuildInUseBitmap(1), Bytes({0x01, 0x80, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PhrasesPageTest, TheAllBoxesFollowTheMarks) {
    // Partitions: 8 rows, modules: 16.
    QCheckBox* partitions = page.Find<QCheckBox>("CheckBoxAllPartitions");
    QCheckBox* modules = page.Find<QCheckBox>("CheckBoxAllModules");
    ASSERT_NE(partitions, nullptr);
    ASSERT_NE(modules, nullptr);
    // Shown from a read or a template: all marked, all but one, none.
    const struct {
        tduomenys bitmap;
        bool all;
    } shown[] = {{Bytes({0xFF}), true}, {Bytes({0x7F}), false}, {Bytes({0x00}), false}};
    for (const auto& c : shown) {
        page.cfg.panel.ApplyInUseBitmap(4, c.bitmap);
        page.Show();
        EXPECT_EQ(partitions->isChecked(), c.all) << int(c.bitmap[0]);
    }
    // Marked by hand, one row after the other: the box checks with the last and clears again
    // when one goes.
    for (int row = 0; row < 8; ++row) {
        EXPECT_FALSE(partitions->isChecked()) << row;
        List(4)->topLevelItem(row)->setCheckState(0, Qt::Checked);
    }
    EXPECT_TRUE(partitions->isChecked());
    EXPECT_FALSE(modules->isChecked());  // the other lists keep theirs
    // Unmarking row 3 clears bit 3: 0xFF − 0x08 = 0xF7, and the box clears.
    List(4)->topLevelItem(3)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(partitions->isChecked());
    EXPECT_EQ(page.cfg.panel.BuildInUseBitmap(4), Bytes({0xF7, 0, 0, 0, 0, 0, 0, 0}));
    // The box itself still marks all or none.
    partitions->click();
    EXPECT_TRUE(partitions->isChecked());
    EXPECT_EQ(page.cfg.panel.BuildInUseBitmap(4), Bytes({0xFF, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PhrasesPageTest, PhraseRowsAndPlaceholdersFollowTheFirmware) {
    struct Case {
        int version;
        const char* letter;
        int rows;
        bool placeholders;
    };
    const Case cases[] = {
        {149, "z", 20, false}, {150, "", 31, true},  {151, "", 31, true},
        {151, "a", 31, true},  {151, "b", 33, true}, {152, "", 33, true},
    };
    for (const Case& c : cases) {
        ShowFirmware(c.version, c.letter);
        EXPECT_EQ(page.page->PhraseRows(), c.rows) << c.version << c.letter;
        EXPECT_EQ(page.page->PlaceholdersShown(), c.placeholders) << c.version << c.letter;
        // Row 0 has a placeholder exactly when placeholders are shown.
        EXPECT_EQ(page.page->PlaceholderOf(0).isEmpty(), !c.placeholders);
    }
    // Without a module every row is offered.
    page.cfg.firmware = {};
    page.Show();
    EXPECT_EQ(page.page->PhraseRows(), 33);
    EXPECT_EQ(page.page->VTPhrases->headerItem()->text(0), "text");
}

TEST_F(PhrasesPageTest, PlaceholdersComeFromTheFirstLanguageAndAreNotStored) {
    Languages().SelectLanguage("Baltic");
    ShowFirmware(151, "b");
    struct Case {
        int row;
        const char* text;
    };
    // Rows 0..19 the SMS phrases, 20 on the Unicode phrases 0, 1, 2...; Unicode phrases 9 and 10
    // have no default (the phrases of those numbers are the program's template messages).
    const Case cases[] = {
        {0, "Alarm in zone"}, {15, "E16"},    {16, "E144"}, {19, "E158"},      {20, "E174"},
        {21, "Zone"},         {22, "Module"}, {23, "User"}, {24, "Partition"}, {25, "PGM"},
        {26, "E175"},         {29, ""},       {30, ""},     {31, "E468"},      {32, "E469"}};
    for (const Case& c : cases) EXPECT_EQ(page.page->PlaceholderOf(c.row), c.text) << c.row;
    // Placeholders are only hints: each row's own text stays empty, and nothing is written to the
    // configuration.
    for (int row = 0; row < page.page->PhraseRows(); ++row)
        EXPECT_TRUE(page.page->VTPhrases->topLevelItem(row)->text(0).isEmpty());
    EXPECT_EQ(page.cfg.smsPhrases[0], "");
    EXPECT_EQ(page.cfg.unicodePhrases[0], u"");
}

TEST_F(PhrasesPageTest, SmsRowsAreStoredIn8BitsAndUnicodeRowsAsTheyAre) {
    Languages().SelectLanguage("Baltic");
    ShowFirmware(150, "m");
    QTreeWidget* list = page.page->VTPhrases;
    // Row 3 is SMS phrase 3, which is stored as Baltic table bytes.
    list->topLevelItem(3)->setText(0, QString::fromUtf8("Žiema"));
    EXPECT_EQ(page.cfg.smsPhrases[3], "\xDEiema");
    // Row 22 is Unicode phrase 2. Cyrillic text and ☎ are stored unchanged and shown back as
    // typed.
    list->topLevelItem(22)->setText(0, QString::fromUtf8("Зона ☎"));
    EXPECT_EQ(page.cfg.unicodePhrases[2], u"Зона ☎");
    EXPECT_EQ(list->topLevelItem(22)->text(0), QString::fromUtf8("Зона ☎"));
    // Shown again after a language change through the new table.
    Languages().SelectLanguage("English");
    // After English is selected, the same stored bytes are decoded again through the English
    // table.
    page.page->Retranslate();
    EXPECT_EQ(list->topLevelItem(3)->text(0),
              QString::fromUtf16(LanguageTextToWide("\xDEiema").c_str()));
}

TEST_F(PhrasesPageTest, SetDefaultGivesDefaultNamesPhrasesMarksAndEmptySlots) {
    // A zone voice slot and a full set of user marks are set, so Set default can be seen to reset
    // them.
    page.cfg.zoneVoice.rows[4][0] = 701;
    page.cfg.panel.ApplyInUseBitmap(3, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    page.Show();
    int namesChanged = 0, zoneVoiceReset = 0, edited = 0;
    QObject::connect(page.page.get(), &PhrasesPage::namesChanged, [&] { ++namesChanged; });
    QObject::connect(page.page.get(), &PhrasesPage::zoneVoiceReset, [&] { ++zoneVoiceReset; });
    QObject::connect(page.page.get(), &Page::edited, [&] { ++edited; });
    auto* button = page.Find<QPushButton>("ButtonSetDefault");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Set default");
    button->click();

    struct Name {
        int category, index;
        const char* name;
    };
    // Default names carry each list's Idx numbering: zones, partitions and PGMs from 1, modules
    // and users from 0.
    const Name names[] = {{1, 0, "Zone1"},      {1, 63, "Zone64"},    {2, 0, "Module0"},
                          {2, 15, "Module15"},  {3, 0, "User0"},      {3, 63, "User63"},
                          {4, 0, "Partition1"}, {4, 7, "Partition8"}, {5, 0, "PGM1"},
                          {5, 15, "PGM16"}};
    for (const Name& n : names) {
        EXPECT_EQ(page.cfg.panel.Name(n.category, n.index), n.name);
        EXPECT_EQ(page.page->ListOf(n.category)->topLevelItem(n.index)->text(1), n.name);
    }
    EXPECT_EQ(page.cfg.smsPhrases[0], "Alarm in zone");
    EXPECT_EQ(page.cfg.smsPhrases[19], "E158");
    EXPECT_EQ(page.cfg.unicodePhrases[0], u"E174");
    EXPECT_EQ(page.cfg.unicodePhrases[12], u"E469");
    // Unicode phrases 0..12 get defaults and phrase 13 stays empty.
    EXPECT_EQ(page.cfg.unicodePhrases[13], u"");
    EXPECT_EQ(page.page->VTPhrases->topLevelItem(0)->text(0), "Alarm in zone");
    const struct {
        int category;
        tduomenys bitmap;
    } marks[] = {{3, Bytes({0x0F, 0, 0, 0, 0, 0x01, 0, 0})},
                 {2, Bytes({0x03, 0, 0, 0, 0, 0, 0, 0})},
                 {1, Bytes({0xFF, 0, 0, 0, 0, 0, 0, 0})},
                 {5, Bytes({0x03, 0, 0, 0, 0, 0, 0, 0})},
                 {4, Bytes({0x01, 0, 0, 0, 0, 0, 0, 0})}};
    for (const auto& m : marks) EXPECT_EQ(page.cfg.panel.BuildInUseBitmap(m.category), m.bitmap);
    EXPECT_EQ(List(3)->topLevelItem(40)->checkState(0), Qt::Checked);
    EXPECT_EQ(List(3)->topLevelItem(4)->checkState(0), Qt::Unchecked);
    // The zone voice indexes become all defaults. namesChanged and zoneVoiceReset each fire
    // exactly once for the one click.
    EXPECT_EQ(page.cfg.zoneVoice, config::ZoneVoiceIndexes{});
    EXPECT_EQ(namesChanged, 1);
    EXPECT_EQ(zoneVoiceReset, 1);
    EXPECT_GE(edited, 1);
}

TEST_F(PhrasesPageTest, ALanguageChangeKeepsSelectionsAndRecaptions) {
    page.cfg.panel.Name(1, 5) = "Hall";
    page.Show();
    List(1)->setCurrentItem(List(1)->topLevelItem(5));
    page.page->VTPhrases->setCurrentItem(page.page->VTPhrases->topLevelItem(7));
    Languages().SelectLanguage("Baltic");
    page.page->Retranslate();
    EXPECT_EQ(List(1)->currentItem(), List(1)->topLevelItem(5));
    EXPECT_EQ(page.page->VTPhrases->currentItem(), page.page->VTPhrases->topLevelItem(7));
    // Row 5 is zone 6, so after the change to Baltic the Idx letter and the tooltip come from that
    // language.
    EXPECT_EQ(List(1)->topLevelItem(5)->text(0), QString::fromUtf8("Ž6"));
    EXPECT_EQ(List(3)->toolTip(), QString::fromUtf8("Vartotojų vardai"));
    // The title is looked up again as phrase 90, which is the Phrases page's title phrase in the
    // page table.
    EXPECT_EQ(page.page->title()->text(), "B90");
}

// ------------------------------------------------------------------ in the window

class PhrasesWindowTest : public WindowTest {
  protected:
    PhrasesPage& Phrases() { return window->page<PhrasesPage>(); }
    // Sends the settings and runs until the verifying read is over.
    void SendAndReadBack() {
        // Sends every setting, then runs until the verifying read has finished.
        window->SendAllSettings();
        RunUntilRead();
    }
    // Counts requests from index `from` whose first byte is `code`; empty requests are skipped.
    std::size_t RequestsWithCode(std::uint8_t code, std::size_t from = 0) const {
        std::size_t n = 0;
        for (std::size_t i = from; i < module.requests().size(); ++i)
            if (!module.requests()[i].empty() && module.requests()[i][0] == code) ++n;
        return n;
    }
    // An item-name report: kind, slot, 16 text bytes.
    static tduomenys ItemNameReport(int kind, int slot, const std::string& name) {
        tduomenys p{static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(slot)};
        std::string text = name;
        // resize pads a short name with spaces to 16 bytes and cuts a longer one to 16.
        text.resize(16, ' ');
        p.insert(p.end(), text.begin(), text.end());
        return p;
    }
};

TEST_F(PhrasesWindowTest, SetDefaultThenSendStoresDefaultNamesMarksAndEmptySlots) {
    // Slots the module holds before.
    module.storeRecord(0x1D, Bytes({7, 3, 4, 0, 0, 0, 0, 0, 0}));
    StartAndRead();
    // The read must have taken the stored slot before Set default, so its reset can be seen
    // afterwards.
    ASSERT_EQ(window->Configuration().zoneVoice.rows[7][0], 703);
    Phrases().ButtonSetDefault->click();
    const std::size_t before = module.requests().size();
    SendAndReadBack();
    // The send asked no question of the user.
    EXPECT_TRUE(prompts.asked.empty());
    // One 0x10 request for each name: 64 zones, 16 modules, 64 users, 8 partitions and 16 PGMs,
    // 168 in all.
    EXPECT_EQ(RequestsWithCode(0x10, before), 64u + 16u + 64u + 8u + 16u);
    const std::string zone1 = "E191            ";  // phrase 19 and 1, blank-padded to 16
    const std::string user40 = "E2040           ";
    const std::string module15 = "E2115           ";
    const std::string partition8 = "E228            ";
    const std::string pgm16 = "E15516          ";
    struct Name {
        int kind, slot;
        const std::string& text;
    };
    const Name names[] = {
        {1, 0, zone1}, {3, 40, user40}, {2, 15, module15}, {4, 7, partition8}, {5, 15, pgm16}};
    for (const Name& n : names) {
        const auto stored = module.storedRecord(0x10, static_cast<std::uint8_t>(n.kind),
                                                static_cast<std::uint8_t>(n.slot));
        ASSERT_TRUE(stored) << n.kind << "/" << n.slot;
        // The first two bytes of a stored name record are the kind and the slot; the rest is the
        // 16-byte text.
        EXPECT_EQ(std::string(stored->begin() + 2, stored->end()), n.text);
    }
    // Mark records are one bit per row: 64 rows need 8 bytes, 16 rows need 2, and 8 rows need 1.
    EXPECT_EQ(module.storedRecord(0x25), Bytes({0x0F, 0, 0, 0, 0, 0x01, 0, 0}));
    EXPECT_EQ(module.storedRecord(0x28), Bytes({0x03, 0}));
    EXPECT_EQ(module.storedRecord(0x29), Bytes({0xFF, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(module.storedRecord(0x2D), Bytes({0x03, 0}));
    EXPECT_EQ(module.storedRecord(0x2E), Bytes({0x01}));
    // Each of the 64 zone voice records holds its zone number followed by eight zero bytes.
    for (int zone = 0; zone < 64; ++zone)
        EXPECT_EQ(module.storedRecord(0x1D, static_cast<std::uint8_t>(zone)),
                  Bytes({zone, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The zone voice page shows the cleared slot as 0.
    EXPECT_EQ(window->page<ZoneVoicePage>().SlotNumber(7, 0), 0);
}

TEST_F(PhrasesWindowTest, ANameTypedLongerThanTheModuleKeepsIsRefusedAtItsSeventeenthCharacter) {
    StartAndRead();
    QTreeWidget* zones = Phrases().ListOf(1);
    zones->scrollToItem(zones->topLevelItem(1));
    zones->editItem(zones->topLevelItem(1), 1);
    auto* editor = zones->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // Typing stops at the 16th character. The 17th, 'r', is refused with a message that names the
    // limit of 16.
    QTest::keyClicks(editor, "Kitchen and pantry 1");  // 20 characters typed
    EXPECT_EQ(editor->text(), "Kitchen and pant");
    EXPECT_TRUE(LastRefusalMessage(editor).contains("16"))
        << LastRefusalMessage(editor).toStdString();
    QTest::keyClick(editor, Qt::Key_Return);
    // The list commits the editor's text through a queued call, so events must run before the
    // configuration is checked.
    QCoreApplication::processEvents();  // the list commits the editor's text queued
    EXPECT_EQ(window->Configuration().panel.Name(1, 1), "Kitchen and pant");
    // The zone voice list shows the new name at once.
    EXPECT_EQ(window->page<ZoneVoicePage>().VTZoneVoice->topLevelItem(1)->text(0),
              "2: Kitchen and pant");
    SendAndReadBack();
    const auto stored = module.storedRecord(0x10, 1, 1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin() + 2, stored->end()), "Kitchen and pant");
    EXPECT_EQ(zones->topLevelItem(1)->text(1), "Kitchen and pant");  // as read back
}

TEST_F(PhrasesWindowTest, TheModulesFirmwareDecidesThePhraseRowsAndUnicodeWrites) {
    struct Case {
        int version;
        char letter;
        int rows;
        bool unicodeWrites;
    };
    const Case cases[] = {{149, 'z', 20, false}, {150, 0, 31, true}, {151, 'b', 33, true}};
    for (const Case& c : cases) {
        // The old window is destroyed before the module is unplugged and plugged again, so each
        // case starts as a new module with a new window.
        if (window) {  // the next module in its place
            window.reset();
            module.unplug();
            module.plug();
        }
        module.setFirmware(c.version, c.letter);
        StartAndRead();
        EXPECT_EQ(Phrases().PhraseRows(), c.rows) << c.version;
        // Placeholders appear only from version 150 on.
        EXPECT_EQ(Phrases().PlaceholdersShown(), c.version >= 150) << c.version;
        const std::size_t before = module.requests().size();
        SendAndReadBack();
        // All three firmwares get twenty 0x0D requests, but only the ones that take Unicode
        // phrases get twenty 0x2C requests.
        EXPECT_EQ(RequestsWithCode(0x2C, before), c.unicodeWrites ? 20u : 0u) << c.version;
        EXPECT_EQ(RequestsWithCode(0x0D, before), 20u) << c.version;
    }
}

TEST_F(PhrasesWindowTest, TheListsRepaintWhenTheLastItemNameOfAReadArrives) {
    StartAndRead();
    TKRD2& link = window->link();
    // A name report fed in as if it came from the module.
    link.FeedSyntheticReport(0x90, ItemNameReport(1, 0, "Garage"));
    // Stored at once, shown when the last name (PGM output 16) has arrived.
    EXPECT_EQ(window->Configuration().panel.Name(1, 0), "Garage");
    EXPECT_NE(Phrases().ListOf(1)->topLevelItem(0)->text(1), "Garage");
    link.FeedSyntheticReport(0x90, ItemNameReport(5, 14, "Gate"));
    // Slot 14 of the PGMs is not the last name, so the lists still show the old text.
    EXPECT_NE(Phrases().ListOf(1)->topLevelItem(0)->text(1), "Garage");
    // PGM slot 15 is the last name of a read, and it repaints every list and the zone voice page.
    link.FeedSyntheticReport(0x90, ItemNameReport(5, 15, "Light"));
    EXPECT_EQ(Phrases().ListOf(1)->topLevelItem(0)->text(1), "Garage");
    EXPECT_EQ(Phrases().ListOf(5)->topLevelItem(15)->text(1), "Light");
    EXPECT_EQ(window->page<ZoneVoicePage>().VTZoneVoice->topLevelItem(0)->text(0), "1: Garage");
    // Reports of no kind or beyond the kind change nothing.
    const config::AlarmPanelNames before = window->Configuration().panel;
    link.FeedSyntheticReport(0x90, ItemNameReport(6, 0, "Nothing"));
    // Kind 6 belongs to no list, and slot 8 is past the 8 partition rows.
    link.FeedSyntheticReport(0x90, ItemNameReport(4, 8, "Nothing"));
    link.FeedSyntheticReport(0x90, Bytes({9, 0, 'X'}));  // short: zero-filled
    EXPECT_EQ(window->Configuration().panel, before);
}

}  // namespace
}  // namespace krd5::app::testing
