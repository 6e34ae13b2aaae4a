/*
 * Decides whether an update descriptor can be fetched, and fetches it. The hosts come from
 * settings over built-in defaults, and DescriptorUrl turns the update host into an http URL. When
 * a ping host is set, it is resolved and pinged first. Fetch then reads the answer with
 * HttpAnswerReader, and ParseUpdateDescriptor judges the body. UpdateWorker runs the whole check
 * on its own thread and hands the result back to a context object.
 */
#include "update/update_check.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>

#include "update/http_answer.h"

#ifndef KRD5_UPDATE_HOST
// Empty when not defined at build time, so without a setting DescriptorUrl yields no URL.
#define KRD5_UPDATE_HOST ""
#endif
#ifndef KRD5_UPDATE_PING_HOST
#define KRD5_UPDATE_PING_HOST ""
#endif

namespace krd5::update {

UpdateHosts DefaultUpdateHosts() {
    return {QStringLiteral(KRD5_UPDATE_HOST), QStringLiteral(KRD5_UPDATE_PING_HOST)};
}

UpdateHosts ReadUpdateHosts(const std::function<QString(const QString&, const QString&)>& read) {
    const UpdateHosts defaults = DefaultUpdateHosts();
    // Each value is trimmed, so "  host " from the settings is used as "host".
    return {read(QLatin1String(kUpdateHostKey), defaults.updateHost).trimmed(),
            read(QLatin1String(kUpdatePingHostKey), defaults.pingHost).trimmed()};
}

std::optional<QUrl> DescriptorUrl(const QString& updateHost) {
    if (updateHost.isEmpty()) return std::nullopt;
    const QString path =
        QString::fromLatin1(kDescriptorPath.data(), static_cast<qsizetype>(kDescriptorPath.size()));
    const QUrl url(QStringLiteral("http://") + updateHost + path, QUrl::StrictMode);
    // Rejects host text that spills into other URL parts: "name/x" changes the path, "a@name" adds
    // user info and "name?q" adds a query. A port, as in "name:8080", passes.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.path() != path ||
        url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return url;
}

Reachability SystemReachability() {
    Reachability r;
    r.resolveIPv4 = [](const QString& name) -> std::optional<std::uint32_t> {
        const QHostInfo info = QHostInfo::fromName(name);
        // Only the first IPv4 address is used; IPv6 addresses are skipped.
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) return a.toIPv4Address();
        return std::nullopt;
    };
    r.echo = SendIcmpEcho;
    return r;
}

QString DescribeCheckEnd(const CheckResult& r) {
    switch (r.end) {
        case CheckEnd::Found:
            return QStringLiteral("Update descriptor found");
        case CheckEnd::NoUpdateHost:
            return QStringLiteral(
                "No update check: no usable update host is set (UpdateHost in Settings.ini or "
                "--update-host)");
        case CheckEnd::NoAddress:
            return QStringLiteral(
                "No update check: the ping host has no IPv4 address; check the network and "
                "UpdatePingHost");
        case CheckEnd::NoEchoReply:
            return QStringLiteral(
                "No update check: the ping host did not answer within 3 s; check the network");
        case CheckEnd::TransferFailed:
            return QStringLiteral("No update check: the update descriptor could not be fetched (") +
                   r.detail + QStringLiteral("); try again later");
        case CheckEnd::NoKnownKey:
            return QStringLiteral(
                       "No update check: the update server's answer (HTTP %1) is no update "
                       "descriptor; check UpdateHost")
                .arg(r.httpStatus);
    }
    return {};
}

namespace {

// The HTTP GET of the descriptor, on a socket of its own: one deadline for the whole transfer
// (name lookup, connection, request, headers, body), however slowly or endlessly the server
// sends, and limits on the headers and the body that hold for every framing. The body is kept
// whatever the HTTP status; only a missing or incomplete answer fails.
void Fetch(const QUrl& url, const CheckOptions& options, const std::function<bool()>& interrupted,
           CheckResult& result, QByteArray& body) {
    HttpAnswerReader reader(options.headerLimit, static_cast<std::size_t>(options.bodyLimit));
    QTcpSocket socket;
    // Caps what the socket buffers unread, so a fast server cannot grow memory past this before
    // take runs.
    socket.setReadBufferSize(16 * 1024);  // what the socket holds before it is read
    QEventLoop loop;
    bool ended = false;
    QString failure;
    // Only the first call counts, and later ones, such as a disconnect after a finished answer,
    // are ignored. An empty reason means success.
    const auto end = [&](const QString& why) {
        if (ended) return;
        ended = true;
        failure = why;
        loop.quit();
    };
    const auto take = [&] {
        while (!ended && socket.bytesAvailable() > 0) {
            const QByteArray bytes = socket.read(16 * 1024);
            const auto state = reader.Feed(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            if (state == HttpAnswerReader::State::Done) end({});
            if (state == HttpAnswerReader::State::Failed)
                end(QString::fromStdString(reader.error()));
        }
    };
    // Bytes still buffered are parsed first so that End sees the whole answer; a body read until
    // close is complete here.
    const auto closed = [&] {
        take();
        if (ended) return;
        if (reader.End() == HttpAnswerReader::State::Done)
            end({});
        else
            end(QString::fromStdString(reader.error()));
    };
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
        const QByteArray request =
            "GET " + url.path(QUrl::FullyEncoded).toLatin1() +
            " HTTP/1.1\r\nHost: " + url.authority(QUrl::FullyEncoded).toLatin1() +
            "\r\nAccept: text/plain, */*\r\nConnection: close\r\n\r\n";
        socket.write(request);
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, take);
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, closed);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop,
                     [&](QAbstractSocket::SocketError error) {
                         // The server closing is treated as the end of input rather than a
                         // failure, and end ignores it if disconnected has already handled it.
                         if (error == QAbstractSocket::RemoteHostClosedError)
                             closed();
                         else
                             end(socket.errorString());
                     });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        end(QStringLiteral("no complete answer within %1 s")
                .arg(static_cast<double>(options.transferTimeout.count()) / 1000.0));
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (interrupted && interrupted()) end(QStringLiteral("stopped"));
    });
    // Started before connecting, so the one deadline covers lookup, connection and transfer.
    deadline.start(options.transferTimeout);
    poll.start(50);
    socket.connectToHost(url.host(QUrl::FullyEncoded), static_cast<quint16>(url.port(80)));
    // end may already have run inside connectToHost, and its quit would then come before exec and
    // fail to stop the loop.
    if (!ended) loop.exec();
    socket.abort();

    // The status is kept even when the transfer fails.
    result.httpStatus = reader.status();
    if (!failure.isEmpty()) {
        result.detail = failure;
        return;
    }
    body = QByteArray::fromStdString(reader.body());
    // Found only means an answer arrived; RunUpdateCheck then decides from the descriptor.
    result.end = CheckEnd::Found;  // for now: an answer was read
}

}  // namespace

CheckResult RunUpdateCheck(const CheckOptions& options, const std::function<bool()>& interrupted) {
    CheckResult result;
    const std::optional<QUrl> url = DescriptorUrl(options.hosts.updateHost);
    if (!url) {
        result.end = CheckEnd::NoUpdateHost;
        return result;
    }
    if (!options.hosts.pingHost.isEmpty()) {
        const std::optional<std::uint32_t> address =
            options.reachability.resolveIPv4(options.hosts.pingHost);
        // An address of 0 is treated like no address.
        if (!address || *address == 0) {
            result.end = CheckEnd::NoAddress;
            return result;
        }
        const EchoResult echo =
            options.reachability.echo(*address, options.echoTimeout, interrupted);
        if (echo == EchoResult::NoReply) {
            result.end = CheckEnd::NoEchoReply;
            return result;
        }
        // A platform without ICMP sockets does not block the check: the fetch goes ahead and
        // echoSkipped records the skipped ping.
        result.echoSkipped = echo == EchoResult::Refused;
    }
    QByteArray body;
    Fetch(*url, options, interrupted, result, body);
    if (result.end != CheckEnd::Found) return result;
    result.descriptor = ParseUpdateDescriptor(
        std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    // A body that parses to no descriptor, such as a server's error page, ends as NoKnownKey, with
    // the HTTP status kept for DescribeCheckEnd.
    if (!result.descriptor.found) result.end = CheckEnd::NoKnownKey;
    return result;
}

UpdateWorker* UpdateWorker::Start(CheckOptions options, QObject* context,
                                  std::function<void(const CheckResult&)> done) {
    auto* worker = new UpdateWorker(std::move(options));
    // Both run on the caller's thread once the worker's thread has ended, in this order.
    QObject::connect(worker, &QThread::finished, context,
                     [worker, done = std::move(done)] { done(worker->result_); });
    // The worker frees itself once its thread has finished, so no owner deletes it.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    return worker;
}

void UpdateWorker::run() {
    // The interruption flag is polled by the echo and by Fetch's 50 ms timer, so
    // requestInterruption ends a running check early.
    result_ = RunUpdateCheck(options_, [this] { return isInterruptionRequested(); });
}

}  // namespace krd5::update
