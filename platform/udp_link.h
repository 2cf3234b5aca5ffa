#pragma once
// The UDP tool's one socket: bound to the PC address the engineer chose and the
// local port, sending every frame to the controller's address and port, and
// handing on only the datagrams that come from there.
//
// Qt binds the socket (its address handling and error texts, from the device
// library, opened at the first bind or address read); datagrams are
// then read with recvfrom and sent with sendto straight on the descriptor: a
// firmware update is over a thousand lock-step round trips, and each of
// Qt's datagram calls costs extra system calls (a peek before every read).
//
// A caller that waits on every answer (the command line) may ask for the
// answer to be awaited awake, as the TCP link does: after each datagram the
// link reads the socket for a short while instead of going back to sleep in
// the event loop, as long as the controller's answers come within that time.
// An answer that brings the next request (a firmware update's lock-step) is
// followed by the wait for that one in the same turn, for up to a few
// milliseconds, before the event loop gets its turn again.
#include <netinet/in.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include "core/udp/udp_engine.h"

class QSocketNotifier;
class QTimer;

namespace mvr::platform {

// The largest datagram read; the biggest the controller sends is far smaller.
inline constexpr qsizetype kMaxDatagram = 65536;

// The bind error in the engineer's terms: the system's text, and for a port
// below 1024 refused for want of root, the cause and the way round it.
QString describeUdpBindError(const QString& systemText, quint16 localPort, bool accessDenied);

class UdpLink final : public QObject, public mvr::udp::DatagramSink {
    Q_OBJECT
public:
    explicit UdpLink(QObject* parent = nullptr);
    ~UdpLink() override;
    UdpLink(const UdpLink&) = delete;
    UdpLink& operator=(const UdpLink&) = delete;

    // False (with the reason) for a text that is not an IPv4 address.
    bool setController(const QString& address, quint16 port, QString* error = nullptr);
    quint16 controllerPort() const { return controllerPort_; }

    // An empty pcAddress binds to all local addresses.  False when the socket
    // cannot be bound (an address not on this PC, the port in use, a port
    // below 1024 without root); the error is the system's text with the cause.
    bool open(const QString& pcAddress, quint16 localPort, QString* error = nullptr);
    void close();
    bool isOpen() const;
    quint16 boundPort() const;

    void sendDatagram(const mvr::udp::Bytes& datagram) override;

    // Awaits each answer awake for up to `us` microseconds (0: never, the
    // default).  Skipped while the last answer took longer than that.
    void setAnswerWaitUs(int us) { answerWaitNs_ = qint64(us) * 1000; }
    static constexpr int kAnswerWaitUs = 250;
    // The longest run of answers awaited in one turn of the event loop.
    static constexpr qint64 kAwakeTurnNs = 5'000'000;

    // The PC's own IPv4 addresses, loopback last.
    static QStringList ListLocalAddresses();

signals:
    void datagramReceived(const QByteArray& datagram);

private:
    void readPending();
    // One datagram read into buffer_; false when none is queued (or closed).
    bool readOne(bool* fromController, qsizetype* size);
    void answered();
    void awaitAnswer();

    int fd_ = -1;
    quint16 boundPort_ = 0;
    QSocketNotifier* readable_ = nullptr;
    QByteArray buffer_;
    quint16 controllerPort_ = 8192;
    // The controller's address and port, as sendto takes them; AF_INET once set.
    sockaddr_in controllerAddress_{};
    QTimer* answerTimer_;
    QElapsedTimer sentClock_;
    qint64 answerWaitNs_ = 0;
    qint64 lastAnswerNs_ = 0;  // 0: not known yet
    bool answerPending_ = false;
    bool awaiting_ = false;  // inside awaitAnswer(): it waits for the next answer itself
};

}  // namespace mvr::platform
