#pragma once
// TCP with the six-byte header.  One connection at a time: a new client
// replaces the old one, so a tool that reconnects without a clean close is
// never locked out by its own dead connection.
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "sim/model/request_framer.h"
#include "sim/transport/stream_sender.h"

namespace mvr::sim {

class SimServer;

class TcpTransport final : public QObject {
    Q_OBJECT
public:
    explicit TcpTransport(SimServer& server);
    ~TcpTransport() override;
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return listener_.serverPort(); }

private:
    void accept();
    void readRequests();
    void dropConnection();

    SimServer& server_;
    QTcpServer listener_;
    QPointer<QTcpSocket> socket_;
    std::unique_ptr<StreamSender> sender_;
    TcpRequestFramer framer_;
};

}  // namespace mvr::sim
