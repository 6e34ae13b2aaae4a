// Raw input reports as the module sends them, through the link's whole report path: the flag
// byte with its busy, monitoring and sequence bits, the sequence rule that drops repeats, the
// monitoring status blocks and modem-traffic fragments, and every answer's handler.
//
// Input: a stream of [control byte, report bytes...]. The control byte's low seven bits give the
// report length (0 to 64, cut to what is left); bit 7 first lets 5 ms pass on the virtual
// clock, so that queued requests are written and timers fire. A length of 65 to 127 unplugs
// the module (even) or plugs it in again (odd) instead.
#include <cstddef>
#include <cstdint>

#include "config/link_binding.h"
#include "config/module_configuration.h"
#include "link/timer_service.h"
#include "link/tkrd2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace krd5;
    using namespace krd5::config;
    VirtualClock clock;
    TKRD2 link(clock);
    std::size_t written = 0;
    link.SetWriter([&](const tduomenys&) {
        ++written;
        return true;
    });
    ModuleConfiguration cfg = NewConfiguration();
    ConfigContext ctx;
    BindReportHandlers(link, cfg, ctx);
    std::size_t seen = 0;
    link.OnState = [&](TKRD2&, const tduomenys& block) { seen += block.size(); };
    link.OnUsart = [&](TKRD2&, const tduomenys& text) { seen += text.size(); };
    const ModuleDeviceInfo info{"KRD5 v.1.50m 2", "SN1", 0x0150};
    link.DeviceClaimed(info);
    link.StartReadAll();
    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t control = data[pos++];
        if (control & 0x80) clock.advance(std::chrono::milliseconds(5));
        std::size_t n = control & 0x7F;
        if (n > 64) {
            if (n % 2 == 0)
                link.DeviceRemoved();
            else
                link.DeviceClaimed(info);
            continue;
        }
        if (n > size - pos) n = size - pos;
        link.ReportArrived(tduomenys(data + pos, data + pos + n));
        pos += n;
    }
    clock.advance(std::chrono::seconds(30));
    UnbindReportHandlers(link);
    return seen == SIZE_MAX ? 1 : 0;
}
