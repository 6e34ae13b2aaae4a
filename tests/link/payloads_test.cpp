/*
 * Unit tests for the payload codecs. Decoders are fed hand-built byte vectors, and encoder output
 * is compared byte for byte. The cases cover digits packed two per byte, big- and little-endian
 * fields, two-byte text, bit-packed settings blocks, and how short payloads and out-of-range
 * indexes are turned away. The last test checks that each record descriptor, request::Write, the
 * read code and TemplateLength agree with each other.
 */
#include <gtest/gtest.h>

#include "link/command_table.h"
#include "link/payloads.h"
#include "link/requests.h"

namespace krd5 {
namespace {

// Each int is narrowed to a byte, so a value above 255 would wrap.
tduomenys B(std::initializer_list<int> v) {
    tduomenys out;
    for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}
// Pads head up to length with fill; a head already longer than length is cut down to length.
tduomenys WithPrefix(tduomenys head, std::size_t length, std::uint8_t fill = 0) {
    head.resize(length, fill);
    return head;
}

// In every case the address is the text before the first colon. The port stays empty when it has
// six digits, contains a non-digit, follows a second colon, or is missing.
TEST(Payloads, ConnectionStringSplit) {
    struct {
        const char* text;
        const char* address;
        const char* port;
    } cases[] = {
        {"10.0.0.1:123456", "10.0.0.1", ""},
        {"10.0.0.1:5000", "10.0.0.1", "5000"},
        {"host:50a0", "host", ""},
        {"host", "host", ""},
        {"a:1:2", "a", ""},
        {":12345", "", "12345"},
        {"host:", "host", ""},
    };
    for (const auto& c : cases) {
        ConnectionString v = DecodeConnectionString(c.text);
        EXPECT_EQ(v.address, c.address) << c.text;
        EXPECT_EQ(v.port, c.port) << c.text;
    }
}

TEST(Payloads, AccessPinMagellanAndHeartbeat) {
    // Each nibble is a digit, and 0xF nibbles end the PIN, so four 0xFF bytes give an empty PIN.
    // Three bytes are too few. The encoder pads with 0xF.
    EXPECT_EQ(DecodeAccessPin(B({0x12, 0xFF, 0xFF, 0xFF})), "12");
    EXPECT_EQ(DecodeAccessPin(B({0xFF, 0xFF, 0xFF, 0xFF})), "");
    EXPECT_FALSE(DecodeAccessPin(B({0x12, 0xFF, 0xFF})).has_value());
    EXPECT_EQ(EncodeAccessPin("1234"), B({0x12, 0x34, 0xFF, 0xFF}));

    // Nibble 0xA stands for the digit 0 here, so 0x12 0xA4 reads as "1204", and the encoder writes
    // 0 back as 0xA.
    EXPECT_EQ(DecodeMagellanPassword(B({0x12, 0xA4})), "1204");
    EXPECT_EQ(EncodeMagellanPassword("1204"), B({0x12, 0xA4}));

    // Bit 7 of the first byte is the enabled flag, and the remaining low 12 bits are three hex
    // digits: 0x86 0x02 gives enabled with "602". A one-byte payload falls back to disabled with
    // "602".
    HeartbeatEvent h = DecodeHeartbeat(B({0x86, 0x02}));
    EXPECT_TRUE(h.enabled);
    EXPECT_EQ(h.code, "602");
    h = DecodeHeartbeat(B({0x0A, 0xBC}));
    EXPECT_FALSE(h.enabled);
    EXPECT_EQ(h.code, "ABC");
    h = DecodeHeartbeat(B({0x81}));
    EXPECT_FALSE(h.enabled);
    EXPECT_EQ(h.code, "602");
    EXPECT_EQ(EncodeHeartbeat(true, 0x602), B({0x86, 0x02}));
}

TEST(Payloads, ZoneVoiceBytes) {
    // Bytes 1 to 254 map to phrases 701 to 954, and 0 and 255 both mean no phrase. In reverse,
    // anything outside 701 to 954 gives 0.
    EXPECT_EQ(ZoneVoicePhrase(5), 705);
    EXPECT_EQ(ZoneVoicePhrase(0), 0);
    EXPECT_EQ(ZoneVoicePhrase(255), 0);
    EXPECT_EQ(ZoneVoicePhrase(254), 954);
    EXPECT_EQ(ZoneVoiceByte(705), 5);
    EXPECT_EQ(ZoneVoiceByte(700), 0);
    EXPECT_EQ(ZoneVoiceByte(955), 0);
    // The payload is a zone byte, which must be 63 or less, followed by exactly eight phrase
    // bytes. A 255 is read as no phrase and written back as 0.
    auto z = DecodeZoneVoiceIndex(B({63, 5, 0, 255, 1, 0, 0, 0, 254}));
    ASSERT_TRUE(z);
    EXPECT_EQ(z->zone, 63);
    EXPECT_EQ(z->phrases, (std::array<int, 8>{705, 0, 0, 701, 0, 0, 0, 954}));
    EXPECT_EQ(EncodeZoneVoiceIndex(*z), B({63, 5, 0, 0, 1, 0, 0, 0, 254}));
    EXPECT_FALSE(DecodeZoneVoiceIndex(B({64, 5, 0, 0, 0, 0, 0, 0, 0})));
    EXPECT_FALSE(DecodeZoneVoiceIndex(B({1, 5, 0, 0, 0, 0, 0, 0})));
}

TEST(Payloads, OutputKissOffAndInput) {
    OutputSetting o;
    o.index = 1;
    o.function = 1;
    o.pulse = true;
    o.durationSeconds = 10;
    // Function 1 with pulse gives the flags byte 0x09, and the duration 10 follows big-endian as
    // 0x00 0x0A.
    EXPECT_EQ(EncodeOutputRecord(o.index, OutputFlags(o), o.durationSeconds),
              B({1, 0x09, 0x00, 0x0A}));
    // Flags 0xFF decode to function 7 with pulse and inversion, and the two duration bytes 0x01
    // 0x00 give 256 s. Index 4 is out of range.
    auto back = DecodeOutputSetting(B({3, 0xFF, 0x01, 0x00}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->function, 7);
    EXPECT_TRUE(back->pulse);
    EXPECT_TRUE(back->inversion);
    EXPECT_EQ(back->durationSeconds, 256);
    // Bits 4, 6 and 7 are written as 0.
    EXPECT_EQ(EncodeOutputRecord(back->index, OutputFlags(*back), back->durationSeconds),
              B({3, 0x2F, 0x01, 0x00}));
    EXPECT_FALSE(DecodeOutputSetting(B({4, 0, 0, 0})));

    // One unit is half a millisecond, so 1.0 s is 2000, or 0x07D0. Then 0.00074 s is 1.48 units
    // and rounds to 1. Negative input clamps to 0, and huge input clamps to 65535.
    EXPECT_EQ(EncodeKissOffUnits(KissOffUnits(1.0)), B({0x07, 0xD0}));
    EXPECT_EQ(KissOffUnits(0.00074), 1u);
    EXPECT_EQ(KissOffUnits(-3), 0u);
    EXPECT_EQ(KissOffUnits(1e9), 65535u);
    EXPECT_DOUBLE_EQ(*DecodeKissOffSeconds(B({0x07, 0xD0})), 1.0);

    // After the first byte come eight digit nibbles: a three-digit event, a two-digit group, and a
    // three-digit zone. So 13 00 10 05 gives event 130, group 01, zone 005. In these cases a first
    // byte of 0x06 or 0x05 gives qualifier 1, and 0x07 gives qualifier 3.
    const tduomenys cid = B({0x06, 0x13, 0x00, 0x10, 0x05});
    ContactIdEvent e = DecodeContactIdEvent(cid);
    EXPECT_EQ(e.qualifier, 1);
    EXPECT_EQ(e.event, 130);
    EXPECT_EQ(e.group, 1);
    EXPECT_EQ(e.zone, 5);
    EXPECT_EQ(DecodeContactIdEvent(B({0x07, 0x40, 0x19, 0x91, 0x23})).qualifier, 3);
    EXPECT_EQ(DecodeContactIdEvent(B({0x05, 0, 0, 0, 0})).qualifier, 1);
    EXPECT_EQ(PackContactIdEvent(0x07, {4, 0, 1}, 99, 123), B({0x07, 0x40, 0x19, 0x91, 0x23}));

    InputSetting in;
    in.index = 5;
    in.flags = 0x69;
    in.maxViolations = 3;
    in.sensitivityMs = 500;
    in.noReactionSeconds = 3661;
    in.event = cid;
    // Sensitivity is stored in 100 ms steps (500 ms becomes 5), and 3661 s goes big-endian as 0x0E
    // 0x4D. The five event bytes follow, making 11 bytes. One byte fewer, or index 6, is rejected.
    const tduomenys encoded = EncodeInputSetting(in);
    EXPECT_EQ(encoded, B({5, 0x69, 3, 5, 0x0E, 0x4D, 0x06, 0x13, 0x00, 0x10, 0x05}));
    auto decoded = DecodeInputSetting(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->noReactionSeconds, 3661);
    EXPECT_EQ(decoded->sensitivityMs, 500);
    EXPECT_EQ(decoded->event, cid);
    EXPECT_FALSE(DecodeInputSetting(tduomenys(encoded.begin(), encoded.end() - 1)));
    tduomenys badIndex = encoded;
    badIndex[0] = 6;
    EXPECT_FALSE(DecodeInputSetting(badIndex));
}

TEST(Payloads, ShortPayloadsAndOutOfRangeIndexesAreIgnored) {
    // Each decoder checks a minimum length and, where the record has one, an index range. For
    // example, a register needs four bytes and reads them big-endian.
    EXPECT_FALSE(DecodeRegister(B({1, 2, 3})));
    EXPECT_EQ(DecodeRegister(B({1, 2, 3, 4})), 0x01020304u);
    EXPECT_FALSE(DecodeUserPhone(tduomenys(16, 0)));
    EXPECT_FALSE(DecodeUserPhone(WithPrefix(B({10}), 17)));
    // The user phone needs 17 bytes and takes index 9 but not 10.
    EXPECT_TRUE(DecodeUserPhone(WithPrefix(B({9}), 17, ' ')));
    EXPECT_FALSE(DecodeAccount(B({2, '1', '2', '3', '4'})));
    EXPECT_FALSE(DecodePgmPhone(WithPrefix(B({32}), 17)));
    EXPECT_FALSE(DecodeItemName(WithPrefix(B({4, 8}), 18)));
    EXPECT_FALSE(DecodeItemName(WithPrefix(B({0, 0}), 18)));
    EXPECT_TRUE(DecodeItemName(WithPrefix(B({4, 7}), 18)));
    EXPECT_FALSE(DecodeSmsPhrase(WithPrefix(B({20}), 17)));
    EXPECT_FALSE(DecodeInputSmsText(WithPrefix(B({6}), 51)));
    EXPECT_FALSE(DecodeWidePhrase(WithPrefix(B({0}), 50)));
    EXPECT_FALSE(DecodeAesKey(WithPrefix(B({2}), 17)));
    EXPECT_FALSE(DecodeTcpUser(WithPrefix(B({5}), 59)));
    EXPECT_FALSE(DecodeNetworkPage(WithPrefix(B({8}), 30)));
    EXPECT_FALSE(DecodeCustomSmsSelection(WithPrefix(B({10}), 5)));
    EXPECT_FALSE(DecodePhoneAdditional(B({1})));
    EXPECT_FALSE(DecodeSelectedNetwork(tduomenys(6, '1')));
    EXPECT_FALSE(DecodeAlarmServerStatus(B({0, 0})));
}

TEST(Payloads, LittleEndianFields) {
    // The selection is the index followed by a little-endian 32-bit mask.
    EXPECT_EQ(EncodeCustomSmsSelection({1, 0x01020304}), B({1, 4, 3, 2, 1}));
    auto sel = DecodeCustomSmsSelection(B({9, 0x01, 0x00, 0x08, 0x00}));
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->mask, 0x00080001u);

    EXPECT_EQ(DecodeSysBI(B({4, 3, 2, 1})), 0x01020304u);

    CustomCidSms sms;
    sms.index = 19;
    sms.flags = 0x81;
    sms.cidCode = 0x0130;
    sms.extra = {0xAA, 0xBB};
    sms.text = u"Gaisras \u0160";
    const tduomenys body = EncodeCustomCidSmsBody(sms);
    // The body is 60 bytes: flags, the CID code little-endian (0x0130 becomes 30 01), the two
    // extra bytes, then the text as big-endian two-byte units (0, 'G'). The answer puts the index
    // in front of it.
    ASSERT_EQ(body.size(), 60u);
    EXPECT_EQ(tduomenys(body.begin(), body.begin() + 7), B({0x81, 0x30, 0x01, 0xAA, 0xBB, 0, 'G'}));
    tduomenys answer = {19};
    answer.insert(answer.end(), body.begin(), body.end());
    answer.push_back(0);  // the answer delivers 61 bytes
    auto back = DecodeCustomCidSms(answer);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cidCode, 0x0130);
    EXPECT_EQ(back->text, sms.text);
    EXPECT_EQ(back->extra, sms.extra);
}

TEST(Payloads, CustomCidSmsLengthAndIndexChecks) {
    // Index 20 is out of range, and 54 bytes are too few.
    tduomenys answer(61, 0);
    answer[0] = 20;
    EXPECT_FALSE(DecodeCustomCidSms(answer));
    answer[0] = 3;
    EXPECT_FALSE(DecodeCustomCidSms(tduomenys(answer.begin(), answer.begin() + 54)));
    // 55 bytes are enough; the text is read from what is there.
    tduomenys shortAnswer(answer.begin(), answer.begin() + 55);
    shortAnswer[6] = 0;
    shortAnswer[7] = 'A';
    shortAnswer[54] = 'Z';  // a high byte without its low byte is not read
    auto v = DecodeCustomCidSms(shortAnswer);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text, u"A");
}

TEST(Payloads, WideTextsDropZeroAndFFFF) {
    // Text is read as big-endian two-byte units, and units of 0x0000 and 0xFFFF are dropped. The
    // encoder pads the rest with zero bytes up to 51.
    tduomenys p = WithPrefix(B({2, 0, 'H', 0xFF, 0xFF, 0, 'i'}), 51);
    auto w = DecodeWidePhrase(p);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->text, u"Hi");
    EXPECT_EQ(EncodeWidePhrase({2, u"Hi"}), WithPrefix(B({2, 0, 'H', 0, 'i'}), 51));

    // The TCP user's name starts at byte 9. The 0xFF filler after 'J' is dropped as 0xFFFF units.
    tduomenys user(59, 0xFF);
    user[0] = 4;
    user[9] = 0;
    user[10] = 'J';
    auto u = DecodeTcpUser(user);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->name, u"J");
}

TEST(Payloads, AesKeyText) {
    // The key is the index followed by 16 key bytes. Short input is padded with zeros, and longer
    // input is cut to 16. The text form is 32 hex digits.
    auto enc = EncodeAesKeyBytes(1, B({0xAB, 0xC0}));
    EXPECT_EQ(enc, WithPrefix(B({1, 0xAB, 0xC0}), 17));
    auto dec = DecodeAesKey(enc);
    ASSERT_TRUE(dec);
    EXPECT_EQ(dec->hex, "ABC00000000000000000000000000000");
    EXPECT_EQ(EncodeAesKeyBytes(0, tduomenys(20, 0xFF)), WithPrefix(B({0}), 17, 0xFF));
}

TEST(Payloads, AlarmSettingsBitsAndUntouchedBytes) {
    AlarmSettingsBlock block;
    block.bytes.fill(0x00);
    block.bytes[3] = 0x5A;
    // Third choice 5 (binary 101) splits across two bytes: its high two bits go into the low bits
    // of byte 12 (0x02), and its low bit goes into bit 7 of byte 13 (0x80).
    block.setThirdChoice(5);
    EXPECT_EQ(block.bytes[12], 0x02);
    EXPECT_EQ(block.bytes[13], 0x80);
    EXPECT_EQ(block.thirdChoice(), 5);
    block.setFirstChoice(7);
    block.setSecondChoice(2);
    // First choice 7 takes bits 7 to 5 of byte 12, and second choice 2 takes bits 4 to 2.
    EXPECT_EQ(block.bytes[12], 0xE0 | 0x08 | 0x02);
    block.setListSelection(2);
    EXPECT_EQ(block.listSelection(), 2);
    // List selection 2 is stored as 3 in bits 2 to 4 of byte 13, and -1 reads back as -1.
    EXPECT_EQ(block.bytes[13] & 0x1C, 3 << 2);
    block.setListSelection(-1);
    EXPECT_EQ(block.listSelection(), -1);
    block.setStayConnected(true);
    block.setEveryEvent(true);
    block.setReportZoneNames(true);
    block.setSaveEventLog(true);
    block.setReportUserNames(true);
    EXPECT_EQ(block.bytes[6], 0x03);
    EXPECT_EQ(block.bytes[7], 0x80);
    // Byte 13 still holds bit 7 from the third choice, and two of the flags add bits 6 and 5. Byte
    // 3 is not touched by any setter.
    EXPECT_EQ(block.bytes[13], 0x80 | 0x40 | 0x20);
    EXPECT_EQ(block.bytes[3], 0x5A);
    EXPECT_EQ(block.secondChoice(), 2);
    EXPECT_EQ(block.firstChoice(), 7);
}

TEST(Payloads, NetworkPagesAndSelection) {
    // Byte 0 is the index and byte 1 the state. The name starts at byte 2 with control characters
    // removed, and the code starts at byte 22. In byte 29, bit 7 means scanning and the low bits
    // are the signal out of 63.
    tduomenys p(30, 0);
    p[0] = 1;
    p[1] = 2;
    const std::string name = "Tele2\x01";
    for (std::size_t i = 0; i < name.size(); ++i) p[2 + i] = static_cast<std::uint8_t>(name[i]);
    const std::string code = "24603";
    for (std::size_t i = 0; i < code.size(); ++i) p[22 + i] = static_cast<std::uint8_t>(code[i]);
    p[29] = 0x80 | 63;
    auto n = DecodeNetworkPage(p);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->name, "Tele2");
    EXPECT_EQ(n->code, "24603");
    EXPECT_TRUE(n->scanning);
    EXPECT_TRUE(n->inUse());
    EXPECT_EQ(n->signalPercent(), 100);
    p[29] = 32;
    p[1] = 4;
    n = DecodeNetworkPage(p);
    // Signal 32 of 63 is 50.8 percent, reported as 51. A state byte of 4 reports no network, while
    // 2 reports in use.
    EXPECT_EQ(n->signalPercent(), 51);
    EXPECT_FALSE(n->hasNetwork());

    // Control characters (zero bytes too) are removed; they do not end the code.
    EXPECT_EQ(DecodeSelectedNetwork(B({'2', '4', '6', '0', '1', 0, 0})), "24601");
    EXPECT_EQ(DecodeSelectedNetwork(B({'2', 0, '4', '6', 0x07, '0', '1'})), "24601");
    EXPECT_EQ(DecodeSelectedNetwork(tduomenys(7, 0)), "");

    // In these cases, only bits 0x04, 0x10 and 0x20 of the third byte are kept; 0x80, 0x08 and
    // 0x03 are dropped. Two bytes are too few.
    EXPECT_EQ(DecodeAlarmServerStatus(B({0, 0, 0x80 | 0x10})), 0x10);
    EXPECT_EQ(DecodeAlarmServerStatus(B({0, 0, 0x08 | 0x20})), 0x20);
    EXPECT_EQ(DecodeAlarmServerStatus(B({0xFF, 0xFF, 0x04})), 0x04);
    EXPECT_EQ(DecodeAlarmServerStatus(B({0, 0, 0x03})), 0);
}

TEST(Payloads, SmsBackupPhoneReadsFromTheAnswersOwnOffsets) {
    // Byte 0 is the enabled flag, byte 1 is skipped, and the number starts at byte 2. From bytes 2
    // to 16, the 0x07 is removed, leaving 14 characters: five digits and signs, then nine blanks.
    // Sixteen bytes are too few.
    tduomenys answer = B({1, 'x', '+', '3', '7', '0', 0x07, '6'});
    answer.resize(17, ' ');
    auto v = DecodeSmsBackupPhone(answer);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->enabled);
    // Printable characters only; the trailing blanks stay as the module sent them.
    EXPECT_EQ(v->number, "+3706" + std::string(9, ' '));
    // The encoder writes no skipped byte: the flag is followed directly by the number, padded with
    // blanks to 16 bytes.
    EXPECT_EQ(EncodeSmsBackupPhone({true, "123"}), WithPrefix(B({1, '1', '2', '3'}), 16, ' '));
    EXPECT_FALSE(DecodeSmsBackupPhone(tduomenys(16, 0)));
}

TEST(Payloads, TextRecordsRoundTrip) {
    // Account digits are padded with '0' to four digits.
    EXPECT_EQ(EncodeAccount({0, "12"}), B({0, '1', '2', '0', '0'}));
    auto acc = DecodeAccount(B({1, '1', '2', '3', '4'}));
    ASSERT_TRUE(acc);
    EXPECT_EQ(acc->digits, "1234");
    auto phone = DecodeUserPhone(EncodeUserPhone({3, 0x41, "+3706"}));
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->number, "+3706");
    EXPECT_EQ(phone->control, 0x41);
    auto item = DecodeItemName(EncodeItemName({5, 15, "Siren"}));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, "Siren");
    auto sms = DecodeInputSmsText(EncodeIndexedText({5, "Door open"}, indexedtext::kInputSmsWidth));
    ASSERT_TRUE(sms);
    EXPECT_EQ(sms->text, "Door open");
    // kOutput1 | kOutput4 makes the mask 0x90.
    auto pgm = DecodePgmPhone(EncodePgmPhone({31, pgmphone::kOutput1 | pgmphone::kOutput4, "1"}));
    ASSERT_TRUE(pgm);
    EXPECT_EQ(pgm->mask, 0x90);
}

// Each record kind goes out under its write code (its answer under the read code, bit 7 set),
// and what its encoder puts behind the code decodes back to the value.
TEST(Payloads, RecordKindsWriteUnderTheirCodeAndDecodeBack) {
    // Each kind's request must be 63 bytes with the write code in byte 0, and the read code must
    // be the write code with bit 7 set. The encoder's length must match TemplateLength for that
    // read code. The value is decoded from the request minus its code byte, and a failed decode
    // yields a default value so the comparison still runs.
    const auto roundTrip = [](const auto& record, int write, const auto& value) {
        const tduomenys request = request::Write(record, value);
        EXPECT_EQ(request.size(), 63u) << write;
        EXPECT_EQ(request[0], write);
        EXPECT_EQ(record.ReadCode(), write | 0x80);
        // The encoder makes the record a template keeps for the code.
        EXPECT_EQ(record.encode(value).size(), TemplateLength(record.ReadCode())) << write;
        const auto back = record.decode(tduomenys(request.begin() + 1, request.end()));
        EXPECT_TRUE(back.has_value()) << write;
        return back.value_or(std::remove_cvref_t<decltype(*back)>{});
    };
    EXPECT_EQ(roundTrip(kTcpcrRecord, 0x04, 0x01020304u), 0x01020304u);
    EXPECT_EQ(roundTrip(kKrd2crRecord, 0x0A, 0x80u), 0x80u);
    EXPECT_EQ(roundTrip(kSmsPstncrRecord, 0x0C, 7u), 7u);
    EXPECT_EQ(roundTrip(kCpcrRecord, 0x1B, 0u), 0u);
    EXPECT_EQ(roundTrip(kAccountRecord, 0x08, AccountNumber{1, "12AB"}).digits, "12AB");
    EXPECT_EQ(roundTrip(kUserPhoneRecord, 0x0B, UserPhone{9, 0x41, "370600"}).number, "370600");
    EXPECT_EQ(roundTrip(kPhoneAdditionalRecord, 0x1A, PhoneAdditionalControl{2, 5}).control, 5);
    EXPECT_EQ(roundTrip(kCustomSmsSelectionRecord, 0x30, CustomSmsSelection{3, 0x80001u}).mask,
              0x80001u);
    EXPECT_EQ(roundTrip(kPgmPhoneRecord, 0x11, PgmPhone{31, 0x80, "123"}).index, 31);
    EXPECT_EQ(roundTrip(kItemNameRecord, 0x10, ItemName{5, 15, "Gate"}).number, 15);
    EXPECT_EQ(roundTrip(kWidePhraseRecord, 0x2C, WidePhrase{19, u"Ab"}).index, 19);
    EXPECT_EQ(roundTrip(kAccessPinRecord, 0x14, std::string("5820")), "5820");
    EXPECT_DOUBLE_EQ(roundTrip(kKissOffRecord, 0x1E, 1.2), 1.2);
    EXPECT_EQ(roundTrip(kMagellanPasswordRecord, 0x22, std::string("3961")), "3961");
    EXPECT_EQ(roundTrip(kTcpUserRecord, 0x2A, TcpUser{4, u"Jonas"}).index, 4);
    EXPECT_EQ(roundTrip(kTcpUser2Record, 0x31, TcpUser{0, u"Ona"}).index, 0);
    EXPECT_EQ(roundTrip(kSelectedNetworkRecord, 0x2B, std::string("24601")), "24601");
}

}  // namespace
}  // namespace krd5
