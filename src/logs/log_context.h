#pragma once
// What the log code needs from around it: the phrases of the current language with its 8-bit
// code page, and the local clock. Both are plain values with usable defaults (no phrases,
// bytes taken as Latin-1, the system's clock), so that tests fix them and the core runs
// without a loaded language.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace krd5::logs {

// A local date and time, to the second.
struct LocalDateTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// The date-time text of rows and log lines: "2026-12-15 07:04:09".
std::string DateTimeText(const LocalDateTime& t);

// The local clock. The default reads the system's clock; an empty optional means the time
// could not be taken (the text is then empty).
struct LogClock {
    std::function<std::optional<LocalDateTime>()> now;

    std::optional<LocalDateTime> Now() const;
    // DateTimeText of Now(), or the empty text when the time could not be taken.
    std::string NowText() const;
};

// The system's local time; empty when the system cannot give it.
std::optional<LocalDateTime> SystemLocalTime();

// Phrases of the current language and its 8-bit code page.
struct LogTexts {
    std::function<std::u16string(int)> phrase;               // phrase n as UTF-16
    std::function<std::u16string(std::string_view)> toWide;  // 8-bit text of the language

    // Phrase n; the empty text when there is none.
    std::u16string Phrase(int n) const { return phrase ? phrase(n) : std::u16string(); }
    // The 8-bit text in UTF-16; without a language every byte is its own character.
    std::u16string Wide(std::string_view text) const;
};

// Plain ASCII into UTF-16 (entry names, labels, digits).
std::u16string Ascii(std::string_view text);

}  // namespace krd5::logs
