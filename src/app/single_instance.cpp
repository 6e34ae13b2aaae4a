#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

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

namespace {
// The user's runtime folder ($XDG_RUNTIME_DIR, or a private folder Qt makes for the user).
QString RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder;
}
}  // namespace

QString SingleInstance::lockPath() const {
    return QDir(RuntimeFolder()).filePath(key_ + QStringLiteral(".lock"));
}

QString SingleInstance::serverName() const {
#ifdef Q_OS_WIN
    // Pipe names are not per user: the user's name keeps two users' copies apart.
    return key_ + QLatin1Char('-') + qEnvironmentVariable("USERNAME");
#else
    return QDir(RuntimeFolder()).filePath(key_ + QStringLiteral(".socket"));
#endif
}

bool SingleInstance::claim() {
    lock_ = std::make_unique<QLockFile>(lockPath());
    lock_->setStaleLockTime(0);  // a lock is stale only when its process is gone
    if (!lock_->tryLock(0)) {
        lock_.reset();
        askRunningCopy();
        return false;
    }
    QLocalServer::removeServer(serverName());  // left behind by a copy that crashed
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(serverName());
    return true;
}

bool SingleInstance::askRunningCopy() const {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

}  // namespace krd5::app
