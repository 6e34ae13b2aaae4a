/*
 * Converts the two template formats to and from bytes. A recorded template is a 16-byte header
 * followed by the record stream. The header holds the magic, version, CRC-32 and length of the
 * payload, and the pad count. The stream is zero-padded to whole 16-byte blocks and enciphered
 * with AES. Decoding checks the header, deciphers, and proves the stream is whole records ending
 * where the padding starts before SplitRecordStream cuts it. A configuration template is key=value
 * lines ended by CR LF, run through RC4 both ways and held in a TemplateKeyList that keeps order
 * and duplicates.
 */
#include "config/template_files.h"

#include <charconv>

#include "link/ciphers.h"

namespace krd5 {

namespace {

constexpr std::size_t kAesBlock = 16;

// Compares byte by byte, folding only ASCII A-Z to lower case; other bytes, UTF-8 sequences
// included, must match exactly, and texts of different lengths never match.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// [L][0xFE] "L:..." with the whole record inside the stream.
bool StartsWithModuleInfo(const tduomenys& plain) {
    // Needs the length byte, the 0xFE code and "L:" with either case of L before the length is
    // looked at.
    if (plain.size() < 4 || plain[1] != kModuleInfoCode) return false;
    if (plain[2] != 'L' && plain[2] != 'l') return false;
    if (plain[3] != ':') return false;
    // A record takes its length byte plus 3 bytes, so a length byte of 15 needs at least 18
    // deciphered bytes.
    return std::size_t{plain[0]} + 3 <= plain.size();
}

}  // namespace

tduomenys ModuleInfoRecordBytes() {
    // The length byte is one less than the text because a record carries L + 1 data bytes: the
    // 16-character text gives L = 15 and an 18-byte record.
    tduomenys record{static_cast<std::uint8_t>(kModuleInfoText.size() - 1), kModuleInfoCode};
    record.insert(record.end(), kModuleInfoText.begin(), kModuleInfoText.end());
    return record;
}

tduomenys EncodeRecordedTemplate(const tduomenys& recordStream, std::string_view aesKey) {
    tduomenys plain = recordStream;
    // The outer modulo leaves a stream that already fills whole blocks unpadded: 18 bytes give a
    // pad of 14 (32 in all), 32 bytes give 0 rather than 16, so the pad stays at most 15.
    const std::size_t pad = (kAesBlock - plain.size() % kAesBlock) % kAesBlock;
    plain.resize(plain.size() + pad, 0);
    const tduomenys payload = AesEncryptBlocks(plain, aesKey);

    // The magic fills offsets 0-5 and the version byte lands at 6, just before the CRC at 7; CRC
    // and length describe the enciphered payload, not the plain stream.
    tduomenys file(kRecordedHeaderLength, 0);
    PutText(file, 0, kRecordedTemplateMagic);
    PutU8(file, kRecordedTemplateMagic.size(), kRecordedTemplateVersion);
    PutU32BE(file, kRecordedCrcOffset, Crc32OfBuffer(payload));
    PutU32BE(file, kRecordedLengthOffset, static_cast<std::uint32_t>(payload.size()));
    PutU8(file, kRecordedPadOffset, static_cast<std::uint8_t>(pad));
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

RecordedTemplateContents DecodeRecordedTemplate(const tduomenys& file, std::string_view aesKey) {
    RecordedTemplateContents result;
    // Exactly 16 bytes is a header with no payload and is refused as well.
    if (file.size() <= kRecordedHeaderLength) {
        result.error = RecordedTemplateError::TooShort;
        return result;
    }
    const tduomenys payload(file.begin() + kRecordedHeaderLength, file.end());
    // The checks run before any deciphering: CRC over the bytes after the header, then the stored
    // length, then the pad count and block size.
    if (GetU32BE(file, kRecordedCrcOffset) != Crc32OfBuffer(payload)) {
        result.error = RecordedTemplateError::Corrupted;
        return result;
    }
    if (GetU32BE(file, kRecordedLengthOffset) != payload.size()) {
        result.error = RecordedTemplateError::LengthMismatch;
        return result;
    }
    const std::size_t pad = GetU8(file, kRecordedPadOffset);
    // Both must hold before deciphering, since the blocks are deciphered 16 bytes at a time and
    // the pad count is then used to index back from the end of the deciphered bytes.
    if (pad > kRecordedMaxPad || payload.size() % kAesBlock != 0) {
        result.error = RecordedTemplateError::BadPadding;
        return result;
    }
    const tduomenys plain = AesDecryptBlocks(payload, aesKey);
    // The checksum covers the enciphered bytes only: a file written with another key passes it
    // and deciphers into noise. Every recording begins with the module-information record,
    // which fills the first block, so noise shows there.
    if (!StartsWithModuleInfo(plain)) {
        result.error = RecordedTemplateError::NoModuleInfo;
        return result;
    }
    // Only the last pad bytes must be zero; zero bytes inside records are allowed.
    for (std::size_t i = plain.size() - pad; i < plain.size(); ++i) {
        if (plain[i] != 0) {
            result.error = RecordedTemplateError::BadPadding;
            return result;
        }
    }
    // A recording is whole records followed by the padding, each record an answer code (bit 7
    // set): records that run into the padding, stop before it or are made of pad bytes mean a
    // damaged pad count.
    const std::size_t end = plain.size() - pad;
    std::size_t offset = 0;
    while (offset < end) {
        // A record's second byte is its code; a code with bit 7 clear, or a record starting on the
        // last byte before the padding, cannot be an answer record, and pushing offset past the
        // stream makes the test below fail. Example: 40 bytes, pad 4, two records with length byte
        // 15 step 0, 18, 36, which equals 40 - 4 and passes; with pad 6 the walk reaches 36
        // instead of 34 and fails.
        if (offset + 1 >= end || (plain[offset + 1] & 0x80) == 0) {
            offset = plain.size() + 1;  // no whole answer record here
            break;
        }
        offset += std::size_t{plain[offset]} + 3;
    }
    if (offset != end) {
        result.error = RecordedTemplateError::BadPadding;
        return result;
    }
    // The walk has shown the records fill the stream up to the padding, so the split returns every
    // record.
    result.records = SplitRecordStream(plain, pad);
    return result;
}

std::vector<TemplateRecord> SplitRecordStream(const tduomenys& stream, std::size_t pad) {
    std::vector<TemplateRecord> records;
    std::size_t offset = 0;
    // Runs while unread bytes remain before the padding; the length test stops on a truncated last
    // record. Example: a length byte of 2 takes the code and 3 data bytes, offset+2 to offset+4,
    // and moves the offset by 5.
    while (offset + pad < stream.size()) {
        const std::size_t length = stream[offset];
        // The record's L + 2 bytes follow its length byte.
        if (offset + 1 + length + 2 > stream.size()) break;
        TemplateRecord record;
        record.code = stream[offset + 1];
        record.data.assign(stream.begin() + static_cast<std::ptrdiff_t>(offset + 2),
                           stream.begin() + static_cast<std::ptrdiff_t>(offset + 3 + length));
        records.push_back(std::move(record));
        offset += length + 3;
    }
    return records;
}

tduomenys RecordAsReport(const TemplateRecord& record) {
    // A record with code 0xFE and 16 data bytes becomes 18 bytes: 0, 0xFE, then the data.
    tduomenys report{0, record.code};
    report.insert(report.end(), record.data.begin(), record.data.end());
    return report;
}

ModuleInfo ParseModuleInfoRecord(const TemplateRecord& record) {
    ModuleInfo info;
    // Any other record gives found false, an empty type and version 0.
    if (record.code != kModuleInfoCode) return info;
    std::string text(record.data.begin(), record.data.end());
    // Fields are split at tabs and the key at the first colon; other keys are skipped, and a later
    // N or L field overwrites what an earlier one set.
    while (!text.empty()) {
        std::string field = SplitFirst(text, "\t");
        std::string key = SplitFirst(field, ":");
        if (!EqualIgnoringCase(key, "n") && !EqualIgnoringCase(key, "l")) continue;
        // field now holds the value: the first word is the type, the digits of the rest the
        // version.
        std::string type = SplitFirst(field, " ");
        info.found = true;
        info.moduleType = type;
        // A value such as "ABC v1.50" gives type ABC and, from the digits, version 150.
        info.firmwareVersion = static_cast<int>(DigitsToInt(field));
    }
    return info;
}

void TemplateKeyList::add(std::string key, std::string value) {
    // Duplicates are kept in order; value and has see only the first, while entries and the
    // encoder keep every one.
    entries_.emplace_back(std::move(key), std::move(value));
}

// A missing key and a key with an empty value read the same; has tells them apart.
std::string TemplateKeyList::value(std::string_view key) const {
    for (const auto& [k, v] : entries_)
        if (EqualIgnoringCase(k, key)) return v;
    return {};
}

bool TemplateKeyList::has(std::string_view key) const {
    for (const auto& entry : entries_)
        if (EqualIgnoringCase(entry.first, key)) return true;
    return false;
}

std::optional<tduomenys> EncodeConfigurationTemplate(const TemplateKeyList& keys,
                                                     std::string_view passPhrase) {
    std::string text;
    // Lines come out in insertion order, duplicates included.
    for (const auto& [key, value] : keys.entries()) {
        text += key;
        text += '=';
        text += value;
        text += "\r\n";
    }
    // An empty optional from the cipher passes straight through.
    return Rc4Transform(TextToBytes(text), passPhrase);
}

std::optional<TemplateKeyList> DecodeConfigurationTemplate(const tduomenys& file,
                                                           std::string_view passPhrase) {
    // The same RC4 transform deciphers, since RC4 is symmetric.
    auto plain = Rc4Transform(file, passPhrase);
    if (!plain) return std::nullopt;
    TemplateKeyList keys;
    for (std::string line : SplitTextLines(BytesToText(*plain, 0, plain->size()))) {
        // The key is everything before the first "="; the rest, further "=" included, is the
        // value, so "A=b=c" stores A with b=c.
        if (line.find('=') == std::string::npos) continue;
        std::string key = SplitFirst(line, "=");
        keys.add(std::move(key), std::move(line));
    }
    return keys;
}

std::string FormatTemplateBool(bool value) {
    // -1 is written for true; ParseTemplateBool reads it back as non-zero.
    return value ? "-1" : "0";
}

bool ParseTemplateBool(std::string_view text) {
    // A number decides first, so "0" and "-1" never reach the text test; any other non-number but
    // "true" is false.
    if (auto number = ParseTemplateInt(text)) return *number != 0;
    return EqualIgnoringCase(text, "true");
}

std::optional<std::int64_t> ParseTemplateInt(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Ten digits cover the whole range and keep the unsigned parse from overflowing; the bounds
    // test decides. Example: "4294967296" has ten digits but exceeds UINT32_MAX.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t magnitude = 0;
    // from_chars on an unsigned type takes no sign and no blanks, so "--5", "- 5" and trailing
    // text fail.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    // The range joins signed and unsigned 32-bit: -1 and 4294967295 both pass, -2147483649 does
    // not.
    if (value < INT32_MIN || value > static_cast<std::int64_t>(UINT32_MAX)) return std::nullopt;
    return value;
}

}  // namespace krd5
