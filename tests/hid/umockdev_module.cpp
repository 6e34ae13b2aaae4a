/*
 * Builds hidraw nodes inside one umockdev test bed and plays their kernel side. Each node gets a
 * sysfs chain of USB device, interface, hid device and hidraw entry, plus a backing file whose
 * reads, writes and ioctls arrive as signals on a per-device handler. A read is parked per open
 * file and answered by completeReads(), which is called on every read, push and remove and by a
 * completer thread, with a queued report, EAGAIN after kReadTimeout, or ENODEV. Writes are
 * recorded and passed to the write handler outside the lock. One mutex guards devices_,
 * writeHandler_ and the completer's stop flag.
 */
#include "umockdev_module.h"

#include <linux/hidraw.h>
#include <pthread.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace krd5::test {
namespace {

// Vendor-defined usage page; one 63-byte input and one 63-byte output report, no report IDs.
const std::uint8_t kReportDescriptor[] = {
    0x06, 0x00, 0xFF,  // usage page (vendor defined 0xFF00)
    0x09, 0x01,        // usage 1
    0xA1, 0x01,        // collection (application)
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size 8
    0x95, 0x3F,        //   report count 63
    0x09, 0x01,        //   usage 1
    0x81, 0x02,        //   input (data, variable, absolute)
    0x95, 0x3F,        //   report count 63
    0x09, 0x01,        //   usage 1
    0x91, 0x02,        //   output (data, variable, absolute)
    0xC0,              // end collection
};

// A read with nothing to deliver waits this long, then fails with EAGAIN as a non-blocking
// hidraw read does. Keep it short: umockdev handles one call per open node at a time, so a
// write to the node waits behind a waiting read.
constexpr auto kReadTimeout = std::chrono::milliseconds(2);

std::string Hex4(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", v);
    return text;
}

// Prints a 16-bit value as eight uppercase hex digits, so the first four are always zero: 0x4736
// gives 00004736. add() uses the whole string in HID_ID and only its last four digits in the hid
// device's name.
std::string Hex8Upper(std::uint16_t v) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

}  // namespace

// Holds everything about one emulated node. It stays in devices_ after remove(), with removed set,
// so written() and devnode() still work for that number.
struct UmockdevModule::Device {
    int number = 0;
    std::string usbSysfs;
    std::string hidrawSysfs;
    std::string devnode;
    // The plain file under the test bed's root that backs devnode; openCount() matches descriptors
    // against either path.
    std::string nodeFile;
    UMockdevIoctlBase* handler = nullptr;
    // One queue per open file, as hidraw keeps: every input report goes to each of them, and
    // a file opened later starts empty without taking what the others have not read yet.
    struct OpenFile {
        std::deque<tduomenys> reports;
        // This file's parked read, referenced until completeReads() answers it. There is at most
        // one per file: a second read while one waits fails with EBUSY.
        UMockdevIoctlClient* pendingRead = nullptr;
        std::chrono::steady_clock::time_point readDeadline;
    };
    // Keyed by each open file's umockdev client. An entry is added on client-connected, or on the
    // first read if none exists yet.
    std::map<UMockdevIoctlClient*, OpenFile> files;
    std::vector<tduomenys> written;
    bool removed = false;
    // Rises on client-connected and falls on client-vanished; openCount() counts descriptors
    // instead of reading this.
    int open = 0;
};

UmockdevModule::UmockdevModule() {
    testbed_ = umockdev_testbed_new();
    if (!umockdev_in_mock_environment()) {
        // The bed is released before throwing, because a constructor that throws runs no
        // destructor.
        g_object_unref(testbed_);
        throw std::runtime_error(
            "this test must run under umockdev-wrapper (LD_PRELOAD of umockdev)");
    }
    // The completer holds the mutex except while waiting, and wakes at least every 500 µs to time
    // out parked reads. With kReadTimeout at 2 ms, a read that finds no report fails with EAGAIN
    // roughly 2 to 2.5 ms after it was parked.
    completer_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "hidraw reads");
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, std::chrono::microseconds(500));
            completeReads();
        }
    });
}

UmockdevModule::~UmockdevModule() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Parked reads are failed with ENODEV under the lock, so no client is left blocked once
        // the completer stops answering.
        for (auto& [n, d] : devices_) {
            for (auto& [client, f] : d->files) {
                if (f.pendingRead == nullptr) continue;
                umockdev_ioctl_client_complete(f.pendingRead, -1, ENODEV);
                g_object_unref(f.pendingRead);
                f.pendingRead = nullptr;
            }
        }
    }
    wake_.notify_all();
    completer_.join();
    for (auto& [n, d] : devices_) {
        if (!d->removed) umockdev_testbed_detach_ioctl(testbed_, d->devnode.c_str(), nullptr);
        // Drops the reference from umockdev_ioctl_base_new() in add().
        g_object_unref(d->handler);
    }
    g_object_unref(testbed_);
}

int UmockdevModule::add(const FakeModuleFacts& f) {
    // Numbers are never reused and also name the sysfs entries: device 0 becomes usb1/1-1,
    // interface 1-1:1.0 and hidraw0 at /dev/hidraw0.
    const int n = next_++;
    auto d = std::make_unique<Device>();
    d->number = n;
    const std::string usbName = "usb1/1-" + std::to_string(n + 1);
    const std::string ifName = "1-" + std::to_string(n + 1) + ":1.0";
    // Only the low four digits of each Hex8Upper string are kept; for device 0 the name ends in
    // .0001.
    const std::string hidName = "0003:" + Hex8Upper(f.vendorId).substr(4) + ":" +
                                Hex8Upper(f.productId).substr(4) + "." +
                                Hex8Upper(static_cast<std::uint16_t>(n + 1)).substr(4);
    const std::string rawName = "hidraw" + std::to_string(n);
    d->devnode = "/dev/" + rawName;
    const std::string hidId = "0003:" + Hex8Upper(f.vendorId) + ":" + Hex8Upper(f.productId);
    const std::string minor = "241:" + std::to_string(n);

    // Builds the sysfs chain parent by parent, each call taking the previous entry as its parent.
    // In each call the first nullptr ends the attribute list and the second ends the property
    // list.
    gchar* usb = umockdev_testbed_add_device(
        testbed_, "usb", usbName.c_str(), nullptr, "idVendor", Hex4(f.vendorId).c_str(),
        "idProduct", Hex4(f.productId).c_str(), "manufacturer", "KRD", "product", f.product.c_str(),
        "serial", f.serial.c_str(), "bcdDevice", Hex4(f.release).c_str(), nullptr, "DEVTYPE",
        "usb_device", "PRODUCT", (Hex4(f.vendorId) + "/" + Hex4(f.productId)).c_str(), nullptr);
    gchar* iface = umockdev_testbed_add_device(testbed_, "usb", ifName.c_str(), usb,
                                               "bInterfaceNumber", "00", "bInterfaceClass", "03",
                                               nullptr, "DEVTYPE", "usb_interface", nullptr);
    gchar* hid = umockdev_testbed_add_device(
        testbed_, "hid", hidName.c_str(), iface, nullptr, "HID_ID", hidId.c_str(), "HID_NAME",
        ("KRD " + f.product).c_str(), "HID_UNIQ", f.serial.c_str(), nullptr);
    umockdev_testbed_set_attribute_binary(testbed_, hid, "report_descriptor",
                                          const_cast<guint8*>(kReportDescriptor),
                                          sizeof kReportDescriptor);
    gchar* raw =
        umockdev_testbed_add_device(testbed_, "hidraw", rawName.c_str(), hid, "dev", minor.c_str(),
                                    nullptr, "DEVNAME", d->devnode.c_str(), nullptr);
    // A failed add throws before anything is stored, so the number n is spent but devices_ never
    // holds a partial device.
    if (usb == nullptr || iface == nullptr || hid == nullptr || raw == nullptr)
        throw std::runtime_error("umockdev could not add the module's devices");
    // hidapi finds the IDs through the hidraw node's "device" link, as sysfs has it.
    umockdev_testbed_set_attribute_link(testbed_, raw, "device", "..");
    d->usbSysfs = usb;
    d->hidrawSysfs = raw;
    g_free(usb);
    g_free(iface);
    g_free(hid);
    g_free(raw);

    // The test bed records the node's numbers but leaves the node itself to us: a plain file
    // that the preloaded library shows as the character device and whose reads, writes and
    // ioctls go to the handler below.
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    d->nodeFile = std::string(root) + d->devnode;
    g_free(root);
    // The empty file only has to exist; its contents are never read, since the handler answers
    // every call.
    if (FILE* node = std::fopen(d->nodeFile.c_str(), "w")) {
        std::fclose(node);
    } else {
        throw std::runtime_error("cannot create the device node " + d->nodeFile);
    }

    d->handler = umockdev_ioctl_base_new();
    // Each signal gets this object as user data, and the static handlers find the device by
    // comparing the handler pointer.
    g_signal_connect(d->handler, "handle-ioctl", G_CALLBACK(OnIoctl), this);
    g_signal_connect(d->handler, "handle-read", G_CALLBACK(OnRead), this);
    g_signal_connect(d->handler, "handle-write", G_CALLBACK(OnWrite), this);
    g_signal_connect(d->handler, "client-connected", G_CALLBACK(OnConnected), this);
    g_signal_connect(d->handler, "client-vanished", G_CALLBACK(OnVanished), this);
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_, d->devnode.c_str(), d->handler, &error)) {
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("umockdev could not attach the ioctl handler: " + message);
    }
    // The device is stored before the add uevent, so a client that opens the node in response is
    // found by find() and counted in OnConnected.
    std::lock_guard lock(mutex_);
    devices_[n] = std::move(d);
    umockdev_testbed_uevent(testbed_, devices_[n]->hidrawSysfs.c_str(), "add");
    return n;
}

void UmockdevModule::remove(int device) {
    std::string usb;
    std::string raw;
    std::string nodeFile;
    {
        std::lock_guard lock(mutex_);
        auto& d = devices_.at(device);
        // Removing the same device a second time does nothing.
        if (d->removed) return;
        usb = d->usbSysfs;
        raw = d->hidrawSysfs;
        nodeFile = d->nodeFile;
    }
    // As the kernel does it: the device leaves sysfs, then the open node fails its reads.
    umockdev_testbed_uevent(testbed_, raw.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, usb.c_str());
    std::remove(nodeFile.c_str());
    // The lock is released across the test-bed calls and then taken again. Once removed is set,
    // completeReads() fails every parked read with ENODEV, and later reads and writes on this node
    // fail the same way.
    std::lock_guard lock(mutex_);
    auto& d = devices_.at(device);
    d->removed = true;
    completeReads();
}

std::string UmockdevModule::devnode(int device) const {
    std::lock_guard lock(mutex_);
    return devices_.at(device)->devnode;
}

void UmockdevModule::setWriteHandler(std::function<void(int, const tduomenys&)> handler) {
    std::lock_guard lock(mutex_);
    writeHandler_ = std::move(handler);
}

void UmockdevModule::pushReport(int device, const tduomenys& data) {
    std::lock_guard lock(mutex_);
    auto& d = devices_.at(device);
    // Nobody has the node open: the report is lost, as on hidraw.
    if (d->removed) return;
    for (auto& [client, f] : d->files) f.reports.push_back(data);
    // Answers any parked read at once instead of waiting for the completer's next wake.
    completeReads();
}

std::vector<tduomenys> UmockdevModule::written(int device) const {
    std::lock_guard lock(mutex_);
    return devices_.at(device)->written;
}

int UmockdevModule::openCount(int device) const {
    std::string node;
    std::string file;
    {
        std::lock_guard lock(mutex_);
        node = devices_.at(device)->devnode;
        file = devices_.at(device)->nodeFile;
    }
    // This process is the only client: count its descriptors that lead to the node.
    int count = 0;
    std::error_code ec;
    // A descriptor whose link cannot be read, such as one closed during the scan, is skipped. If
    // /proc/self/fd cannot be opened, ec is set and the count stays 0.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const auto target = std::filesystem::read_symlink(entry.path(), linkError).string();
        if (!linkError && (target == node || target == file)) ++count;
    }
    return count;
}

// A linear scan done under the caller's lock; it returns null when the handler belongs to no known
// device.
UmockdevModule::Device* UmockdevModule::find(UMockdevIoctlBase* base) {
    for (auto& [n, d] : devices_)
        if (d->handler == base) return d.get();
    return nullptr;
}

// With the mutex held: answers every read that waits, with a report, a time-out or the loss
// of the device.
void UmockdevModule::completeReads() {
    // One time stamp serves the whole pass, so a deadline that falls during the pass is handled on
    // the next one.
    const auto now = std::chrono::steady_clock::now();
    for (auto& [n, d] : devices_) {
        for (auto& [file, f] : d->files) {
            if (f.pendingRead == nullptr) continue;
            UMockdevIoctlClient* client = f.pendingRead;
            // Loss of the device takes precedence over queued reports, so reports pushed before
            // remove() are never delivered.
            if (d->removed) {
                umockdev_ioctl_client_complete(client, -1, ENODEV);
            } else if (!f.reports.empty()) {
                UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
                const tduomenys report = std::move(f.reports.front());
                f.reports.pop_front();
                // A report longer than the caller's buffer is cut to fit: 63 bytes into a 64-byte
                // buffer returns 63, and into 32 bytes returns 32 with the rest dropped.
                const std::size_t len =
                    std::min(report.size(), static_cast<std::size_t>(arg->data_len));
                std::memcpy(arg->data, report.data(), len);
                umockdev_ioctl_client_complete(client, static_cast<glong>(len), 0);
            } else if (now >= f.readDeadline) {
                umockdev_ioctl_client_complete(client, -1, EAGAIN);
            } else {
                // Still inside its deadline, the read stays parked for the completer or the next
                // push.
                continue;
            }
            // Drops the reference taken in OnRead.
            g_object_unref(client);
            f.pendingRead = nullptr;
        }
    }
}

// Only the two report descriptor ioctls are answered; any other request fails with ENOTTY.
gboolean UmockdevModule::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    GError* error = nullptr;
    if (request == HIDIOCGRDESCSIZE) {
        // umockdev_ioctl_data_resolve follows the pointer in the caller's argument into its
        // memory; a pointer that cannot be followed gives EFAULT.
        UMockdevIoctlData* size = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), &error);
        if (size == nullptr) {
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        const int n = sizeof kReportDescriptor;
        std::memcpy(size->data, &n, sizeof n);
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(size);
        return TRUE;
    }
    if (request == HIDIOCGRDESC) {
        UMockdevIoctlData* desc =
            umockdev_ioctl_data_resolve(arg, 0, sizeof(hidraw_report_descriptor), &error);
        if (desc == nullptr) {
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        // Zero-initialised so the bytes of value.value past the descriptor are 0.
        hidraw_report_descriptor value{};
        value.size = sizeof kReportDescriptor;
        std::memcpy(value.value, kReportDescriptor, sizeof kReportDescriptor);
        std::memcpy(desc->data, &value, sizeof value);
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(desc);
        return TRUE;
    }
    umockdev_ioctl_client_complete(client, -1, ENOTTY);
    return TRUE;
}

gboolean UmockdevModule::OnRead(UMockdevIoctlBase* base, UMockdevIoctlClient* client,
                                gpointer self) {
    auto* me = static_cast<UmockdevModule*>(self);
    std::lock_guard lock(me->mutex_);
    Device* d = me->find(base);
    if (d == nullptr) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
    }
    // operator[] adds an entry for a client that has none yet.
    Device::OpenFile& f = d->files[client];
    if (f.pendingRead != nullptr) {
        umockdev_ioctl_client_complete(client, -1, EBUSY);
        return TRUE;
    }
    // The client is referenced and kept. completeReads() answers it at once if a report is queued
    // or the device is gone, and otherwise the completer answers it later.
    f.pendingRead = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
    f.readDeadline = std::chrono::steady_clock::now() + kReadTimeout;
    me->completeReads();
    return TRUE;
}

gboolean UmockdevModule::OnWrite(UMockdevIoctlBase* base, UMockdevIoctlClient* client,
                                 gpointer self) {
    auto* me = static_cast<UmockdevModule*>(self);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    // The whole write is recorded, report ID byte included; the write handlers strip that byte
    // themselves.
    tduomenys data(arg->data, arg->data + arg->data_len);
    std::function<void(int, const tduomenys&)> handler;
    int number = -1;
    {
        std::lock_guard lock(me->mutex_);
        Device* d = me->find(base);
        if (d == nullptr || d->removed) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return TRUE;
        }
        d->written.push_back(data);
        number = d->number;
        handler = me->writeHandler_;
    }
    // The write completes and the handler runs after the lock is released, so the handler may call
    // pushReport() or other locking methods without deadlock.
    umockdev_ioctl_client_complete(client, static_cast<glong>(data.size()), 0);
    if (handler) handler(number, data);
    return TRUE;
}

void UmockdevModule::OnConnected(UMockdevIoctlBase* base, UMockdevIoctlClient* client,
                                 gpointer self) {
    auto* me = static_cast<UmockdevModule*>(self);
    std::lock_guard lock(me->mutex_);
    if (Device* d = me->find(base)) {
        ++d->open;
        d->files[client];  // a new open file: its own empty queue
    }
}

void UmockdevModule::OnVanished(UMockdevIoctlBase* base, UMockdevIoctlClient* client,
                                gpointer self) {
    auto* me = static_cast<UmockdevModule*>(self);
    std::lock_guard lock(me->mutex_);
    if (Device* d = me->find(base)) {
        --d->open;
        const auto it = d->files.find(client);
        if (it != d->files.end()) {
            // The file is closed: its waiting read has nobody to answer.
            if (it->second.pendingRead) g_object_unref(it->second.pendingRead);
            d->files.erase(it);
        }
    }
    // Wakes the completer for an extra pass.
    me->wake_.notify_all();
}

bool UmockdevModule::waitOpenCount(int device, int count, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Polls every 5 ms because nothing here signals a change in the descriptor count. With a zero
    // limit it checks exactly once.
    while (openCount(device) != count) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace krd5::test
