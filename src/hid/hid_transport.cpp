#include "hid/hid_transport.h"

#include <fcntl.h>
#include <hidapi/hidapi.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <sstream>
#include <map>
#include <mutex>
#include <optional>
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

// hidapi's enumeration (0.13.1 on Debian 12) is not safe from two threads at once: every
// transport of the process enumerates under this lock.
std::mutex g_enumerateMutex;

// Present modules, by path, in a stable order.
std::vector<Candidate> Enumerate() {
    std::lock_guard lock(g_enumerateMutex);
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
    ClaimProblem lastProblem = ClaimProblem::None;
    std::map<std::string, ClaimProblem> reported;  // what was told of each path
    std::string claimedPort;                        // the claimed module's USB port path

    std::mutex deviceMutex;  // guards fd against close while writing
    int fd = -1;             // the claimed module's hidraw node, locked for this program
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
                                         [&](const auto& c) { return c.path == it->first; });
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
    // (udev applies it a moment later), and a node another program holds may be let go. Each
    // failure is told once per plug.
    //
    // hidapi finds the module; the node itself is opened, read and written here. hidapi's own
    // read and write keep one error text per device that both free and replace without a lock,
    // so a write from the link's thread while the read thread waits could free it twice; and
    // the node's descriptor is needed for the lock that keeps other programs out.
    bool claim(const Candidate& c) {
        const int node = ::open(c.path.c_str(), O_RDWR | O_CLOEXEC);
        if (node < 0) {
            const int err = errno;
            if (err == EACCES || err == EPERM) {
                tell(c.path, ClaimProblem::NoPermission, PermissionMessage(c.path));
            } else {
                tell(c.path, ClaimProblem::CannotOpen,
                     "Cannot open the KRD5 module (" + c.path + "): " + std::strerror(err) +
                         ". Plug the module in again; if this stays, try another USB port.");
            }
            return false;
        }
        // Exclusive across programs: the configurator and krd5 (or two krd5) on one module
        // would read each other's answers.
        if (::flock(node, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(node);
            if (err == EWOULDBLOCK) {
                tell(c.path, ClaimProblem::InUse, InUseMessage(c.path));
            } else {
                tell(c.path, ClaimProblem::CannotOpen,
                     "Cannot lock the KRD5 module (" + c.path + "): " + std::strerror(err) +
                         ". Plug the module in again.");
            }
            return false;
        }
        const std::string port = UsbPortOfNode(c.path);
        {
            std::lock_guard lock(mutex);
            reported.erase(c.path);
            lastError.clear();
            lastProblem = ClaimProblem::None;
            claimedPort = port;
        }
        {
            std::lock_guard lock(deviceMutex);
            fd = node;
        }
        devicePath = c.path;
        readFailed = false;
        stopReading = false;
        if (sink) sink->moduleArrived(c.info);
        reader = std::thread([this] { read(); });
        return true;
    }

    void tell(const std::string& path, ClaimProblem problem, const std::string& message) {
        std::function<void(const std::string&)> handler;
        {
            std::lock_guard lock(mutex);
            const auto [told, added] = reported.emplace(path, problem);
            if (!added && told->second == problem) return;
            told->second = problem;
            lastError = message;
            lastProblem = problem;
            handler = errorHandler;
        }
        if (handler) handler(message);
    }

    void read() {
        unsigned char buffer[kReportSize];
        while (!stopReading) {
            pollfd wait{fd, POLLIN, 0};
            const int ready = ::poll(&wait, 1, static_cast<int>(options.readTimeout.count()));
            ssize_t n = 0;
            if (ready < 0) {
                if (errno == EINTR) continue;
                n = -1;
            } else if (ready > 0) {
                if ((wait.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                    n = -1;
                } else {
                    n = ::read(fd, buffer, sizeof buffer);
                    if (n < 0 && (errno == EAGAIN || errno == EINTR)) n = 0;
                }
            }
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
            if (fd >= 0) ::close(fd);  // also lets go of the lock
            fd = -1;
        }
        const bool had = !devicePath.empty();
        devicePath.clear();
        {
            std::lock_guard lock(mutex);
            claimedPort.clear();
        }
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

HidTransport::ClaimProblem HidTransport::lastProblem() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lastProblem;
}

std::string HidTransport::claimedPort() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->claimedPort;
}

namespace {
// The command line of the process that holds the node's lock; empty when it cannot be told.
std::vector<std::string> HolderCommandLine(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    std::ifstream locks("/proc/locks");
    std::stringstream text;
    text << locks.rdbuf();
    const int pid = FlockHolder(text.str(), major(st.st_dev), minor(st.st_dev), st.st_ino);
    if (pid <= 0) return {};
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> argv;
    std::string arg;
    while (std::getline(cmdline, arg, '\0')) argv.push_back(arg);
    return argv;
}
}  // namespace

std::string HidTransport::InUseMessage(const std::string& path) {
    if (IsProvisioningCommandLine(HolderCommandLine(path)))
        return "The KRD5 module (" + path +
               ") is being provisioned by another krd5 station; this one waits for a free module.";
    return "The KRD5 module (" + path +
           ") is in use by another program: close the other program (the configurator or "
           "another krd5); this one goes on waiting for the module.";
}

std::string HidTransport::PermissionMessage(const std::string& path) {
    return PermissionMessage(path, InstalledUdevRule(), ShippedUdevRule());
}

std::string HidTransport::PermissionMessage(const std::string& path,
                                            const std::string& installedRule,
                                            const std::string& shippedRule) {
    const std::string head = "Cannot open the KRD5 module (" + path + "): permission denied. ";
    const std::string rule = " (TAG+=\"uaccess\" for vendor 6b72, product 4735)";
    if (!installedRule.empty())
        return head + "The udev rule " + installedRule + " is installed" + rule +
               ": unplug the module and plug it in again so that it applies. It "
               "gives access to the user logged in at this computer's screen.";
    const std::string source = shippedRule.empty()
                                   ? std::string(kUdevRuleFileName) + " shipped with this program"
                                   : shippedRule;
    return head + "Install the udev rule " + source + rule + ": sudo cp \"" +
           (shippedRule.empty() ? std::string(kUdevRuleFileName) : shippedRule) +
           "\" /etc/udev/rules.d/ && sudo udevadm control --reload, then plug the module in "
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
    if (impl_->fd < 0) return false;
    return ::write(impl_->fd, report, sizeof report) == static_cast<ssize_t>(sizeof report);
}

}  // namespace krd5::hid
