#pragma once
// TCP with the six-byte header.  One connection at a time: a new client
// replaces the old one, so a tool that reconnects without a clean close is
// never locked out by its own dead connection.
//
// The connection is a plain non-blocking socket watched by a read notifier:
// one poll, one recv and one send per request.  (QTcpSocket buffers both
// ways, asks the kernel for the readable byte count before every read and
// posts events around every write, which doubled the simulator's system
// calls per request and its share of every round trip.)
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <memory>
#include <vector>

#include "sim/model/request_framer.h"
#include "sim/transport/stream_sender.h"

class QSocketNotifier;

namespace mvr::sim {

class SimServer;

class TcpTransport final : public QObject {
    Q_OBJECT
public:
    explicit TcpTransport(SimServer& server);
    ~TcpTransport() override;
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const;

private:
    class Listener;

    void adopt(int fd);
    void readRequests();
    void send(const std::vector<std::uint8_t>& bytes);
    void sendPending();
    void dropLater();
    void dropConnection();

    SimServer& server_;
    std::unique_ptr<Listener> listener_;
    int fd_ = -1;
    // Bumped for every connection, so a deferred close meant for an old one is ignored.
    unsigned generation_ = 0;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    std::vector<std::uint8_t> unsent_;  // what the kernel did not take yet
    std::unique_ptr<StreamSender> sender_;
    TcpRequestFramer framer_;
};

}  // namespace mvr::sim
