/*
 * Maps row kinds to the viewer's filter boxes and builds the stock filters. A LogFilter is one
 * checked flag per box. Shows looks up a kind's box and answers with that box's flag, letting
 * kinds outside every box through.
 */
#include "logs/log_filters.h"

namespace krd5::logs {

const std::array<LogBoxInfo, kLogBoxCount>& LogBoxes() {
    // checkedAtStart makes the starting filter: the alarm-server, keybus, serial and raw-data
    // boxes start unchecked, the rest checked.
    static constexpr std::array<LogBoxInfo, kLogBoxCount> kBoxes{{
        {LogBox::Sms, "SMS", "sms", true},
        {LogBox::GprsChannel1, "GPRS Channel 1", "gprs1", true},
        {LogBox::GprsChannel2, "GPRS Channel 2", "gprs2", true},
        {LogBox::AlarmServer, "", "alarm-server", false},
        {LogBox::Keybus, "KEYBUS events", "keybus", false},
        {LogBox::TechInfo, "Tech info", "tech", true},
        {LogBox::Call, "Call", "call", true},
        {LogBox::Pstn, "PSTN packets", "pstn", true},
        {LogBox::InputOutput, "Input / Output events", "io", true},
        {LogBox::Serial, "SERIAL events", "serial", false},
        {LogBox::RawData, "RAW DATA", "raw", false},
    }};
    return kBoxes;
}

std::optional<LogBox> BoxOfKind(std::uint8_t k) {
    // The kind sets below do not overlap, so the order of the tests does not change the answer.
    // For example, 49 lies outside 18..25 but is listed, so it goes to GPRS channel 1. Kinds such
    // as 0..2 and 37 fall through to no box.
    if (k >= 12 && k <= 17) return LogBox::Sms;
    if ((k >= 18 && k <= 25) || k == 49 || k == 51 || k == 56) return LogBox::GprsChannel1;
    if ((k >= 26 && k <= 33) || k == 50 || k == 52 || k == 57) return LogBox::GprsChannel2;
    if (k >= 4 && k <= 7) return LogBox::AlarmServer;
    if (k >= 8 && k <= 11) return LogBox::Keybus;
    if (k == 34 || k == 55) return LogBox::TechInfo;
    if (k == 35 || k == 36) return LogBox::Call;
    if (k == 3) return LogBox::Pstn;
    if (k == 38 || k == 39) return LogBox::InputOutput;
    if ((k >= 40 && k <= 45) || (k >= 62 && k <= 67)) return LogBox::Serial;
    if (k == 54 || k == 254) return LogBox::RawData;
    return std::nullopt;
}

LogFilter LogFilter::AtStart() {
    LogFilter f;
    for (const LogBoxInfo& b : LogBoxes()) f.SetChecked(b.box, b.checkedAtStart);
    return f;
}

LogFilter LogFilter::All() {
    LogFilter f;
    f.checked_.fill(true);
    return f;
}

LogFilter LogFilter::None() {
    // A default LogFilter has every box unchecked, because checked_ is value-initialized to false.
    return LogFilter();
}

bool LogFilter::Shows(std::uint8_t kind) const {
    const auto box = BoxOfKind(kind);
    // A kind with no box is shown under every filter, even None().
    return !box || Checked(*box);
}

}  // namespace krd5::logs
