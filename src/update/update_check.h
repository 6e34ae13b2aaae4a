#pragma once
// One update check: the reachability test (the test host resolved to IPv4 and one ICMP echo),
// then the HTTP GET of the descriptor, then its parsing. RunUpdateCheck blocks; UpdateWorker runs
// it on a thread of its own and hands the result to the caller's thread.

#include <QString>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "update/icmp_echo.h"
#include "update/update_rules.h"

namespace krd5::update {

// The two deployment settings. An empty update host means no check; an empty ping host means
// no reachability test.
struct UpdateHosts {
    QString updateHost;  // HOST or HOST:PORT of the web server with the descriptor
    QString pingHost;    // the host that must answer an ICMP echo first
};

// Settings.ini keys (section `Settings`) over the build's defaults (-DKRD5_UPDATE_HOST=...,
// -DKRD5_UPDATE_PING_HOST=...). read(key, default) reads one key.
inline constexpr const char* kUpdateHostKey = "UpdateHost";
inline constexpr const char* kUpdatePingHostKey = "UpdatePingHost";
UpdateHosts DefaultUpdateHosts();
UpdateHosts ReadUpdateHosts(const std::function<QString(const QString&, const QString&)>& read);

// "http://" + host + "/updates/krd5updates.txt"; nothing when the host is empty or is not a
// plain HOST[:PORT] (user names, paths, queries or fragments would change what is fetched).
std::optional<QUrl> DescriptorUrl(const QString& updateHost);

// The platform services of the reachability test; tests replace them.
struct Reachability {
    // The first IPv4 address of the name (host byte order); nothing when there is none.
    std::function<std::optional<std::uint32_t>(const QString&)> resolveIPv4;
    std::function<EchoResult(std::uint32_t, std::chrono::milliseconds,
                             const std::function<bool()>&)>
        echo;
};
Reachability SystemReachability();

struct CheckOptions {
    UpdateHosts hosts;
    std::chrono::milliseconds echoTimeout{3000};
    // The whole HTTP transfer (name lookup, connection, request, headers and body) ends within
    // this time, however slowly the server sends.
    std::chrono::milliseconds transferTimeout{10000};
    // A larger body (counted as it arrives, in every framing) is a failed transfer; the
    // descriptor is a few lines.
    qint64 bodyLimit = 64 * 1024;
    // Larger headers (status line, header lines and a chunked body's trailer) fail too.
    std::size_t headerLimit = 16 * 1024;
    Reachability reachability = SystemReachability();
};

enum class CheckEnd {
    Found,           // the descriptor held at least one known key
    NoUpdateHost,    // no usable update host is set
    NoAddress,       // the ping host has no IPv4 address (or resolves to 0.0.0.0)
    NoEchoReply,     // the ping host did not answer the echo in time
    TransferFailed,  // no HTTP answer, a time-out, headers or a body over the limit
    NoKnownKey,      // an answer without any known key
};

struct CheckResult {
    CheckEnd end = CheckEnd::TransferFailed;
    UpdateDescriptor descriptor;
    bool echoSkipped = false;  // the platform refused an ICMP socket: no echo was sent
    int httpStatus = 0;        // 0 without an HTTP answer
    QString detail;            // why the transfer failed, for krd5
};

// One line saying how a check without a result ended (English; krd5 prints it).
QString DescribeCheckEnd(const CheckResult& result);

// Runs one check on the calling thread (it runs a local event loop for the transfer).
// interrupted is polled while waiting; when it returns true the check ends without result.
CheckResult RunUpdateCheck(const CheckOptions& options,
                           const std::function<bool()>& interrupted = {});

// One check on a thread of its own. It touches nothing but its own fields; done runs on the
// thread of context (not at all when context is gone first). The worker deletes itself after.
class UpdateWorker : public QThread {
    Q_OBJECT
  public:
    static UpdateWorker* Start(CheckOptions options, QObject* context,
                               std::function<void(const CheckResult&)> done);

  protected:
    void run() override;

  private:
    explicit UpdateWorker(CheckOptions options) : options_(std::move(options)) {}
    CheckOptions options_;
    CheckResult result_;
};

}  // namespace krd5::update
