#pragma once
// The TCP link to the controller (`IdTCPClient1`).  Connecting is
// asynchronous: connectToController() returns at once and the outcome comes
// back as connected() or connectFailed().  Received bytes wait in the socket
// until takeReceived() (the main window's Timer7) collects them.
//
// A caller that waits on every answer (the command line) may ask for the
// answer to be awaited awake: after a request the link reads the socket for a
// short while instead of going back to sleep in the event loop, giving the
// processor up between reads to whatever else is ready to run on it (often
// the very controller simulator it waits for).  On loopback
// or a fast local network that saves the wake-up of a sleeping process on
// every round trip.  link::AnswerWait picks the way each time from the
// exchange times of both (request out to the next request out from the
// answer's handler), so a controller farther away, or a machine so busy that a
// process that never sleeps waits its turn, is waited for asleep.  Asleep
// (and awake past the awake wait), such a caller waits in poll() on the
// socket alone for up to kAsleepWaitMs (it has one request in flight and
// nothing else to do), so an answer costs a poll and a read, not a turn of
// the event loop with the socket's own byte count and read; past that the
// event loop takes over.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <span>

#include "core/link/answer_wait.h"
#include "core/link/frame_sink.h"
#include "platform/device_library.h"

class QTimer;

namespace mvr::platform {

class TcpLink final : public QObject, public link::TcpLinkControl {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 502;
    // A connect that has not succeeded by then counts as failed, so that a
    // controller that swallows SYNs does not hold the retries off for minutes.
    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr const char* kTimedOutText = "no answer";

    explicit TcpLink(QObject* parent = nullptr);
    ~TcpLink() override;
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    void setHost(const QString& host, quint16 port);
    QString host() const { return host_; }
    quint16 port() const { return port_; }
    // "host:port" as the engineer typed the host.
    QString address() const;
    void setConnectTimeoutMs(int ms);

    // Drops any old socket state and starts connecting.
    void connectToController();
    // Closes without waiting; emits nothing.
    void disconnectFromController();

    // link::TcpLinkControl.  reconnect() leaves an attempt that is still under
    // way alone instead of restarting it on every send.
    bool isConnected() const override;
    void reconnect() override;
    bool connecting() const;

    // Sends at once (no wait for the next event-loop turn); dropped when not connected.
    void write(const QByteArray& bytes);
    void write(std::span<const std::uint8_t> bytes);
    // All bytes received since the last call, without waiting.
    QByteArray takeReceived();

    // Awaits answers awake for up to `us` microseconds when that has been the
    // quicker way lately (0: never, the default).
    void setAnswerWaitUs(int us) { answerWaitNs_ = qint64(us) * 1000; }
    // On a quiet virtual machine a controller on loopback answers in some
    // 30-150 us, but at 250 us one awake wait in ten ran out (the other
    // side's processor was asleep and took that long to wake), and each of
    // those then paid for waking this process as well; at 1 ms, about one in
    // two hundred.  Where most awake waits run out (a controller farther
    // away), link::AnswerWait waits asleep.
    static constexpr int kAnswerWaitUs = 1000;
    static constexpr int kExchangesPerTurn = 32;
    static constexpr int kAsleepWaitMs = 10;
    // Bytes taken on the current connection.
    qint64 receivedOnConnection() const { return received_; }

    QString errorText() const { return error_; }

signals:
    // A connect attempt began (the first one or a reconnect on send).
    void connectStarted();
    void connected();
    void connectFailed(const QString& reason);
    // An established connection ended (peer closed, network error).
    void disconnected();
    // takeReceived() has something (the socket's readyRead, or an awaited answer).
    void readable();

private:
    TcpSocketState state() const;
    void onStateChanged(TcpSocketState state);
    void onError();
    void fail(const QString& reason);
    void sent();
    void answered();
    void awaitAnswer();

    std::unique_ptr<TcpSocket> socket_;  // from the first connect on
    QTimer* connectTimer_;
    QTimer* answerTimer_;
    QElapsedTimer sentClock_;
    qint64 answerWaitNs_ = 0;
    link::AnswerWait answerWait_;
    bool answerPending_ = false;
    bool awaitingAwake_ = false;
    bool inWait_ = false;    // a handler called from awaitAnswer() is running
    bool inAnswer_ = false;  // an answer's handler is running
    QElapsedTimer exchangeClock_;
    bool exchangeTimed_ = false;  // a request is out whose exchange may be timed
    bool awakeRanOut_ = false;    // its awake wait ended before the answer
    QByteArray early_;            // read by the wait, not yet taken
    QString host_;
    quint16 port_ = kDefaultPort;
    QString error_;
    qint64 received_ = 0;
    bool wasConnected_ = false;
    bool closing_ = false;
};

}  // namespace mvr::platform
