// The plan's request buffers agree with the link's own request methods, record for record.

#include <gtest/gtest.h>

#include <functional>

#include "config/requests.h"
#include "link/timer_service.h"
#include "link/tkrd2.h"

namespace krd5::config {
namespace {

// What the link's recording keeps of the requests made by f.
tduomenys Recorded(const std::function<void(TKRD2&)>& f) {
    // A new link on its own virtual clock is made for each call, so no earlier request can appear
    // in the recording.
    VirtualClock clock;
    TKRD2 link(clock);
    link.BeginTemplateRecording();
    f(link);
    // The recording is taken before it is ended.
    tduomenys r = link.GetTemplateRecording();
    link.EndTemplateRecording();
    return r;
}

// The plan's finished buffer is passed through the link's plain Send, so both sides of a case are
// recorded by the same means.
tduomenys Mine(const tduomenys& request) {
    return Recorded([&](TKRD2& l) { l.Send(request); });
}

// Each case pairs a req:: builder with the TKRD2 write method for the same record, and both get
// the same values.
TEST(RequestsTest, AgreeWithTheLinksRequestMethods) {
    // The same five event bytes go to both sides of the input case.
    tduomenys event{0x06, 0x13, 0x00, 0x10, 0x05};
    // The 16 key bytes go to AesKey as bytes and to WriteAes128Key as a string holding the same
    // bytes, 0xFF included.
    tduomenys key{0xDE, 0xAD, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xFF};
    // The 16-byte block has only byte 13 set; the plan is given it with a length of 62, while the
    // link method takes the block itself.
    tduomenys block(16, 0);
    block[13] = 0x14;
    // The DSC cases take the whole 8-byte bitmap or just its first 2 bytes or its first byte, and
    // the plan gets a length of 8, 2 or 1 to match.
    tduomenys bitmap{0x0F, 0, 0, 0, 0, 0x01, 0, 0};
    // The SMS buffer is 60 zero bytes with byte 0 set to 5 and byte 6 set to 'A'.
    tduomenys sms(60, 0);
    sms[0] = 0x05;
    sms[5] = 0x00;
    sms[6] = 'A';
    // In the input case the plan takes 19 where the link takes 1900, so both must yield the same
    // record from values a hundred apart.
    struct Case {
        const char* what;
        tduomenys mine;
        std::function<void(TKRD2&)> link;
    } cases[] = {
        {"tcpcr", req::Register(req::kTcpcr, 0x12345678),
         [](TKRD2& l) { l.WriteTCPCR(0x12345678); }},
        {"krd2cr", req::Register(req::kKrd2cr, 0x0402582C),
         [](TKRD2& l) { l.WriteKRD2CR(0x0402582C); }},
        {"smspstncr", req::Register(req::kSmsPstncr, 0x80120000),
         [](TKRD2& l) { l.WriteSMSPSTNCR(0x80120000); }},
        {"cpcr", req::Register(req::kCpcr, 0), [](TKRD2& l) { l.WriteCPCR(0); }},
        {"conn1", req::Text(req::kConnectionString1, "10.0.0.1:5000", req::kAddressWidth),
         [](TKRD2& l) { l.WriteConnectionString1("10.0.0.1:5000"); }},
        {"conn2", req::Text(req::kConnectionString2, "b:1", req::kAddressWidth),
         [](TKRD2& l) { l.WriteConnectionString2("b:1"); }},
        {"apn", req::Text(req::kApn, "internet", req::kApnWidth),
         [](TKRD2& l) { l.WriteApn("internet"); }},
        {"apnuser", req::Text(req::kApnUserName, "u", req::kApnLoginWidth),
         [](TKRD2& l) { l.WriteApnUserName("u"); }},
        {"apnpw", req::Text(req::kApnPassword, "p", req::kApnLoginWidth),
         [](TKRD2& l) { l.WriteApnPassword("p"); }},
        {"owner", req::Text(req::kOwnerName, "Owner", req::kOwnerWidth),
         [](TKRD2& l) { l.WriteOwnerName("Owner"); }},
        {"simpin", req::Text(req::kSimPin, "1234", req::kSimPinWidth),
         [](TKRD2& l) { l.WriteSimPin("1234"); }},
        {"account", req::Account(1, "12"), [](TKRD2& l) { l.WriteAccount(1, "12"); }},
        {"phone", req::PhoneNumber(req::kPhoneNumber, 3, 0x41, "370"),
         [](TKRD2& l) { l.WritePhoneNumber(3, 0x41, "370"); }},
        {"phone2", req::PhoneAdditional(3, 0x90),
         [](TKRD2& l) { l.WritePhoneNumberAdditionalCR(3, 0x90); }},
        {"mask", req::CustomCidSmsMask(4, 0x06),
         [](TKRD2& l) { l.WriteCustomCidSmsPhoneNumberCR(4, 0x06); }},
        {"smsphrase",
         req::IndexedText(req::kSmsPhrase, 2, "12345678901234567890", req::kSmsPhraseWidth),
         [](TKRD2& l) { l.WriteSmsPhrase(2, "12345678901234567890"); }},
        {"input", req::InputSetting(1, 0x41, 1, 19, 300, event),
         [&](TKRD2& l) { l.WriteInputSetting(1, 0x41, 1, 1900, 300, event); }},
        {"inputsms", req::IndexedText(req::kInputSmsText, 4, "Glass", req::kInputSmsWidth),
         [](TKRD2& l) { l.WriteInputSmsText(4, "Glass"); }},
        {"itemname", req::ItemName(5, 15, "Gate"),
         [](TKRD2& l) { l.WriteItemName(5, 15, "Gate"); }},
        {"pgm", req::PhoneNumber(req::kPgmPhoneNumber, 31, 0xC0, "371"),
         [](TKRD2& l) { l.WritePgmPhoneNumber(31, 0xC0, "371"); }},
        {"output", req::OutputSetting(2, 0x09, 10),
         [](TKRD2& l) { l.WriteOutputSetting(2, 0x09, 10); }},
        {"pin", req::AccessPin("123456"), [](TKRD2& l) { l.WriteAccessPin("123456"); }},
        {"additional",
         req::IndexedText(req::kAdditionalSmsText, 1, "P17", req::kAdditionalSmsWidth),
         [](TKRD2& l) { l.WriteAdditionalSmsText(1, "P17"); }},
        {"heartbeat", req::HeartBeatEventId(true, 0x603),
         [](TKRD2& l) { l.WriteHeartBeatEventId(true, 0x603); }},
        {"key", req::AesKey(1, key),
         [&](TKRD2& l) { l.WriteAes128Key(1, std::string(key.begin(), key.end())); }},
        {"zonevoice", req::Bytes(req::kZoneVoiceIndex, {5, 1, 2, 0, 0, 0, 0, 0, 0}, 9),
         [](TKRD2& l) {
             // The zone voice record is nine bytes and is passed whole to both sides.
             l.WriteZoneVoiceIndex({5, 1, 2, 0, 0, 0, 0, 0, 0});
         }},
        {"kissoff", req::KissOff(2400), [](TKRD2& l) { l.WritePstnKissOff(2400); }},
        {"alarm", req::Bytes(req::kAlarmSettings, block, 62),
         [&](TKRD2& l) { l.WriteAlarmSettings(block); }},
        {"magellan", req::MagellanPassword("1203"),
         [](TKRD2& l) { l.WriteMagellanPcPassword("1203"); }},
        {"dscusers", req::Bytes(req::kDscUsedUsers, bitmap, 8),
         [&](TKRD2& l) { l.WriteDscUsedUsers(bitmap); }},
        {"dscmodules", req::Bytes(req::kDscUsedModules, bitmap, 2),
         [&](TKRD2& l) { l.WriteDscUsedModules(tduomenys(bitmap.begin(), bitmap.begin() + 2)); }},
        {"dsczones", req::Bytes(req::kDscUsedZones, bitmap, 8),
         [&](TKRD2& l) { l.WriteDscUsedZones(bitmap); }},
        {"dscpgms", req::Bytes(req::kDscUsedPgms, bitmap, 2),
         [&](TKRD2& l) { l.WriteDscUsedPgms(tduomenys(bitmap.begin(), bitmap.begin() + 2)); }},
        {"dscpartitions", req::Bytes(req::kDscUsedPartitions, bitmap, 1),
         [&](TKRD2& l) {
             // Partitions take only the first byte of the bitmap.
             l.WriteDscUsedPartitions(tduomenys(bitmap.begin(), bitmap.begin() + 1));
         }},
        {"tcpuser", req::TcpUser(req::kTcpUser, 2, u""), [](TKRD2& l) { l.WriteTcpUser(2, u""); }},
        {"tcpuser2", req::TcpUser(req::kTcpUser2, 4, u""),
         [](TKRD2& l) { l.WriteTcpUser2(4, u""); }},
        {"network", req::SelectedNetwork("24601"),
         [](TKRD2& l) { l.WriteSelectedNetwork("24601"); }},
        {"network auto", req::SelectedNetwork(""), [](TKRD2& l) { l.WriteSelectedNetwork(""); }},
        {"unicode", req::UnicodePhrase(0, u"\x0410\x043B"),
         [](TKRD2& l) { l.WriteUnicodePhrase(0, u"\x0410\x043B"); }},
        {"customsms", req::CustomCidSms(2, sms), [&](TKRD2& l) { l.WriteCustomCidSms(2, sms); }},
    };
    for (const auto& c : cases) {
        tduomenys viaLink = Recorded(c.link);
        // A recording of 18 bytes or fewer is taken to mean that no request was made; without this
        // check, a link method that records nothing would match a plan that also records nothing.
        ASSERT_GT(viaLink.size(), 18u) << c.what << ": the link recorded nothing";
        // The whole recorded byte stream must match, not just the payload.
        EXPECT_EQ(Mine(c.mine), viaLink) << c.what;
    }
}

}  // namespace
}  // namespace krd5::config
