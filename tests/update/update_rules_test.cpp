// The update descriptor and the rules that decide what is offered.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "update/update_rules.h"

namespace krd5::update {
namespace {

TEST(VersionNumber, ReadsEveryDigitInOrder) {
    struct Case {
        const char* text;
        std::uint64_t number;
    };
    const Case cases[] = {
        {" v.1.41", 141}, {"1.5", 15},  {"1.50", 150}, {"", 0},         {"v.", 0},
        {"2.0.10", 2010}, {"160", 160}, {"0", 0},      {"x1y2z3", 123}, {"007", 7},
    };
    // VersionNumber keeps every decimal digit and drops everything else, so " v.1.41" reads as 141
    // and "1.5" as 15; leading zeros add nothing, so "007" is 7, and a text with no digits is 0.
    // Comparing these numbers, "1.5" (15) ranks below "1.41" (141).
    for (const Case& c : cases) EXPECT_EQ(VersionNumber(c.text), c.number) << c.text;
    // Too many digits for 64 bits: the largest number, not a wrapped small one.
    EXPECT_EQ(VersionNumber("99999999999999999999999"), UINT64_MAX);
    // The exact 64-bit maximum still parses as itself, so the cap only applies once a further
    // digit would overflow; the next line checks that one below the maximum is not capped.
    EXPECT_EQ(VersionNumber("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(VersionNumber("18446744073709551614"), UINT64_MAX - 1);
}

TEST(UpdateDescriptorParser, KeysValuesAndLineEnds) {
    // Lines end at CR, LF or CRLF. A key is matched without regard to case but with no trimming,
    // so blanks around it or an extra letter ("KRD5LOADERVERSIONS") make it unknown and its value
    // is ignored. The value is everything after the first "=", kept verbatim, and a repeated key
    // keeps the last value.
    const UpdateDescriptor d = ParseUpdateDescriptor(
        "KRD5LOADERVERSION=1.50\r\n"
        "krd5loaderlink=http://a/loader.exe\r\n"  // lower case counts
        "\r\n"
        " KRD5FIRMWAREVERSION=999\n"                      // a blank before the key: unknown
        "KRD5FIRMWAREVERSION =998\n"                      // a blank after it: unknown too
        "KRD5FIRMWAREVERSION=1.60\r"                      // a lone CR ends a line
        "Krd5FirmwareLink= http://b/fw.bin \n"            // the value as it stands
        "KRD5FIRMWAREWITHVOICELINK=http://c/v?x=1&y=2\n"  // split at the first "=" only
        "FUTLINK=http://old\n"
        "FUTLINK=http://d/fut.zip\n"  // a later line wins
        "SOMETHINGELSE=x\n"
        "=\n"
        "KRD5LOADERVERSIONS=9.99");
    // found is set because at least one known key appeared, even though several lines were
    // skipped.
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.loaderVersion, "1.50");
    EXPECT_EQ(d.loaderLink, "http://a/loader.exe");
    EXPECT_EQ(d.firmwareVersion, "1.60");
    EXPECT_EQ(d.firmwareLink, " http://b/fw.bin ");
    EXPECT_EQ(d.firmwareWithVoiceLink, "http://c/v?x=1&y=2");
    EXPECT_EQ(d.futLink, "http://d/fut.zip");
}

TEST(UpdateDescriptorParser, FoundOnlyWhenAKnownKeyOccurred) {
    struct Case {
        std::string body;
        bool found;
    };
    const Case cases[] = {
        {"", false},
        {"\r\n\r\n\n", false},
        {"=", false},
        {"=1.50", false},
        {"<html><body>404 Not Found</body></html>\r\n", false},
        {" KRD5LOADERVERSION=1.50", false},
        {"KRD5LOADERVERSION=", true},  // a key with no value
        {"FUTLINK", true},             // no "=": the whole line is the key, the value empty
        {std::string("KRD5LOADERLINK=a\0b", 18), true},
    };
    // found reports only that a known key was present, not that its value is usable, so an empty
    // value or a bare key still counts; an HTML error page or lone "=" lines do not.
    for (const Case& c : cases) EXPECT_EQ(ParseUpdateDescriptor(c.body).found, c.found) << c.body;
    EXPECT_EQ(ParseUpdateDescriptor("KRD5LOADERVERSION=").loaderVersion, "");
    // The explicit length of 18 keeps the embedded NUL in the body, and the value keeps the byte
    // after it, so parsing goes by the string's length rather than stopping at the first NUL.
    EXPECT_EQ(ParseUpdateDescriptor(std::string("KRD5LOADERLINK=a\0b", 18)).loaderLink,
              std::string("a\0b", 3));
}

TEST(UpdateDescriptorParser, LongAndRandomBodies) {
    // A single 1<<20 line (1,048,576 'x' characters after the "=") must come back whole, with no
    // line-length limit truncating it.
    const std::string longLine = "KRD5LOADERLINK=" + std::string(1 << 20, 'x');
    EXPECT_EQ(ParseUpdateDescriptor(longLine).loaderLink.size(), std::size_t{1} << 20);
    // Every line here has an empty key before its first "=", so nothing is recognised.
    EXPECT_FALSE(ParseUpdateDescriptor(std::string(1 << 20, '=')).found);

    // A fixed seed makes the 200 random bodies the same on every run, so a failure can be
    // reproduced.
    std::mt19937 random(18);
    for (int round = 0; round < 200; ++round) {
        std::string body(static_cast<std::size_t>(random() % 4096), '\0');
        for (char& c : body) c = static_cast<char>(random());
        // Random bytes are only checked to parse without failing and to yield values no longer
        // than the body itself.
        const UpdateDescriptor d = ParseUpdateDescriptor(body);
        // Whatever it found came from the body.
        for (const std::string* v : {&d.loaderVersion, &d.loaderLink, &d.firmwareVersion,
                                     &d.firmwareLink, &d.firmwareWithVoiceLink, &d.futLink})
            EXPECT_LE(v->size(), body.size());
    }
}

// Builds a found descriptor with every link filled, so each test case can clear just one link to
// exercise the missing-link path.
UpdateDescriptor Descriptor(const std::string& loaderVersion, const std::string& firmwareVersion) {
    UpdateDescriptor d;
    d.found = true;
    d.loaderVersion = loaderVersion;
    d.loaderLink = "http://x/loader.exe";
    d.firmwareVersion = firmwareVersion;
    d.firmwareLink = "http://x/fw.bin";
    d.firmwareWithVoiceLink = "http://x/fw-voice.bin";
    d.futLink = "http://x/fut.zip";
    return d;
}

TEST(DecideUpdates, TableOfOffers) {
    struct Case {
        const char* what;
        UpdateDescriptor d;
        std::optional<int> firmware;
        bool loader, firmwareUpdate, voice;
    };
    UpdateDescriptor noLoaderLink = Descriptor("1.50", "");
    noLoaderLink.loaderLink.clear();
    UpdateDescriptor noVoiceLink = Descriptor("", "1.60");
    noVoiceLink.firmwareWithVoiceLink.clear();
    UpdateDescriptor noFirmwareLink = Descriptor("", "2.10");
    noFirmwareLink.firmwareLink.clear();
    // The installed configurator is " v.1.41" (141) throughout. A loader offer needs a larger
    // descriptor number and a non-empty link. For a module, 95 and 100 get nothing, 101, 150 and
    // 199 get the voice file, and 200 gets the plain firmware, in each case only when the offered
    // number is larger and the matching link is set.
    const Case cases[] = {
        {"141 < 15 is false", Descriptor("1.5", ""), std::nullopt, false, false, false},
        {"141 < 150", Descriptor("1.50", ""), std::nullopt, true, false, false},
        {"the same version", Descriptor(" v.1.41", ""), std::nullopt, false, false, false},
        {"newer but no link", noLoaderLink, std::nullopt, false, false, false},
        {"no module: configurator only", Descriptor("1.50", "9.99"), std::nullopt, true, false,
         false},
        {"firmware 95 gets nothing", Descriptor("", "1.60"), 95, false, false, false},
        {"firmware 100 gets nothing", Descriptor("", "1.60"), 100, false, false, false},
        {"firmware 101", Descriptor("", "1.60"), 101, false, false, true},
        {"150 against 160: voice", Descriptor("", "1.60"), 150, false, false, true},
        {"160 against 160", Descriptor("", "1.60"), 160, false, false, false},
        {"150 against 160 without voice link", noVoiceLink, 150, false, false, false},
        {"199 against 250: voice", Descriptor("", "2.50"), 199, false, false, true},
        {"200 against 210", Descriptor("", "2.10"), 200, false, true, false},
        {"210 against 210", Descriptor("", "2.10"), 210, false, false, false},
        {"200 against 210 without link", noFirmwareLink, 200, false, false, false},
        {"both", Descriptor("1.50", "2.10"), 200, true, true, false},
    };
    for (const Case& c : cases) {
        const UpdateOffers o = DecideUpdates(c.d, " v.1.41", c.firmware);
        EXPECT_EQ(o.loader, c.loader) << c.what;
        EXPECT_EQ(o.firmware, c.firmwareUpdate) << c.what;
        EXPECT_EQ(o.firmwareWithVoice, c.voice) << c.what;
        // Any() must be true exactly when at least one of the three offers is.
        EXPECT_EQ(o.Any(), c.loader || c.firmwareUpdate || c.voice) << c.what;
    }
}

TEST(UpdateSections, LinksNoteAndTool) {
    const UpdateDescriptor d = Descriptor("1.50", "1.60");
    // With a voice offer, the module link is taken from the voice link and the voice note is
    // switched on.
    UpdateSections s = SectionsFor(d, DecideUpdates(d, " v.1.41", 150));
    EXPECT_EQ(s.loaderLink, "http://x/loader.exe");
    EXPECT_EQ(s.moduleLink, "http://x/fw-voice.bin");  // not KRD5FIRMWARELINK
    EXPECT_TRUE(s.voiceNote);
    EXPECT_EQ(s.futLink, "http://x/fut.zip");

    const UpdateDescriptor d2 = Descriptor("", "2.10");
    // Loader version "" reads as 0, which is not newer than 141, so no loader link; the plain
    // firmware offer uses the ordinary firmware link.
    s = SectionsFor(d2, DecideUpdates(d2, " v.1.41", 200));
    EXPECT_EQ(s.loaderLink, "");
    EXPECT_EQ(s.moduleLink, "http://x/fw.bin");
    EXPECT_FALSE(s.voiceNote);
    EXPECT_EQ(s.futLink, "http://x/fut.zip");

    // The tool only goes with a firmware update.
    s = SectionsFor(d, DecideUpdates(d, " v.1.41", std::nullopt));
    // With no module, the loader section still appears, but the module link and the tool link are
    // both left empty.
    EXPECT_EQ(s.loaderLink, "http://x/loader.exe");
    EXPECT_EQ(s.moduleLink, "");
    EXPECT_EQ(s.futLink, "");
    EXPECT_EQ(kVoiceNote,
              "Update file contains English voice messages used in call conversations with a "
              "module. Contact your distributor if you prefer voice messages in other language.");
}

TEST(IsWebAddress, OnlyHttpAndHttps) {
    struct Case {
        const char* text;
        bool web;
    };
    const Case cases[] = {
        {"http://x/a.exe", true},
        {"https://x/a.exe", true},
        {"HTTPS://X", true},
        {"http://", true},
        {"file:///etc/passwd", false},
        {"javascript:x", false},
        {"", false},
        {" http://x", false},
        {"http:/x", false},
        {"ftp://x", false},
        {"httpx://x", false},
        {"/usr/bin/xterm", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.text), c.web) << c.text;
}

}  // namespace
}  // namespace krd5::update
