#pragma once
// The update descriptor the maker's web server publishes, and the rules that decide from it
// which updates to offer. Plain C++: the configurator and krd5 share it, and it is fuzzed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krd5::update {

// The descriptor's path on the update server; the host is a deployment setting.
inline constexpr std::string_view kDescriptorPath = "/updates/krd5updates.txt";

// The keys of the descriptor, as they are compared after upper-casing.
inline constexpr std::string_view kKeyLoaderVersion = "KRD5LOADERVERSION";
inline constexpr std::string_view kKeyLoaderLink = "KRD5LOADERLINK";
inline constexpr std::string_view kKeyFirmwareVersion = "KRD5FIRMWAREVERSION";
inline constexpr std::string_view kKeyFirmwareLink = "KRD5FIRMWARELINK";
inline constexpr std::string_view kKeyFirmwareWithVoiceLink = "KRD5FIRMWAREWITHVOICELINK";
inline constexpr std::string_view kKeyFutLink = "FUTLINK";

// What the descriptor holds. Values are bytes as they stood after the first "=" of their line.
struct UpdateDescriptor {
    std::string loaderVersion;
    std::string loaderLink;
    std::string firmwareVersion;
    std::string firmwareLink;           // modules with firmware 200 or later
    std::string firmwareWithVoiceLink;  // modules with firmware 101 to 199 (English voice)
    std::string futLink;                // the firmware upgrade tool
    bool found = false;                 // at least one known key occurred
};

// Lines end at CR LF, LF or CR; empty lines are skipped; each line splits at its first "=";
// the key is upper-cased (ASCII) and compared exactly, without trimming; a later line with the
// same key wins; unknown keys are ignored.
UpdateDescriptor ParseUpdateDescriptor(std::string_view body);

// Every decimal digit of the text in order, read as one number (" v.1.41" is 141, "1.5" is 15,
// no digit is 0). A number too long for 64 bits stays at the largest value instead of wrapping.
std::uint64_t VersionNumber(std::string_view text);

// Which updates to offer.
struct UpdateOffers {
    bool loader = false;             // a newer configurator
    bool firmware = false;           // a newer firmware, modules with firmware 200 or later
    bool firmwareWithVoice = false;  // a newer firmware with voice, firmware 101 to 199
    bool Any() const { return loader || firmware || firmwareWithVoice; }
};

// ownVersionText: the configurator's version text; moduleFirmware: the connected module's
// firmware version number, nothing without a module (then only the configurator is compared).
UpdateOffers DecideUpdates(const UpdateDescriptor& descriptor, std::string_view ownVersionText,
                           std::optional<int> moduleFirmware);

// What the update window (or krd5) shows for the offers; empty links are sections not shown.
struct UpdateSections {
    std::string loaderLink;  // "Update for KRD5 Loader is available:"
    std::string moduleLink;  // "Update for KRD5 Module is available:"
    bool voiceNote = false;  // the module link is the firmware with English voice messages
    std::string futLink;     // "Use latest "Firmware Upgrade Tool" version ..."
};
UpdateSections SectionsFor(const UpdateDescriptor& descriptor, const UpdateOffers& offers);

// The note shown under a firmware-with-voice link.
inline constexpr std::string_view kVoiceNote =
    "Update file contains English voice messages used in call conversations with a module. "
    "Contact your distributor if you prefer voice messages in other language.";

// Only web addresses are handed to a browser: texts that begin with "http://" or "https://"
// (the scheme in any letter case).
bool IsWebAddress(std::string_view text);

}  // namespace krd5::update
