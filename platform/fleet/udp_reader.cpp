/*
 * Reads a controller's status over UDP, with all readers sharing one bound socket. A read binds
 * the port if needed, resolves the host, subscribes under the controller's address and port, and
 * only then sends its request. An incoming datagram goes to the handler stored under its sender's
 * key, and one that parses as a status reply ends the read. That reply, the resend timer, the
 * deadline or a failed step all lead to finish(), which lets only the first outcome through.
 */
#include "platform/fleet/udp_reader.h"

#include <QHostInfo>
#include <QNetworkProxy>

#include "core/udp/status.h"

namespace mvr::fleet {

UdpPort::Key UdpPort::key(const QHostAddress& a, quint16 port) {
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return {ok ? v4 : 0, port};
}

bool UdpPort::ensureBound(QString* error) {
    // A failed bind leaves bound_ false, so the next read tries again; readyRead is connected only
    // after a success, and so only once.
    if (bound_) return true;
    socket_.setProxy(QNetworkProxy::NoProxy);
    if (!socket_.bind(QHostAddress::AnyIPv4, localPort_)) {
        if (error)
            *error = QStringLiteral("cannot bind the local UDP port %1: %2")
                         .arg(localPort_)
                         .arg(socket_.errorString());
        return false;
    }
    connect(&socket_, &QUdpSocket::readyRead, this, &UdpPort::readPending);
    bound_ = true;
    return true;
}

void UdpPort::send(const QHostAddress& to, quint16 port, const udp::Bytes& datagram) {
    socket_.writeDatagram(reinterpret_cast<const char*>(datagram.data()),
                          static_cast<qint64>(datagram.size()), to, port);
}

bool UdpPort::subscribe(const QHostAddress& from, quint16 port, Handler handler) {
    return handlers_.emplace(key(from, port), std::move(handler)).second;
}

void UdpPort::unsubscribe(const QHostAddress& from, quint16 port) {
    handlers_.erase(key(from, port));
}

void UdpPort::readPending() {
    // Drains the socket in one go: QUdpSocket does not signal readyRead again while a datagram is
    // left unread.
    while (socket_.hasPendingDatagrams()) {
        QByteArray data(static_cast<int>(std::max<qint64>(socket_.pendingDatagramSize(), 0)), '\0');
        QHostAddress from;
        quint16 fromPort = 0;
        const qint64 n = socket_.readDatagram(data.data(), data.size(), &from, &fromPort);
        if (n < 0) continue;
        const auto it = handlers_.find(key(from, fromPort));
        if (it == handlers_.end()) continue;
        // The handler may unsubscribe itself.
        Handler h = it->second;
        h({reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(n)});
    }
}

UdpReader::UdpReader(ProbeTarget target, StreamTimings timings, UdpPort& port)
    : target_(std::move(target)), timings_(timings), port_(port) {
    resend_.setInterval(std::max(1, timings_.requestTimeoutMs));
    connect(&resend_, &QTimer::timeout, this, [this] {
        // Checked before each resend, so retries counts the sends after the first. With retries =
        // 2, requests leave at 0, 1 and 2 intervals, and the third time-out finds attempts_ = 3
        // and gives up.
        if (attempts_ > timings_.retries) {
            finish({ReadFailure::NoReply,
                    "no reply: status request (" + std::to_string(attempts_) + " attempts, " +
                        std::to_string(timings_.requestTimeoutMs) + " ms each)",
                    {}});
            return;
        }
        sendRequest();
    });
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        finish({ReadFailure::Timeout, "scrape time-out during status request", {}});
    });
}

UdpReader::~UdpReader() {
    if (lookupId_ >= 0) QHostInfo::abortHostLookup(lookupId_);
    if (subscribed_) port_.unsubscribe(address_, static_cast<quint16>(target_.port));
}

void UdpReader::start(int budgetMs, Done done) {
    done_ = std::move(done);
    // Started before the bind and the name lookup, so that the budget covers them too.
    deadline_.start(std::max(1, budgetMs));
    QString why;
    if (!port_.ensureBound(&why)) {
        finish({ReadFailure::Link, why.toStdString(), {}});
        return;
    }
    const QString host = QString::fromStdString(target_.host);
    QHostAddress address;
    if (address.setAddress(host)) {
        begin(address);
        return;
    }
    lookupId_ = QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
        lookupId_ = -1;
        for (const QHostAddress& a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                begin(a);
                return;
            }
        }
        finish({ReadFailure::Link, "cannot resolve " + target_.host, {}});
    });
}

void UdpReader::begin(const QHostAddress& address) {
    // A lookup can answer after the deadline has ended the read; nothing may be subscribed or sent
    // then.
    if (finished_) return;
    address_ = address;
    const auto port = static_cast<quint16>(target_.port);
    subscribed_ = port_.subscribe(address_, port, [this](std::span<const std::uint8_t> d) {
        auto reading = ReadingFromUdpStatus(d);
        if (!reading) return;  // not a status reply: keep waiting
        ReadOutcome out;
        out.reading = std::move(*reading);
        finish(std::move(out));
    });
    if (!subscribed_) {
        finish({ReadFailure::Link, "another read of " + target_.key() + " is waiting", {}});
        return;
    }
    sendRequest();
    resend_.start();
}

void UdpReader::sendRequest() {
    // Each attempt draws a new sequence number, but the handler passes on only the datagram, so a
    // late reply to an earlier attempt ends the read as well.
    ++attempts_;
    port_.send(address_, static_cast<quint16>(target_.port),
               udp::Status_request(port_.seq_.draw()));
}

void UdpReader::finish(ReadOutcome outcome) {
    if (finished_) return;
    finished_ = true;
    resend_.stop();
    deadline_.stop();
    if (subscribed_) {
        port_.unsubscribe(address_, static_cast<quint16>(target_.port));
        subscribed_ = false;
    }
    // Reported from the event loop, so done_ never runs inside start() or inside the port's read
    // loop. With this as the context, a reader destroyed in the meantime reports nothing.
    QTimer::singleShot(0, this, [this, out = std::move(outcome)]() mutable {
        if (done_) done_(std::move(out));
    });
}

}  // namespace mvr::fleet
