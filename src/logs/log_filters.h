#pragma once
// The filter boxes of the log viewer: which row kinds each box shows or hides. Kinds no box
// names (an "SMS IN TEXT" row, kind 37, for one) are always shown.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace krd5::logs {

enum class LogBox {
    Sms,
    GprsChannel1,
    GprsChannel2,
    AlarmServer,
    Keybus,
    TechInfo,
    Call,
    Pstn,
    InputOutput,
    Serial,
    RawData,
};
inline constexpr std::size_t kLogBoxCount = 11;

struct LogBoxInfo {
    LogBox box;
    std::string_view caption;  // empty for the alarm-server box: it shows the service's name
    std::string_view name;     // short name on the command line
    bool checkedAtStart;
};
const std::array<LogBoxInfo, kLogBoxCount>& LogBoxes();

// The box that shows or hides rows of a kind; empty for kinds that are always shown.
std::optional<LogBox> BoxOfKind(std::uint8_t kind);

class LogFilter {
  public:
    // The boxes as checked when the viewer starts.
    static LogFilter AtStart();
    static LogFilter All();
    static LogFilter None();

    bool Checked(LogBox box) const { return checked_[static_cast<std::size_t>(box)]; }
    void SetChecked(LogBox box, bool on) { checked_[static_cast<std::size_t>(box)] = on; }
    bool Shows(std::uint8_t kind) const;

  private:
    std::array<bool, kLogBoxCount> checked_{};
};

}  // namespace krd5::logs
