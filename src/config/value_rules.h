#pragma once
// The rules that correct or filter a value on its way into the configuration, as the page
// controls apply them: the pages call these for every edit, and the template applier calls them
// for every value it applies, so that a template and the pages give the same bytes. Nothing here
// wraps a value: out of range is corrected to the nearest limit.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/module_configuration.h"
#include "lang/data_files.h"

namespace krd5::config {

// ---------------------------------------------------------------- limits of the controls

inline constexpr std::int64_t kDurationMinSeconds = 1;        // 00:00:01
inline constexpr std::int64_t kDurationMaxSeconds = 65535;    // 18:12:15
inline constexpr std::int64_t kNoReactionMaxSeconds = 65535;  // 18:12:15
inline constexpr std::size_t kInputSmsTextLength = 50;
inline constexpr std::size_t kPinDigits = 8;  // access PIN and SIM PIN
inline constexpr std::size_t kMagellanPasswordLength = 4;
inline constexpr std::size_t kPortDigits = 5;
inline constexpr std::size_t kAddressLength = 44;
inline constexpr int kHeartbeatPeriodMin = 10;
inline constexpr int kHeartbeatPeriodMax = 65000;
inline constexpr char kDefaultHeartbeatEventId[] = "602";
inline constexpr double kKissOffMinSeconds = 0.8;
inline constexpr double kKissOffMaxSeconds = 1.5;

// ---------------------------------------------------------------- numbers

// An output's pulse length: 0 becomes 1 s, above 65535 s becomes 65535 s (18:12:15).
std::uint16_t CorrectDuration(std::int64_t seconds);
// An input's no-reaction time: above 65535 s becomes 65535 s; below 0, 0.
std::uint16_t CorrectNoReaction(std::int64_t seconds);
// The heartbeat period: 10 to 65000 s.
int CorrectHeartbeatPeriod(std::int64_t seconds);
// The PSTN kiss-off time: 0.8 to 1.5 s.
double CorrectKissOff(double seconds);
// An input's sensitivity: 400 to 2500 ms, in whole hundreds (the module keeps ms / 100), so
// 1250 is kept as 1200.
int CorrectSensitivity(int ms);

// ---------------------------------------------------------------- texts

// An input's SMS text: every line break (CR LF, CR or LF) becomes one blank; cut to 50.
std::string InputSmsText(std::string_view typed);
// Access PIN and SIM PIN: digits only, 8 at most.
std::string PinDigits(std::string_view typed);
// The Magellan PC password: 0-9 and B-F (letters upper-cased), 4 characters at most.
std::string MagellanPasswordText(std::string_view typed);
// A channel's port: digits only, 5 at most.
std::string PortText(std::string_view typed);
// A channel's address: control characters and punctuation other than "." and "-" dropped
// (characters above 127 stay), 44 characters at most. "-" stays so that host names such as
// "alarm-gw.example.net" can be entered.
std::string AddressText(std::string_view typed);

// ---------------------------------------------------------------- boxes and lists

// "Use password on USB connect": checking it clears "Use password to prevent GPRS Settings
// changing" (the module asks for the password on every connection anyway).
void SetUsbPasswordInUse(ModuleControlWord& control, bool on);
// "HeartBeat Event ID:" box; clearing it puts "602" back into the field.
void SetHeartbeatEventEnabled(ModuleConfiguration& cfg, bool on);
// The phone type of a user: with both the Android and the iPhone bit set, Android stays.
void NormalisePhoneType(UserRecord& user);
// A channel's mode (channel 0: not used / used; channel 1 also reserve). A channel in use whose
// protocol is not in the list falls back to the first entry; the transport is a bit and always
// has a value.
void SetChannelMode(ModuleConfiguration& cfg, int channel, ConnectionWord::Channel2Mode mode);
// An output's function (code 0-3, and 6 with firmware 150): false and nothing changed when the
// list does not offer the code. Codes 1-3 switch "Pulse" on, code 6 switches it off.
bool SetOutputFunction(ModuleConfiguration& cfg, int output, int code);
// The work mode chosen on the main screen: the mode's own changes, then every input and output
// list starts over (input functions "Not used", each event list at its first entry with the
// event-change rules, output functions "Manual").
void ChangeWorkMode(ModuleConfiguration& cfg, WorkMode mode,
                    const std::vector<TCIDDescription>& catalogue);

}  // namespace krd5::config
