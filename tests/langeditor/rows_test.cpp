/*
 * Tests the language editor's row model. Read parses language text into a LanguageDatabase.
 * BuildRows turns its languages into an ordered list of Row values, each holding an address (entry
 * kind, window, control, item) and a hint flag. RowText, RowFits, IsUntranslated and StepMarkOf
 * then look up one row in a chosen language. The expected row lists fix which entries get a row
 * and in what order: window captions and control texts window by window, then phrases. Other tests
 * cover case-insensitive filtering of shown texts and the height of a row being edited.
 */
#include "langeditor/model/rows.h"

#include <gtest/gtest.h>

namespace krd5::lexitor {
namespace {

// The bytes are parsed as if they came from a file named comps.txt. A parse failure is a non-fatal
// test failure carrying the reader's error, and the database is still returned so the test can go
// on.
LanguageDatabase Read(std::string_view bytes) {
    LanguageDatabase db;
    auto r = db.ReadLanguageBytes(bytes, "comps.txt");
    EXPECT_TRUE(r.ok) << r.error;
    return db;
}

// Builds count phrase lines numbered from 1, so Phrases(2, "p") gives "$p1\r\n$p2\r\n". Tests use
// it to reach high phrase numbers whose hint rule differs.
std::string Phrases(int count, const char* prefix) {
    std::string out;
    for (int i = 1; i <= count; ++i) out += "$" + std::string(prefix) + std::to_string(i) + "\r\n";
    return out;
}

const char* const kWindows =
    "=Form1\tCaption\r\n"
    "&Tab1\tTTntTabSheet\tTab\t\r\n"
    "&Label1\tTTntLabel\tHello\tLabel hint\r\n"
    "&Empty\tTLabel\t\t\r\n"
    "&Combo1\tTComboBox\tA\t\tC\t\r\n"
    "&Flat\tTFlatCombobox\tF\r\n"
    "&Radio1\tTTntRadioGroup\t\tOne\tTwo\t\r\n"
    "=Form2\t\r\n"
    "&Button\tTButton\tOK\t\r\n";

// Control indexes count every control in the window, including those without a row: Tab1 is 0,
// Label1 1, Empty 2 (its text is empty, so no row), Combo1 3, Flat 4 and Radio1 5. Form2 has an
// empty caption, so it has no Caption row, but its Button still gets a row as control 0 of window
// 1.
TEST(BuildRows, OrderAddressesAndHints) {
    LanguageDatabase db =
        Read(std::string("%English\t0\t0\r\n") + kWindows + "$one\r\n$\r\n$three\r\n");
    const std::vector<Row> expected = {
        {{EntryKind::Caption, 0, 0, 0}, false},
        {{EntryKind::ControlText, 0, 0, 0}, false},  // tab sheets have no hint
        {{EntryKind::ControlText, 0, 1, 0}, true},
        {{EntryKind::ListItem, 0, 3, 0}, false},
        {{EntryKind::ListItem, 0, 3, 2}, false},  // the empty item 1 has no row
        {{EntryKind::ListItem, 0, 4, 0}, false},
        {{EntryKind::ControlText, 0, 5, 0}, true},  // no caption but items: a row for the hint
        {{EntryKind::ControlText, 1, 0, 0}, true},  // a window without caption has no row
        {{EntryKind::Phrase, 0, 0, 0}, false},
        {{EntryKind::Phrase, 0, 1, 0}, false},  // an empty phrase has a row: it must be filled
        {{EntryKind::Phrase, 0, 2, 0}, false},
    };
    EXPECT_EQ(BuildRows(db.languages), expected);
}

// There are no windows, so phrase n sits at row n-1. Of 150 phrases, only numbers 110 to 139 carry
// the hint flag.
TEST(BuildRows, PhrasesWithHintsAreNumbers110To139) {
    LanguageDatabase db = Read("%English\t0\t0\r\n" + Phrases(150, "p"));
    const auto rows = BuildRows(db.languages);
    ASSERT_EQ(rows.size(), 150u);
    for (int number = 1; number <= 150; ++number)
        EXPECT_EQ(rows[static_cast<std::size_t>(number - 1)].hashint,
                  number >= 110 && number <= 139)
            << number;
}

// The second language's header carries the number 186, and its 8-bit texts come out as the UTF-16
// strings expected below. Rows are built from both languages, but Lithuanian has only Form1's
// caption and one phrase. Language indexes -1 and 2 give an empty text. An address that an
// existing language cannot hold gives no value at all.
TEST(RowText, ConvertsWithTheLanguagesTableAndReportsAddressesThatDoNotFit) {
    LanguageDatabase db =
        Read(std::string("%English\t0\t0\r\n") + kWindows + "$one\r\n" +
             "%Lietuvi\xF8\t186\t2\r\n=Form1\tAntra\xF0t\xEB\r\n$\xE0\xE8\xE6\r\n");
    const auto rows = BuildRows(db.languages);
    EXPECT_EQ(RowText(db, rows[0], 0), u"Caption");
    EXPECT_EQ(RowText(db, rows[0], 1), u"Antraštė");
    EXPECT_EQ(RowText(db, rows[4], 0), u"C");
    EXPECT_EQ(RowText(db, rows[6], 0), u"");  // the radio group's empty caption
    EXPECT_EQ(RowText(db, rows[0], -1), u"");
    EXPECT_EQ(RowText(db, rows[0], 2), u"");
    EXPECT_FALSE(RowText(db, rows[1], 1).has_value());  // Lithuanian lacks the controls
    const Row phrase{{EntryKind::Phrase, 0, 0, 0}, false};
    EXPECT_EQ(RowText(db, phrase, 1), u"ąčę");
    // IsUntranslated is true for the label row in language 0. It is false for the translated
    // phrase and for a row the Lithuanian language cannot hold.
    EXPECT_TRUE(IsUntranslated(db, rows[2], 0));
    EXPECT_FALSE(IsUntranslated(db, phrase, 1));
    EXPECT_FALSE(IsUntranslated(db, rows[1], 1));
}

// Texts one language leaves empty: the rows stay those of the full language, and every row
// shows the same window and control, list item or phrase number in both languages.
TEST(BuildRows, EmptyTextsKeepTheirRowsSoThePairsHold) {
    const std::string english =
        "%English\t0\t0\r\n=Form1\tCaption\r\n&Label1\tTTntLabel\tHello\t\r\n"
        "&Combo1\tTComboBox\tOne\tTwo\tThree\t\r\n$Power restored\r\n$Battery low\r\n$Door "
        "open\r\n";
    const std::string lithuanian =
        "%Lietuvi\xF8\t186\t2\r\n=Form1\t\r\n&Label1\tTTntLabel\t\t\r\n"
        "&Combo1\tTComboBox\tVienas\t\tTrys\t\r\n$Atsirado maitinimas\r\n$\r\n$Durys atviros\r\n";
    // Rows follow the English entries: the caption is row 0, the label row 1, the three combo
    // items rows 2 to 4, and the phrases rows 5 to 7.
    LanguageDatabase db = Read(english + lithuanian);
    const auto rows = BuildRows(db.languages);
    // Building from English alone gives the same rows, so Lithuanian's empty texts neither add nor
    // remove any row.
    ASSERT_EQ(rows, BuildRows({db.languages[0]}));
    ASSERT_EQ(rows.size(), 8u);
    const struct {
        std::size_t row;
        const char16_t* english;
        const char16_t* lithuanian;
    } pairs[] = {
        {0, u"Caption", u""},     {1, u"Hello", u""},
        {2, u"One", u"Vienas"},   {3, u"Two", u""},
        {4, u"Three", u"Trys"},   {5, u"Power restored", u"Atsirado maitinimas"},
        {6, u"Battery low", u""}, {7, u"Door open", u"Durys atviros"},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(RowText(db, rows[p.row], 0), p.english) << p.row;
        EXPECT_EQ(RowText(db, rows[p.row], 1), p.lithuanian) << p.row;
        // An empty Lithuanian text still counts as translated.
        EXPECT_FALSE(IsUntranslated(db, rows[p.row], 1)) << p.row;
    }
    // A text empty in every language has no row, except a phrase.
    LanguageDatabase empty = Read(
        "%E\t0\t0\r\n=F\t\r\n&L\tTLabel\t\t\r\n$\r\n%L\t186\t2\r\n=F\t\r\n&L\tTLabel\t\t\r\n$\r\n");
    EXPECT_EQ(BuildRows(empty.languages),
              (std::vector<Row>{{{EntryKind::Phrase, 0, 0, 0}, false}}));
}

// A later language longer than the first: its extra entries get rows, which the first language
// shows empty and cannot hold.
TEST(BuildRows, ALaterLanguageLongerThanTheFirstAddsRowsTheFirstLacks) {
    // Lithuanian adds controls B and C and a second window, Form2, none of which English has. They
    // still get rows, and English reports them as not fitting.
    LanguageDatabase db = Read(
        "%English\t0\t0\r\n=Form1\tOne\r\n&A\tTLabel\ta\t\r\n$p1\r\n"
        "%Lietuvi\xF8\t186\t2\r\n=Form1\tVienas\r\n&A\tTLabel\tla\t\r\n&B\tTButton\tlb\t\r\n"
        "&C\tTComboBox\tx\ty\t\r\n=Form2\tDu\r\n$l1\r\n$l2\\hint\r\n");
    const auto rows = BuildRows(db.languages);
    const std::vector<Row> expected = {
        {{EntryKind::Caption, 0, 0, 0}, false},    {{EntryKind::ControlText, 0, 0, 0}, true},
        {{EntryKind::ControlText, 0, 1, 0}, true}, {{EntryKind::ListItem, 0, 2, 0}, false},
        {{EntryKind::ListItem, 0, 2, 1}, false},   {{EntryKind::Caption, 1, 0, 0}, false},
        {{EntryKind::Phrase, 0, 0, 0}, false},     {{EntryKind::Phrase, 0, 1, 0}, false},
    };
    ASSERT_EQ(rows, expected);
    // English holds only Form1's caption, control A and phrase 1, which are rows 0, 1 and 6.
    const bool fitsEnglish[] = {true, true, false, false, false, false, true, false};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(RowFits(db, rows[i], 1)) << i;
        EXPECT_EQ(RowFits(db, rows[i], 0), fitsEnglish[i]) << i;
        EXPECT_EQ(RowText(db, rows[i], 0).has_value(), fitsEnglish[i]) << i;
        if (!fitsEnglish[i]) {
            EXPECT_FALSE(IsUntranslated(db, rows[i], 1)) << i;
            // A row the language cannot hold never gets a step mark.
            EXPECT_EQ(StepMarkOf(db, rows[i], 0), StepMark::None) << i;
        }
    }
}

// Row indexes over kWindows: 1 is the tab sheet, 2 the hinted label, 7 Form2's button and 8 phrase
// 1. Phrase n then sits at row 7 + n. The inline notes treat a file without the "@v" line as
// version 2. There, phrases 115 and 116 get no mark. Under version 3.00, phrase 115 (with a hint
// after the backslash) gets HintPresent and phrase 116 gets Question.
TEST(StepMark, QuestionMarksByHintAndFileVersion) {
    const std::string file = "%English\t0\t0\r\n" + std::string(kWindows) + Phrases(114, "p") +
                             "$With\\a hint\r\n$Plain\r\n";
    const struct {
        const char* version;
        std::size_t row;
        StepMark mark;
    } cases[] = {
        {"", 1, StepMark::None},         // a tab sheet
        {"", 2, StepMark::HintPresent},  // a label with a hint
        {"", 7, StepMark::Question},     // a button without a hint
        {"", 8, StepMark::None},         // phrase 1
        {"", 8 + 114, StepMark::None},   // phrase 115 with a hint, version 2
        {"", 8 + 115, StepMark::None},   // phrase 116, version 2
        {"@v\t3.00\r\n", 8 + 114, StepMark::HintPresent},
        {"@v\t3.00\r\n", 8 + 115, StepMark::Question},
        {"@v\t3.00\r\n", 8, StepMark::None},
        {"@v\t3.00\r\n", 2, StepMark::HintPresent},
    };
    for (const auto& c : cases) {
        LanguageDatabase db = Read(c.version + file);
        const auto rows = BuildRows(db.languages);
        ASSERT_LT(c.row, rows.size());
        EXPECT_EQ(StepMarkOf(db, rows[c.row], 0), c.mark) << c.version << " row " << c.row;
    }
}

// FilterVisibility returns one flag per text. An empty filter shows every text, the empty one too.
// Matching ignores case for Lithuanian and Cyrillic letters as well as ASCII.
TEST(FilterVisibility, ContainsWithoutRegardToCase) {
    const std::vector<std::u16string> texts = {u"Send data to module", u"ĄŽUOLAS", u"", u"модуль"};
    const struct {
        const char16_t* filter;
        std::vector<bool> visible;
    } cases[] = {
        {u"", {true, true, true, true}},         {u"MODULE", {true, false, false, false}},
        {u"ąžuol", {false, true, false, false}}, {u"МОД", {false, false, false, true}},
        {u"x", {false, false, false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(FilterVisibility(texts, c.filter), c.visible);
}

// Per the cases, the height is 18 × (textHeight / 14 rounded half to even, plus one). For example,
// 21 / 14 = 1.5 rounds to 2, giving 3 lines, or 54. And 35 / 14 = 2.5 rounds to 2, also 54, while
// 49 / 14 = 3.5 rounds to 4, giving 90.
TEST(EditedRowHeight, LinesOf14PixelsRoundedHalfToEven) {
    const struct {
        int textHeight;
        int rowHeight;
    } cases[] = {{0, 18}, {7, 18}, {8, 36}, {14, 36}, {21, 54}, {35, 54}, {36, 72}, {49, 90}};
    for (const auto& c : cases)
        EXPECT_EQ(EditedRowHeight(c.textHeight), c.rowHeight) << c.textHeight;
}

}  // namespace
}  // namespace krd5::lexitor
