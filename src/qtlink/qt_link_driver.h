#pragma once
// Runs a TKRD2 on a Qt event loop. Every call of the transport (plug, unplug, report), from
// whichever thread it comes, is handed to the thread that owns this object through the event
// queue, one at a time and in the order the transport made them, and there goes through the
// link's LinkDriver into TKRD2. TKRD2's writes go to the transport from the owner thread.
//
// The TKRD2 must be built on a TimerService of the same thread (QtTimerService).

#include <QObject>

#include "link/link_driver.h"
#include "link/tkrd2.h"
#include "link/transport.h"

namespace krd5::qtlink {

class QtLinkDriver : public ModuleTransport::Sink {
  public:
    // Becomes the transport's sink; start the transport afterwards.
    QtLinkDriver(TKRD2& link, ModuleTransport& transport);
    // Stops the transport, so that nothing is told after the driver is gone.
    ~QtLinkDriver() override;
    QtLinkDriver(const QtLinkDriver&) = delete;
    QtLinkDriver& operator=(const QtLinkDriver&) = delete;

    void moduleArrived(const ModuleDeviceInfo& info) override;
    void moduleRemoved() override;
    void reportArrived(const tduomenys& data) override;

    TKRD2& link() { return glue_.link(); }

  private:
    LinkDriver glue_;
    QObject context_;  // lives on the owner thread; queued calls die with it
};

}  // namespace krd5::qtlink
