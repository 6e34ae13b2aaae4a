// Arbitrary settings texts applied to a configuration: a text that applies is written again,
// and that text applied to a fresh configuration gives the same text (export and import agree
// on every value).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/settings_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace krd5::config;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ConfigContext ctx;
    SecretSources secrets;
    secrets.folder = "/nonexistent";
    secrets.environment = [](const char*) -> const char* { return nullptr; };
    ModuleConfiguration cfg = NewConfiguration();
    if (!ApplySettingsText(cfg, text, "fuzz", ctx, secrets).empty()) return 0;
    const std::string exported = FormatSettingsText(cfg, ctx, true);
    ModuleConfiguration again = NewConfiguration();
    if (!ApplySettingsText(again, exported, "exported", ctx, secrets).empty()) std::abort();
    if (FormatSettingsText(again, ctx, true) != exported) std::abort();
    return 0;
}
