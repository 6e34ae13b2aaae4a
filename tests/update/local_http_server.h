#pragma once
// A small HTTP server on 127.0.0.1 for the update check's tests: it answers every GET with the
// status and body it was given, or hangs, or streams without end, or trickles one byte at a
// time, or sends a chunked body that never ends, or headers without end.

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
    enum class Mode { Answer, Hang, Stream, Trickle, EndlessChunks, EndlessHeaders };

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
    // The head and a descriptor line at once, then one byte of the body every `every` ms, for
    // ever: the connection is never quiet for long.
    void trickle(int every) {
        mode_ = Mode::Trickle;
        trickleEvery_ = every;
    }
    void endlessChunks() { mode_ = Mode::EndlessChunks; }
    void endlessHeaders() { mode_ = Mode::EndlessHeaders; }
    // Bytes written to all sockets so far.
    qint64 sent() const { return sent_; }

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
        if (mode_ == Mode::Trickle) {
            sent_ += socket->write(
                "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"
                "KRD5LOADERVERSION=9.99\r\n");
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket,
                             [this, socket] { sent_ += socket->write("x"); });
            timer->start(trickleEvery_);
            return;
        }
        if (mode_ != Mode::Answer) {
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
            if (mode_ == Mode::EndlessChunks) head += "Transfer-Encoding: chunked\r\n\r\n";
            if (mode_ == Mode::Stream) head += "Connection: close\r\n\r\n";
            sent_ += socket->write(head);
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
        QByteArray more;
        if (mode_ == Mode::EndlessChunks)
            more = "4000\r\n" + QByteArray(0x4000, 'x') + "\r\n";
        else if (mode_ == Mode::EndlessHeaders)
            more = "X-Padding: " + QByteArray(16384 - 13, 'p') + "\r\n";
        else
            more = QByteArray(16384, 'x');
        for (const QPointer<QTcpSocket>& s : streaming_)
            if (s && s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 65536)
                sent_ += s->write(more);
    }

    QTcpServer server_;
    QTimer streamTimer_;
    QList<QPointer<QTcpSocket>> streaming_;
    Mode mode_ = Mode::Answer;
    int status_ = 200;
    QByteArray body_;
    bool withLength_ = true;
    int trickleEvery_ = 100;
    qint64 sent_ = 0;
    QList<QByteArray> requests_;
};

}  // namespace krd5::update::testing
