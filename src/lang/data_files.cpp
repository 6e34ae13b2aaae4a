/*
 * Parses the data files that ship beside the program from raw bytes. ReadCidDescriptions,
 * ReadCustomCidSms, ReadApnList and ReadVoicePhrases split the bytes into lines and TAB-separated
 * fields, and each Load... wrapper only reads the file first. ApplyCidDisplayNames,
 * CustomSmsDescription and the placeholder and phrase check take texts from a LanguageTable. So
 * the language file should be loaded before they are called, or they fall back to default names
 * and descriptions.
 */
#include "lang/data_files.h"

#include "lang/codepages.h"
#include "lang/language.h"
#include "lang/text_lines.h"
#include "link/codecs.h"

namespace krd5 {
namespace {

// Splits rest at its first TAB through SplitFirst, so repeated calls walk the fields left to
// right; rest keeps what is still unread.
std::string NextField(std::string& rest) {
    return SplitFirst(rest, "\t");
}

// An empty text counts as all digits, so callers check the length first, as the key check does.
bool AllDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Only the first case-insensitive match becomes the single unit by; an empty what would match at
// position 0, so it is returned unchanged instead.
std::u16string ReplaceFirstNoCase(std::u16string text, std::u16string_view what, char16_t by) {
    if (what.empty()) return text;
    std::size_t pos = FindWideNoCase(text, what);
    if (pos != std::u16string::npos) text.replace(pos, what.size(), 1, by);
    return text;
}

// std::to_string gives only ASCII digits and '-', so widening each char one to one is exact.
std::u16string NumberText(int n) {
    std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// UTF-8 to UTF-16; a broken sequence gives U+FFFD for its first byte.
std::u16string Utf8ToWide(std::string_view text) {
    // The lead byte gives the length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4, anything
    // else 0, which is always treated as broken.
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        unsigned len = b < 0x80         ? 1
                       : (b >> 5) == 6  ? 2
                       : (b >> 4) == 14 ? 3
                       : (b >> 3) == 30 ? 4
                                        : 0;
        std::uint32_t cp = len == 1   ? b
                           : len == 2 ? (b & 0x1Fu)
                           : len == 3 ? (b & 0x0Fu)
                                      : (b & 0x07u);
        // A sequence is broken when it runs past the end or a continuation byte is not 10xxxxxx;
        // only the lead byte is skipped, so the next bytes are tried again as leads.
        bool good = len != 0 && i + len <= text.size();
        for (unsigned k = 1; good && k < len; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            good = (c >> 6) == 2;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if (!good) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += len;
        // Code points above the BMP become a surrogate pair, e.g. U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD83D then 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

}  // namespace

// ---- Contact ID catalogue ----

CidCatalogue ReadCidDescriptions(std::string_view bytes) {
    // Lines starting with '/' are comments, and empty lines are skipped, but i still counts them,
    // so badKeyLines hold line numbers of the file as written.
    CidCatalogue cat;
    const auto lines = SplitLines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.empty() || line.front() == '/') continue;
        std::string rest(line);
        TCIDDescription d;
        // Field order: name, key, two keywords, restore flag, 24-hour flag, phrase number; a
        // missing phrase number gives -1, meaning no translation.
        d.defaultName = CutTo(NextField(rest), kCidNameLength);
        d.displayName = d.defaultName;
        d.key = CutTo(NextField(rest), 4);
        d.firstKeyword = AsciiLower(NextField(rest));
        d.secondKeyword = AsciiLower(NextField(rest));
        d.restoreAllowed = ParseBool(NextField(rest));
        d.twentyFourHour = ParseBool(NextField(rest));
        d.phraseNumber = ParseInt32Or(NextField(rest), -1);
        // A key is valid only as four digits beginning with 1 or 3; e.g. "1130" gives qualifier 6
        // and event digits {1,3,0}, while "3401" gives qualifier 7.
        d.keyValid = d.key.size() == 4 && (d.key[0] == '1' || d.key[0] == '3') && AllDigits(d.key);
        if (d.keyValid) {
            d.qualifier = d.key[0] == '1' ? 6 : 7;
            for (int k = 0; k < 3; ++k)
                d.eventDigits[k] = static_cast<std::uint8_t>(d.key[k + 1] - '0');
        } else {
            // The entry is still kept below with qualifier 0, so entry indexes stay the same as
            // the file's line order.
            cat.badKeyLines.push_back(i + 1);
        }
        cat.entries.push_back(std::move(d));
    }
    return cat;
}

// An unreadable file yields no entries and fileRead false, so ok() is false without any bad lines.
CidCatalogue LoadCidDescriptions(const std::filesystem::path& file) {
    auto bytes = ReadWholeFile(file);
    if (!bytes) {
        CidCatalogue missing;
        missing.fileRead = false;
        return missing;
    }
    return ReadCidDescriptions(*bytes);
}

void ApplyCidDisplayNames(std::vector<TCIDDescription>& entries, const LanguageTable& languages) {
    for (TCIDDescription& d : entries) {
        // Reset first so a language lacking the phrase shows the default name rather than the
        // previous language's translation.
        d.displayName = d.defaultName;
        if (d.phraseNumber < 0) continue;
        std::string phrase = languages.GetPhrase(d.phraseNumber);
        if (!phrase.empty()) d.displayName = CutTo(PhraseText(phrase), kCidNameLength);
    }
}

int FindCidByKey(const std::vector<TCIDDescription>& entries, std::string_view key) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].key == key) return static_cast<int>(i);
    return -1;
}

// ---- Custom Contact ID SMS list ----

int CustomSmsKind(std::string_view text) {
    // Order decides overlaps: "partition user" gives kKindPartition because "part" is tested
    // before "user".
    std::string lower = AsciiLower(text);
    if (lower.find("pgm") != std::string::npos) return kKindPgm;
    if (lower.find("part") != std::string::npos) return kKindPartition;
    if (lower.find("user") != std::string::npos) return kKindUser;
    if (lower.find("modul") != std::string::npos) return kKindModule;
    if (lower.find("zone") != std::string::npos) return kKindZone;
    return kKindNone;
}

std::vector<TCustomCIDSMS> ReadCustomCidSms(std::string_view bytes) {
    std::vector<TCustomCIDSMS> entries;
    for (std::string_view raw : SplitLines(bytes)) {
        // Control characters are dropped; the TAB separates the fields.
        std::string rest;
        for (char c : raw)
            if (static_cast<unsigned char>(c) >= 32 || c == '\t') rest += c;
        if (rest.empty() || rest.front() == '/') continue;
        TCustomCIDSMS e;
        // restore is true for any number other than 1; a first field that is not a number gives
        // false.
        auto kind = ParseInt32(NextField(rest));
        e.restore = kind.has_value() && *kind != 1;
        e.code = ParseInt32Or(NextField(rest), -1);
        e.firstKind = CustomSmsKind(NextField(rest));
        e.secondKind = CustomSmsKind(NextField(rest));
        e.phraseNumber = ParseInt32Or(NextField(rest), -1);
        e.extra1 = NextField(rest);
        e.extra2 = NextField(rest);
        e.description = NextField(rest);
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<TCustomCIDSMS> LoadCustomCidSms(const std::filesystem::path& file) {
    auto bytes = ReadWholeFile(file);
    if (!bytes) return {};
    return ReadCustomCidSms(*bytes);
}

std::string CustomSmsDescription(const TCustomCIDSMS& entry, const LanguageTable& languages,
                                 int language) {
    // An empty phrase in that language also falls back to the file's own description text.
    if (entry.phraseNumber != -1) {
        std::string phrase = languages.GetPhrase(entry.phraseNumber, language);
        if (!phrase.empty()) return phrase;
    }
    return entry.description;
}

std::u16string InsertCustomSmsPlaceholders(std::u16string text, const LanguageTable& languages,
                                           int language, unsigned* flags) {
    struct Placeholder {
        int phrase;
        char16_t mark;
        unsigned flag;
    };
    // Each language's phrase 1, 177 and 174 is replaced by mark 0x01, 0x02 or 0x03, and flag 4, 8
    // or 16 records which ones were found; flags only ever gain bits.
    static constexpr Placeholder kPlaceholders[] = {
        {1, u'\x01', 4}, {177, u'\x02', 8}, {174, u'\x03', 16}};
    for (const Placeholder& p : kPlaceholders) {
        std::u16string what = languages.GetPhraseWide(p.phrase, language);
        std::u16string replaced = ReplaceFirstNoCase(text, what, p.mark);
        // Unchanged text means the phrase was empty or absent, so its flag stays clear.
        if (flags != nullptr && replaced != text) *flags |= p.flag;
        text = std::move(replaced);
    }
    return text;
}

std::u16string CheckCustomCidSmsPhrases(const std::vector<TCustomCIDSMS>& entries,
                                        const LanguageTable& languages) {
    std::u16string report;
    for (const TCustomCIDSMS& e : entries) {
        // Each entry is checked against every language, so one bad phrase number can produce a
        // line per language.
        for (std::size_t l = 0; l < languages.kalbos.size(); ++l) {
            const int lang = static_cast<int>(l);
            const tkalba& kalba = languages.kalbos[l];
            std::u16string name = languages.LanguageTextToWide(kalba.name, lang);
            std::u16string phrase;
            // Numbers below 1 or past the language's phrase count are reported as not found
            // instead of being looked up.
            if (e.phraseNumber >= 1 &&
                static_cast<std::size_t>(e.phraseNumber) <= kalba.phrases.size())
                phrase = languages.GetPhraseWide(e.phraseNumber, lang);
            if (phrase.empty()) {
                report += u"Phraseidx: " + NumberText(e.phraseNumber) + u" not found in " + name +
                          u"\n\r";
                continue;
            }
            std::u16string result = InsertCustomSmsPlaceholders(phrase, languages, lang);
            // Length is measured after placeholders are inserted, so each replaced phrase counts
            // as one unit; e.g. a 30-unit phrase holding an 8-unit placeholder phrase becomes 23
            // and passes the 25 limit.
            if (result.size() > kCustomSmsLength)
                report += u"Phrase: " + result + u" (" + phrase +
                          u") is longer than 25 symbols. Language: " + name + u"\n\r";
        }
    }
    return report;
}

// ---- APN list ----

std::vector<TAPNItem> ReadApnList(std::string_view bytes, int table) {
    // A mark FF FE means little-endian UTF-16 and FE FF big-endian; the second byte must be the
    // first XOR 1.
    std::string text;
    if (bytes.size() >= 2 &&
        (static_cast<unsigned char>(bytes[0]) == 0xFF ||
         static_cast<unsigned char>(bytes[0]) == 0xFE) &&
        static_cast<unsigned char>(bytes[1]) == (static_cast<unsigned char>(bytes[0]) ^ 1u)) {
        const bool littleEndian = static_cast<unsigned char>(bytes[0]) == 0xFF;
        std::u16string wide;
        // The loop stops before a lone trailing byte, so an odd-length file loses its last byte.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            auto lo = static_cast<unsigned char>(bytes[littleEndian ? i : i + 1]);
            auto hi = static_cast<unsigned char>(bytes[littleEndian ? i + 1 : i]);
            wide += static_cast<char16_t>(lo | (hi << 8));
        }
        text = WideToAnsiByTable(wide, table);
    } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        // After the UTF-8 mark the text goes through UTF-16 into the table's 8-bit code page, so
        // all three encodings reach the line parser as the same kind of text.
        text = WideToAnsiByTable(Utf8ToWide(bytes.substr(3)), table);
    } else {
        text = std::string(bytes);
    }
    std::vector<TAPNItem> items;
    for (std::string_view line : SplitLines(text)) {
        if (line.empty()) continue;
        std::string rest(line);
        // A line starting with '&' opens a nation: name, then geoId, 0 when not a number.
        if (line.front() == '&') {
            rest.erase(0, 1);
            TAPNItem item;
            item.name = NextField(rest);
            item.geoId = ParseInt32Or(NextField(rest), 0);
            items.push_back(std::move(item));
            continue;
        }
        // Operator lines before the first nation line have no owner and are dropped.
        if (items.empty()) continue;
        TOperator op;
        op.name = NextField(rest);
        while (!rest.empty()) op.apns.push_back(NextField(rest));
        items.back().operators.push_back(std::move(op));
    }
    return items;
}

std::vector<TAPNItem> LoadApnList(const std::filesystem::path& file, int table) {
    auto bytes = ReadWholeFile(file);
    if (!bytes) return {};
    return ReadApnList(*bytes, table);
}

// ---- Voice-phrase files ----

std::vector<VoicePhraseItem> ReadVoicePhrases(std::string_view bytes) {
    std::vector<VoicePhraseItem> items;
    for (std::string_view line : SplitLines(bytes)) {
        // Everything up to and including the first '.' is removed, so a line reads
        // prefix.index_uses=caption; e.g. "p.712_3.8=Front door" leaves key "712_3.8".
        if (auto dot = line.find('.'); dot != std::string_view::npos) line.remove_prefix(dot + 1);
        auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = line.substr(0, eq);
        std::string_view caption = line.substr(eq + 1);
        auto underscore = key.find('_');
        if (underscore == std::string_view::npos) continue;
        std::uint32_t index = DigitsToInt(key.substr(0, underscore));
        // Indexes below 700 are skipped.
        if (index < 700) continue;
        std::string uses(key.substr(underscore + 1));
        bool forZones = false;
        // The uses part is split at '.'; the item is kept when some piece's digits read 8. For
        // "3.8", piece "3" fails and "8" matches, so {712, "Front door"} is kept.
        while (!uses.empty() && !forZones) {
            std::string piece = SplitFirst(uses, ".");
            std::string digits = DigitsOnly(piece);
            forZones = !digits.empty() && DigitsToInt(digits) == 8;
        }
        // The upper bound keeps the unsigned index within int before the cast.
        if (forZones && index <= 0x7FFFFFFF)
            items.push_back({static_cast<int>(index), std::string(caption)});
    }
    return items;
}

bool LoadVoicePhrases(const std::filesystem::path& programFolder, std::u16string_view languageName,
                      std::vector<VoicePhraseItem>& items) {
    const std::filesystem::path folder = programFolder / "voice phrases";
    // The name comes from the language file: it may only name a file inside the folder.
    const bool plainName = !languageName.empty() && languageName != u"." && languageName != u".." &&
                           languageName.find_first_of(u"/\\:") == std::u16string_view::npos &&
                           languageName.find(u'\0') == std::u16string_view::npos;
    std::filesystem::path file = folder / "english.txt";
    if (plainName) file = folder / std::filesystem::path(std::u16string(languageName) + u".txt");
    std::error_code ec;
    // A language without its own file also falls back to english.txt; when that is missing too,
    // items is left untouched and false is returned.
    if (!std::filesystem::is_regular_file(file, ec)) file = folder / "english.txt";
    auto bytes = ReadWholeFile(file);
    if (!bytes) return false;
    items = ReadVoicePhrases(*bytes);
    return true;
}

}  // namespace krd5
