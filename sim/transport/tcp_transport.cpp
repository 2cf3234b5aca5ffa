#include "sim/transport/tcp_transport.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>

#include "sim/transport/sim_server.h"

namespace mvr::sim {

// Takes accepted descriptors as they are, without a QTcpSocket around them.
class TcpTransport::Listener final : public QTcpServer {
public:
    explicit Listener(TcpTransport& owner) : owner_(owner) {}

protected:
    void incomingConnection(qintptr fd) override { owner_.adopt(static_cast<int>(fd)); }

private:
    TcpTransport& owner_;
};

TcpTransport::TcpTransport(SimServer& server)
    : server_(server), listener_(std::make_unique<Listener>(*this)) {}

TcpTransport::~TcpTransport() {
    sender_.reset();
    readable_.reset();
    writable_.reset();
    if (fd_ >= 0) ::close(fd_);
}

bool TcpTransport::listen(const QHostAddress& address, quint16 port, QString* error) {
    if (listener_->listen(address, port)) return true;
    if (error) *error = listener_->errorString();
    return false;
}

quint16 TcpTransport::port() const { return listener_->serverPort(); }

void TcpTransport::adopt(int fd) {
    if (fd_ >= 0) dropConnection();
    const int flags = ::fcntl(fd, F_GETFL);
    const int one = 1;
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fd_ = fd;
    ++generation_;
    framer_.reset();
    unsent_.clear();
    readable_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(readable_.get(), &QSocketNotifier::activated, this, &TcpTransport::readRequests);
    writable_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    writable_->setEnabled(false);
    connect(writable_.get(), &QSocketNotifier::activated, this, &TcpTransport::sendPending);
    sender_ = std::make_unique<StreamSender>(
        server_.faults(), [this](const std::vector<std::uint8_t>& bytes) { send(bytes); },
        [this] { dropLater(); });
    server_.setTcpConnected(true);
}

void TcpTransport::dropLater() {
    // Deferred: the sender that asks for the close is still running.
    QMetaObject::invokeMethod(
        this,
        [this, generation = generation_] {
            if (fd_ >= 0 && generation_ == generation) dropConnection();
        },
        Qt::QueuedConnection);
}

namespace {
// Called from a notifier's own activation too: let it return before it goes.
void retire(std::unique_ptr<QSocketNotifier>& notifier) {
    if (!notifier) return;
    notifier->setEnabled(false);
    notifier->disconnect();
    notifier.release()->deleteLater();
}
}  // namespace

void TcpTransport::dropConnection() {
    // The sender first: pending output belongs to the connection and dies with it.
    sender_.reset();
    retire(readable_);
    retire(writable_);
    unsent_.clear();
    framer_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    server_.setTcpConnected(false);
}

void TcpTransport::send(const std::vector<std::uint8_t>& bytes) {
    if (fd_ < 0 || bytes.empty()) return;
    std::size_t sent = 0;
    if (unsent_.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            dropLater();  // reset by the peer: the read side sees the end too
            return;
        }
        if (n > 0) sent = static_cast<std::size_t>(n);
        if (sent == bytes.size()) return;
    }
    // A client that does not read: keep the rest in order until the kernel takes it.
    unsent_.insert(unsent_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(sent), bytes.end());
    writable_->setEnabled(true);
}

void TcpTransport::sendPending() {
    if (fd_ < 0) return;
    const ssize_t n = ::send(fd_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) dropConnection();
        return;
    }
    unsent_.erase(unsent_.begin(), unsent_.begin() + n);
    if (unsent_.empty()) writable_->setEnabled(false);
}

void TcpTransport::readRequests() {
    if (fd_ < 0) return;
    // Requests are short; a bigger burst is left for the next readable turn.
    std::array<std::uint8_t, 4096> buffer;
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (n == 0) {
        dropConnection();  // the client closed
        return;
    }
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) dropConnection();
        return;
    }
    framer_.feed(std::span(buffer.data(), static_cast<std::size_t>(n)));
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
