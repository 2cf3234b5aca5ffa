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
}  // namespace

UdpTransport::UdpTransport(SimServer& server) : server_(server), buffer_(kLargestDatagram) {}

UdpTransport::~UdpTransport() {
    readable_.reset();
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
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    fd_ = fd;
    readable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(readable_.get(), &QSocketNotifier::activated, this, &UdpTransport::readDatagrams);
    return true;
}

void UdpTransport::readDatagrams() {
    // One datagram a turn: the notifier is level-triggered, so anything queued
    // behind it brings the loop straight back, and a lock-step peer (every
    // tool waits for the answer) is never met with a receive that finds
    // nothing.
    Peer from;
    from.length = sizeof from.address;
    ssize_t n;
    do {
        n = ::recvfrom(fd_, buffer_.data(), buffer_.size(), 0,
                       reinterpret_cast<sockaddr*>(&from.address), &from.length);
    } while (n < 0 && errno == EINTR);
    if (n >= 0) answer(buffer_.data(), std::size_t(n), from);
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
        if (delay == 0)
            send(*reply, from);
        else
            QTimer::singleShot(delay, this, [this, bytes = *reply, from] { send(bytes, from); });
    }
}

void UdpTransport::send(const std::vector<std::uint8_t>& datagram, const Peer& to) {
    // A reply that cannot leave (buffer full) is lost as on the wire.
    while (::sendto(fd_, datagram.data(), datagram.size(), 0,
                    reinterpret_cast<const sockaddr*>(&to.address), to.length) < 0 &&
           errno == EINTR) {
    }
}

}  // namespace mvr::sim
