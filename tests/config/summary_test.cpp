// The Summary as text: its sections, their conditions, line shapes and styles, in the shipped
// languages' phrases.

#include "config/summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "config/config_templates.h"
#include "config/link_binding.h"
#include "lang/language.h"

namespace krd5::config {
namespace {

// The source data folder that holds the language file and the CID descriptions SetUpTestSuite
// reads.
const std::string kData = KRD5_SOURCE_DATA_DIR;
// Ends in "/", so fixture file names are simply appended.
const std::string kFixtures = std::string(KRD5_TEST_FIXTURES_DIR) + "/summary/";

// Binary mode keeps CR LF, so expected fixtures compare byte for byte.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Decodes UTF-8 by its lead byte: below 0x80 one byte, 110xxxxx two bytes, anything else three
// bytes.
std::u16string FromUtf8(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0) {
            // "š" is C5 A1: (0x05 << 6) | 0x21 = 0x161.
            out.push_back(static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F)));
            i += 2;
        } else {
            // The lead's low four bits, then six bits from each follower: E2 98 83 gives 0x2000 |
            // 0x600 | 0x03 = 0x2603.
            out.push_back(static_cast<char16_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) |
                                                (s[i + 2] & 0x3F)));
            i += 3;
        }
    }
    return out;
}

// The inverse of FromUtf8: one byte below 0x80, two below 0x800, otherwise three, with each 16-bit
// unit encoded on its own.
std::string ToUtf8(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // 0x161 gives 0xC0 | 5 = C5, then 0x80 | 0x21 = A1.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The lines with their styles visible: <b> label, <u> heading, <blue> title.
std::string Markup(const std::vector<SummaryLine>& lines) {
    std::string out;
    for (const SummaryLine& l : lines) {
        // One output line per SummaryLine, with each run wrapped in its style's tag, so fixture
        // files record the styles as well as the text.
        for (const SummaryRun& r : l.runs) {
            const std::string t = ToUtf8(r.text);
            switch (r.style) {
                case SummaryStyle::Value:
                    out += t;
                    break;
                case SummaryStyle::Label:
                    out += "<b>" + t + "</b>";
                    break;
                case SummaryStyle::Heading:
                    out += "<u>" + t + "</u>";
                    break;
                case SummaryStyle::Title:
                    out += "<blue>" + t + "</blue>";
                    break;
            }
        }
        // A newline after every line, the last one included.
        out += "\n";
    }
    return out;
}

// The captions of the fixture, column 1 English, 2 Lithuanian; lists with TABs as the language
// file keeps them.
CaptionLookup FixtureCaptions(int column) {
    // Shared, so the returned lambda keeps the map alive after this function returns; std::less<>
    // lets find take a string_view without building a string.
    auto map = std::make_shared<std::map<std::string, std::u16string, std::less<>>>();
    // Each line is a control name and then one caption per language, separated by TABs; blank
    // lines and lines starting with "#" are skipped.
    std::istringstream in(ReadFile(kFixtures + "captions.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) f.push_back(field);
        // at() throws when a line has fewer columns than the one asked for.
        std::u16string text = FromUtf8(f.at(static_cast<std::size_t>(column)));
        // A name starting with "Combo" holds list items: the fixture's "|" becomes TAB and a
        // closing TAB is added, so "No|10 min." becomes "No\t10 min.\t".
        if (f[0].rfind("Combo", 0) == 0) {
            for (char16_t& c : text)
                if (c == u'|') c = u'\t';
            text += u'\t';
        }
        (*map)[f[0]] = text;
    }
    // Unknown names give an empty caption.
    return [map](std::string_view name) {
        auto it = map->find(name);
        return it == map->end() ? std::u16string() : it->second;
    };
}

// The language table and the CID catalogue are loaded once for the suite and shared by every test.
class SummaryTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The language file and the CID descriptions are loaded from the source data folder.
        ASSERT_TRUE(LoadLanguageFile(kData + "/comps.txt", table_.kalbos).ok);
        catalogue_ = LoadCidDescriptions(kData + "/CID_Descriptions.txt").entries;
    }

    // The context of a module with firmware 1.50m in language 0 (English) or 1 (Lithuanian).
    ConfigContext Context(int language, bool locked = false) {
        // Selecting the language changes the shared static table, so it stays selected for later
        // calls too; it must happen before phrases and display names are taken.
        table_.SelectLanguageIndex(language);
        ConfigContext ctx;
        // Connected module with firmware 150 and letter "m"; only the locked flag varies.
        ctx.link.connected = true;
        ctx.link.locked = locked;
        ctx.link.firmwareVersion = 150;
        ctx.link.firmwareLetter = "m";
        ctx.phrases = PhrasesOf(table_);
        ctx.catalogue = catalogue_;
        // Each context gets its own copy of the catalogue, named in the selected language.
        ApplyCidDisplayNames(ctx.catalogue, table_);
        return ctx;
    }

    static ModuleConfiguration Krd5() {
        ModuleConfiguration cfg = NewConfiguration();
        // The identity of a KRD5 with firmware 1.50m, which sets the module kind the summary
        // depends on.
        ApplyConnectedModule(cfg, ModuleIdentity{"KRD5 v.1.50m", "0001", 150, "m"});
        return cfg;
    }

    // Builds the full configuration from the template fixture, where each line is key=value.
    ModuleConfiguration FullFixture(const ConfigContext& ctx) {
        ModuleConfiguration cfg = Krd5();
        // The template's key list, TABs written as "|".
        TemplateKeyList keys;
        std::istringstream in(ReadFile(kFixtures + "full_template.txt"));
        std::string line;
        while (std::getline(in, line)) {
            // The "=" is found before "|" is turned into TAB, and both key and value get TABs.
            const std::size_t eq = line.find('=');
            std::replace(line.begin(), line.end(), '|', '\t');
            keys.add(line.substr(0, eq), line.substr(eq + 1));
        }
        const TemplateOutcome out = ApplyConfigurationTemplate(cfg, keys, ctx, {"English"});
        // EXPECT and not ASSERT: a failed template is reported with its message, and the caller's
        // checks still run.
        EXPECT_TRUE(out.ok) << out.messageText;
        return cfg;
    }

    // Plain text without styles, converted to UTF-8 for comparison with literals.
    static std::string Text(const std::vector<SummaryLine>& lines) {
        return ToUtf8(SummaryText(lines));
    }

    static LanguageTable table_;
    static std::vector<TCIDDescription> catalogue_;
};

// Definitions of the static members shared across the suite.
LanguageTable SummaryTest::table_;
std::vector<TCIDDescription> SummaryTest::catalogue_;

// What sits between sections: 112 underscores and then an empty line.
const std::string kSeparator = std::string(112, '_') + "\n\n";

TEST_F(SummaryTest, FullConfigurationInEachShippedLanguage) {
    const struct {
        int language;
        const char* expected;
    } cases[] = {{0, "full_english.txt"}, {1, "full_lithuanian.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const ConfigContext ctx = Context(c.language);
        const ModuleConfiguration cfg = FullFixture(ctx);
        // Captions column 1 is English and 2 is Lithuanian, so language index plus one.
        const std::string got = Markup(BuildSummary(cfg, ctx, FixtureCaptions(1 + c.language)));
        // With this variable set, the fixture is rewritten instead of compared, and continue skips
        // the check.
        if (std::getenv("KRD5_UPDATE_SUMMARY_FIXTURES")) {
            std::ofstream(kFixtures + c.expected, std::ios::binary) << got;
            continue;
        }
        EXPECT_EQ(got, ReadFile(kFixtures + c.expected));
    }
}

TEST_F(SummaryTest, EmptyConfigurationGivesWorkModeOutputsAndModemOnly) {
    const ConfigContext ctx = Context(0);
    ModuleConfiguration cfg = Krd5();
    // Output 2's flags cleared; the expected text shows it as Manual with Biswitch.
    cfg.outputs[1].flags = 0;  // Manual, on/off
    // Only the type line, the outputs and the modem section appear, with a separator between each.
    const std::string expected =
        "\n"
        "\tKRD Type\tCommunicator\n" +
        kSeparator +
        "Outputs:\n"
        "\tOC 1 - Manual\n"
        "\t\tPulse:\t1 s\n"
        "\t\tInversion:\tNo\n"
        "\tOC 2 - Manual\n"
        "\t\tBiswitch:\tYes\n"
        "\t\tInversion:\tNo\n" +
        kSeparator +
        "GSM Modem settings\n"
        "\t\tModem restart every (hour):\t6\n"
        "\t\tShow TCP statistics:\tNo\n";
    // Empty captions lookup: the designed English texts appear.
    EXPECT_EQ(Text(BuildSummary(cfg, ctx, {})), expected);

    // A module without outputs has no outputs section.
    ApplyConnectedModule(cfg, ModuleIdentity{"KRD3M v.1.08", "0001", 108, ""});
    // The KRD3M identity makes the kind basic, which has no outputs.
    ASSERT_TRUE(cfg.kind.basic);
    EXPECT_EQ(Text(BuildSummary(cfg, ctx, {})), "\n\tKRD Type\tCommunicator\n" + kSeparator +
                                                    "GSM Modem settings\n"
                                                    "\t\tModem restart every (hour):\t6\n"
                                                    "\t\tShow TCP statistics:\tNo\n");
}

TEST_F(SummaryTest, LockedModuleShowsAccountsWithoutAddressesOrSecurity) {
    const ConfigContext open = Context(0);
    const ModuleConfiguration cfg = FullFixture(open);
    const std::string unlocked = Text(BuildSummary(cfg, open, {}));
    // The same configuration with the link marked locked.
    const std::string locked = Text(BuildSummary(cfg, Context(0, true), {}));

    EXPECT_NE(unlocked.find("alarm.receiver.example:5000"), std::string::npos);
    EXPECT_NE(unlocked.find("Security settings"), std::string::npos);
    const std::string gprs =
        "GPRS Reporting:\n"
        "\tChannel 1\n"
        "\t\tAccount:\t00C1\n"
        "\tChannel 2\n"
        "\t\tAccount:\t12B4\n" +
        kSeparator;
    // In the GPRS section a locked module keeps only each channel's account.
    EXPECT_NE(locked.find(gprs), std::string::npos) << locked;
    // Addresses, protocol, APN, heartbeat, security and owner name all disappear when locked.
    for (const char* hidden : {"alarm.receiver.example", "10.0.0.2", "Protocol", "APN", "HeartBeat",
                               "Security settings", "Owner Name"})
        EXPECT_EQ(locked.find(hidden), std::string::npos) << hidden;
}

TEST_F(SummaryTest, WorkModeDecidesAccessPinAndAlarmServer) {
    const ConfigContext ctx = Context(0);
    ModuleConfiguration cfg = FullFixture(ctx);
    // The fixture template leaves the module in Magellan mode.
    ASSERT_EQ(cfg.workMode, WorkMode::Magellan);
    std::string text = Text(BuildSummary(cfg, ctx, {}));
    // Magellan: no access PIN, but both alarm server sections.
    EXPECT_EQ(text.find("Access PIN"), std::string::npos);
    EXPECT_NE(text.find("\nAlarm server reporting\n"), std::string::npos);
    EXPECT_NE(text.find("\nAlarm server privacy\n"), std::string::npos);

    cfg.workMode = WorkMode::Communicator;
    text = Text(BuildSummary(cfg, ctx, {}));
    // Communicator: the access PIN follows an empty line, masked as eight asterisks.
    EXPECT_NE(text.find("\n\n\t\tAccess PIN:\t********\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Alarm server"), std::string::npos);
    EXPECT_NE(text.find("\tKRD Type\tCommunicator\n"), std::string::npos);

    // One output in the Advanced communicator mode.
    cfg.workMode = WorkMode::Advanced;
    text = Text(BuildSummary(cfg, ctx, {}));
    // Advanced mode shows OC 1 and no OC 2.
    EXPECT_NE(text.find("\tOC 1 - "), std::string::npos);
    EXPECT_EQ(text.find("\tOC 2 - "), std::string::npos);
}

TEST_F(SummaryTest, NotificationsInTheirOrderEachEndingWithSemicolon) {
    const ConfigContext ctx = Context(0);
    ModuleConfiguration cfg = Krd5();
    cfg.users[2].phone = "37060000003";
    // flags1 0xFF turns on every first-word notification.
    cfg.users[2].flags1 = 0xFF;
    cfg.users[2].flags2 = 0xBF;  // every bit but iPhone
    cfg.users[5].phone = "37060000006";
    cfg.users[5].flags2 = 0x40;  // iPhone alone
    cfg.users[7].phone = "37060000008";
    // The 4-day interval shows in the periodic SMS line, and the limited option adds its
    // parenthesis to the trouble line.
    cfg.smsPstn.SetTestIntervalDays(4);
    cfg.smsPstn.SetLimitedTroubleSms(true);
    const std::string users =
        "Users:\n"
        "\t\t37060000003\tArming SMS;\n"
        "\t\t\tDisarming SMS;\n"
        "\t\t\tCall on Alarm;\n"
        "\t\t\tSmartphone: Android;\n"
        "\t\t\tMandatory Call;\n"
        "\t\t\tPeriodic SMS test 4 days;\n"
        "\t\t\tAlarm SMS;\n"
        "\t\t\tTrouble SMS (Limited trouble SMS);\n"
        "\t\t\tBypass raports;\n"
        "\t\t\tPGM State raports;\n"
        "\t\t\tForward unknown SMS;\n"
        "\t\t\tChange arm state on short call;\n"
        "\t\t\tSMS backup;\n"
        "\t\t\tProhibit module control;\n"
        "\t\t\tPush notifications;\n"
        "\t\t37060000006\tSmartphone: iPhone;\n"
        "\t\t37060000008\n"
        "\n"
        "\t\tAccess PIN:\t********\n" +
        kSeparator;
    const std::vector<SummaryLine> lines = BuildSummary(cfg, ctx, {});
    const std::string text = Text(lines);
    // The users section follows a separator and closes with one; user 8 has a number but no
    // notifications.
    EXPECT_NE(text.find(kSeparator + users), std::string::npos) << text;
    // The number is bold, the notifications regular.
    const std::string marked = Markup(lines);
    // The section name is a heading, the number a label, and the notification a plain value.
    EXPECT_NE(marked.find("\n<u>Users:</u>\n\t\t<b>37060000003</b>\tArming SMS;\n"),
              std::string::npos);

    // Without the limited option the trouble line is plain; both type bits show Android only.
    cfg.smsPstn.SetLimitedTroubleSms(false);
    // With both type bits set, only Android is listed, so no iPhone line precedes Push.
    cfg.users[2].flags2 = 0xFF;
    const std::string plain = Text(BuildSummary(cfg, ctx, {}));
    EXPECT_NE(plain.find("\t\t\tTrouble SMS;\n"), std::string::npos);
    EXPECT_EQ(plain.find("iPhone;\n\t\t\tPush"), std::string::npos);
}

TEST_F(SummaryTest, OutputControlNumbersWithTheirOutputs) {
    const ConfigContext ctx = Context(0);
    ModuleConfiguration cfg = Krd5();
    // 0xF0 gives OC1, OC2, Relay 1 and Relay 2, and 0x40 gives only OC2.
    cfg.pgmPhones[0] = {"37061111111", 0xF0};
    cfg.pgmPhones[31] = {"37061111131", 0x40};
    // A phone with no output bits is still listed, with an empty list.
    cfg.pgmPhones[30] = {"37061111130", 0x00};
    // Phones 33 to 50 of a template are never written to the module: the summary leaves them.
    cfg.pgmPhones[32] = {"37061111132", 0x80};
    cfg.pgmPhones[49] = {"37061111149", 0x80};
    // Phones are listed by index: 0, 30, 31; indexes 32 and 49 are left out.
    const std::vector<SummaryLine> lines = BuildSummary(cfg, ctx, {});
    const std::string expected =
        "Outputs control numbers:\n"
        "\t\t37061111111\tOC1 (1); OC2 (2); Relay 1 (3); Relay 2 (4); \n"
        "\t\t37061111130\t\n"
        "\t\t37061111131\tOC2 (2); \n";
    EXPECT_NE(Text(lines).find(kSeparator + expected + kSeparator), std::string::npos)
        << Text(lines);
    EXPECT_NE(Markup(lines).find("\t\t<b>37061111131</b>\tOC2 (2); \n"), std::string::npos);

    // Only such phones: no output control section at all.
    for (int i : {0, 30, 31}) cfg.pgmPhones[i] = {};
    EXPECT_EQ(Text(BuildSummary(cfg, ctx, {})).find("Outputs control numbers:"), std::string::npos);
}

TEST_F(SummaryTest, DurationsLeaveOutZeroHoursAndMinutes) {
    const ConfigContext ctx = Context(0);
    const struct {
        int seconds;
        const char* text;
    } cases[] = {{0, "0 s"},
                 {1, "1 s"},
                 {65, "1 min 5 s"},
                 {3600, "1 h 0 s"},
                 {3725, "1 h 2 min 5 s"},
                 {65535, "18 h 12 min 15 s"}};
    // Zero hours or minutes are left out, but seconds always show: 3600 gives "1 h 0 s", and 65535
    // = 18·3600 + 12·60 + 15.
    for (const auto& c : cases)
        EXPECT_EQ(ToUtf8(SummaryDuration(c.seconds, ctx.phrases)), c.text) << c.seconds;
    const ConfigContext lt = Context(1);
    // Lithuanian phrases give their own unit words.
    EXPECT_EQ(ToUtf8(SummaryDuration(3725, lt.phrases)), "1 val. 2 min. 5 s");
}

TEST_F(SummaryTest, SecretsAreEightAsterisksAndAbsentOnesEmpty) {
    const ConfigContext ctx = Context(0);
    ModuleConfiguration cfg = FullFixture(ctx);
    // A long password is still eight asterisks, so its length is not shown.
    cfg.apnPassword = "a-much-longer-password-of-32-chr";
    cfg.simPin = "1";
    const std::string text = Text(BuildSummary(cfg, ctx, {}));
    EXPECT_NE(text.find("\t\tAPN password:\t********\n"), std::string::npos);
    EXPECT_NE(text.find("\t\tSIM PIN:\t********\n"), std::string::npos);
    EXPECT_NE(text.find("\t\tUse password on USB connect:\t********\n"), std::string::npos);
    // None of these texts may appear anywhere in the summary.
    for (const char* secret : {"a-much-longer", "usbpw", "\t123456"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;

    // An empty secret shows an empty value, not asterisks.
    cfg.apnPassword.clear();
    EXPECT_NE(Text(BuildSummary(cfg, ctx, {})).find("\t\tAPN password:\t\n"), std::string::npos);
}

TEST_F(SummaryTest, LongTextsKeepEveryLetterOfTheLanguagesCodePage) {
    // Lithuanian: the texts are Windows-1257 bytes; every letter arrives whole.
    const ConfigContext ctx = Context(1);
    ModuleConfiguration cfg = FullFixture(ctx);
    cfg.ownerName = "\xE0\xE8\xE6\xEB\xE1\xF0\xF8\xFB\xFE\xC0\xC8\xC6\xCB\xC1\xD0\xD8";  // 16
    // Fifty bytes, so the test also checks that long texts arrive whole.
    cfg.inputs[2].smsText = std::string(25, '\xF0') + std::string(25, '\xFE');           // 50
    cfg.panel.Name(4, 0) = "Sand\xEBlis";
    // Lithuanian captions from the fixture's column 2.
    const std::string text = Text(BuildSummary(cfg, ctx, FixtureCaptions(2)));
    EXPECT_NE(text.find("\t\tKRD3 savininko vardas:\tąčęėįšųūžĄČĘĖĮŠŲ\n"), std::string::npos)
        << text;
    std::string sms;
    for (int i = 0; i < 25; ++i) sms += "š";
    for (int i = 0; i < 25; ++i) sms += "ž";
    EXPECT_NE(text.find("\t\tSMS tekstas:\t" + sms + "\n"), std::string::npos);
    // A panel name is converted from the same code page.
    EXPECT_NE(text.find("1: Sandėlis"), std::string::npos);
}

TEST(SummaryCaptionsTest, CaptionsOfTheMainWindowInTheLanguagesCodePage) {
    // Lists keep their items with TABs; names match without regard to case; only the main
    // window's controls count.
    const std::string file =
        "%English\t0\t0\r\n=Form1\tKRD5 Loader\r\n&CheckBoxAlarmSms\tTTntCheckBox\tAlarm SMS\t\r\n"
        "&ComboEventLog\tTTntComboBox\tNo\t10 min.\t\r\n=Form5\tx\r\n"
        "&LabelDays\tTTntLabel\twrong window\t\r\n$Yes\r\n"
        "%Lietuvi\xF8\t186\t2\r\n=Form1\tKRD5 Loader\r\n&checkboxalarmsms\tTTntCheckBox\t"
        "Aliarmo SMS \xF0\xFE\t\r\n$Taip\r\n";
    LanguageTable table;
    // The file is parsed from memory.
    ASSERT_TRUE(ReadLanguageFile(file, table.kalbos).ok);
    const CaptionLookup en = LanguageCaptions(table, 0);
    // Names match regardless of case.
    EXPECT_EQ(en("CHECKBOXALARMSMS"), u"Alarm SMS");
    // List items keep their TABs, a closing one included.
    EXPECT_EQ(en("ComboEventLog"), u"No\t10 min.\t");
    // LabelDays belongs to Form5 and not the main window, so it has no caption here.
    EXPECT_EQ(en("LabelDays"), u"");
    // The Lithuanian entry's code-page bytes arrive as these letters.
    EXPECT_EQ(LanguageCaptions(table, 1)("CheckBoxAlarmSms"), u"Aliarmo SMS šž");
    table.SelectLanguageIndex(1);
    // kCurrentLanguage follows the language selected in the table.
    EXPECT_EQ(LanguageCaptions(table, kCurrentLanguage)("CheckBoxAlarmSms"), u"Aliarmo SMS šž");

    // A caption the language lacks is the designed English one.
    ConfigContext ctx;
    ModuleConfiguration cfg = NewConfiguration();
    cfg.users[0].phone = "1";
    // A single first-word notification for user 1.
    cfg.users[0].flags1 = userbits::kAlarmSms;
    cfg.alarm.eventLog = 1;
    cfg.workMode = WorkMode::Magellan;
    // The English lookup has no caption for the work mode, so "Magellan" comes from the designed
    // English.
    const std::string text = ToUtf8(SummaryText(BuildSummary(cfg, ctx, en)));
    EXPECT_NE(text.find("\t\t1\tAlarm SMS;\n"), std::string::npos);
    // Event log value 1 picks the second item of the list caption.
    EXPECT_NE(text.find("\t\tEvent log:\t10 min.\n"), std::string::npos);
    EXPECT_NE(text.find("\tKRD Type\tMagellan\n"), std::string::npos);
}

}  // namespace
}  // namespace krd5::config
