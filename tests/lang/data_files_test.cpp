/*
 * Tests the readers of the program's data files: the CID event catalogue, the custom CID SMS list,
 * the APN list and the voice phrase files. Each reader is fed text straight from a string, and
 * each loader is also given paths that are missing or are folders. The CID and SMS tests build a
 * LanguageTable with ReadLanguageFile first, because display names and the SMS length check read
 * phrases from it. The disk tests make a folder under the system temp directory and remove it at
 * the end.
 */
#include "lang/data_files.h"

#include "lang/codepages.h"
#include "lang/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace krd5 {
namespace {

// The comment and blank lines give no entry, so nine lines yield seven entries. Keywords come out
// lower-cased ("ZONE" becomes "zone"). Both "1" and "true" read as true, and "false" and "0" as
// false. A phrase field that is not a number ("x") becomes -1. Key 1130 gives qualifier 6 and
// digits 1,3,0, and key 3401 gives qualifier 7.
TEST(CidCatalogue, ReadsColumnsAndFlagsBadKeys) {
    auto cat = ReadCidDescriptions(
        "/ comment\r\n"
        "\r\n"
        "Burglary\t1130\tPartition\tZONE\t1\ttrue\t480\r\n"
        "Opening\t3401\tpartition\tuser\tfalse\t0\tx\r\n"
        "Only a name\r\n"
        "Bad qualifier\t2130\tnull\tnull\r\n"
        "Letter\t11a0\r\n"
        "Long key\t113000\tzone\r\n"
        "A name that is much longer than fifty characters in all, really\t1100\r\n");
    // Entries are kept even when their key is bad, but any bad key makes ok() false.
    EXPECT_FALSE(cat.ok());
    EXPECT_TRUE(cat.fileRead);
    ASSERT_EQ(cat.entries.size(), 7u);
    const auto& b = cat.entries[0];
    EXPECT_EQ(b.key, "1130");
    EXPECT_EQ(b.qualifier, 6);
    EXPECT_EQ(b.eventDigits[0], 1);
    EXPECT_EQ(b.eventDigits[1], 3);
    EXPECT_EQ(b.eventDigits[2], 0);
    EXPECT_EQ(b.firstKeyword, "partition");
    EXPECT_EQ(b.secondKeyword, "zone");
    EXPECT_TRUE(b.restoreAllowed);
    EXPECT_TRUE(b.twentyFourHour);
    EXPECT_EQ(b.phraseNumber, 480);
    const auto& o = cat.entries[1];
    EXPECT_EQ(o.qualifier, 7);
    EXPECT_FALSE(o.restoreAllowed);
    EXPECT_FALSE(o.twentyFourHour);
    EXPECT_EQ(o.phraseNumber, -1);
    // "Only a name" has no second field, so its key stays empty.
    EXPECT_EQ(cat.entries[2].key, "");
    // A key longer than four characters is cut to four and is then good.
    EXPECT_TRUE(cat.entries[5].keyValid);
    EXPECT_EQ(cat.entries[6].defaultName.size(), 50u);
    EXPECT_EQ(cat.badKeyLines, (std::vector<std::size_t>{5, 6, 7}));
    EXPECT_EQ(FindCidByKey(cat.entries, "3401"), 1);
    EXPECT_EQ(FindCidByKey(cat.entries, "1999"), -1);
}

// Here ok() also depends on the file being read: a missing file fails, while empty text read from
// a string passes with no entries. The garbage run only has to finish without crashing and stay
// consistent.
TEST(CidCatalogue, MissingFileAndGarbage) {
    auto missing = LoadCidDescriptions("/nonexistent/CID_Descriptions.txt");
    EXPECT_FALSE(missing.fileRead);
    EXPECT_FALSE(missing.ok());
    std::string garbage;
    for (int i = 0; i < 4000; ++i) garbage += static_cast<char>((i * 131) & 0xFF);
    auto cat = ReadCidDescriptions(garbage);
    EXPECT_EQ(cat.entries.size() >= cat.badKeyLines.size(), true);
    EXPECT_TRUE(ReadCidDescriptions("").ok());
}

// Language E has phrase 1 with a hint after the backslash and phrase 2 of 60 characters, and
// language L has only phrase 1. A display name takes the phrase text before the backslash.
TEST(CidCatalogue, DisplayNamesFollowTheLanguage) {
    LanguageTable lt;
    ASSERT_TRUE(ReadLanguageFile("%E\t0\t0\r\n$Medical\\Help is needed\r\n$" +
                                     std::string(60, 'n') +
                                     "\r\n"
                                     "%L\t186\t2\r\n$Medicinin\xEB\\Pagalba\r\n",
                                 lt.kalbos)
                    .ok);
    auto cat = ReadCidDescriptions(
        "Medical alarm\t1100\tnull\tzone\t1\t1\t1\r\n"
        "Other\t1101\tnull\tzone\t1\t1\t-1\r\n"
        "Beyond\t1102\tnull\tzone\t1\t1\t9\r\n"
        "Long\t1103\tnull\tzone\t1\t1\t2\r\n");
    ApplyCidDisplayNames(cat.entries, lt);
    EXPECT_EQ(cat.entries[0].displayName, "Medical");
    // Phrase number -1 and phrase 9, which does not exist, both fall back to the name from the
    // first column.
    EXPECT_EQ(cat.entries[1].displayName, "Other");
    EXPECT_EQ(cat.entries[2].displayName, "Beyond");
    // The phrase is cut to the same 50-character limit as default names.
    EXPECT_EQ(cat.entries[3].displayName, std::string(50, 'n'));
    lt.SelectLanguage("L");
    // Applying again after a language switch rebuilds every display name from the new language and
    // leaves the default name alone.
    ApplyCidDisplayNames(cat.entries, lt);
    EXPECT_EQ(cat.entries[0].displayName, "Medicinin\xEB");
    EXPECT_EQ(cat.entries[0].defaultName, "Medical alarm");
}

// The first field sets restore: 2 and 3 mark a restore, while 1 and a non-number do not. The blank
// line is skipped, so five lines give four entries. A code or phrase field that is missing or not
// a number becomes -1. A control byte such as \x01 is dropped from the description.
TEST(CustomSms, FieldsDefaultsAndKinds) {
    auto e = ReadCustomCidSms(
        "/ comment\r\n"
        "1\t130\tpartition\tzone\t400\tx\ty\tBurglary\r\n"
        "3\t130\tPGM\tnull\t-1\t\t\tRestore\x01 text\r\n"
        "abc\tnot\r\n"
        "\r\n"
        "2\r\n");
    ASSERT_EQ(e.size(), 4u);
    EXPECT_FALSE(e[0].restore);
    EXPECT_EQ(e[0].code, 130);
    EXPECT_EQ(e[0].firstKind, kKindPartition);
    EXPECT_EQ(e[0].secondKind, kKindZone);
    EXPECT_EQ(e[0].phraseNumber, 400);
    EXPECT_EQ(e[0].extra1, "x");
    EXPECT_EQ(e[0].description, "Burglary");
    EXPECT_TRUE(e[1].restore);
    EXPECT_EQ(e[1].firstKind, kKindPgm);
    EXPECT_EQ(e[1].description, "Restore text");
    EXPECT_FALSE(e[2].restore);
    EXPECT_EQ(e[2].code, -1);
    EXPECT_EQ(e[2].phraseNumber, -1);
    EXPECT_TRUE(e[3].restore);
    EXPECT_EQ(e[3].code, -1);
    const struct {
        const char* text;
        int kind;
    } kinds[] = {{"zone", 1}, {"Module", 2}, {"users", 3},   {"part", 4},    {"pgm", 5},
                 {"null", 0}, {"", 0},       {"userpgm", 5}, {"partzone", 4}};
    for (auto k : kinds) EXPECT_EQ(CustomSmsKind(k.text), k.kind) << k.text;
    EXPECT_TRUE(LoadCustomCidSms("/nonexistent/CustomCIDSMS.txt").empty());
    // Passing a folder instead of a file also gives an empty list.
    EXPECT_TRUE(LoadCustomCidSms("/").empty());
}

TEST(CustomSms, PhraseCheckCountsAfterPlaceholders) {
    LanguageTable lt;
    std::string file = "%E\t0\t0\r\n$Zone1\r\n";  // phrase 1 of 5 characters
    // Phrase 2: 29 characters containing phrase 1 in another case: 29 - 5 + 1 = 25 passes.
    file += "$zone1 abcdefghijklmnopqrstuvw\r\n";
    // Phrase 3: 30 characters containing it: 26 fails.
    file += "$ZONE1 abcdefghijklmnopqrstuvwx\r\n";
    ASSERT_TRUE(ReadLanguageFile(file, lt.kalbos).ok);
    std::vector<TCustomCIDSMS> entries(1);
    entries[0].phraseNumber = 2;
    EXPECT_EQ(CheckCustomCidSmsPhrases(entries, lt), u"");
    entries[0].phraseNumber = 3;
    // The message shows the text after substitution, then the original in parentheses, and ends
    // with "\n\r".
    EXPECT_EQ(CheckCustomCidSmsPhrases(entries, lt),
              u"Phrase: \u0001 abcdefghijklmnopqrstuvwx (ZONE1 abcdefghijklmnopqrstuvwx) is longer "
              u"than 25 "
              u"symbols. Language: E\n\r");
    entries[0].phraseNumber = 4;
    EXPECT_EQ(CheckCustomCidSmsPhrases(entries, lt), u"Phraseidx: 4 not found in E\n\r");
    entries[0].phraseNumber = -1;
    EXPECT_EQ(CheckCustomCidSmsPhrases(entries, lt), u"Phraseidx: -1 not found in E\n\r");
    unsigned flags = 0;
    EXPECT_EQ(InsertCustomSmsPlaceholders(u"x zone1", lt, 0, &flags), u"x \u0001");
    EXPECT_EQ(flags, 4u);
}

// "orphan" comes before any "&" location and is dropped. A location's second field is its geo id,
// and "x" reads as 0. An operator line holds a name followed by its APNs, and empty APN fields
// such as Play's trailing one are left out.
TEST(ApnList, LocationsOperatorsAndEncodings) {
    const char* text =
        "orphan\tapn\r\n&Lithuania\t141\r\nTelia\tinternet\tgprs.telia.lt\r\nBite\tbanga\r\n"
        "&Nowhere\tx\r\n&Poland\r\nPlay\tinternet\t\r\n";
    auto items = ReadApnList(text, kTable1250);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, "Lithuania");
    EXPECT_EQ(items[0].geoId, 141);
    ASSERT_EQ(items[0].operators.size(), 2u);
    EXPECT_EQ(items[0].operators[0].apns, (std::vector<std::string>{"internet", "gprs.telia.lt"}));
    EXPECT_EQ(items[1].geoId, 0);
    EXPECT_TRUE(items[1].operators.empty());
    EXPECT_EQ(items[2].operators[0].apns, (std::vector<std::string>{"internet"}));

    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string(u"&Lietuva \u0160\t141\r\nOp\tapn\r\n")) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    // A UTF-16LE file with its byte-order mark is converted into bytes of the given code page, so
    // Š comes out as 0xD0 in Windows-1257. The UTF-8 case below gives the same result.
    auto wide = ReadApnList(utf16, kTable1257);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].name, "Lietuva \xD0");
    EXPECT_EQ(wide[0].operators[0].name, "Op");
    auto utf8 = ReadApnList("\xEF\xBB\xBF&Lietuva \xC5\xA0\t141\r\n", kTable1257);
    ASSERT_EQ(utf8.size(), 1u);
    EXPECT_EQ(utf8[0].name, "Lietuva \xD0");
    // A byte-order mark followed by one odd byte gives no items.
    EXPECT_TRUE(ReadApnList("\xFF\xFE\x26", kTable1257).empty());
    EXPECT_TRUE(LoadApnList("/nonexistent/APN.txt", 1).empty());
}

// Only the _8 and _3.8 suffixes give items, and indexes below 700 are dropped. The "no dot" line
// is still taken as 705, and a caption keeps everything after the first '='. The overflow line
// only has to be survived, so the test checks at least three items rather than an exact count.
TEST(VoicePhrases, ZoneItemsOnly) {
    auto items = ReadVoicePhrases(
        "p.0012_8=Too low\r\n"
        "p.0701_3.8=Kitchen\r\n"
        "p.0702_3=Not for zones\r\n"
        "p.0703_18=Neither\r\n"
        "p.0704_8=Hall. Upstairs=2\r\n"
        "no dot 0705_8=Without a dot\r\n"
        "p.0706=No underscore\r\n"
        "p.0707_8 without equals\r\n"
        "=\r\n"
        "p.99999999999999999999_8=overflow\r\n");
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].voiceIndex, 701);
    EXPECT_EQ(items[0].caption, "Kitchen");
    EXPECT_EQ(items[1].voiceIndex, 704);
    EXPECT_EQ(items[1].caption, "Hall. Upstairs=2");
    EXPECT_EQ(items[2].voiceIndex, 705);
    for (const auto& item : items) EXPECT_GE(item.voiceIndex, 700);
}

TEST(VoicePhrases, FileOfTheLanguageElseEnglish) {
    // The file is looked up under "voice phrases" by the language name. When that file is absent,
    // english.txt is used, and when both are absent the load fails.
    const auto dir = std::filesystem::temp_directory_path() / "krd5_voice_test";
    std::filesystem::create_directories(dir / "voice phrases");
    std::vector<VoicePhraseItem> items;
    EXPECT_FALSE(LoadVoicePhrases(dir, u"English", items));
    { std::ofstream(dir / "voice phrases" / "english.txt") << "v.0701_8=Kitchen\r\n"; }
    {
        std::ofstream(dir / "voice phrases" / std::filesystem::path(u"Lietuvių.txt"))
            << "v.0701_8=Virtuve\r\n";
    }
    { std::ofstream(dir / "secret.txt") << "v.0701_8=Outside\r\n"; }
    ASSERT_TRUE(LoadVoicePhrases(dir, u"Lietuvių", items));
    EXPECT_EQ(items.at(0).caption, "Virtuve");
    ASSERT_TRUE(LoadVoicePhrases(dir, u"Francais", items));
    EXPECT_EQ(items.at(0).caption, "Kitchen");
    // A language name cannot lead out of the folder.
    ASSERT_TRUE(LoadVoicePhrases(dir, u"../secret", items));
    EXPECT_EQ(items.at(0).caption, "Kitchen");
    ASSERT_TRUE(LoadVoicePhrases(dir, u"", items));
    EXPECT_EQ(items.at(0).caption, "Kitchen");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace krd5
