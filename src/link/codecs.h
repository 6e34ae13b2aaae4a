#pragma once
// Byte buffers, the field encodings of the module's records, and the small conversion
// routines between buffers, hexadecimal text, 8-bit text and big-endian UTF-16.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace krd5 {

// A growable array of bytes with value semantics; grows zero-filled.
using tduomenys = std::vector<std::uint8_t>;

// Length of a request buffer and of the data part of every report (the report ID excluded).
inline constexpr std::size_t kRequestLength = 63;

// Raised by HexToInt; its message is "Ne HEX " followed by the whole input.
class HexError : public std::runtime_error {
  public:
    explicit HexError(const std::string& input)
        : std::runtime_error("Ne HEX " + input), input_(input) {}
    const std::string& input() const { return input_; }

  private:
    std::string input_;
};

// Raised when a text that must hold decimal digits holds something else (packing NibblesF).
class ConversionError : public std::runtime_error {
  public:
    explicit ConversionError(const std::string& input)
        : std::runtime_error("'" + input + "' is not a valid integer value"), input_(input) {}
    const std::string& input() const { return input_; }

  private:
    std::string input_;
};

// A zero-filled 63-byte request with the command code in byte 0.
tduomenys NewRequest(std::uint8_t code);

// ---- Field encodings. Writers never grow the buffer: bytes past its end are dropped. ----
void PutU8(tduomenys& buf, std::size_t pos, std::uint8_t v);
void PutU16BE(tduomenys& buf, std::size_t pos, std::uint16_t v);
void PutU32BE(tduomenys& buf, std::size_t pos, std::uint32_t v);
void PutU32LE(tduomenys& buf, std::size_t pos, std::uint32_t v);
// Readers give 0 for bytes past the end of the buffer.
std::uint8_t GetU8(const tduomenys& buf, std::size_t pos);
std::uint16_t GetU16BE(const tduomenys& buf, std::size_t pos);
std::uint32_t GetU32BE(const tduomenys& buf, std::size_t pos);
std::uint32_t GetU32LE(const tduomenys& buf, std::size_t pos);

// TextSP: right-padded with blanks to n, then cut to n; no terminator.
std::string TextSP(std::string_view text, std::size_t n);
// TextNUL: the text cut to n, the remaining positions 0x00.
std::string TextNUL(std::string_view text, std::size_t n);
// DigitsZ: right-padded with "0" to n, then cut to n.
std::string DigitsZ(std::string_view text, std::size_t n);
// WideBE: n UTF-16 units (padded with 0, cut to n), each high byte first: 2*n bytes.
tduomenys WideBE(std::u16string_view text, std::size_t n);
// Writes an 8-bit field (already formed by TextSP/TextNUL/DigitsZ) at pos.
void PutText(tduomenys& buf, std::size_t pos, std::string_view field);
void PutBytes(tduomenys& buf, std::size_t pos, const tduomenys& field);

// NibblesF: up to n decimal digits, one per nibble, first digit in the most significant
// nibble, unused nibbles 0xF. n is 4 or 8 (16 or 32 bits). A non-digit raises ConversionError.
std::uint32_t PackNibblesF(std::string_view digits, unsigned n);
// The read side of NibblesF: the n nibbles as upper-case hex digits, cut before the first "F".
std::string UnpackNibblesF(std::uint32_t value, unsigned n);
// NibblesA: "0" becomes "A", upper-cased, reduced to hex digits; up to n digits, unused 0xA.
std::uint32_t PackNibblesA(std::string_view text, unsigned n);
// The read side of NibblesA: the n nibbles as upper-case hex digits, every "A" read as "0".
std::string UnpackNibblesA(std::uint32_t value, unsigned n);

// ---- Conversion routines ----
std::uint32_t HexToInt(std::string_view text);  // throws HexError
tduomenys HexToBytes(std::string_view text);    // throws HexError
std::string BytesToHex(const tduomenys& buf);
std::string BytesToHex(const tduomenys& buf, std::size_t start, std::size_t count);
std::string BytesToHexSpaced(const tduomenys& buf);
std::string BytesToText(const tduomenys& buf, std::size_t start, std::size_t count);
std::u16string BytesToWideBE(const tduomenys& buf, std::size_t start, std::size_t count);
tduomenys TextToBytes(std::string_view text);
void CopyBytesRange(tduomenys& dest, const tduomenys& src, std::size_t destPos, std::size_t count,
                    std::size_t srcPos);
void CopyBytesAt(tduomenys& dest, const tduomenys& src, std::size_t destPos);
std::string TrimRightSpaces(std::string_view text);
std::u16string TrimRightSpaces(std::u16string_view text);
std::string SplitFirst(std::string& text, std::string_view separator);
std::u16string SplitFirst(std::u16string& text, std::u16string_view separator);
std::string PrintableText(std::string_view text, bool drop);
std::u16string PrintableWide(std::u16string_view text, bool drop);
std::string ReplaceChar(std::string_view text, char a, char b);
std::string DigitsOnly(std::string_view text);
std::string HexDigitsOnly(std::string_view text);
std::uint32_t DigitsToInt(std::string_view text);

// ---- Files ----
// The whole file, or nothing when it cannot be read.
std::optional<tduomenys> LoadFileBytes(const std::filesystem::path& file);
// Writes a new file beside the old one and renames it over it, so a failed save leaves the old
// file whole; false when it cannot be written. A new file gets the umask's mode (see files.h).
bool SaveFileBytes(const std::filesystem::path& file, const tduomenys& data);
// Depth first: matching files of the folder first, then each sub-folder; entries are visited
// in sorted name order and the mask ("*" and "?") matches without regard to case.
std::filesystem::path FindFileRecursive(const std::filesystem::path& folder, std::string_view mask);
// The mask match used by FindFileRecursive.
bool MatchFileMask(std::string_view name, std::string_view mask);

}  // namespace krd5
