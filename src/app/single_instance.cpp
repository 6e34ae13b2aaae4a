#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace krd5::app {

namespace {
constexpr int kConnectTimeoutMs = 1000;
const QByteArray kActivate = QByteArrayLiteral("activate\n");
}  // namespace

SingleInstance::SingleInstance(const QString& identity, QObject* parent) : QObject(parent) {
    QString cleaned = identity;
    cleaned.remove(QLatin1Char('\\')).remove(QLatin1Char('/')).remove(QLatin1Char(' '));
    key_ =
        QStringLiteral("krd5loader-") +
        QString::fromLatin1(
            QCryptographicHash::hash(cleaned.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("activate")) Q_EMIT activationRequested();
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

SingleInstance::~SingleInstance() {
    server_.close();
}

bool SingleInstance::claim() {
    lock_ = std::make_unique<QLockFile>(
        QDir(QDir::tempPath()).filePath(key_ + QStringLiteral(".lock")));
    lock_->setStaleLockTime(0);  // a lock is stale only when its process is gone
    if (!lock_->tryLock(0)) {
        lock_.reset();
        askRunningCopy();
        return false;
    }
    QLocalServer::removeServer(key_);  // left behind by a copy that crashed
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(key_);
    return true;
}

bool SingleInstance::askRunningCopy() const {
    QLocalSocket socket;
    socket.connectToServer(key_);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

}  // namespace krd5::app
