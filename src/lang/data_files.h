#pragma once
// Readers of the data files shipped beside the program: the Contact ID catalogue, the custom
// Contact ID SMS list, the APN list and the voice-phrase files. Each reader takes the file's
// bytes and returns what it read; the Load... functions add the file system.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace krd5 {

class LanguageTable;

// ---- Contact ID catalogue (CID_Descriptions.txt) ----

inline constexpr std::size_t kCidNameLength = 50;
inline constexpr int kPhraseCidBadKey = 33;
inline constexpr int kPhraseCidFileMissing = 34;

struct TCIDDescription {
    std::string displayName;
    std::string defaultName;
    std::string key;             // qualifier digit and three event-code digits
    std::uint8_t qualifier = 0;  // 6 for a new event, 7 for a restore; 0 when the key is bad
    std::uint8_t eventDigits[3] = {0, 0, 0};
    std::string firstKeyword;   // lower-cased
    std::string secondKeyword;  // lower-cased
    bool restoreAllowed = false;
    bool twentyFourHour = false;
    int phraseNumber = -1;
    bool keyValid = false;
};

struct CidCatalogue {
    bool fileRead = true;                  // false: missing or unreadable (phrase 34)
    std::vector<TCIDDescription> entries;  // every line read, also those with a bad key
    std::vector<std::size_t> badKeyLines;  // 1-based line numbers, one phrase-33 box each
    bool ok() const { return fileRead && badKeyLines.empty(); }
};

CidCatalogue ReadCidDescriptions(std::string_view bytes);
CidCatalogue LoadCidDescriptions(const std::filesystem::path& file);
// After a language change: the default name, or the translated phrase up to its first "\".
void ApplyCidDisplayNames(std::vector<TCIDDescription>& entries, const LanguageTable& languages);
// The first entry with that key; -1 when none.
int FindCidByKey(const std::vector<TCIDDescription>& entries, std::string_view key);

// ---- Custom Contact ID SMS list (CustomCIDSMS.txt) ----

enum ItemKind : int {
    kKindNone = 0,
    kKindZone = 1,
    kKindModule = 2,
    kKindUser = 3,
    kKindPartition = 4,
    kKindPgm = 5
};

struct TCustomCIDSMS {
    bool restore = false;
    int code = -1;  // -1: never shown
    int firstKind = kKindNone;
    int secondKind = kKindNone;
    int phraseNumber = -1;
    std::string extra1;
    std::string extra2;
    std::string description;  // used when the phrase is -1 or empty
};

// The parameter kind a keyword text names ("pgm", "part", "user", "modul", "zone" in that order).
int CustomSmsKind(std::string_view text);
std::vector<TCustomCIDSMS> ReadCustomCidSms(std::string_view bytes);
// A missing or unreadable file gives no entries.
std::vector<TCustomCIDSMS> LoadCustomCidSms(const std::filesystem::path& file);
// The entry's description in a language: the phrase when it has one, else field 8.
std::string CustomSmsDescription(const TCustomCIDSMS& entry, const LanguageTable& languages,
                                 int language);
// The start-up check of every entry's phrase in every language; empty when all is well.
std::u16string CheckCustomCidSmsPhrases(const std::vector<TCustomCIDSMS>& entries,
                                        const LanguageTable& languages);
// The placeholders the module fills in: phrase 1, 177, 174 of a language by 0x01, 0x02, 0x03.
std::u16string InsertCustomSmsPlaceholders(std::u16string text, const LanguageTable& languages,
                                           int language, unsigned* flags = nullptr);
inline constexpr std::size_t kCustomSmsLength = 25;

// ---- APN list (APN.txt) ----

struct TOperator {
    std::string name;
    std::vector<std::string> apns;
};

struct TAPNItem {
    std::string name;
    int geoId = 0;  // Windows nation identifier
    std::vector<TOperator> operators;
};

// UTF-16 and UTF-8 files (with a byte-order mark) are taken as 8-bit text in the code-page table
// given; files without a mark are 8-bit already.
std::vector<TAPNItem> ReadApnList(std::string_view bytes, int table);
std::vector<TAPNItem> LoadApnList(const std::filesystem::path& file, int table);

// ---- Voice-phrase files ("voice phrases\<language>.txt") ----

inline constexpr int kPhraseVoiceMenuNone = 152;

struct VoicePhraseItem {
    int voiceIndex = 0;
    std::string caption;  // 8-bit, in the code page of the language it is shown in
};

std::vector<VoicePhraseItem> ReadVoicePhrases(std::string_view bytes);
// The file of the language, else english.txt; false (and nothing read) when neither exists.
// The language's name is given decoded, so the file name is the name as the user reads it.
bool LoadVoicePhrases(const std::filesystem::path& programFolder, std::u16string_view languageName,
                      std::vector<VoicePhraseItem>& items);

}  // namespace krd5
