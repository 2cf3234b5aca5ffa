#include "sim/transport/udp_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QNetworkProxy>
#include <QUdpSocket>
#include <algorithm>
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

// Not zeroed: a page of it is touched only by a datagram that large, so a
// fleet of thousands of ports does not hold 64 KiB of zeros each.
UdpTransport::UdpTransport(SimServer& server)
    : server_(server), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kLargestDatagram)) {}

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
        if (!held_.empty() && !awaitReadable()) return;
        Peer from;
        from.length = sizeof from.address;
        // With replies held the wait was in poll: this receive must not sleep past them.
        const ssize_t n =
            ::recvfrom(fd_, buffer_.get(), kLargestDatagram, held_.empty() ? 0 : MSG_DONTWAIT,
                       reinterpret_cast<sockaddr*>(&from.address), &from.length);
        if (stopping_.load(std::memory_order_relaxed)) return;
        if (n < 0) {
            // EAGAIN: woken for a held reply, or nothing after all; an ICMP
            // error from an earlier peer is not the end of the port either.
            if (errno == EINTR || errno == EAGAIN || errno == ECONNREFUSED ||
                errno == EHOSTUNREACH || errno == ENETUNREACH)
                continue;
            return;
        }
        answer(buffer_.get(), std::size_t(n), from);
    }
}

bool UdpTransport::awaitReadable() {
    for (;;) {
        sendDue();
        if (held_.empty()) return true;
        const auto wait =
            std::chrono::duration_cast<std::chrono::nanoseconds>(held_.front().due - Clock::now());
        if (wait.count() <= 0) continue;  // came due meanwhile
        const timespec limit{time_t(wait.count() / 1'000'000'000),
                             long(wait.count() % 1'000'000'000)};
        pollfd p{fd_, POLLIN, 0};
        const int r = ::ppoll(&p, 1, &limit, nullptr);
        if (stopping_.load(std::memory_order_relaxed)) return false;
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return true;  // the receive says what is wrong
    }
}

void UdpTransport::sendDue() {
    const auto now = Clock::now();
    auto due = held_.begin();
    while (due != held_.end() && due->due <= now) {
        send(due->bytes, due->to);
        ++due;
    }
    held_.erase(held_.begin(), due);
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
        // Held on this thread, in the order they are due: jitter may reorder them.
        Held h{Clock::now() + std::chrono::milliseconds(delay), *reply, from};
        const auto at =
            std::upper_bound(held_.begin(), held_.end(), h.due,
                             [](Clock::time_point t, const Held& x) { return t < x.due; });
        held_.insert(at, std::move(h));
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
