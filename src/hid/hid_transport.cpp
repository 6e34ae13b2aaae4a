#include "hid/hid_transport.h"

#include <hidapi/hidapi.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "hid/device_match.h"

namespace krd5::hid {
namespace {

// Output reports: report ID 0, then the 63-byte request.
constexpr std::size_t kReportSize = 1 + kRequestLength;

std::string Narrow(const wchar_t* text) {
    std::string out;
    if (text == nullptr) return out;
    for (; *text != 0; ++text) {
        const auto c = static_cast<std::uint32_t>(*text);
        out.push_back(c < 256 ? static_cast<char>(c) : '?');
    }
    return out;
}

struct Candidate {
    std::string path;
    ModuleDeviceInfo info;
};

// Present modules, by path, in a stable order.
std::vector<Candidate> Enumerate() {
    std::vector<Candidate> found;
    for (const auto& m : kModuleMatches) {
        hid_device_info* list = hid_enumerate(m.vendorId, m.productId);
        for (auto* d = list; d != nullptr; d = d->next) {
            if (d->path == nullptr || !MatchesModule(d->vendor_id, d->product_id)) continue;
            found.push_back(
                {d->path,
                 {Narrow(d->product_string), Narrow(d->serial_number), d->release_number}});
        }
        hid_free_enumeration(list);
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    return found;
}

std::once_flag g_hidInit;

}  // namespace

struct HidTransport::Impl {
    explicit Impl(Options o) : options(o) {}

    Options options;
    Sink* sink = nullptr;
    std::function<void(const std::string&)> errorHandler;

    std::thread watcher;
    std::mutex mutex;  // guards the fields below and the wake-up
    std::condition_variable wake;
    bool running = false;
    bool released = false;  // start() has returned: the watcher may begin
    std::string lastError;
    std::set<std::string> reported;  // paths whose failure to open was already told

    std::mutex deviceMutex;  // guards device against close while writing
    hid_device* device = nullptr;
    std::string devicePath;
    std::thread reader;
    std::atomic<bool> stopReading{false};
    std::atomic<bool> readFailed{false};

    void watch() {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return released || !running; });
        while (running) {
            lock.unlock();
            scan();
            lock.lock();
            wake.wait_for(lock, options.pollInterval,
                          [this] { return !running || readFailed.load(); });
        }
    }

    void scan() {
        const auto present = Enumerate();
        {
            std::lock_guard lock(mutex);
            // A device that is gone may be reported again when it comes back.
            for (auto it = reported.begin(); it != reported.end();) {
                bool still = std::any_of(present.begin(), present.end(),
                                         [&](const auto& c) { return c.path == *it; });
                it = still ? std::next(it) : reported.erase(it);
            }
        }
        if (!devicePath.empty()) {
            const bool still = std::any_of(present.begin(), present.end(),
                                           [this](const auto& c) { return c.path == devicePath; });
            if (still && !readFailed) return;
            release(true);
        }
        for (const auto& c : present) {
            if (claim(c)) return;
        }
    }

    // Tried on every scan: right after a plug the node may not carry the user's access yet
    // (udev applies it a moment later). The failure is told once per plug.
    bool claim(const Candidate& c) {
        errno = 0;
        const bool permitted =
            ::access(c.path.c_str(), R_OK | W_OK) == 0 || (errno != EACCES && errno != EPERM);
        hid_device* dev = permitted ? hid_open_path(c.path.c_str()) : nullptr;
        if (dev == nullptr) {
            const int err = errno;
            std::string message;
            if (!permitted || err == EACCES || err == EPERM) {
                message = PermissionMessage(c.path);
            } else {
                message =
                    "Cannot open the KRD5 module (" + c.path + "): " + Narrow(hid_error(nullptr));
            }
            std::function<void(const std::string&)> handler;
            {
                std::lock_guard lock(mutex);
                if (!reported.insert(c.path).second) return false;
                lastError = message;
                handler = errorHandler;
            }
            if (handler) handler(message);
            return false;
        }
        ModuleDeviceInfo info = c.info;
        wchar_t text[256];
        if (hid_get_product_string(dev, text, 256) == 0) info.productName = Narrow(text);
        if (hid_get_serial_number_string(dev, text, 256) == 0) info.serialNumber = Narrow(text);
        {
            std::lock_guard lock(deviceMutex);
            device = dev;
        }
        devicePath = c.path;
        readFailed = false;
        stopReading = false;
        if (sink) sink->moduleArrived(info);
        reader = std::thread([this] { read(); });
        return true;
    }

    void read() {
        unsigned char buffer[kReportSize];
        while (!stopReading) {
            const int n = hid_read_timeout(device, buffer, sizeof buffer,
                                           static_cast<int>(options.readTimeout.count()));
            if (n < 0) {
                // The device has gone (or broke): the watcher releases it at once.
                std::lock_guard lock(mutex);
                readFailed = true;
                wake.notify_all();
                return;
            }
            if (n > 0 && sink) sink->reportArrived(tduomenys(buffer, buffer + n));
        }
    }

    // Stops the read thread, closes the device and, when asked, tells the sink.
    void release(bool tell) {
        stopReading = true;
        if (reader.joinable()) reader.join();
        {
            std::lock_guard lock(deviceMutex);
            if (device) hid_close(device);
            device = nullptr;
        }
        const bool had = !devicePath.empty();
        devicePath.clear();
        readFailed = false;
        if (tell && had && sink) sink->moduleRemoved();
    }
};

HidTransport::HidTransport() : HidTransport(Options{}) {}

HidTransport::HidTransport(Options options) : impl_(std::make_unique<Impl>(options)) {}

HidTransport::~HidTransport() {
    stop();
}

void HidTransport::setSink(Sink* sink) {
    impl_->sink = sink;
}

void HidTransport::setErrorHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->errorHandler = std::move(handler);
}

std::string HidTransport::lastError() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lastError;
}

std::string HidTransport::PermissionMessage(const std::string& path) {
    return "Cannot open the KRD5 module (" + path + "): permission denied. Install the udev rule " +
           kUdevRuleFileName +
           " shipped with this program (TAG+=\"uaccess\" for vendor 6b72, product 4735) into "
           "/etc/udev/rules.d/, then run \"udevadm control --reload\" and plug the module in "
           "again.";
}

void HidTransport::start() {
    std::call_once(g_hidInit, [] { hid_init(); });
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->running) return;
        impl_->running = true;
        impl_->released = false;
    }
    impl_->watcher = std::thread([this] { impl_->watch(); });
    // The first scan runs once start() is done with everything.
    std::lock_guard lock(impl_->mutex);
    impl_->released = true;
    impl_->wake.notify_all();
}

void HidTransport::stop() {
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->running && !impl_->watcher.joinable()) return;
        impl_->running = false;
        impl_->wake.notify_all();
    }
    if (impl_->watcher.joinable()) impl_->watcher.join();
    impl_->release(false);
}

bool HidTransport::write(const tduomenys& request) {
    unsigned char report[kReportSize] = {};
    std::copy_n(request.begin(), std::min(request.size(), kRequestLength), report + 1);
    std::lock_guard lock(impl_->deviceMutex);
    if (impl_->device == nullptr) return false;
    return hid_write(impl_->device, report, sizeof report) >= 0;
}

}  // namespace krd5::hid
