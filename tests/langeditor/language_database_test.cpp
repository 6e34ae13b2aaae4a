/*
 * Tests the language editor's database end to end: reading the language file from bytes or from
 * disk, padding later languages against the first, adding languages by charset list position,
 * editing entries and hints by address, and writing the file back. Reading accepts more than the
 * configurator's reader, but writing must never produce bytes that reader refuses; a refusal
 * reports the line and where it came from. Helpers give each test its own temporary folder, write
 * raw bytes, list folder names and read bytes that must succeed. kTwoLanguages is the shared
 * fixture most edit tests start from.
 */
#include "langeditor/model/language_database.h"

#include "lang/language.h"
#include "lang/text_lines.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

namespace krd5::lexitor {
namespace {

namespace fs = std::filesystem;

// Gives each test its own empty folder, removed again when the object goes out of scope; it may
// only be built inside a running test, because the name uses the current test's info.
class TempFolder {
  public:
    TempFolder() {
        // The gtest random seed and the test name keep folders of different tests and runs apart.
        path_ =
            fs::temp_directory_path() /
            ("lexitor-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first means a folder left by an aborted earlier run cannot add names that
        // Names() would then report.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    // File("") returns the folder itself, which the tests use wherever a folder path is needed.
    fs::path File(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

void WriteBytes(const fs::path& file, std::string_view bytes) {
    // Binary mode keeps "\r\n" byte for byte on every platform, which the line-based format
    // depends on.
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ShippedFile() {
    // On a read failure this records a non-fatal failure and returns an empty string, so the
    // calling test still runs and fails at its own checks.
    auto bytes = ReadWholeFile(fs::path(KRD5_SOURCE_DATA_DIR) / "comps.txt");
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or("");
}

// Every file the editor writes in these tests must be one the configurator reads whole.
void ExpectTheConfiguratorReads(const fs::path& file) {
    // A fresh table for the configurator's own loader, kept apart from the editor's model.
    TKalbos table;
    const auto r = krd5::LoadLanguageFile(file, table);
    EXPECT_TRUE(r.ok) << file << ": " << r.error;
}

// The names in the folder now, hidden files included.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted, because directory order is unspecified and the tests compare whole vectors.
    std::sort(names.begin(), names.end());
    return names;
}

LanguageDatabase Read(std::string_view bytes) {
    LanguageDatabase db;
    auto r = db.ReadLanguageBytes(bytes, "comps.txt");
    EXPECT_TRUE(r.ok) << r.error;
    return db;
}

// A language line holds name, charset and module code page; '=' starts a window with its caption,
// '&' a control with name, class, text and more tab-separated fields, and '$' a phrase whose text
// after a backslash is its hint. Both languages have the same shape, so CompleteLanguages finds
// nothing to add.
const char* const kTwoLanguages =
    "%English\t0\t0\r\n"
    "=Form1\tCaption\r\n"
    "&Label1\tTTntLabel\tHello\tLabel hint\r\n"
    "&Combo1\tTComboBox\tA\tB\t\r\n"
    "&Radio1\tTTntRadioGroup\tPick\tOne\tTwo\t\r\n"
    "$First\r\n"
    "$Second\\hint\r\n"
    "%Lietuvi\xF8\t186\t2\r\n"
    "=Form1\tAntraste\r\n"
    "&Label1\tTTntLabel\tLabas\t\r\n"
    "&Combo1\tTComboBox\tA\tB\t\r\n"
    "&Radio1\tTTntRadioGroup\tRinktis\tVienas\tDu\t\r\n"
    "$Pirma\r\n"
    "$Antra\r\n";

// Each case holds one file and what must be read from it: the module code page falls back to 0
// when missing or not a plain number, and the version line decides KRD2 or KRD3.
TEST(EditorReader, DiffersFromTheConfiguratorWhereTheEditorAllowsMore) {
    const std::string caption150(150, 'c');
    const struct {
        const char* name;
        std::string file;
        std::int32_t moduleCodePage;
        FileVersion version;
    } cases[] = {
        {"no version line", "%Greek\t161\t7\r\n", 7, FileVersion::KRD2},
        {"only name and charset", "%Greek\t161\r\n", 0, FileVersion::KRD2},
        {"a letter for the module code page", "%Greek\t161\tx\r\n", 0, FileVersion::KRD2},
        {"the rest of the line is the number", "%Greek\t161\t3\t4\r\n", 0, FileVersion::KRD2},
        {"version 3.00", "@FileVersion\t3.00\r\n%Greek\t161\t1\r\n", 1, FileVersion::KRD3},
        {"version 2.00", "@FileVersion\t2.00\r\n%Greek\t161\t1\r\n", 1, FileVersion::KRD2},
        {"version with both digits", "@x\t23.1\r\n%Greek\t161\t1\r\n", 1, FileVersion::KRD3},
        {"digits after the dot do not count", "@x\t2.3\r\n%Greek\t161\t1\r\n", 1,
         FileVersion::KRD2},
        {"version without a dot", "@x\t3\r\n%Greek\t161\t1\r\n", 1, FileVersion::KRD3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageDatabase db = Read(c.file);
        ASSERT_EQ(db.languages.size(), 1u);
        EXPECT_EQ(db.languages[0].charset, 161);
        // In every case, charset 161 maps to table 3.
        EXPECT_EQ(db.languages[0].table, 3);  // Windows-1253
        EXPECT_EQ(db.languages[0].modulecodepage, c.moduleCodePage);
        EXPECT_EQ(db.fileVersion, c.version);
    }

    // A 150-character caption is accepted, "$a\tignored" keeps only "a", and "$\t" reads as an
    // empty phrase.
    LanguageDatabase db =
        Read("%E\t0\t0\r\n=Form1\t" + caption150 + "\r\n$\r\n$a\tignored\r\n$\t\r\n");
    EXPECT_EQ(db.languages[0].forms[0].caption, caption150);
    EXPECT_EQ(db.languages[0].phrases, (std::vector<std::string>{"", "a", ""}));
    // Writing always puts a version line first and drops whatever followed the tab in a phrase.
    EXPECT_EQ(db.LanguageFileBytes(),
              "@FileVersion\t2.00\r\n%E\t0\t0\r\n=Form1\t" + caption150 + "\r\n$\r\n$a\r\n$\r\n");
}

TEST(EditorReader, BadLinesStopWithTheFileNameAndLineNumber) {
    const struct {
        const char* name;
        const char* file;
        const char* error;
        std::size_t languagesLeft;
    } cases[] = {
        {"version 4.00", "%E\t0\t0\r\n@FileVersion\t4.00\r\n$a\r\n", "comps.txt: error in line 2",
         1},
        {"version line without a version", "@FileVersion\r\n", "comps.txt: error in line 1", 0},
        {"charset not a number", "%E\t0\t0\r\n%L\tBaltic\t2\r\n", "comps.txt: error in line 2", 0},
        {"phrase before any language", "\r\n$x\r\n", "comps.txt: error in line 2", 0},
        {"window before any language", "=F\tc\r\n", "comps.txt: error in line 1", 0},
        {"control before a window of its language", "%E\t0\t0\r\n=F\tc\r\n%L\t186\r\n&L\tTLabel\tx",
         "comps.txt: error in line 4", 2},
        {"window without a name", "%E\t0\t0\r\n=\tcaption\r\n", "comps.txt: error in line 2", 1},
        {"control without a name", "%E\t0\t0\r\n=F\tc\r\n&\tTLabel\tx\r\n",
         "comps.txt: error in line 3", 1},
        {"control without a class", "%E\t0\t0\r\n=F\tc\r\n&L\t\tx\r\n",
         "comps.txt: error in line 3", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageDatabase db;
        auto r = db.ReadLanguageBytes(c.file, "comps.txt");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(db.languages.size(), c.languagesLeft);
    }
}

// A missing file is reported by file name only, not by full path.
TEST(EditorReader, FilesThatCannotBeRead) {
    TempFolder folder;
    LanguageDatabase db;
    auto r = db.ReadLanguageFile(folder.File("comps.txt"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Not found comps.txt");
    // A folder path fails as well; only the failure itself is checked, not its message.
    r = db.ReadLanguageFile(folder.File(""));  // a folder, not a file
    EXPECT_FALSE(r.ok);

    // An empty file is valid and yields no languages.
    WriteBytes(folder.File("comps.txt"), "");
    r = db.ReadLanguageFile(folder.File("comps.txt"));
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(db.languages.empty());
}

TEST(EditorReader, OddAndLargeInputNeverBreaksTheRoundTrip) {
    // A fixed seed makes the 64 KiB of random bytes the same on every run.
    std::mt19937 random(7);
    std::string binary(64 * 1024, '\0');
    for (char& c : binary) c = static_cast<char>(random());
    std::string longLine =
        "%E\t0\t0\r\n=F\t" + std::string(100000, 'x') + "\r\n$" + std::string(100000, 'y') + "\r\n";
    std::string large;
    large += "%E\t0\t0\r\n=Form1\tc\r\n";
    while (large.size() < 10 * 1024 * 1024) large += "&L\tTLabel\tsome text\thint\r\n$phrase\r\n";
    for (const std::string* bytes : {&binary, &longLine, &large}) {
        LanguageDatabase db;
        auto r = db.ReadLanguageBytes(*bytes, "comps.txt");
        // Random bytes may be refused; only input that was accepted has to round-trip.
        if (!r.ok) continue;
        db.CompleteLanguages();
        const std::string written = db.LanguageFileBytes();
        LanguageDatabase again = Read(written);
        // Reading the written bytes back must give equal languages, and writing those again must
        // give identical bytes.
        EXPECT_EQ(again.languages, db.languages);
        EXPECT_EQ(again.LanguageFileBytes(), written);
    }
    // The long line must be accepted, so the loop above cannot have skipped it.
    LanguageDatabase db = Read(longLine);
    EXPECT_EQ(db.languages[0].forms[0].caption.size(), 100000u);
}

TEST(CompleteLanguages, PadsByPositionFromTheFirstLanguage) {
    // The first language E has two windows, with two and one controls, and five phrases. L has one
    // window with one control and three phrases. M has one more control, a third window and a
    // sixth phrase.
    LanguageDatabase db = Read(
        "%E\t0\t0\r\n=F1\tOne\r\n&A\tTLabel\ta\th\r\n&B\tTLabel\tb\t\r\n=F2\tTwo\r\n&"
        "C\tTLabel\tc\t\r\n"
        "$1\r\n$2\r\n$3\r\n$4\r\n$5\r\n"
        "%L\t186\t2\r\n=X1\tVienas\r\n&A\tTLabel\tla\t\r\n$l1\r\n$l2\r\n$l3\r\n"
        "%M\t204\t1\r\n=F1\tOne\r\n&A\tTLabel\ta\th\r\n&B\tTLabel\tb\t\r\n&Extra\tTLabel\te\t\r\n"
        "=F2\tTwo\r\n&C\tTLabel\tc\t\r\n=F3\tThree\r\n$1\r\n$2\r\n$3\r\n$4\r\n$5\r\n$6\r\n");
    db.CompleteLanguages();
    EXPECT_TRUE(db.Modified);
    const tkalba& en = db.languages[0];
    const tkalba& lt = db.languages[1];
    // L gains E's phrases "4" and "5" in positions 3 and 4; its own three stay.
    EXPECT_EQ(lt.phrases, (std::vector<std::string>{"l1", "l2", "l3", "4", "5"}));
    ASSERT_EQ(lt.forms.size(), 2u);
    EXPECT_EQ(lt.forms[0].name, "X1");  // names are not compared
    EXPECT_EQ(lt.forms[0].components.size(), 2u);
    EXPECT_EQ(lt.forms[0].components[0].text, "la");
    // The missing second control of window 0 is copied from E's control at the same position.
    EXPECT_EQ(lt.forms[0].components[1].text, "b");
    // Window F2 is missing in L, so it is copied whole, name and caption included.
    EXPECT_EQ(lt.forms[1].name, en.forms[1].name);
    EXPECT_EQ(lt.forms[1].caption, en.forms[1].caption);
    EXPECT_EQ(lt.forms[1].components.size(), 1u);
    // A language with more than the first keeps all of it.
    const tkalba& ru = db.languages[2];
    EXPECT_EQ(ru.forms.size(), 3u);
    EXPECT_EQ(ru.forms[0].components.size(), 3u);
    EXPECT_EQ(ru.phrases.size(), 6u);

    LanguageDatabase same = Read(kTwoLanguages);
    same.CompleteLanguages();
    // When no language needs padding, Modified stays false.
    EXPECT_FALSE(same.Modified);
}

// n counts items from 0. Past the end, empty items are added, so "A\tB\t" with n=3 becomes "A",
// "B", "", "X". The result never ends with a tab.
TEST(ReplaceListItem, KeepsTheOtherItemsAndEndsWithoutTab) {
    const struct {
        const char* list;
        int n;
        const char* result;
    } cases[] = {
        {"A\tB\t", 1, "A\tX"},    {"A\tB\t", 3, "A\tB\t\tX"}, {"A\tB\t", 0, "X\tB"},
        {"A\t\tC", 1, "A\tX\tC"}, {"", 2, "\t\tX"},           {"A", 0, "X"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplaceListItem(c.list, c.n, "X"), c.result) << c.list;
    // The empty item between two tabs is kept; the tab at the end adds no item.
    EXPECT_EQ(ListItems("A\t\tB\t"), (std::vector<std::string_view>{"A", "", "B"}));
}

TEST(AddLanguage, RefusesWithTheDialogTexts) {
    // The arguments are name, module code page, charset list position and the language to copy
    // from.
    LanguageDatabase db = Read(kTwoLanguages);
    const struct {
        const char16_t* name;
        int charsetPosition;
        const char* error;
    } cases[] = {
        {u"", 2, "Enter language name"},
        {u"English", 2, "Language already exsists"},
        {u"Lietuvių", 2, "Language already exsists"},  // the stored name read in code page 1257
        {u"Latviski", -1, "Select CharSet"},
        {u"", -1, "Enter language name"},
    };
    for (const auto& c : cases) {
        auto r = db.AddLanguage(c.name, -1, c.charsetPosition, 0);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
    }
    // Position 2 is the Baltic entry, whose code page has no Cyrillic; the message names the first
    // character that cannot be stored.
    auto r = db.AddLanguage(u"Русский", -1, 2, 0);  // Cyrillic in the Baltic code page
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Р"), std::string::npos) << r.error;
    EXPECT_EQ(db.languages.size(), 2u);
    // None of the refusals added a language or set Modified.
    EXPECT_FALSE(db.Modified);

    // Names are compared case-sensitively, so a name that differs only in case is accepted.
    r = db.AddLanguage(u"english", -1, 4, 0);  // differs only in case
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(db.languages.back().name, "english");
}

// Each list position must give its charset and table number; a module code page of -1 is stored as
// 0.
TEST(AddLanguage, CharsetListPositionsAndTheNewLanguagesTexts) {
    const struct {
        int position;
        std::int32_t charset;
        std::int32_t table;
    } cases[] = {{0, 255, 1}, {1, 238, 1}, {2, 186, 0}, {3, 204, 2},
                 {4, 0, 1},   {5, 161, 3}, {6, 162, 5}, {7, 163, 6}};
    for (const auto& c : cases) {
        LanguageDatabase db = Read(kTwoLanguages);
        ASSERT_TRUE(db.AddLanguage(u"New", -1, c.position, 1).ok);
        const tkalba& added = db.languages.back();
        EXPECT_EQ(added.charset, c.charset) << c.position;
        EXPECT_EQ(added.table, c.table) << c.position;
        EXPECT_EQ(added.modulecodepage, 0);
        EXPECT_TRUE(db.Modified);
    }
    const std::string_view entries[] = {"(255) OEM",     "(238) Easteurope ", "(186) Baltic",
                                        "(204) Cyrilic", "(0)Ansi",           "(161)Greek",
                                        "(162)Turkish",  "(163)Vietnamese"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(CharsetListEntry(i), entries[i]);
    // A position past the list gives charset 0.
    EXPECT_EQ(CharsetOfListPosition(8), 0);

    // Shaped like the source, filled from the first language; where the source has more than
    // the first language, the source's entries.
    LanguageDatabase db = Read(std::string(kTwoLanguages) + "$Trecia\r\n");
    ASSERT_TRUE(db.AddLanguage(u"Latviešu valoda ir ļoti skaista valoda", 5, 2, 1).ok);
    const tkalba& added = db.languages.back();
    EXPECT_EQ(added.name, "Latvie\xF0u valoda ir \xEFoti skaist");  // 30 characters, 1257
    EXPECT_EQ(added.modulecodepage, 5);
    EXPECT_EQ(added.forms, db.languages[0].forms);
    // The first two phrases come from English; "Trecia" exists only in the source, so it is taken
    // from there.
    EXPECT_EQ(added.phrases, (std::vector<std::string>{"First", "Second\\hint", "Trecia"}));
}

TEST(EditEntries, EveryKindOfAddress) {
    // An EntryAddress holds kind, window, index within that window or phrase list, and list item.
    // Every edit below goes to language 1.
    LanguageDatabase db = Read(kTwoLanguages);
    const struct {
        EntryAddress address;
        const char16_t* text;
        const char* stored;
    } cases[] = {
        {{EntryKind::Caption, 0, 0, 0}, u"Nauja antraštė", "Nauja antra\xF0t\xEB"},
        {{EntryKind::Phrase, 0, 1, 0}, u"ąčę", "\xE0\xE8\xE6"},
        {{EntryKind::ControlText, 0, 0, 0}, u"Sveiki", "Sveiki"},
        {{EntryKind::ListItem, 0, 1, 1}, u"Bė", "B\xEB"},
        {{EntryKind::ListItem, 0, 1, 3}, u"D", "D"},
        {{EntryKind::ControlText, 0, 2, 0}, u"Two\tlines\r\nhere", "Two lines  here"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(db.SetEntryText(1, c.address, c.text));
        EXPECT_EQ(db.EntryText(1, c.address), c.stored);
    }
    EXPECT_TRUE(db.Modified);
    // Item 1 was replaced; setting item 3 added an empty item 2 before the new "D".
    EXPECT_EQ(db.languages[1].forms[0].components[1].text, "A\tB\xEB\t\tD");
    EXPECT_EQ(db.languages[0].forms[0].caption, "Caption");  // only the edited language

    // Each of these is one past the end or negative: one window, two phrases, three controls, item
    // -1, and a kind value outside the enum.
    const EntryAddress outside[] = {
        {EntryKind::Caption, 1, 0, 0},   {EntryKind::Phrase, 0, 2, 0},
        {EntryKind::Phrase, 0, -1, 0},   {EntryKind::ControlText, 0, 3, 0},
        {EntryKind::ListItem, 0, 1, -1}, {static_cast<EntryKind>(7), 0, 0, 0},
    };
    const auto before = db.languages;
    for (const auto& address : outside) {
        EXPECT_FALSE(db.SetEntryText(1, address, u"x"));
        EXPECT_FALSE(db.EntryText(1, address).has_value());
    }
    // There is no language 2.
    EXPECT_FALSE(db.SetEntryText(2, {EntryKind::Phrase, 0, 0, 0}, u"x"));
    EXPECT_EQ(db.languages, before);
    // Under charset list position 0, "ą" can be stored and "ж" cannot; each character that cannot
    // be stored is returned once.
    EXPECT_EQ(UnmappableCharacters(u"aąжą", 0), u"ж");
    // A '?' typed by the user is not counted as a character that failed to convert.
    EXPECT_EQ(UnmappableCharacters(u"a?b", 0), u"");
}

TEST(EditHints, PhrasesKeepTheirTextAndControlsTheirHint) {
    LanguageDatabase db = Read(kTwoLanguages);
    const EntryAddress first{EntryKind::Phrase, 0, 0, 0};
    const EntryAddress second{EntryKind::Phrase, 0, 1, 0};
    const EntryAddress label{EntryKind::ControlText, 0, 0, 0};
    const EntryAddress radio{EntryKind::ControlText, 0, 2, 0};
    // A phrase's hint is the text after its backslash; a phrase without one has an empty hint.
    EXPECT_EQ(db.HintText(0, second), "hint");
    EXPECT_EQ(db.HintText(1, second), "");

    // SetHint on a phrase without a backslash appends one followed by the hint.
    EXPECT_TRUE(db.SetHint(1, first, u"paaiškinimas"));  // a phrase without a backslash
    EXPECT_EQ(db.languages[1].phrases[0], "Pirma\\paai\xF0kinimas");
    // An empty hint keeps the backslash, which leaves the phrase text unchanged.
    EXPECT_TRUE(db.SetHint(0, second, u""));
    EXPECT_EQ(db.languages[0].phrases[1], "Second\\");
    // The newline in a control hint becomes a space.
    EXPECT_TRUE(db.SetHint(1, label, u"Užuomina\nantra"));
    EXPECT_EQ(db.languages[1].forms[0].components[0].hint, "U\xFEuomina antra");
    // Tabs in a radio group's hint are kept, because that field holds its list of items.
    EXPECT_TRUE(db.SetHint(1, radio, u"Vienas\tDu\tTrys\t"));  // a radio group's items
    EXPECT_EQ(db.languages[1].forms[0].components[2].hint, "Vienas\tDu\tTrys\t");
    EXPECT_TRUE(db.Modified);

    // Captions have no hint, and list items have no hint text of their own.
    EXPECT_FALSE(db.SetHint(1, {EntryKind::Caption, 0, 0, 0}, u"x"));
    EXPECT_FALSE(db.SetHint(1, {EntryKind::ControlText, 0, 9, 0}, u"x"));
    EXPECT_FALSE(db.HintText(1, {EntryKind::ListItem, 0, 1, 0}).has_value());
}

TEST(WriteLanguageFile, LinesAndVersion) {
    // The language line lacks a module code page, and the label carries an extra field after its
    // hint.
    LanguageDatabase db = Read(
        "%Greek\t161\r\n=F\tc\r\n&Combo\tTTntComboBox\tA\tB\t\r\n&L\tTLabel\tt\th\textra\r\n"
        "&R\tTRadioGroup\tr\tx\ty\r\n$p\r\n");
    // The writer adds the module code page "0" and drops the label's extra field, while combo box
    // and radio group lines keep all their fields.
    const std::string expected =
        "%Greek\t161\t0\r\n=F\tc\r\n&Combo\tTTntComboBox\tA\tB\t\r\n&L\tTLabel\tt\th\r\n"
        "&R\tTRadioGroup\tr\tx\ty\r\n$p\r\n";
    EXPECT_EQ(db.LanguageFileBytes(), "@FileVersion\t2.00\r\n" + expected);
    db.fileVersion = FileVersion::KRD3;
    EXPECT_EQ(db.LanguageFileBytes(), "@FileVersion\t3.00\r\n" + expected);

    TempFolder folder;
    db.Modified = true;
    auto r = db.WriteLanguageFile(folder.File("comps.txt"));
    EXPECT_TRUE(r.ok) << r.error;
    // A successful write clears Modified.
    EXPECT_FALSE(db.Modified);
    EXPECT_EQ(ReadWholeFile(folder.File("comps.txt")), "@FileVersion\t3.00\r\n" + expected);
    // Only comps.txt is left, so no temporary name beside it survives the save.
    EXPECT_EQ(Names(folder.File("")), std::vector<std::string>{"comps.txt"});
    ExpectTheConfiguratorReads(folder.File("comps.txt"));

    db.Modified = true;
    // The message names the whole path: the user sees which folder refused the file.
    const fs::path unwritable = folder.File("missing") / "comps.txt";
    r = db.WriteLanguageFile(unwritable);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(unwritable.string()), std::string::npos) << r.error;
    // A failed write keeps Modified set, so the edits still count as unsaved.
    EXPECT_TRUE(db.Modified);
}

TEST(ShippedFile, ReadAndWrittenGivesTheSameBytesAfterTheVersionLine) {
    const std::string shipped = ShippedFile();
    LanguageDatabase db = Read(shipped);
    // Some later lines assume the shipped file holds at least English and one other language.
    ASSERT_GE(db.languages.size(), 2u);
    db.CompleteLanguages();
    EXPECT_FALSE(db.Modified);
    // The shipped file has no version line; apart from the one added, the bytes must match
    // exactly.
    EXPECT_EQ(db.LanguageFileBytes(), "@FileVersion\t2.00\r\n" + shipped);
}

TEST(ShippedFile, TheConfiguratorReadsWhatTheEditorWrites) {
    LanguageDatabase db = Read(ShippedFile());
    const int lt = 1;
    // The expected bytes below depend on language 1 using the Baltic charset.
    ASSERT_EQ(db.languages[lt].charset, 186);
    ASSERT_TRUE(db.SetEntryText(lt, {EntryKind::Phrase, 0, 4, 0}, u"ąčę"));
    // Phrase 115 and control 8 are positions in the shipped file.
    ASSERT_TRUE(db.SetHint(lt, {EntryKind::Phrase, 0, 115, 0}, u"Nauja užuomina"));
    ASSERT_TRUE(db.SetHint(lt, {EntryKind::ControlText, 0, 8, 0}, u""));
    ASSERT_TRUE(db.AddLanguage(u"Latviešu", 5, 2, 0).ok);
    const std::string written = db.LanguageFileBytes();
    EXPECT_NE(written.find("\r\n$\xE0\xE8\xE6\r\n"), std::string::npos);

    TKalbos table;
    // The configurator's reader parses the written bytes directly, without a file on disk.
    auto r = krd5::ReadLanguageFile(written, table);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1].phrases[4], "\xE0\xE8\xE6");
    // The added language copies from language 0, so it carries English's phrases.
    EXPECT_EQ(table[2].phrases, db.languages[0].phrases);

    // An edit never empties a phrase: the configurator would refuse the whole file at it.
    const auto before = db.languages;
    EXPECT_FALSE(db.SetEntryText(lt, {EntryKind::Phrase, 0, 0, 0}, u""));
    EXPECT_EQ(db.languages[lt].phrases[0], before[lt].phrases[0]);
    // Captions, control texts and list items may be empty: the configurator takes them.
    EXPECT_TRUE(db.SetEntryText(lt, {EntryKind::Caption, 0, 0, 0}, u""));
    EXPECT_TRUE(db.SetEntryText(lt, {EntryKind::ControlText, 0, 8, 0}, u""));
    // After these edits nothing in the database would make the configurator refuse the file.
    EXPECT_FALSE(db.ConfiguratorRefusal().has_value());
}

// A file that already holds an empty phrase (the editor reads it) is never written: the
// configurator would refuse it and lose every language. The refusal says where the line is from.
TEST(WriteLanguageFile, NothingIsWrittenThatTheConfiguratorWouldRefuse) {
    TempFolder folder;
    // The file already on disk, which must stay unchanged after every refused write.
    const std::string old = "%English\t0\t0\r\n$One\r\n";
    WriteBytes(folder.File("comps.txt"), old);
    const struct {
        const char* name;
        const char* file;
        std::size_t line;  // in the written file, after its version line
        LineOrigin::What what;
        int language;
        int index;
    } cases[] = {
        {"an empty phrase",
         "%English\t0\t0\r\n$One\r\n$\r\n%Lietuvi\xF8\t186\t2\r\n$Vienas\r\n$Du\r\n", 4,
         LineOrigin::What::Phrase, 0, 1},
        {"a phrase that is only a TAB",
         "%English\t0\t0\r\n$One\r\n$Two\r\n%Lietuvi\xF8\t186\t2\r\n$\tx\r\n", 6,
         LineOrigin::What::Phrase, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageDatabase db = Read(c.file);
        db.Modified = true;
        const Result r = db.WriteLanguageFile(folder.File("comps.txt"));
        EXPECT_FALSE(r.ok);
        ASSERT_TRUE(r.refusal.has_value());
        EXPECT_EQ(r.refusal->line, c.line);
        // The reader's error starts with the line number, followed by its own message and file
        // name.
        EXPECT_EQ(r.refusal->readerError, std::to_string(c.line) + " bloga eilute QTMcomps.txt");
        EXPECT_EQ(r.refusal->origin.what, c.what);
        EXPECT_EQ(r.refusal->origin.language, c.language);
        EXPECT_EQ(r.refusal->origin.index, c.index);
        EXPECT_NE(r.error.find(r.refusal->readerError), std::string::npos) << r.error;
        EXPECT_TRUE(db.Modified);
        EXPECT_EQ(ReadWholeFile(folder.File("comps.txt")), old);
        EXPECT_EQ(Names(folder.File("")), std::vector<std::string>{"comps.txt"});
    }
    // Once the phrase is filled the file is written, and the configurator reads it.
    LanguageDatabase db = Read(cases[0].file);
    // SetEntryText also sets Modified, so the write below goes ahead without setting it by hand.
    ASSERT_TRUE(db.SetEntryText(0, {EntryKind::Phrase, 0, 1, 0}, u"Two"));
    EXPECT_TRUE(db.WriteLanguageFile(folder.File("comps.txt")).ok);
    ExpectTheConfiguratorReads(folder.File("comps.txt"));
}

// A later language longer than the first is a valid file: it is written as it is.
TEST(WriteLanguageFile, LaterLanguagesLongerThanTheFirstAreKept) {
    // The file already has a version line, and Lithuanian has more windows and phrases than
    // English.
    const std::string file =
        "@FileVersion\t2.00\r\n%English\t0\t0\r\n=Form1\tOne\r\n$p1\r\n"
        "%Lietuvi\xF8\t186\t2\r\n=Form1\tVienas\r\n&A\tTLabel\tla\t\r\n=Form2\tDu\r\n$l1\r\n$"
        "l2\r\n";
    LanguageDatabase db = Read(file);
    db.CompleteLanguages();
    // Longer later languages need no padding, so nothing is marked as modified.
    EXPECT_FALSE(db.Modified);
    ASSERT_TRUE(db.AddLanguage(u"Latviešu", -1, 2, 0).ok);
    ASSERT_TRUE(db.AddLanguage(u"Eesti", -1, 2, 1).ok);
    EXPECT_EQ(db.languages[2].phrases, (std::vector<std::string>{"p1"}));  // shaped like English
    // Copying from language 1 gives English's "p1" first, then the extra "l2" that only the source
    // has.
    EXPECT_EQ(db.languages[3].phrases, (std::vector<std::string>{"p1", "l2"}));
    TempFolder folder;
    ASSERT_TRUE(db.WriteLanguageFile(folder.File("comps.txt")).ok);
    // The file is kept as it was, so the old text must be an exact prefix of the new one, followed
    // by the two added languages.
    EXPECT_EQ(ReadWholeFile(folder.File("comps.txt")).value_or("").substr(0, file.size()), file);
    ExpectTheConfiguratorReads(folder.File("comps.txt"));
}

// The save goes through the programs' one file layer: a link keeps pointing at the file it
// named, the file keeps its mode and group, and no name beside it is ever written through.
TEST(WriteLanguageFile, LinksModeGroupAndStrayFilesBesideIt) {
    TempFolder folder;
    fs::create_directories(folder.File("shared"));
    const fs::path target = folder.File("shared") / "comps.txt";
    const fs::path link = folder.File("comps.txt");
    WriteBytes(target, "%English\t0\t0\r\n$Old\r\n");
    // comps.txt in the test folder is a link to the real file under "shared".
    fs::create_symlink(target, link);
    // Another group than a new file of ours would get.
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
    ASSERT_EQ(::chown(target.c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0660), 0);
    // A leftover of an older save, a link to a file of someone else's.
    const fs::path victim = folder.File("victim.txt");
    WriteBytes(victim, "keep me");
    // A link named like a save's temporary file, pointing at an unrelated file, must neither be
    // followed nor removed.
    fs::create_symlink(victim, folder.File("comps.txt.new"));

    LanguageDatabase db;
    ASSERT_TRUE(db.ReadLanguageFile(link).ok);
    ASSERT_TRUE(db.SetEntryText(0, {EntryKind::Phrase, 0, 0, 0}, u"New"));
    const Result r = db.WriteLanguageFile(link);
    ASSERT_TRUE(r.ok) << r.error;

    EXPECT_TRUE(fs::is_symlink(link));
    // The link still exists and points at the same target, so the save wrote the target rather
    // than replacing the link.
    EXPECT_EQ(fs::read_symlink(link), target);
    EXPECT_EQ(ReadWholeFile(target), "@FileVersion\t2.00\r\n%English\t0\t0\r\n$New\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // Only the permission bits are compared, so the file type bits in st_mode do not matter.
    EXPECT_EQ(info.st_mode & 07777, 0660u);
    EXPECT_EQ(info.st_gid, group);
    // The file behind the leftover link keeps its bytes, and the link itself is still there.
    EXPECT_EQ(ReadWholeFile(victim), "keep me");
    EXPECT_TRUE(fs::is_symlink(folder.File("comps.txt.new")));
    // No temporary file is left beside the target either.
    EXPECT_EQ(Names(folder.File("shared")), std::vector<std::string>{"comps.txt"});
    ExpectTheConfiguratorReads(link);
}

}  // namespace
}  // namespace krd5::lexitor
