#pragma once
// Write plans: "Send data to Module" and the factory default as ordered lists of requests and
// pauses, built and checked whole before the first request goes out. The link executes a plan
// (or records it into a template); the bytes on the wire and in the template come from here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config_context.h"
#include "config/errors.h"
#include "config/module_configuration.h"
#include "link/codecs.h"

namespace krd5::config {

struct PlanStep {
    enum class Kind { Request, Pause };
    Kind kind = Kind::Request;
    tduomenys request;  // 63 bytes, code in byte 0
    int pauseMs = 0;

    std::uint8_t Code() const { return request.empty() ? 0 : request[0]; }
    bool IsPause() const { return kind == Kind::Pause; }
};

struct WritePlan {
    std::vector<PlanStep> steps;
    // Start the verifying read 100 ms after the last request was handed over (not while recording).
    bool verifyingRead = true;

    std::size_t RequestCount() const;
    std::vector<tduomenys> Requests() const;
    int TotalPauseMs() const;
};

// The wizard page a failed check selects.
enum class WizardPage { None, Users, Gprs };

struct PlanError {
    int phrase = 0;  // message phrase of a failed check; 0 when error tells what is wrong
    WizardPage page = WizardPage::None;
    Error error;  // a value the plan cannot be built with (bad hex, bad digits)
};

struct PlanResult {
    std::optional<WritePlan> plan;
    PlanError error;
    bool ok() const { return plan.has_value(); }
};

// Phrase numbers of the checks.
inline constexpr int kPhrasePinTooShort = 92;
inline constexpr int kPhraseChannelIncomplete = 82;

// The input checks in order PIN, channels; both pass while recording.
std::optional<PlanError> CheckBeforeSend(const ModuleConfiguration& cfg, const LinkFacts& link);

// "Send data to Module". On success the configuration takes the updates the send makes (custom
// SMS masks, the alarm-server block and its changed mark); on failure it is left untouched and
// nothing is to be sent.
PlanResult SendAllSettings(ModuleConfiguration& cfg, const ConfigContext& ctx);

// "Set settings to factory default": resets the configuration and writes the factory values.
PlanResult FactoryDefault(ModuleConfiguration& cfg, const ConfigContext& ctx);

// Pieces that other actions use too.
void AppendItemNames(std::vector<PlanStep>& steps, const ModuleConfiguration& cfg,
                     const ConfigContext& ctx);
void AppendPhrases(std::vector<PlanStep>& steps, const ModuleConfiguration& cfg,
                   const ConfigContext& ctx);
void AppendZoneVoiceIndexes(std::vector<PlanStep>& steps, const ModuleConfiguration& cfg);
void AppendDeleteAllRegisteredUsers(std::vector<PlanStep>& steps, const ConfigContext& ctx);

// What the pages offer for a configuration, from its firmware facts and module kind.
struct FirmwareOffers {
    int protocolCount = 3;           // receiver protocol list entries
    bool samePstnBoxes = false;      // the two "Put same to PSTN" boxes
    bool gsmNetworks = false;        // network selection group
    bool controlViaGprs = false;     // alarm server "Control via GPRS" group and register box
    bool alarmServerInfo = false;    // "Alarm server info" group
    bool customSmsGroup = false;     // custom Contact ID SMS rows of the notifications
    bool customSmsWrites = false;    // custom SMS entries and masks are written
    bool outputArmDisarm = false;    // output function 6
    bool secondRemoteUsers = false;  // remote-application users 6..10 can be deleted
    int phraseRows = 20;             // rows of the additional-phrases list
    bool outputPages = true;         // not on a basic module
    bool relayOutputs = true;        // outputs 3 and 4 exist
    bool advancedMode = false;       // the "Advanced communicator" work mode
};
FirmwareOffers OffersFor(const FirmwareFacts& firmware, const ModuleKind& kind);

// The connection text of a channel: address, plus ":" and the port when a port is set.
std::string ConnectionText(const GprsChannel& ch);

}  // namespace krd5::config
