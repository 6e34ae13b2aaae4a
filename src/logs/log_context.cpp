/*
 * Formats local date-times as text and supplies the log context's fallbacks. The clock falls back
 * to the system's local time when no function is set. 8-bit text falls back to one UTF-16 unit per
 * byte when no converter is set.
 */
#include "logs/log_context.h"

#include <cstdio>
#include <ctime>

namespace krd5::logs {

std::string DateTimeText(const LocalDateTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buf;
}

std::optional<LocalDateTime> LogClock::Now() const {
    return now ? now() : SystemLocalTime();
}

std::string LogClock::NowText() const {
    const auto t = Now();
    return t ? DateTimeText(*t) : std::string();
}

std::optional<LocalDateTime> SystemLocalTime() {
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    // std::time gives -1 when the time is unavailable; localtime_r is the reentrant POSIX form, so
    // callers on different threads do not share one static tm.
    if (seconds == static_cast<std::time_t>(-1) || localtime_r(&seconds, &local) == nullptr)
        return std::nullopt;
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::u16string LogTexts::Wide(std::string_view text) const {
    if (toWide) return toWide(text);
    std::u16string out;
    out.reserve(text.size());
    // Each byte is widened as unsigned, so 0xE9 becomes U+00E9 rather than a negative value.
    for (unsigned char c : text) out.push_back(c);
    return out;
}

std::u16string Ascii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace krd5::logs
