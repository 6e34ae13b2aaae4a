// The firmware version and letter parsed from arbitrary product strings, and what the walk and
// the firmware checks make of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "link/timer_service.h"
#include "link/tkrd2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace krd5;
    const std::string product(reinterpret_cast<const char*>(data), size);
    const FirmwareId id = ParseFirmware(product);
    if (id.letter.size() > 1) std::abort();
    VirtualClock clock;
    TKRD2 link(clock);
    link.SetWriter([](const tduomenys&) { return true; });
    link.DeviceClaimed({product, "SN1", 0x0150});
    if (link.FirmwareVersion() != id.version || link.FirmwareLetter() != id.letter) std::abort();
    (void)link.FirmwareAtLeast(111, "h");
    (void)link.ReadAllLastCode();
    if (link.ReadAllRequestCount() < 348 || link.ReadAllRequestCount() > 423) std::abort();
    return 0;
}
