#pragma once
// A KRD5 module's hidraw device inside a umockdev test bed: the sysfs tree hidapi enumerates
// (USB device, interface, HID device with its report descriptor, hidraw node), the report
// descriptor ioctls hidapi asks when it opens the node, and the device end of reads and
// writes. Needs the process to run under umockdev-wrapper.

#include <umockdev.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/codecs.h"

namespace krd5::test {

struct FakeModuleFacts {
    std::uint16_t vendorId = 0x6B72;
    std::uint16_t productId = 0x4735;
    std::string product = "KRD5 v.1.50m 2";
    std::string serial = "KRD5000123";
    std::uint16_t release = 0x0150;
};

class UmockdevModule {
  public:
    UmockdevModule();
    ~UmockdevModule();
    UmockdevModule(const UmockdevModule&) = delete;
    UmockdevModule& operator=(const UmockdevModule&) = delete;

    // Adds a device; returns its number (used by the calls below).
    int add(const FakeModuleFacts& facts);
    // Sends the remove uevent and takes the device away; an open node fails its reads.
    void remove(int device);
    std::string devnode(int device) const;

    // Called (on umockdev's worker thread) with every output report written to a device.
    void setWriteHandler(std::function<void(int device, const tduomenys& data)> handler);
    // Queues one input report for every file that has the node open now (each has its own
    // queue, as on hidraw); the next read of each returns exactly it.
    void pushReport(int device, const tduomenys& data);
    // Output reports written so far.
    std::vector<tduomenys> written(int device) const;
    // Number of clients that have the node open now.
    int openCount(int device) const;
    // Waits until that many clients have the node open (closing is told asynchronously).
    bool waitOpenCount(int device, int count, std::chrono::milliseconds limit);

  private:
    struct Device;
    static gboolean OnIoctl(UMockdevIoctlBase* base, UMockdevIoctlClient* client, gpointer self);
    static gboolean OnRead(UMockdevIoctlBase* base, UMockdevIoctlClient* client, gpointer self);
    static gboolean OnWrite(UMockdevIoctlBase* base, UMockdevIoctlClient* client, gpointer self);
    static void OnConnected(UMockdevIoctlBase* base, UMockdevIoctlClient* client, gpointer self);
    static void OnVanished(UMockdevIoctlBase* base, UMockdevIoctlClient* client, gpointer self);
    Device* find(UMockdevIoctlBase* base);
    void completeReads();

    UMockdevTestbed* testbed_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<int, std::unique_ptr<Device>> devices_;
    std::function<void(int, const tduomenys&)> writeHandler_;
    bool stopping_ = false;
    std::thread completer_;
    int next_ = 0;
};

}  // namespace krd5::test
