/*
 * A non-blocking IPv4 client connection driven by the Qt event loop through two socket notifiers.
 * connectTo() looks the host up unless it is a numeric address, startConnect() makes the
 * descriptor, and connectFinished() takes the result, whether known at once or reported later by
 * writable(). Once up, readable() hands on received bytes, and write() sends what the kernel
 * accepts and leaves the rest in unsent_ for writable(). state_ decides what an event means. A
 * connect time-out takes effect only when the owner calls checkTimeout(). close() works from any
 * state and calls nobody back.
 */
#include "platform/fleet/tcp_probe_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QHostInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/tcp_link.h"

namespace mvr::fleet {
namespace {

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

TcpProbeSocket::TcpProbeSocket()
    : readNotifier_(QSocketNotifier::Read), writeNotifier_(QSocketNotifier::Write) {
    connect(&readNotifier_, &QSocketNotifier::activated, this, &TcpProbeSocket::readable);
    connect(&writeNotifier_, &QSocketNotifier::activated, this, &TcpProbeSocket::writable);
}

TcpProbeSocket::~TcpProbeSocket() { close(); }

void TcpProbeSocket::connectTo(const std::string& host, quint16 port, int timeoutMs) {
    close();
    port_ = port;
    // Set before the lookup, so the time a name takes counts too. At least 1 ms, because
    // QDeadlineTimer takes -1 as never expiring.
    connectDeadline_.setRemainingTime(std::max(1, timeoutMs));
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) == 1) {
        startConnect(address.s_addr);
        return;
    }
    state_ = State::Resolving;
    lookupId_ =
        QHostInfo::lookupHost(QString::fromStdString(host), this, [this](const QHostInfo& info) {
            lookupId_ = -1;
            if (state_ != State::Resolving) return;
            // Only the first IPv4 address is tried. A name with IPv6 addresses alone fails as
            // "Host not found", since info carries no error then.
            for (const QHostAddress& a : info.addresses()) {
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    startConnect(htonl(a.toIPv4Address()));
                    return;
                }
            }
            failConnect(info.error() != QHostInfo::NoError ? info.errorString()
                                                           : QStringLiteral("Host not found"));
        });
}

void TcpProbeSocket::startConnect(std::uint32_t address) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        failConnect(errorText(errno));
        return;
    }
    // Every request is a few bytes that waits for its answer: never held back.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    readNotifier_.setSocket(fd_);
    writeNotifier_.setSocket(fd_);
    state_ = State::Connecting;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = address;
    const auto* peer = reinterpret_cast<const sockaddr*>(&to);
    int rc = ::connect(fd_, peer, sizeof to);
    if (rc != 0 && (errno == EINPROGRESS || errno == EINTR)) {
        // On loopback and near networks the handshake is over by the time
        // connect() returns: asking once more says so, and the first request
        // leaves now instead of after a turn of the event loop.
        rc = ::connect(fd_, peer, sizeof to);
        if (rc != 0 && (errno == EALREADY || errno == EINPROGRESS || errno == EINTR)) {
            writeNotifier_.setEnabled(true);  // the outcome comes as writability
            return;
        }
        // EISCONN also means the handshake is done; whatever else remains, such as a refusal, is a
        // real error.
        if (rc != 0 && errno == EISCONN) rc = 0;
    }
    connectFinished(rc == 0 ? 0 : errno);
}

void TcpProbeSocket::connectFinished(int error) {
    // A connected socket is almost always writable, so a notifier left on would keep waking the
    // loop.
    writeNotifier_.setEnabled(false);
    if (error != 0) {
        failConnect(errorText(error));
        return;
    }
    state_ = State::Up;
    readNotifier_.setEnabled(true);
    if (onConnected) onConnected();
}

void TcpProbeSocket::failConnect(const QString& reason) {
    close();
    if (onConnectFailed) onConnectFailed(reason);
}

void TcpProbeSocket::checkTimeout() {
    if (connecting() && connectDeadline_.hasExpired())
        failConnect(QString::fromUtf8(platform::TcpLink::kTimedOutText));
}

int TcpProbeSocket::msUntilTimeout() const {
    if (!connecting()) return -1;
    // The cap of 1 << 30 ms, about 12 days, keeps the value within int. An expired deadline gives
    // 0, so -1 still means that no connect is running.
    return static_cast<int>(std::min<qint64>(connectDeadline_.remainingTime(), 1 << 30));
}

void TcpProbeSocket::close() {
    if (lookupId_ >= 0) {
        QHostInfo::abortHostLookup(lookupId_);
        lookupId_ = -1;
    }
    closeDescriptor();
    state_ = State::Closed;
}

void TcpProbeSocket::closeDescriptor() {
    // Off before the descriptor closes: its number can be given to another file, which the
    // notifiers would then watch.
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    unsent_.clear();
}

void TcpProbeSocket::dropConnection() {
    close();
    if (onClosed) onClosed();
}

void TcpProbeSocket::write(std::span<const std::uint8_t> bytes) {
    if (state_ != State::Up || bytes.empty()) return;
    std::size_t sent = 0;
    // Bytes already waiting go first, so new ones are queued behind them. Example: of an 8-byte
    // frame the kernel takes 3; the other 5 go to unsent_ and writable() sends them.
    if (unsent_.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        // A reset connection: the read side sees its end and reports it.
        if (n < 0 && !wouldBlock(errno)) return;
        if (n > 0) sent = static_cast<std::size_t>(n);
        if (sent == bytes.size()) return;
    }
    unsent_.insert(unsent_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(sent), bytes.end());
    writeNotifier_.setEnabled(true);
}

void TcpProbeSocket::writable() {
    if (state_ == State::Connecting) {
        // Writability ends a connect either way; SO_ERROR tells which, with 0 for success.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        connectFinished(error);
        return;
    }
    if (state_ != State::Up || unsent_.empty()) {
        writeNotifier_.setEnabled(false);
        return;
    }
    const ssize_t n = ::send(fd_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
        if (!wouldBlock(errno)) writeNotifier_.setEnabled(false);  // the read side reports it
        return;
    }
    unsent_.erase(unsent_.begin(), unsent_.begin() + n);
    if (unsent_.empty()) writeNotifier_.setEnabled(false);
}

void TcpProbeSocket::readable() {
    if (state_ != State::Up) return;
    // Answers are handed on from inside this call and copied by whoever keeps
    // them, so one buffer serves every socket of the loop.
    thread_local std::array<std::uint8_t, 4096> buffer;
    // One recv() per event: of 10000 waiting bytes it takes at most 4096, and the notifier fires
    // again for the rest. No member is touched after onBytes returns, as the callback may have
    // closed the socket.
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (n > 0) {
        if (onBytes) onBytes(std::span(buffer.data(), static_cast<std::size_t>(n)));
        return;
    }
    if (n < 0 && wouldBlock(errno)) return;
    dropConnection();  // closed by the controller, or reset
}

}  // namespace mvr::fleet
