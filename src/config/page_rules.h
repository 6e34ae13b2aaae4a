#pragma once
// Page logic that is not about widgets: how the shown settings become record bytes and back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_context.h"
#include "config/module_configuration.h"
#include "link/codecs.h"

namespace krd5::config {

// ---------------------------------------------------------------- Contact ID events

struct DecodedCidEvent {
    int qualifier = 1;  // 1 new event, 3 restore
    std::string key;    // qualifier digit and three event digits
    int group = 0;      // 0..99
    int zone = 0;       // 0..999
};
// Five bytes of nibbles: qualifier byte, e1e2, e3 g1, g2 z1, z2 z3.
DecodedCidEvent DecodeCidEvent(const tduomenys& five);
tduomenys EncodeCidEvent(std::uint8_t qualifierByte, const std::uint8_t digits[3], int group,
                         int zone);

// The catalogue entry the event controls follow for a selection: the first entry with the
// same display name as the selected one (two entries may share a name).
int ControlsEntry(const std::vector<TCIDDescription>& catalogue, int selected);
// Selects a catalogue entry as the event-change procedure does: restore dropped when the entry
// allows none, the 24-hour value from the entry, both parameter columns reset.
void SelectInputEvent(tInput& input, int inputIndex, int selected,
                      const std::vector<TCIDDescription>& catalogue);

struct InputWire {
    std::uint8_t flags = 0;
    std::uint8_t maxViolations = 0;
    std::uint8_t sensitivity100 = 4;
    std::uint16_t noReactionSeconds = 0;
    tduomenys event;  // 5 bytes
};
InputWire BuildInput(const tInput& input, int inputIndex,
                     const std::vector<TCIDDescription>& catalogue);

// Stores an input record the module reported (the ShowInput rules). False when the record is
// not shown (function 3 or more): the input is then left as it was.
bool ShowInput(tInput& input, int inputIndex, const tduomenys& record11,
               const std::vector<TCIDDescription>& catalogue);

// Whether an input's stored event is one the catalogue should describe but does not: the input
// sends Contact ID events, no entry has its key, and it is not the all-zero event a factory
// default leaves behind.
bool InputEventUnknown(const tInput& input);

// The parameter column (0 first, 1 second) of the event an input has selected, from the entry
// its controls follow; a keyword other than the five is taken as "null". Unused when the input
// has no event selected.
ParameterColumn InputParameterColumn(const std::vector<TCIDDescription>& catalogue, int selected,
                                     int column, int inputIndex);
// The number a column shows for a selected index (first number + index).
int ParameterNumber(const ParameterColumn& column, int index);

// The SMS the module also sends for a Contact ID event (the blue "SMS" mark of an input): the
// module's SMS phrases and the names the parameter grid shows (n1 first column, n2 second),
// joined with single blanks. Nothing for an event key the module sends no SMS for.
std::optional<std::string> InputEventSms(std::string_view key,
                                         const std::array<std::string, 20>& smsPhrases,
                                         std::string_view n1, std::string_view n2);
// The red "!" of an input: it sends an SMS, but no user gets alarm SMS.
bool InputSmsWarning(const ModuleConfiguration& cfg, int inputIndex);

// ---------------------------------------------------------------- users

// The access PIN row of the Users page: shown in the Communicator mode, and in the other modes
// while the PIN is too short to be sent, so that the send's refusal, which selects the Users
// page, leads to where the PIN can be entered.
bool AccessPinRowShown(WorkMode mode, std::string_view accessPin);

// ---------------------------------------------------------------- outputs

// The function codes the list offers: 0..3, and 6 when firmware 150 holds.
bool OutputCodeOffered(int code, bool firmware150);
struct OutputWire {
    std::uint8_t flags = 0;
    std::uint16_t duration = 1;
};
// Functions 1..3 force pulse, function 6 forces on/off; bits 4, 6, 7 written as 0.
OutputWire BuildOutput(const tOutput& output);

// ---------------------------------------------------------------- option words for writing

int ProtocolListCount(const FirmwareFacts& firmware);  // 4 with firmware 150, else 3
// The word as the GPRS page builds it: protocols as list index + 1, channel 2 mode 2 as 3, the
// "Put same to PSTN" bits set while their boxes are hidden (by the configuration's firmware
// facts, so a send, a recorded template, a configuration template and the factory default
// agree).
std::uint32_t ConnectionWordForWrite(const ModuleConfiguration& cfg);
std::uint32_t ControlWordForWrite(const ModuleConfiguration& cfg);
std::uint32_t WorkModeBits(WorkMode mode);

// Heartbeat event ID: three digits, each read as a hex digit (missing or not hex = 0).
std::uint16_t HeartbeatEventValue(const std::string& digits);
// The encryption key text right-padded with "0" to 32 digits, cut, as 16 bytes. Throws HexError.
tduomenys KeyBytes(const std::string& keyText);
double KissOffSeconds(std::uint16_t wire);

// ---------------------------------------------------------------- alarm server

// Stores a reported block and shows it: controls from the bits, changed mark cleared.
void ShowAlarmSettings(AlarmSettingsBlock& alarm, const tduomenys& block);
// Writes the controls into the stored block (factory values with defaults); sets the changed
// mark when a byte changed. Nothing happens when the block is shorter than 16 bytes.
void BuildAlarmSettings(AlarmSettingsBlock& alarm, bool defaults);
// The automatic state of the register box.
void UpdateRegisterRequest(AlarmSettingsBlock& alarm);

// ---------------------------------------------------------------- GSM networks

inline constexpr int kPhraseCurrentNetwork = 173;
// The signal column of the network list: five stars, filled ones for the percent (level x 100 /
// 63, rounded: 1 above 0, 2 above 20, 3 above 40, 4 above 60, 5 above 80), "N/A" at 0 %.
std::u16string NetworkSignalText(int level);
// The name column: the operator name, and for the network in use " (" + current + ")".
std::u16string NetworkCaption(const NetworkEntry& entry, const std::u16string& current,
                              const PhraseSource& phrases);

// ---------------------------------------------------------------- zone voice

tduomenys ZoneVoiceRecord(const ZoneVoiceIndexes& zv, int zone);  // 9 bytes
// Applies a 9-byte record; shorter records and zones above 63 are ignored.
void ApplyZoneVoiceRecord(ZoneVoiceIndexes& zv, const tduomenys& record);

// ---------------------------------------------------------------- item names

// Whether an item-name report carries the last name a read asks for (PGM output 16).
bool IsLastItemName(const tduomenys& payload);

// ---------------------------------------------------------------- custom Contact ID SMS

// The union of the users' entries (users with a number, at most 20 each), at most 20 positions.
std::vector<int> CustomSmsUnion(const ModuleConfiguration& cfg);
// Recomputes every user's mask from the union.
void RecomputeCustomSmsMasks(ModuleConfiguration& cfg, const std::vector<int>& unionList);
// The 60 bytes of one entry at a position.
tduomenys CustomSmsEntryBytes(const TCustomCIDSMS& entry, const PhraseSource& phrases);
// The description of an entry: its phrase when it has one, else the text of the list.
std::u16string CustomSmsDescription(const TCustomCIDSMS& entry, const PhraseSource& phrases);
// Rebuilds a user's list from a reported mask, matching the module's current entries.
void ApplyCustomSmsMask(ModuleConfiguration& cfg, const std::vector<TCustomCIDSMS>& list, int user,
                        std::uint32_t mask);

// Notification store rule: an empty number keeps no flags and no entries.
void NormaliseUser(UserRecord& user);

}  // namespace krd5::config
