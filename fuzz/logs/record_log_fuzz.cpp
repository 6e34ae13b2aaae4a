// The event-log decoder on streams of records of 0 to 61 bytes (live and from a file, full log
// on and off, one decoder so the state between records is exercised), and the saved-log reader
// on the same bytes taken as deciphered text.
//
// Input: a stream of [control byte, record bytes...]; the control byte's low six bits give the
// record length (cut to 61 and to what is left), bit 6 the live flag, bit 7 the full-log flag.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "logs/saved_logs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace krd5;
    using namespace krd5::logs;
    LogTexts texts;
    texts.phrase = [](int n) { return n % 7 == 0 ? std::u16string() : std::u16string(u"P"); };
    LogClock clock;
    clock.now = [] { return LocalDateTime{2026, 1, 5, 7, 4, 9}; };

    EventLogDecoder decoder(texts, clock);
    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t control = data[pos++];
        std::size_t n = control & 0x3F;
        if (n > kEventLogRecordLength) n = kEventLogRecordLength;
        if (n > size - pos) n = size - pos;
        const tduomenys record(data + pos, data + pos + n);
        pos += n;
        (void)decoder.Decode(record, (control & 0x40) != 0, (control & 0x80) != 0);
    }

    EventLogDecoder reader(texts, clock);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)DecodeSavedLogText(text, reader, size % 2 == 0);
    return 0;
}
