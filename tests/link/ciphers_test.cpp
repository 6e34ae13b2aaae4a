/*
 * Checks the cipher helpers against known digests and keystreams and against each other. It covers
 * SHA-1, RC4 with a raw key or with a pass phrase whose SHA-1 digest becomes the key, RC4 applied
 * in pieces, encrypted CR LF text files, AES applied block by block, CRC-32, and the secret set
 * that supplies default keys and phrases. Most tests check a round trip: encipher, decipher with
 * the same key or phrase, and compare with the input. The encrypted-file test removes its temp
 * folder before and after. The Secrets test changes process-wide settings and the environment, and
 * restores both before it ends.
 */
#include "link/ciphers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "link/files.h"
#include "link/secrets.h"

namespace krd5 {
namespace {

TEST(Sha1, EmptyInputAndKnownText) {
    // Even empty input gives the full 20-byte digest, which BytesToHex prints as 40 upper-case hex
    // digits.
    EXPECT_EQ(BytesToHex(Sha1("")), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    EXPECT_EQ(BytesToHex(Sha1("abc")), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

TEST(Rc4, PublicKeystreamVectors) {
    // Each case gives a key in hex, an offset into the keystream, and the 16 keystream bytes
    // expected at that offset.
    struct Case {
        const char* key;
        std::size_t offset;
        const char* keystream;
    };
    // Keystream bytes of RFC 6229 (40-bit and 128-bit keys), seen by enciphering zero bytes.
    const Case cases[] = {
        {"0102030405", 0, "B2396305F03DC027CCC3524A0A1118A8"},
        {"0102030405", 16, "6982944F18FC82D589C403A47A0D0919"},
        {"0102030405060708090A0B0C0D0E0F10", 0, "9AC7CC9A609D1EF7B2932899CDE41B97"},
    };
    for (const auto& c : cases) {
        // Enciphering offset + 16 zero bytes yields the keystream itself, since XOR with 0 keeps
        // each key byte. For example, offset 16 makes a 32-byte buffer and the check reads bytes
        // 16 to 31.
        auto out = Rc4WithKey(tduomenys(c.offset + 16, 0), HexToBytes(c.key));
        ASSERT_TRUE(out.has_value()) << "RC4 is not available";
        EXPECT_EQ(BytesToHex(*out, c.offset, 16), c.keystream) << c.key << " @" << c.offset;
    }
    // An empty key gives no value instead of an output, so callers must check has_value even for
    // one byte of data.
    EXPECT_FALSE(Rc4WithKey(tduomenys{1}, tduomenys{}).has_value());
}

TEST(Rc4, PassPhraseKeyIsTheSha1Digest) {
    const tduomenys plain = TextToBytes("Line one\r\nLine two\r\n");
    // A phrase must act exactly like its SHA-1 digest used as a raw key. The empty phrase makes
    // that key the digest checked in the first test.
    auto viaPhrase = Rc4Transform(plain, "");
    auto viaDigest = Rc4WithKey(plain, Sha1(""));
    ASSERT_TRUE(viaPhrase && viaDigest);
    EXPECT_EQ(*viaPhrase, *viaDigest);
    EXPECT_NE(*viaPhrase, plain);
    // RC4 undoes itself, so the same phrase restores the plain bytes while a different phrase must
    // not.
    EXPECT_EQ(Rc4Transform(*viaPhrase, ""), plain);
    EXPECT_NE(Rc4Transform(*viaPhrase, "other"), plain);
    // Empty input still gives a value, an empty buffer, rather than a missing one.
    EXPECT_EQ(Rc4Transform({}, "x"), tduomenys{});
}

TEST(Rc4, AKeystreamGoesOnAcrossPieces) {
    // Each byte is i * 13 truncated to 8 bits, so the 3000 bytes are not all alike.
    tduomenys data(3000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13);
    const auto whole = Rc4Transform(data, "Hv3nQx7Lm");
    ASSERT_TRUE(whole);
    Rc4Stream stream("Hv3nQx7Lm");
    ASSERT_TRUE(stream.Ok());
    tduomenys pieces = data;
    std::size_t at = 0;
    // The piece sizes include 0 and lengths that are not multiples of 16, so Rc4Stream must carry
    // its keystream position from one Apply to the next; 0+1+15+16+1000+1968 covers the buffer
    // exactly.
    for (const std::size_t n : {0u, 1u, 15u, 16u, 1000u, 1968u}) {  // 3000 in all
        // Apply works in place on the given pointer and count, so pieces ends up holding the
        // cipher.
        ASSERT_TRUE(stream.Apply(pieces.data() + at, n));
        at += n;
    }
    EXPECT_EQ(pieces, *whole);
}

TEST(Rc4, StreamsRoundTripFromTheStart) {
    std::string original(100000, '\0');
    for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<char>(i * 7);
    std::istringstream source(original);
    // Although 500 bytes are skipped here, the cipher must still be as long as the whole source,
    // so the encryptor reads from the start and not from the current position.
    source.ignore(500);  // the whole source is used, from its start
    std::stringstream cipher;
    // Both directions use whatever Secrets().templatePassPhrase holds at the time of the call.
    ASSERT_TRUE(Rc4EncryptStream(source, cipher, Secrets().templatePassPhrase));
    EXPECT_EQ(cipher.str().size(), original.size());
    std::ostringstream back;
    ASSERT_TRUE(Rc4DecryptStream(cipher, back, Secrets().templatePassPhrase));
    EXPECT_EQ(back.str(), original);
}

TEST(EncryptedTextFile, RoundTripWithCrLfLines) {
    // The parent folder is removed first, so SaveEncryptedTextFile must create both missing folder
    // levels itself.
    const auto dir = std::filesystem::temp_directory_path() / "krd5_cipher_test" / "nested";
    std::filesystem::remove_all(dir.parent_path());
    const auto file = dir / "log.gsl";
    const std::vector<std::string> lines{"first", "", "third\twith tab", "\xe0\xe8 8-bit"};
    ASSERT_TRUE(SaveEncryptedTextFile(file, "Hv3nQx7Lm", lines));  // creates the folder

    auto raw = LoadFileBytes(file);
    ASSERT_TRUE(raw.has_value());
    // Each line is stored followed by CR LF, with no header: 5+2 for "first", 2 for the empty
    // line, 14+2 for the tab line, 8+2 for the 8-bit line, 35 bytes in all.
    EXPECT_EQ(raw->size(), 5 + 2 + 0 + 2 + 14 + 2 + 8 + 2u);
    // The file is plain RC4 under the phrase, so deciphering the raw bytes directly shows the
    // first line and its CR LF.
    auto plain = Rc4Transform(*raw, "Hv3nQx7Lm");
    EXPECT_EQ(BytesToText(*plain, 0, 7), "first\r\n");

    // The preset entry shows that a successful load replaces the vector's contents instead of
    // appending to them.
    std::vector<std::string> loaded{"kept?"};
    ASSERT_TRUE(LoadEncryptedTextFile(file, "Hv3nQx7Lm", loaded));
    EXPECT_EQ(loaded, lines);

    std::vector<std::string> untouched{"keep me"};
    // A failed load returns false and leaves the output vector exactly as it was.
    EXPECT_FALSE(LoadEncryptedTextFile(dir / "missing.gsl", "Hv3nQx7Lm", untouched));
    EXPECT_EQ(untouched, std::vector<std::string>{"keep me"});
    std::filesystem::remove_all(dir.parent_path());
}

TEST(EncryptedTextFile, LineSplittingAcceptsLfAndCrLf) {
    // Either LF or CR LF ends a line, and the last line needs no terminator.
    EXPECT_EQ(SplitTextLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
    // A final terminator adds no empty line at the end, but an empty line between two terminators
    // is kept.
    EXPECT_EQ(SplitTextLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    // A lone CR is ordinary text, not a line end.
    EXPECT_EQ(SplitTextLines("a\rb"), (std::vector<std::string>{"a\rb"}));
    EXPECT_TRUE(SplitTextLines("").empty());
}

TEST(Aes, Fips197Example) {
    // The key is passed as a std::string holding 16 raw bytes built from hex, not as hex text.
    const std::string key = BytesToText(HexToBytes("000102030405060708090A0B0C0D0E0F"), 0, 16);
    const tduomenys plain = HexToBytes("00112233445566778899AABBCCDDEEFF");
    // One 16-byte block under a 128-bit key must give the known AES-128 cipher block, and
    // decryption must return the plain block.
    const tduomenys cipher = AesEncryptBlocks(plain, key);
    EXPECT_EQ(BytesToHex(cipher), "69C4E0D86A7B0430D8CDB78070B4C55A");
    EXPECT_EQ(AesDecryptBlocks(cipher, key), plain);
}

TEST(Aes, BlocksAreIndependentAndShortInputIsPadded) {
    const std::string key = Secrets().recordedTemplateKey;
    tduomenys two(32, 0x42);
    // 32 bytes of 0x42 form two equal blocks, so equal cipher halves show that each block is
    // enciphered on its own.
    tduomenys c = AesEncryptBlocks(two, key);
    ASSERT_EQ(c.size(), 32u);
    EXPECT_EQ(BytesToHex(c, 0, 16), BytesToHex(c, 16, 16));  // ECB: equal blocks, equal cipher

    // Whole-block input keeps its length through decryption (48 bytes, three blocks), and empty
    // input gives empty output.
    EXPECT_EQ(AesDecryptBlocks(tduomenys(48, 1), key).size(), 48u);
    EXPECT_TRUE(AesDecryptBlocks({}, key).empty());

    // A 3-byte input is zero-padded to one 16-byte block before enciphering, so decryption returns
    // the 16 padded bytes and not the 3 that were given.
    const tduomenys shortInput{1, 2, 3};
    tduomenys padded(16, 0);
    padded[0] = 1, padded[1] = 2, padded[2] = 3;
    EXPECT_EQ(AesEncryptBlocks(shortInput, key), AesEncryptBlocks(padded, key));
    EXPECT_EQ(AesDecryptBlocks(AesEncryptBlocks(shortInput, key), key), padded);
}

TEST(Crc32, KnownValues) {
    // This is the usual CRC-32 check value for "123456789", and an empty buffer gives 0.
    EXPECT_EQ(Crc32OfBuffer(TextToBytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(Crc32OfBuffer({}), 0u);
    // The 100000-byte buffer crosses several 16 KiB pieces, and its result differs from the first
    // half's, so bytes past the first pieces count too.
    tduomenys large(100000, 0xA5);  // crosses the 16 KiB pieces
    tduomenys firstHalf(large.begin(), large.begin() + 50000);
    EXPECT_NE(Crc32OfBuffer(large), Crc32OfBuffer(firstHalf));
}

TEST(Secrets, DefaultsAndOverrides) {
    // A default-constructed CipherSecrets holds two 16-character keys and two fixed phrases.
    const CipherSecrets defaults;
    EXPECT_EQ(defaults.logRecordKey.size(), 16u);
    EXPECT_EQ(defaults.recordedTemplateKey.size(), 16u);
    EXPECT_EQ(defaults.templatePassPhrase, "PLN7Wardrobe");
    EXPECT_EQ(defaults.logPassPhrase, "Hv3nQx7Lm");

    // Overwrite flag 1 replaces any value already set. Only the template phrase changes here, the
    // log phrase keeps its default, and the variable is unset afterwards so that later tests see
    // the defaults.
    setenv("KRD5_TEMPLATE_PASS_PHRASE", "OtherPhrase", 1);
    EXPECT_EQ(SecretsFromEnvironment().templatePassPhrase, "OtherPhrase");
    EXPECT_EQ(SecretsFromEnvironment().logPassPhrase, defaults.logPassPhrase);
    unsetenv("KRD5_TEMPLATE_PASS_PHRASE");

    // SetSecrets changes what Secrets() returns for the whole process, so the current set is saved
    // first and put back at the end.
    const CipherSecrets saved = Secrets();
    CipherSecrets changed = saved;
    changed.logRecordKey = "0123456789ABCDEF";
    SetSecrets(changed);
    EXPECT_EQ(Secrets().logRecordKey, "0123456789ABCDEF");
    SetSecrets(saved);
}

}  // namespace
}  // namespace krd5
