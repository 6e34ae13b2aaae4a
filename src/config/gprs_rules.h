#pragma once
// The GPRS page's rules that are not about widgets: which panels and marks show, the colours of
// the channel fields, and where the APN finder starts (what its text fields keep is the module
// text inventory's).

#include <string>
#include <string_view>
#include <vector>

#include "config/module_configuration.h"
#include "lang/data_files.h"

namespace krd5::config {

inline constexpr std::size_t kAccountLength = 4;
inline constexpr std::size_t kKeyDigits = 32;
inline constexpr std::size_t kHeartbeatEventDigits = 3;
inline constexpr std::size_t kApnLength = 50;
inline constexpr std::size_t kApnUserLength = 32;

// The key panel of a channel: protocol index 2, or 3 on a module with firmware 1.50o or later.
bool KeyPanelShown(int protocolIndex, const FirmwareFacts& firmware);
// The "!" beside the SMS backup numbers: there are numbers and channel 1 is not used.
bool SmsBackupMarkShown(const ModuleConfiguration& cfg);

enum class FieldColour { Window, ButtonFace, Warning };
enum class ChannelField { Address, Port, Protocol, Transport, Account, Key };
// A channel that is not used shows its fields in the button-face colour; a used one in the
// window colour, except an empty address or port (the warning colour).
FieldColour ChannelFieldColour(const ModuleConfiguration& cfg, int channel, ChannelField field);
// The APN: the warning colour when empty while a channel is used.
FieldColour ApnFieldColour(const ModuleConfiguration& cfg);

// The location the APN finder selects for a nation; -1 for none (nation 0 or no match).
int LocationOfNation(const std::vector<TAPNItem>& locations, int geoId);

}  // namespace krd5::config
