#pragma once
// What the module link needs of a HID transport: find and claim the module, read its device
// facts, write output reports and hear about input reports and plug events. Implemented by
// the hidapi transport (the real module) and by the module simulator.

#include <cstdint>
#include <string>

#include "link/codecs.h"

namespace krd5 {

// The module's USB identity: a device is the module exactly when both IDs match.
inline constexpr std::uint16_t kModuleVendorId = 27506;   // 0x6B72
inline constexpr std::uint16_t kModuleProductId = 18229;  // 0x4735

// Device facts read once when the module is claimed.
struct ModuleDeviceInfo {
    std::string productName;          // product string, as 8-bit text
    std::string serialNumber;         // serial-number string, as 8-bit text
    std::uint16_t releaseNumber = 0;  // HID release number (shown as four hex digits)
};

class ModuleTransport {
  public:
    // How a transport reports. A transport with a thread of its own may call these from that
    // thread; the driver that owns the link hands them to the link's thread in arrival order.
    class Sink {
      public:
        virtual ~Sink() = default;
        // A module was found and claimed.
        virtual void moduleArrived(const ModuleDeviceInfo& info) = 0;
        // The claimed module went away (unplugged); no report of it follows.
        virtual void moduleRemoved() = 0;
        // One input report of the claimed module: its data bytes, the report ID dropped
        // (normally 63 bytes; a short report is passed on as it came).
        virtual void reportArrived(const tduomenys& data) = 0;
    };

    virtual ~ModuleTransport() = default;
    // Set before start(); the transport keeps the pointer until it is destroyed.
    virtual void setSink(Sink* sink) = 0;
    // Starts watching for the module. The first scan runs after start() has returned.
    virtual void start() = 0;
    // Writes one output report: report ID 0 followed by the 63-byte request. False when it
    // could not be written (the request is lost; nothing else happens).
    virtual bool write(const tduomenys& request) = 0;
    // Releases the claimed module and stops watching; no sink call follows.
    virtual void stop() = 0;
};

}  // namespace krd5
