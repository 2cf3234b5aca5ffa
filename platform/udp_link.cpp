#include "platform/udp_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>

#include "platform/device_library.h"

namespace mvr::platform {

QString describeUdpBindError(const QString& systemText, quint16 localPort, bool accessDenied) {
    if (!accessDenied || localPort >= 1024) return systemText;
    return QStringLiteral(
               "%1 (UDP port %2: ports below 1024 need root on Linux; start with "
               "--local-port 1024 or above, e.g. --local-port 10000)")
        .arg(systemText)
        .arg(localPort);
}

UdpLink::UdpLink(QObject* parent)
    : QObject(parent), buffer_(kMaxDatagram, Qt::Uninitialized), answerTimer_(new QTimer(this)) {
    // Zero: the wait runs on the event loop's next turn, never inside
    // sendDatagram(), whose caller may be handling the previous answer.
    answerTimer_->setSingleShot(true);
    answerTimer_->setInterval(0);
    connect(answerTimer_, &QTimer::timeout, this, &UdpLink::awaitAnswer);
}

UdpLink::~UdpLink() { close(); }

bool UdpLink::setController(const QString& address, quint16 port, QString* error) {
    QString problem;
    const DeviceLibrary* library = devices(&problem);
    quint32 ip = 0;
    if (!library || !library->parseIpv4(address, &ip)) {
        if (error)
            *error = library ? QStringLiteral("'%1' is not an IPv4 address").arg(address) : problem;
        return false;
    }
    controllerPort_ = port;
    controllerAddress_ = sockaddr_in{};
    controllerAddress_.sin_family = AF_INET;
    controllerAddress_.sin_port = htons(port);
    controllerAddress_.sin_addr.s_addr = htonl(ip);
    return true;
}

bool UdpLink::open(const QString& pcAddress, quint16 localPort, QString* error) {
    close();
    QString problem;
    const DeviceLibrary* library = devices(&problem);
    if (!library) {
        if (error) *error = problem;
        return false;
    }
    const UdpBinding bound = library->bindUdp(pcAddress, localPort);
    if (bound.fd < 0) {
        if (error)
            *error = bound.bindRefused
                         ? describeUdpBindError(bound.error, localPort, bound.accessDenied)
                         : bound.error;
        return false;
    }
    boundPort_ = bound.port;
    fd_ = bound.fd;
    readable_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(readable_, &QSocketNotifier::activated, this, &UdpLink::readPending);
    return true;
}

void UdpLink::close() {
    if (fd_ < 0) return;
    // Closing may come from a receiver inside readPending(): the notifier goes later.
    readable_->setEnabled(false);
    readable_->disconnect(this);
    readable_->deleteLater();
    readable_ = nullptr;
    ::close(fd_);
    fd_ = -1;
    boundPort_ = 0;
    answerPending_ = false;
    answerTimer_->stop();
}

bool UdpLink::isOpen() const { return fd_ >= 0; }

quint16 UdpLink::boundPort() const { return boundPort_; }

void UdpLink::sendDatagram(const mvr::udp::Bytes& datagram) {
    if (fd_ < 0 || controllerAddress_.sin_family != AF_INET) return;
    // A datagram that cannot leave (no route, buffer full) is lost like one lost on the wire.
    while (::sendto(fd_, datagram.data(), datagram.size(), 0,
                    reinterpret_cast<const sockaddr*>(&controllerAddress_),
                    sizeof controllerAddress_) < 0 &&
           errno == EINTR) {
    }
    if (answerWaitNs_ <= 0) return;
    sentClock_.start();
    answerPending_ = true;
    if (!awaiting_ && lastAnswerNs_ <= answerWaitNs_) answerTimer_->start();
}

bool UdpLink::readOne(bool* fromController, qsizetype* size) {
    while (fd_ >= 0) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(fd_, buffer_.data(), std::size_t(buffer_.size()), 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) {
            if (errno == EINTR || errno == ECONNREFUSED) continue;
            return false;  // EAGAIN: nothing queued
        }
        *fromController = length >= sizeof from && from.sin_family == AF_INET &&
                          from.sin_addr.s_addr == controllerAddress_.sin_addr.s_addr &&
                          from.sin_port == controllerAddress_.sin_port;
        *size = static_cast<qsizetype>(n);
        return true;
    }
    return false;
}

void UdpLink::answered() {
    if (!answerPending_) return;
    answerPending_ = false;
    lastAnswerNs_ = sentClock_.nsecsElapsed();
    answerTimer_->stop();
}

void UdpLink::awaitAnswer() {
    // The receiver may close the link or let it go while it handles an answer.
    const QPointer<UdpLink> alive(this);
    QElapsedTimer turn;
    turn.start();
    awaiting_ = true;
    while (answerPending_ && fd_ >= 0 && sentClock_.nsecsElapsed() < answerWaitNs_) {
        bool fromController = false;
        qsizetype n = 0;
        if (!readOne(&fromController, &n) || !fromController) continue;
        answered();
        emit datagramReceived(QByteArray(buffer_.constData(), n));
        if (!alive) return;
        if (turn.nsecsElapsed() >= kAwakeTurnNs) {
            // The event loop's turn; the wait for what was just sent goes on after it.
            if (answerPending_ && fd_ >= 0) answerTimer_->start();
            break;
        }
    }
    awaiting_ = false;
}

void UdpLink::readPending() {
    // Read at once into a buffer of the largest size; whatever queued behind
    // it is taken in the same turn, as before timers run.  Only the
    // controller's datagrams are handed on.
    bool fromController = false;
    qsizetype n = 0;
    while (readOne(&fromController, &n)) {
        if (!fromController) continue;
        answered();
        emit datagramReceived(QByteArray(buffer_.constData(), n));
    }
}

QStringList UdpLink::ListLocalAddresses() {
    const DeviceLibrary* library = devices();
    return library ? library->localIpv4Addresses() : QStringList{};
}

}  // namespace mvr::platform

// Compiled here, not in one unit with every other class's: a program links only
// the links it uses.
#include "moc_udp_link.cpp"
