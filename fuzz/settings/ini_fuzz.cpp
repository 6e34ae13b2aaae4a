// Settings.ini text on arbitrary bytes: reading any key, and writing one, which must read back
// and leave every other key's value as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/ini_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace krd5::settings;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto language = ReadIniValue(text, "Settings", "Language");
    const auto other = ReadIniValue(text, "Settings", "FullLog");
    const std::string written = WriteIniValue(text, "Settings", "Language", "English");
    if (ReadIniValue(written, "settings", "language") != std::optional<std::string>("English"))
        std::abort();
    if (ReadIniValue(written, "Settings", "FullLog") != other) std::abort();
    (void)language;
    return 0;
}
