// Feeds arbitrary deciphered text to the configuration-template reader and its value parsers.
#include <cstddef>
#include <cstdint>

#include "config/template_files.h"
#include "link/ciphers.h"

// The input is first run through Rc4Transform with the key "fuzz", so the template decoder sees
// arbitrary deciphered text; an empty result from either step ends the run with 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const krd5::tduomenys plain(data, data + size);
    auto file = krd5::Rc4Transform(plain, "fuzz");
    if (!file) return 0;
    auto keys = krd5::DecodeConfigurationTemplate(*file, "fuzz");
    if (!keys) return 0;
    // Each entry's value goes through both parsers and is looked up again by its key; the results
    // are discarded.
    for (const auto& [key, value] : keys->entries()) {
        (void)krd5::ParseTemplateInt(value);
        (void)krd5::ParseTemplateBool(value);
        (void)keys->value(key);
    }
    return 0;
}
