#pragma once
// The UDP tool's link joined once: the socket, the tap, one way in for every
// datagram from the controller (tap first, then the receiver) and one way out
// (tap, then the socket), and the scheduler's timer (`Timer1`), precise in its
// fast states.  The UDP tool's window and the command line both use it; many
// may run on one event loop.
#include <QObject>
#include <cstdint>
#include <functional>
#include <span>

#include "core/udp/udp_engine.h"
#include "platform/udp_link.h"

class QTimer;

namespace mvr::platform {

class LinkTap;

class UdpHost final : public QObject, public udp::DatagramSink {
    Q_OBJECT
public:
    using Receiver = std::function<void(std::span<const std::uint8_t>)>;

    explicit UdpHost(QObject* parent = nullptr);
    UdpHost(const UdpHost&) = delete;
    UdpHost& operator=(const UdpHost&) = delete;

    UdpLink& link() { return *link_; }
    void setTap(LinkTap* tap) { tap_ = tap; }
    void setReceiver(Receiver receiver) { receiver_ = std::move(receiver); }

    QTimer& scheduler() { return *scheduler_; }
    void setSchedulerInterval(int ms);
    // Enabling a running scheduler keeps its phase.
    void setSchedulerEnabled(bool enabled);

    // udp::DatagramSink: through the tap to the controller.
    void sendDatagram(const udp::Bytes& datagram) override;

private:
    void deliver(const QByteArray& datagram);

    UdpLink* link_;
    QTimer* scheduler_;
    LinkTap* tap_ = nullptr;
    Receiver receiver_;
};

}  // namespace mvr::platform
