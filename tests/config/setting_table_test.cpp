/*
 * Tests the table of named settings and its text form. Each row shows one setting from a
 * ModuleConfiguration and, unless it is read-only, parses a value back into one. ApplySettings
 * takes name, value and place triples. When any triple is refused it changes nothing and returns
 * every error in input order, each with its place. Secret rows also accept @env: and @file:
 * references, which SecretSources resolves. ParseSettingsText turns a text into such triples plus
 * a separate language line, and FormatSettingsText writes a text that ApplySettingsText reads back
 * to the same configuration.
 */
#include "config/setting_table.h"
#include "config/settings_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include <unistd.h>

#include "config_test_support.h"

namespace krd5::config {
namespace {

// Looks the row up by name and shows its value for cfg in ctx; an unknown name gives the marker
// "(no row)", so a failing lookup prints instead of dereferencing null.
std::string Shown(const ModuleConfiguration& cfg, const std::string& name,
                  const ConfigContext& ctx = {}) {
    const SettingRow* row = FindSetting(name);
    return row ? row->show(cfg, ctx) : "(no row)";
}

// One pass over the table checks that names are unique, that lookup finds each row, that read-only
// is tied to having no parser, and that pages are grouped.
TEST(SettingTable, NamesAreUniqueAndOnlyTheIdentityIsReadOnly) {
    std::set<std::string> names;
    std::vector<std::string> readOnly, pages;
    for (const SettingRow& row : SettingTable()) {
        // insert reports false in .second for a name already seen, and the streamed name says
        // which one.
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        // Compares addresses, so FindSetting must return the table's own row and not a copy.
        EXPECT_EQ(FindSetting(row.name), &row);
        if (row.readOnly) readOnly.push_back(row.name);
        // A row is read-only exactly when it has no parse function, so a writable row without a
        // parser fails here.
        EXPECT_EQ(row.readOnly, !row.parse) << row.name;
        // A page is pushed only when it differs from the last one pushed, so a page whose rows
        // were split by another page would appear twice and fail the list below.
        if (pages.empty() || pages.back() != row.page) pages.push_back(row.page);
    }
    // Read-only rows in table order: only these two.
    EXPECT_EQ(readOnly, (std::vector<std::string>{"type", "firmware"}));
    // Each page once, in the wizard's order.
    EXPECT_EQ(pages, (std::vector<std::string>{"Module", "Users", "GPRS", "Inputs", "Outputs",
                                               "Outputs control", "Security", "GSM Modem",
                                               "Advanced settings", "Phrases", "Alarm server",
                                               "Zone voice indexes"}));
    // Secrets are gathered into a set, so only membership is checked, not order.
    std::set<std::string> secrets;
    for (const SettingRow& row : SettingTable())
        if (row.secret) secrets.insert(row.name);
    EXPECT_EQ(secrets,
              (std::set<std::string>{"access-pin", "channel1.key", "channel2.key", "apn-password",
                                     "usb-password", "magellan-pc-password", "sim-pin"}));
}

// Every row's value, applied to another configuration, shows the same again.
TEST(SettingTable, EveryShownValueParsesBackToItself) {
    // A default context: no catalogue, no link facts.
    ConfigContext ctx;
    // Every value set below differs from the new configuration's, so a row that ignores its field
    // shows a different value after the round trip.
    ModuleConfiguration cfg = NewConfiguration();
    cfg.users[2].phone = "+37060000003";
    cfg.users[2].flags1 = 0xA5;
    cfg.channels[1].key = "00112233445566778899AABBCCDDEEFF";
    // All 32 bits set, including bits no named row covers.
    cfg.connection.value = 0xFFFFFFFFu;
    cfg.control.value = 0x0C00FF3Fu;
    // A text with a double quote and a non-ASCII letter exercises quoting in the show and parse of
    // that row.
    cfg.currentCidSms[3] = {true, 0x11, 1130, 2, 3, u"Fire \"Ω\""};
    cfg.pgmPhones[4] = {"123", 0xA3};
    cfg.inputs[1].keptEvent = {1, 2, 3, 4, 5};
    cfg.alarm.block = tduomenys(kAlarmBlockLength, 0x5A);
    // Values inside the accepted range of 0 or 701 to 954.
    cfg.zoneVoice.rows[9] = {701, 954, 0, 0, 800, 0, 0, 0};
    cfg.kissOffSeconds = 1.2345;  // a module's own value, to its half millisecond
    cfg.networkManual = true;
    cfg.networkCode = "24601";
    // A letter outside ASCII and a symbol, both in the 16-bit phrase text.
    cfg.unicodePhrases[5] = u"Žemė ☃";
    std::vector<SettingValue> values;
    for (const SettingRow& row : SettingTable())
        if (!row.readOnly) values.push_back({row.name, row.show(cfg, ctx), "t:1"});
    // The target starts from the factory configuration, so each row must actively parse its value
    // for the shows to match.
    ModuleConfiguration other = FactoryConfiguration(nullptr);
    const auto errors = ApplySettings(other, values, ctx);
    // Any refused value fails the test with its full "place: name: rule" text.
    for (const SettingError& e : errors) ADD_FAILURE() << e.Text();
    for (const SettingRow& row : SettingTable())
        if (!row.readOnly) {
            // Compared by show and not by field, so each row's own formatting is what must
            // survive.
            EXPECT_EQ(row.show(other, ctx), row.show(cfg, ctx)) << row.name;
        }
    // The whole words are also compared, because each named row covers only some of their bits.
    EXPECT_EQ(other.connection, cfg.connection);
    EXPECT_EQ(other.control, cfg.control);
}

// One refused case: the setting's name, its value as written, and a fragment the error's rule must
// contain.
struct BadValue {
    const char* name;
    const char* value;
    const char* rule;
};

// Each bad line follows a good apn line, which shows that one refusal keeps the whole list from
// being applied.
TEST(SettingTable, RefusedValuesNameTheRuleAndChangeNothing) {
    const BadValue cases[] = {
        {"no-such-setting", "1", "no such setting"},
        {"type", "\"KRD5\"", "read-only"},
        {"heartbeat-period", "65536", "a number from 0 to 65535"},
        {"modem-restart-hours", "0", "a number from 1 to 8"},
        {"input1.sensitivity-ms", "450", "a number from 400 to 2500 in steps of 100"},
        {"heartbeat", "true", "yes or no"},
        {"user1.custom-sms-mask", "0x0000000G", "0x and 8 hexadecimal digits"},
        {"channel1.key", "\"00112233445566778899AABBCCDDEEXX\"",
         "a character the module cannot store: \"X\" (U+0058) (hexadecimal digits only)"},
        {"channel1.key", "\"00112233445566778899AABBCCDDEEFF0\"",
         "text too long for the module: at most 32 characters"},
        {"owner-name", "\"Owner Ω\"",
         "a character the module cannot store: \"\xCE\xA9\" (U+03A9) (characters of the "
         "current language only)"},
        {"owner-name", "Owner", "a text in double quotes"},
        {"user1.phone", "\"+3706-000\"",
         "a character the module cannot store: \"-\" (U+002D) (digits only)"},
        {"user1.phone", "\"1234567890123456\"", "text too long for the module: at most 15"},
        {"zones-in-use", "00000000000000", "16 hexadecimal digits"},
        {"modules-in-use", "0000000000000100", "16 hexadecimal digits"},  // module 17
        {"zone3", "701 702", "8 numbers joined by blanks"},
        {"zone3", "0 0 0 0 0 0 0 700", "each 0 or from 701 to 954"},
        {"user1.notifications", "arming-sms,fire", "none or a list of arming-sms"},
        {"channel2.mode", "backup", "used, not used or reserve"},
        {"input1.event", "bytes 0102", "bytes and 10 hexadecimal digits"},
        {"input1.event", "1130 \"Fire\"", "no event 1130 in the catalogue"},
        {"phone1", "\"123\" outputs 5", "a phone number in quotes, then outputs"},
        {"pstn-kiss-off-s", "33", "a number of seconds from 0 to 32.7675"},
        {"usb-password", "@env:KRD5_TEST_UNSET_VARIABLE",
         "the environment variable KRD5_TEST_UNSET_VARIABLE is not set"},
        {"usb-password", "@file:no-such-secret-file", "no-such-secret-file: "},
    };
    // The snapshot every case starts from and must still equal afterwards.
    const ModuleConfiguration before = NewConfiguration();
    for (const BadValue& c : cases) {
        // A fresh copy per case, so the equality check sees only this case's effect.
        ModuleConfiguration cfg = before;
        SecretSources sources;
        // An environment in which no variable is set, so the @env: case fails the same way
        // whatever the real environment holds.
        sources.environment = [](const char*) -> const char* { return nullptr; };
        // The good line is at site.txt:1 and the bad one at site.txt:2; the context is the default
        // one.
        const auto errors = ApplySettings(
            cfg, {{"apn", "\"internet.changed\"", "site.txt:1"}, {c.name, c.value, "site.txt:2"}},
            {}, sources);
        // Exactly one error, and it belongs to the bad line.
        ASSERT_EQ(errors.size(), 1u) << c.name << " = " << c.value;
        EXPECT_EQ(errors[0].place, "site.txt:2");
        EXPECT_EQ(errors[0].name, c.name);
        // The rule only has to contain the fragment: for the missing file, more text follows
        // "no-such-secret-file: ".
        EXPECT_NE(errors[0].rule.find(c.rule), std::string::npos)
            << c.name << " = " << c.value << ": " << errors[0].rule;
        // Text joins place, name and rule with ": ".
        EXPECT_EQ(errors[0].Text(), "site.txt:2: " + std::string(c.name) + ": " + errors[0].rule);
        EXPECT_EQ(cfg, before) << c.name;  // the good line is not applied either
    }
}

// Errors are collected over the whole list instead of stopping at the first one.
TEST(SettingTable, AllErrorsAreListedInTheirOrderAndNamesTwiceAreRefused) {
    ModuleConfiguration cfg = NewConfiguration();
    // a:1 is not yes or no, a:2 and a:3 name apn twice, a:4 is unknown, a:5 is out of range.
    const auto errors = ApplySettings(cfg,
                                      {{"heartbeat", "maybe", "a:1"},
                                       {"apn", "\"a\"", "a:2"},
                                       {"apn", "\"b\"", "a:3"},
                                       {"nothing", "1", "a:4"},
                                       {"ping", "9", "a:5"}},
                                      {});
    // Four and not five: the first apn at a:2 is not an error, only its repeat is.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0].place, "a:1");
    // The repeat's error points back to where the name was first given.
    EXPECT_EQ(errors[1].Text(), "a:3: apn: given twice (first at a:2)");
    EXPECT_EQ(errors[2].place, "a:4");
    // Range errors state the row's bounds, here -1 to 5 for ping.
    EXPECT_EQ(errors[3].Text(), "a:5: ping: a number from -1 to 5");
}

// A word carries bits other rows name too: those rows win, whichever comes first.
TEST(SettingTable, NamedRowsWinOverTheWordThatCarriesTheirBits) {
    // The named row comes before the word in the list, so the word cannot win simply by being
    // applied last.
    ModuleConfiguration cfg = NewConfiguration();
    ASSERT_TRUE(
        ApplySettings(
            cfg, {{"channel1.transport", "TCP", "x:1"}, {"connection-word", "0xC1000400", "x:2"}},
            {})
            .empty());
    // Channel 1 stays TCP although the word came after it.
    EXPECT_FALSE(cfg.connection.Udp(0));                         // named: TCP
    // The bits 0xC0000400 belong to no named row, so the word's values are kept.
    EXPECT_EQ(cfg.connection.value & 0xC0000400u, 0xC0000400u);  // bits no row names: the word's
    // "reserve" keeps which of the two reserve forms the word holds.
    ASSERT_TRUE(ApplySettings(
                    cfg,
                    {{"channel2.mode", "reserve", "x:1"}, {"connection-word", "0x00000200", "x:2"}},
                    {})
                    .empty());
    // "reserve" accepts both reserve forms of the two bits under 0x300, so the word's 0x200
    // survives instead of being rewritten.
    EXPECT_EQ(cfg.connection.value & 0x300u, 0x200u);
}

TEST(SettingTable, SecretsByReference) {
    // The process id in the folder name keeps parallel test processes apart.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("krd5_setting_table_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        std::FILE* f = std::fopen((folder / "apn.secret").c_str(), "wb");
        // The file line ends in CR LF; the expected "from-file" below shows the line break is
        // dropped.
        std::fputs("from-file\r\n", f);
        std::fclose(f);
    }
    SecretSources sources;
    sources.folder = folder;
    // Only KRD5_USB_PASSWORD is set, and its value contains double quotes.
    sources.environment = [](const char* n) -> const char* {
        return std::string(n) == "KRD5_USB_PASSWORD" ? "from \"env\"" : nullptr;
    };
    ModuleConfiguration cfg = NewConfiguration();
    // Three ways of giving a secret: an @env: reference built by SecretReference, an @file: name
    // resolved inside sources.folder, and a quoted text.
    const auto errors = ApplySettings(cfg,
                                      {{"usb-password", SecretReference("usb-password"), "s:1"},
                                       {"apn-password", "@file:apn.secret", "s:2"},
                                       {"sim-pin", "\"1234\"", "s:3"}},
                                      {}, sources);
    for (const SettingError& e : errors) ADD_FAILURE() << e.Text();
    // The variable's value is taken as it is, quotes included, and not parsed as a quoted text.
    EXPECT_EQ(cfg.usbPassword, "from \"env\"");
    EXPECT_EQ(cfg.apnPassword, "from-file");
    // A typed secret is unquoted like any other text.
    EXPECT_EQ(cfg.simPin, "1234");
    // A reference is a reference only where a secret is expected.
    EXPECT_EQ(
        ApplySettings(cfg, {{"apn", "@env:KRD5_USB_PASSWORD", "s:4"}}, {}, sources).at(0).rule,
        "a text in double quotes");
    // A secret the module cannot store is refused like a typed one.
    sources.environment = [](const char*) -> const char* { return "12a4"; };
    // Every variable now reads "12a4", so sim-pin's digits-only rule is applied to the resolved
    // value.
    EXPECT_NE(ApplySettings(cfg, {{"sim-pin", "@env:PIN", "s:5"}}, {}, sources)
                  .at(0)
                  .rule.find("digits only"),
              std::string::npos);
    // The folder is removed before the name checks, which need no files.
    std::filesystem::remove_all(folder);
    // The name is KRD5_ plus the setting's name in upper case with "." and "-" turned into "_".
    EXPECT_EQ(SecretEnvironmentName("channel1.key"), "KRD5_CHANNEL1_KEY");
    EXPECT_EQ(SecretReference("magellan-pc-password"), "@env:KRD5_MAGELLAN_PC_PASSWORD");
}

// An input's event by its catalogue key; where the key repeats, the name tells them apart.
TEST(SettingTable, InputEventsByCatalogueKeyAndName) {
    // Two entries share key 1110, so for that key the key alone is ambiguous.
    ConfigContext ctx;
    ctx.catalogue = {test::Cid("Burglary", "1130", "group", "zone", true, false),
                     test::Cid("Fire", "1110", "group", "zone", true, false),
                     test::Cid("Fire again", "1110", "group", "zone", true, false)};
    ModuleConfiguration cfg = NewConfiguration();
    // Key plus quoted name picks the second 1110 entry, at catalogue index 2.
    ASSERT_TRUE(ApplySettings(cfg, {{"input2.event", "1110 \"Fire again\"", "e:1"}}, ctx).empty());
    EXPECT_EQ(cfg.inputs[1].eventIndex, 2);
    // The show writes the name too, because the key alone would not single out this entry.
    EXPECT_EQ(Shown(cfg, "input2.event", ctx), "1110 \"Fire again\"");
    ASSERT_TRUE(ApplySettings(cfg, {{"input2.event", "1130", "e:1"}}, ctx).empty());
    // A key alone selects the only 1130 entry, index 0.
    EXPECT_EQ(cfg.inputs[1].eventIndex, 0);
    ASSERT_TRUE(ApplySettings(cfg, {{"input2.event", "bytes 0102030405", "e:1"}}, ctx).empty());
    // The raw form stores index -1 and keeps the five bytes as given.
    EXPECT_EQ(cfg.inputs[1].eventIndex, -1);
    EXPECT_EQ(cfg.inputs[1].keptEvent, (tduomenys{1, 2, 3, 4, 5}));
}

TEST(SettingTable, QuotedTexts) {
    // Empty text, quotes, a backslash, a TAB and byte 0x7F must all survive quoting and unquoting.
    for (const std::string& text :
         std::vector<std::string>{"", "plain", "a \"b\" \\c", std::string("tab\there\x7F")}) {
        const std::string quoted = QuoteText(text);
        EXPECT_EQ(UnquoteText(quoted), text) << quoted;
    }
    // A quote is escaped with a backslash, and the TAB is written as \x with two hex digits.
    EXPECT_EQ(QuoteText("a\"\t"), "\"a\\\"\\x09\"");
    // Refused: empty input, a lone quote, no quotes, a bare inner quote, a closing quote that is
    // escaped, an unknown escape, and \x with one digit.
    for (const char* bad : {"", "\"", "abc", "\"a\"b\"", "\"a\\\"", "\"\\q\"", "\"\\x4\""})
        EXPECT_FALSE(UnquoteText(bad)) << bad;
}

// The text form: comments, blank lines and page lines skipped, CR LF and a byte order mark
// taken, the language line kept apart, every other line a name and its value.
TEST(SettingsText, LinesOfAText) {
    const std::string text =
        "\xEF\xBB\xBF# header\r\n"
        "language = \"English\"\r\n"
        "\n"
        "  [GPRS]  \n"
        "apn =   \" spaced \"  \n"
        "heartbeat=yes\n"
        "[Broken\n"
        "= 5\n"
        "secret words only\n"
        "language = \"Other\"\n"
        "last = line without a break";
    // Each value's place is the given file name and its 1-based line number.
    const SettingsTextLines lines = ParseSettingsText(text, "t.txt");
    ASSERT_TRUE(lines.language);
    // The language value is kept as written, quotes included.
    EXPECT_EQ(lines.language->value, "\"English\"");
    EXPECT_EQ(lines.language->place, "t.txt:2");
    // Three values: spaces around the name, "=" and the value are trimmed, but spaces inside the
    // quotes are kept.
    ASSERT_EQ(lines.values.size(), 3u);
    EXPECT_EQ(lines.values[0], (SettingValue{"apn", "\" spaced \"", "t.txt:5"}));
    EXPECT_EQ(lines.values[1], (SettingValue{"heartbeat", "yes", "t.txt:6"}));
    EXPECT_EQ(lines.values[2], (SettingValue{"last", "line without a break", "t.txt:11"}));
    std::vector<std::string> errors;
    for (const SettingError& e : lines.errors) errors.push_back(e.Text());
    // Errors come in line order: an unclosed page line, an empty name, a line without "=", and a
    // second language line.
    EXPECT_EQ(errors,
              (std::vector<std::string>{"t.txt:7: [Broken: a page line ends with ]",
                                        "t.txt:8: =: not a \"name = value\" line",
                                        "t.txt:9: secret: not a \"name = value\" line",
                                        "t.txt:10: language: given twice (first at t.txt:2)"}));
    // Applied: nothing, and every error in line order with the values' own.
    ModuleConfiguration cfg = NewConfiguration();
    // The four text errors plus the unknown "last" make five, and the configuration stays
    // untouched.
    const auto applied = ApplySettingsText(cfg, text, "t.txt", {});
    ASSERT_EQ(applied.size(), 5u);
    EXPECT_EQ(applied[4].Text(), "t.txt:11: last: no such setting");
    EXPECT_EQ(cfg, NewConfiguration());
}

// What export writes reads back to the same configuration's text.
TEST(SettingsText, WrittenTextReadsBack) {
    ModuleConfiguration cfg = NewConfiguration();
    cfg.apn = "internet";
    cfg.usbPassword = "usb";
    // With false, a non-empty secret is written as its @env: reference instead of its value.
    const std::string referenced = FormatSettingsText(cfg, {}, false, "English");
    EXPECT_NE(referenced.find("\nusb-password = @env:KRD5_USB_PASSWORD\n"), std::string::npos);
    // An empty secret is written as an empty quoted text, not as a reference.
    EXPECT_NE(referenced.find("\napn-password = \"\"\n"), std::string::npos);  // empty: no secret
    // Read-only rows are not written at all.
    EXPECT_EQ(referenced.find("\ntype = "), std::string::npos);                // read-only
    // With true, secrets are written as values, so the text reads back without any environment.
    const std::string text = FormatSettingsText(cfg, {}, true, "English");
    // The factory configuration as starting point, so each line must really set its value.
    ModuleConfiguration back = FactoryConfiguration(nullptr);
    ASSERT_TRUE(ApplySettingsText(back, text, "x", {}).empty());
    // Formatting the read-back configuration gives the same text, byte for byte.
    EXPECT_EQ(FormatSettingsText(back, {}, true, "English"), text);
}

}  // namespace
}  // namespace krd5::config
