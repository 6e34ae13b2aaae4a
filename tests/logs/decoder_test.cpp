// The event-log decoder: a table of records per type and sub-code with the rows they give,
// typed from the record layouts the module documents; then the state kept between records,
// deciphering, the raw line and the "DATA" row.
#include <gtest/gtest.h>

#include "logs/event_log_decoder.h"
#include "logs_test_support.h"

namespace krd5::logs {
namespace {

using test::Bytes;
using test::NumberedPhrases;
using test::RowTexts;

// Live modes hand the decoder an enciphered record and set live; File modes hand it the plain
// record. The Full variants also set the full-log flag, as DecodeAs works out from these four
// values.
enum class Mode { Live, LiveFull, File, FileFull };

struct Case {
    const char* name;
    // The plain record. DecodeAs enciphers it for live modes, and the test expects the decoder to
    // hand back exactly these bytes in every mode.
    tduomenys record;
    Mode mode;
    std::vector<std::string> rows;  // for File modes: without the closing "DATA" row
};

// A 'K' packet of the alarm server: BI 123456, serial 0x12345678, data length 5, sequence 300,
// command m, data text d (body offsets 2, 6, 12, 20, 23, 25).
tduomenys AlarmServerPacket(int type, int m, std::string_view d) {
    // Index 0 is the type, so each body offset in the comment above is the index minus one.
    // Multi-byte fields are little-endian: 123456 = 0x01E240 is stored 40 E2 01 00, and 300 =
    // 0x012C is stored 2C 01. The command m goes low byte first, so 270 becomes 0E 01. The data
    // length stays 5 whatever d holds.
    Bytes b{type, 'K', 0, 0x40, 0xE2, 0x01, 0x00, 0x78, 0x56, 0x34, 0x12, 0,        0,
            5,    0,   0, 0,    0,    0,    0,    0,    0x2C, 0x01, 0,    m & 0xFF, m >> 8};
    // The data text follows at index 26, with no terminator and no padding.
    b.Text(d);
    return b;
}

// SMS-DELIVER header: service centre +37069999990 (L = 7), first-octet, sender 37060012345
// (11 digits, international), PID 0, coding scheme, time stamp, user-data length.
tduomenys SmsDeliver(int firstOctet, int dcs, int udl) {
    // Index 0 is type 12. Addresses use the GSM semi-octet form, with nibbles swapped per octet
    // and F as filler: 73 60 00 21 43 F5 holds 37060012345. Hex takes text, so dcs and udl are
    // turned into two hex digits from their nibbles; for example udl 107 gives "6B".
    return Bytes{12, 7, 0x91, 0x73, 0x60, 0x99, 0x99, 0x99, 0xF0, firstOctet, 11, 0x91}
        .Hex("73 60 00 21 43 F5")
        .Hex("00")
        .Hex(std::string(1, "0123456789ABCDEF"[dcs >> 4]) + "0123456789ABCDEF"[dcs & 15])
        .Hex("62 21 50 71 40 90 80")
        .Hex(std::string(1, "0123456789ABCDEF"[udl >> 4]) + "0123456789ABCDEF"[udl & 15])
        .Padded();
}

// SMS-SUBMIT header: no service centre, first-octet, reference 0, destination 37060012345,
// PID 0, coding scheme, validity 0xAA, user-data length.
tduomenys SmsSubmit(int firstOctet, int dcs, int udl) {
    // Type 15 comes first. First-octet 0x11 (or 0x51, which also has the user-data-header bit
    // 0x40) selects a one-octet relative validity period, so 0xAA sits between the coding scheme
    // and the user-data length. The number uses the same swapped semi-octets as SmsDeliver.
    return Bytes{15,   0,    firstOctet, 0,    11, 0x91, 0x73, 0x60,
                 0x00, 0x21, 0x43,       0xF5, 0,  dcs,  0xAA, udl}
        .Padded();
}

std::vector<Case> Cases() {
    const std::string K = " | ";
    // Each expected row reads "entry | data | kind | colour". The kind can differ from the record
    // type: type 58 gives kind 10, and type 53 gives 49 or 50.
    std::vector<Case> c;
    // ---- PSTN, alarm server, Keybus
    c.push_back({"pstn restore",
                 Bytes{3, 7, 0, 0, 0x13, 0x00, 0x10, 0x05},
                 Mode::Live,
                 {"PSTN IN | R130 01 005 | 3 | #008000"}});
    // Sub-code 1 gives the E prefix where sub-code 7 gives R. The four bytes after the two zeros
    // print as their hex digits in groups of 3, 2 and 3, so 60 21 23 45 becomes "602 12 345".
    c.push_back({"pstn new event",
                 Bytes{3, 1, 0, 0, 0x60, 0x21, 0x23, 0x45},
                 Mode::Live,
                 {"PSTN IN | E602 12 345 | 3 | #008000"}});
    // Command 16 prints as its phrase P425 and as hex 0x10. Without full log only BI and SEQ
    // follow; SN, DLEN and D need full log (next case). The row ends in two spaces before the
    // separator.
    c.push_back({"alarm server out",
                 AlarmServerPacket(4, 16, "OK"),
                 Mode::Live,
                 {"ALSR OUT | CMD: P425 0x10 BI:123456 SEQ:300  | 4 | #910091"}});
    c.push_back(
        {"alarm server out full",
         AlarmServerPacket(4, 16, "OK"),
         Mode::LiveFull,
         {"ALSR OUT | CMD: P425 0x10 BI:123456 SN:0x12345678 DLEN:5 SEQ:300 D:OK  | 4 | #910091"}});
    // Type 5 leaves BI out even though the packet carries 123456, and command 256 prints 0x100.
    c.push_back({"alarm server in has no BI",
                 AlarmServerPacket(5, 256, "OK"),
                 Mode::Live,
                 {"ALSR IN | CMD: P452 0x100 SEQ:300  | 5 | #800080"}});
    // Command 5 has no name, so nothing stands between "CMD:" and "0x05", which gives two spaces.
    c.push_back({"tunnel out, unknown command",
                 AlarmServerPacket(6, 5, ""),
                 Mode::Live,
                 {"TUNEL OUT | CMD:  0x05 BI:123456 SEQ:300  | 6 | #F200F2"}});
    // With full log, data that begins with ERR switches the row colour to #C993FF. The next case
    // decodes the same record without full log and gets #D900D9.
    c.push_back(
        {"tunnel in, error data with full log",
         AlarmServerPacket(7, 270, "ERR 7"),
         Mode::LiveFull,
         {"TUNEL IN | CMD: P466 0x10E BI:123456 SN:0x12345678 DLEN:5 SEQ:300 D:ERR 7  | 7 | "
          "#C993FF"}});
    c.push_back({"error data without full log keeps the colour",
                 AlarmServerPacket(7, 270, "ERR 7"),
                 Mode::Live,
                 {"TUNEL IN | CMD: P466 0x10E BI:123456 SEQ:300  | 7 | #D900D9"}});
    // Bodies that are not 'K' packets are matched as text: PING gives P408, PONG gives P409 and NO
    // gives P410. Any other text, such as PX, is printed as it stands.
    c.push_back({"alarm server ping",
                 Bytes{4}.Text("PING"),
                 Mode::Live,
                 {"ALSR OUT | P408 | 4 | #910091"}});
    c.push_back(
        {"alarm server pong", Bytes{5}.Text("PONG"), Mode::Live, {"ALSR IN | P409 | 5 | #800080"}});
    c.push_back({"alarm server refusal",
                 Bytes{5}.Text("NO"),
                 Mode::Live,
                 {"ALSR IN | P410 | 5 | #800080"}});
    c.push_back({"alarm server P only for pong",
                 Bytes{5}.Text("PX"),
                 Mode::Live,
                 {"ALSR IN | PX | 5 | #800080"}});
    // For type 6 the text is not turned into a phrase, and the trailing zero bytes are dropped
    // from the row.
    c.push_back({"tunnel text",
                 Bytes{6}.Text("PING").Zeros(3),
                 Mode::Live,
                 {"TUNEL OUT | PING | 6 | #F200F2"}});
    // Live without full log shows only the phrase and the six digits in brackets. The next two
    // cases show that a file or full log puts the whole record in hex ahead of the phrase.
    c.push_back({"keybus event",
                 Bytes{8, 0xA5, 0x0C, 0x11, 0x22, 0x33, 0x44, 0x21, 0x45, 0x66, 0x77, 0x88},
                 Mode::Live,
                 {"KEYBUS EVENT | P352 (032145) | 8 | #FF8040"}});
    c.push_back({"keybus event from a file shows the bytes",
                 Bytes{8, 0xA5, 0x0C, 0x11, 0x22, 0x33, 0x44, 0x21, 0x45, 0x66, 0x77, 0x88},
                 Mode::File,
                 {"KEYBUS EVENT | A50C112233442145667788 P352 (032145) | 8 | #FF8040"}});
    c.push_back({"keybus event with full log, no bit set",
                 Bytes{8, 0xA5, 0x00, 0, 0, 0, 0, 0x21, 0x45, 0, 0, 0},
                 Mode::LiveFull,
                 {"KEYBUS EVENT | A500000000002145000000 P352 (002145) | 8 | #FF8040"}});
    c.push_back({"keybus event 9",
                 Bytes{9, 0, 0, 0, 0, 0xFE, 0x5A, 0, 0, 0, 0, 0},
                 Mode::Live,
                 {"KEYBUS EVENT | P352 (01025A) | 9 | #FF8040"}});
    // The same 3-2-3 digit groups and R/E prefix as PSTN, with the sub-code at byte 1 and the
    // digits from byte 2. Types 10 and 11 keep their own type as the kind.
    c.push_back({"keybus cid",
                 Bytes{10, 7, 0x13, 0x00, 0x10, 0x05},
                 Mode::Live,
                 {"KEYBUS CID | R130 01 005 | 10 | #FF7040"}});
    c.push_back({"keybus cid 11",
                 Bytes{11, 1, 0x60, 0x21, 0x23, 0x45},
                 Mode::Live,
                 {"KEYBUS CID | E602 12 345 | 11 | #FF7040"}});
    // Partitions are numbered from bit 0 as partition 1, so 0x05 lists 1 and 3. Type 59 adds P377
    // and type 58 does not, whatever the mask. An empty mask drops the P22 list and leaves a
    // trailing space (next case).
    c.push_back({"keybus partitions",
                 Bytes{58, 0x05},
                 Mode::Live,
                 {"KEYBUS CMD | P376. P22: 1, 3 | 10 | #FF7040"}});
    c.push_back({"keybus partitions, none",
                 Bytes{59, 0},
                 Mode::Live,
                 {"KEYBUS CMD | P376. P377.  | 10 | #FF7040"}});
    // The eight mask bytes cover zones 1 to 64, bit 0 of the first byte being zone 1 and bit 7 of
    // the eighth being zone 64. Type 61 adds P379.
    c.push_back({"keybus zones",
                 Bytes{60, 0x01, 0, 0, 0, 0, 0, 0, 0x80},
                 Mode::Live,
                 {"KEYBUS CMD | P378. P19: 1, 64 | 10 | #FF7040"}});
    c.push_back({"keybus zones, none",
                 Bytes{61, 0, 0, 0, 0, 0, 0, 0, 0},
                 Mode::Live,
                 {"KEYBUS CMD | P378. P379.  | 10 | #FF7040"}});
    // ---- SMS
    c.push_back({"sms in number",
                 SmsDeliver(0x04, 0x00, 9),
                 Mode::Live,
                 {"SMS IN NR | 37060012345 | 12 | #0097DF"}});
    // Header records show only the number. The decoder keeps the rest of the header for the text
    // records after it, as SmsTextsFollowTheirHeader checks.
    c.push_back({"sms out number",
                 SmsSubmit(0x11, 0x00, 9),
                 Mode::Live,
                 {"SMS OUT NR | 37060012345 | 15 | #0087DF"}});
    // Type 68 reports kind 12, the same kind as the header of an incoming SMS.
    c.push_back({"sms command",
                 Bytes{68}.Text("STATUS").Padded(),
                 Mode::Live,
                 {"SMS CMD | STATUS | 12 | #20B7FF"}});
    // ---- GPRS packets
    c.push_back({"E2 sent",
                 Bytes{18, 0, 0, 0, 0}.Text("1234").Zeros(2).Text("3").Text("13A01a05").Zeros(1),
                 Mode::Live,
                 {"GPRS CH1 OUT E2 | R13001005 P346:1234 | 18 | #B74B00"}});
    // E2 layout: four zero bytes, the account at 5–8, two zeros, the qualifier character at 11,
    // eight event characters at 12–19, then one more byte. Qualifier 3 gives R and 1 gives E. The
    // first case also shows A and a printed as 0: "13A01a05" becomes 13001005.
    c.push_back({"E2 sent channel 2",
                 Bytes{26, 0, 0, 0, 0}.Text("9876").Zeros(2).Text("1").Text("60201023").Zeros(1),
                 Mode::Live,
                 {"GPRS CH2 OUT E2 | E60201023 P346:9876 | 26 | #B74B00"}});
    // Without the final byte the record is 20 bytes (1+4+4+2+1+8). That is one short of the 21 E2
    // needs, so the data field is empty.
    c.push_back({"E2 below 21 bytes",
                 Bytes{18, 0, 0, 0, 0}.Text("1234").Zeros(2).Text("3").Text("13001005"),
                 Mode::Live,
                 {"GPRS CH1 OUT E2 |  | 18 | #B74B00"}});
    // CSV layout: two zeros, the account at 3–6, three zeros, the qualifier at 10 and the event at
    // 11–18, for 19 bytes in all.
    c.push_back({"CSV sent",
                 Bytes{19, 0, 0}.Text("5678").Zeros(3).Text("1").Text("60201023"),
                 Mode::Live,
                 {"GPRS CH1 OUT CSV | E60201023 P346:5678 | 19 | #B74B00"}});
    c.push_back({"CSV restore channel 2",
                 Bytes{27, 0, 0}.Text("5678").Zeros(3).Text("3").Text("60201023"),
                 Mode::Live,
                 {"GPRS CH2 OUT CSV | R60201023 P346:5678 | 27 | #B74B00"}});
    // Types 20 and 28 give no row, and the types for received E2 or CSV give only P353.
    c.push_back({"FIB sent gives no row", Bytes{20}.Padded(), Mode::Live, {}});
    c.push_back({"FIB sent channel 2 gives no row", Bytes{28}.Padded(), Mode::Live, {}});
    c.push_back(
        {"E2 received", Bytes{22}.Padded(), Mode::Live, {"GPRS CH1 IN E2 | P353 | 22 | #B75B00"}});
    c.push_back({"CSV received",
                 Bytes{31}.Padded(),
                 Mode::Live,
                 {"GPRS CH2 IN CSV | P353 | 31 | #B75B00"}});
    // A 15-byte FIBRO record. The account 0x12 0x34 sits at bytes 4–5 and prints as 1234. The kind
    // is big-endian at 9–10 and the value is big-endian at 11–14.
    const auto fibro = [](int type, int k, std::uint32_t v) {
        return Bytes{type,
                     0,
                     0,
                     0,
                     0x12,
                     0x34,
                     0,
                     0,
                     0,
                     k >> 8,
                     k & 0xFF,
                     int(v >> 24),
                     int(v >> 16 & 0xFF),
                     int(v >> 8 & 0xFF),
                     int(v & 0xFF)};
    };
    // The value prints in hex with at least four digits: 0x2A gives 002A and 0x12345 gives 12345.
    // On received types, kinds 1 and 256 show the value and kind 2 does not.
    c.push_back({"FIBRO received, value shown",
                 fibro(24, 1, 0x2A),
                 Mode::Live,
                 {"GPRS CH1 IN FIBRO | P353 P346:1234 P349:002A | 24 | #B75B00"}});
    c.push_back({"FIBRO received, kind 256",
                 fibro(32, 256, 0x12345),
                 Mode::Live,
                 {"GPRS CH2 IN FIBRO | P353 P346:1234 P349:12345 | 32 | #B75B00"}});
    c.push_back({"FIBRO received, no value",
                 fibro(24, 2, 0x2A),
                 Mode::Live,
                 {"GPRS CH1 IN FIBRO | P353 P346:1234 | 24 | #B75B00"}});
    // Six bytes are too few for account or value, so only P353 remains.
    c.push_back({"FIBRO received below 15 bytes",
                 Bytes{24, 0, 0, 0, 0x12, 0x34},
                 Mode::Live,
                 {"GPRS CH1 IN FIBRO | P353 | 24 | #B75B00"}});
    // On sent types, kind 0 gives P347 and kind 2 gives P348 (and kind 2 keeps its value here).
    // Types 56 and 57 put P418 in front. An unknown kind prints as four hex digits alone.
    c.push_back({"FIBRO alarm",
                 fibro(51, 0, 0x2A),
                 Mode::Live,
                 {"GPRS CH1 OUT FIBRO | P347 P346:1234 P349:002A | 51 | #B74B00"}});
    c.push_back({"FIBRO test",
                 fibro(52, 2, 0x2A),
                 Mode::Live,
                 {"GPRS CH2 OUT FIBRO | P348 P346:1234 P349:002A | 52 | #B74B00"}});
    c.push_back({"FIBRO encrypted",
                 fibro(56, 0, 0x2A),
                 Mode::Live,
                 {"GPRS CH1 OUT FIBRO | P418 P347 P346:1234 P349:002A | 56 | #B74B00"}});
    c.push_back({"FIBRO unknown kind",
                 fibro(57, 5, 0x2A),
                 Mode::Live,
                 {"GPRS CH2 OUT FIBRO | P418 UNKNOWN: 0005 | 57 | #B74B00"}});
    // Kind 279 (0x117) reads a qualifier and eight event characters after 24 more zeros, at bytes
    // 39 onward. The next case stops exactly at 48 bytes (15+24+1+8) and falls back to "UNKNOWN:
    // 0117".
    c.push_back({"FIBRO event",
                 Bytes(fibro(51, 279, 0x2A)).Zeros(24).Text("3").Text("40102017").Padded(),
                 Mode::Live,
                 {"GPRS CH1 OUT FIBRO | R40102017 P346:1234 P349:002A | 51 | #B74B00"}});
    c.push_back({"FIBRO event needs more than 48 bytes",
                 Bytes(fibro(51, 279, 0x2A)).Zeros(24).Text("3").Text("40102017"),
                 Mode::Live,
                 {"GPRS CH1 OUT FIBRO | UNKNOWN: 0117 | 51 | #B74B00"}});
    // Inside the brackets, after the account, the first digit is the qualifier (3 gives R, 1 gives
    // E) and the rest is joined without spaces: "3401 02 017" becomes R40102017. The sequence 0042
    // becomes P349 and the account after # becomes P346.
    c.push_back({"SIA sent",
                 Bytes{21}.Text("\"SIA-DCS\"0042L0#1234[#1234|3401 02 017]").Padded(),
                 Mode::Live,
                 {"GPRS CH1 OUT SIA | R40102017 P346:1234 P349:0042 | 21 | #B74B00"}});
    c.push_back({"SIA sent new event",
                 Bytes{29}.Text("\"SIA-DCS\"0007L0#AB12[#AB12|1130 01 005]").Padded(),
                 Mode::Live,
                 {"GPRS CH2 OUT SIA | E13001005 P346:AB12 P349:0007 | 29 | #B74B00"}});
    // A leading * in the quoted word gives P418, and the bracket content is not read as an event.
    c.push_back({"SIA sent encrypted",
                 Bytes{21}.Text("\"*SIA-DCS\"0042L0#1234[0123456789ABCDEF]").Padded(),
                 Mode::Live,
                 {"GPRS CH1 OUT SIA | P418 P346:1234 P349:0042 | 21 | #B74B00"}});
    // ACK gives P353. NAK gives P419 and any other word gives P420, each followed by the quoted
    // word itself.
    c.push_back({"SIA received",
                 Bytes{25}.Text("\"ACK\"0042L0#1234[]").Padded(),
                 Mode::Live,
                 {"GPRS CH1 IN SIA | P353 P346:1234 P349:0042 | 25 | #B75B00"}});
    c.push_back({"SIA refused",
                 Bytes{33}.Text("\"NAK\"0000R0L0#1234[]").Padded(),
                 Mode::Live,
                 {"GPRS CH2 IN SIA | P419 \"NAK\" P346:1234 P349:0000 | 33 | #B75B00"}});
    c.push_back({"SIA not understood",
                 Bytes{25}.Text("\"DUH\"0000R0L0#1234[]").Padded(),
                 Mode::Live,
                 {"GPRS CH1 IN SIA | P420 \"DUH\" P346:1234 P349:0000 | 25 | #B75B00"}});
    // Cut to 48 bytes, a received SIA keeps only P353 and a sent SIA leaves the data field empty,
    // while the same texts padded with no length given show every field.
    c.push_back({"SIA received of 48 bytes",
                 Bytes{25}.Text("\"ACK\"0042L0#1234[]").Padded(48),
                 Mode::Live,
                 {"GPRS CH1 IN SIA | P353 | 25 | #B75B00"}});
    c.push_back({"SIA sent of 48 bytes",
                 Bytes{21}.Text("\"SIA-DCS\"0042L0#1234[#1234|3401 02 017]").Padded(48),
                 Mode::Live,
                 {"GPRS CH1 OUT SIA |  | 21 | #B74B00"}});
    // The data is the text between the first pair of quotes, then a colon, then what follows the
    // first comma. "ERROR" has neither, so both parts are empty.
    c.push_back({"GPRS init",
                 Bytes{49}.Text("X\"gprs.example\"1,2,3").Padded(),
                 Mode::Live,
                 {"GPRS CH1 INIT | P354:gprs.example:2,3 | 49 | #B74B00"}});
    c.push_back({"GPRS init channel 2 without quotes",
                 Bytes{50}.Text("ERROR").Padded(),
                 Mode::Live,
                 {"GPRS CH2 INIT | P354:: | 50 | #B74B00"}});
    // Byte 1 picks the channel, giving kind 49 or 50; 3 gives no row.
    c.push_back({"GPRS info 1", Bytes{53, 1}, Mode::Live, {"GPRS CH1 INFO | P355 | 49 | #B74B00"}});
    c.push_back({"GPRS info 2", Bytes{53, 2}, Mode::Live, {"GPRS CH2 INFO | P355 | 50 | #B74B00"}});
    c.push_back({"GPRS info 3 gives no row", Bytes{53, 3}, Mode::Live, {}});
    // ---- Calls, inputs and outputs
    c.push_back({"call answer",
                 Bytes{36}
                     .Text("+CLIP: \"+3706\x01"
                           "1234567\",145")
                     .Padded(),
                 Mode::Live,
                 {"CALL ANSWER | P391: +37061234567 | 36 | #008080"}});
    // In the call-answer case above, the literal is split so that \x01 does not take the digits
    // after it as hex. The decoder drops that byte and keeps only the number in quotes, not
    // ",145". A call out prints the record text as it stands.
    c.push_back({"call out",
                 Bytes{35}.Text("37061234567").Padded(),
                 Mode::Live,
                 {"CALL OUT | P392: 37061234567 | 35 | #007080"}});
    // Byte 2 counts inputs from zero, so it prints one higher: 0 gives 1 and 5 gives 6. Sub-codes
    // 1 and 3 give P393, 2 and 4 give P394, and 3 and 4 also append P395.
    c.push_back(
        {"input violated", Bytes{38, 1, 0}, Mode::Live, {"INPUT EVENT | P393 1 | 38 | #DF2000"}});
    c.push_back(
        {"input restored", Bytes{38, 2, 5}, Mode::Live, {"INPUT EVENT | P394 6 | 38 | #DF2000"}});
    c.push_back({"input violated 3",
                 Bytes{38, 3, 1},
                 Mode::Live,
                 {"INPUT EVENT | P393 2 P395 | 38 | #DF2000"}});
    c.push_back({"input restored 4",
                 Bytes{38, 4, 1},
                 Mode::Live,
                 {"INPUT EVENT | P394 2 P395 | 38 | #DF2000"}});
    c.push_back({"input sub-code 5 gives no row", Bytes{38, 5, 1}, Mode::Live, {}});
    // Outputs follow the same pattern as inputs: P396/P397 with P398 appended for sub-codes 3 and
    // 4, and the number shown one higher.
    c.push_back(
        {"output on", Bytes{39, 1, 3}, Mode::Live, {"OUTPUT EVENT | P396 4 | 39 | #DF2000"}});
    c.push_back(
        {"output off", Bytes{39, 2, 3}, Mode::Live, {"OUTPUT EVENT | P397 4 | 39 | #DF2000"}});
    c.push_back({"output on 3",
                 Bytes{39, 3, 0},
                 Mode::Live,
                 {"OUTPUT EVENT | P396 1 P398 | 39 | #DF2000"}});
    c.push_back({"output off 4",
                 Bytes{39, 4, 0},
                 Mode::Live,
                 {"OUTPUT EVENT | P397 1 P398 | 39 | #DF2000"}});
    // ---- Serial bus
    c.push_back({"serial action", Bytes{41}, Mode::Live, {"SERIAL ACTION | P405 | 41 | #97874F"}});
    // Types 42 and 44 both give only P352 and keep their own type as kind.
    c.push_back({"serial event", Bytes{42}, Mode::Live, {"SERIAL EVENT | P352 | 42 | #97874F"}});
    c.push_back({"serial event 44", Bytes{44}, Mode::Live, {"SERIAL EVENT | P352 | 44 | #97874F"}});
    // The same digit groups as the Keybus CID, read from bytes 2–5 with the sub-code at byte 1.
    c.push_back({"serial cid",
                 Bytes{43, 7, 0x13, 0x00, 0x10, 0x05},
                 Mode::Live,
                 {"SERIAL CID | R130 01 005 | 43 | #857845"}});
    c.push_back({"serial cid 45",
                 Bytes{45, 1, 0x40, 0x10, 0x00, 0x01},
                 Mode::Live,
                 {"SERIAL CID | E401 00 001 | 45 | #857845"}});
    // Bytes received or sent on the serial bus give a hex row only from a file. Live records give
    // none, even with full log.
    c.push_back({"serial receive live gives no row", Bytes{46, 0xAB, 0xCD}, Mode::Live, {}});
    c.push_back({"serial receive from a file",
                 Bytes{46, 0xAB, 0xCD},
                 Mode::File,
                 {"SERIAL RECEIVE | ABCD | 46 | #808080"}});
    c.push_back({"serial send live gives no row", Bytes{48, 0x01}, Mode::LiveFull, {}});
    c.push_back({"serial send from a file",
                 Bytes{48, 0x01, 0x02},
                 Mode::File,
                 {"SERIAL SEND | 0102 | 48 | #757575"}});
    // Type 62 adds P377 for sub-code 5 but not 6, and type 63 does the reverse. The mask is
    // numbered as for Keybus: 0x80 gives 8 and 0x10 gives 5.
    c.push_back({"serial partitions",
                 Bytes{62, 5, 0x03},
                 Mode::Live,
                 {"SERIAL CMD | P376. P377. P22: 1, 2 | 62 | #857845"}});
    c.push_back({"serial partitions, sub-code 6",
                 Bytes{62, 6, 0x80},
                 Mode::Live,
                 {"SERIAL CMD | P376. P22: 8 | 62 | #857845"}});
    c.push_back({"serial evo partitions",
                 Bytes{63, 6, 0},
                 Mode::Live,
                 {"SERIAL EVO CMD | P376. P377.  | 63 | #857845"}});
    c.push_back({"serial evo partitions, sub-code 5",
                 Bytes{63, 5, 0x10},
                 Mode::Live,
                 {"SERIAL EVO CMD | P376. P22: 5 | 63 | #857845"}});
    // Four mask bytes cover zones 1–32, and the fifth byte 0xFF plays no part in the list. For
    // type 65, 0x02 in the second byte gives 8 + 2 = zone 10.
    c.push_back({"serial evo 32 zones",
                 Bytes{64, 0x01, 0, 0, 0x80, 0xFF},
                 Mode::Live,
                 {"SERIAL EVO CMD | P378. P19: 1, 32 | 64 | #857845"}});
    c.push_back({"serial evo 32 zones 65",
                 Bytes{65, 0, 0x02, 0, 0},
                 Mode::Live,
                 {"SERIAL EVO CMD | P378. P19: 10 | 65 | #857845"}});
    // Twenty-four mask bytes cover zones 1–192, with bit 7 of the last byte being zone 192. Types
    // 66 and 67 both add P379.
    c.push_back({"serial evo 192 zones",
                 Bytes{66}.Zeros(23).Hex("80"),
                 Mode::Live,
                 {"SERIAL EVO CMD | P378. P379. P19: 192 | 66 | #857845"}});
    c.push_back({"serial evo 192 zones, none",
                 Bytes{67}.Zeros(24),
                 Mode::Live,
                 {"SERIAL EVO CMD | P378. P379.  | 67 | #857845"}});
    // ---- Register dumps and technical notes
    Bytes registers0{54, 0};
    // Byte i holds i for indices 2–53. That makes a 54-byte record whose thirteen 4-byte fields
    // print in byte order, seven in the first row and six in the second.
    for (int i = 2; i <= 53; ++i) registers0.b.push_back(static_cast<std::uint8_t>(i));
    // The dump needs full log or a file. Otherwise, even with the bytes present, no row is made.
    c.push_back({"registers live without full log give no row", registers0, Mode::Live, {}});
    const std::vector<std::string> registerRows{
        "REGISTERS 0 | KRD2CR:02030405 KRD2Settings:06070809 GlobalZPT2CR:0A0B0C0D "
        "GlobalZPT2SR:0E0F1011 MC55iFlags:12131415 MC55iCR:16171819 MC55iSR:1A1B1C1D  | 54 | "
        "#808080",
        "REGISTERS 0 | MC55iCR2:1E1F2021 MC55iSR2:22232425 TCPCR:26272829 TCPSR:2A2B2C2D "
        "TCPCurrentCR:2E2F3031 SMSSR:32333435  | 54 | #808080"};
    c.push_back({"registers 0 with full log", registers0, Mode::LiveFull, registerRows});
    c.push_back({"registers 0 from a file", registers0, Mode::File, registerRows});
    // The number takes bytes 2–12 and four zeros follow. The FF byte at 17 is not shown, and idx,
    // CR, trueCR, outCR and customCR take 1, 2, 2, 1 and 4 bytes from 18 on.
    c.push_back({"registers 1",
                 Bytes{54, 1}.Text("37060012345").Zeros(4).Hex("FF 07 1234 5678 9A DEADBEEF"),
                 Mode::File,
                 {"REGISTERS 1 | GNumber:37060012345 idx:07 CR:1234 trueCR:5678 outCR:9A "
                  "customCR:DEADBEEF  | 54 | #808080"}});
    // An empty list with a File mode still expects the DATA row, which the test appends.
    c.push_back({"registers 2 gives no row", Bytes{54, 2}.Padded(), Mode::File, {}});
    // The bytes \x01 and \xFF are left out of the text.
    c.push_back({"tech info",
                 Bytes{55}.Text("Module\x01 started\xFF").Padded(),
                 Mode::Live,
                 {"TECH INFO | P406: Module started | 55 | #FF1080"}});
    // ---- Types without a rule
    c.push_back({"unknown type live", Bytes{70, 1, 2}, Mode::Live, {}});
    // An unknown type read from a file gives only the DATA row.
    c.push_back({"unknown type from a file", Bytes{70, 1, 2}, Mode::File, {}});
    c.push_back({"type 0", Bytes{0}.Padded(), Mode::LiveFull, {}});
    return c;
}

// Keeps the row texts for comparison beside the whole result, so the deciphered bytes, raw line
// and dates can be checked as well.
struct Decoded {
    std::vector<std::string> rows;
    DecodedRecord record;
};

// Live modes pass test::Enciphered(plain), so the decoder has to decipher the bytes before the
// rows can match; file modes pass the plain bytes.
Decoded DecodeAs(EventLogDecoder& d, const tduomenys& plain, Mode mode) {
    const bool live = mode == Mode::Live || mode == Mode::LiveFull;
    const bool full = mode == Mode::LiveFull || mode == Mode::FileFull;
    Decoded out;
    out.record = d.Decode(live ? test::Enciphered(plain) : plain, live, full);
    out.rows = RowTexts(out.record.rows);
    return out;
}

// Each case gets a new decoder, so SMS headers or masking state from one case cannot change the
// next. File modes always end with a DATA row: the whole record in hex, kind 254, colour #C0C0C0.
TEST(EventLogDecoder, EveryRecordTypeGivesItsRows) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        EventLogDecoder d(NumberedPhrases(), test::FixedClock());
        Decoded got = DecodeAs(d, c.record, c.mode);
        EXPECT_EQ(got.record.record, c.record) << "deciphered record";
        std::vector<std::string> expected = c.rows;
        if (c.mode == Mode::File || c.mode == Mode::FileFull)
            expected.push_back("DATA | " + BytesToHex(c.record) + " | 254 | #C0C0C0");
        EXPECT_EQ(got.rows, expected);
        // Every row, the DATA row included, takes its date-time from the fixed clock when none is
        // given.
        for (const LogRow& r : got.record.rows) EXPECT_EQ(r.dateTime, test::kNowText);
    }
}

// Sub-codes of type 34: entry, phrase, row kind and colour of each, as the module's table
// lists them.
TEST(EventLogDecoder, InfoSubCodes) {
    struct Sub {
        int code;
        const char* entry;
        int phrase;
        int kind;
        const char* colour;
    };
    const std::vector<Sub> subs{
        {1, "TECH INFO", 356, 34, "#FF1080"},  {2, "TECH INFO", 360, 34, "#FF1080"},
        {3, "TECH INFO", 361, 34, "#FF1080"},  {4, "TECH INFO", 362, 34, "#FF1080"},
        {5, "TECH INFO", 363, 34, "#FF1080"},  {6, "TECH INFO", 364, 34, "#FF1080"},
        {7, "TECH INFO", 365, 34, "#FF1080"},  {8, "TECH INFO", 366, 34, "#FF1080"},
        {9, "CALL INFO", 367, 35, "#007080"},  {10, "CALL INFO", 368, 36, "#008080"},
        {11, "CALL INFO", 369, 35, "#007080"}, {12, "CALL INFO", 370, 35, "#007080"},
        {13, "CALL INFO", 371, 35, "#007080"}, {14, "SMS INFO", 372, 34, "#FF1080"},
        {15, "SMS INFO", 373, 34, "#FF1080"},  {16, "SMS CMD", 376, 12, "#20B7FF"},
        {17, "SMS CMD", 377, 12, "#20B7FF"},   {18, "SMS CMD", 378, 12, "#20B7FF"},
        {19, "SMS CMD", 379, 12, "#20B7FF"},   {20, "SMS CMD", 380, 12, "#20B7FF"},
        {21, "SMS CMD", 381, 12, "#20B7FF"},   {22, "SMS CMD", 382, 12, "#20B7FF"},
        {23, "SMS CMD", 383, 12, "#20B7FF"},   {24, "SMS CMD", 384, 12, "#20B7FF"},
        {25, "SMS CMD", 385, 12, "#20B7FF"},   {26, "SMS CMD", 386, 12, "#20B7FF"},
        {27, "SMS CMD", 387, 12, "#20B7FF"},   {28, "SMS CMD", 388, 12, "#20B7FF"},
        {29, "SMS CMD", 389, 12, "#20B7FF"},   {30, "SMS CMD", 390, 12, "#20B7FF"},
        {31, "SMS INFO", 374, 34, "#FF1080"},  {32, "SMS INFO", 375, 34, "#FF1080"},
        {33, "TECH INFO", 357, 34, "#FF1080"}, {36, "TECH INFO", 417, 34, "#FF1080"},
        {38, "CALL INFO", 417, 34, "#FF1080"}, {39, "CALL INFO", 374, 34, "#FF1080"},
        {40, "CALL INFO", 373, 34, "#FF1080"}, {41, "CALL INFO", 378, 36, "#008080"},
        {42, "CALL INFO", 379, 36, "#008080"}, {43, "CALL INFO", 376, 36, "#008080"},
        {44, "CALL INFO", 377, 36, "#008080"}, {45, "CALL INFO", 390, 36, "#008080"},
        {46, "CALL INFO", 380, 36, "#008080"}, {47, "SMS INFO", 467, 34, "#FF1080"},
    };
    for (const Sub& s : subs) {
        SCOPED_TRACE(s.code);
        EventLogDecoder d(NumberedPhrases(), test::FixedClock());
        // The 'X' in byte 2 plays no part for these sub-codes. The kind comes from the sub-code
        // (34, 35, 36 or 12), not from the record type.
        const auto rows = DecodeAs(d, Bytes{34, s.code, 'X'}, Mode::Live).rows;
        EXPECT_EQ(rows, std::vector<std::string>{std::string(s.entry) + " | P" +
                                                 std::to_string(s.phrase) + " | " +
                                                 std::to_string(s.kind) + " | " + s.colour});
    }
    // Sub-codes carrying a character in byte 2; 37 shows it only with details.
    const std::vector<std::pair<Case, int>> withCharacter{
        {{"34", Bytes{34, 34, 'A'}, Mode::Live, {"TECH INFO | P358: A | 34 | #FF1080"}}, 0},
        {{"35", Bytes{34, 35, 'B'}, Mode::Live, {"TECH INFO | P359: B | 34 | #FF1080"}}, 0},
        {{"37 live", Bytes{34, 37, 'C'}, Mode::Live, {"CALL INFO | P421 | 36 | #008080"}}, 0},
        {{"37 full log",
          Bytes{34, 37, 'C'},
          Mode::LiveFull,
          {"CALL INFO | P421: C | 36 | #008080"}},
         0},
        {{"37 file",
          Bytes{34, 37, 'C'},
          Mode::File,
          {"CALL INFO | P421: C | 36 | #008080", "DATA | 222543 | 254 | #C0C0C0"}},
         0},
        {{"0 gives no row", Bytes{34, 0}, Mode::Live, {}}, 0},
        {{"48 gives no row", Bytes{34, 48}, Mode::Live, {}}, 0},
    };
    // This loop does not append the DATA row, so the "37 file" case lists it itself: 222543 is the
    // bytes 34, 37, 'C' in hex.
    for (const auto& [c, unused] : withCharacter) {
        SCOPED_TRACE(c.name);
        EventLogDecoder d(NumberedPhrases(), test::FixedClock());
        EXPECT_EQ(DecodeAs(d, c.record, c.mode).rows, c.rows);
    }
}

TEST(EventLogDecoder, SerialInfoSubCodes) {
    // Sub-codes 8 and 10 report kind 34 in the TECH INFO colour rather than kind 40, with the
    // bracketed number from the decoder after the phrase.
    const std::vector<std::pair<int, std::string>> subs{
        {1, "SERIAL INFO | P399 | 40 | #97874F"},
        {2, "SERIAL EVO INFO | P399 | 40 | #97874F"},
        {3, "SERIAL INFO | P400 | 40 | #97874F"},
        {4, "SERIAL EVO INFO | P400 | 40 | #97874F"},
        {5, "SERIAL INFO | P401 | 40 | #97874F"},
        {6, "SERIAL INFO | P402 | 40 | #97874F"},
        {7, "SERIAL EVO INFO | P402 | 40 | #97874F"},
        {8, "SERIAL EVO INFO | P404 [3012] | 34 | #FF1080"},
        {9, "SERIAL INFO | P403 | 40 | #97874F"},
        {10, "SERIAL INFO | P404 [911] | 34 | #FF1080"},
    };
    for (const auto& [sub, row] : subs) {
        SCOPED_TRACE(sub);
        EventLogDecoder d(NumberedPhrases(), test::FixedClock());
        EXPECT_EQ(DecodeAs(d, Bytes{40, sub}, Mode::Live).rows, std::vector<std::string>{row});
    }
    // One decoder serves the remaining checks, since neither record leaves state that matters
    // here.
    EventLogDecoder d(NumberedPhrases(), test::FixedClock());
    // From a file only the DATA row remains: 2807 is the bytes 40, 7 in hex.
    EXPECT_EQ(DecodeAs(d, Bytes{40, 7}, Mode::File).rows,
              std::vector<std::string>{"DATA | 2807 | 254 | #C0C0C0"})
        << "sub-code 7 is shown for live records only";
    EXPECT_TRUE(DecodeAs(d, Bytes{40, 11}, Mode::Live).rows.empty());
}

// Phrases do not follow the order of the command numbers, for example 49 gives 436 while 42 gives
// 438. Unlisted numbers, 65535 among them, give empty text.
TEST(EventLogDecoder, AlarmServerCommandNames) {
    const std::vector<std::pair<unsigned, int>> names{
        {0, 422},  {2, 423},  {3, 424},   {16, 425},  {17, 426},  {18, 427},  {20, 428},
        {25, 429}, {32, 430}, {33, 431},  {34, 432},  {35, 433},  {36, 434},  {39, 435},
        {42, 438}, {44, 439}, {45, 440},  {49, 436},  {53, 441},  {57, 437},  {62, 442},
        {68, 443}, {73, 444}, {81, 445},  {84, 446},  {86, 447},  {87, 448},  {90, 449},
        {91, 450}, {97, 451}, {256, 452}, {257, 453}, {263, 459}, {270, 466},
    };
    const LogTexts t = NumberedPhrases();
    for (const auto& [m, phrase] : names)
        EXPECT_EQ(test::Utf8(AlarmServerCommandName(m, t)), "P" + std::to_string(phrase)) << m;
    for (unsigned m : {1u, 4u, 98u, 255u, 271u, 65535u})
        EXPECT_TRUE(AlarmServerCommandName(m, t).empty()) << m;
}

// ---- SMS: hand-built PDUs

// "Hello 123" in 7-bit septets.
constexpr const char* kHello123 = "C8 32 9B FD 06 C5 64 33";
// A concatenated-SMS user-data header: length 5, element 00 (8-bit reference) of 3 octets,
// reference 0x0A, part 1 of 2.
constexpr const char* kConcatHeader = "05 00 03 0A 02 01";

// The header is decoded first from a file, and then the text record without live or full. So two
// rows come back, the text row and the DATA row. The kind equals the text record's type, 37, 17 or
// 16.
TEST(EventLogDecoder, SmsTextsFollowTheirHeader) {
    struct Sms {
        const char* name;
        tduomenys header;
        tduomenys text;
        const char* entry;
        std::string data;
    };
    // For the 6-octet header, 48 bits round up to the 49-bit boundary of seven septets, so one
    // fill bit follows and the 15 septets leave 8 for "Part one". For 8-bit, 14 = 6 + 8 octets.
    // For UTF-16, 10 octets leave 4, that is two characters. A header-length octet 'a' (97) longer
    // than 3 octets leaves no text. Coding scheme 0xF4 and the reserved alphabet 0x0C both give
    // empty text.
    const std::vector<Sms> cases{
        {"7-bit", SmsDeliver(0x04, 0x00, 9), Bytes{37}.Hex(kHello123).Padded(), "SMS IN TEXT",
         "Hello 123"},
        {"7-bit, message class 1", SmsDeliver(0x04, 0x11, 9), Bytes{37}.Hex(kHello123).Padded(),
         "SMS IN TEXT", "Hello 123"},
        {"7-bit cut at the length", SmsDeliver(0x04, 0x00, 5), Bytes{37}.Hex(kHello123).Padded(),
         "SMS IN TEXT", "Hello"},
        {"7-bit, the classic example", SmsDeliver(0x04, 0x00, 10),
         Bytes{37}.Hex("E8 32 9B FD 46 97 D9 EC 37").Padded(), "SMS IN TEXT", "hellohello"},
        {"7-bit, septet 0 is @", SmsDeliver(0x04, 0x00, 11),
         Bytes{37}.Hex("CD 70 9A 0D 0A 03 C4 2E 36 1D").Padded(), "SMS IN TEXT", "Mail a@b.lt"},
        {"7-bit, concatenated: header of 6 octets, one fill bit", SmsDeliver(0x44, 0x00, 15),
         Bytes{37}.Hex(kConcatHeader).Hex("A0 61 39 1D F4 76 97 01").Padded(), "SMS IN TEXT",
         "Part one"},
        {"8-bit, concatenated", SmsDeliver(0x44, 0x04, 14),
         Bytes{37}.Hex(kConcatHeader).Text("Part one").Padded(), "SMS IN TEXT", "Part one"},
        {"8-bit ends by the length, not at a zero", SmsDeliver(0x04, 0x04, 5),
         Bytes{37}.Hex("61 00 62 63 64").Padded(), "SMS IN TEXT", std::string("a\0bcd", 5)},
        {"8-bit", SmsDeliver(0x04, 0x04, 7), Bytes{37}.Text("Hi 8bit").Padded(), "SMS IN TEXT",
         "Hi 8bit"},
        {"UTF-16", SmsDeliver(0x04, 0x08, 8), Bytes{37}.Hex("00 5A 01 05 00 20 00 31").Padded(),
         "SMS IN TEXT", "Z\xC4\x85 1"},
        {"UTF-16 with a concatenation header", SmsDeliver(0x44, 0x08, 10),
         Bytes{37}.Hex("05 00 03 2A 02 01 01 05 01 19").Padded(), "SMS IN TEXT",
         "\xC4\x85\xC4\x99"},
        {"a header longer than the data leaves no text", SmsDeliver(0x44, 0x04, 3),
         Bytes{37}.Text("abc").Padded(), "SMS IN TEXT", ""},
        {"coding group bit 7", SmsDeliver(0x04, 0xF4, 7), Bytes{37}.Text("Hi 8bit").Padded(),
         "SMS IN TEXT", ""},
        {"reserved alphabet", SmsDeliver(0x04, 0x0C, 7), Bytes{37}.Text("Hi 8bit").Padded(),
         "SMS IN TEXT", ""},
        {"outgoing text", SmsSubmit(0x11, 0x00, 9), Bytes{17}.Hex(kHello123).Padded(),
         "SMS OUT TEXT", "Hello 123"},
        {"outgoing forward", SmsSubmit(0x11, 0x08, 8),
         Bytes{16}.Hex("00 5A 01 05 00 20 00 31").Padded(), "SMS OUT FORWARD", "Z\xC4\x85 1"},
        {"outgoing forward, concatenated UTF-16", SmsSubmit(0x51, 0x08, 10),
         Bytes{16}.Hex(kConcatHeader).Hex("00 4F 00 4B").Padded(), "SMS OUT FORWARD", "OK"},
        {"outgoing, concatenated 8-bit", SmsSubmit(0x51, 0x04, 9),
         Bytes{17}.Hex(kConcatHeader).Text("Hey").Padded(), "SMS OUT TEXT", "Hey"},
    };
    for (const Sms& s : cases) {
        SCOPED_TRACE(s.name);
        EventLogDecoder d(NumberedPhrases(), test::FixedClock());
        DecodeAs(d, s.header, Mode::File);
        const auto rows = d.Decode(s.text, false, false).rows;
        // The header has to be decoded first on the same decoder; without it the text would be
        // read with a 7-bit length of 0, as Reset shows further down.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(test::Utf8(rows[0].entry), s.entry);
        EXPECT_EQ(test::Utf8(rows[0].data), s.data);
        EXPECT_EQ(rows[0].kind, s.text[0]);
    }
}

// Each text record carries 60 octets, so the hex is fed in 120-character slices. For 8-bit, length
// 64 leaves 64 − 60 = 4 of the second record's five octets, giving "1234". The UTF-16 header of 7
// octets plus 60 character octets makes 67.
TEST(EventLogDecoder, UserDataGoesOnInTheNextTextRecords) {
    // Longer user data than one record's body (60 octets) goes on in the text records after.
    // 7-bit: "Long text " ten times after a concatenation header, 107 septets in 94 octets.
    const std::string septets =
        "0500030A0201986FF719442FE3E920E6DB7D06D1CB783A88F9769F41F4329E0E62BEDD6710BD8CA78398"
        "6FF719442FE3E920E6DB7D06D1CB783A88F9769F41F4329E0E62BEDD6710BD8CA783986FF719442FE3E9"
        "20E6DB7D06D1CB783A08";
    // UTF-16: a header with a 16-bit reference (7 octets), then "0123456789" three times: the
    // 27th character has one octet in each record.
    const std::string wide =
        "060804000A02010030003100320033003400350036003700380039003000310032003300340035003600370038"
        "00390030003100320033003400350036003700380039";
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "Long text ";
    struct Split {
        const char* name;
        tduomenys header;
        std::string hex;  // the user data, 60 octets a record
        std::string text;
    };
    const std::vector<Split> cases{
        {"7-bit", SmsDeliver(0x44, 0x00, 107), septets, ten},
        {"8-bit, the length ends the second", SmsDeliver(0x04, 0x04, 64),
         std::string(120, '3') + "3132333435", std::string(60, '3') + "1234"},
        {"UTF-16", SmsDeliver(0x44, 0x08, 67), wide, "012345678901234567890123456789"},
    };
    for (const Split& c : cases) {
        SCOPED_TRACE(c.name);
        EventLogDecoder d(NumberedPhrases(), test::FixedClock());
        d.Decode(c.header, false, false);
        std::string text;
        // Only the first row's data is joined; the decoder keeps the position within the user data
        // from one record to the next.
        for (std::size_t at = 0; at < c.hex.size(); at += 120)
            text += test::Utf8(
                d.Decode(Bytes{37}.Hex(c.hex.substr(at, 120)).Padded(), false, false).rows[0].data);
        EXPECT_EQ(text, c.text);
        // The user data is used up, so a further text record shows nothing.
        EXPECT_EQ(test::Utf8(d.Decode(Bytes{37}.Text("more").Padded(), false, false).rows[0].data),
                  "")
            << "past the user-data length";
    }
}

// The SMS-DELIVER header sets the rules for type 37 and the SMS-SUBMIT header for type 17.
// Decoding the second does not replace the first, so each text is read with its own coding and
// length.
TEST(EventLogDecoder, EachDirectionKeepsItsOwnHeader) {
    EventLogDecoder d(NumberedPhrases(), test::FixedClock());
    d.Decode(SmsDeliver(0x04, 0x08, 8), false, false);  // incoming: UTF-16
    d.Decode(SmsSubmit(0x11, 0x00, 5), false, false);   // outgoing: 7-bit
    const tduomenys hello = Bytes{17}.Hex(kHello123).Padded();
    EXPECT_EQ(test::Utf8(d.Decode(hello, false, false).rows[0].data), "Hello");
    const tduomenys wide = Bytes{37}.Hex("00 5A 01 05 00 20 00 31").Padded();
    EXPECT_EQ(test::Utf8(d.Decode(wide, false, false).rows[0].data), "Z\xC4\x85 1");
    d.Reset();
    EXPECT_EQ(test::Utf8(d.Decode(wide, false, false).rows[0].data), "")
        << "after Reset the text decodes as 7-bit of length 0";
}

// Which record came last is decoder state, so the order of the calls matters here. The first text
// after a header or after another record shows its first four characters as *; a text right after
// a text does not. A record that gives no row, such as type 70, still counts as another record,
// while full log or a file leaves the text unmasked.
TEST(EventLogDecoder, FirstLiveSmsTextAfterAnotherRecordIsMasked) {
    EventLogDecoder d(NumberedPhrases(), test::FixedClock());
    // Short records, each holding 11 octets of the user data (44 octets in four records).
    const tduomenys text = Bytes{37}.Text("1234 STATUS").b;
    const auto data = [&d](const tduomenys& rec, bool live, bool full = false) {
        const auto rows = d.Decode(live ? test::Enciphered(rec) : rec, live, full).rows;
        return rows.empty() ? std::string("<none>") : test::Utf8(rows[0].data);
    };
    EXPECT_EQ(data(SmsDeliver(0x04, 0x04, 44), true), "37060012345");
    EXPECT_EQ(data(text, true), "**** STATUS");
    EXPECT_EQ(data(text, true), "1234 STATUS") << "right after an SMS IN TEXT";
    EXPECT_EQ(data(Bytes{38, 1, 0}, true), "P393 1");
    EXPECT_EQ(data(text, true), "**** STATUS") << "the second text after another record";
    EXPECT_EQ(data(Bytes{70}, true), "<none>") << "a record without a row is another record";
    EXPECT_EQ(data(text, true, true), "1234 STATUS") << "full log shows the access code";
    EXPECT_EQ(data(SmsDeliver(0x04, 0x04, 11), false), "37060012345");
    EXPECT_EQ(data(Bytes{38, 1, 0}, false), "P393 1");
    EXPECT_EQ(data(text, false), "1234 STATUS") << "records from a file are not masked";

    // Asked to, records from a file are masked too, even with full log; the DATA row keeps
    // only the type.
    EventLogDecoder sharing(NumberedPhrases(), test::FixedClock());
    // With masking asked for, the DATA row keeps the type byte's hex "25" and stars the other 11
    // bytes, 22 hex characters. The second text follows a text, so both rows show it in full;
    // length 22 covers the 11 octets of both records.
    sharing.MaskAccessCodes(true);
    sharing.Decode(SmsDeliver(0x04, 0x04, 22), false, true);
    auto rows = sharing.Decode(text, false, true).rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(test::Utf8(rows[0].data), "**** STATUS");
    EXPECT_EQ(test::Utf8(rows[1].data), "25" + std::string(22, '*'));
    rows = sharing.Decode(text, false, true).rows;
    EXPECT_EQ(test::Utf8(rows[0].data), "1234 STATUS") << "right after an SMS IN TEXT";
    EXPECT_EQ(test::Utf8(rows[1].data), "253132333420535441545553");

    // Length 3 with "abc" shows masking leaves a text of only three characters as it is.
    EventLogDecoder fresh(NumberedPhrases(), test::FixedClock());
    fresh.Decode(SmsDeliver(0x04, 0x04, 3), false, false);
    EXPECT_EQ(test::Utf8(fresh.Decode(test::Enciphered(Bytes{37}.Text("abc").Padded()), true, false)
                             .rows[0]
                             .data),
              "abc")
        << "texts of three characters stay";
}

// ---- The edges the module's documentation names

TEST(EventLogDecoder, DocumentedEdgeCases) {
    // One decoder serves every check here.
    EventLogDecoder d(NumberedPhrases(), test::FixedClock());
    EXPECT_EQ(DecodeAs(d, Bytes{3, 7, 0, 0, 0x13, 0x00, 0x10, 0x05}, Mode::Live).rows,
              std::vector<std::string>{"PSTN IN | R130 01 005 | 3 | #008000"});
    EXPECT_TRUE(DecodeAs(d, Bytes{53, 3}, Mode::Live).rows.empty());
    EXPECT_TRUE(DecodeAs(d, Bytes{20}.Padded(), Mode::Live).rows.empty());
    // Even with full log, a packet of type 5 carries no BI.
    EXPECT_EQ(DecodeAs(d, AlarmServerPacket(5, 0, ""), Mode::LiveFull).rows[0].find("BI:"),
              std::string::npos);
    EXPECT_TRUE(DecodeAs(d, Bytes{46, 1}, Mode::Live).rows.empty());
    // From a file, the same serial-receive record gives its hex row plus the DATA row.
    EXPECT_EQ(DecodeAs(d, Bytes{46, 1}, Mode::File).rows.size(), 2u);
}

// ---- Deciphering, raw line, date-time

TEST(EventLogDecoder, LiveRecordsAreDecipheredFromFortyEightBytes) {
    // The raw line holds the date-time, a tab, and the deciphered bytes in hex, and only live
    // decoding makes it.
    const tduomenys plain = Bytes{55}.Text("Deciphered text").Padded();
    const tduomenys sent = test::Enciphered(plain);
    ASSERT_NE(sent, plain);
    EventLogDecoder d(NumberedPhrases(), test::FixedClock());
    DecodedRecord live = d.Decode(sent, true, false);
    EXPECT_EQ(live.record, plain);
    ASSERT_TRUE(live.rawLine.has_value());
    EXPECT_EQ(*live.rawLine, std::string(test::kNowText) + "\t" + BytesToHex(plain));
    EXPECT_EQ(test::RowTexts(live.rows),
              std::vector<std::string>{"TECH INFO | P406: Deciphered text | 55 | #FF1080"});

    // 47 bytes are taken as they came.
    const tduomenys short47 = Bytes{55}.Text("Clear").Padded(47);
    // With live set, a 47-byte record comes back unchanged, so deciphering needs at least 48
    // bytes.
    EXPECT_EQ(d.Decode(short47, true, false).record, short47);
    // Records from a file are stored deciphered: never deciphered again, no raw line.
    DecodedRecord fromFile = d.Decode(plain, false, false);
    EXPECT_EQ(fromFile.record, plain);
    EXPECT_FALSE(fromFile.rawLine.has_value());

    // Another key gives other bytes.
    EventLogDecoder other(NumberedPhrases(), test::FixedClock());
    // Deciphering uses the key set on the decoder, so bytes enciphered under the default key no
    // longer come back as plain under another key.
    other.SetRecordKey("0000000000000000");
    EXPECT_NE(other.Decode(sent, true, false).record, plain);
}

TEST(EventLogDecoder, DateTimeIsTheGivenTextOrNow) {
    EventLogDecoder d(NumberedPhrases(), test::FixedClock());
    // A given date text goes into both the rows and the raw line; "29" is type 41 in hex.
    EXPECT_EQ(d.Decode(Bytes{41}, true, false, "12:00:01").rows[0].dateTime, "12:00:01");
    EXPECT_EQ(*d.Decode(Bytes{41}, true, false, "12:00:01").rawLine, "12:00:01\t29");
    // An empty text falls back to the clock, and in file mode the DATA row (rows[1]) is dated from
    // the clock too.
    EXPECT_EQ(d.Decode(Bytes{41}, true, false, "").rows[0].dateTime, test::kNowText);
    EXPECT_EQ(d.Decode(Bytes{41}, false, false).rows[1].dateTime, test::kNowText);

    // A clock that gives no time leaves the date-time empty; the decoder does not stop.
    LogClock broken;
    broken.now = [] { return std::optional<LocalDateTime>(); };
    EventLogDecoder noClock(NumberedPhrases(), broken);
    EXPECT_EQ(noClock.Decode(Bytes{41}, true, false).rows[0].dateTime, "");
}

TEST(EventLogDecoder, MissingPhrasesGiveEmptyTexts) {
    // Missing phrases become empty texts, while separators and numbers stay in place. That is why
    // the input row reads " 1 " and the serial row reads ". . : 1".
    EventLogDecoder d({}, test::FixedClock());
    const auto data = [&d](const tduomenys& r) {
        return test::RowTexts(d.Decode(r, true, false).rows);
    };
    EXPECT_EQ(data(Bytes{41}), std::vector<std::string>{"SERIAL ACTION |  | 41 | #97874F"});
    EXPECT_EQ(data(Bytes{38, 3, 0}), std::vector<std::string>{"INPUT EVENT |  1  | 38 | #DF2000"});
    EXPECT_EQ(data(Bytes{62, 5, 1}),
              std::vector<std::string>{"SERIAL CMD | . . : 1 | 62 | #857845"});
}

// Eight-bit record text goes through LogTexts::toWide and then test::Utf8. The override maps only
// 0xE0, so U+0105 arrives as UTF-8 C4 85. The literal is split so that "1" is not read as part of
// the \xE0 escape.
TEST(EventLogDecoder, EightBitTextsGoThroughTheLanguagesCodePage) {
    LogTexts t = NumberedPhrases();
    t.toWide = [](std::string_view s) {
        std::u16string out;
        for (unsigned char c : s) out.push_back(c == 0xE0 ? u'\u0105' : c);  // 0xE0 is "ą"
        return out;
    };
    EventLogDecoder d(t, test::FixedClock());
    EXPECT_EQ(test::Utf8(d.Decode(Bytes{35}.Text("\xE0"
                                                 "1"),
                                  true, false)
                             .rows[0]
                             .data),
              "P392: \xC4\x85"
              "1");
}

// Short and odd records: every type at every length up to a full record, live and from a
// file, never reads past the record (the sanitizer build checks) and gives rows of its type.
TEST(EventLogDecoder, RecordsOfEveryLengthAreSafe) {
    // One decoder handles every type, length, fill and mode, so state left by earlier records,
    // such as SMS headers, also feeds the later ones. Only the file path has its rows checked,
    // because live records of 48 bytes or more are deciphered into other bytes first.
    EventLogDecoder d(NumberedPhrases(), test::FixedClock());
    for (int type = 0; type < 256; ++type)
        for (std::size_t n = 1; n <= kEventLogRecordLength; ++n)
            for (std::uint8_t fill : {0x00, 0xFF, 0x22}) {
                tduomenys r(n, fill);
                r[0] = static_cast<std::uint8_t>(type);
                for (bool live : {false, true})
                    for (bool full : {false, true}) {
                        DecodedRecord out = d.Decode(r, live, full);
                        EXPECT_EQ(out.record.size(), n);
                        if (!live) {
                            ASSERT_FALSE(out.rows.empty());
                            // From a file the last row is always the raw-data row, whatever the
                            // type or length.
                            EXPECT_EQ(out.rows.back().kind, kRawDataKind);
                        }
                    }
            }
    // An empty input gives no rows, live or not, not even a DATA row.
    EXPECT_TRUE(d.Decode({}, true, true).rows.empty()) << "no bytes, no record";
    EXPECT_TRUE(d.Decode({}, false, false).rows.empty());
}

}  // namespace
}  // namespace krd5::logs
