/*
 * Corrects numbers by clamping them to the control limits and filters typed texts to the
 * characters a field allows before cutting them to length. The remaining helpers set one
 * configuration value together with the values that depend on it. Everything writes into the
 * objects passed in; nothing here keeps state of its own.
 */
#include "config/value_rules.h"

#include <algorithm>

#include "config/module_texts.h"
#include "config/page_rules.h"

namespace krd5::config {

namespace {

std::string Cut(std::string s, std::size_t n) {
    // Cuts by bytes, not characters.
    if (s.size() > n) s.resize(n);
    return s;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::uint16_t CorrectDuration(std::int64_t seconds) {
    return static_cast<std::uint16_t>(
        std::clamp(seconds, kDurationMinSeconds, kDurationMaxSeconds));
}

std::uint16_t CorrectNoReaction(std::int64_t seconds) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(seconds, 0, kNoReactionMaxSeconds));
}

int CorrectHeartbeatPeriod(std::int64_t seconds) {
    return static_cast<int>(
        std::clamp<std::int64_t>(seconds, kHeartbeatPeriodMin, kHeartbeatPeriodMax));
}

int CorrectSensitivity(int ms) {
    constexpr int kUnit = 100;
    // Clamping comes before flooring to hundreds by integer division, so 350 becomes 400 and 2599
    // becomes 2500.
    return std::clamp(ms, kSensitivityMinMs, kSensitivityMaxMs) / kUnit * kUnit;
}

double CorrectKissOff(double seconds) {
    // A NaN compares unequal to itself and would pass through std::clamp unchanged, so it is
    // mapped to the minimum.
    if (!(seconds == seconds)) return kKissOffMinSeconds;  // not a number
    return std::clamp(seconds, kKissOffMinSeconds, kKissOffMaxSeconds);
}

std::string InputSmsText(std::string_view typed) {
    std::string out;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const char c = typed[i];
        if (c == '\r' || c == '\n') {
            // A CR directly followed by LF is consumed as one break: "a\r\nb" gives "a b", while
            // "a\n\rb" gives two blanks.
            if (c == '\r' && i + 1 < typed.size() && typed[i + 1] == '\n') ++i;
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    // The cut comes after the replacement, so each break counts as one character toward the 50.
    return Cut(std::move(out), kInputSmsTextLength);
}

std::string PinDigits(std::string_view typed) {
    return EnterTextUtf8(TextField::AccessPin, typed, 0).bytes;
}

std::string MagellanPasswordText(std::string_view typed) {
    std::string out;
    for (char c : typed) {
        // Only b-f are upper-cased; 'a' and 'A' are then dropped with every other character, so
        // "1a2b" gives "12B".
        if (c >= 'b' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        if (IsDigit(c) || (c >= 'B' && c <= 'F')) out.push_back(c);
    }
    return Cut(std::move(out), kMagellanPasswordLength);
}

std::string PortText(std::string_view typed) {
    std::string out;
    for (char c : typed)
        if (IsDigit(c)) out.push_back(c);
    return Cut(std::move(out), kPortDigits);
}

std::string AddressText(std::string_view typed) {
    std::string out;
    for (char c : typed) {
        // Bytes above 127 are kept one by one, so every byte of a UTF-8 sequence passes the
        // filter.
        const auto u = static_cast<unsigned char>(c);
        const bool letterOrDigit =
            IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || u > 127;
        if (letterOrDigit || c == '.' || c == '-') out.push_back(c);
    }
    return Cut(std::move(out), kAddressLength);
}

void SetUsbPasswordInUse(ModuleControlWord& control, bool on) {
    control.SetUsbPassword(on);
    // Clearing the USB box leaves the GPRS protection as it is.
    if (on) control.SetGprsProtected(false);
}

void SetHeartbeatEventEnabled(ModuleConfiguration& cfg, bool on) {
    cfg.heartbeatEventEnabled = on;
    // Only disabling resets the ID; enabling keeps whatever ID the field holds.
    if (!on) cfg.heartbeatEventId = kDefaultHeartbeatEventId;
}

void NormalisePhoneType(UserRecord& user) {
    // Only the iPhone bit in flags2 is cleared, and only when both bits are set; flags1 is
    // untouched.
    if ((user.flags1 & userbits::kAndroid) && (user.flags2 & userbits::kIPhone))
        user.flags2 = static_cast<std::uint8_t>(user.flags2 & ~userbits::kIPhone);
}

void SetChannelMode(ModuleConfiguration& cfg, int channel, ConnectionWord::Channel2Mode mode) {
    using Mode = ConnectionWord::Channel2Mode;
    // Channel 0 has only an in-use bit, so any mode other than NotUsed, reserve included, marks it
    // used.
    if (channel == 0)
        cfg.connection.SetChannel1Used(mode != Mode::NotUsed);
    else
        cfg.connection.SetChannel2(mode);
    if (mode == Mode::NotUsed) return;
    const int count = ProtocolListCount(cfg.firmware);
    // The stored protocol index is read against the protocol count of this firmware and written
    // back.
    cfg.connection.SetProtocolIndex(channel, cfg.connection.ProtocolIndex(channel, count));
}

bool SetOutputFunction(ModuleConfiguration& cfg, int output, int code) {
    if (output < 0 || output >= kOutputCount) return false;
    if (!OutputCodeOffered(code, cfg.firmware.AtLeast(150))) return false;
    tOutput& o = cfg.outputs[output];
    // Only the function bits are replaced; other flag bits survive, and code 0 leaves Pulse as it
    // was.
    std::uint8_t flags = static_cast<std::uint8_t>((o.flags & ~outputbits::kFunctionMask) | code);
    if (code >= 1 && code <= 3) flags |= outputbits::kPulse;
    if (code == 6) flags = static_cast<std::uint8_t>(flags & ~outputbits::kPulse);
    o.flags = flags;
    return true;
}

void ChangeWorkMode(ModuleConfiguration& cfg, WorkMode mode,
                    const std::vector<TCIDDescription>& catalogue) {
    // The mode's own changes come first, so the input events are then chosen against the
    // configuration the new mode left; every input gets function 0 and event index 0.
    ApplyWorkMode(cfg, mode);
    for (int i = 0; i < kInputCount; ++i) {
        cfg.inputs[i].function = 0;
        SelectInputEvent(cfg.inputs[i], i, 0, catalogue);
    }
    for (int i = 0; i < kOutputCount; ++i) SetOutputFunction(cfg, i, 0);
}

}  // namespace krd5::config
