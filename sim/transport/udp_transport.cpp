#include "sim/transport/udp_transport.h"

#include <fcntl.h>
#include <unistd.h>

#include <QNetworkProxy>
#include <QTimer>
#include <QUdpSocket>
#include <cerrno>
#include <cstring>

#include "sim/transport/sim_server.h"

namespace mvr::sim {

namespace {
constexpr std::size_t kLargestDatagram = 65536;
// The thread only receives into the heap buffer and calls the model: a small
// stack, so that a fleet of thousands of controllers stays cheap.
constexpr std::size_t kThreadStack = 256 * 1024;
}  // namespace

UdpTransport::UdpTransport(SimServer& server) : server_(server), buffer_(kLargestDatagram) {}

UdpTransport::~UdpTransport() {
    if (running_) {
        stopping_.store(true);
        // Wakes the receive with an end (0 bytes) even on an unconnected socket.
        ::shutdown(fd_, SHUT_RD);
        ::pthread_join(thread_, nullptr);
    }
    if (fd_ >= 0) ::close(fd_);
}

bool UdpTransport::bind(const QHostAddress& address, quint16 port, QString* error) {
    QUdpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);  // no proxy resolver started for a local socket
    if (!socket.bind(address, port)) {
        if (error) *error = socket.errorString();
        return false;
    }
    // Keep the bound socket under our own descriptor; Qt's object lets go of its copy.
    const int fd = ::fcntl(int(socket.socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    port_ = socket.localPort();
    socket.close();
    // Blocking: the thread sleeps in its receive until a datagram comes.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setstacksize(&attributes, kThreadStack);
    const int failed = ::pthread_create(&thread_, &attributes, &UdpTransport::run, this);
    ::pthread_attr_destroy(&attributes);
    if (failed != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(failed));
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    running_ = true;
    return true;
}

void* UdpTransport::run(void* self) {
    static_cast<UdpTransport*>(self)->serve();
    return nullptr;
}

void UdpTransport::serve() {
    for (;;) {
        Peer from;
        from.length = sizeof from.address;
        const ssize_t n = ::recvfrom(fd_, buffer_.data(), buffer_.size(), 0,
                                     reinterpret_cast<sockaddr*>(&from.address), &from.length);
        if (stopping_.load(std::memory_order_relaxed)) return;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            // Anything else (an ICMP error from an earlier reply's peer is
            // reported here on some systems) is not the end of the port.
            if (errno == ECONNREFUSED || errno == EHOSTUNREACH || errno == ENETUNREACH) continue;
            return;
        }
        answer(buffer_.data(), std::size_t(n), from);
    }
}

void UdpTransport::answer(const std::uint8_t* request, std::size_t size, const Peer& from) {
    Faults& faults = server_.faults();
    if (faults.dropRequest()) return;
    auto reply = server_.serveDatagram(std::span(request, size));
    if (!reply || reply->empty() || faults.dropReply()) return;
    faults.maybeCorrupt(*reply, 8);
    const int copies = faults.chance(faults.options().duplicate) ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        const int delay = faults.delay();
        if (delay == 0) {
            send(*reply, from);
            continue;
        }
        // Held back on the event loop's timers; this thread goes on receiving.
        QMetaObject::invokeMethod(
            this,
            [this, delay, bytes = *reply, from] {
                QTimer::singleShot(delay, this, [this, bytes, from] { send(bytes, from); });
            },
            Qt::QueuedConnection);
    }
}

void UdpTransport::send(const std::vector<std::uint8_t>& datagram, const Peer& to) {
    // A reply that cannot leave (buffer full) is lost as on the wire.
    while (::sendto(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                    reinterpret_cast<const sockaddr*>(&to.address), to.length) < 0 &&
           errno == EINTR) {
    }
}

}  // namespace mvr::sim
