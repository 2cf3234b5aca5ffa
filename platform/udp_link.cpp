#include "platform/udp_link.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace mvr::platform {

QString describeUdpBindError(const QString& systemText, quint16 localPort, bool accessDenied) {
    if (!accessDenied || localPort >= 1024) return systemText;
    return QStringLiteral(
               "%1 (UDP port %2: ports below 1024 need root on Linux; start with "
               "--local-port 1024 or above, e.g. --local-port 10000)")
        .arg(systemText)
        .arg(localPort);
}

UdpLink::UdpLink(QObject* parent) : QObject(parent), buffer_(kMaxDatagram, Qt::Uninitialized) {}

UdpLink::~UdpLink() { close(); }

bool UdpLink::setController(const QString& address, quint16 port, QString* error) {
    QHostAddress a;
    if (!a.setAddress(address.trimmed()) || a.protocol() != QAbstractSocket::IPv4Protocol) {
        if (error) *error = QStringLiteral("'%1' is not an IPv4 address").arg(address);
        return false;
    }
    controller_ = a;
    controllerPort_ = port;
    return true;
}

bool UdpLink::open(const QString& pcAddress, quint16 localPort, QString* error) {
    close();
    QHostAddress local(QHostAddress::AnyIPv4);
    if (!pcAddress.trimmed().isEmpty() && !local.setAddress(pcAddress.trimmed())) {
        if (error) *error = QStringLiteral("'%1' is not an address").arg(pcAddress);
        return false;
    }
    socket_ = new QUdpSocket(this);
    if (!socket_->bind(local, localPort)) {
        if (error)
            *error = describeUdpBindError(socket_->errorString(), localPort,
                                          socket_->error() == QAbstractSocket::SocketAccessError);
        delete socket_;
        socket_ = nullptr;
        return false;
    }
    connect(socket_, &QUdpSocket::readyRead, this, &UdpLink::readPending);
    return true;
}

void UdpLink::close() {
    if (!socket_) return;
    socket_->disconnect(this);
    socket_->close();
    socket_->deleteLater();
    socket_ = nullptr;
}

bool UdpLink::isOpen() const { return socket_ != nullptr; }

quint16 UdpLink::boundPort() const { return socket_ ? socket_->localPort() : 0; }

void UdpLink::sendDatagram(const mvr::udp::Bytes& datagram) {
    if (!socket_ || controller_.isNull()) return;
    // A datagram that cannot leave (no route, buffer full) is lost like one lost on the wire.
    socket_->writeDatagram(reinterpret_cast<const char*>(datagram.data()),
                           static_cast<qint64>(datagram.size()), controller_, controllerPort_);
}

void UdpLink::readPending() {
    // Read at once into a buffer of the largest size rather than peeking at
    // each datagram's size first; whatever queued behind it is taken in the
    // same turn, as before timers run.
    if (!socket_) return;
    do {
        QHostAddress from;
        quint16 fromPort = 0;
        const qint64 n = socket_->readDatagram(buffer_.data(), buffer_.size(), &from, &fromPort);
        if (n < 0) return;
        if (from.isEqual(controller_, QHostAddress::ConvertV4MappedToIPv4) &&
            fromPort == controllerPort_)
            emit datagramReceived(QByteArray(buffer_.constData(), static_cast<qsizetype>(n)));
    } while (socket_ && socket_->hasPendingDatagrams());
}

QStringList UdpLink::ListLocalAddresses() {
    QStringList own, loopback;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol) continue;
        (a.isLoopback() ? loopback : own).append(a.toString());
    }
    return own + loopback;
}

}  // namespace mvr::platform
