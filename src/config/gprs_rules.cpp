/*
 * Decides the GPRS page's visibility and colour rules from the configuration and firmware facts,
 * and finds where the APN finder starts from a nation's geographic id.
 */
#include "config/gprs_rules.h"

#include <cctype>

namespace krd5::config {

bool KeyPanelShown(int protocolIndex, const FirmwareFacts& firmware) {
    // Protocol index 2 shows the panel whatever the firmware.
    if (protocolIndex == 2) return true;
    // known is tested first because AtLeast alone answers true for unknown firmware, so index 3
    // without a module hides the panel. For example, 150 "p" and 151 "" show it, while 150 "n"
    // does not.
    return protocolIndex == 3 && firmware.known && firmware.AtLeast(150, "o");
}

bool SmsBackupMarkShown(const ModuleConfiguration& cfg) {
    // While channel 1 is used, the mark is never shown, whatever the users' flags.
    if (cfg.connection.Channel1Used()) return false;
    for (const UserRecord& u : cfg.users)
        if (!u.phone.empty() && (u.flags2 & userbits::kSmsBackup)) return true;
    return false;
}

FieldColour ChannelFieldColour(const ModuleConfiguration& cfg, int channel, ChannelField field) {
    // The channel is tested before cfg.channels is indexed, so an unused channel is button-face
    // even when its address is empty.
    if (!cfg.connection.ChannelUsed(channel)) return FieldColour::ButtonFace;
    const GprsChannel& ch = cfg.channels[static_cast<std::size_t>(channel)];
    if (field == ChannelField::Address && ch.address.empty()) return FieldColour::Warning;
    if (field == ChannelField::Port && ch.port.empty()) return FieldColour::Warning;
    return FieldColour::Window;
}

FieldColour ApnFieldColour(const ModuleConfiguration& cfg) {
    const bool used = cfg.connection.ChannelUsed(0) || cfg.connection.ChannelUsed(1);
    return used && cfg.apn.empty() ? FieldColour::Warning : FieldColour::Window;
}

// Nation 0 means none, so it never matches a location that happens to carry id 0.
int LocationOfNation(const std::vector<TAPNItem>& locations, int geoId) {
    if (geoId == 0) return -1;
    for (std::size_t i = 0; i < locations.size(); ++i)
        if (locations[i].geoId == geoId) return static_cast<int>(i);
    return -1;
}

}  // namespace krd5::config
