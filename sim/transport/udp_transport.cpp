#include "sim/transport/udp_transport.h"

#include <QNetworkDatagram>
#include <QTimer>

#include "sim/transport/sim_server.h"

namespace mvr::sim {

UdpTransport::UdpTransport(SimServer& server) : server_(server) {
    connect(&socket_, &QUdpSocket::readyRead, this, &UdpTransport::readDatagrams);
}

bool UdpTransport::bind(const QHostAddress& address, quint16 port, QString* error) {
    if (socket_.bind(address, port)) return true;
    if (error) *error = socket_.errorString();
    return false;
}

void UdpTransport::readDatagrams() {
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram in = socket_.receiveDatagram();
        if (!in.isValid()) continue;
        Faults& faults = server_.faults();
        if (faults.dropRequest()) continue;
        const QByteArray data = in.data();
        const auto reply = server_.serveDatagram(std::span(
            reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())));
        if (!reply || reply->empty() || faults.dropReply()) continue;
        std::vector<std::uint8_t> out = *reply;
        faults.maybeCorrupt(out, 8);
        const QByteArray bytes(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
        const int copies = faults.chance(faults.options().duplicate) ? 2 : 1;
        const QHostAddress to = in.senderAddress();
        const quint16 port = quint16(in.senderPort());
        for (int i = 0; i < copies; ++i) {
            const int delay = faults.delay();
            if (delay == 0)
                send(bytes, to, port);
            else
                QTimer::singleShot(delay, this,
                                   [this, bytes, to, port]() { send(bytes, to, port); });
        }
    }
}

void UdpTransport::send(const QByteArray& datagram, const QHostAddress& to, quint16 port) {
    socket_.writeDatagram(datagram, to, port);
}

}  // namespace mvr::sim
