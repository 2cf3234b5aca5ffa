#pragma once
// The UDP service port: each datagram is one request, answered to its sender.
// --drop works both ways here (a lost request or a lost reply), --duplicate
// sends a reply twice, --delay holds each reply back on its own (so jitter can
// reorder them, as on a real network).
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

namespace mvr::sim {

class SimServer;

class UdpTransport final : public QObject {
    Q_OBJECT
public:
    explicit UdpTransport(SimServer& server);
    bool bind(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return socket_.localPort(); }

private:
    void readDatagrams();
    void send(const QByteArray& datagram, const QHostAddress& to, quint16 port);

    SimServer& server_;
    QUdpSocket socket_;
};

}  // namespace mvr::sim
