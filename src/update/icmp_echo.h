#pragma once
// One ICMP echo request without data, answered or not within a time-out.

#include <chrono>
#include <cstdint>
#include <functional>

namespace krd5::update {

enum class EchoResult {
    Reply,    // the host answered in time
    NoReply,  // no answer in time, or the request could not be sent
    Refused,  // the platform gives this process no ICMP socket
};

// ipv4 in host byte order. interrupted is polled about every 100 ms; when it returns true
// the wait ends with NoReply.
//
// Linux: an unprivileged ICMP socket (SOCK_DGRAM) first; the kernel grants it only to groups
// inside /proc/sys/net/ipv4/ping_group_range. Without it a raw socket, which needs CAP_NET_RAW.
// Refused when neither opens.
EchoResult SendIcmpEcho(std::uint32_t ipv4, std::chrono::milliseconds timeout,
                        const std::function<bool()>& interrupted = {});

}  // namespace krd5::update
