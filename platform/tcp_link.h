#pragma once
// The TCP link to the controller (`IdTCPClient1`).  Connecting is
// asynchronous: connectToController() returns at once and the outcome comes
// back as connected() or connectFailed().  Received bytes wait in the socket
// until takeReceived() (the main window's Timer7) collects them.
#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

#include "core/link/frame_sink.h"

class QTcpSocket;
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
    // All bytes received since the last call, without waiting.
    QByteArray takeReceived();
    // Bytes taken on the current connection.
    qint64 receivedOnConnection() const { return received_; }

    QString errorText() const { return error_; }
    QTcpSocket& socket() { return *socket_; }

signals:
    // A connect attempt began (the first one or a reconnect on send).
    void connectStarted();
    void connected();
    void connectFailed(const QString& reason);
    // An established connection ended (peer closed, network error).
    void disconnected();

private:
    void onStateChanged(QAbstractSocket::SocketState state);
    void onError(QAbstractSocket::SocketError error);
    void fail(const QString& reason);

    QTcpSocket* socket_;
    QTimer* connectTimer_;
    QString host_;
    quint16 port_ = kDefaultPort;
    QString error_;
    qint64 received_ = 0;
    bool wasConnected_ = false;
    bool closing_ = false;
};

}  // namespace mvr::platform
