#pragma once
// The UDP service port: each datagram is one request, answered to its sender.
// --drop works both ways here (a lost request or a lost reply), --duplicate
// sends a reply twice, --delay holds each reply back on its own (so jitter can
// reorder them, as on a real network).
//
// Qt binds the socket (its address handling and error texts); the datagrams
// are served on a thread of the port's own, blocked in recvfrom and answering
// each with one sendto, as a controller's network stack would: a firmware
// update is more than a thousand lock-step round trips, and a turn of the
// event loop around each of them (a poll and the dispatcher) was most of the
// simulator's turn-around.  The model is reached through the server's lock.
// Replies held back by --delay are sent from the event loop's timers.
#include <pthread.h>
#include <sys/socket.h>

#include <QHostAddress>
#include <QObject>
#include <atomic>
#include <vector>

namespace mvr::sim {

class SimServer;

class UdpTransport final : public QObject {
    Q_OBJECT
public:
    explicit UdpTransport(SimServer& server);
    // Stops the thread (it is woken from its receive) and closes the socket.
    ~UdpTransport() override;
    UdpTransport(const UdpTransport&) = delete;
    UdpTransport& operator=(const UdpTransport&) = delete;

    // Binds and starts serving.  Call from the thread the object lives in.
    bool bind(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return port_; }

private:
    struct Peer {
        sockaddr_storage address{};
        socklen_t length = 0;
    };
    static void* run(void* self);
    void serve();
    void answer(const std::uint8_t* request, std::size_t size, const Peer& from);
    void send(const std::vector<std::uint8_t>& datagram, const Peer& to);

    SimServer& server_;
    int fd_ = -1;
    quint16 port_ = 0;
    pthread_t thread_{};
    bool running_ = false;
    std::atomic<bool> stopping_{false};
    std::vector<std::uint8_t> buffer_;  // one datagram of any size; the thread's own
};

}  // namespace mvr::sim
