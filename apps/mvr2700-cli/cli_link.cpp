#include "cli_link.h"

#include <QTimer>

namespace mvr::cli {

namespace {
platform::LinkHost::Options hostOptions(const Options& o) {
    platform::LinkHost::Options h;
    h.tcpCollectMs = 0;
    // The system's connect time-out can be minutes; the engineer asked for less.
    h.connectTimeoutMs = o.timeoutMs * (o.retries + 1);
    return h;
}
}  // namespace

QString ClosedByControllerText(const QString& address, qint64 bytes) {
    return QStringLiteral("%1: connection closed by the controller after %2 bytes")
        .arg(address)
        .arg(bytes);
}

CliLink::CliLink(const Options& options) : options_(options), host_(hostOptions(options)) {
    // One request in flight and nothing else to do meanwhile: await each answer awake.
    host_.tcp().setAnswerWaitUs(platform::TcpLink::kAnswerWaitUs);
    host_.setReceiver([this](std::span<const std::uint8_t> bytes) {
        if (onBytes) onBytes(bytes);
    });
    connect(&host_.tcp(), &platform::TcpLink::connected, this, [this] {
        if (opened_) return;
        opened_ = true;
        emit opened();
    });
    connect(&host_.tcp(), &platform::TcpLink::connectFailed, this, [this](const QString& why) {
        // A watch's later reconnects fail quietly; its requests say "no reply".
        if (opened_) return;
        emit failed(QStringLiteral("cannot connect to %1: %2").arg(address(), why));
    });
    connect(&host_, &platform::LinkHost::tcpClosed, this, [this](qint64 bytes) {
        if (options_.command == Command::Watch) return;
        emit failed(ClosedByControllerText(address(), bytes));
    });
}

QString CliLink::address() const {
    return QStringLiteral("%1:%2").arg(QString::fromStdString(options_.host)).arg(options_.port);
}

void CliLink::open() {
    if (options_.link == LinkKind::Serial) {
        QString why;
        if (!host_.openSerial(QString::fromStdString(options_.device), &why)) {
            QTimer::singleShot(0, this, [this, why] { emit failed(why); });
            return;
        }
        opened_ = true;
        QTimer::singleShot(0, this, [this] { emit opened(); });
        return;
    }
    host_.connectTcp(QString::fromStdString(options_.host), static_cast<quint16>(options_.port));
}

void CliLink::writeFrame(std::span<const std::uint8_t> bytes) {
    // A watch whose connection dropped tries again with its next request.
    if (opened_ && options_.link == LinkKind::Tcp && !host_.tcp().isConnected()) {
        host_.tcp().reconnect();
        return;
    }
    host_.writeFrame(bytes);
}

}  // namespace mvr::cli
