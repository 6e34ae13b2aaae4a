#pragma once
// KRD5 modules on a USB hub, emulated: each module a hidraw node of one umockdev test bed
// (UmockdevModule) whose device end is a module simulator. The simulators live on a thread of
// their own, with its Qt event loop and real-time timers, so that whatever talks to the nodes
// (transports of this process, or a krd5 program started from it, which inherits the test bed)
// may block its own threads. A simulator that goes away (unplug(), unplugAtRequest) takes its
// node out of sysfs too, as a module pulled from the hub does.
//
// Needs a QCoreApplication and the process running under umockdev-wrapper. Compile users with
// QT_NO_KEYWORDS (glib's headers use names Qt defines as macros).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "umockdev_module.h"

namespace krd5::sim {
class ModuleSimulator;
}

namespace krd5::test {

class EmulatedHub {
  public:
    // Called on the modules' thread with each module's simulator (its number from 0, its
    // serial number and product string set), before it is started.
    using Setup = std::function<void(int module, sim::ModuleSimulator&)>;

    // count modules with the serial numbers serialPrefix + 001, 002...
    explicit EmulatedHub(int count, const std::string& serialPrefix = "KRD5HUB",
                         Setup setup = {});
    ~EmulatedHub();
    EmulatedHub(const EmulatedHub&) = delete;
    EmulatedHub& operator=(const EmulatedHub&) = delete;

    int size() const;
    std::string serial(int module) const;
    // The module's node in the test bed (for UmockdevModule's calls).
    int node(int module) const;
    UmockdevModule& bed() { return bed_; }

    // Runs fn on the modules' thread with the module's simulator; returns when fn returned.
    void withSimulator(int module, const std::function<void(sim::ModuleSimulator&)>& fn);
    // Takes the module off the hub now (its simulator unplugged, its node removed).
    void unplug(int module);

  private:
    struct Thread;
    UmockdevModule bed_;
    std::unique_ptr<Thread> thread_;
};

}  // namespace krd5::test
