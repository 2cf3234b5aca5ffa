#include "platform/udp_host.h"

#include <QTimer>

#include "platform/link_tap.h"

namespace mvr::platform {

namespace {
// The default coarse timer may stretch a short interval or fire early.
constexpr int kPreciseUpToMs = 100;
}  // namespace

UdpHost::UdpHost(QObject* parent)
    : QObject(parent), link_(new UdpLink(this)), scheduler_(new QTimer(this)) {
    link_->setObjectName("IdUDPServer1");
    scheduler_->setObjectName("Timer1");
    scheduler_->setInterval(udp::kSchedulerIntervalMs);
    connect(link_, &UdpLink::datagramReceived, this, &UdpHost::deliver);
}

void UdpHost::setSchedulerInterval(int ms) {
    scheduler_->setTimerType(ms <= kPreciseUpToMs ? Qt::PreciseTimer : Qt::CoarseTimer);
    if (scheduler_->interval() != ms) scheduler_->setInterval(ms);
}

void UdpHost::setSchedulerEnabled(bool enabled) {
    if (enabled && !scheduler_->isActive()) {
        scheduler_->start();
    } else if (!enabled) {
        scheduler_->stop();
    }
}

void UdpHost::sendDatagram(const udp::Bytes& datagram) {
    if (tap_) tap_->sent(datagram);
    link_->sendDatagram(datagram);
}

void UdpHost::deliver(const QByteArray& datagram) {
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(datagram.constData()),
        static_cast<std::size_t>(datagram.size()));
    // The tap first: the receiver may answer from inside its call.
    if (tap_) tap_->received(bytes);
    if (receiver_) receiver_(bytes);
}

}  // namespace mvr::platform

// Compiled here, not in one unit with every other class's: a program links only
// the links it uses.
#include "moc_udp_host.cpp"
