#pragma once
// One place that joins the serial and TCP links to whatever consumes their
// bytes (the main tool's engine, the command line's request driver, the
// exporter's probes).  It owns both links, picks the active one for writes,
// hands every read through one entry (tap first, then the receiver), collects
// TCP either on a timer (the main tool's Timer7) or as bytes arrive, reopens a
// lost serial adapter by itself, and says what the link is doing in words.
//
// Nothing here is global: a headless program may run many hosts on one event
// loop, each with its own links and timers.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>

#include "core/link/frame_sink.h"
#include "core/link/frames.h"
#include "platform/serial_link.h"
#include "platform/tcp_link.h"

class QTimer;

namespace mvr::platform {

class LinkTap;

enum class LinkPhase {
    Idle,        // no link chosen, or closed on purpose
    Connecting,  // a TCP connect is under way (first try or after the link dropped)
    Failed,      // the last TCP connect failed; the caller may be trying again
    Up,          // serial port open, or TCP connected
    SerialLost,  // the open serial adapter went away; reopened when it comes back
};

class LinkHost final : public QObject, public link::FrameSink {
    Q_OBJECT
public:
    // The main tool's Timer7.
    static constexpr int kTcpCollectMs = 100;
    static constexpr int kSerialReopenMs = 500;

    struct Options {
        // TCP reads are collected every so many ms; 0 hands them on as they
        // arrive (for reply-driven callers, which wait on every answer).
        int tcpCollectMs = kTcpCollectMs;
        int connectTimeoutMs = TcpLink::kConnectTimeoutMs;
        // How often a lost serial adapter is looked for; 0: never reopened.
        int serialReopenMs = kSerialReopenMs;
    };
    using Receiver = std::function<void(std::span<const std::uint8_t>)>;
    // Runs a handler of the host's callers (a window wraps it in its error box).
    using Guard = std::function<void(const std::function<void()>&)>;

    explicit LinkHost(QObject* parent = nullptr) : LinkHost(Options{}, parent) {}
    explicit LinkHost(Options options, QObject* parent = nullptr);
    ~LinkHost() override;
    LinkHost(const LinkHost&) = delete;
    LinkHost& operator=(const LinkHost&) = delete;

    SerialLink& serial() { return *serial_; }
    TcpLink& tcp() { return *tcp_; }
    // The collecting timer (Timer7); always running when collecting on a timer.
    QTimer* collectTimer() const { return collect_; }

    void setReceiver(Receiver receiver) { receiver_ = std::move(receiver); }
    void setTap(LinkTap* tap) { tap_ = tap; }
    void setGuard(Guard guard) { guard_ = std::move(guard); }

    // The link writeFrame() uses.
    link::LinkMode mode() const { return mode_; }
    void setMode(link::LinkMode mode) { mode_ = mode; }

    // Opens `device` at 115200 8N1 and makes it the active link; false with
    // the reason (and the dialout hint) when it cannot be opened.
    bool openSerial(const QString& device, QString* error = nullptr);
    // The serial port was opened by the caller (the connection dialog's port
    // search); from now on its bytes are ours and a loss is reopened.
    void serialStarted();
    // Makes TCP the active link and starts connecting; the outcome comes as
    // tcp().connected() / connectFailed().
    void connectTcp(const QString& host, quint16 port);
    // TCP was chosen and the caller starts the connect itself (the engine
    // connects on its first send).
    void tcpStarted();
    // Closes both links on purpose: no loss is reported, nothing is reopened.
    void close();
    // Program exit: as close(), and nothing more is written or delivered.
    void shutDown();

    // link::FrameSink: on the active link, through the tap.
    void writeFrame(std::span<const std::uint8_t> bytes) override;
    void write(link::LinkMode mode, std::span<const std::uint8_t> bytes);

    LinkPhase phase() const { return phase_; }
    // What the engineer is told about the link; empty while it is up or idle.
    QString statusText() const;

signals:
    // phase() or statusText() changed (also once a second while connecting).
    void statusChanged();
    // A lost serial adapter came back and was opened again.
    void serialReopened();
    // An established TCP connection ended; `bytes` were received on it.
    void tcpClosed(qint64 bytes);

private:
    void deliver(const QByteArray& bytes);
    void setPhase(LinkPhase phase);
    void onConnectStarted();
    void onSerialLost(const QString& reason);
    void tryReopen();

    Options options_;
    SerialLink* serial_;
    TcpLink* tcp_;
    QTimer* collect_ = nullptr;
    QTimer* reopen_;
    QTimer* secondTicker_;
    QElapsedTimer connectClock_;
    Receiver receiver_;
    Guard guard_;
    LinkTap* tap_ = nullptr;
    link::LinkMode mode_ = link::LinkMode::None;
    LinkPhase phase_ = LinkPhase::Idle;
    QString failReason_;
    QString lostPath_;
    bool retrying_ = false;
    bool shutDown_ = false;
};

}  // namespace mvr::platform
