#include "lang/codepages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>

namespace krd5 {
namespace {

// One byte through the C library's converter, alone, so nothing is composed; nullopt when the
// code page leaves the byte undefined.
std::optional<char16_t> IconvByte(const char* codepage, unsigned char byte) {
    iconv_t cd = iconv_open("UTF-16LE", codepage);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv has no " << codepage;
        return std::nullopt;
    }
    char in[1] = {static_cast<char>(byte)};
    char out[16] = {};
    char* inp = in;
    char* outp = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    std::size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    if (rc != static_cast<std::size_t>(-1)) rc = iconv(cd, nullptr, nullptr, &outp, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    const std::size_t produced = sizeof out - outLeft;
    EXPECT_EQ(produced, 2u) << codepage << " byte " << int(byte) << " gave more than one unit";
    return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                 (static_cast<unsigned char>(out[1]) << 8));
}

TEST(UnicodeTables, EveryByteMatchesTheSystemConverter) {
    for (int table = 0; table < kCodePageTableCount; ++table) {
        const std::string page = "CP" + std::to_string(TableCodePage(table));
        for (int b = 0; b < 256; ++b) {
            auto expected = IconvByte(page.c_str(), static_cast<unsigned char>(b));
            const char16_t want = expected.value_or(static_cast<char16_t>(b));
            EXPECT_EQ(int(AnsiCharToWide(static_cast<std::uint8_t>(b), table)), int(want))
                << page << " byte 0x" << std::hex << b;
        }
    }
}

TEST(UnicodeTables, ChoiceByCharset) {
    const struct {
        int charset, table;
    } cases[] = {{186, 0}, {204, 2}, {161, 3}, {162, 5}, {163, 6},
                 {0, 1},   {238, 1}, {255, 1}, {1, 1},   {-5, 1}};
    for (auto c : cases) EXPECT_EQ(CharsetToTable(c.charset), c.table) << c.charset;
    // Windows-1252 is in the set but no charset chooses it: an English 0x8A is Š of Windows-1250.
    EXPECT_EQ(AnsiToWideByTable("\x8A", CharsetToTable(0)), u"\u0160");
    EXPECT_EQ(AnsiCharToWide(0x81, 0), u'\u0081');
}

TEST(UnicodeTables, TextConversionKeepsEveryByte) {
    EXPECT_EQ(AnsiToWideByTable("", 0), u"");
    // Windows-1258 combining marks stay separate characters after their base letter.
    EXPECT_EQ(AnsiToWideByTable("A\xEC", kTable1258), u"A\u0301");
    EXPECT_EQ(AnsiToWideByTable(std::string("a\0b", 3), 0), std::u16string(u"a\0b", 3));
    EXPECT_EQ(AnsiToWideByTable("\xE0\xE8", kTable1257), u"\u0105\u010D");
    EXPECT_EQ(AnsiToWideByTable("\xC0", 99), u"\u00C0");
}

TEST(UnicodeTables, WayBackToBytes) {
    for (int table = 0; table < kCodePageTableCount; ++table)
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            EXPECT_EQ(WideCharToAnsi(AnsiCharToWide(byte, table), table), byte)
                << table << " " << b;
        }
    // 0xC0 in Windows-1257 is Ą, so À has no byte there; nor has a CJK letter.
    EXPECT_EQ(WideToAnsiByTable(u"\u0105\u4E2D\u00C0", kTable1257), "\xE0??");
    EXPECT_EQ(WideToAnsiByTable(u"\u00C0", kTable1252), "\xC0");
}

TEST(ModuleAlphabets, TableSizesAndNames) {
    const struct {
        int number;
        int pairs;
        const char* name;
    } cases[] = {{0, 0, "English"},     {1, 66, "Russian"}, {2, 18, "Lithuanian"},
                 {3, 6, "Finnish"},     {4, 18, "Polish"},  {5, 26, "Latvian"},
                 {6, 20, "Portuguese"}, {7, 49, "Greek"},   {8, 62, "Hungarian"},
                 {9, 62, "Slovak"},     {10, 62, "Czech"},  {11, 12, "Turkish"}};
    for (auto c : cases) {
        int changed = 0;
        for (int b = 0; b < 256; ++b)
            if (PcToModuleChar(static_cast<std::uint8_t>(b), c.number) != b) ++changed;
        // Every pair's PC byte is distinct, so the count of changed bytes is the pair count
        // (the shared Central European table maps no byte to itself).
        EXPECT_EQ(changed, c.pairs) << c.number;
        EXPECT_STREQ(ModuleCodePageName(c.number), c.name);
    }
    EXPECT_STREQ(ModuleCodePageName(12), "");
}

TEST(ModuleAlphabets, LookupOrderDecidesSharedBytes) {
    const struct {
        int number;
        std::uint8_t in;
        std::uint8_t pcToModule;
        std::uint8_t moduleToPc;
    } cases[] = {
        {4, 0x82, 0x82, 0xD3},  // Ó and ó share 82: reading back gives Ó
        {4, 0x86, 0x86, 0x8F},  // Ź
        {4, 0xF3, 0x82, 0xF3},
        {8, 0x80, 0x80, 0xD1},  // Ń before Ş
        {9, 0x80, 0x80, 0xD1},
        {10, 0x80, 0x80, 0xD1},
        {1, 0x41, 0x41, 0xC0},  // every Latin A read back under Russian becomes А
        {1, 0xC0, 0x41, 0xF7},  // module C0 is ч
        {7, 0xF2, 0xDB, 0xF2},
        {7, 0xDB, 0xDB, 0xD3},
        {11, 0xFD, 0x7E, 0xFD},
        {2, 0x0B, 0x0B, 0xE0},  // module letters below 0x20 read back as national letters
        {12, 0xE0, 0xE0, 0xE0},
        {-1, 0xE0, 0xE0, 0xE0},
        {0, 0xE0, 0xE0, 0xE0},
    };
    for (auto c : cases) {
        EXPECT_EQ(PcToModuleChar(c.in, c.number), c.pcToModule) << c.number << " " << int(c.in);
        EXPECT_EQ(ModuleToPcChar(c.in, c.number), c.moduleToPc) << c.number << " " << int(c.in);
    }
    EXPECT_EQ(PcToModuleTextBy("P\xE0s", 2), "P\x0Bs");
    EXPECT_EQ(ModuleToPcTextBy("P\x0Bs", 2), "P\xE0s");
    EXPECT_EQ(PcToModuleTextBy("\x01\x1F", 2), "\x01\x1F");
}

TEST(WideCase, FoldsNationalLetters) {
    EXPECT_EQ(FindWideNoCase(u"Zona Virtuve", u"zONA"), 0u);
    EXPECT_EQ(FindWideNoCase(u"aČiū", u"čIŪ"), 1u);
    EXPECT_EQ(FindWideNoCase(u"Зона", u"ЗОНА"), 0u);
    EXPECT_EQ(FindWideNoCase(u"Ζώνη", u"ΖΏΝΗ"), 0u);
    EXPECT_EQ(FindWideNoCase(u"ab", u"abc"), std::u16string::npos);
}

}  // namespace
}  // namespace krd5
