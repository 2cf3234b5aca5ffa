#pragma once
// A probe's TCP connection to a controller on a plain non-blocking socket,
// driven by the one event loop through two notifiers that the socket keeps
// from one connection to the next.  A probe is a connect, three short
// request/answer exchanges and a close: QTcpSocket's state machine, its
// buffers and the system calls around each of its events (several per
// answer) cost more than the exchange itself when a thousand controllers
// are read every few seconds.  Here an answer is one read straight into the
// caller's hands and a request one send.
#include <QDeadlineTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace mvr::fleet {

class TcpProbeSocket final : public QObject {
public:
    TcpProbeSocket();
    ~TcpProbeSocket() override;
    TcpProbeSocket(const TcpProbeSocket&) = delete;
    TcpProbeSocket& operator=(const TcpProbeSocket&) = delete;

    // Starts connecting to host:port over IPv4 (a dotted quad at once, a name
    // after its lookup); any earlier connection is closed first.  onConnected
    // or onConnectFailed follows, either of them possibly before this returns
    // (on loopback the connect is usually done by then).
    void connectTo(const std::string& host, quint16 port, int timeoutMs);
    // A connect still under way after its time-out fails ("no answer"); the
    // owner calls this from its regular tick, so that no timer runs per probe.
    void checkTimeout();
    // Milliseconds until a connect under way runs out (at least 0); -1 when none is.
    int msUntilTimeout() const;
    bool isConnected() const { return state_ == State::Up; }
    bool connecting() const { return state_ == State::Resolving || state_ == State::Connecting; }
    // Closes at once; nothing is reported.
    void close();
    // Sends at once; what the kernel does not take now is sent in order when
    // it can.  Dropped when not connected.
    void write(std::span<const std::uint8_t> bytes);

    // Each piece received, as it arrives.
    std::function<void(std::span<const std::uint8_t>)> onBytes;
    std::function<void()> onConnected;
    std::function<void(const QString& reason)> onConnectFailed;
    // An established connection ended (closed by the controller, reset).
    std::function<void()> onClosed;

private:
    enum class State { Closed, Resolving, Connecting, Up };
    void startConnect(std::uint32_t address);  // network byte order
    void connectFinished(int error);
    void failConnect(const QString& reason);
    void readable();
    void writable();
    void dropConnection();
    void closeDescriptor();

    State state_ = State::Closed;
    int fd_ = -1;
    quint16 port_ = 0;
    int lookupId_ = -1;
    QDeadlineTimer connectDeadline_;
    QSocketNotifier readNotifier_;
    QSocketNotifier writeNotifier_;
    std::vector<std::uint8_t> unsent_;
};

}  // namespace mvr::fleet
