// The simulator's state reader on arbitrary text: a state it takes is written back to a text
// that it reads again to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "link/timer_service.h"
#include "sim/module_simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace krd5;
    VirtualClock clock;
    sim::ModuleSimulator module(clock);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!module.loadRecords(text, &error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    const std::string saved = module.saveRecords();
    sim::ModuleSimulator again(clock);
    if (!again.loadRecords(saved, &error) || again.saveRecords() != saved) std::abort();
    return 0;
}
