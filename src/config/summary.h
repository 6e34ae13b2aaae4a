#pragma once
// The Summary: the whole configuration as lines of styled text that the installer checks before
// writing and prints for the customer. Labels and values are the translated captions of the
// pages' controls (by component name, from the language file) and language phrases, so the text
// follows the interface language. Built without widgets: the page only lays the lines out.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_context.h"
#include "config/module_configuration.h"

namespace krd5 {
class LanguageTable;
}

namespace krd5::config {

// Heading: underlined black; Title: an input's or output's title, pure blue; Label: bold;
// Value: regular black.
enum class SummaryStyle : std::uint8_t { Value, Label, Heading, Title };

struct SummaryRun {
    SummaryStyle style = SummaryStyle::Value;
    std::u16string text;
    bool operator==(const SummaryRun&) const = default;
};

struct SummaryLine {
    std::vector<SummaryRun> runs;
    std::u16string Text() const;
    bool operator==(const SummaryLine&) const = default;
};

// A control's translated caption by component name (for a list, its items each followed by a
// TAB); empty when the language names no such control.
using CaptionLookup = std::function<std::u16string(std::string_view control)>;

// A caption the Summary uses: the control that carries it and its designed English text (shown
// when the language lacks the control). Lists give their items separated by "|".
struct SummaryCaption {
    const char* control;
    const char* english;
};

namespace summary_captions {
// Main screen
inline constexpr SummaryCaption kKrdType{"GroupBoxKrdType", "KRD Type"};
inline constexpr SummaryCaption kModeAlarmSystem{"RadioAlarmSystem", "Alarm System"};
inline constexpr SummaryCaption kModeCommunicator{"RadioCommunicator", "Communicator"};
inline constexpr SummaryCaption kModeAdvanced{"RadioAdvanced", "Advanced communicator"};
inline constexpr SummaryCaption kModeMagellan{"RadioMagellan", "Magellan"};
// Users and notifications
inline constexpr SummaryCaption kArmingSms{"CheckBoxArmingSms", "Arming SMS"};
inline constexpr SummaryCaption kDisarmingSms{"CheckBoxDisarmingSms", "Disarming SMS"};
inline constexpr SummaryCaption kCallOnAlarm{"CheckBoxCallOnAlarm", "Call on Alarm"};
inline constexpr SummaryCaption kSmartphone{"LabelSmartphone", "Smartphone:"};
inline constexpr SummaryCaption kPhoneTypes{"ComboBoxPhoneType", "No|Android|iPhone"};
inline constexpr SummaryCaption kMandatoryCall{"CheckBoxMandatoryCall", "Mandatory Call"};
inline constexpr SummaryCaption kPeriodicTest{"CheckBoxPeriodicTest", "Periodic SMS test"};
inline constexpr SummaryCaption kDays{"LabelDays", "days"};
inline constexpr SummaryCaption kAlarmSms{"CheckBoxAlarmSms", "Alarm SMS"};
inline constexpr SummaryCaption kTroubleSms{"CheckBoxTroubleSms", "Trouble SMS"};
inline constexpr SummaryCaption kLimitedTroubleSms{"CheckBoxLimitedTroubleSms",
                                                   "Limited trouble SMS"};
inline constexpr SummaryCaption kBypassReports{"CheckBoxBypassReports", "Bypass raports"};
inline constexpr SummaryCaption kPgmStateReports{"CheckBoxPgmStateReports", "PGM State raports"};
inline constexpr SummaryCaption kForwardUnknownSms{"CheckBoxForwardUnknownSms",
                                                   "Forward unknown SMS"};
inline constexpr SummaryCaption kArmOnShortCall{"CheckBoxArmOnShortCall",
                                                "Change arm state on short call"};
inline constexpr SummaryCaption kSmsBackup{"CheckBoxSmsBackup", "SMS backup"};
inline constexpr SummaryCaption kProhibitControl{"CheckBoxProhibitControl",
                                                 "Prohibit module control"};
inline constexpr SummaryCaption kPushNotifications{"CheckBoxPushNotifications",
                                                   "Push notifications"};
inline constexpr SummaryCaption kAccessPin{"LabelAccessPin", "Access PIN:"};
// GPRS reporting
inline constexpr SummaryCaption kChannel1{"GroupBoxChannel1", "Channel 1"};
inline constexpr SummaryCaption kChannel2{"GroupBoxChannel2", "Channel 2"};
inline constexpr SummaryCaption kChannelLabel{"LabelChannel1", "Channel:"};
inline constexpr SummaryCaption kChannel1List{"ComboBoxChannel1", "Not used|Used"};
inline constexpr SummaryCaption kChannel2List{"ComboBoxChannel2", "Not used|Used|Reserve"};
inline constexpr SummaryCaption kProtocol{"LabelProtocol1", "Protocol:"};
inline constexpr SummaryCaption kAccount{"LabelAccount1", "Account:"};
inline constexpr SummaryCaption kApn{"LabelApn", "APN:"};
inline constexpr SummaryCaption kApnUserName{"LabelApnUser", "APN user name:"};
inline constexpr SummaryCaption kApnPassword{"LabelApnPassword", "APN password:"};
inline constexpr SummaryCaption kHeartbeat{"CheckBoxHeartbeat", "HeartBeat check enabled"};
inline constexpr SummaryCaption kHeartbeatSec{"LabelSec", "sec"};
inline constexpr SummaryCaption kHeartbeatEvent{"CheckBoxHeartbeatEvent", "HeartBeat Event ID:"};
// Inputs
inline constexpr SummaryCaption kInputGroups[kInputCount] = {
    {"GroupBoxIn1", "IN1"}, {"GroupBoxIn2", "IN2"}, {"GroupBoxIn3", "IN3"},
    {"GroupBoxIn4", "IN4"}, {"GroupBoxIn5", "IN5"}, {"GroupBoxIn6", "IN6"}};
inline constexpr SummaryCaption kInputType{"LabelInputType", "Type:"};
inline constexpr SummaryCaption kInputTypes{"ComboBoxInputType", "NO|NC"};
inline constexpr SummaryCaption kSensitivity{"LabelSensitivity", "Sensitivity:"};
inline constexpr SummaryCaption kMs{"LabelMs", "ms"};
inline constexpr SummaryCaption kNoReaction{"LabelNoReaction", "No reaction time:"};
inline constexpr SummaryCaption kEvent{"LabelEvent", "Event:"};
inline constexpr SummaryCaption kParameters{"LabelParameters", "Parameters:"};
inline constexpr SummaryCaption kRestore{"CheckBoxRestore", "Restore"};
inline constexpr SummaryCaption kSmsText{"LabelSmsText", "SMS text:"};
// Outputs and their control
inline constexpr SummaryCaption kPulse{"RadioPulse", "Pulse"};
inline constexpr SummaryCaption kBiswitch{"RadioBiswitch", "Biswitch"};
inline constexpr SummaryCaption kInversion{"CheckBoxInversion", "Inversion"};
inline constexpr SummaryCaption kControlOutputs[kOutputCount] = {
    {"CheckBoxControlOc1", "OC1 (1)"},
    {"CheckBoxControlOc2", "OC2 (2)"},
    {"CheckBoxControlRelay1", "Relay 1 (3)"},
    {"CheckBoxControlRelay2", "Relay 2 (4)"}};
// Security
inline constexpr SummaryCaption kOwnerName{"LabelOwnerName", "KRD3 owner name:"};
inline constexpr SummaryCaption kUsbPassword{"CheckBoxUsbPassword", "Use password on USB connect"};
inline constexpr SummaryCaption kGprsPassword{"CheckBoxGprsProtection",
                                              "Use password to prevent GPRS Settings changing"};
// GSM modem
inline constexpr SummaryCaption kSimPin{"GroupSimPin", "SIM PIN"};
inline constexpr SummaryCaption kModemRestart{"LabelModemRestart", "Modem restart every (hour):"};
inline constexpr SummaryCaption kTcpStatistics{"CheckTcpStatistics", "Show TCP statistics"};
// Alarm server
inline constexpr SummaryCaption kAlarmReporting{"GroupReporting", "Alarm server reporting"};
inline constexpr SummaryCaption kEveryEvent{"CheckEveryEvent", "Every event"};
inline constexpr SummaryCaption kEventLog{"LabelEventLog", "Event log:"};
inline constexpr SummaryCaption kEventLogList{"ComboEventLog",
                                              "No|10 minutes|1 hour|24 hours|Every week"};
inline constexpr SummaryCaption kStayConnected{"CheckStayConnected",
                                               "Control via GPRS (stay connected)"};
inline constexpr SummaryCaption kTechnicalInfo{"LabelTechnicalInfo", "Technical info:"};
inline constexpr SummaryCaption kTechnicalInfoList{"ComboTechnicalInfo",
                                                   "No|10 minutes|1 hour|24 hours|Every week"};
inline constexpr SummaryCaption kSystemBi{"LabelSystemBI", "System BI:"};
inline constexpr SummaryCaption kAlarmPrivacy{"GroupPrivacy", "Alarm server privacy"};
inline constexpr SummaryCaption kReportUserNames{"CheckReportUserNames", "Report user names"};
inline constexpr SummaryCaption kReportZoneNames{"CheckReportZoneNames", "Report zone names"};
inline constexpr SummaryCaption kSaveEventLog{"CheckSaveEventLog", "Save event log"};
}  // namespace summary_captions

// Phrases of the Summary.
inline constexpr int kPhraseSummaryUsers = 75;
inline constexpr int kPhraseSummaryAddress = 76;
inline constexpr int kPhraseSummaryOutputControl = 79;
inline constexpr int kPhraseHours = 83;
inline constexpr int kPhraseMinutes = 84;
inline constexpr int kPhraseSeconds = 85;
inline constexpr int kPhraseSummaryYes = 153;
inline constexpr int kPhraseSummaryNo = 154;

inline constexpr int kSummarySeparatorLength = 112;
// Passwords and PINs are shown as this many asterisks.
inline constexpr int kSummaryMaskLength = 8;

// The Summary's lines for a configuration: ctx gives the phrases, the Contact ID catalogue and
// whether the module reports its GPRS settings locked.
std::vector<SummaryLine> BuildSummary(const ModuleConfiguration& cfg, const ConfigContext& ctx,
                                      const CaptionLookup& captions);

// The lines as plain text, each followed by a line feed.
std::u16string SummaryText(const std::vector<SummaryLine>& lines);

// A duration as hours, minutes and seconds with the language's units, zero hours and zero
// minutes left out ("1 h 5 s").
std::u16string SummaryDuration(int seconds, const PhraseSource& phrases);

// Captions of the main window's controls in one language of the table (converted with its code
// page); 65535 means the current language.
CaptionLookup LanguageCaptions(const LanguageTable& table, int language);

}  // namespace krd5::config
