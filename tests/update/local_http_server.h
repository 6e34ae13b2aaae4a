#pragma once
// A small HTTP server on 127.0.0.1 for the update check's tests: it answers every GET with the
// status and body it was given, or hangs, or streams without end.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace krd5::update::testing {

class LocalHttpServer : public QObject {
  public:
    enum class Mode { Answer, Hang, Stream };

    LocalHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });
        QObject::connect(&streamTimer_, &QTimer::timeout, this, [this] { StreamMore(); });
    }
    bool listening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    void close() { server_.close(); }

    void answer(int status, QByteArray body, bool withLength = true) {
        mode_ = Mode::Answer;
        status_ = status;
        body_ = std::move(body);
        withLength_ = withLength;
    }
    void hang() { mode_ = Mode::Hang; }
    void stream() { mode_ = Mode::Stream; }

    // The request heads received so far.
    const QList<QByteArray>& requests() const { return requests_; }

  private:
    void Accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            auto* buffer = new QByteArray;
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                requests_.append(buffer->left(end));
                buffer->clear();
                Respond(socket);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [socket, buffer] {
                delete buffer;
                socket->deleteLater();
            });
        }
    }
    void Respond(QTcpSocket* socket) {
        if (mode_ == Mode::Hang) return;
        if (mode_ == Mode::Stream) {
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
            streaming_.append(socket);
            streamTimer_.start(1);
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status_) + " Status\r\n";
        head += "Content-Type: text/plain\r\nConnection: close\r\n";
        if (withLength_) head += "Content-Length: " + QByteArray::number(body_.size()) + "\r\n";
        socket->write(head + "\r\n" + body_);
        socket->disconnectFromHost();
    }
    void StreamMore() {
        for (const QPointer<QTcpSocket>& s : streaming_)
            if (s && s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 65536)
                s->write(QByteArray(16384, 'x'));
    }

    QTcpServer server_;
    QTimer streamTimer_;
    QList<QPointer<QTcpSocket>> streaming_;
    Mode mode_ = Mode::Answer;
    int status_ = 200;
    QByteArray body_;
    bool withLength_ = true;
    QList<QByteArray> requests_;
};

}  // namespace krd5::update::testing
