/*
 * Checks the exact request each TKRD2 builder sends. Each kLayouts entry calls one builder on a
 * plugged link, advances the virtual clock 50 ms, and compares the single module write with the
 * expected leading bytes padded with zeros to 63. An empty head means the builder must write
 * nothing for that input. The same table run with no module plugged must neither write nor queue.
 * The last tests pin the template-length table for all 256 codes and check what a recorded zone
 * voice record holds. LinkTest, Plug, link, clock and module come from link_fixture.h.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "link_fixture.h"

namespace krd5::test {
namespace {

using std::chrono::milliseconds;

// name becomes the test-name suffix, and call runs one builder on the link.
struct LayoutCase {
    const char* name;
    std::function<void(TKRD2&)> call;
    // The request as the expected leading bytes; every byte after them is 0. Empty: nothing sent.
    tduomenys head;
};

// Each int is truncated to 8 bits.
tduomenys Bytes(std::initializer_list<int> v) {
    tduomenys out;
    for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}
// The result is the code, then the fixed bytes, then the text's characters as bytes.
tduomenys Text(std::uint8_t code, std::initializer_list<int> before, const std::string& text) {
    tduomenys out = {code};
    for (int b : before) out.push_back(static_cast<std::uint8_t>(b));
    for (char c : text) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}
std::string Spaces(std::size_t n) {
    return std::string(n, ' ');
}

// Text fields are space-padded to fixed widths and cut when longer: 13 address characters plus 37
// spaces make 50, and a 40-character password is cut to 32. Account digits are padded with '0' and
// cut to 4. Most integers are big-endian, but CustomCidSmsPhoneNumberCR is sent little-endian. For
// SelectedNetwork a zero byte precedes the first seven characters.
const LayoutCase kLayouts[] = {
    {"ConnectionString1", [](TKRD2& k) { k.WriteConnectionString1("10.0.0.1:5000"); },
     Text(0x00, {}, "10.0.0.1:5000" + Spaces(37))},
    {"Apn", [](TKRD2& k) { k.WriteApn("internet"); }, Text(0x01, {}, "internet" + Spaces(42))},
    {"ApnUserName", [](TKRD2& k) { k.WriteApnUserName("u"); }, Text(0x02, {}, "u" + Spaces(31))},
    {"ApnPassword", [](TKRD2& k) { k.WriteApnPassword(std::string(40, 'p')); },
     Text(0x03, {}, std::string(32, 'p'))},
    {"TCPCR", [](TKRD2& k) { k.WriteTCPCR(0x01020304); }, Bytes({0x04, 1, 2, 3, 4})},
    {"ConnectionString2", [](TKRD2& k) { k.WriteConnectionString2("host"); },
     Text(0x05, {}, "host" + Spaces(46))},
    {"UsbPassword", [](TKRD2& k) { k.WriteUsbPassword("1234"); },
     Text(0x07, {}, "1234" + Spaces(12))},
    {"Account", [](TKRD2& k) { k.WriteAccount(0, "12"); }, Bytes({0x08, 0, '1', '2', '0', '0'})},
    {"Account2", [](TKRD2& k) { k.WriteAccount(1, "987654"); },
     Bytes({0x08, 1, '9', '8', '7', '6'})},
    {"OwnerName", [](TKRD2& k) { k.WriteOwnerName("Ona"); }, Text(0x09, {}, "Ona" + Spaces(13))},
    {"KRD2CR", [](TKRD2& k) { k.WriteKRD2CR(0xA0B0C0D0); }, Bytes({0x0A, 0xA0, 0xB0, 0xC0, 0xD0})},
    {"PhoneNumber", [](TKRD2& k) { k.WritePhoneNumber(9, 0x5A, "+37061234567"); },
     Text(0x0B, {9, 0x5A}, "+37061234567" + Spaces(3))},
    {"SMSPSTNCR", [](TKRD2& k) { k.WriteSMSPSTNCR(0x00000102); }, Bytes({0x0C, 0, 0, 1, 2})},
    {"SmsPhraseCut", [](TKRD2& k) { k.WriteSmsPhrase(19, "ABCDEFGHIJKLMNOPQRST"); },
     Text(0x0D, {19}, "ABCDEFGHIJKLMNOP")},
    {"HelpText", [](TKRD2& k) { k.WriteHelpText(2, "help"); },
     Text(0x0E, {2}, "help" + Spaces(43))},
    {"InputSetting",
     [](TKRD2& k) {
         // 500 appears as the single byte 5, 0x0102 as 01 02, and the five list bytes follow
         // unchanged.
         k.WriteInputSetting(5, 0x69, 3, 500, 0x0102, {6, 0x13, 0x00, 0x10, 0x05});
     },
     Bytes({0x0F, 5, 0x69, 3, 5, 1, 2, 6, 0x13, 0x00, 0x10, 0x05})},
    {"ItemName", [](TKRD2& k) { k.WriteItemName(4, 7, "Garage"); },
     Text(0x10, {4, 7}, "Garage" + Spaces(10))},
    {"PgmPhoneNumber", [](TKRD2& k) { k.WritePgmPhoneNumber(31, 0x90, "123"); },
     Text(0x11, {31, 0x90}, "123" + Spaces(12))},
    {"OutputSetting", [](TKRD2& k) { k.WriteOutputSetting(3, 0x09, 10); },
     Bytes({0x12, 3, 0x09, 0x00, 0x0A})},
    {"InputSmsText", [](TKRD2& k) { k.WriteInputSmsText(0, "Alarm"); },
     Text(0x13, {0}, "Alarm" + Spaces(45))},
    {"AccessPin", [](TKRD2& k) { k.WriteAccessPin("12"); }, Bytes({0x14, 0x12, 0xFF, 0xFF, 0xFF})},
    {"SmsBackupPhoneNumber", [](TKRD2& k) { k.WriteSmsBackupPhoneNumber(1, "5"); },
     Text(0x15, {1}, "5" + Spaces(14))},
    {"AdditionalSmsText", [](TKRD2& k) { k.WriteAdditionalSmsText(4, "x"); },
     Text(0x16, {4}, "x" + Spaces(49))},
    {"SimPin", [](TKRD2& k) { k.WriteSimPin("0000"); }, Text(0x18, {}, "0000    ")},
    {"HeartBeatEnabled", [](TKRD2& k) { k.WriteHeartBeatEventId(true, 0x602); },
     Bytes({0x19, 0x86, 0x02})},
    {"HeartBeatDisabled", [](TKRD2& k) { k.WriteHeartBeatEventId(false, 0x602); },
     Bytes({0x19, 0x06, 0x02})},
    {"PhoneNumberAdditionalCR", [](TKRD2& k) { k.WritePhoneNumberAdditionalCR(2, 0xC3); },
     Bytes({0x1A, 2, 0xC3})},
    {"CPCR", [](TKRD2& k) { k.WriteCPCR(0x01020304); }, Bytes({0x1B, 1, 2, 3, 4})},
    {"Aes128Key", [](TKRD2& k) { k.WriteAes128Key(1, "abc"); }, Bytes({0x1C, 1, 'a', 'b', 'c'})},
    {"ZoneVoiceIndex",
     [](TKRD2& k) {
         // Only the first nine of the ten values are sent after the code, so 99 is dropped.
         k.WriteZoneVoiceIndex({63, 5, 254, 0, 0, 0, 0, 0, 1, 99});
     },
     Bytes({0x1D, 63, 5, 254, 0, 0, 0, 0, 0, 1})},
    {"PstnKissOff", [](TKRD2& k) { k.WritePstnKissOff(2000); }, Bytes({0x1E, 0x07, 0xD0})},
    {"AlarmSettings", [](TKRD2& k) { k.WriteAlarmSettings(tduomenys(70, 0xAB)); },
     [] {
         // 70 bytes are cut to the 62 that fit after the code, filling all 63 request bytes.
         tduomenys t(63, 0xAB);  // cut to 62 bytes after the code
         t[0] = 0x1F;
         return t;
     }()},
    {"MagellanPcPassword", [](TKRD2& k) { k.WriteMagellanPcPassword("1204"); },
     Bytes({0x22, 0x12, 0xA4})},
    {"DscUsedUsers",
     [](TKRD2& k) {
         // Eight bytes are sent as given; with seven the builder sends nothing.
         k.WriteDscUsedUsers({1, 2, 3, 4, 5, 6, 7, 8});
     },
     Bytes({0x25, 1, 2, 3, 4, 5, 6, 7, 8})},
    {"DscUsedUsersShort",
     [](TKRD2& k) {
         k.WriteDscUsedUsers({1, 2, 3, 4, 5, 6, 7});
     },
     {}},
    {"DscUsedModules",
     [](TKRD2& k) {
         // Only the first two of eight bytes are sent, and a single byte sends nothing.
         k.WriteDscUsedModules({1, 2, 3, 4, 5, 6, 7, 8});
     },
     Bytes({0x28, 1, 2})},
    {"DscUsedModulesShort", [](TKRD2& k) { k.WriteDscUsedModules({1}); }, {}},
    {"DscUsedZones",
     [](TKRD2& k) {
         // The eight zone bytes go out unchanged, and seven bytes send nothing.
         k.WriteDscUsedZones({0x81, 0, 0, 0, 0, 0, 0, 0x80});
     },
     Bytes({0x29, 0x81, 0, 0, 0, 0, 0, 0, 0x80})},
    {"DscUsedZonesShort",
     [](TKRD2& k) {
         k.WriteDscUsedZones({1, 2, 3, 4, 5, 6, 7});
     },
     {}},
    {"DscUsedPgms",
     [](TKRD2& k) {
         // Two bytes are sent for PGMs, but only the first one for partitions, and an empty list
         // sends nothing.
         k.WriteDscUsedPgms({9, 8});
     },
     Bytes({0x2D, 9, 8})},
    {"DscUsedPartitions",
     [](TKRD2& k) {
         k.WriteDscUsedPartitions({0x40, 1});
     },
     Bytes({0x2E, 0x40})},
    {"DscUsedPartitionsEmpty", [](TKRD2& k) { k.WriteDscUsedPartitions({}); }, {}},
    {"TcpUser", [](TKRD2& k) { k.WriteTcpUser(4, u"Ab"); },
     Bytes({0x2A, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'A', 0, 'b'})},
    {"TcpUserLargeIndex", [](TKRD2& k) { k.WriteTcpUser(7, u""); }, Bytes({0x2A})},
    {"TcpUserLongName", [](TKRD2& k) { k.WriteTcpUser(0, std::u16string(20, u'\u0102')); },
     [] {
         // The layout is the code, the index and eight zero bytes, then the name as big-endian
         // UTF-16 cut to 14 units: 10 + 28 = 38 bytes. Index 7 sends only the code.
         tduomenys t = {0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0};
         for (int i = 0; i < 14; ++i) t.insert(t.end(), {0x01, 0x02});
         return t;
     }()},
    {"TcpUser2", [](TKRD2& k) { k.WriteTcpUser2(1, u"\u0416"); },
     Bytes({0x31, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x16})},
    {"SelectedNetworkEmpty", [](TKRD2& k) { k.WriteSelectedNetwork(""); }, Bytes({0x2B})},
    {"SelectedNetwork", [](TKRD2& k) { k.WriteSelectedNetwork("24601234"); },
     Text(0x2B, {0}, "2460123")},
    {"UnicodePhrase", [](TKRD2& k) { k.WriteUnicodePhrase(19, u"\u0160a"); },
     Bytes({0x2C, 19, 0x01, 0x60, 0, 'a'})},
    {"CustomCidSmsCut", [](TKRD2& k) { k.WriteCustomCidSms(19, tduomenys(80, 0x11)); },
     [] {
         // The code and index 19 are followed by 60 of the 80 bytes. The last request byte stays
         // 0, unlike in AlarmSettings.
         tduomenys t(62, 0x11);
         t[0] = 0x2F;
         t[1] = 19;
         return t;
     }()},
    {"CustomCidSmsPhoneNumberCR", [](TKRD2& k) { k.WriteCustomCidSmsPhoneNumberCR(1, 0x01020304); },
     Bytes({0x30, 1, 4, 3, 2, 1})},
    {"TcpUser2Index", [](TKRD2& k) { k.WriteTcpUser2(5, u""); }, Bytes({0x31, 0})},
    {"AlarmServerCommand", [](TKRD2& k) { k.AlarmServerCommand(3); }, Bytes({0x26, 3})},
    {"EndOfExchange", [](TKRD2& k) { k.EndOfExchange(); }, Bytes({0x41})},
    {"Unlock", [](TKRD2& k) { k.Unlock("pw"); }, Text(0x42, {}, "pw" + Spaces(14))},
    {"SendHour", [](TKRD2& k) { k.SendHour(23); }, Bytes({0x43, 23})},
    {"ReadNetworkNames", [](TKRD2& k) { k.ReadNetworkNames(7); }, Bytes({0x45, 7})},
    {"StartNetworkScan", [](TKRD2& k) { k.StartNetworkScan(); }, Bytes({0x46})},
    {"RequestEventLog", [](TKRD2& k) { k.RequestEventLog(2); }, Bytes({0xA3, 2})},
    {"ReadConnectionString1", [](TKRD2& k) { k.ReadConnectionString1(); }, Bytes({0x80})},
    {"ReadUsbPassword", [](TKRD2& k) { k.ReadUsbPassword(); }, Bytes({0x87})},
    {"ReadSmsPhrase", [](TKRD2& k) { k.ReadSmsPhrase(4); }, Bytes({0x8D, 4})},
    {"ReadHelpText", [](TKRD2& k) { k.ReadHelpText(1); }, Bytes({0x8E, 1})},
    {"ReadInputSetting", [](TKRD2& k) { k.ReadInputSetting(5); }, Bytes({0x8F, 5})},
    {"ReadItemName", [](TKRD2& k) { k.ReadItemName(3, 60); }, Bytes({0x90, 3, 60})},
    {"ReadPgmPhoneNumber", [](TKRD2& k) { k.ReadPgmPhoneNumber(30); }, Bytes({0x91, 30})},
    {"ReadOutputSetting", [](TKRD2& k) { k.ReadOutputSetting(2); }, Bytes({0x92, 2})},
    {"ReadAdditionalSmsText", [](TKRD2& k) { k.ReadAdditionalSmsText(6); }, Bytes({0x96, 6})},
    {"ReadSelectedNetwork", [](TKRD2& k) { k.ReadSelectedNetwork(); }, Bytes({0xAB})},
    {"SendRequest", [](TKRD2& k) { k.SendRequest(0x9D, 12, 3); }, Bytes({0x9D, 12, 3})},
};

class CatalogueLayoutTest : public LinkTest, public ::testing::WithParamInterface<LayoutCase> {};

// Plug attaches the fake module, and the clock is advanced before the writes are inspected.
TEST_P(CatalogueLayoutTest, RequestBytes) {
    const LayoutCase& c = GetParam();
    Plug();
    c.call(link);
    clock.advance(milliseconds(50));
    if (c.head.empty()) {
        EXPECT_TRUE(module.writes.empty());
        return;
    }
    // Exactly one write is expected, and it is compared as spaced hex so a failure prints readable
    // bytes.
    ASSERT_EQ(module.writes.size(), 1u);
    tduomenys expected = c.head;
    expected.resize(63, 0);
    EXPECT_EQ(BytesToHexSpaced(module.writes[0]), BytesToHexSpaced(expected));
}

// The param name becomes the test-name suffix, so names in kLayouts must be unique and usable as
// identifiers.
INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, EveryBuilderDoesNothingWithoutAModule) {
    // Without Plug no builder writes, and QueueLength 0 shows nothing is held back for later
    // either.
    for (const auto& c : kLayouts) c.call(link);
    clock.advance(milliseconds(50));
    EXPECT_TRUE(module.writes.empty());
    EXPECT_EQ(link.QueueLength(), 0u);
}

// All 47 entries of the template-length table; every other code is not described.
TEST(TemplateLengths, EveryCodeOfTheTableAndNoOther) {
    // Codes 161, 163, 164 and 166 have no entry, while 69 does, so the loop over all 256 codes
    // checks absence as strictly as length. A length of 0 still counts as described.
    const std::map<int, std::size_t> table = {
        {128, 50}, {129, 50}, {130, 32}, {131, 32}, {132, 4},  {133, 50}, {134, 50}, {135, 0},
        {136, 5},  {137, 16}, {138, 4},  {139, 17}, {140, 4},  {141, 17}, {142, 0},  {143, 11},
        {144, 18}, {145, 17}, {146, 4},  {147, 51}, {148, 4},  {149, 16}, {150, 51}, {151, 0},
        {152, 8},  {153, 2},  {154, 2},  {155, 4},  {156, 17}, {157, 9},  {158, 2},  {159, 16},
        {160, 0},  {69, 0},   {162, 2},  {165, 8},  {167, 0},  {168, 2},  {169, 8},  {170, 59},
        {171, 8},  {172, 51}, {173, 2},  {174, 1},  {175, 61}, {176, 5},  {177, 59},
    };
    ASSERT_EQ(table.size(), 47u);
    for (int c = 0; c < 256; ++c) {
        const auto length = TemplateLength(static_cast<std::uint8_t>(c));
        const auto it = table.find(c);
        if (it == table.end()) {
            EXPECT_FALSE(length.has_value()) << c;
        } else {
            ASSERT_TRUE(length.has_value()) << c;
            EXPECT_EQ(*length, it->second) << c;
        }
    }
}

// A recorded zone voice record keeps all eight phrases.
TEST(TemplateLengths, RecordingKeepsTheWholeRecord) {
    // Recording needs only a clock; no module is plugged.
    VirtualClock clock;
    TKRD2 link(clock);
    link.BeginTemplateRecording();
    // The header length is taken first so that only the bytes of the new record are compared.
    const std::size_t header = link.GetTemplateRecording().size();
    // The table gives code 0x9D (157) a length of 9, matching the nine bytes after it: the index 7
    // and all eight phrases.
    link.WriteZoneVoiceIndex({7, 1, 2, 3, 4, 5, 6, 7, 8});
    const tduomenys r = link.GetTemplateRecording();
    EXPECT_EQ(tduomenys(r.begin() + static_cast<std::ptrdiff_t>(header), r.end()),
              (tduomenys{8, 0x9D, 7, 1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace krd5::test
