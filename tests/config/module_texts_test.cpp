#include "config/module_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "lang/codepages.h"

namespace krd5::config {
namespace {

// Tables of the two shipped languages: English (charset 0 -> Windows-1250), Lithuanian
// (charset 186 -> Windows-1257).
const int kEnglish = CharsetToTable(0);
const int kLithuanian = CharsetToTable(186);

// Reduced: the access PIN and the phone numbers keep their digits and drop the rest, as their
// pages always did; every other field refuses.
enum class Kind { Digits, Reduced, Hex, Account, Host, Text, Unicode };

// Every text the module stores, with the size its record holds (bytes after the index bytes;
// UTF-16 characters for the Unicode phrases), as the module's command list gives them.
struct FieldCase {
    TextField field;
    std::size_t size;
    Kind kind;
};
const FieldCase kFields[] = {
    {TextField::UsbPassword, 16, Kind::Text},
    {TextField::OwnerName, 16, Kind::Text},
    {TextField::Apn, 50, Kind::Text},
    {TextField::ApnUserName, 32, Kind::Text},
    {TextField::ApnPassword, 32, Kind::Text},
    {TextField::ChannelAddress, 44, Kind::Host},  // 50 with ":" and a 5-digit port
    {TextField::ChannelPort, 5, Kind::Digits},
    {TextField::Account, 4, Kind::Account},
    {TextField::EncryptionKey, 32, Kind::Hex},  // 16 key bytes
    {TextField::HeartbeatEventId, 3, Kind::Digits},
    {TextField::SimPin, 8, Kind::Digits},
    {TextField::AccessPin, 8, Kind::Reduced},
    {TextField::MagellanPassword, 4, Kind::Account},
    {TextField::UserPhone, 15, Kind::Reduced},
    {TextField::PgmPhone, 15, Kind::Reduced},
    {TextField::SmsBackupPhone, 15, Kind::Digits},
    {TextField::ItemName, 16, Kind::Text},
    {TextField::SmsPhrase, 16, Kind::Text},
    {TextField::UnicodePhrase, 25, Kind::Unicode},
    {TextField::InputSmsText, 50, Kind::Text},
    {TextField::AdditionalSmsText, 50, Kind::Text},
};

std::u16string Repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }

TEST(ModuleTexts, InventoryHoldsEveryFieldWithItsModuleSize) {
    ASSERT_EQ(TextFieldInventory().size(), std::size(kFields));
    for (const FieldCase& c : kFields) {
        const TextFieldInfo& info = FieldInfo(c.field);
        EXPECT_EQ(info.field, c.field);
        EXPECT_EQ(info.size, c.size) << info.name;
    }
}

// Each field at its full length is taken whole, one character more is refused as too long, and
// nothing is ever cut or replaced.
TEST(ModuleTexts, LengthCountsTheModulesBytes) {
    for (const FieldCase& c : kFields) {
        const char16_t fill = c.kind == Kind::Account ? u'B' : u'7';
        const TextEntry full = EnterText(c.field, Repeat(fill, c.size), kEnglish);
        ASSERT_TRUE(full.ok()) << FieldInfo(c.field).name;
        EXPECT_EQ(c.kind == Kind::Unicode ? full.wide.size() : full.bytes.size(), c.size);
        const TextEntry over = EnterText(c.field, Repeat(fill, c.size + 1), kEnglish);
        if (c.kind == Kind::Reduced) {
            ASSERT_TRUE(over.ok());
            EXPECT_EQ(over.bytes, std::string(c.size, '7'));
            continue;
        }
        ASSERT_FALSE(over.ok()) << FieldInfo(c.field).name;
        EXPECT_EQ(over.refusal->reason, TextRefusal::Reason::TooLong);
        EXPECT_EQ(over.refusal->limit, c.size);
        EXPECT_TRUE(over.bytes.empty() && over.wide.empty());
    }
}

// The same entries over every field: what the field keeps, or the character it refuses.
TEST(ModuleTexts, CharactersEachFieldHolds) {
    struct Entry {
        const char* label;
        std::u16string text;
        int table;
        // Refused character per kind; 0 = taken.
        char32_t digits, hex, account, host, text8, unicode;
    };
    const Entry entries[] = {
        {"cafe accent", u"café", kEnglish, u'c', u'é', u'a', 0, 0, 0},
        {"Lithuanian name", u"Šarūnas Žukauska", kLithuanian, u'Š', u'Š', u'Š', u' ', 0, 0},
        {"Greek letter under Lithuanian", u"AΩ", kLithuanian, u'A', u'Ω', u'A', u'Ω', u'Ω', 0},
        {"pasted with a blank", u"12 34", kEnglish, u' ', u' ', u' ', u' ', 0, 0},
        {"pasted with a tab", u"12\t34", kEnglish, u'\t', u'\t', u'\t', u'\t', u'\t', u'\t'},
        {"pasted with a line break", u"12\n34", kEnglish, u'\n', u'\n', u'\n', u'\n', u'\n',
         u'\n'},
        {"hex letters", u"0aBf", kEnglish, u'a', 0, u'a', 0, 0, 0},
        {"host name", u"alarm-gw.example.lt", kEnglish, u'a', u'l', u'a', 0, 0, 0},
    };
    for (const Entry& e : entries) {
        for (const FieldCase& c : kFields) {
            if (e.text.size() > c.size) continue;
            char32_t expected = 0;
            switch (c.kind) {
                case Kind::Digits: expected = e.digits; break;
                case Kind::Reduced: break;
                case Kind::Hex: expected = e.hex; break;
                case Kind::Account: expected = e.account; break;
                case Kind::Host: expected = e.host; break;
                case Kind::Text: expected = e.text8; break;
                case Kind::Unicode: expected = e.unicode; break;
            }
            // Input SMS texts take a line break as a blank.
            if (c.field == TextField::InputSmsText && e.text.find(u'\n') != std::u16string::npos)
                expected = 0;
            const TextEntry r = EnterText(c.field, e.text, e.table);
            SCOPED_TRACE(std::string(e.label) + " in " + FieldInfo(c.field).name);
            if (expected == 0) {
                ASSERT_TRUE(r.ok()) << std::hex << static_cast<unsigned>(r.refusal->character);
                if (c.kind == Kind::Reduced) {
                    std::string digits;
                    for (char16_t u : e.text)
                        if (u >= u'0' && u <= u'9') digits.push_back(static_cast<char>(u));
                    EXPECT_EQ(r.bytes, digits);
                } else if (c.kind == Kind::Unicode) {
                    EXPECT_EQ(r.wide, e.text);
                } else if (c.kind != Kind::Account) {
                    std::u16string back = StoredText(c.field, r.bytes, e.table);
                    if (c.kind == Kind::Hex) {
                        std::u16string want = e.text;
                        for (char16_t& u : want)
                            if (u >= u'a' && u <= u'f') u = static_cast<char16_t>(u - u'a' + u'A');
                        EXPECT_EQ(back, want);
                    } else if (c.field == TextField::InputSmsText) {
                        std::u16string want = e.text;
                        for (char16_t& u : want)
                            if (u == u'\n') u = u' ';
                        EXPECT_EQ(back, want);
                    } else {
                        EXPECT_EQ(back, e.text);
                    }
                }
            } else {
                ASSERT_FALSE(r.ok());
                EXPECT_EQ(r.refusal->reason, TextRefusal::Reason::Character);
                EXPECT_EQ(r.refusal->character, expected);
            }
        }
    }
}

TEST(ModuleTexts, BytesOfTheCurrentCodePage) {
    // Lithuanian letters are one byte each in Windows-1257: the 16-character owner name fills
    // the module's 16 bytes exactly.
    const TextEntry lt = EnterText(TextField::OwnerName, u"Šarūnas Žukauska", kLithuanian);
    ASSERT_TRUE(lt.ok());
    EXPECT_EQ(lt.bytes, "\xD0" "ar\xFB" "nas \xDE" "ukauska");
    // "é" is 0xE9 in both tables; the USB password typed in the window and given to krd5 in
    // UTF-8 become the same bytes.
    const TextEntry typed = EnterText(TextField::UsbPassword, u"café12", kEnglish);
    const TextEntry given = EnterTextUtf8(TextField::UsbPassword, "caf\xC3\xA9" "12", kEnglish);
    ASSERT_TRUE(typed.ok() && given.ok());
    EXPECT_EQ(typed.bytes, "caf\xE9" "12");
    EXPECT_EQ(given.bytes, typed.bytes);
    // A SIM PIN pasted with letters and a sign is refused, not reduced to "1234".
    const TextEntry pin = EnterText(TextField::SimPin, u"12ab-34", kEnglish);
    ASSERT_FALSE(pin.ok());
    EXPECT_EQ(pin.refusal->character, U'a');
    EXPECT_EQ(pin.refusal->position, 2u);
    // Account, Magellan and key letters are upper-cased.
    EXPECT_EQ(EnterText(TextField::Account, u"12bf", kEnglish).bytes, "12BF");
    EXPECT_EQ(EnterText(TextField::EncryptionKey, u"0aBf", kEnglish).bytes, "0ABF");
    // Input SMS text: CR LF, CR and LF each become one blank.
    EXPECT_EQ(EnterText(TextField::InputSmsText, u"a\r\nb\rc\nd", kEnglish).bytes, "a b c d");
    // A character outside the Basic Multilingual Plane is two UTF-16 units of a Unicode phrase.
    const TextEntry wide = EnterText(TextField::UnicodePhrase, u"Ok \U0001F600", kEnglish);
    ASSERT_TRUE(wide.ok());
    EXPECT_EQ(wide.wide.size(), 5u);
}

TEST(ModuleTexts, BadUtf8AndTheRefusedCharacterForMessages) {
    const TextEntry bad = EnterTextUtf8(TextField::UsbPassword, "ab\xFF", kEnglish);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.refusal->character, 0xFFFDu);
    EXPECT_EQ(bad.refusal->position, 2u);
    bool valid = true;
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF", &valid), u"\uFFFD\uFFFD");  // overlong "/"
    EXPECT_FALSE(valid);
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("Šarūnas \xF0\x9F\x98\x80")), "Šarūnas \xF0\x9F\x98\x80");
    EXPECT_EQ(DescribeCharacterUtf8(U'Ω'), "\"Ω\" (U+03A9)");
    EXPECT_EQ(DescribeCharacterUtf8(U' '), "U+0020");
    EXPECT_EQ(DescribeCharacterUtf8(U'\t'), "U+0009");
}

}  // namespace
}  // namespace krd5::config
