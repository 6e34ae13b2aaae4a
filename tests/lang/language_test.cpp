/*
 * Tests the comps.txt language file reader and LanguageTable. The reader is checked on languages
 * (%), windows (=), controls (&) and phrases ($), on error messages that carry the 1-based bad
 * line, on length limits and on appending from disk. The table is checked on phrase lookup,
 * language selection with the code page conversions that follow from it, and default phrase slots.
 * Other tests cover the text/hint split of a phrase, the count cross-check between languages, and
 * appending a phrase to every language block. The PhraseTest fixture parses kGoodFile into a
 * LanguageTable before each of its tests.
 */
#include "lang/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace krd5 {
namespace {

// This mixes \r\n, a bare \n and a bare \r as line ends, and its last line has none. The blank
// line and the "#" line are skipped. Lietuviu has charset 186 and module code page 2.
const char* const kGoodFile =
    "%English\t0\t0\r\n"
    "=Form1\tKRD5 Loader\r\n"
    "&Label1\tTLabel\tHello\tA hint\textra\r\n"
    "&ComboBox1\tTComboBox\tA\tB\t\r\n"
    "&RadioGroup1\tTRadioGroup\tPick\tOne\tTwo\t\r\n"
    "$First\r\n"
    "$Second\\with\\hint\tignored\r\n"
    "\r\n"
    "#version line\r\n"
    "%Lietuviu\t186\t2\n"
    "=Form1\tKRD5 Loader LT\r"
    "&Label1\tTLabel\tLabas\t\r\n"
    "$Pirma \xE0\r\n"
    "$Antra";

// The class field decides how the remaining fields are split. A TLabel takes text then hint and
// ignores any extra field. A TComboBox joins every remaining field with TABs into its text,
// keeping the trailing empty one. A TRadioGroup keeps its first field as text and joins the rest
// into its hint. A phrase ends at its first TAB, and its backslashes stay in the stored text.
TEST(LanguageFile, ReadsLanguagesWindowsControlsAndPhrases) {
    TKalbos t;
    auto r = ReadLanguageFile(kGoodFile, t);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].name, "English");
    EXPECT_EQ(t[1].charset, 186);
    EXPECT_EQ(t[1].modulecodepage, 2);
    ASSERT_EQ(t[0].forms.size(), 1u);
    EXPECT_EQ(t[0].forms[0].caption, "KRD5 Loader");
    const auto& c = t[0].forms[0].components;
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].text, "Hello");
    EXPECT_EQ(c[0].hint, "A hint");
    EXPECT_EQ(c[1].text, "A\tB\t");
    EXPECT_EQ(c[1].hint, "");
    EXPECT_EQ(c[2].text, "Pick");
    EXPECT_EQ(c[2].hint, "One\tTwo\t");
    EXPECT_EQ(t[0].phrases, (std::vector<std::string>{"First", "Second\\with\\hint"}));
    EXPECT_EQ(t[1].phrases, (std::vector<std::string>{"Pirma \xE0", "Antra"}));
}

TEST(LanguageFile, BadLinesAndTheirNumbers) {
    const struct {
        const char* name;
        const char* file;
        const char* error;
        std::size_t languagesLeft;
    } cases[] = {
        {"phrase before any language", "$x\r\n", "1 bloga eilute QTMcomps.txt", 0},
        {"window before any language", "=F\tc", "1 bloga eilute QTMcomps.txt", 0},
        {"control before a window", "%E\t0\t0\r\n&L\tTLabel\tx", "2 bloga eilute QTMcomps.txt", 1},
        {"control before its own language's window",
         "%E\t0\t0\r\n=F\tc\r\n%L\t186\t2\r\n&L\tTLabel\tx", "4 bloga eilute QTMcomps.txt", 2},
        {"empty phrase", "%E\t0\t0\r\n$\r\n", "2 bloga eilute QTMcomps.txt", 1},
        {"phrase with a TAB first", "%E\t0\t0\r\n$\tx\r\n", "2 bloga eilute QTMcomps.txt", 1},
        {"window without a name", "%E\t0\t0\r\n=\tcaption", "2 bloga eilute QTMcomps.txt", 1},
        {"control without a class", "%E\t0\t0\r\n=F\tc\r\n&L\t\tx", "3 bloga eilute QTMcomps.txt",
         1},
        {"control without a name", "%E\t0\t0\r\n=F\tc\r\n&\tTLabel\tx",
         "3 bloga eilute QTMcomps.txt", 1},
        {"missing module code page empties the table", "%E\t0\t0\r\n$a\r\n%L\t186",
         "3 bloga eilute QTMcomps.txt", 0},
        {"charset not a number", "%E\t0\t0\r\n%L\tabc\t2", "2 bloga eilute QTMcomps.txt", 0},
        {"number beyond 32 bits", "%E\t0\t4294967296", "1 bloga eilute QTMcomps.txt", 0},
        {"empty lines are counted", "\r\n\n\r%E\t0\t0\r\n$", "5 bloga eilute QTMcomps.txt", 1},
    };
    for (const auto& c : cases) {
        TKalbos t;
        auto r = ReadLanguageFile(c.file, t);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(t.size(), c.languagesLeft) << c.name;
    }
}

// Language, window, control and class names are cut to 30 characters and captions to 100, while
// phrases are not limited. "-1" and "+3" parse as signed numbers. Lines starting with any other
// character, including a space, are skipped.
TEST(LanguageFile, LimitsAndSkippedLines) {
    TKalbos t;
    std::string longName(35, 'N');
    std::string longCaption(150, 'C');
    std::string file = "%" + longName + "\t-1\t+3\r\n=" + std::string(40, 'F') + "\t" +
                       longCaption + "\r\n&" + std::string(40, 'L') + "\t" + std::string(40, 'K') +
                       "\tt\th\r\n" + "xanything\r\n \r\n$" + std::string(100000, 'p');
    ASSERT_TRUE(ReadLanguageFile(file, t).ok);
    EXPECT_EQ(t[0].name, std::string(30, 'N'));
    EXPECT_EQ(t[0].charset, -1);
    EXPECT_EQ(t[0].modulecodepage, 3);
    EXPECT_EQ(t[0].forms[0].name.size(), 30u);
    EXPECT_EQ(t[0].forms[0].caption.size(), 100u);
    EXPECT_EQ(t[0].forms[0].components[0].name.size(), 30u);
    EXPECT_EQ(t[0].forms[0].components[0].classname.size(), 30u);
    EXPECT_EQ(t[0].phrases[0].size(), 100000u);
}

// Garbage may parse or fail, but a failure must still use the usual message. Lines whose first
// character is not a marker are ignored, so plain prose parses as an empty file.
TEST(LanguageFile, EmptyAndGarbageInputDoNotCrash) {
    TKalbos t;
    EXPECT_TRUE(ReadLanguageFile("", t).ok);
    std::string garbage;
    for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    auto r = ReadLanguageFile(garbage, t);
    if (!r.ok) {
        EXPECT_NE(r.error.find(" bloga eilute QTMcomps.txt"), std::string::npos);
    }
    EXPECT_TRUE(ReadLanguageFile("no tabs at all on this line\r\nnor here", t).ok);
}

// The "not found" message names only the file, not its folder, and a folder path fails too.
// Loading the same file twice appends to the table rather than replacing it, giving two languages.
TEST(LanguageFile, FromDiskAppendsAndReportsMissingFile) {
    const auto dir = std::filesystem::temp_directory_path() / "krd5_lang_test";
    std::filesystem::create_directories(dir);
    TKalbos t;
    auto missing = LoadLanguageFile(dir / "nothing" / "comps.txt", t);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "Not found comps.txt");
    EXPECT_FALSE(LoadLanguageFile(dir, t).ok);
    {
        std::ofstream out(dir / "comps.txt", std::ios::binary);
        out << "%E\t0\t0\r\n$a\r\n";
    }
    ASSERT_TRUE(LoadLanguageFile(dir / "comps.txt", t).ok);
    ASSERT_TRUE(LoadLanguageFile(dir / "comps.txt", t).ok);
    EXPECT_EQ(t.size(), 2u);
    std::filesystem::remove_all(dir);
}

class PhraseTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(ReadLanguageFile(kGoodFile, lt.kalbos).ok); }
    LanguageTable lt;
};

// Phrases are numbered from 1, and 0, negative or past-the-end numbers give "". A second argument
// picks a language by index. SelectLanguage is case-sensitive and leaves the current language
// unchanged when it fails. Charset 186 selects table 0 and charset 0 selects table 1, so
// GetPhraseWide turns 0xE0 into ą under Lietuviu.
TEST_F(PhraseTest, NumbersLanguagesAndCurrentState) {
    EXPECT_EQ(lt.CurrentTable, 0);
    EXPECT_EQ(lt.GetPhrase(1), "First");
    EXPECT_EQ(lt.GetPhrase(0), "");
    EXPECT_EQ(lt.GetPhrase(3), "");
    EXPECT_EQ(lt.GetPhrase(-4), "");
    EXPECT_EQ(lt.GetPhrase(1, 1), "Pirma \xE0");
    EXPECT_EQ(lt.GetPhrase(1, 7), "");
    EXPECT_FALSE(lt.SelectLanguage("lietuviu"));
    EXPECT_EQ(lt.CurrentLanguage, 0);
    ASSERT_TRUE(lt.SelectLanguage("Lietuviu"));
    EXPECT_EQ(lt.CurrentLanguage, 1);
    EXPECT_EQ(lt.CurrentCharset, 186);
    EXPECT_EQ(lt.CurrentTable, 0);
    EXPECT_EQ(lt.GetPhrase(2), "Antra");
    EXPECT_EQ(lt.GetPhraseWide(1), u"Pirma \u0105");
    // An explicit language converts with its own table, whatever is current.
    EXPECT_EQ(lt.LanguageTextToWide("\x8A", 0), u"\u0160");
    // Without a language, the current Lietuviu table is used, and there 0x8A maps to U+008A.
    EXPECT_EQ(lt.LanguageTextToWide("\x8A"), u"\u008A");
    // The module conversions use the current language's module code page, 2 here, which swaps 0xE0
    // and 0x0B. English's page 0 leaves the text unchanged.
    EXPECT_EQ(lt.PcToModuleText("P\xE0s"), "P\x0Bs");
    EXPECT_EQ(lt.ModuleToPcText("P\x0Bs"), "P\xE0s");
    ASSERT_TRUE(lt.SelectLanguage("English"));
    EXPECT_EQ(lt.CurrentTable, 1);
    EXPECT_EQ(lt.PcToModuleText("P\xE0s"), "P\xE0s");
}

TEST_F(PhraseTest, LanguageListChoices) {
    // FindLanguage compares exactly, and both lookups return -1 when no language matches.
    EXPECT_EQ(lt.FindLanguageNoCase("LIETUVIU"), 1);
    EXPECT_EQ(lt.FindLanguage("LIETUVIU"), -1);
    EXPECT_EQ(lt.FindLanguageNoCase("Francais"), -1);
    // Choosing the current language again does nothing; the change at start always applies.
    EXPECT_FALSE(lt.LanguageChangeNeeded("English", true));
    EXPECT_TRUE(lt.LanguageChangeNeeded("English", false));
    EXPECT_TRUE(lt.LanguageChangeNeeded("Lietuviu", true));
    LanguageTable empty;
    // With no languages at all, even an empty name at start still needs a change.
    EXPECT_TRUE(empty.LanguageChangeNeeded("", true));
}

// Unicode phrases 9 and 10 (slots 29, 30) have no default: phrases 313 and 314 are the
// program's template messages and must never reach an SMS.
TEST(DefaultPhrases, SlotsToPhraseNumbers) {
    // Slots 0 to 15 map straight to phrases 1 to 16. The later slots are scattered, and any slot
    // outside the table, negative included, gives 0.
    const struct {
        int slot, phrase;
    } cases[] = {{0, 1},    {15, 16},  {16, 144}, {18, 146}, {19, 158}, {20, 174}, {21, 19},
                 {22, 21},  {23, 20},  {24, 22},  {25, 155}, {26, 175}, {28, 177}, {29, 0},
                 {30, 0},   {31, 468}, {32, 469}, {33, 0},   {39, 0},   {-1, 0}};
    for (auto c : cases) EXPECT_EQ(DefaultPhraseNumber(c.slot), c.phrase) << c.slot;
}

// The text is what precedes the first backslash. The hint is the rest, with each further backslash
// turned into "\n\r". A trailing backslash leaves an empty hint.
TEST_F(PhraseTest, TextAndHintParts) {
    const struct {
        const char* phrase;
        const char* text;
        const char* hint;
    } cases[] = {
        {"Second\\with\\hint", "Second", "with\n\rhint"},
        {"plain", "plain", ""},
        {"\\only hint", "", "only hint"},
        {"trail\\", "trail", ""},
    };
    for (auto c : cases) {
        EXPECT_EQ(PhraseText(std::string_view(c.phrase)), c.text);
        EXPECT_EQ(PhraseHint(std::string_view(c.phrase)), c.hint);
    }
    EXPECT_EQ(PhraseHint(std::u16string_view(u"a\\b\\c")), u"b\n\rc");
    EXPECT_EQ(PhraseText(std::u16string_view(u"a\\b\\c")), u"a");
}

TEST(CompsOk, ReportsEveryMismatchAndEndsWithOk) {
    TKalbos t;
    ASSERT_TRUE(ReadLanguageFile("%A\t0\t0\r\n=F\tc\r\n&L\tTLabel\tx\r\n$1\r\n$2\r\n"
                                 "%B\t0\t0\r\n=F\tc\r\n$1\r\n"
                                 "%C\t0\t0\r\n=F\tc\r\n&L\tTLabel\tx\r\n=G\tc\r\n$1\r\n$2\r\n",
                                 t)
                    .ok);
    // Every language is compared with the first one, A. B's window F lacks A's one control and B
    // has a single phrase, which gives two lines. C has an extra window, which gives one line. The
    // final OK line is added even when mismatches were reported.
    EXPECT_EQ(CheckLanguageCounts(t),
              (std::vector<std::string>{"F! turi skirtinga kieki komponentu B",
                                        "B turi skirtinga kieki zinuciu",
                                        "C turi skirtinga kieki formu C", "comps.txt sizeo OK"}));
    TKalbos same;
    ASSERT_TRUE(ReadLanguageFile("%A\t0\t0\r\n$1\r\n%B\t0\t0\r\n$1\r\n", same).ok);
    EXPECT_EQ(CheckLanguageCounts(same), std::vector<std::string>{"comps.txt sizeo OK"});
}

// The new phrase goes after the last "$" line of each language block and also at the end of the
// file, unless the last line is already that phrase. Every line is rewritten with "\r\n". The
// returned index is the new phrase's 1-based number in the first block: 3 after two phrases.
// Reparsing the result only has to run; its result is not checked.
TEST(AddPhrase, ClosesEveryPhraseBlock) {
    const struct {
        const char* in;
        const char* out;
        int index;
    } cases[] = {
        {"%A\t0\t0\r\n$1\r\n$2\r\n%B\t0\t0\r\n$1\r\n$2\r\n",
         "%A\t0\t0\r\n$1\r\n$2\r\n$new\r\n%B\t0\t0\r\n$1\r\n$2\r\n$new\r\n", 3},
        // A last line that is not a phrase: the phrase still goes at the very end.
        {"%A\t0\t0\r\n$1\r\n#end", "%A\t0\t0\r\n$1\r\n$new\r\n#end\r\n$new\r\n", 1},
        {"", "$new\r\n", 1},
    };
    for (auto c : cases) {
        auto r = AddPhraseToLines(c.in, "new");
        EXPECT_EQ(r.bytes, c.out) << c.in;
        EXPECT_EQ(r.phraseIndex, c.index) << c.in;
        TKalbos t;
        ReadLanguageFile(r.bytes, t);
    }
}

TEST(AddPhrase, OnDiskOnlyWhenTheFileExists) {
    const auto dir = std::filesystem::temp_directory_path() / "krd5_addphrase_test";
    std::filesystem::create_directories(dir);
    int index = -1;
    // A missing file is not created, and the index is left unchanged at -1.
    EXPECT_FALSE(AddPhraseToFile(dir / "comps.txt", "x", index));
    EXPECT_EQ(index, -1);
    { std::ofstream(dir / "comps.txt", std::ios::binary) << "%A\t0\t0\r\n$1\r\n"; }
    ASSERT_TRUE(AddPhraseToFile(dir / "comps.txt", "x", index));
    // The file had one phrase, so "x" becomes phrase 2 and reloads as the last phrase.
    EXPECT_EQ(index, 2);
    TKalbos t;
    ASSERT_TRUE(LoadLanguageFile(dir / "comps.txt", t).ok);
    EXPECT_EQ(t[0].phrases.back(), "x");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace krd5
