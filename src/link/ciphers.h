#pragma once
// RC4 text files keyed from a pass phrase, AES-128 ECB over byte buffers, CRC-32 and SHA-1.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "link/codecs.h"
#include "link/files.h"

struct evp_cipher_ctx_st;  // OpenSSL's EVP_CIPHER_CTX

namespace krd5 {

// SHA-1 digest (20 bytes) of the bytes of a text.
tduomenys Sha1(std::string_view data);

// RC4 with a raw key of 1 to 256 bytes. Empty optional on a library failure.
std::optional<tduomenys> Rc4WithKey(const tduomenys& data, const tduomenys& key);

// RC4 keyed with the 20-byte SHA-1 digest of the pass phrase, keystream started fresh.
// Encrypting and decrypting are the same operation. Empty optional on a library failure.
std::optional<tduomenys> Rc4Transform(const tduomenys& data, std::string_view passPhrase);

// RC4 keyed with the 20-byte SHA-1 digest of the pass phrase, over data given in pieces: the
// keystream goes on from one piece to the next, so a file is deciphered as it is read.
class Rc4Stream {
  public:
    explicit Rc4Stream(std::string_view passPhrase);
    ~Rc4Stream();
    Rc4Stream(const Rc4Stream&) = delete;
    Rc4Stream& operator=(const Rc4Stream&) = delete;
    // False when the cipher could not be set up.
    bool Ok() const { return ctx_ != nullptr; }
    // Enciphers or deciphers the bytes in place; false on a library failure.
    bool Apply(std::uint8_t* data, std::size_t n);

  private:
    ::evp_cipher_ctx_st* ctx_ = nullptr;
};

// RC4 over the whole source from its start into the destination; false when anything fails.
bool Rc4EncryptStream(std::istream& source, std::ostream& destination, std::string_view passPhrase);
bool Rc4DecryptStream(std::istream& source, std::ostream& destination, std::string_view passPhrase);

// Splits deciphered text into lines separated by CR LF or LF.
std::vector<std::string> SplitTextLines(std::string_view text);

// False when the file does not exist or cannot be read (the list is then unchanged);
// otherwise the list becomes the deciphered lines of the file.
bool LoadEncryptedTextFile(const std::filesystem::path& file, std::string_view passPhrase,
                           std::vector<std::string>& lines);
// Creates the file's folder when missing, writes each line followed by CR LF, enciphers the
// whole text and replaces the file with it (see ReplaceFileBytes); the result says why not.
SaveResult SaveEncryptedTextFile(const std::filesystem::path& file, std::string_view passPhrase,
                                 const std::vector<std::string>& lines);

// AES-128 ECB over 16-byte blocks at offsets 0, 16, 32 ... below the input length; the key is
// the first 16 bytes of the key text (zero-filled when shorter). A last block shorter than
// 16 bytes is zero-padded, so the output has 16 bytes for every started input block.
tduomenys AesEncryptBlocks(const tduomenys& data, std::string_view keyText);
tduomenys AesDecryptBlocks(const tduomenys& data, std::string_view keyText);

// The standard reflected CRC-32 (as zlib's crc32), computed in memory.
std::uint32_t Crc32OfBuffer(const tduomenys& data);

}  // namespace krd5
