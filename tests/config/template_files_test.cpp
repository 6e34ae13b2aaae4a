/*
 * Checks the link's two template file formats. A recorded template is a stream of length-prefixed
 * records, padded with zero bytes to whole 16-byte blocks and enciphered with AesEncryptBlocks
 * behind a 16-byte header. The tests build streams with SampleStream, encode them and check that
 * decoding gives the same records back. They also check that damaged, foreign-key or badly padded
 * files are refused with a specific error and no records. A configuration template is a list of
 * key=value lines passed through Rc4Transform with a phrase; the tests cover its round trip,
 * case-insensitive lookup and the boolean and integer text parsers.
 */
#include "config/template_files.h"

#include <gtest/gtest.h>

#include "link/ciphers.h"
#include "link/secrets.h"

namespace krd5 {
namespace {

// Every encode and decode in this file uses this key, except the foreign-key case, which encodes
// with another.
const std::string kKey = CipherSecrets{}.recordedTemplateKey;

// A recording as the link makes it: the information record, then [n-1][code|0x80][n bytes].
tduomenys SampleStream(std::size_t extraRecords) {
    // The stream begins with the 18-byte module-information record because decoding refuses any
    // recording that does not lead with it.
    tduomenys s = ModuleInfoRecordBytes();
    for (std::size_t i = 0; i < extraRecords; ++i) {
        // Length byte 3 means four data bytes follow the code, so each extra record is six bytes;
        // the last data byte is the loop index, which lets a test tell which record came out last.
        const tduomenys record{3, 0x94, 0x58, 0x20, 0xFF, static_cast<std::uint8_t>(i)};
        s.insert(s.end(), record.begin(), record.end());
    }
    return s;
}

TEST(RecordedTemplate, HeaderLayout) {
    // One extra record gives 24 bytes, which round up to two 16-byte blocks; the file is then 16
    // header bytes plus 32 payload bytes, and the pad count is 32 - 24 = 8.
    const tduomenys stream = SampleStream(1);  // 18 + 6 bytes: padded to 32
    const tduomenys file = EncodeRecordedTemplate(stream, kKey);
    ASSERT_EQ(file.size(), 16u + 32u);
    // Header layout as checked here: bytes 0-5 a text tag, byte 6 the value 1, bytes 7-10 a
    // big-endian checksum, bytes 11-14 the payload length, and byte 15 the pad count.
    EXPECT_EQ(BytesToText(file, 0, 6), "TORVEL");
    EXPECT_EQ(file[6], 1);
    EXPECT_EQ(GetU32BE(file, 11), 32u);
    EXPECT_EQ(file[15], 8);
    const tduomenys payload(file.begin() + 16, file.end());
    // The checksum is taken over the enciphered payload, not over the plain stream.
    EXPECT_EQ(GetU32BE(file, 7), Crc32OfBuffer(payload));
    tduomenys plain = stream;
    // Padding is zero bytes appended to the plain stream before it is enciphered.
    plain.resize(32, 0);
    EXPECT_EQ(AesDecryptBlocks(payload, kKey), plain);
}

TEST(RecordedTemplate, RoundTripKeepsEveryRecordAlsoWithoutPadding) {
    // 0 extras leaves only the 18-byte information record (pad 14); 40 extras give 18 + 240 = 258
    // bytes, which pad to 272 over several blocks.
    for (std::size_t extra : {0u, 1u, 5u, 40u}) {
        const tduomenys stream = SampleStream(extra);
        auto contents = DecodeRecordedTemplate(EncodeRecordedTemplate(stream, kKey), kKey);
        ASSERT_EQ(contents.error, RecordedTemplateError::None);
        // The pad count tells the decoder how many trailing zeros to drop, so padding never turns
        // into extra records.
        ASSERT_EQ(contents.records.size(), 1 + extra);
        EXPECT_EQ(contents.records.front().code, kModuleInfoCode);
        if (extra > 0) {
            // The last record out carries index extra - 1, which shows record order is kept.
            EXPECT_EQ(contents.records.back().code, 0x94);
            EXPECT_EQ(contents.records.back().data,
                      (tduomenys{0x58, 0x20, 0xFF, static_cast<std::uint8_t>(extra - 1)}));
        }
    }
    // 18 + 5 * 6 = 48 bytes: a multiple of 16, pad count 0, the last record still replays.
    const tduomenys exact = SampleStream(5);
    // Guards this case's premise that 48 bytes need no padding at all.
    ASSERT_EQ(exact.size() % 16, 0u);
    const tduomenys file = EncodeRecordedTemplate(exact, kKey);
    // With pad 0 nothing is cut before the record walk, so the sixth record, which ends on the
    // very last byte, still decodes.
    EXPECT_EQ(file[15], 0);
    EXPECT_EQ(DecodeRecordedTemplate(file, kKey).records.size(), 6u);
}

TEST(RecordedTemplate, DamagedFilesAreRefused) {
    const tduomenys good = EncodeRecordedTemplate(SampleStream(3), kKey);
    struct Case {
        const char* name;
        tduomenys file;
        RecordedTemplateError error;
    };
    tduomenys flipped = good;
    // Byte 20 lies inside the payload, after the 16 header bytes, so the stored checksum no longer
    // matches.
    flipped[20] ^= 0x01;
    // A whole block is dropped while the header still claims the old length, yet the expected
    // error is Corrupted rather than LengthMismatch.
    tduomenys truncated(good.begin(), good.end() - 16);
    tduomenys lengthChanged = good;
    // Only the length field changes, to 16, so the checksum still matches and the length check is
    // what refuses the file.
    PutU32BE(lengthChanged, 11, 16);
    // A fixed 200-byte pattern that is not a valid file; it is expected to fail as Corrupted.
    tduomenys random(200);
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const Case cases[] = {
        {"empty", {}, RecordedTemplateError::TooShort},
        {"header only", tduomenys(good.begin(), good.begin() + 16),
         RecordedTemplateError::TooShort},
        {"payload byte flipped", flipped, RecordedTemplateError::Corrupted},
        {"truncated", truncated, RecordedTemplateError::Corrupted},
        {"length field changed", lengthChanged, RecordedTemplateError::LengthMismatch},
        {"random bytes", random, RecordedTemplateError::Corrupted},
    };
    // Every refusal must also leave the record list empty, never partly filled.
    for (const auto& c : cases) {
        auto contents = DecodeRecordedTemplate(c.file, kKey);
        EXPECT_EQ(contents.error, c.error) << c.name;
        EXPECT_TRUE(contents.records.empty()) << c.name;
    }
}

// The checksum covers the enciphered bytes, so it cannot tell a file of another key: the
// module-information record that leads every recording does.
TEST(RecordedTemplate, FileOfAnotherKeyOrWithoutModuleInformationIsRefused) {
    // A different 16-character key gives a file whose checksum and length are both valid, so only
    // the missing information record after deciphering exposes it.
    const tduomenys otherKey = EncodeRecordedTemplate(SampleStream(3), "0123456789abcdef");
    EXPECT_EQ(DecodeRecordedTemplate(otherKey, kKey).error, RecordedTemplateError::NoModuleInfo);
    EXPECT_TRUE(DecodeRecordedTemplate(otherKey, kKey).records.empty());

    tduomenys noInfo = SampleStream(3);
    // Removing the first 18 bytes drops exactly the information record.
    noInfo.erase(noInfo.begin(), noInfo.begin() + 18);  // settings records only
    tduomenys wrongText = SampleStream(1);
    wrongText[2] = 'P';  // [15][FE] "P:..." is not the information record
    tduomenys wrongCode = SampleStream(1);
    // Byte 1 is the stored code byte, so this record no longer carries the information code.
    wrongCode[1] = 0xFD;
    // Length byte 200 claims 201 data bytes but the stream holds 16 bytes, so the walk cannot find
    // even one whole record.
    const tduomenys tooLong{200, 0xFE, 'L', ':', 'x', 'y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const tduomenys& stream : {noInfo, wrongText, wrongCode, tooLong})
        EXPECT_EQ(DecodeRecordedTemplate(EncodeRecordedTemplate(stream, kKey), kKey).error,
                  RecordedTemplateError::NoModuleInfo);
    // A lower-case key is still the information record.
    tduomenys lower = SampleStream(1);
    lower[2] = 'l';
    EXPECT_EQ(DecodeRecordedTemplate(EncodeRecordedTemplate(lower, kKey), kKey).error,
              RecordedTemplateError::None);
}

// The pad count (header byte 15) lies outside the checksum.
TEST(RecordedTemplate, PadCountOutsideTheChecksumIsChecked) {
    const tduomenys good = EncodeRecordedTemplate(SampleStream(1), kKey);  // 24 bytes, pad 8
    ASSERT_EQ(good[15], 8);
    // Every pad count from 0 to 255 is tried; only the true value 8 decodes, and every other value
    // gives BadPadding.
    for (int pad = 0; pad < 256; ++pad) {
        tduomenys file = good;
        file[15] = static_cast<std::uint8_t>(pad);
        const auto error = DecodeRecordedTemplate(file, kKey).error;
        EXPECT_EQ(error, pad == 8 ? RecordedTemplateError::None : RecordedTemplateError::BadPadding)
            << pad;
    }
    // A non-zero byte in the padding, the checksum made to match.
    tduomenys plain = SampleStream(1);
    plain.resize(32, 0);
    // One padding byte is made non-zero; the payload is enciphered again and the checksum
    // recomputed, so the padding content is the only fault left.
    plain[31] = 1;
    tduomenys file = good;
    const tduomenys payload = AesEncryptBlocks(plain, kKey);
    std::copy(payload.begin(), payload.end(), file.begin() + 16);
    PutU32BE(file, 7, Crc32OfBuffer(payload));
    EXPECT_EQ(DecodeRecordedTemplate(file, kKey).error, RecordedTemplateError::BadPadding);
    // A payload that is not whole blocks, its header made to match.
    tduomenys ragged = good;
    // The payload drops to 31 bytes, with length and checksum rewritten to match, so only the
    // whole-block rule can refuse it.
    ragged.pop_back();
    PutU32BE(ragged, 11, static_cast<std::uint32_t>(ragged.size() - 16));
    PutU32BE(ragged, 7, Crc32OfBuffer(tduomenys(ragged.begin() + 16, ragged.end())));
    EXPECT_EQ(DecodeRecordedTemplate(ragged, kKey).error, RecordedTemplateError::BadPadding);
}

TEST(RecordedTemplate, RecordWalkStopsAtARecordThatDoesNotFit) {
    // The first record has length byte 1 and so two data bytes; the second claims 10 data bytes
    // but only 2 remain, so the walk stops after the first.
    const tduomenys stream{1, 0x80, 0xAA, 0xBB, /* next claims 10 bytes */ 9, 0x81, 1, 2};
    auto records = SplitRecordStream(stream);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (TemplateRecord{0x80, {0xAA, 0xBB}}));
    // The report form is a 0 byte followed by the code and the data.
    EXPECT_EQ(RecordAsReport(records[0]), (tduomenys{0, 0x80, 0xAA, 0xBB}));
    EXPECT_TRUE(SplitRecordStream({}).empty());
    // The pad count keeps trailing zero bytes from being read as records.
    EXPECT_EQ(SplitRecordStream({1, 0x80, 0xAA, 0xBB, 0, 0, 0}, 3).size(), 1u);
    EXPECT_EQ(SplitRecordStream({1, 0x80, 0xAA, 0xBB, 0, 0, 0}, 0).size(), 2u);
}

TEST(RecordedTemplate, ModuleInformationRecord) {
    // 18 bytes: 1 length byte plus 1 code byte plus 15 + 1 = 16 data bytes.
    EXPECT_EQ(ModuleInfoRecordBytes().size(), 18u);
    EXPECT_EQ(ModuleInfoRecordBytes()[0], 15);
    const auto records = SplitRecordStream(ModuleInfoRecordBytes());
    ASSERT_EQ(records.size(), 1u);
    auto info = ParseModuleInfoRecord(records[0]);
    EXPECT_TRUE(info.found);
    EXPECT_EQ(info.moduleType, "KRD5");
    EXPECT_EQ(info.firmwareVersion, 999);

    // The record text is tab-separated key:value fields; the n: field gives the type before the
    // space and the version after v. with the dot removed, so 40.12 becomes 4012.
    const std::string text = "P:1\tn:krd4m v.40.12";
    info = ParseModuleInfoRecord({kModuleInfoCode, tduomenys(text.begin(), text.end())});
    EXPECT_EQ(info.moduleType, "krd4m");
    EXPECT_EQ(info.firmwareVersion, 4012);
    // Without an n: field nothing is found, and with a code other than kModuleInfoCode nothing is
    // found even when the text would match.
    EXPECT_FALSE(ParseModuleInfoRecord({kModuleInfoCode, TextToBytes("X:1\tP:2")}).found);
    EXPECT_FALSE(ParseModuleInfoRecord({0x94, TextToBytes("L:KRD5 v1")}).found);
}

TEST(ConfigurationTemplate, KeyListRoundTripAndLookupRules) {
    // The list keeps insertion order and duplicates, so APN and apn are both stored, and equality
    // after the round trip needs both.
    TemplateKeyList keys;
    keys.add("Language", "English");
    keys.add("APN", "internet=fast");
    keys.add("apn", "second");
    keys.add("CID0", "1\t130\t0\t1\t0\t");
    auto file = EncodeConfigurationTemplate(keys, "PLN7Wardrobe");
    ASSERT_TRUE(file.has_value());
    auto plain = Rc4Transform(*file, "PLN7Wardrobe");
    // After Rc4Transform with the same phrase, the plain text starts with the first entry as
    // key=value plus CRLF: 16 characters plus 2.
    EXPECT_EQ(BytesToText(*plain, 0, 18), "Language=English\r\n");

    auto back = DecodeConfigurationTemplate(*file, "PLN7Wardrobe");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, keys);
    EXPECT_EQ(back->value("LANGUAGE"), "English");
    EXPECT_EQ(back->value("Apn"), "internet=fast");  // first wins, "=" inside a value kept
    EXPECT_EQ(back->value("Missing"), "");
    EXPECT_FALSE(back->has("Missing"));
    EXPECT_EQ(back->value("cid0"), "1\t130\t0\t1\t0\t");

    // A wrong phrase is not detected; decoding succeeds but yields noise, so lookups come back
    // empty.
    auto noise = DecodeConfigurationTemplate(*file, "another phrase");
    ASSERT_TRUE(noise.has_value());
    EXPECT_EQ(noise->value("Language"), "");
}

TEST(ConfigurationTemplate, LinesWithoutSeparatorAndLfOnly) {
    // Line ends of LF alone are accepted; four lines give three entries, and an empty value after
    // = still counts as present.
    auto file = Rc4Transform(TextToBytes("junk line\nKey=1\nOther=\r\n=empty key\n"), "p");
    auto keys = DecodeConfigurationTemplate(*file, "p");
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(keys->entries().size(), 3u);
    EXPECT_EQ(keys->value("key"), "1");
    EXPECT_TRUE(keys->has("Other"));
    EXPECT_EQ(keys->value("Other"), "");
}

TEST(ConfigurationTemplate, BooleansAndIntegers) {
    EXPECT_EQ(FormatTemplateBool(true), "-1");
    EXPECT_EQ(FormatTemplateBool(false), "0");
    struct BoolCase {
        const char* text;
        bool value;
    };
    // Any non-zero integer, or true in any letter case, reads as true; an empty string or any
    // other word reads as false.
    for (auto c : {BoolCase{"-1", true},
                   {"1", true},
                   {"7", true},
                   {"0", false},
                   {"TRUE", true},
                   {"true", true},
                   {"False", false},
                   {"", false},
                   {"yes", false}})
        EXPECT_EQ(ParseTemplateBool(c.text), c.value) << c.text;

    struct IntCase {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // Leading whitespace and a sign are accepted, but trailing space or text is not; 4294967295
    // parses, while 4294967296 and -2147483649 fall outside and give nullopt.
    for (auto c : {IntCase{"0", 0},
                   {"123", 123},
                   {"-5", -5},
                   {"+5", 5},
                   {" 42", 42},
                   {"4294967295", 4294967295},
                   {"4294967296", std::nullopt},
                   {"-2147483649", std::nullopt},
                   {"", std::nullopt},
                   {"12a", std::nullopt},
                   {"1 ", std::nullopt},
                   {"-", std::nullopt},
                   {"99999999999", std::nullopt}})
        EXPECT_EQ(ParseTemplateInt(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace krd5
