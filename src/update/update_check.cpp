#include "update/update_check.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#ifndef KRD5_UPDATE_HOST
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
    return {read(QLatin1String(kUpdateHostKey), defaults.updateHost).trimmed(),
            read(QLatin1String(kUpdatePingHostKey), defaults.pingHost).trimmed()};
}

std::optional<QUrl> DescriptorUrl(const QString& updateHost) {
    if (updateHost.isEmpty()) return std::nullopt;
    const QString path =
        QString::fromLatin1(kDescriptorPath.data(), static_cast<qsizetype>(kDescriptorPath.size()));
    const QUrl url(QStringLiteral("http://") + updateHost + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.path() != path ||
        url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return url;
}

Reachability SystemReachability() {
    Reachability r;
    r.resolveIPv4 = [](const QString& name) -> std::optional<std::uint32_t> {
        const QHostInfo info = QHostInfo::fromName(name);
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

// The HTTP GET of the descriptor. The body is kept whatever the HTTP status; only a missing
// answer, a time-out or a body over the limit fail.
void Fetch(const QUrl& url, const CheckOptions& options, const std::function<bool()>& interrupted,
           CheckResult& result, QByteArray& body) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(options.transferTimeout.count()));
    request.setRawHeader("Accept", "text/plain, */*");
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    bool tooLarge = false;
    bool stopped = false;
    auto abortWhen = [&](bool& flag) {
        flag = true;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > options.bodyLimit) abortWhen(tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->read(options.bodyLimit + 1 - body.size());
        if (body.size() > options.bodyLimit) abortWhen(tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (interrupted && interrupted()) abortWhen(stopped);
    });
    poll.start(50);
    if (!reply->isFinished()) loop.exec();
    if (!tooLarge && !stopped && reply->isOpen()) {
        body += reply->read(options.bodyLimit + 1 - body.size());
        if (body.size() > options.bodyLimit) tooLarge = true;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.httpStatus = status.isValid() ? status.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();
    // Errors below 200 are those of the connection itself (refused, closed, time-out,
    // cancelled...); from 200 on Qt reports an HTTP status, whose body still counts.
    const bool connectionFailed = error != QNetworkReply::NoError && error < 200;
    if (tooLarge)
        result.detail = QStringLiteral("answer larger than %1 bytes").arg(options.bodyLimit);
    else if (stopped)
        result.detail = QStringLiteral("stopped");
    else if (!status.isValid() || connectionFailed)
        result.detail = reply->errorString();
    else
        result.end = CheckEnd::Found;  // for now: an answer was read
    delete reply;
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
        result.echoSkipped = echo == EchoResult::Refused;
    }
    QByteArray body;
    Fetch(*url, options, interrupted, result, body);
    if (result.end != CheckEnd::Found) return result;
    result.descriptor = ParseUpdateDescriptor(
        std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!result.descriptor.found) result.end = CheckEnd::NoKnownKey;
    return result;
}

UpdateWorker* UpdateWorker::Start(CheckOptions options, QObject* context,
                                  std::function<void(const CheckResult&)> done) {
    auto* worker = new UpdateWorker(std::move(options));
    // Both run on the caller's thread once the worker's thread has ended, in this order.
    QObject::connect(worker, &QThread::finished, context,
                     [worker, done = std::move(done)] { done(worker->result_); });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    return worker;
}

void UpdateWorker::run() {
    result_ = RunUpdateCheck(options_, [this] { return isInterruptionRequested(); });
}

}  // namespace krd5::update
