/*
 * Parses the update descriptor and decides from it which updates to offer. ParseUpdateDescriptor
 * fills an UpdateDescriptor line by line. DecideUpdates turns version texts into numbers through
 * VersionNumber and compares them with the configurator's version and the module's firmware.
 * SectionsFor turns the offers into the links to show. IsWebAddress checks a link before a browser
 * gets it.
 */
#include "update/update_rules.h"

#include <limits>

#include "link/codecs.h"

namespace krd5::update {

namespace {

// Only a to z change; all other bytes, non-ASCII ones too, pass through unchanged.
std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Any key other than the six known ones leaves the descriptor and its found flag untouched; a
// repeated key overwrites the earlier value.
void Store(UpdateDescriptor& d, const std::string& key, std::string value) {
    std::string* field = key == kKeyLoaderVersion           ? &d.loaderVersion
                         : key == kKeyLoaderLink            ? &d.loaderLink
                         : key == kKeyFirmwareVersion       ? &d.firmwareVersion
                         : key == kKeyFirmwareLink          ? &d.firmwareLink
                         : key == kKeyFirmwareWithVoiceLink ? &d.firmwareWithVoiceLink
                         : key == kKeyFutLink               ? &d.futLink
                                                            : nullptr;
    if (!field) return;
    *field = std::move(value);
    d.found = true;
}

}  // namespace

UpdateDescriptor ParseUpdateDescriptor(std::string_view body) {
    UpdateDescriptor d;
    std::size_t pos = 0;
    while (pos < body.size()) {
        std::size_t end = body.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = body.size();
        std::string value(body.substr(pos, end - pos));
        // CR LF is one line end; a lone CR or LF is one as well.
        pos = end + (body.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (value.empty()) continue;
        std::string key = AsciiUpper(SplitFirst(value, "="));
        Store(d, key, std::move(value));
    }
    return d;
}

std::uint64_t VersionNumber(std::string_view text) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') continue;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // This tests n * 10 + digit <= kMax without overflowing; twenty nines trip it on the last
        // digit, while nineteen still fit.
        if (n > (kMax - digit) / 10) return kMax;
        n = n * 10 + digit;
    }
    return n;
}

UpdateOffers DecideUpdates(const UpdateDescriptor& d, std::string_view ownVersionText,
                           std::optional<int> moduleFirmware) {
    UpdateOffers offers;
    offers.loader =
        VersionNumber(ownVersionText) < VersionNumber(d.loaderVersion) && !d.loaderLink.empty();
    if (moduleFirmware) {
        const int f = *moduleFirmware;
        const std::uint64_t a = VersionNumber(d.firmwareVersion);
        // A negative firmware number is never older, so the cast only ever sees values of 0 or
        // more.
        const bool older = f >= 0 && static_cast<std::uint64_t>(f) < a;
        // Example: firmware 150 against "2.10" (210) offers the voice firmware if its link is set.
        // Firmware 100 or below gets no offer, and firmware 250 against 210 is not older.
        if (f < 200)
            offers.firmwareWithVoice = f > 100 && older && !d.firmwareWithVoiceLink.empty();
        else
            offers.firmware = older && !d.firmwareLink.empty();
    }
    return offers;
}

UpdateSections SectionsFor(const UpdateDescriptor& d, const UpdateOffers& offers) {
    UpdateSections s;
    if (offers.loader) s.loaderLink = d.loaderLink;
    if (offers.firmware) s.moduleLink = d.firmwareLink;
    // Checked after the plain firmware, so the voice link would win if both offers were set.
    if (offers.firmwareWithVoice) {
        s.moduleLink = d.firmwareWithVoiceLink;
        s.voiceNote = true;
    }
    // The tool link shows only together with a module firmware link.
    if ((offers.firmware || offers.firmwareWithVoice) && !d.futLink.empty()) s.futLink = d.futLink;
    return s;
}

bool IsWebAddress(std::string_view text) {
    auto startsWith = [&](std::string_view prefix) {
        if (text.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = text[i];
            // Only the text is lowered; the prefixes are already written in lower case.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

}  // namespace krd5::update
