// Loads every data file that ships beside the programs with the programs' own readers.

#include "lang/codepages.h"
#include "lang/data_files.h"
#include "lang/language.h"
#include "lang/text_lines.h"
#include "link/codecs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace krd5 {
namespace {

// The data folder comes from the KRD5_SOURCE_DATA_DIR macro, and every test below names its files
// relative to it.
const std::filesystem::path kData = KRD5_SOURCE_DATA_DIR;

// Fixture that loads the shipped comps.txt into lt before each test. SetUp asserts at least two
// languages, so test bodies may index kalbos[0] and kalbos[1] without checking.
class ShippedData : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT in SetUp stops the fixture, and gtest then skips the test body. The
        // result's error text is printed with the failure.
        auto r = LoadLanguageFile(kData / "comps.txt", lt.kalbos);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_GE(lt.kalbos.size(), 2u);
    }
    LanguageTable lt;
};

// The first language is the reference: English, with charset and module code page both 0.
TEST_F(ShippedData, LanguagesAreCompleteAndAlike) {
    EXPECT_EQ(lt.kalbos[0].name, "English");
    EXPECT_EQ(lt.kalbos[0].charset, 0);
    EXPECT_EQ(lt.kalbos[0].modulecodepage, 0);
    for (const tkalba& k : lt.kalbos) {
        // Every language must hold at least the program's own phrases, and exactly as many as the
        // first language. That way a phrase number indexes the same slot in every language.
        EXPECT_GE(k.phrases.size(), static_cast<std::size_t>(kProgramPhraseCount)) << k.name;
        EXPECT_EQ(k.phrases.size(), lt.kalbos[0].phrases.size()) << k.name;
        // The module code page must index the module code page tables, 0 to kModuleCodePageCount -
        // 1.
        EXPECT_GE(k.modulecodepage, 0);
        EXPECT_LT(k.modulecodepage, kModuleCodePageCount);
    }
    // The check reports one line per file, so a clean run yields exactly this single line.
    EXPECT_EQ(CheckLanguageCounts(lt.kalbos), std::vector<std::string>{"comps.txt sizeo OK"});
    // English texts are plain ASCII, so no code page can change them.
    for (const std::string& p : lt.kalbos[0].phrases)
        for (char c : p) EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << p;
}

TEST_F(ShippedData, LithuanianIsTranslatedInItsCodePage) {
    // The name is looked up in the single-byte form the file stores. A negative index means it was
    // not found.
    int index = lt.FindLanguage("Lietuvi\xF8");
    ASSERT_GE(index, 0);
    const tkalba& lithuanian = lt.kalbos[static_cast<std::size_t>(index)];
    EXPECT_EQ(lithuanian.charset, kCharsetBaltic);
    EXPECT_EQ(lithuanian.modulecodepage, 2);
    // same counts phrases identical to the English ones, and national counts phrases holding at
    // least one byte of 0x80 or above.
    std::size_t same = 0;
    std::size_t national = 0;
    for (std::size_t i = 0; i < lithuanian.phrases.size(); ++i) {
        if (lithuanian.phrases[i] == lt.kalbos[0].phrases[i]) ++same;
        for (char c : lithuanian.phrases[i])
            if (static_cast<unsigned char>(c) >= 0x80) {
                // The break counts each phrase once, however many such bytes it has.
                ++national;
                break;
            }
        // Every byte is a defined Windows-1257 character.
        for (char c : lithuanian.phrases[i]) {
            auto b = static_cast<unsigned char>(c);
            if (b >= 0x80) {
                // A byte the table maps to its own value is taken as undefined. The message names
                // the phrase by its 1-based number.
                EXPECT_NE(AnsiCharToWide(b, kTable1257), static_cast<char16_t>(b)) << i + 1;
            }
        }
    }
    // Names, numbers and protocol names stay as they are; the rest is translated.
    EXPECT_LT(same, lithuanian.phrases.size() / 5);
    // With 1000 phrases, for example, fewer than 200 may equal English and more than 333 must hold
    // a non-ASCII byte.
    EXPECT_GT(national, lithuanian.phrases.size() / 3);
}

TEST_F(ShippedData, PhrasesFitWhereTheyAreUsed) {
    // Default SMS phrases reach the module as 16 characters.
    std::vector<int> sms;
    // Slots 0 to 19 of the default phrase table are the SMS defaults.
    for (int slot = 0; slot < 20; ++slot) sms.push_back(DefaultPhraseNumber(slot));
    // Stems of default item names are followed by numbers up to 64.
    const int stems[] = {19, 20, 21, 22, 155};
    // Unicode phrase defaults: 25 UTF-16 characters. 313 and 314 are template messages first:
    // their message texts are longer and the module gets their first 25 characters.
    std::vector<int> unicodeDefaults;
    for (int slot = 20; slot < 40; ++slot) {
        // Slots 20 to 39 hold the Unicode defaults. A 0 means the slot has no phrase, so it is
        // skipped along with 313 and 314.
        int n = DefaultPhraseNumber(slot);
        if (n != 0 && n != 313 && n != 314) unicodeDefaults.push_back(n);
    }
    // After the skips, exactly 11 numbers must remain, so the default table itself is checked too.
    EXPECT_EQ(unicodeDefaults.size(), 11u);
    for (std::size_t l = 0; l < lt.kalbos.size(); ++l) {
        const int lang = static_cast<int>(l);
        const std::string& name = lt.kalbos[l].name;
        // The length is in bytes of the language's single-byte text, which is one byte per
        // character.
        for (int n : sms) EXPECT_LE(lt.GetPhrase(n, lang).size(), 16u) << name << " phrase " << n;
        for (int n : stems)
            EXPECT_LE(lt.GetPhrase(n, lang).size() + 2, 16u) << name << " phrase " << n;
        for (int n : unicodeDefaults)
            EXPECT_LE(lt.GetPhraseWide(n, lang).size(), 25u) << name << " phrase " << n;
        for (int n : {16, 17})
            EXPECT_LE(lt.GetPhrase(n, lang).size(), 50u) << name << " phrase " << n;
        for (int n = 1; n <= kProgramPhraseCount; ++n)
            EXPECT_FALSE(lt.GetPhrase(n, lang).empty()) << name << " phrase " << n;
    }
}

TEST_F(ShippedData, CustomSmsListPassesThePhraseCheck) {
    // The custom list must hold at least 20 entries, each with a three-digit code. Each points
    // past the program phrases, into the phrases added for event texts.
    auto entries = LoadCustomCidSms(kData / "CustomCIDSMS.txt");
    ASSERT_GE(entries.size(), 20u);
    for (const TCustomCIDSMS& e : entries) {
        EXPECT_GE(e.code, 100);
        EXPECT_LT(e.code, 1000);
        EXPECT_GT(e.phraseNumber, kProgramPhraseCount);
    }
    // The report is empty when every entry passes. Otherwise it is turned into Windows-1252 bytes
    // so gtest can print it.
    std::u16string report = CheckCustomCidSmsPhrases(entries, lt);
    EXPECT_TRUE(report.empty()) << WideToAnsiByTable(report, kTable1252);
}

TEST_F(ShippedData, ContactIdCatalogue) {
    // fileRead is false when the catalogue could not be read, and the remaining checks would then
    // be meaningless.
    auto cat = LoadCidDescriptions(kData / "CID_Descriptions.txt");
    ASSERT_TRUE(cat.fileRead);
    // badKeyLines collects the lines whose key could not be read.
    EXPECT_TRUE(cat.badKeyLines.empty());
    // These keys must be present. FindCidByKey returns a negative index for a key that is absent.
    for (const char* key : {"1100", "1101", "1110", "1115", "1120", "1121", "1131", "1132", "1134",
                            "1145", "1401", "3401"})
        EXPECT_GE(FindCidByKey(cat.entries, key), 0) << key;
    const std::set<std::string> keywords = {"null", "zone", "user", "partition", "module"};
    std::set<std::string> keys;
    for (const TCIDDescription& d : cat.entries) {
        // std::set::insert reports false on a repeated key.
        EXPECT_TRUE(keys.insert(d.key).second) << "duplicate key " << d.key;
        // Both keywords must come from this fixed set of five.
        EXPECT_TRUE(keywords.count(d.firstKeyword)) << d.key << " " << d.firstKeyword;
        EXPECT_TRUE(keywords.count(d.secondKeyword)) << d.key << " " << d.secondKeyword;
        // Each description's phrase must exist and be non-empty in every language.
        EXPECT_GT(d.phraseNumber, kProgramPhraseCount) << d.key;
        EXPECT_LE(d.defaultName.size(), kCidNameLength);
        for (std::size_t l = 0; l < lt.kalbos.size(); ++l)
            EXPECT_FALSE(lt.GetPhrase(d.phraseNumber, static_cast<int>(l)).empty()) << d.key;
    }
    // For each language: select it, rebuild the display names, then check their length and that
    // they differ.
    for (std::size_t l = 0; l < lt.kalbos.size(); ++l) {
        lt.SelectLanguageIndex(static_cast<int>(l));
        // The display names are filled in place from the language just selected, so they are
        // recomputed on each pass.
        ApplyCidDisplayNames(cat.entries, lt);
        std::set<std::string> names;
        for (const TCIDDescription& d : cat.entries) {
            EXPECT_LE(d.displayName.size(), kCidNameLength) << d.key;
            // The event lists find an entry by its display name: names must differ.
            EXPECT_TRUE(names.insert(d.displayName).second)
                << lt.kalbos[l].name << " " << d.displayName;
        }
    }
}

// Needs no language table, so it runs without the fixture. The APN file is decoded with the
// Windows-1252 table.
TEST(ShippedFiles, ApnList) {
    auto items = LoadApnList(kData / "APN.txt", kTable1252);
    ASSERT_GE(items.size(), 10u);
    for (const TAPNItem& item : items) {
        EXPECT_GT(item.geoId, 0) << item.name;
        EXPECT_FALSE(item.operators.empty()) << item.name;
        for (const TOperator& op : item.operators) {
            EXPECT_FALSE(op.name.empty());
            EXPECT_FALSE(op.apns.empty()) << op.name;
            for (const std::string& apn : op.apns) EXPECT_FALSE(apn.empty()) << op.name;
        }
    }
}

TEST(ShippedFiles, EnglishVoicePhrasesCoverEveryIndex) {
    std::vector<VoicePhraseItem> items;
    // The voice phrases are read from the data folder for a language named in UTF-16. A false
    // return means the file was not loaded.
    ASSERT_TRUE(LoadVoicePhrases(kData, u"English", items));
    std::set<int> indexes;
    for (const VoicePhraseItem& item : items) {
        EXPECT_FALSE(item.caption.empty());
        indexes.insert(item.voiceIndex);
    }
    // Indexes 701 to 954 inclusive, 254 values, must each appear at least once. Repeats merge in
    // the set.
    for (int i = 701; i <= 954; ++i) EXPECT_TRUE(indexes.count(i)) << i;
}

}  // namespace
}  // namespace krd5
