#include "sim/transport/tcp_transport.h"

#include "sim/transport/sim_server.h"

namespace mvr::sim {

TcpTransport::TcpTransport(SimServer& server) : server_(server) {
    connect(&listener_, &QTcpServer::newConnection, this, &TcpTransport::accept);
}

TcpTransport::~TcpTransport() {
    sender_.reset();
    if (socket_) socket_->abort();
}

bool TcpTransport::listen(const QHostAddress& address, quint16 port, QString* error) {
    if (listener_.listen(address, port)) return true;
    if (error) *error = listener_.errorString();
    return false;
}

void TcpTransport::accept() {
    while (QTcpSocket* next = listener_.nextPendingConnection()) {
        if (socket_) dropConnection();
        socket_ = next;
        next->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        framer_.reset();
        QTcpSocket* raw = next;
        sender_ = std::make_unique<StreamSender>(
            server_.faults(),
            [raw](const std::vector<std::uint8_t>& bytes) {
                raw->write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
                raw->flush();
            },
            [this, raw]() {
                // Deferred: the sender that asks for the close is still running.
                QMetaObject::invokeMethod(
                    this,
                    [this, raw]() {
                        if (socket_ == raw) dropConnection();
                    },
                    Qt::QueuedConnection);
            });
        connect(next, &QTcpSocket::readyRead, this, &TcpTransport::readRequests);
        connect(next, &QTcpSocket::disconnected, this, [this, raw]() {
            if (socket_ == raw) dropConnection();
        });
        server_.model().setTcpConnected(true);
    }
}

void TcpTransport::dropConnection() {
    QTcpSocket* old = socket_;
    socket_ = nullptr;
    sender_.reset();
    framer_.reset();
    server_.model().setTcpConnected(false);
    if (old) {
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
}

void TcpTransport::readRequests() {
    if (!socket_) return;
    const QByteArray data = socket_->readAll();
    framer_.feed(std::span(reinterpret_cast<const std::uint8_t*>(data.constData()),
                           std::size_t(data.size())));
    while (auto request = framer_.next()) {
        const auto reply = server_.serveFrame(request->frame, Channel::Tcp);
        if (!reply || reply->empty() || !sender_) continue;
        if (server_.faults().dropReply()) continue;
        sender_->submit(WithTcpHeader(request->transaction, *reply), 6, true);
    }
    // A stream that cannot be framed any more is hung up on, as a controller would.
    if (framer_.broken()) dropConnection();
}

}  // namespace mvr::sim
