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
// Replies held back by --delay wait on the same thread: while any is held,
// the thread sleeps in poll until the next one is due or a datagram comes.
#include <pthread.h>
#include <sys/socket.h>

#include <QHostAddress>
#include <QObject>
#include <atomic>
#include <chrono>
#include <memory>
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
    using Clock = std::chrono::steady_clock;
    struct Held {
        Clock::time_point due;
        std::vector<std::uint8_t> bytes;
        Peer to;
    };
    static void* run(void* self);
    void serve();
    // Waits for a datagram or the next held reply; false when stopped.
    bool awaitReadable();
    void sendDue();
    void answer(const std::uint8_t* request, std::size_t size, const Peer& from);
    void send(const std::vector<std::uint8_t>& datagram, const Peer& to);

    SimServer& server_;
    int fd_ = -1;
    quint16 port_ = 0;
    pthread_t thread_{};
    bool running_ = false;
    std::atomic<bool> stopping_{false};
    // The thread's own: one datagram of any size, and the replies held back, soonest first.
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::vector<Held> held_;
};

}  // namespace mvr::sim
