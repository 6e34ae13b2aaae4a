#pragma once
// Every text the configurator and krd5 write into the module, in one inventory: the field's size
// in the module, its character rule and the one function that turns what a person typed or
// pasted into the bytes the configuration keeps, or refuses it with the character at fault.
//
// The configuration keeps each text in one form:
// - digits and hex fields: ASCII bytes, exactly as the module gets them;
// - code-page fields (passwords, owner name, APN and its account, channel addresses): the
//   current language's 8-bit code page, sent as they are;
// - module-alphabet fields (item names, SMS phrases, input SMS texts, additional SMS texts):
//   the current language's 8-bit code page, put through PcToModuleText when written and
//   ModuleToPcText when read;
// - Unicode phrases: UTF-16 code units.
// A text is shown by decoding that form with the same language's table, so a page, a template,
// the Summary, the password box and krd5 all give the same bytes for the same text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace krd5::config {

enum class TextField : std::uint8_t {
    UsbPassword,       // 0x07 / 0x87, and the login 0x42
    OwnerName,         // 0x09
    Apn,               // 0x01
    ApnUserName,       // 0x02
    ApnPassword,       // 0x03
    ChannelAddress,    // 0x00 / 0x05, the address before the colon
    ChannelPort,       // 0x00 / 0x05, the port after the colon
    Account,           // 0x08
    EncryptionKey,     // 0x1C, typed as 32 hex digits
    HeartbeatEventId,  // 0x19, three digits
    SimPin,            // 0x18
    AccessPin,         // 0x14
    MagellanPassword,  // 0x22, the Magellan PC password
    UserPhone,         // 0x0B
    PgmPhone,          // 0x11
    SmsBackupPhone,    // 0x15
    ItemName,          // 0x10
    SmsPhrase,         // 0x0D
    UnicodePhrase,     // 0x2C
    InputSmsText,      // 0x13
    AdditionalSmsText  // 0x16
};

enum class CharRule : std::uint8_t {
    Digits,          // 0-9
    HexDigits,       // 0-9 and A-F; a-f are taken as A-F
    AccountDigits,   // 0-9 and B-F (the Contact ID account); b-f are taken as B-F
    HostName,        // letters and digits of the code page, "." and "-"
    CodePage,        // any printable character of the current language's code page
    ModuleAlphabet,  // the same, converted into the module's alphabet when written
    Utf16            // any character but U+0000 and U+FFFF, as UTF-16 code units
};

struct TextFieldInfo {
    TextField field;
    const char* name;  // the name krd5 uses
    std::size_t size;  // what the module keeps: bytes, or UTF-16 code units for Utf16
    CharRule rule;
    bool lineBreaksToBlanks;  // a line break (CR LF, CR or LF) becomes one blank
    // The field keeps only the characters it can hold and is cut to its size, whatever was typed
    // or pasted (the access PIN and the phone numbers); every other field refuses.
    bool keepsOnlyWhatItHolds;
};

// The whole inventory, in the order of the enumeration.
std::span<const TextFieldInfo> TextFieldInventory();
const TextFieldInfo& FieldInfo(TextField field);

struct TextRefusal {
    enum class Reason : std::uint8_t { Character, TooLong };
    Reason reason = Reason::Character;
    char32_t character = 0;  // the character the field cannot hold (Character)
    std::size_t position = 0;  // its position in the entered text, in characters
    std::size_t limit = 0;     // the module's size of the field (TooLong)
    bool operator==(const TextRefusal&) const = default;
};

struct TextEntry {
    std::string bytes;  // the stored form of an 8-bit field
    std::u16string wide;  // the stored form of a Utf16 field
    std::optional<TextRefusal> refusal;
    bool ok() const { return !refusal.has_value(); }
};

// What a person typed or pasted, as UTF-16, into the field's stored form; table: the current
// language's code-page table. Nothing is dropped or replaced: a character the field cannot hold
// or a text longer than the module keeps is refused (except in the fields that keep only what
// they hold).
TextEntry EnterText(TextField field, std::u16string_view typed, int table);
// The same from UTF-8 (krd5's options, files and standard input); a byte sequence that is not
// UTF-8 is refused as the character U+FFFD.
TextEntry EnterTextUtf8(TextField field, std::string_view utf8, int table);

// The stored form of an 8-bit field as text again, through the same table.
std::u16string StoredText(TextField field, std::string_view stored, int table);

// The refused character for a message: "Ω" (U+03A9); a blank, a tab or a control character by
// its code point only.
std::string DescribeCharacterUtf8(char32_t c);

// UTF-8 and UTF-16 without Qt (the core and krd5 need both).
std::u16string Utf8ToUtf16(std::string_view utf8, bool* valid = nullptr);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace krd5::config
