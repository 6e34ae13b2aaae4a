#pragma once
// The two template file formats as pure byte functions:
// - the recorded template (*.mpf): a header with a CRC-32 and the record stream that the
//   write-everything action records, zero-padded and enciphered with AES-128 ECB;
// - the configuration template (*.tpl): key=value lines ended by CR LF, enciphered with RC4.
// What the records and keys mean for the configuration lives beside the configuration.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/codecs.h"

namespace krd5 {

// ---- Recorded template ----

inline constexpr std::string_view kRecordedTemplateMagic = "TORVEL";
inline constexpr std::uint8_t kRecordedTemplateVersion = 1;
inline constexpr std::size_t kRecordedHeaderLength = 16;
// Header offsets.
inline constexpr std::size_t kRecordedCrcOffset = 7;      // U32BE, CRC-32 of the enciphered payload
inline constexpr std::size_t kRecordedLengthOffset = 11;  // U32BE, payload length, a multiple of 16
inline constexpr std::size_t kRecordedPadOffset = 15;  // U8, zero bytes padded to the plain stream
inline constexpr std::size_t kRecordedMaxPad = 15;

// Code of the module-information record that leads every recording.
inline constexpr std::uint8_t kModuleInfoCode = 0xFE;
inline constexpr std::string_view kModuleInfoText = "L:KRD5 v9.99\tP:1";

// One record of the stream: [L][code][L + 1 data bytes].
struct TemplateRecord {
    std::uint8_t code = 0;
    tduomenys data;
    bool operator==(const TemplateRecord&) const = default;
};

enum class RecordedTemplateError {
    None,
    TooShort,        // 16 bytes or fewer: refused without a message of its own
    Corrupted,       // the stored CRC-32 differs: "File is corrupted"
    LengthMismatch,  // the stored payload length differs from the file's: refused silently
    BadPadding,      // a pad count above 15, pad bytes that are not zero, records that do not
                     // end where the padding begins, or a payload that is not whole blocks
    NoModuleInfo,    // the stream does not begin with the module-information record: written
                     // with another key, or damaged
};

struct RecordedTemplateContents {
    RecordedTemplateError error = RecordedTemplateError::None;
    std::vector<TemplateRecord> records;  // in file order, the module-information record included
};

// The message shown for a recorded template whose checksum does not match.
inline constexpr std::string_view kFileCorruptedText = "File is corrupted";

// The header record [15][0xFE] "L:KRD5 v9.99" TAB "P:1" that leads a recording.
tduomenys ModuleInfoRecordBytes();
// Header + enciphered payload for a plain record stream.
tduomenys EncodeRecordedTemplate(const tduomenys& recordStream, std::string_view aesKey);
// Checks, deciphers and splits a recorded template into its records.
RecordedTemplateContents DecodeRecordedTemplate(const tduomenys& file, std::string_view aesKey);
// Splits a plain record stream into records; pad = zero bytes at its end. A record that
// would end beyond the stream ends the walk.
std::vector<TemplateRecord> SplitRecordStream(const tduomenys& stream, std::size_t pad = 0);
// The report buffer a record stands for: byte 0 zero (the flag byte), then code and data.
tduomenys RecordAsReport(const TemplateRecord& record);

// What the module-information record says: the module type (first word of the "N" or "L"
// field) and the firmware version (the digits of the rest, as one decimal number).
struct ModuleInfo {
    bool found = false;
    std::string moduleType;
    int firmwareVersion = 0;
};
ModuleInfo ParseModuleInfoRecord(const TemplateRecord& record);

// ---- Configuration template ----

// An ordered key=value list. Lookups ignore ASCII case; the first entry of a key wins; a
// missing key reads as the empty text.
class TemplateKeyList {
  public:
    void add(std::string key, std::string value);
    std::string value(std::string_view key) const;
    bool has(std::string_view key) const;
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
    bool operator==(const TemplateKeyList&) const = default;

  private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// The enciphered file bytes of a key list (each line key=value followed by CR LF).
std::optional<tduomenys> EncodeConfigurationTemplate(const TemplateKeyList& keys,
                                                     std::string_view passPhrase);
// Deciphers the file bytes into a key list; lines without "=" are ignored. Empty optional
// only when the cipher is unavailable: a file with another pass phrase gives noise keys.
std::optional<TemplateKeyList> DecodeConfigurationTemplate(const tduomenys& file,
                                                           std::string_view passPhrase);

// Booleans are written as -1 and 0 and read leniently: a non-zero integer or "true" (any
// case) is true; anything else is false.
std::string FormatTemplateBool(bool value);
bool ParseTemplateBool(std::string_view text);
// A decimal integer (optional sign, blanks before it allowed) in the 32-bit range, signed or
// unsigned; empty optional for anything else, which makes a template load fail.
std::optional<std::int64_t> ParseTemplateInt(std::string_view text);

}  // namespace krd5
