#pragma once
// The real module over USB HID (hidapi, hidraw backend).
//
// Device changes are found by polling the HID enumeration (every 250 ms by default) on a
// watcher thread: hidapi has no plug notification of its own, and a poll of a filtered
// enumeration is cheap, behaves the same everywhere hidapi runs and needs no second library.
// A module is claimed at most one poll period after it appears; an unplug is noticed at once
// when the read fails, otherwise at the next poll.
//
// One module at a time: when several are present, the first by node path is claimed; the
// others wait until it is gone.
//
// Claiming is exclusive across programs: the node is locked (flock, exclusive) once opened, and
// a module another program holds is skipped until it is let go.
//
// Threads: the watcher thread claims and releases the module and calls moduleArrived and
// moduleRemoved; a read thread per claimed module calls reportArrived. Their calls never
// overlap and come in order (arrival, reports, removal). write() may be called from any one
// thread (the link's).

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "link/transport.h"

namespace krd5::hid {

class HidTransport : public ModuleTransport {
  public:
    struct Options {
        std::chrono::milliseconds pollInterval{250};
        std::chrono::milliseconds readTimeout{100};
    };

    HidTransport();
    explicit HidTransport(Options options);
    ~HidTransport() override;
    HidTransport(const HidTransport&) = delete;
    HidTransport& operator=(const HidTransport&) = delete;

    void setSink(Sink* sink) override;
    void start() override;
    bool write(const tduomenys& request) override;
    void stop() override;

    // Why a present module could not be claimed.
    enum class ClaimProblem {
        None,
        NoPermission,  // the user may not open its node (the udev rule is missing)
        InUse,         // another program holds it; it is claimed once that program lets go
        CannotOpen,    // any other failure to open it
    };

    // Told (from the watcher thread) when a present module cannot be claimed; once per device
    // and problem until it is unplugged or claimed. Every poll tries again. Set before start().
    void setErrorHandler(std::function<void(const std::string&)> handler);
    // The last such message and its kind; empty and None when none, or once a module was
    // claimed.
    std::string lastError() const;
    ClaimProblem lastProblem() const;

    // The USB port path (sysfs, "1-2.3") of the module claimed now; empty when none is or sysfs
    // does not tell it.
    std::string claimedPort() const;

    // The message for a module whose node the user may not open: what to do with the udev
    // rule, installed (installedRule, its path) or not (shippedRule: the copy to install).
    static std::string PermissionMessage(const std::string& path);
    static std::string PermissionMessage(const std::string& path, const std::string& installedRule,
                                         const std::string& shippedRule);
    // The message for a module another program holds.
    static std::string InUseMessage(const std::string& path);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace krd5::hid
