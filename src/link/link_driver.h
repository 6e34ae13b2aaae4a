#pragma once
// Glue between a ModuleTransport and a TKRD2: the transport's sink calls become TKRD2 inputs and
// TKRD2's writes go to the transport. The TimerService is the one TKRD2 was built with.
//
// Single-threaded transports (the simulator in tests) are attached directly with Attach().
// A transport with a read thread of its own is not attached: its driver installs a sink of its
// own that hands each call to the link's thread, in order, and there calls this object's
// moduleArrived / moduleRemoved / reportArrived.

#include "link/tkrd2.h"
#include "link/transport.h"

namespace krd5 {

class LinkDriver : public ModuleTransport::Sink {
  public:
    LinkDriver(TKRD2& link, ModuleTransport& transport) : link_(link), transport_(transport) {
        link_.SetWriter([this](const tduomenys& request) { return transport_.write(request); });
    }
    ~LinkDriver() override { link_.SetWriter({}); }
    LinkDriver(const LinkDriver&) = delete;
    LinkDriver& operator=(const LinkDriver&) = delete;

    // Makes this object the transport's sink (only for transports that call it on the link's
    // own thread).
    void Attach() { transport_.setSink(this); }

    void moduleArrived(const ModuleDeviceInfo& info) override { link_.DeviceClaimed(info); }
    void moduleRemoved() override { link_.DeviceRemoved(); }
    void reportArrived(const tduomenys& data) override { link_.ReportArrived(data); }

    TKRD2& link() { return link_; }
    ModuleTransport& transport() { return transport_; }

  private:
    TKRD2& link_;
    ModuleTransport& transport_;
};

}  // namespace krd5
