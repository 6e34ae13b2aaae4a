// The zone voice indexes page: 64 zones of eight slots, the voice phrase menu of the language,
// captions that follow the language while the numbers stay; alone and in the window.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "app/pages/zone_voice_page.h"
#include "config/page_rules.h"
#include "config/report_handlers.h"
#include "names_test_support.h"
#include "page_harness.h"
#include "window_fixture.h"

namespace krd5::app::testing {
namespace {

tduomenys Bytes(std::initializer_list<int> values) {
    tduomenys out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// English voice phrases: lines the menu takes and lines it leaves out.
const QByteArray kEnglishVoice =
    "phrase.0701_8=Kitchen\r\n"
    "phrase.0702_8=Hall\r\n"
    "phrase.0012_8=Below the voice phrases\r\n"
    "phrase.0703_3.8=Garage\r\n"
    "phrase.0704_3=Not a zone phrase\r\n"
    "a line without an equals sign\r\n"
    "phrase.0954_8=Attic\r\n";
// Baltic voice phrases: 701 in Windows-1257 ("Virtuvė"), 702 missing.
const QByteArray kBalticVoice =
    "phrase.0701_8=Virtuv\xEB\r\nphrase.0703_8=Gara\xFE"
    "as\r\n";

QStringList MenuCaptions(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions()) out << a->text() + "=" + a->data().toString();
    return out;
}

class ZoneVoicePageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LoadNamesLanguages();
        WriteTextFile(folder.filePath("voice phrases/english.txt"), kEnglishVoice);
        PageServices services;
        services.programFolder = folder.path();
        services.showStatusText = [this](const QString& text) { statusText = text; };
        page = std::make_unique<PageHarness<ZoneVoicePage>>(services);
        page->page->Retranslate();
    }
    void TearDown() override { Languages().Clear(); }
    ZoneVoicePage& Page() { return *page->page; }
    // Applies a record as the module reports it and shows the configuration.
    void Report(const tduomenys& record) {
        config::handlers::ZoneVoiceIndex(page->cfg, record);
        page->Show();
    }
    QAction* MenuItem(int number) {
        for (QAction* a : Page().VoicePhraseMenu->actions())
            if (a->data().toInt() == number) return a;
        return nullptr;
    }
    void Choose(int zone, int slot, int number) {
        Page().VTZoneVoice->setCurrentItem(Page().SlotRow(zone, slot));
        QAction* item = MenuItem(number);
        ASSERT_NE(item, nullptr) << number;
        item->trigger();
    }

    QApplication& app = App();
    QTemporaryDir folder;
    QString statusText;  // what the page put into the status bar
    std::unique_ptr<PageHarness<ZoneVoicePage>> page;
};

TEST_F(ZoneVoicePageTest, SixtyFourZonesOfEightSlotsAndTheMenuOfTheFile) {
    QTreeWidget* tree = Page().VTZoneVoice;
    ASSERT_EQ(tree->topLevelItemCount(), 64);
    for (int z = 0; z < 64; ++z) ASSERT_EQ(tree->topLevelItem(z)->childCount(), 8);
    page->cfg.panel.Name(1, 0) = "Front door";
    page->Show();
    // Each zone with its number; an unnamed one with its number alone.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "1: Front door");
    page->cfg.panel.Name(1, 63) = "";
    page->Show();
    EXPECT_EQ(tree->topLevelItem(63)->text(0), "64");
    // The first item empties a slot (phrase 152); index below 700 and non-zone phrases left out.
    EXPECT_EQ(MenuCaptions(Page().VoicePhraseMenu),
              QStringList({"None=0", "Kitchen=701", "Hall=702", "Garage=703", "Attic=954"}));
    EXPECT_EQ(Page().SlotPlaceholder(), "(empty)");
    EXPECT_EQ(Page().SlotCaption(0, 0), "");
}

TEST_F(ZoneVoicePageTest, ARecordFillsItsZonesSlotsAndWritesBackWithEmptySlotsAsZero) {
    Report(Bytes({0x05, 0x01, 0x02, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}));
    const struct {
        int slot;
        int number;
        const char* caption;
    } expected[] = {{0, 701, "Kitchen"}, {1, 702, "Hall"}, {2, 0, ""}, {3, 0, ""}, {7, 0, ""}};
    for (const auto& e : expected) {
        EXPECT_EQ(Page().SlotNumber(5, e.slot), e.number) << e.slot;
        EXPECT_EQ(Page().SlotCaption(5, e.slot), e.caption) << e.slot;
    }
    EXPECT_EQ(config::ZoneVoiceRecord(page->cfg.zoneVoice, 5),
              Bytes({0x05, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    // Short records and zone 64 change nothing; the captions stay.
    const config::ZoneVoiceIndexes before = page->cfg.zoneVoice;
    Report(Bytes({0x05, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03}));
    Report(Bytes({64, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03}));
    EXPECT_EQ(page->cfg.zoneVoice, before);
    EXPECT_EQ(Page().SlotCaption(5, 0), "Kitchen");
}

TEST_F(ZoneVoicePageTest, ChoosingAPhraseSetsTheFocusedSlot) {
    int edits = 0;
    QObject::connect(&Page(), &Page::edited, [&] { ++edits; });
    Choose(5, 2, 703);
    EXPECT_EQ(Page().SlotCaption(5, 2), "Garage");
    EXPECT_EQ(page->cfg.zoneVoice.rows[5][2], 703);
    Choose(63, 7, 954);
    EXPECT_EQ(config::ZoneVoiceRecord(page->cfg.zoneVoice, 63),
              Bytes({63, 0, 0, 0, 0, 0, 0, 0, 254}));
    // The first item empties the slot, which shows the grey placeholder again.
    Choose(5, 2, 0);
    EXPECT_EQ(Page().SlotCaption(5, 2), "");
    EXPECT_EQ(page->cfg.zoneVoice.rows[5][2], 0);
    EXPECT_EQ(edits, 3);
    // On a zone row the menu changes nothing.
    const config::ZoneVoiceIndexes before = page->cfg.zoneVoice;
    Page().VTZoneVoice->setCurrentItem(Page().VTZoneVoice->topLevelItem(4));
    MenuItem(701)->trigger();
    EXPECT_EQ(page->cfg.zoneVoice, before);
}

TEST_F(ZoneVoicePageTest, TheMenuOpensOnlyOnSlotRows) {
    QTreeWidget* tree = Page().VTZoneVoice;
    tree->expandItem(tree->topLevelItem(0));
    QTest::qWait(1);
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_FALSE(Page().OpenMenu(QPoint(10, 10)));
    EXPECT_FALSE(Page().VoicePhraseMenu->isVisible());
    // A left click selects a slot row; a click on the selected row opens the menu.
    QTreeWidgetItem* slot = Page().SlotRow(0, 1);
    const QPoint at = tree->visualItemRect(slot).center();
    tree->clearSelection();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(tree->currentItem(), slot);
    EXPECT_FALSE(Page().VoicePhraseMenu->isVisible());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(Page().VoicePhraseMenu->isVisible());
    Page().VoicePhraseMenu->hide();
    // The context-menu gesture opens it while a slot row is focused.
    Q_EMIT tree->customContextMenuRequested(at);
    EXPECT_TRUE(Page().VoicePhraseMenu->isVisible());
    Page().VoicePhraseMenu->hide();
    tree->setCurrentItem(tree->topLevelItem(0));
    Q_EMIT tree->customContextMenuRequested(tree->visualItemRect(tree->topLevelItem(0)).center());
    EXPECT_FALSE(Page().VoicePhraseMenu->isVisible());
}

TEST_F(ZoneVoicePageTest, ALanguageChangeRecaptionsSlotsAndKeepsTheirNumbers) {
    WriteTextFile(folder.filePath("voice phrases/Baltic.txt"), kBalticVoice);
    Report(Bytes({0x02, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}));
    page->cfg.panel.Name(1, 2) =
        "\xDE"
        "alias";
    page->Show();
    Page().VTZoneVoice->setCurrentItem(Page().SlotRow(2, 1));
    Languages().SelectLanguage("Baltic");
    Page().Retranslate();
    EXPECT_EQ(Page().SlotCaption(2, 0), QString::fromUtf8("Virtuvė"));
    EXPECT_EQ(Page().SlotCaption(2, 1), "Hall");  // not in the Baltic file: kept
    EXPECT_EQ(Page().SlotCaption(2, 2), QString::fromUtf8("Garažas"));
    EXPECT_EQ(Page().VTZoneVoice->topLevelItem(2)->text(0), QString::fromUtf8("3: Žalias"));
    EXPECT_EQ(Page().SlotPlaceholder(), QString::fromUtf8("(tuščia)"));
    EXPECT_EQ(Page().VoicePhraseMenu->actions().first()->text(), QString::fromUtf8("Nėra"));
    EXPECT_EQ(Page().VTZoneVoice->currentItem(), Page().SlotRow(2, 1));
    EXPECT_EQ(config::ZoneVoiceRecord(page->cfg.zoneVoice, 2),
              Bytes({0x02, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}));
    // A number no file names, read in the place of another phrase, shows as its number rather
    // than as the caption of the phrase the slot held before.
    Report(Bytes({0x02, 0x01, 0x63, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Page().SlotCaption(2, 1), "799");
    EXPECT_EQ(Page().SlotNumber(2, 1), 799);
}

TEST_F(ZoneVoicePageTest, MissingOrEmptyFilesLeaveTheMenuAsItWas) {
    const QStringList before = MenuCaptions(Page().VoicePhraseMenu);
    // The language's file missing: the English one.
    Languages().SelectLanguage("Baltic");
    Page().Retranslate();
    EXPECT_EQ(MenuCaptions(Page().VoicePhraseMenu).size(), before.size());
    // Neither file: the menu stays as it was.
    QFile::remove(folder.filePath("voice phrases/english.txt"));
    EXPECT_FALSE(Page().BuildMenu());
    EXPECT_EQ(MenuCaptions(Page().VoicePhraseMenu).size(), before.size());
    // An empty file: only the item that empties a slot.
    WriteTextFile(folder.filePath("voice phrases/english.txt"), "");
    EXPECT_TRUE(Page().BuildMenu());
    EXPECT_EQ(Page().VoicePhraseMenu->actions().size(), 1);
    // No folder at all: no menu, and it never opens.
    PageHarness<ZoneVoicePage> bare;
    bare.page->Retranslate();
    EXPECT_TRUE(bare.page->VoicePhraseMenu->isEmpty());
    bare.page->VTZoneVoice->setCurrentItem(bare.page->SlotRow(0, 0));
    EXPECT_FALSE(bare.page->OpenMenu(QPoint(1, 1)));
}

TEST_F(ZoneVoicePageTest, TheUploadedVoiceLanguageIsShownOnThePageAndForTheStatusBar) {
    config::handlers::VoiceLanguageName(page->cfg, "Lietuviu\x01\x02");
    page->Show();
    EXPECT_EQ(Page().LabelVoiceLanguageName->text(), "Lietuviu");
    EXPECT_EQ(Page().LabelUploadedVoiceLanguage->text(), "Uploaded voice language:");
    EXPECT_EQ(statusText, "Uploaded voice language: Lietuviu");
}

// ------------------------------------------------------------------ in the window

class ZoneVoiceWindowTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        WriteTextFile(folder.filePath("voice phrases/english.txt"), kEnglishVoice);
        WriteTextFile(folder.filePath("voice phrases/Testish.txt"),
                      "phrase.0701_8=Virtuve\r\nphrase.0702_8=Sale\r\n");
    }
    ZoneVoicePage& Page() { return window->page<ZoneVoicePage>(); }
};

TEST_F(ZoneVoiceWindowTest, ARecordReadSentBackAndRecaptionedInAnotherLanguage) {
    ASSERT_TRUE(module.storeRecord(0x1D, Bytes({0x05, 0x01, 0x02, 0x00, 0xFF, 0, 0, 0, 0})));
    StartAndRead();
    EXPECT_EQ(Page().SlotCaption(5, 0), "Kitchen");
    EXPECT_EQ(Page().SlotCaption(5, 1), "Hall");
    EXPECT_EQ(Page().SlotCaption(5, 3), "");
    window->SendAllSettings();
    RunUntilRead();
    EXPECT_EQ(module.storedRecord(0x1D, 5),
              Bytes({0x05, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    window->ChooseLanguage("Testish");
    Run(10);
    EXPECT_EQ(Page().SlotCaption(5, 0), "Virtuve");
    EXPECT_EQ(Page().SlotCaption(5, 1), "Sale");
    EXPECT_EQ(Page().SlotNumber(5, 0), 701);
    EXPECT_EQ(Page().SlotNumber(5, 1), 702);
    EXPECT_EQ(Page().VoicePhraseMenu->actions().first()->text(), "T152");
}

TEST_F(ZoneVoiceWindowTest, TheModulesVoiceLanguageInThePageAndTheStatusBar) {
    tduomenys name(50, ' ');
    const std::string text = "Lietuviu";
    name[0] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), name.begin() + 1);
    ASSERT_TRUE(module.storeRecord(0x20, name));
    StartAndRead();
    EXPECT_EQ(Page().LabelVoiceLanguageName->text(), "Lietuviu");
    EXPECT_EQ(window->StatusPanelText(1), "Uploaded voice language: Lietuviu");
}

}  // namespace
}  // namespace krd5::app::testing
