/*
 * Wraps OpenSSL and zlib for the link's ciphers and checksums. RC4 comes from a private library
 * context holding the legacy and default providers, built on first use and shared by the one-shot
 * Rc4WithKey and the continuing Rc4Stream. The pass-phrase forms key RC4 with the phrase's SHA-1
 * digest. The text-file pair joins lines with CR LF, enciphers and saves, or loads, deciphers and
 * splits.
 */
#include "link/ciphers.h"

#include "link/files.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <zlib.h>

#include <iterator>
#include <memory>
#include <sstream>

namespace krd5 {

namespace {

// OpenSSL 3 keeps RC4 only in its legacy provider. We load it into a library context of our
// own, so the rest of the process keeps the default provider set untouched.
class Rc4Provider {
  public:
    // Each step needs the one before. If any step fails, cipher_ stays null, and every caller then
    // gets a null cipher.
    Rc4Provider() {
        ctx_ = OSSL_LIB_CTX_new();
        if (ctx_ == nullptr) return;
        legacy_ = OSSL_PROVIDER_load(ctx_, "legacy");
        default_ = OSSL_PROVIDER_load(ctx_, "default");
        if (legacy_ != nullptr && default_ != nullptr)
            cipher_ = EVP_CIPHER_fetch(ctx_, "RC4", nullptr);
    }
    // Releases in reverse order of setup: the cipher before its providers, and the providers
    // before their context.
    ~Rc4Provider() {
        EVP_CIPHER_free(cipher_);
        if (legacy_ != nullptr) OSSL_PROVIDER_unload(legacy_);
        if (default_ != nullptr) OSSL_PROVIDER_unload(default_);
        OSSL_LIB_CTX_free(ctx_);
    }
    Rc4Provider(const Rc4Provider&) = delete;
    Rc4Provider& operator=(const Rc4Provider&) = delete;
    const EVP_CIPHER* cipher() const { return cipher_; }

  private:
    OSSL_LIB_CTX* ctx_ = nullptr;
    OSSL_PROVIDER* legacy_ = nullptr;
    OSSL_PROVIDER* default_ = nullptr;
    EVP_CIPHER* cipher_ = nullptr;
};

const EVP_CIPHER* Rc4Cipher() {
    // A function-local static, built on the first call and never retried. A setup failure
    // therefore makes every RC4 call in the process fail.
    static Rc4Provider provider;
    return provider.cipher();
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

constexpr std::size_t kAesBlock = 16;

// The key is the first 16 bytes of the key text, zero-filled: "abc" gives a, b, c and 13 zero
// bytes. The block count rounds up, so 17 bytes give (17 + 15) / 16 = 2 blocks and 32 output
// bytes.
tduomenys AesBlocks(const tduomenys& data, std::string_view keyText, bool encrypt) {
    unsigned char key[kAesBlock] = {};
    for (std::size_t i = 0; i < kAesBlock && i < keyText.size(); ++i)
        key[i] = static_cast<unsigned char>(keyText[i]);
    std::size_t blocks = (data.size() + kAesBlock - 1) / kAesBlock;
    tduomenys input = data;
    input.resize(blocks * kAesBlock, 0);  // a short last block is zero-padded
    tduomenys output(input.size(), 0);
    if (blocks == 0) return output;

    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int outLen = 0;
    // With padding off, one update turns the block-aligned input into output of the same length,
    // and no final call is needed. Any failure gives a zero-filled buffer of the padded size.
    if (!ctx ||
        EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) !=
            1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), output.data(), &outLen, input.data(),
                         static_cast<int>(input.size())) != 1)
        return tduomenys(input.size(), 0);
    return output;
}

}  // namespace

tduomenys Sha1(std::string_view data) {
    tduomenys digest(20, 0);
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &len, EVP_sha1(), nullptr);
    return digest;
}

std::optional<tduomenys> Rc4Transform(const tduomenys& data, std::string_view passPhrase) {
    return Rc4WithKey(data, Sha1(passPhrase));
}

std::optional<tduomenys> Rc4WithKey(const tduomenys& data, const tduomenys& key) {
    const EVP_CIPHER* rc4 = Rc4Cipher();
    if (rc4 == nullptr || key.empty() || key.size() > 256) return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // The setup runs in three steps: the cipher, then the key length, then the key. RC4's default
    // key length is 16 bytes, so the length is set to the key's size before the key goes in.
    if (!ctx || EVP_CipherInit_ex2(ctx.get(), rc4, nullptr, nullptr, 1, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) != 1 ||
        EVP_CipherInit_ex2(ctx.get(), nullptr, key.data(), nullptr, 1, nullptr) != 1)
        return std::nullopt;
    tduomenys out(data.size(), 0);
    // EVP_CipherUpdate takes an int length: feed large buffers in pieces.
    constexpr std::size_t kPiece = 1 << 20;
    // One context carries the keystream across pieces, so 2.5 MiB goes in as 1, 1 and 0.5 MiB and
    // gives the result of a single call. RC4 must give out exactly as many bytes as it takes in.
    for (std::size_t pos = 0; pos < data.size(); pos += kPiece) {
        int len = static_cast<int>(std::min(kPiece, data.size() - pos));
        int outLen = 0;
        if (EVP_CipherUpdate(ctx.get(), out.data() + pos, &outLen, data.data() + pos, len) != 1 ||
            outLen != len)
            return std::nullopt;
    }
    return out;
}

// On any failure ctx_ stays null, so Ok() is false and Apply refuses. A context that was created
// but failed setup is freed first.
Rc4Stream::Rc4Stream(std::string_view passPhrase) {
    const EVP_CIPHER* rc4 = Rc4Cipher();
    const tduomenys key = Sha1(passPhrase);
    if (rc4 == nullptr) return;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx == nullptr) return;
    if (EVP_CipherInit_ex2(ctx, rc4, nullptr, nullptr, 1, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) != 1 ||
        EVP_CipherInit_ex2(ctx, nullptr, key.data(), nullptr, 1, nullptr) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        return;
    }
    ctx_ = ctx;
}

Rc4Stream::~Rc4Stream() {
    EVP_CIPHER_CTX_free(ctx_);
}

// Works in place. The keystream goes on between calls, so pieces must be applied in file order,
// and each piece only once.
bool Rc4Stream::Apply(std::uint8_t* data, std::size_t n) {
    if (ctx_ == nullptr) return false;
    // EVP_CipherUpdate takes an int length: large buffers go in pieces.
    constexpr std::size_t kPiece = 1 << 20;
    for (std::size_t pos = 0; pos < n; pos += kPiece) {
        const int len = static_cast<int>(std::min(kPiece, n - pos));
        int outLen = 0;
        if (EVP_CipherUpdate(ctx_, data + pos, &outLen, data + pos, len) != 1 || outLen != len)
            return false;
    }
    return true;
}

bool Rc4EncryptStream(std::istream& source, std::ostream& destination,
                      std::string_view passPhrase) {
    // clear() drops eof or fail flags left by earlier reads, which would make seekg(0) fail. The
    // source is then read from its start, whatever its position was.
    source.clear();
    source.seekg(0);
    if (!source) return false;
    tduomenys data((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    if (source.bad()) return false;
    auto out = Rc4Transform(data, passPhrase);
    if (!out) return false;
    destination.write(reinterpret_cast<const char*>(out->data()),
                      static_cast<std::streamsize>(out->size()));
    return static_cast<bool>(destination);
}

bool Rc4DecryptStream(std::istream& source, std::ostream& destination,
                      std::string_view passPhrase) {
    return Rc4EncryptStream(source, destination, passPhrase);
}

// CR is dropped only before an LF or at the end of the text. "a\r\nb\n\nc" gives "a", "b", "",
// "c". A trailing break adds no empty line.
std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.emplace_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

bool LoadEncryptedTextFile(const std::filesystem::path& file, std::string_view passPhrase,
                           std::vector<std::string>& lines) {
    auto data = LoadFileBytes(file, kSavedLogFileLimit);
    if (!data) return false;
    auto plain = Rc4Transform(*data, passPhrase);
    if (!plain) return false;
    lines = SplitTextLines(
        std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
    return true;
}

SaveResult SaveEncryptedTextFile(const std::filesystem::path& file, std::string_view passPhrase,
                                 const std::vector<std::string>& lines) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::string text;
    // Every line, the last one too, gets CR LF, so loading gives the same list back: {"a", ""} is
    // saved as "a\r\n\r\n".
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    auto cipher = Rc4Transform(TextToBytes(text), passPhrase);
    if (!cipher) return {SaveError::WriteFailed, 0};
    return SaveFileBytes(file, *cipher, NewFileAccess::Private);
}

tduomenys AesEncryptBlocks(const tduomenys& data, std::string_view keyText) {
    return AesBlocks(data, keyText, true);
}

tduomenys AesDecryptBlocks(const tduomenys& data, std::string_view keyText) {
    return AesBlocks(data, keyText, false);
}

std::uint32_t Crc32OfBuffer(const tduomenys& data) {
    // crc32(0, Z_NULL, 0) yields the starting value, which is also the result for an empty buffer.
    // The running value carries across the 16 KiB pieces, so "123456789" gives CBF43926 however
    // the data is split.
    uLong crc = crc32(0L, Z_NULL, 0);
    constexpr std::size_t kPiece = 16 * 1024;
    for (std::size_t pos = 0; pos < data.size(); pos += kPiece)
        crc = crc32(crc, data.data() + pos, static_cast<uInt>(std::min(kPiece, data.size() - pos)));
    return static_cast<std::uint32_t>(crc);
}

}  // namespace krd5
