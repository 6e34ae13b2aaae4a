/*
 * Sends one ICMP echo request and waits for its reply. It opens an unprivileged datagram ICMP
 * socket or, failing that, a raw one, then builds an eight-byte echo header with its checksum and
 * sends it to the address. It then polls in steps of at most 100 ms until a matching reply
 * arrives, the deadline passes or the caller interrupts.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "update/icmp_echo.h"

namespace krd5::update {

namespace {

constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;
constexpr std::size_t kIcmpHeaderLength = 8;

// The Internet checksum over the ICMP message.
std::uint16_t Checksum(const std::uint8_t* data, std::size_t length) {
    // Sums big-endian 16-bit words, pads an odd last byte with a zero low byte, folds the carries
    // back into 16 bits and returns the complement.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (length % 2) sum += static_cast<std::uint32_t>(data[length - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// Closes the descriptor on every return path of SendIcmpEcho.
class Socket {
  public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

EchoResult SendIcmpEcho(std::uint32_t ipv4, std::chrono::milliseconds timeout,
                        const std::function<bool()>& interrupted) {
    bool raw = false;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw = true;
    }
    if (fd < 0) return EchoResult::Refused;
    Socket socket(fd);

    // An unprivileged socket gets its identifier from the kernel and only sees its own replies;
    // a raw socket sees every ICMP message of the host, so it matches identifier and sender.
    const auto identifier = static_cast<std::uint16_t>(::getpid() & 0xFFFF);
    constexpr std::uint16_t kSequence = 1;
    // Zero-initialised, so the checksum bytes 2 and 3 are zero while the sum is computed, as the
    // Internet checksum requires.
    std::array<std::uint8_t, kIcmpHeaderLength> request{};
    request[0] = kEchoRequest;
    request[4] = static_cast<std::uint8_t>(identifier >> 8);
    request[5] = static_cast<std::uint8_t>(identifier);
    request[6] = static_cast<std::uint8_t>(kSequence >> 8);
    request[7] = static_cast<std::uint8_t>(kSequence);
    const std::uint16_t sum = Checksum(request.data(), request.size());
    request[2] = static_cast<std::uint8_t>(sum >> 8);
    request[3] = static_cast<std::uint8_t>(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    // The caller's address is in host byte order, but the socket address needs network order.
    to.sin_addr.s_addr = htonl(ipv4);
    if (::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to) < 0)
        return EchoResult::NoReply;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    std::array<std::uint8_t, 1500> answer{};
    for (;;) {
        if (interrupted && interrupted()) return EchoResult::NoReply;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Truncation to milliseconds makes a remainder under 1 ms count as expired.
        if (left.count() <= 0) return EchoResult::NoReply;
        pollfd p{fd, POLLIN, 0};
        // Capped at 100 ms so that interrupted is asked again at least that often; an EINTR wakeup
        // is treated like a timeout and the loop goes round.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
        if (ready < 0 && errno != EINTR) return EchoResult::NoReply;
        if (ready <= 0) continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(fd, answer.data(), answer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) continue;
        std::size_t offset = 0;
        if (raw) {
            if (n < 1) continue;
            // A raw socket also delivers the IP header, whose length is the low nibble times four,
            // so 0x45 gives 20 bytes.
            offset = static_cast<std::size_t>(answer[0] & 0x0F) * 4;  // the IP header
            if (from.sin_addr.s_addr != to.sin_addr.s_addr) continue;
        }
        // Drops packets too short to hold the ICMP header after the IP header.
        if (static_cast<std::size_t>(n) < offset + kIcmpHeaderLength) continue;
        const std::uint8_t* icmp = answer.data() + offset;
        if (icmp[0] != kEchoReply) continue;
        // Compared with the pid-based value written into bytes 4 and 5; the datagram socket skips
        // this because its replies carry the kernel's identifier instead.
        if (raw && (icmp[4] << 8 | icmp[5]) != identifier) continue;
        if ((icmp[6] << 8 | icmp[7]) != kSequence) continue;
        return EchoResult::Reply;
    }
}

}  // namespace krd5::update
