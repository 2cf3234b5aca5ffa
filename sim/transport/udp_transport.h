#pragma once
// The UDP service port: each datagram is one request, answered to its sender.
// --drop works both ways here (a lost request or a lost reply), --duplicate
// sends a reply twice, --delay holds each reply back on its own (so jitter can
// reorder them, as on a real network).
//
// Qt binds the socket (its address handling and error texts); the datagrams
// themselves are read with recvfrom until the socket is empty and answered
// with one sendto each, straight on the descriptor: a firmware update is
// more than a thousand lock-step round trips, and the simulator's turn-around
// is on every one of them.
#include <sys/socket.h>

#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <vector>

namespace mvr::sim {

class SimServer;

class UdpTransport final : public QObject {
    Q_OBJECT
public:
    explicit UdpTransport(SimServer& server);
    ~UdpTransport() override;
    UdpTransport(const UdpTransport&) = delete;
    UdpTransport& operator=(const UdpTransport&) = delete;

    bool bind(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return port_; }

private:
    struct Peer {
        sockaddr_storage address{};
        socklen_t length = 0;
    };
    void readDatagrams();
    void answer(const std::uint8_t* request, std::size_t size, const Peer& from);
    void send(const std::vector<std::uint8_t>& datagram, const Peer& to);

    SimServer& server_;
    int fd_ = -1;
    quint16 port_ = 0;
    std::unique_ptr<QSocketNotifier> readable_;
    std::vector<std::uint8_t> buffer_;  // one datagram of any size
};

}  // namespace mvr::sim
