// Arbitrary record streams replayed through the report parser into a configuration, then
// written again: every record code and length reaches the handlers and the write plan.
#include <cstddef>
#include <cstdint>

#include "config/config_templates.h"
#include "config/write_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace krd5;
    using namespace krd5::config;
    const tduomenys stream(data, data + size);
    ConfigContext ctx;
    ModuleConfiguration cfg = NewConfiguration();
    ReplayRecords(cfg, SplitRecordStream(stream), ctx);
    ctx.link.recording = true;
    (void)SendAllSettings(cfg, ctx);
    return 0;
}
