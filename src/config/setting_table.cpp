/*
 * Builds the table of named settings through which a text configuration is shown and read, and
 * applies a list of given values to a module configuration. Each row pairs a page and a name with
 * a show function, which prints the value, and a parse function, which stores a text into the
 * configuration or returns the rule the text breaks; rows without a parse function are read-only.
 * The table is built once, in page order, and FindSetting indexes it by name. ApplySettings looks
 * up each value and refuses unknown, repeated and read-only names. It then resolves secret
 * references, applies word and block rows before the rest on a copy, and commits the copy only
 * when nothing was refused.
 */
#include "config/setting_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "config/module_texts.h"
#include "config/page_rules.h"
#include "lang/codepages.h"
#include "lang/language.h"
#include "link/codecs.h"
#include "link/files.h"
#include "link/payloads.h"

namespace krd5::config {

namespace {

using Rule = std::optional<std::string>;
using Show = std::function<std::string(const ModuleConfiguration&, const ConfigContext&)>;
using Parse = std::function<Rule(ModuleConfiguration&, std::string_view, const ConfigContext&)>;

// ---------------------------------------------------------------- shown forms

std::string Num(long long v) {
    return std::to_string(v);
}
std::string YesNo(bool b) {
    return b ? "yes" : "no";
}
std::string Hex(const tduomenys& bytes) {
    // Empty bytes show as "-", the same mark ParseHexBytes accepts for none where a row allows it,
    // so a shown value reads back.
    return bytes.empty() ? "-" : BytesToHex(bytes);
}
std::string Hex32(std::uint32_t v) {
    char buf[16];
    // The result is always ten characters: for example, 26 gives "0x0000001A", the exact form
    // ParseHex32 requires.
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}
// An 8-bit text of the current language.
std::string Text(const std::string& eightBit) {
    // Reads the bytes through the current language's code page into UTF-16, then into UTF-8, and
    // quotes the result. The quoted form parses back with UnquoteText.
    return QuoteText(Utf16ToUtf8(LanguageTextToWide(eightBit)));
}
std::string Wide(const std::u16string& s) {
    return QuoteText(Utf16ToUtf8(s));
}

using BitNames = std::array<const char*, 8>;
// A name's position is its bit number. Bits and ParseBits both index these arrays, so reordering
// the names changes which bit each name stands for.
constexpr BitNames kFlags1 = {"arming-sms",     "disarming-sms", "call-on-alarm", "android",
                              "mandatory-call", "periodic-test", "alarm-sms",     "trouble-sms"};
constexpr BitNames kFlags2 = {"bypass-reports",
                              "pgm-state-reports",
                              "forward-unknown-sms",
                              "arm-on-short-call",
                              "sms-backup",
                              "prohibit-control",
                              "iphone",
                              "push"};

// Lists the names of the set bits from bit 0 up, joined by commas without blanks. For example,
// 0x41 with kFlags1 gives "arming-sms,alarm-sms", and 0 gives "none".
std::string Bits(std::uint8_t value, const BitNames& names) {
    std::string s;
    for (int bit = 0; bit < 8; ++bit)
        if (value & (1u << bit)) s += (s.empty() ? "" : ",") + std::string(names[bit]);
    return s.empty() ? "none" : s;
}

// These names are also the only input the work-mode row accepts, so changing one changes what a
// configuration may say. Magellan is shown and read as "paradox".
const char* WorkModeName(WorkMode m) {
    switch (m) {
        case WorkMode::Communicator:
            return "communicator";
        case WorkMode::AlarmSystem:
            return "alarm-system";
        case WorkMode::Advanced:
            return "advanced";
        case WorkMode::Magellan:
            return "paradox";
    }
    return "?";
}

// Categories 1 to 5 have their own names; any other number falls back to "item".
const char* CategoryName(int category) {
    switch (category) {
        case 1:
            return "zone";
        case 2:
            return "module";
        case 3:
            return "user";
        case 4:
            return "partition";
        case 5:
            return "pgm";
    }
    return "item";
}

const char* InputFunctionName(int function) {
    switch (function) {
        case 0:
            return "not used";
        case 1:
            return "contact-id";
        case 2:
            return "sms";
    }
    // Null marks an unknown function. The show side then prints the number, and the parse loop
    // only asks for 0 to 2, which all have names.
    return nullptr;
}

// ---------------------------------------------------------------- value parsers

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Accepts only a decimal number, with an optional minus sign and nothing around it. from_chars
// refuses a leading "+" or blank, and the end check refuses trailing text such as "12a". The
// 18-character cap keeps every accepted value inside long long, whose largest value has 19 digits.
std::optional<long long> Integer(std::string_view s) {
    long long v = 0;
    if (s.empty() || s.size() > 18) return std::nullopt;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string RangeRule(long long low, long long high) {
    return "a number from " + Num(low) + " to " + Num(high);
}

// A whole number within low..high.
Rule ParseNumber(std::string_view s, long long low, long long high, long long& out) {
    // A refusal returns the rule text and leaves out untouched, while nullopt means the value was
    // stored. The value parsers below follow the same convention, and the rows return their result
    // as it is.
    const auto v = Integer(s);
    if (!v || *v < low || *v > high) return RangeRule(low, high);
    out = *v;
    return std::nullopt;
}

Rule ParseYesNo(std::string_view s, bool& out) {
    // Only the lowercase words match; "Yes" or "1" are refused.
    if (s == "yes")
        out = true;
    else if (s == "no")
        out = false;
    else
        return std::string("yes or no");
    return std::nullopt;
}

int HexValue(char c) {
    // Returns -1 for anything that is not a hexadecimal digit; both cases of A to F count.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

Rule ParseHex32(std::string_view s, std::uint32_t& out) {
    const std::string rule = "0x and 8 hexadecimal digits";
    // Requires exactly ten characters, so "0x1A" is refused and must be written "0x0000001A". The
    // digits are then shifted in from the left, which gives 26.
    if (s.size() != 10 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return rule;
    std::uint32_t v = 0;
    for (char c : s.substr(2)) {
        const int d = HexValue(c);
        if (d < 0) return rule;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    out = v;
    return std::nullopt;
}

// Exactly length bytes as hexadecimal digits; with orNone, "-" for none.
Rule ParseHexBytes(std::string_view s, std::size_t length, bool orNone, tduomenys& out) {
    // The rule counts characters, two per byte: a length of 8 asks for 16 digits.
    std::string rule = Num(static_cast<long long>(length * 2)) + " hexadecimal digits";
    if (orNone) rule += " or -";
    // The none mark is checked before the length and clears out, rather than leaving out as it
    // was.
    if (orNone && s == "-") {
        out.clear();
        return std::nullopt;
    }
    if (s.size() != length * 2) return rule;
    tduomenys bytes;
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int hi = HexValue(s[i]), lo = HexValue(s[i + 1]);
        if (hi < 0 || lo < 0) return rule;
        // The first digit of each pair is the high nibble: "1A" gives 26.
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    out = std::move(bytes);
    return std::nullopt;
}

// Splits on commas, trims blanks and tabs around each word and sets the bit at the word's
// position; for example, "arming-sms, alarm-sms" with kFlags1 gives 0x41. An empty or unknown word
// refuses the whole value. A repeated word just sets its bit again, and "none" is accepted only on
// its own.
Rule ParseBits(std::string_view s, const BitNames& names, std::uint8_t& out) {
    std::string rule = "none or a list of";
    for (const char* n : names) rule += std::string(" ") + n;
    rule += " joined by commas";
    if (s == "none") {
        out = 0;
        return std::nullopt;
    }
    std::uint8_t v = 0;
    while (true) {
        const std::size_t comma = s.find(',');
        const std::string_view word = Trim(s.substr(0, comma));
        const auto it = std::find(names.begin(), names.end(), word);
        if (it == names.end()) return rule;
        v = static_cast<std::uint8_t>(v | (1u << (it - names.begin())));
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    out = v;
    return std::nullopt;
}

int CurrentTable() {
    // The code-page table of the current language, used by the text parsers below.
    return Languages().TableOf(kCurrentLanguage);
}

std::string CharacterRule(CharRule rule) {
    // CodePage and ModuleAlphabet fields share one explanation; an unlisted rule gives an empty
    // text.
    switch (rule) {
        case CharRule::Digits:
            return "digits only";
        case CharRule::HexDigits:
            return "hexadecimal digits only";
        case CharRule::AccountDigits:
            return "digits and B to F only";
        case CharRule::HostName:
            return "letters, digits, \".\" and \"-\" only";
        case CharRule::CodePage:
        case CharRule::ModuleAlphabet:
            return "characters of the current language only";
        case CharRule::Utf16:
            return "no control characters";
    }
    return "";
}

std::string RefusalRule(const TextFieldInfo& info, const TextRefusal& r) {
    // Turns a refusal from the text layer into the rule shown to the user: either the length
    // limit, or the refused character together with what the field allows.
    if (r.reason == TextRefusal::Reason::TooLong)
        return "text too long for the module: at most " + Num(static_cast<long long>(r.limit)) +
               " characters";
    return "a character the module cannot store: " + DescribeCharacterUtf8(r.character) + " (" +
           CharacterRule(info.rule) + ")";
}

// A quoted text of a field into its stored form: refused as the field refuses it; the fields
// that keep only what they hold refuse here what they would drop.
Rule ParseFieldText(std::string_view value, TextField field, std::string* bytes,
                    std::u16string* wide = nullptr) {
    const std::optional<std::string> text = UnquoteText(value);
    if (!text) return std::string("a text in double quotes");
    const TextFieldInfo& info = FieldInfo(field);
    const int table = CurrentTable();
    // A phone number may start with the international "+", which records read from modules
    // carry; it counts towards the number's length.
    const bool phone = field == TextField::UserPhone || field == TextField::PgmPhone;
    // A leading "+" is kept out of the conversion. The digits alone are checked by calling this
    // function again with no outputs, and then the text is stored as typed, plus sign included.
    // For example, "+1234567890" counts 11 characters against the field size.
    if (phone && !text->empty() && text->front() == '+') {
        const std::string digits = text->substr(1);
        if (digits.size() + 1 > info.size)
            return RefusalRule(info, {TextRefusal::Reason::TooLong, 0, info.size, info.size});
        if (Rule r = ParseFieldText(QuoteText(digits), field, nullptr)) return r;
        if (bytes) *bytes = *text;
        return std::nullopt;
    }
    // Converts the UTF-8 text for this field with the current table; a refusal from here is
    // reported as the field gives it.
    const TextEntry entry = EnterTextUtf8(field, *text, table);
    if (!entry.ok()) return RefusalRule(info, *entry.refusal);
    // For these fields, a stored form that differs from the typed text means something was lost.
    // Walking both texts as UTF-16 to the first difference tells which case it is. Reaching the
    // field size with typed text left means too long: 20 storable characters in a 16-wide field
    // stop at 16. Otherwise the differing typed character is named, or character 0 if the typed
    // text ran out first.
    if (info.keepsOnlyWhatItHolds && entry.bytes != *text) {
        // What the field would drop: the first character that differs, or the text's length.
        const std::u16string typed = Utf8ToUtf16(*text);
        const std::u16string kept = StoredText(field, entry.bytes, table);
        std::size_t at = 0;
        while (at < kept.size() && at < typed.size() && kept[at] == typed[at]) ++at;
        if (at < typed.size() && at == info.size)
            return RefusalRule(info, {TextRefusal::Reason::TooLong, 0, at, info.size});
        return RefusalRule(info, {TextRefusal::Reason::Character,
                                  at < typed.size() ? typed[at] : char32_t{0}, at, info.size});
    }
    // Outputs are written only on success. Either pointer may be null when the caller needs just
    // one form; the phrase rows, for example, ask only for the wide text.
    if (bytes) *bytes = entry.bytes;
    if (wide) *wide = entry.wide;
    return std::nullopt;
}

// A text of the current language without a field of its own (no size the module gives).
Rule ParseLanguageText(std::string_view value, std::string& out) {
    const std::optional<std::string> text = UnquoteText(value);
    if (!text) return std::string("a text in double quotes");
    bool valid = true;
    const std::u16string wide = Utf8ToUtf16(*text, &valid);
    const int table = CurrentTable();
    std::string bytes;
    for (char16_t c : wide) {
        const std::uint8_t b = WideCharToAnsi(c, table);
        // Each character must map to one byte of the current table and back to itself, and must be
        // at least 0x20. A character the table would replace is therefore refused rather than
        // stored changed. Invalid UTF-8 is refused at the first character checked, and an empty
        // text gives empty bytes.
        if (!valid || c < 0x20 || AnsiCharToWide(b, table) != c)
            return "a character the module cannot store: " + DescribeCharacterUtf8(c) +
                   " (characters of the current language only)";
        bytes.push_back(static_cast<char>(b));
    }
    out = bytes;
    return std::nullopt;
}

// Checks only the quotes and the UTF-8 form; no length or character limit is applied here.
Rule ParseWideText(std::string_view value, std::u16string& out) {
    const std::optional<std::string> text = UnquoteText(value);
    if (!text) return std::string("a text in double quotes");
    bool valid = true;
    std::u16string wide = Utf8ToUtf16(*text, &valid);
    if (!valid) return std::string("a text in UTF-8");
    out = std::move(wide);
    return std::nullopt;
}

// ---------------------------------------------------------------- the table

class TableBuilder {
  public:
    // Holds a reference to the caller's vector, so the builder must not outlive it. Page sets the
    // page given to every row added after it.
    explicit TableBuilder(std::vector<SettingRow>& rows) : rows_(rows) {}
    void Page(std::string page) { page_ = std::move(page); }
    // A null parse marks the row read-only. The returned reference points into the vector and is
    // invalidated by the next push_back, so callers set secret or first on it at once, as the
    // chains below do.
    SettingRow& Add(std::string name, Show show, Parse parse) {
        rows_.push_back({page_, std::move(name), false, parse == nullptr, false, std::move(show),
                         std::move(parse)});
        return rows_.back();
    }
    // A row of an 8-bit text field of the current language.
    template <typename Get>
    SettingRow& AddText(std::string name, TextField field, Get get) {
        return Add(
            std::move(name),
            [get](const ModuleConfiguration& c, const ConfigContext&) {
                // The const_cast lets one getter serve both sides; on this side the value is only
                // read.
                return Text(get(const_cast<ModuleConfiguration&>(c)));
            },
            [get, field](ModuleConfiguration& c, std::string_view v, const ConfigContext&) {
                return ParseFieldText(v, field, &get(c));
            });
    }
    template <typename Get>
    SettingRow& AddYesNo(std::string name, Get get,
                         std::function<void(ModuleConfiguration&, bool)> set) {
        return Add(
            std::move(name),
            [get](const ModuleConfiguration& c, const ConfigContext&) { return YesNo(get(c)); },
            [set](ModuleConfiguration& c, std::string_view v, const ConfigContext&) -> Rule {
                bool b = false;
                if (Rule r = ParseYesNo(v, b)) return r;
                set(c, b);
                return std::nullopt;
            });
    }
    // low and high are fixed when the table is built and are captured by the parse function. The
    // show side prints whatever the getter returns, even a value outside the range.
    template <typename Get>
    SettingRow& AddNumber(std::string name, long long low, long long high, Get get,
                          std::function<void(ModuleConfiguration&, long long)> set) {
        return Add(
            std::move(name),
            [get](const ModuleConfiguration& c, const ConfigContext&) { return Num(get(c)); },
            [set, low, high](ModuleConfiguration& c, std::string_view v,
                             const ConfigContext&) -> Rule {
                long long n = 0;
                if (Rule r = ParseNumber(v, low, high, n)) return r;
                set(c, n);
                return std::nullopt;
            });
    }
    // A word of option bits shown whole; the rows that name its bits are applied after it.
    template <typename Word>
    SettingRow& AddWord(std::string name, Word ModuleConfiguration::*word) {
        SettingRow& row = Add(
            std::move(name),
            [word](const ModuleConfiguration& c, const ConfigContext&) {
                return Hex32((c.*word).value);
            },
            [word](ModuleConfiguration& c, std::string_view v, const ConfigContext&) -> Rule {
                std::uint32_t value = 0;
                if (Rule r = ParseHex32(v, value)) return r;
                (c.*word).value = value;
                return std::nullopt;
            });
        row.first = true;
        return row;
    }

  private:
    std::vector<SettingRow>& rows_;
    std::string page_;
};

void AddModuleRows(TableBuilder& b) {
    b.Page("Module");
    // Rows with a null parse are read-only: they show the module's identity, and ApplySettings
    // refuses a value given for them.
    b.Add(
        "type",
        [](const ModuleConfiguration& c, const ConfigContext&) {
            return Text(c.identity.typeText);
        },
        nullptr);
    b.Add(
        "firmware",
        [](const ModuleConfiguration& c, const ConfigContext&) {
            // The version number followed directly by its letter, with no separator.
            return Num(c.identity.firmwareVersion) + c.identity.firmwareLetter;
        },
        nullptr);
    b.Add(
        "work-mode",
        [](const ModuleConfiguration& c, const ConfigContext&) {
            return std::string(WorkModeName(c.workMode));
        },
        [](ModuleConfiguration& c, std::string_view v, const ConfigContext&) -> Rule {
            // Accepts exactly the names WorkModeName shows.
            for (WorkMode m : {WorkMode::Communicator, WorkMode::AlarmSystem, WorkMode::Advanced,
                               WorkMode::Magellan})
                if (v == WorkModeName(m)) {
                    c.workMode = m;
                    return std::nullopt;
                }
            return std::string("communicator, alarm-system, advanced or paradox");
        });
}

// Reads the form the custom-sms rows show. For example, flags 3, event 1130, kinds 1/2, text
// "Fire" gives flags 3, event code 1130, kinds 1 and 2, and that text. "none" resets the entry to
// a default-constructed one.
Rule ParseCustomSms(std::string_view v, CurrentCidSms& out) {
    const std::string rule =
        "none or flags N, event N, kinds N/N, text \"...\" (numbers from 0 to 255, the event "
        "from 0 to 65535)";
    if (v == "none") {
        out = CurrentCidSms{};
        return std::nullopt;
    }
    // Each call checks the prefix, reads a number up to the delimiter and consumes both from v, so
    // the four calls must stay in the order of the shown form. A missing prefix returns nullopt
    // without consuming anything; the later calls still run, and the combined check below refuses.
    auto take = [&](std::string_view prefix, std::string_view until) -> std::optional<long long> {
        if (v.substr(0, prefix.size()) != prefix) return std::nullopt;
        v.remove_prefix(prefix.size());
        const std::size_t end = v.find(until);
        if (end == std::string_view::npos) return std::nullopt;
        auto n = Integer(v.substr(0, end));
        v.remove_prefix(end + until.size());
        return n;
    };
    const auto flags = take("flags ", ", ");
    const auto event = take("event ", ", ");
    const auto kind1 = take("kinds ", "/");
    // The empty prefix reads the second kind straight after the slash.
    const auto kind2 = take("", ", ");
    // All ranges are checked together after every piece is read. The rest must then be "text "
    // followed by a quoted UTF-8 text.
    if (!flags || !event || !kind1 || !kind2 || *flags < 0 || *flags > 255 || *event < 0 ||
        *event > 65535 || *kind1 < 0 || *kind1 > 255 || *kind2 < 0 || *kind2 > 255 ||
        v.substr(0, 5) != "text ")
        return rule;
    CurrentCidSms sms;
    // A bad text gives the whole form's rule, not ParseWideText's own.
    if (ParseWideText(v.substr(5), sms.text)) return rule;
    sms.present = true;
    sms.flags = static_cast<std::uint8_t>(*flags);
    sms.eventCode = static_cast<std::uint16_t>(*event);
    sms.kind1 = static_cast<std::uint8_t>(*kind1);
    sms.kind2 = static_cast<std::uint8_t>(*kind2);
    // The entry is replaced only here, once every piece was accepted.
    out = std::move(sms);
    return std::nullopt;
}

void AddUserRows(TableBuilder& b) {
    b.Page("Users");
    // Rows marked secret also accept @env: and @file: references, which ApplySettings resolves.
    b.AddText("access-pin", TextField::AccessPin, [](ModuleConfiguration& c) -> std::string& {
         return c.accessPin;
     }).secret = true;
    for (int u = 0; u < kUserCount; ++u) {
        // Users are numbered from 1 in the names, so user1. is users[0].
        const std::string k = "user" + Num(u + 1) + ".";
        b.AddText(k + "phone", TextField::UserPhone,
                  [u](ModuleConfiguration& c) -> std::string& { return c.users[u].phone; });
        // which 0 is the notifications byte named by kFlags1, and which 1 is the options byte
        // named by kFlags2.
        for (int which = 0; which < 2; ++which) {
            const BitNames* names = which == 0 ? &kFlags1 : &kFlags2;
            auto flags = [u, which](ModuleConfiguration& c) -> std::uint8_t& {
                return which == 0 ? c.users[u].flags1 : c.users[u].flags2;
            };
            b.Add(
                k + (which == 0 ? "notifications" : "options"),
                [flags, names](const ModuleConfiguration& c, const ConfigContext&) {
                    return Bits(flags(const_cast<ModuleConfiguration&>(c)), *names);
                },
                [flags, names](ModuleConfiguration& c, std::string_view v, const ConfigContext&) {
                    return ParseBits(v, *names, flags(c));
                });
        }
        // The mask is stored raw here; after parsing, ApplySettings takes the user's custom SMS
        // list again from it.
        b.Add(
            k + "custom-sms-mask",
            [u](const ModuleConfiguration& c, const ConfigContext&) {
                return Hex32(c.users[u].customSmsMask);
            },
            [u](ModuleConfiguration& c, std::string_view v, const ConfigContext&) {
                return ParseHex32(v, c.users[u].customSmsMask);
            });
    }
    // Entry names start with custom-sms, which ApplySettings tests as a prefix.
    // userN.custom-sms-mask does not start with it, so it never counts as an entry.
    for (int i = 0; i < kCustomSmsCount; ++i)
        b.Add(
            "custom-sms" + Num(i + 1),
            [i](const ModuleConfiguration& cfg, const ConfigContext&) -> std::string {
                const CurrentCidSms& c = cfg.currentCidSms[i];
                if (!c.present) return "none";
                return "flags " + Num(c.flags) + ", event " + Num(c.eventCode) + ", kinds " +
                       Num(c.kind1) + "/" + Num(c.kind2) + ", text " + Wide(c.text);
            },
            [i](ModuleConfiguration& c, std::string_view v, const ConfigContext&) {
                return ParseCustomSms(v, c.currentCidSms[i]);
            });
}

void AddGprsRows(TableBuilder& b) {
    using Mode = ConnectionWord::Channel2Mode;
    b.Page("GPRS");
    for (int ch = 0; ch < 2; ++ch) {
        const std::string k = "channel" + Num(ch + 1) + ".";
        b.Add(
            k + "mode",
            [ch](const ModuleConfiguration& c, const ConfigContext&) -> std::string {
                // Channel 1 has only two states; channel 2 also has reserve.
                if (ch == 0) return c.connection.Channel1Used() ? "used" : "not used";
                const Mode m = c.connection.Channel2();
                return m == Mode::NotUsed ? "not used" : m == Mode::Used ? "used" : "reserve";
            },
            [ch](ModuleConfiguration& c, std::string_view v, const ConfigContext&) -> Rule {
                if (ch == 0) {
                    if (v != "used" && v != "not used") return std::string("used or not used");
                    c.connection.SetChannel1Used(v == "used");
                    return std::nullopt;
                }
                if (v == "used")
                    c.connection.SetChannel2(Mode::Used);
                else if (v == "not used")
                    c.connection.SetChannel2(Mode::NotUsed);
                else if (v != "reserve")
                    return std::string("used, not used or reserve");
                // Both reserve forms of the word stay as the word gave them.
                else if (c.connection.Channel2() != Mode::Reserve)
                    c.connection.SetChannel2(Mode::Reserve);
                return std::nullopt;
            });
        b.AddText(k + "address", TextField::ChannelAddress,
                  [ch](ModuleConfiguration& c) -> std::string& { return c.channels[ch].address; });
        b.AddText(k + "port", TextField::ChannelPort,
                  [ch](ModuleConfiguration& c) -> std::string& { return c.channels[ch].port; });
        // The protocol is the raw 4-bit field, so any value from 0 to 15 is kept, named or not.
        b.AddNumber(
            k + "protocol", 0, 15,
            [ch](const ModuleConfiguration& c) { return c.connection.RawProtocol(ch); },
            [ch](ModuleConfiguration& c, long long n) {
                // Channel 1's protocol is the lowest nibble, and channel 2's is the nibble at
                // kChannel2ProtocolShift. For example, n = 5 on channel 1 clears bits 0 to 3 and
                // puts 5 there; the range 0 to 15 keeps n inside the nibble.
                const int shift = ch == 0 ? 0 : ConnectionWord::kChannel2ProtocolShift;
                c.connection.value = (c.connection.value & ~(0xFu << shift)) |
                                     (static_cast<std::uint32_t>(n) << shift);
            });
        b.Add(
            k + "transport",
            [ch](const ModuleConfiguration& c, const ConfigContext&) -> std::string {
                return c.connection.Udp(ch) ? "UDP" : "TCP";
            },
            [ch](ModuleConfiguration& c, std::string_view v, const ConfigContext&) -> Rule {
                if (v != "UDP" && v != "TCP") return std::string("TCP or UDP");
                c.connection.SetUdp(ch, v == "UDP");
                return std::nullopt;
            });
        b.AddText(k + "account", TextField::Account,
                  [ch](ModuleConfiguration& c) -> std::string& { return c.channels[ch].account; });
        b.AddYesNo(
            k + "use-key", [ch](const ModuleConfiguration& c) { return c.connection.KeyInUse(ch); },
            [ch](ModuleConfiguration& c, bool on) { c.connection.SetKeyInUse(ch, on); });
        b.AddText(k + "key", TextField::EncryptionKey,
                  [ch](ModuleConfiguration& c) -> std::string& { return c.channels[ch].key; })
            .secret = true;
        b.AddYesNo(
            k + "same-to-pstn",
            [ch](const ModuleConfiguration& c) { return c.connection.SamePstn(ch); },
            [ch](ModuleConfiguration& c, bool on) { c.connection.SetSamePstn(ch, on); });
    }
    // Listed after the channel rows, but as a word it is still applied before them.
    b.AddWord("connection-word", &ModuleConfiguration::connection);
    b.AddText("apn", TextField::Apn, [](ModuleConfiguration& c) -> std::string& { return c.apn; });
    b.AddText("apn-user-name", TextField::ApnUserName,
              [](ModuleConfiguration& c) -> std::string& { return c.apnUserName; });
    b.AddText("apn-password", TextField::ApnPassword, [](ModuleConfiguration& c) -> std::string& {
         return c.apnPassword;
     }).secret = true;
    b.AddYesNo(
        "heartbeat", [](const ModuleConfiguration& c) { return c.control.Heartbeat(); },
        [](ModuleConfiguration& c, bool on) { c.control.SetHeartbeat(on); });
    b.AddNumber(
        "heartbeat-period", 0, 65535,
        [](const ModuleConfiguration& c) { return c.control.HeartbeatPeriod(); },
        [](ModuleConfiguration& c, long long n) {
            c.control.SetHeartbeatPeriod(static_cast<int>(n));
        });
    b.AddYesNo(
        "heartbeat-event-id.enabled",
        [](const ModuleConfiguration& c) { return c.heartbeatEventEnabled; },
        [](ModuleConfiguration& c, bool on) { c.heartbeatEventEnabled = on; });
    // The event ID text and its enabled flag are separate rows and are set independently.
    b.AddText("heartbeat-event-id", TextField::HeartbeatEventId,
              [](ModuleConfiguration& c) -> std::string& { return c.heartbeatEventId; });
}

// An input's event: a catalogue entry by its key (and name, where keys repeat), or the event
// bytes kept as they were read.
Rule ParseInputEvent(std::string_view v, tInput& in, const ConfigContext& ctx) {
    const std::string rule =
        "a Contact ID event of the catalogue (its key and name in quotes) or bytes and " +
        Num(static_cast<long long>(2 * cidevent::kLength)) + " hexadecimal digits";
    // The bytes form keeps raw event bytes and sets the catalogue index to -1; "bytes -" stores no
    // bytes.
    if (v.substr(0, 6) == "bytes ") {
        tduomenys bytes;
        if (ParseHexBytes(v.substr(6), cidevent::kLength, true, bytes)) return rule;
        in.eventIndex = -1;
        in.keptEvent = std::move(bytes);
        return std::nullopt;
    }
    // Without a blank, the whole value is the key. With one, the rest must be a quoted name.
    const std::size_t blank = v.find(' ');
    const std::string_view key = v.substr(0, blank);
    std::optional<std::string> name;
    if (blank != std::string_view::npos) {
        name = UnquoteText(Trim(v.substr(blank + 1)));
        if (!name) return rule;
    }
    // An entry with both the key and the given name is chosen; otherwise the first entry with the
    // key is. A name that matches no entry still falls back to that first key match rather than
    // refusing.
    int found = -1;
    for (std::size_t i = 0; i < ctx.catalogue.size(); ++i) {
        const TCIDDescription& d = ctx.catalogue[i];
        if (d.key != key) continue;
        if (found < 0) found = static_cast<int>(i);
        // Catalogue names are compared in UTF-8 after reading them through the catalogue's own
        // table, the same path the show side uses.
        if (name && Utf16ToUtf8(AnsiToWideByTable(d.displayName, ctx.catalogueTable)) == *name) {
            found = static_cast<int>(i);
            break;
        }
    }
    if (found < 0) return rule + "; no event " + std::string(key) + " in the catalogue";
    // A catalogue match leaves keptEvent as it was; only eventIndex changes.
    in.eventIndex = found;
    return std::nullopt;
}

void AddInputRows(TableBuilder& b) {
    b.Page("Inputs");
    for (int i = 0; i < kInputCount; ++i) {
        const std::string k = "input" + Num(i + 1) + ".";
        b.Add(
            k + "function",
            [i](const ModuleConfiguration& c, const ConfigContext&) {
                const char* name = InputFunctionName(c.inputs[i].function);
                return name ? std::string(name) : Num(c.inputs[i].function);
            },
            [i](ModuleConfiguration& c, std::string_view v, const ConfigContext&) -> Rule {
                // Accepts a name or its digit for functions 0 to 2, for example "sms" or "2".
                for (int f = 0; f < 3; ++f)
                    if (v == InputFunctionName(f) || v == Num(f)) {
                        c.inputs[i].function = f;
                        return std::nullopt;
                    }
                return std::string("not used, contact-id or sms");
            });
        b.Add(
            k + "contact",
            [i](const ModuleConfiguration& c, const ConfigContext&) -> std::string {
                // contactType 1 is NC. Any other value shows as NO, and parsing NO writes 0.
                return c.inputs[i].contactType == 1 ? "NC" : "NO";
            },
            [i](ModuleConfiguration& c, std::string_view v, const ConfigContext&) -> Rule {
                if (v != "NC" && v != "NO") return std::string("NO or NC");
                c.inputs[i].contactType = v == "NC" ? 1 : 0;
                return std::nullopt;
            });
        b.Add(
            k + "sensitivity-ms",
            [i](const ModuleConfiguration& c, const ConfigContext&) {
                return Num(c.inputs[i].sensitivityMs);
            },
            [i](ModuleConfiguration& c, std::string_view v, const ConfigContext&) -> Rule {
                long long n = 0;
                const std::string rule =
                    RangeRule(kSensitivityMinMs, kSensitivityMaxMs) + " in steps of 100";
                // Both the range and the step are checked, and either failure gives the combined
                // rule; 250, for example, is refused as not a multiple of 100.
                if (ParseNumber(v, kSensitivityMinMs, kSensitivityMaxMs, n) || n % 100 != 0)
                    return rule;
                c.inputs[i].sensitivityMs = static_cast<int>(n);
                return std::nullopt;
            });
        b.AddNumber(
            k + "no-reaction-s", 0, 65535,
            [i](const ModuleConfiguration& c) { return c.inputs[i].noReactionSeconds; },
            [i](ModuleConfiguration& c, long long n) {
                c.inputs[i].noReactionSeconds = static_cast<std::uint16_t>(n);
            });
        b.AddNumber(
            k + "max-violations", 0, 1,
            [i](const ModuleConfiguration& c) { return c.inputs[i].maxViolations; },
            [i](ModuleConfiguration& c, long long n) {
                c.inputs[i].maxViolations = static_cast<std::uint8_t>(n);
            });
        b.AddYesNo(
            k + "restore", [i](const ModuleConfiguration& c) { return c.inputs[i].restore; },
            [i](ModuleConfiguration& c, bool on) { c.inputs[i].restore = on; });
        b.AddYesNo(
            k + "24-hour", [i](const ModuleConfiguration& c) { return c.inputs[i].hours24; },
            [i](ModuleConfiguration& c, bool on) { c.inputs[i].hours24 = on; });
        b.Add(
            k + "event",
            [i](const ModuleConfiguration& c, const ConfigContext& ctx) -> std::string {
                const tInput& in = c.inputs[i];
                // A negative index, or one past the end of the catalogue, is shown in the bytes
                // form.
                if (in.eventIndex >= 0 &&
                    static_cast<std::size_t>(in.eventIndex) < ctx.catalogue.size()) {
                    const TCIDDescription& d =
                        ctx.catalogue[static_cast<std::size_t>(in.eventIndex)];
                    return d.key + " " +
                           QuoteText(
                               Utf16ToUtf8(AnsiToWideByTable(d.displayName, ctx.catalogueTable)));
                }
                // With no kept bytes this shows "bytes -", which the parser reads back as none.
                return "bytes " + Hex(in.keptEvent);
            },
            [i](ModuleConfiguration& c, std::string_view v, const ConfigContext& ctx) {
                return ParseInputEvent(v, c.inputs[i], ctx);
            });
        b.AddNumber(
            k + "group", 0, 255,
            [i](const ModuleConfiguration& c) { return c.inputs[i].groupIndex; },
            [i](ModuleConfiguration& c, long long n) {
                c.inputs[i].groupIndex = static_cast<int>(n);
            });
        b.AddNumber(
            k + "zone", 0, 255, [i](const ModuleConfiguration& c) { return c.inputs[i].zoneIndex; },
            [i](ModuleConfiguration& c, long long n) {
                c.inputs[i].zoneIndex = static_cast<int>(n);
            });
        b.AddText(k + "sms-text", TextField::InputSmsText,
                  [i](ModuleConfiguration& c) -> std::string& { return c.inputs[i].smsText; });
    }
}

void AddOutputRows(TableBuilder& b) {
    b.Page("Outputs");
    for (int o = 0; o < kOutputCount; ++o) {
        const std::string k = "output" + Num(o + 1) + ".";
        // Only the bits under kFunctionMask are shown. Setting clears them and ORs in n, leaving
        // the pulse and inversion bits as they were.
        b.AddNumber(
            k + "function", 0, outputbits::kFunctionMask,
            [o](const ModuleConfiguration& c) {
                return c.outputs[o].flags & outputbits::kFunctionMask;
            },
            [o](ModuleConfiguration& c, long long n) {
                std::uint8_t& f = c.outputs[o].flags;
                f = static_cast<std::uint8_t>((f & ~outputbits::kFunctionMask) | n);
            });
        // Each bit gets a yes/no row named after it, and each row sets or clears only its own bit.
        for (const std::uint8_t bit : {outputbits::kPulse, outputbits::kInversion})
            b.AddYesNo(
                k + (bit == outputbits::kPulse ? "pulse" : "inversion"),
                [o, bit](const ModuleConfiguration& c) { return (c.outputs[o].flags & bit) != 0; },
                [o, bit](ModuleConfiguration& c, bool on) {
                    std::uint8_t& f = c.outputs[o].flags;
                    f = static_cast<std::uint8_t>(on ? (f | bit) : (f & ~bit));
                });
        b.AddNumber(
            k + "pulse-length-s", 0, 65535,
            [o](const ModuleConfiguration& c) { return c.outputs[o].duration; },
            [o](ModuleConfiguration& c, long long n) {
                c.outputs[o].duration = static_cast<std::uint16_t>(n);
            });
    }

    b.Page("Outputs control");
    for (int p = 0; p < kPgmPhoneCount; ++p)
        b.Add(
            "phone" + Num(p + 1),
            [p](const ModuleConfiguration& c, const ConfigContext&) {
                const PgmPhoneRecord& r = c.pgmPhones[p];
                std::string outs;
                // Output 1 is the top bit 0x80, down to output 4 at 0x10; for example, mask 0xA0
                // shows outputs 1,3.
                for (int bit = 0; bit < 4; ++bit)
                    if (r.mask & (0x80u >> bit)) outs += (outs.empty() ? "" : ",") + Num(bit + 1);
                std::string line = Text(r.phone) + " outputs " + (outs.empty() ? "none" : outs);
                // The bits below the four outputs are written as they are: shown when set.
                if (const std::uint8_t other = r.mask & 0x0Fu; other != 0) {
                    // For example, mask 0x85 shows "outputs 1 other bits 0x05".
                    char buf[24];
                    std::snprintf(buf, sizeof buf, " other bits 0x%02X", other);
                    line += buf;
                }
                return line;
            },
            [p](ModuleConfiguration& c, std::string_view v, const ConfigContext&) -> Rule {
                const std::string rule =
                    "a phone number in quotes, then outputs and none or a list of 1 to 4 joined "
                    "by commas (and other bits 0x and 2 hexadecimal digits)";
                // rfind finds the last separator, so a phone text holding the same characters
                // still splits at the real one. The quoted phone ends at the separator's quote,
                // and the separator's ten characters are skipped after it.
                const std::size_t at = v.rfind("\" outputs ");
                if (at == std::string_view::npos) return rule;
                std::string phone;
                if (Rule r = ParseFieldText(v.substr(0, at + 1), TextField::PgmPhone, &phone))
                    return r;
                std::string_view rest = v.substr(at + 10);
                std::uint8_t mask = 0;
                // Other bits come last, after the 12 characters of " other bits ". They are "0x"
                // and two digits whose high nibble must be 0, since that nibble belongs to the
                // outputs.
                const std::size_t other = rest.find(" other bits ");
                if (other != std::string_view::npos) {
                    tduomenys bits;
                    const std::string_view hex = rest.substr(other + 12);
                    if (hex.substr(0, 2) != "0x" || ParseHexBytes(hex.substr(2), 1, false, bits) ||
                        (bits[0] & 0xF0u))
                        return rule;
                    mask = bits[0];
                    rest = rest.substr(0, other);
                }
                // Each item must be a single digit from 1 to 4. Repeats are allowed, and an empty
                // list after outputs leaves only the other bits.
                if (rest != "none") {
                    while (!rest.empty()) {
                        const std::size_t comma = rest.find(',');
                        const std::string_view n = rest.substr(0, comma);
                        if (n.size() != 1 || n[0] < '1' || n[0] > '4') return rule;
                        mask = static_cast<std::uint8_t>(mask | (0x80u >> (n[0] - '1')));
                        if (comma == std::string_view::npos) break;
                        rest.remove_prefix(comma + 1);
                    }
                }
                // The record changes only once every part was accepted.
                c.pgmPhones[p].phone = phone;
                c.pgmPhones[p].mask = mask;
                return std::nullopt;
            });
}

void AddSecurityAndModemRows(TableBuilder& b) {
    b.Page("Security");
    b.AddYesNo(
        "password-on-usb-connect",
        [](const ModuleConfiguration& c) { return c.control.UsbPassword(); },
        [](ModuleConfiguration& c, bool on) { c.control.SetUsbPassword(on); });
    b.AddYesNo(
        "gprs-settings-protected",
        [](const ModuleConfiguration& c) { return c.control.GprsProtected(); },
        [](ModuleConfiguration& c, bool on) { c.control.SetGprsProtected(on); });
    b.AddText("usb-password", TextField::UsbPassword, [](ModuleConfiguration& c) -> std::string& {
         return c.usbPassword;
     }).secret = true;
    b.AddText("owner-name", TextField::OwnerName,
              [](ModuleConfiguration& c) -> std::string& { return c.ownerName; });
    b.AddText("magellan-pc-password", TextField::MagellanPassword,
              [](ModuleConfiguration& c) -> std::string& { return c.magellanPassword; })
        .secret = true;

    b.Page("GSM Modem");
    b.AddYesNo(
        "sim-pin.enabled", [](const ModuleConfiguration& c) { return c.control.SimPinInUse(); },
        [](ModuleConfiguration& c, bool on) { c.control.SetSimPinInUse(on); });
    b.AddText("sim-pin", TextField::SimPin, [](ModuleConfiguration& c) -> std::string& {
         return c.simPin;
     }).secret = true;
    b.Add(
        "network",
        [](const ModuleConfiguration& c, const ConfigContext&) {
            // A manual choice shows the stored code. Choosing automatic clears the manual flag but
            // keeps the last code, which stays hidden until manual is chosen again.
            return c.networkManual ? Text(c.networkCode) : std::string("automatic");
        },
        [](ModuleConfiguration& c, std::string_view v, const ConfigContext&) -> Rule {
            if (v == "automatic") {
                c.networkManual = false;
                return std::nullopt;
            }
            const std::optional<std::string> code = UnquoteText(v);
            // A manual code is 1 to 8 decimal digits inside quotes.
            if (!code || code->empty() || code->size() > 8 ||
                !std::all_of(code->begin(), code->end(),
                             [](char ch) { return ch >= '0' && ch <= '9'; }))
                return std::string("automatic or an operator code of digits in quotes");
            c.networkManual = true;
            c.networkCode = *code;
            return std::nullopt;
        });
    b.AddNumber(
        "modem-restart-hours", 1, 8,
        [](const ModuleConfiguration& c) { return c.control.RestartHours(); },
        [](ModuleConfiguration& c, long long n) {
            c.control.SetRestartHours(static_cast<int>(n));
        });
    b.AddYesNo(
        "tcp-statistics", [](const ModuleConfiguration& c) { return c.control.TcpStatistics(); },
        [](ModuleConfiguration& c, bool on) { c.control.SetTcpStatistics(on); });
    b.AddNumber(
        "short-call-s", 1, 8,
        [](const ModuleConfiguration& c) { return c.smsPstn.ShortCallSeconds(); },
        [](ModuleConfiguration& c, long long n) {
            c.smsPstn.SetShortCallSeconds(static_cast<int>(n));
        });
    b.AddNumber(
        "periodic-test-days", 1, 4,
        [](const ModuleConfiguration& c) { return c.smsPstn.TestIntervalDays(); },
        [](ModuleConfiguration& c, long long n) {
            c.smsPstn.SetTestIntervalDays(static_cast<int>(n));
        });
    b.AddYesNo(
        "answer-registered-only",
        [](const ModuleConfiguration& c) { return c.smsPstn.RegisteredOnly(); },
        [](ModuleConfiguration& c, bool on) { c.smsPstn.SetRegisteredOnly(on); });
    b.AddYesNo(
        "limited-trouble-sms",
        [](const ModuleConfiguration& c) { return c.smsPstn.LimitedTroubleSms(); },
        [](ModuleConfiguration& c, bool on) { c.smsPstn.SetLimitedTroubleSms(on); });
    b.Add(
        "pstn-kiss-off-s",
        [](const ModuleConfiguration& c, const ConfigContext&) {
            // Hundredths as the page sets it; a module's own value to its half millisecond.
            const double hundredths = c.kissOffSeconds * 100;
            // Two decimals when the value is a whole number of hundredths, four otherwise: 0.25
            // shows "0.25" and 1.2345 shows "1.2345".
            const bool exact = std::abs(hundredths - std::round(hundredths)) < 1e-6;
            char kiss[32];
            std::snprintf(kiss, sizeof kiss, exact ? "%.2f" : "%.4f", c.kissOffSeconds);
            return std::string(kiss);
        },
        [](ModuleConfiguration& c, std::string_view v, const ConfigContext&) -> Rule {
            // What the module's record holds: 16 bits of half milliseconds.
            const std::string rule = "a number of seconds from 0 to 32.7675";
            double seconds = 0;
            auto res = std::from_chars(v.data(), v.data() + v.size(), seconds);
            // The upper bound is 65535 half milliseconds, 65535 × 0.0005 = 32.7675 s, with a small
            // tolerance for the decimal form. !(seconds >= 0) also refuses NaN, which from_chars
            // can produce. The value is stored as given, not rounded to half milliseconds.
            if (v.empty() || res.ec != std::errc() || res.ptr != v.data() + v.size() ||
                !(seconds >= 0) || seconds > 32.7675 + 1e-9)
                return rule;
            c.kissOffSeconds = seconds;
            return std::nullopt;
        });
    // Both words are marked first, so they are applied before the yes/no and number rows above
    // that edit fields of the same members.
    b.AddWord("control-word", &ModuleConfiguration::control);
    b.AddWord("sms-pstn-word", &ModuleConfiguration::smsPstn);
}

void AddNameAndPhraseRows(TableBuilder& b) {
    b.Page("Advanced settings");
    for (int cat = 1; cat <= kItemCategoryCount; ++cat) {
        const std::string kind = CategoryName(cat);
        // One bitmap row per category, named from CategoryName, for example zones-in-use.
        b.Add(
            kind + "s-in-use",
            [cat](const ModuleConfiguration& c, const ConfigContext&) {
                return Hex(c.panel.BuildInUseBitmap(cat));
            },
            [cat](ModuleConfiguration& c, std::string_view v, const ConfigContext&) -> Rule {
                tduomenys bytes;
                // Eight bytes hold 64 bits, with bit n in byte n / 8 at bit n % 8. Bits from the
                // category's item count up must be clear: with 48 items, for example, bytes 6 and
                // 7 must be zero.
                const std::string rule = "16 hexadecimal digits, a bit for each of the " +
                                         Num(ItemCount(cat)) + " items from the lowest";
                if (ParseHexBytes(v, 8, false, bytes)) return rule;
                for (int n = ItemCount(cat); n < 64; ++n)
                    if (bytes[static_cast<std::size_t>(n / 8)] & (1u << (n % 8))) return rule;
                c.panel.ApplyInUseBitmap(cat, bytes);
                return std::nullopt;
            });
        // Names are numbered from the category's first number, not from 1.
        for (int i = 0; i < ItemCount(cat); ++i)
            b.AddText(
                kind + Num(i + ItemFirstNumber(cat)) + ".name", TextField::ItemName,
                [cat, i](ModuleConfiguration& c) -> std::string& { return c.panel.Name(cat, i); });
    }

    b.Page("Phrases");
    // The phrase counts follow the array sizes, and the names count from 0, unlike users, inputs
    // and outputs.
    for (std::size_t i = 0; i < std::tuple_size_v<decltype(ModuleConfiguration::smsPhrases)>; ++i)
        b.AddText("sms-phrase" + Num(static_cast<long long>(i)), TextField::SmsPhrase,
                  [i](ModuleConfiguration& c) -> std::string& { return c.smsPhrases[i]; });
    for (std::size_t i = 0; i < std::tuple_size_v<decltype(ModuleConfiguration::unicodePhrases)>;
         ++i)
        b.Add(
            "phrase" + Num(static_cast<long long>(i)),
            [i](const ModuleConfiguration& c, const ConfigContext&) {
                return Wide(c.unicodePhrases[i]);
            },
            [i](ModuleConfiguration& c, std::string_view v, const ConfigContext&) {
                // Only the wide form is asked for, so no 8-bit bytes are written for these
                // phrases.
                return ParseFieldText(v, TextField::UnicodePhrase, nullptr, &c.unicodePhrases[i]);
            });
    b.Add(
        "help-text",
        [](const ModuleConfiguration& c, const ConfigContext&) { return Text(c.helpText); },
        [](ModuleConfiguration& c, std::string_view v, const ConfigContext&) {
            // The help text has no field of its own. Only the current language's characters are
            // checked, with no length limit.
            return ParseLanguageText(v, c.helpText);
        });
}

void AddAlarmServerRows(TableBuilder& b) {
    b.Page("Alarm server");
    using Period = int AlarmSettingsBlock::*;
    using Flag = bool AlarmSettingsBlock::*;
    // The helpers capture the builder by reference and are used only inside this function.
    auto period = [&b](const char* name, Period member) {
        // Each period takes -1 or an index below kPeriodItemCount, as ping does below with
        // kPingItemCount.
        b.AddNumber(
            name, -1, kPeriodItemCount - 1,
            [member](const ModuleConfiguration& c) { return c.alarm.*member; },
            [member](ModuleConfiguration& c, long long n) {
                c.alarm.*member = static_cast<int>(n);
            });
    };
    auto flag = [&b](const char* name, Flag member) {
        b.AddYesNo(
            name, [member](const ModuleConfiguration& c) { return c.alarm.*member; },
            [member](ModuleConfiguration& c, bool on) { c.alarm.*member = on; });
    };
    period("technical-info", &AlarmSettingsBlock::technicalInfo);
    period("event-log", &AlarmSettingsBlock::eventLog);
    period("motion-detection", &AlarmSettingsBlock::motionDetection);
    flag("every-event", &AlarmSettingsBlock::everyEvent);
    flag("always-connected", &AlarmSettingsBlock::stayConnected);
    b.AddNumber(
        "ping", -1, kPingItemCount - 1,
        [](const ModuleConfiguration& c) { return c.alarm.pingIndex; },
        [](ModuleConfiguration& c, long long n) { c.alarm.pingIndex = static_cast<int>(n); });
    flag("report-user-names", &AlarmSettingsBlock::reportUserNames);
    flag("report-zone-names", &AlarmSettingsBlock::reportZoneNames);
    flag("save-event-log", &AlarmSettingsBlock::saveEventLog);
    // Bytes the pages do not show are written back as the module reported them.
    b.Add(
         "block",
         [](const ModuleConfiguration& c, const ConfigContext&) { return Hex(c.alarm.block); },
         [](ModuleConfiguration& c, std::string_view v, const ConfigContext&) {
             // Marked first, so the named rows above are applied after a given block; "-" empties
             // it.
             return ParseHexBytes(v, kAlarmBlockLength, true, c.alarm.block);
         })
        .first = true;

    b.Page("Zone voice indexes");
    for (int z = 0; z < kZoneCount; ++z)
        b.Add(
            "zone" + Num(z + 1),
            [z](const ModuleConfiguration& c, const ConfigContext&) {
                std::string row;
                for (std::uint16_t slot : c.zoneVoice.rows[static_cast<std::size_t>(z)])
                    row += (row.empty() ? "" : " ") + Num(slot);
                return row;
            },
            [z](ModuleConfiguration& c, std::string_view v, const ConfigContext&) -> Rule {
                const std::string rule = Num(kVoiceSlots) +
                                         " numbers joined by blanks, each 0 or from " +
                                         Num(kVoicePhraseBase + 1) + " to 954";
                std::array<std::uint16_t, kVoiceSlots> row{};
                // Each of the first kVoiceSlots - 1 numbers must be followed by a blank and the
                // last must not. Exactly kVoiceSlots numbers separated by single blanks are
                // therefore accepted; a double blank gives an empty number and is refused.
                for (int s = 0; s < kVoiceSlots; ++s) {
                    const std::size_t blank = v.find(' ');
                    if ((s < kVoiceSlots - 1) == (blank == std::string_view::npos)) return rule;
                    const auto n = Integer(v.substr(0, blank));
                    // Each slot is either 0 or a number above kVoicePhraseBase up to 954.
                    if (!n || (*n != 0 && (*n <= kVoicePhraseBase || *n > 954))) return rule;
                    row[static_cast<std::size_t>(s)] = static_cast<std::uint16_t>(*n);
                    v.remove_prefix(blank == std::string_view::npos ? v.size() : blank + 1);
                }
                // The zone's row is replaced only after all slots were read.
                c.zoneVoice.rows[static_cast<std::size_t>(z)] = row;
                return std::nullopt;
            });
}

// Rows are added page by page, and this order is the table's order.
std::vector<SettingRow> BuildTable() {
    std::vector<SettingRow> rows;
    TableBuilder b(rows);
    AddModuleRows(b);
    AddUserRows(b);
    AddGprsRows(b);
    AddInputRows(b);
    AddOutputRows(b);
    AddSecurityAndModemRows(b);
    AddNameAndPhraseRows(b);
    AddAlarmServerRows(b);
    return rows;
}

// A secret given by reference: its value, or the rule the reference breaks.
std::optional<std::string> ResolveSecret(std::string_view value, const SecretSources& sources,
                                         std::string& rule) {
    // An @env: reference reads the named variable through sources.environment; an empty name is
    // refused without a lookup.
    if (value.substr(0, 5) == "@env:") {
        const std::string name(value.substr(5));
        const char* v = name.empty() ? nullptr : sources.environment(name.c_str());
        if (!v) {
            rule = "the environment variable " + name + " is not set";
            return std::nullopt;
        }
        return std::string(v);
    }
    // Otherwise the reference is @file:, whose six characters are skipped. ApplySettings calls
    // this only for those two prefixes.
    std::filesystem::path path(std::string(value.substr(6)));
    if (path.empty()) {
        rule = "@file: needs a file name";
        return std::nullopt;
    }
    // A relative name is joined to sources.folder when one is given.
    if (path.is_relative() && !sources.folder.empty()) path = sources.folder / path;
    constexpr std::size_t kSecretFileLimit = 4096;
    // The file is read with a 4096-byte limit. Over that limit or on any read error, the rule
    // carries FileErrorText.
    const FileBytes read = ReadFileBytes(path, kSecretFileLimit);
    if (!read) {
        rule = "the secret's file " + path.string() + ": " +
               FileErrorText(read.error, kSecretFileLimit);
        return std::nullopt;
    }
    std::string text(read.bytes.begin(), read.bytes.end());
    // One line ending is removed, so "abc\r\n" and "abc\n" both give abc; a second line ending
    // stays.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

}  // namespace

const std::vector<SettingRow>& SettingTable() {
    // Built on first use, once even when threads race, as C++ guarantees for function statics. The
    // vector is never changed afterwards, so the row pointers FindSetting keeps stay valid.
    static const std::vector<SettingRow> table = BuildTable();
    return table;
}

const SettingRow* FindSetting(std::string_view name) {
    // std::less<> lets a string_view be looked up without building a string. emplace keeps the
    // first row of any repeated name.
    static const std::map<std::string, const SettingRow*, std::less<>> index = [] {
        std::map<std::string, const SettingRow*, std::less<>> m;
        for (const SettingRow& row : SettingTable()) m.emplace(row.name, &row);
        return m;
    }();
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

std::string SettingError::Text() const {
    // Gives place: name: rule, or just name: rule when no place is known.
    return (place.empty() ? std::string() : place + ": ") + name + ": " + rule;
}

std::vector<SettingError> ApplySettings(ModuleConfiguration& cfg,
                                        const std::vector<SettingValue>& values,
                                        const ConfigContext& ctx, const SecretSources& secrets) {
    std::vector<SettingError> errors;
    // Records each name once, with the place it was first seen, for the repeat message.
    std::map<std::string, std::string, std::less<>> seen;  // name -> place
    struct Checked {
        const SettingRow* row;
        std::string value;
        const SettingValue* given;
    };
    std::vector<Checked> checked;
    for (const SettingValue& v : values) {
        const SettingRow* row = FindSetting(v.name);
        auto refuse = [&](std::string rule) {
            errors.push_back({v.place, v.name, std::move(rule)});
        };
        if (!row) {
            refuse("no such setting");
            continue;
        }
        // Only known names reach this check, so an unknown name given twice gives two
        // no-such-setting errors.
        if (const auto [it, added] = seen.emplace(v.name, v.place); !added) {
            refuse("given twice (first at " + it->second + ")");
            continue;
        }
        if (row->readOnly) {
            refuse(
                "read-only: the module's own, not a setting (leave it out or make it a comment)");
            continue;
        }
        std::string value = v.value;
        // References are resolved only on secret rows; elsewhere, @env: text goes to the row's
        // parser as it is. The resolved secret is quoted so the parser sees the same form as a
        // typed text.
        if (row->secret && (value.rfind("@env:", 0) == 0 || value.rfind("@file:", 0) == 0)) {
            std::string rule;
            const std::optional<std::string> secret = ResolveSecret(value, secrets, rule);
            if (!secret) {
                refuse(rule);
                continue;
            }
            value = QuoteText(*secret);
        }
        checked.push_back({row, std::move(value), &v});
    }
    // Words and blocks first: the rows that name their bits are applied after them.
    std::stable_partition(checked.begin(), checked.end(),
                          [](const Checked& c) { return c.row->first; });
    // Values are parsed into a copy, so a refused value leaves cfg unchanged. Every row is tried,
    // so all refusals are reported at once.
    ModuleConfiguration work = cfg;
    for (const Checked& c : checked)
        if (Rule rule = c.row->parse(work, c.value, ctx))
            errors.push_back({c.given->place, c.given->name, *rule});
    // Any error returns before the copy is committed, including the errors found before parsing.
    if (!errors.empty()) {
        // In the order the values were given.
        std::stable_sort(errors.begin(), errors.end(),
                         [&](const SettingError& a, const SettingError& b) {
                             // Finds a value by place and name; errors that match none sort last.
                             auto at = [&](const SettingError& e) {
                                 for (std::size_t i = 0; i < values.size(); ++i)
                                     if (values[i].place == e.place && values[i].name == e.name)
                                         return i;
                                 return values.size();
                             };
                             return at(a) < at(b);
                         });
        return errors;
    }
    // A user's custom SMS list follows its mask and the entries, as a module report sets it:
    // taken again for the users whose mask, or every entry, was given.
    bool entries = false;
    std::array<bool, kUserCount> masks{};
    for (const Checked& c : checked) {
        // A prefix test: any custom-sms entry in the input makes every user's list be taken again.
        entries |= c.row->name.rfind("custom-sms", 0) == 0;
        for (int u = 0; u < kUserCount; ++u)
            masks[u] = masks[u] || c.row->name == "user" + Num(u + 1) + ".custom-sms-mask";
    }
    // Runs after all rows are parsed, so it sees the final masks and entries.
    for (int u = 0; u < kUserCount; ++u)
        if (entries || masks[u])
            ApplyCustomSmsMask(work, ctx.customSms, u, work.users[u].customSmsMask);
    // Only now does cfg change, and an empty list means success.
    cfg = std::move(work);
    return {};
}

std::string SecretEnvironmentName(std::string_view settingName) {
    // For example, channel1.key gives KRD5_CHANNEL1_KEY and apn-password gives KRD5_APN_PASSWORD.
    std::string out = "KRD5_";
    for (char c : settingName)
        out.push_back(c == '.' || c == '-'
                          ? '_'
                          : static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return out;
}

std::string SecretReference(std::string_view settingName) {
    // Produces a reference that ResolveSecret reads back through the environment.
    return "@env:" + SecretEnvironmentName(settingName);
}

// Escapes a quote or backslash with a backslash, and control bytes and 0x7F as \xHH; a tab, for
// example, becomes \x09. Bytes from 0x80 pass unchanged, so UTF-8 text stays readable.
std::string QuoteText(std::string_view utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::optional<std::string> UnquoteText(std::string_view value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
    value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"') return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A lone backslash at the end is refused.
        if (i + 1 >= value.size()) return std::nullopt;
        const char e = value[++i];
        if (e == '"' || e == '\\') {
            out += e;
        } else if (e == 'x' && i + 2 < value.size() && HexValue(value[i + 1]) >= 0 &&
                   HexValue(value[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace krd5::config
