// Both template kinds of a configuration: round trips, what each kind leaves alone, and the
// reactions to damaged files.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "config/config_templates.h"
#include "config/page_rules.h"
#include "config/write_plan.h"
#include "config_test_support.h"
#include "link/ciphers.h"
#include "link/secrets.h"

namespace krd5::config {
namespace {

// The order matters: a loaded template reports the position of its language here, so "English"
// comes back as languageIndex 1.
const std::vector<std::string> kLanguages = {"Lietuviu", "English", "Russian"};

// A configuration as the pages show it after a read: send it once (which normalises what the
// pages normalise) and replay the recording.
ModuleConfiguration Normalised(ModuleConfiguration cfg, const ConfigContext& ctx) {
    auto stream = RecordConfiguration(cfg, ctx);
    // EXPECT rather than ASSERT because this is a value-returning helper; a failed recording would
    // still dereference an empty optional on the next line.
    EXPECT_TRUE(stream.has_value());
    ReplayRecords(cfg, SplitRecordStream(*stream), ctx);
    return cfg;
}

// A second configuration that differs from the representative one everywhere.
ModuleConfiguration OtherConfiguration() {
    // Factory defaults first, then a differing value in each field the tests check as "left
    // alone", so an unwanted overwrite shows up as a mismatch.
    ModuleConfiguration cfg = NewConfiguration();
    ResetToFactoryDefaults(cfg, test::TestPhrases());
    cfg.helpText = "other help";
    cfg.networkManual = true;
    cfg.networkCode = "11111";
    cfg.registeredUsers[0] = u"Remote";
    cfg.modemData = "modem";
    cfg.usbPassword = "otherpw";
    // Set so the test can check that loading a template with the USB password box on clears this
    // flag.
    cfg.control.SetGprsProtected(true);
    cfg.users[0].customSms = {1};
    cfg.unicodePhrases[5] = u"other";
    cfg.smsPhrases[3] = "other";
    // Index 40 lies outside the default marks, so a change to the in-use table is detectable.
    cfg.panel.inUse[0][40] = true;
    return cfg;
}

TEST(ConfigurationTemplateTest, RoundTripCarriesItsKeysAndLeavesTheRest) {
    ConfigContext ctx = test::TestContext();
    ModuleConfiguration source = Normalised(test::RepresentativeConfiguration(), ctx);
    // Changed after normalising, because the help text goes into the configuration template but is
    // not part of the recorded stream.
    source.helpText = "Help me";
    // The ',' argument is the decimal separator used for fractional values such as KISS_OFF.
    auto bytes = SaveTemplateBytes(TemplateKind::Configuration, source, ctx, "English", ',');
    ASSERT_TRUE(bytes);
    ModuleConfiguration target = OtherConfiguration();
    // Snapshot of the target before the load, used for the fields this template kind must not
    // change.
    const ModuleConfiguration before = target;
    TemplateOutcome out =
        LoadTemplateBytes(TemplateKind::Configuration, target, bytes, ctx, kLanguages, "a.tpl");
    ASSERT_TRUE(out.ok) << out.messageText << out.messagePhrase;
    // Index into kLanguages: "English" is entry 1.
    EXPECT_EQ(out.languageIndex, 1);
    EXPECT_EQ(out.messagePhrase, kPhraseConfigurationLoaded);
    // The suffix is the file name passed to the load, with a leading space so it can be appended
    // to the phrase.
    EXPECT_EQ(out.messageSuffix, " a.tpl");
    EXPECT_EQ(out.finalPhrase, kPhraseLoadSucceeded);

    // Carried.
    EXPECT_EQ(target.channels, source.channels);
    EXPECT_EQ(target.apn, source.apn);
    EXPECT_EQ(target.apnPassword, source.apnPassword);
    EXPECT_EQ(target.usbPassword, source.usbPassword);
    EXPECT_EQ(target.ownerName, source.ownerName);
    EXPECT_EQ(target.accessPin, source.accessPin);
    EXPECT_EQ(target.workMode, source.workMode);
    EXPECT_EQ(target.inputs, source.inputs);
    EXPECT_EQ(target.outputs, source.outputs);
    EXPECT_EQ(target.pgmPhones, source.pgmPhones);
    EXPECT_EQ(target.panel.names, source.panel.names);
    EXPECT_EQ(target.zoneVoice, source.zoneVoice);
    EXPECT_EQ(target.kissOffSeconds, source.kissOffSeconds);
    EXPECT_EQ(target.heartbeatEventId, source.heartbeatEventId);
    EXPECT_EQ(target.heartbeatEventEnabled, source.heartbeatEventEnabled);
    EXPECT_EQ(target.simPin, source.simPin);
    EXPECT_EQ(target.helpText, "Help me");
    EXPECT_EQ(target.magellanPassword, source.magellanPassword);
    EXPECT_EQ(target.alarm.technicalInfo, source.alarm.technicalInfo);
    EXPECT_EQ(target.alarm.stayConnected, source.alarm.stayConnected);
    // Only SMS phrases 15 to 18 belong to this template kind; phrase 3 is checked below as
    // untouched.
    for (int s = 15; s <= 18; ++s) EXPECT_EQ(target.smsPhrases[s], source.smsPhrases[s]);
    for (int n = 0; n < kUserCount; ++n) {
        EXPECT_EQ(target.users[n].phone, source.users[n].phone);
        EXPECT_EQ(target.users[n].flags1, source.users[n].flags1);
        // A user with both phone types set keeps Android only (user 4 has both).
        const bool android = source.users[n].flags1 & userbits::kAndroid;
        EXPECT_EQ(target.users[n].flags2,
                  android ? source.users[n].flags2 & ~userbits::kIPhone : source.users[n].flags2);
    }
    // Only the bits in kTemplateMask travel with the control word; the rest stay as the target had
    // them.
    EXPECT_EQ(target.control.value & ModuleControlWord::kTemplateMask,
              source.control.value & ModuleControlWord::kTemplateMask);
    EXPECT_EQ(target.control.SimPinInUse(), source.control.SimPinInUse());
    EXPECT_EQ(target.smsPstn.value, source.smsPstn.value);
    // Bits 12 and 13 of the connection word are left out of the comparison; the remaining bits
    // must match.
    EXPECT_EQ(target.connection.value & ~(3u << 12), source.connection.value & ~(3u << 12));
    // Left as they were: not in this kind of template.
    EXPECT_EQ(target.networkManual, before.networkManual);
    EXPECT_EQ(target.networkCode, before.networkCode);
    EXPECT_EQ(target.registeredUsers, before.registeredUsers);
    EXPECT_EQ(target.modemData, before.modemData);
    EXPECT_EQ(target.users[0].customSms, before.users[0].customSms);
    EXPECT_EQ(target.unicodePhrases, before.unicodePhrases);
    EXPECT_EQ(target.smsPhrases[3], before.smsPhrases[3]);
    EXPECT_EQ(target.panel.inUse, before.panel.inUse);
    // The USB password box comes on with the template: the GPRS protection box is cleared.
    EXPECT_FALSE(target.control.GprsProtected());
}

// Each case gives the text put under KISS_OFF and the seconds expected after the load; empty,
// non-numeric and doubly dotted text all fall back to 0.8.
TEST(ConfigurationTemplateTest, KissOffWithEitherSeparator) {
    struct Case {
        const char* text;
        double seconds;
    } cases[] = {{"1.2", 1.2}, {"1,2", 1.2}, {" 0.9 ", 0.9}, {"", 0.8}, {"x", 0.8}, {"1.2.3", 0.8}};
    ConfigContext ctx = test::TestContext();
    ModuleConfiguration source = test::RepresentativeConfiguration();
    TemplateKeyList keys = BuildConfigurationTemplate(source, ctx, "English", ',');
    // The representative 1.2 seconds, written with the ',' separator passed to the build.
    EXPECT_EQ(keys.value("KISS_OFF"), "1,2");
    // The expected texts fix the unit of KissOffSeconds: 2200 gives 1.1 and 2201 gives 1.1005, so
    // one step is 1/2000 of a second.
    EXPECT_EQ(FormatKissOff(KissOffSeconds(2200), '.'), "1.1");
    EXPECT_EQ(FormatKissOff(KissOffSeconds(2201), '.'), "1.1005");
    EXPECT_EQ(FormatKissOff(0.8, '.'), "0.8");
    for (const auto& c : cases) {
        TemplateKeyList edited;
        // Copies every key in order and swaps in the case text only for KISS_OFF, so the failure
        // or fallback comes from that single value.
        for (const auto& [k, v] : keys.entries()) edited.add(k, k == "KISS_OFF" ? c.text : v);
        ModuleConfiguration target = OtherConfiguration();
        ASSERT_TRUE(ApplyConfigurationTemplate(target, edited, ctx, kLanguages).ok) << c.text;
        EXPECT_DOUBLE_EQ(target.kissOffSeconds, c.seconds) << c.text;
    }
}

TEST(ConfigurationTemplateTest, KeysInOrderAndTheirForms) {
    // Connected to firmware 149 with no letter, below the 1.50m module of the representative
    // configuration.
    ConfigContext ctx = test::TestContext(true, 149, "");
    ModuleConfiguration cfg = test::RepresentativeConfiguration();
    cfg.control.SetGprsProtected(true);
    // With the refused flag set, SIM_PIN_CB is expected to read "-1" below.
    cfg.control.value |= ModuleControlWord::kSimPinRefused;
    TemplateKeyList keys = BuildConfigurationTemplate(cfg, ctx, "English");
    const auto& e = keys.entries();
    ASSERT_GT(e.size(), 20u);
    EXPECT_EQ(e[0].first, "Language");
    // The loader version text begins with a space.
    EXPECT_EQ(e[1], (std::pair<std::string, std::string>{"Loader_Version", " v.1.41"}));
    EXPECT_EQ(e[2].second, "10.0.0.1:5000");
    // The representative channels[1] account "12" appears as ReserveAccount1 and channels[0]'s
    // "12B4" as ReserveAccount2.
    EXPECT_EQ(keys.value("ReserveAccount1"), "12");
    EXPECT_EQ(keys.value("ReserveAccount2"), "12B4");
    // KRD2CR keeps bits 0, 2, 3-5, 8-23, 24: not 6 (SIM PIN), 7, 25 or the mode bits.
    std::uint32_t krd2cr = static_cast<std::uint32_t>(std::stoul(keys.value("KRD2CR")));
    // Bits 6, 7 and 25 and the two bits at 26 and 27 must all be clear; bit 0 must be set.
    EXPECT_EQ(krd2cr & ((1u << 6) | (1u << 7) | (1u << 25) | (3u << 26)), 0u);
    EXPECT_EQ(krd2cr & 1u, 1u);
    EXPECT_EQ(keys.value("SIM_PIN_CB"), "-1");
    EXPECT_EQ(keys.value("WorkMode"), "advanced");
    // The expected text matches the row number as a first byte (00 here, 3F for row 63), then one
    // byte per entry: 701 and 702 appear as 01 and 02, 954 as FE, and both 700 and 0 as 00.
    EXPECT_EQ(keys.value("ZoneVoiceData0"), "000102000000000000");
    EXPECT_EQ(keys.value("ZoneVoiceData63"), "3FFE00000000000000");
    // CID: five decimal numbers, each followed by a tab.
    std::string cid = keys.value("CID1");
    EXPECT_EQ(std::count(cid.begin(), cid.end(), '\t'), 5);
    EXPECT_EQ(cid.back(), '\t');
    EXPECT_EQ(keys.value("Zone0"), "Hall");
    EXPECT_EQ(keys.value("Pgm15"), "Gate");
    // Output names stop at Pgm15 and partition keys before Partition8, while phone keys run at
    // least to PGMPhonenumber49.
    EXPECT_FALSE(keys.has("Pgm16"));
    EXPECT_FALSE(keys.has("Partition8"));
    EXPECT_TRUE(keys.has("PGMPhonenumber49"));
    // Checks the order of the key list as well as its contents: this key must come last.
    EXPECT_EQ(e.back().first, "Magellan911");
    // Locked: the APN password is written empty.
    ctx.link.locked = true;
    EXPECT_EQ(BuildConfigurationTemplate(cfg, ctx, "English").value("Password"), "");
}

TEST(ConfigurationTemplateTest, FailuresChangeNothing) {
    ConfigContext ctx = test::TestContext();
    ModuleConfiguration source = test::RepresentativeConfiguration();
    TemplateKeyList good = BuildConfigurationTemplate(source, ctx, "English");
    // Builds a damaged file from the good key list: with drop set the key is left out, otherwise
    // its value is replaced, and the result is encoded with the real pass phrase so only the
    // edited key is wrong.
    auto without = [&](const std::string& key, const std::string& replacement, bool drop) {
        TemplateKeyList k;
        for (const auto& [n, v] : good.entries()) {
            if (n == key && drop) continue;
            k.add(n, n == key ? replacement : v);
        }
        return EncodeConfigurationTemplate(k, Secrets().templatePassPhrase);
    };
    struct Case {
        const char* what;
        // nullopt stands for a file that could not be read at all.
        std::optional<tduomenys> file;
        // A phrase of -1 means the message is not checked, 0 means the reason is in messageText,
        // and a positive phrase also requires the file name suffix.
        int phrase;
        std::string text;
    } cases[] = {
        {"missing file", std::nullopt, kPhraseTemplateMissing, ""},
        {"unknown language", without("Language", "Klingon", false), 0,
         "Couldn't find Klingon language on loader"},
        {"empty language", without("Language", "", false), 0, "Couldn't find  language on loader"},
        // Fails after the connection strings and texts were applied: none of them may stay.
        {"missing SMSPSTNCR", without("SMSPSTNCR", "", true), kPhraseTemplateApplyFailed, ""},
        {"non-numeric CR", without("CR", "12x", false), kPhraseTemplateApplyFailed, ""},
        {"bad CID", without("CID3", "6\t1\t", false), kPhraseTemplateApplyFailed, ""},
        {"bad zone voice hex", without("ZoneVoiceData3", "03ZZ", false), kPhraseTemplateApplyFailed,
         ""},
        {"other pass phrase", EncodeConfigurationTemplate(good, "another phrase"), -1, ""},
        {"random bytes", tduomenys{1, 2, 3, 4, 5, 6, 7, 8, 9}, -1, ""},
        {"empty file", tduomenys{}, -1, ""},
    };
    // Each case starts from the same differing configuration, so a partial apply before the
    // failure would show as a difference at the end.
    for (const auto& c : cases) {
        ModuleConfiguration target = OtherConfiguration();
        const ModuleConfiguration before = target;
        TemplateOutcome out = LoadTemplateBytes(TemplateKind::Configuration, target, c.file, ctx,
                                                kLanguages, "f.tpl");
        EXPECT_FALSE(out.ok) << c.what;
        EXPECT_EQ(out.finalPhrase, kPhraseLoadFailed) << c.what;
        if (c.phrase >= 0) {
            EXPECT_EQ(out.messagePhrase, c.phrase) << c.what;
            EXPECT_EQ(out.messageText, c.text) << c.what;
        }
        if (c.phrase > 0) {
            EXPECT_EQ(out.messageSuffix, " f.tpl") << c.what;
        }
        // Failed loads must be all or nothing: the whole configuration compares equal to the
        // snapshot.
        EXPECT_EQ(target, before) << c.what;
    }
}

TEST(RecordedTemplateTest, RoundTripThroughTheReportParser) {
    // Not connected, so the recording is made without a live module.
    ConfigContext ctx = test::TestContext(false);
    ModuleConfiguration source = Normalised(test::RepresentativeConfiguration(), ctx);
    auto bytes = SaveTemplateBytes(TemplateKind::Recorded, source, ctx, "English");
    ASSERT_TRUE(bytes);
    // A recorded template starts with these six readable magic bytes.
    EXPECT_EQ(BytesToText(*bytes, 0, 6), "TORVEL");
    ModuleConfiguration target = OtherConfiguration();
    const ModuleConfiguration before = target;
    TemplateOutcome out = LoadTemplateBytes(TemplateKind::Recorded, target, bytes, ctx, kLanguages);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.finalPhrase, kPhraseLoadSucceeded);
    // The module information record.
    EXPECT_EQ(target.identity.typeText, "KRD5");
    EXPECT_EQ(target.identity.firmwareVersion, 999);
    EXPECT_TRUE(target.kind.advanced);
    // Carried: every recorded record.
    EXPECT_EQ(target.channels, source.channels);
    EXPECT_EQ(target.connection, source.connection);
    // The load may add the SIM PIN refused bit, so it is masked off before comparing with the
    // source word.
    EXPECT_EQ(target.control.value & ~ModuleControlWord::kSimPinRefused, source.control.value);
    EXPECT_EQ(target.smsPstn, source.smsPstn);
    EXPECT_EQ(target.workMode, source.workMode);
    EXPECT_EQ(target.users, source.users);
    EXPECT_EQ(target.currentCidSms, source.currentCidSms);
    // Output-control phones: only the 32 the module has travel.
    for (int i = 0; i < kPgmPhoneCount; ++i)
        EXPECT_TRUE(target.pgmPhones[i] ==
                    (i < kPgmPhonesOnModule ? source.pgmPhones[i] : before.pgmPhones[i]))
            << i;
    EXPECT_EQ(target.inputs, source.inputs);
    EXPECT_EQ(target.outputs, source.outputs);
    EXPECT_EQ(target.panel, source.panel);
    EXPECT_EQ(target.smsPhrases, source.smsPhrases);
    EXPECT_EQ(target.unicodePhrases, source.unicodePhrases);
    EXPECT_EQ(target.alarm.block, source.alarm.block);
    EXPECT_EQ(target.zoneVoice, source.zoneVoice);
    EXPECT_EQ(target.networkManual, source.networkManual);
    EXPECT_EQ(target.networkCode, source.networkCode);
    EXPECT_EQ(target.kissOffSeconds, source.kissOffSeconds);
    EXPECT_EQ(target.accessPin, source.accessPin);
    EXPECT_EQ(target.magellanPassword, source.magellanPassword);
    EXPECT_EQ(target.simPin, source.simPin);
    // Never recorded: the USB password and the help text stay as they were.
    EXPECT_EQ(target.usbPassword, before.usbPassword);
    EXPECT_EQ(target.helpText, before.helpText);
    EXPECT_EQ(target.registeredUsers[0], before.registeredUsers[0]);
}

// Each case must fail without changing the target, and messageText tells a short or absent file
// (empty text) from one that is long enough but fails its checks ("File is corrupted").
TEST(RecordedTemplateTest, DamagedFilesChangeNothing) {
    ConfigContext ctx = test::TestContext(false);
    ModuleConfiguration source = test::RepresentativeConfiguration();
    tduomenys good = *SaveTemplateBytes(TemplateKind::Recorded, source, ctx, "English");
    tduomenys flipped = good;
    // Byte 40 lies inside the contents, so flipping one bit there breaks the checksum.
    flipped[40] ^= 0x01;
    tduomenys longer = good;
    // Sixteen zero bytes appended: the stored length no longer matches the file size.
    longer.insert(longer.end(), 16, 0);
    // Fixed seed, so the noise file is the same on every run.
    std::mt19937 rng(7);
    tduomenys noise(4096);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    struct Case {
        const char* what;
        std::optional<tduomenys> file;
        std::string text;
    } cases[] = {
        {"missing", std::nullopt, ""},
        {"16 bytes", tduomenys(good.begin(), good.begin() + 16), ""},
        {"empty", tduomenys{}, ""},
        {"crc", flipped, "File is corrupted"},
        {"length", longer, "File is corrupted"},
        {"noise", noise, "File is corrupted"},
    };
    for (const auto& c : cases) {
        ModuleConfiguration target = OtherConfiguration();
        const ModuleConfiguration before = target;
        TemplateOutcome out =
            LoadTemplateBytes(TemplateKind::Recorded, target, c.file, ctx, kLanguages);
        EXPECT_FALSE(out.ok) << c.what;
        EXPECT_EQ(out.messageText, c.text) << c.what;
        EXPECT_EQ(out.messagePhrase, 0) << c.what;
        EXPECT_EQ(out.finalPhrase, kPhraseLoadFailed) << c.what;
        EXPECT_EQ(target, before) << c.what;
    }
    // A length mismatch with a matching checksum is refused silently.
    tduomenys lengthOnly = good;
    // The stored length is a big-endian 32-bit value at offset 11; raising it by 16 without
    // touching the contents gives the DamagedFile kind with no message text.
    PutU32BE(lengthOnly, 11, GetU32BE(good, 11) + 16);
    ModuleConfiguration target = OtherConfiguration();
    TemplateOutcome out =
        LoadTemplateBytes(TemplateKind::Recorded, target, lengthOnly, ctx, kLanguages);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.messageText, "");
    EXPECT_EQ(out.error.kind, ErrorKind::DamagedFile);
}

// Every single-bit flip of a saved recorded template is refused, except in the magic and the
// version byte, which say nothing about the contents.
TEST(RecordedTemplateTest, EveryBitFlipOutsideMagicAndVersionIsRefused) {
    ConfigContext ctx = test::TestContext(false);
    ModuleConfiguration source = test::RepresentativeConfiguration();
    const tduomenys good = *SaveTemplateBytes(TemplateKind::Recorded, source, ctx, "English");
    ASSERT_GT(good.size(), 500u);
    std::size_t accepted = 0;
    // Starts at byte 7: bytes 0 to 5 hold the magic and byte 6 the version, which are left out.
    for (std::size_t i = 7; i < good.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            tduomenys file = good;
            file[i] ^= static_cast<std::uint8_t>(1 << bit);
            if (DecodeRecordedTemplate(file, Secrets().recordedTemplateKey).error ==
                RecordedTemplateError::None) {
                ++accepted;
                // Reports each accepted flip by position, so the count below is only a summary.
                ADD_FAILURE() << "byte " << i << " bit " << bit << " accepted";
            }
        }
    }
    EXPECT_EQ(accepted, 0u);
    ModuleConfiguration target = OtherConfiguration();
    tduomenys version = good;
    // Flipping bit 6 of the version byte still loads, so the version is not checked against the
    // contents.
    version[6] ^= 0x40;
    EXPECT_TRUE(LoadTemplateBytes(TemplateKind::Recorded, target, version, ctx, kLanguages).ok);
}

// Every saved template opens again, whatever the case of its extension.
TEST(TemplateFileTest, ExtensionDecidesTheKindIgnoringCase) {
    // Only a final ".mpf", in any letter case, selects the recorded kind; any other name,
    // including "mpf" with no dot and ".mpf.txt", selects the configuration kind.
    EXPECT_EQ(KindForFileName("a.mpf"), TemplateKind::Recorded);
    EXPECT_EQ(KindForFileName("a.MPF"), TemplateKind::Recorded);
    EXPECT_EQ(KindForFileName("a.Mpf"), TemplateKind::Recorded);
    EXPECT_EQ(KindForFileName("a.tpl"), TemplateKind::Configuration);
    EXPECT_EQ(KindForFileName("a.mpf.txt"), TemplateKind::Configuration);
    EXPECT_EQ(KindForFileName("mpf"), TemplateKind::Configuration);

    // The directory name includes the process id, so parallel test processes do not share files.
    auto dir = std::filesystem::temp_directory_path() /
               ("krd5_config_templates_" + std::to_string(::getpid()));
    ConfigContext ctx = test::TestContext(false);
    // Mixed-case extensions in both kinds, and one name in a subdirectory that does not exist yet,
    // which the save is expected to create.
    for (const char* name : {"x.MPF", "sub/y.tpl", "z.TPL", "w.mpf"}) {
        ModuleConfiguration source = test::RepresentativeConfiguration();
        // A default Error is the success value.
        ASSERT_EQ(SaveTemplateFile(dir / name, source, ctx, "English"), Error{}) << name;
        ModuleConfiguration target = OtherConfiguration();
        TemplateOutcome out = LoadTemplateFile(dir / name, target, ctx, kLanguages);
        EXPECT_TRUE(out.ok) << name;
        // "internet" is the representative APN, so the target really took the file's contents.
        EXPECT_EQ(target.apn, "internet") << name;
    }
    ModuleConfiguration target = OtherConfiguration();
    TemplateOutcome out = LoadTemplateFile(dir / "absent.tpl", target, ctx, kLanguages);
    EXPECT_EQ(out.messagePhrase, kPhraseTemplateMissing);
    // For a file that does not exist, the suffix carries the full path given to the load.
    EXPECT_EQ(out.messageSuffix, " " + (dir / "absent.tpl").string());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace krd5::config

namespace krd5::config {
namespace {

// The whole key list of a representative configuration, in file order, against a checked-in
// fixture (KRD5_UPDATE_GOLDEN=1 rewrites it).
TEST(ConfigurationTemplateTest, GoldenKeyList) {
    // Connected to a 1.50m module, matching the representative identity.
    ConfigContext ctx = test::TestContext(true, 150, "m");
    ModuleConfiguration cfg = test::RepresentativeConfiguration();
    cfg.helpText = "Send HELP";
    cfg.additionalSms = {"GPRS failed", "GPRS statistics "};
    std::string text;
    // '.' as the decimal separator, so fractional values in the fixture use a dot.
    const TemplateKeyList keys = BuildConfigurationTemplate(cfg, ctx, "English", '.');
    for (const auto& [k, v] : keys.entries()) {
        std::string shown = v;
        std::replace(shown.begin(), shown.end(), '\t', '|');  // tabs made visible in the fixture
        text += k + "=" + shown + "\n";
    }
    std::string path = std::string(KRD5_TEST_FIXTURES_DIR) + "/config/representative_template.txt";
    // With the variable set the fixture is rewritten and the test returns without comparing.
    if (std::getenv("KRD5_UPDATE_GOLDEN")) {
        // Binary mode keeps "\n" as it is on every platform, so the fixture compares byte for
        // byte.
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing fixture " << path;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str());
}

}  // namespace
}  // namespace krd5::config

namespace krd5::config {
namespace {

// The firmware facts of a module below 1.50m stay with its configuration: a recorded template and
// a configuration template both write the hidden "Put same to PSTN" bits set and the protocol
// list of three entries, whether the module is still connected, unplugged, or being recorded.
TEST(FirmwareFactsTest, BothTemplateKindsWriteWhatThePagesOfThatModuleShow) {
    ModuleConfiguration cfg = test::RepresentativeConfiguration();
    // Firmware 108, below 1.50m, for which the hidden boxes apply.
    ApplyConnectedModule(cfg, {"KRD5 v.1.08", "SN1", 108, ""});
    cfg.connection.SetSamePstn(0, false);
    cfg.connection.SetSamePstn(1, false);
    // Protocol index 3 on channel 0, expected to come out as 1 in the low four bits below.
    cfg.connection.SetProtocolIndex(0, 3);  // beyond a three-entry list: the first entry
    constexpr std::uint32_t kSamePstn =
        ConnectionWord::kChannel1SamePstn | ConnectionWord::kChannel2SamePstn;
    // Checked both with the module connected and unplugged, through the recorded stream and
    // through the CR key.
    for (bool connected : {true, false}) {
        ConfigContext ctx = test::TestContext(connected, 108, "");
        ModuleConfiguration rec = cfg;
        auto stream = RecordConfiguration(rec, ctx);
        ASSERT_TRUE(stream);
        std::optional<std::uint32_t> recorded;
        for (const TemplateRecord& r : SplitRecordStream(*stream))
            if (r.code == 0x84) recorded = GetU32BE(r.data, 0);
        ASSERT_TRUE(recorded) << connected;
        EXPECT_EQ(*recorded & kSamePstn, kSamePstn) << connected;
        EXPECT_EQ(*recorded & 0xFu, 1u) << connected;
        const std::uint32_t cr = static_cast<std::uint32_t>(
            std::stoul(BuildConfigurationTemplate(cfg, ctx, "English").value("CR")));
        EXPECT_EQ(cr & kSamePstn, kSamePstn) << connected;
        EXPECT_EQ(cr & 0xFu, 1u) << connected;
    }
    // A module of 1.50m shows the boxes: their values are written as they are.
    ApplyConnectedModule(cfg, {"KRD5 v.1.50m", "SN1", 150, "m"});
    ConfigContext ctx = test::TestContext(true, 150, "m");
    // On 1.50m the cleared same-PSTN bits stay cleared in the word prepared for writing.
    EXPECT_EQ(ConnectionWordForWrite(cfg) & kSamePstn, 0u);
    EXPECT_EQ(std::stoul(BuildConfigurationTemplate(cfg, ctx, "English").value("CR")) & kSamePstn,
              0u);
}

// A template is applied through the pages of the module it is opened for: output function 6
// needs firmware 150 there; without a module every function is offered.
TEST(FirmwareFactsTest, TemplateOpenedForAModuleFollowsItsFirmware) {
    ConfigContext ctx150 = test::TestContext(true, 150, "m");
    ModuleConfiguration source = test::RepresentativeConfiguration();
    // Source firmware 150 with letter m, so output function 6 is written into the key list.
    source.firmware = FirmwareFacts::Of(150, "m");
    source.outputs[1] = {0x06, 1};
    const TemplateKeyList keys = BuildConfigurationTemplate(source, ctx150, "English");
    ASSERT_EQ(keys.value("OutputSettingsCR1"), "6");
    struct Case {
        bool connected;
        int version;
        bool takesCodeSix;
    } cases[] = {{true, 149, false}, {true, 150, true}, {false, 0, true}};
    for (const auto& c : cases) {
        ModuleConfiguration target = NewConfiguration();
        // A starting value other than 6, so a refused code leaves flags unequal to 0x06.
        target.outputs[1] = {0x08, 7};
        ConfigContext ctx = test::TestContext(c.connected, c.version, "");
        ASSERT_TRUE(ApplyConfigurationTemplate(target, keys, ctx, kLanguages).ok);
        EXPECT_EQ(target.outputs[1].flags == 0x06, c.takesCodeSix) << c.version;
        // The target's firmware is known only when the context is connected.
        EXPECT_EQ(target.firmware.known, c.connected);
    }
}

}  // namespace
}  // namespace krd5::config

namespace krd5::config {
namespace {

// Saving a template keeps the error of the send it records: a key holding "G" is told as the
// bad hex it is, for both kinds of file, and nothing is written. The key is a secret: the
// message masks it.
TEST(TemplateErrorsTest, SavingTellsWhatTheSendCannotWrite) {
    ConfigContext ctx = test::TestContext(false);
    ModuleConfiguration cfg = test::RepresentativeConfiguration();
    // "G" is not a hex digit; the error detail starts at the first bad character.
    cfg.channels[1].key = "ABG0";
    const SavedTemplate recorded = SaveTemplateBytes(TemplateKind::Recorded, cfg, ctx, "English");
    EXPECT_FALSE(recorded);
    // The third member marks the detail as secret, so FixedText masks it.
    EXPECT_EQ(recorded.error, (Error{ErrorKind::BadHex, "G0", true}));
    EXPECT_EQ(recorded.error.FixedText(), "Ne HEX ****");
    // A PIN that is no number is masked too.
    cfg = test::RepresentativeConfiguration();
    // A non-digit in the PIN yields BadDigits, and the text must not contain the PIN itself.
    cfg.accessPin = "98x7";
    const SavedTemplate pin = SaveTemplateBytes(TemplateKind::Recorded, cfg, ctx, "English");
    EXPECT_EQ(pin.error.kind, ErrorKind::BadDigits);
    EXPECT_EQ(pin.error.FixedText().find("98x7"), std::string::npos) << pin.error.FixedText();
    EXPECT_NE(pin.error.FixedText().find("****"), std::string::npos) << pin.error.FixedText();
    cfg = test::RepresentativeConfiguration();
    // Put the bad key back for the file saves below.
    cfg.channels[1].key = "ABG0";

    auto dir = std::filesystem::temp_directory_path() /
               ("krd5_template_errors_" + std::to_string(::getpid()));
    // The recorded kind fails with BadHex and leaves no file behind.
    EXPECT_EQ(SaveTemplateFile(dir / "bad.mpf", cfg, ctx, "English").kind, ErrorKind::BadHex);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.mpf"));
    // A configuration template stores the key as text: it is saved.
    EXPECT_EQ(SaveTemplateFile(dir / "bad.tpl", cfg, ctx, "English"), Error{});
    std::filesystem::remove_all(dir);
}

// Each failed load says its kind and detail: the language asked for, the key that holds a value
// the configuration cannot take, a corrupted or damaged file.
TEST(TemplateErrorsTest, LoadFailuresAreKindsWithTheirDetail) {
    ConfigContext ctx = test::TestContext(false);
    ModuleConfiguration source = test::RepresentativeConfiguration();
    const TemplateKeyList keys = BuildConfigurationTemplate(source, ctx, "English");
    // Copies the good key list in order, replacing only the named key's value.
    auto edited = [&](const std::string& key, const std::string& value) {
        TemplateKeyList k;
        for (const auto& [name, v] : keys.entries()) k.add(name, name == key ? value : v);
        return k;
    };
    const struct {
        const char* key;
        const char* value;
        // The expected detail is the language asked for or the name of the key whose value was
        // refused.
        Error error;
    } cases[] = {
        {"Language", "Klingon", {ErrorKind::UnknownLanguage, "Klingon"}},
        {"ImpLength2", "long", {ErrorKind::BadValue, "ImpLength2"}},
        {"Violations4", "", {ErrorKind::BadValue, "Violations4"}},
        {"CR", "x", {ErrorKind::BadValue, "CR"}},
        {"ZoneVoiceData3", "03G1", {ErrorKind::BadValue, "ZoneVoiceData3"}},
        {"AS_event_log", "?", {ErrorKind::BadValue, "AS_event_log"}},
    };
    for (const auto& c : cases) {
        ModuleConfiguration target = OtherConfiguration();
        const ModuleConfiguration before = target;
        TemplateOutcome out =
            ApplyConfigurationTemplate(target, edited(c.key, c.value), ctx, kLanguages, "t.tpl");
        EXPECT_FALSE(out.ok) << c.key;
        EXPECT_EQ(out.error, c.error) << c.key << " " << out.error.detail;
        // Like the byte-level loads, a refused key list leaves the target unchanged.
        EXPECT_EQ(target, before) << c.key;
    }
    tduomenys good = *SaveTemplateBytes(TemplateKind::Recorded, source, ctx, "English");
    // Several bits flipped inside the contents give the CorruptedFile kind.
    good[40] ^= 0x5A;
    ModuleConfiguration target = OtherConfiguration();
    EXPECT_EQ(LoadTemplateBytes(TemplateKind::Recorded, target, good, ctx, kLanguages, "f.mpf")
                  .error.kind,
              ErrorKind::CorruptedFile);
}

}  // namespace
}  // namespace krd5::config
