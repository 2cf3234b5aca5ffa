#pragma once
// UDP controllers: one status request, answered by one 319-byte status reply.
// All UDP probes share one socket bound to the exporter's local UDP port;
// replies are handed to the probe waiting on their sender's address and port.
#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>
#include <functional>
#include <map>
#include <span>
#include <utility>

#include "core/fleet/probe_target.h"
#include "core/udp/frames.h"
#include "platform/fleet/controller_reader.h"
#include "platform/fleet/stream_reader.h"

namespace mvr::fleet {

class UdpPort final : public QObject {
public:
    explicit UdpPort(quint16 localPort) : localPort_(localPort) {}
    // Binds on first use; false with the reason when the port cannot be had.
    bool ensureBound(QString* error);
    quint16 boundPort() const { return socket_.localPort(); }
    void send(const QHostAddress& to, quint16 port, const udp::Bytes& datagram);

    using Handler = std::function<void(std::span<const std::uint8_t>)>;
    // One waiting probe per sender; a second one for the same sender replaces
    // nothing (the exporter shares reads of one target).
    bool subscribe(const QHostAddress& from, quint16 port, Handler handler);
    void unsubscribe(const QHostAddress& from, quint16 port);

private:
    void readPending();
    using Key = std::pair<quint32, quint16>;  // IPv4 address, port
    static Key key(const QHostAddress& a, quint16 port);

    quint16 localPort_;
    QUdpSocket socket_;
    bool bound_ = false;
    std::map<Key, Handler> handlers_;
    udp::RequestSeq seq_;

    friend class UdpReader;
};

class UdpReader final : public ControllerReader {
public:
    UdpReader(ProbeTarget target, StreamTimings timings, UdpPort& port);
    ~UdpReader() override;
    void start(int budgetMs, Done done) override;

private:
    void begin(const QHostAddress& address);
    void sendRequest();
    void finish(ReadOutcome outcome);

    ProbeTarget target_;
    StreamTimings timings_;
    UdpPort& port_;
    QHostAddress address_;
    bool subscribed_ = false;
    int attempts_ = 0;
    QTimer resend_;
    QTimer deadline_;
    Done done_;
    bool finished_ = false;
    int lookupId_ = -1;
};

}  // namespace mvr::fleet
