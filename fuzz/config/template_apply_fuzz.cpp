// Arbitrary key=value texts applied to a configuration as a configuration template: the load
// either applies whole or leaves the configuration as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/config_templates.h"
#include "link/ciphers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace krd5;
    using namespace krd5::config;
    // Every fuzzed text names the one language, so the load goes past the language check.
    std::string text =
        "Language=English\r\n" + std::string(reinterpret_cast<const char*>(data), size);
    auto file = Rc4Transform(tduomenys(text.begin(), text.end()), "fuzz");
    if (!file) return 0;
    auto keys = DecodeConfigurationTemplate(*file, "fuzz");
    if (!keys) return 0;
    ConfigContext ctx;
    ModuleConfiguration cfg = NewConfiguration();
    const ModuleConfiguration before = cfg;
    TemplateOutcome out = ApplyConfigurationTemplate(cfg, *keys, ctx, {"English"});
    if (!out.ok && !(cfg == before)) std::abort();
    return 0;
}
