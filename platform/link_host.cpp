/*
 * Runs a serial and a TCP link behind one interface and keeps a single phase for both. Writes go
 * to the link named by the mode, while reads from either link meet in deliver(), which shows them
 * to the tap and then passes them to the receiver. Link signals and the public calls move the
 * phase through setPhase(), which also runs the one-second ticker and emits statusChanged(). Slots
 * on that signal may ask for statusText() at once, so whatever the text uses is set before the
 * phase.
 */
#include "platform/link_host.h"

#include <QTimer>

#include "platform/link_tap.h"

namespace mvr::platform {

namespace {
const char* const kConnecting = "Connecting to %1… (%2 s)";
const char* const kCannotConnect = "Cannot connect to %1: %2";
const char* const kTryingAgain = ". Trying again… (%1 s)";
const char* const kSerialLost = "Serial adapter lost: %1";

// Makes a deep copy, so the result does not depend on how long the caller's span lives.
QByteArray asBytes(std::span<const std::uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}
}  // namespace

LinkHost::LinkHost(Options options, QObject* parent)
    : QObject(parent),
      options_(options),
      serial_(new SerialLink(this)),
      tcp_(new TcpLink(this)),
      reopen_(new QTimer(this)),
      secondTicker_(new QTimer(this)) {
    tcp_->setConnectTimeoutMs(options_.connectTimeoutMs);
    // collect_ stays null when reads are handed on as they arrive; code that uses it has to check.
    if (options_.tcpCollectMs > 0) {
        collect_ = new QTimer(this);
        collect_->setObjectName("Timer7");
        collect_->setTimerType(Qt::PreciseTimer);
        collect_->setInterval(options_.tcpCollectMs);
        connect(collect_, &QTimer::timeout, this, [this] { deliver(tcp_->takeReceived()); });
        collect_->start();
    } else {
        connect(tcp_, &TcpLink::readable, this, [this] { deliver(tcp_->takeReceived()); });
    }
    reopen_->setInterval(options_.serialReopenMs);
    connect(reopen_, &QTimer::timeout, this, &LinkHost::tryReopen);
    secondTicker_->setInterval(1000);
    connect(secondTicker_, &QTimer::timeout, this, &LinkHost::statusChanged);

    connect(serial_, &SerialLink::bytesReceived, this, &LinkHost::deliver);
    connect(serial_, &SerialLink::portLost, this, &LinkHost::onSerialLost);
    connect(tcp_, &TcpLink::connectStarted, this, &LinkHost::onConnectStarted);
    connect(tcp_, &TcpLink::connected, this, [this] {
        // The tap hears of the link before statusChanged() goes out, so a frame sent from one of
        // its slots is recorded after the link came up.
        if (tap_) tap_->linkUp();
        setPhase(LinkPhase::Up);
    });
    connect(tcp_, &TcpLink::connectFailed, this, [this](const QString& reason) {
        failReason_ = reason;
        setPhase(LinkPhase::Failed);
    });
    connect(tcp_, &TcpLink::disconnected, this, [this] {
        // Taken before the signals below, whose slots may already start another connection.
        const qint64 bytes = tcp_->receivedOnConnection();
        // Reconnected by the next send, as after a failed connect.
        connectClock_.start();
        setPhase(LinkPhase::Connecting);
        emit tcpClosed(bytes);
    });
}

LinkHost::~LinkHost() { shutDown(); }

bool LinkHost::openSerial(const QString& device, QString* error) {
    serial_->close();
    serial_->setDevice(device);
    if (!serial_->open()) {
        if (error) *error = serial_->errorText();
        return false;
    }
    // TCP is dropped only once the port is open, so a failed open leaves the TCP connection and
    // mode_ as they were.
    tcp_->disconnectFromController();
    mode_ = link::LinkMode::Serial;
    serialStarted();
    return true;
}

void LinkHost::serialStarted() {
    mode_ = link::LinkMode::Serial;
    serial_->setReceiveEnabled(true);
    reopen_->stop();
    setPhase(LinkPhase::Up);
}

void LinkHost::connectTcp(const QString& host, quint16 port) {
    serial_->close();
    serial_->setReceiveEnabled(false);
    // The host is set first because tcpStarted() emits statusChanged() and the text names the
    // address. The connect comes last, so that its signals find the phase already at Connecting
    // and are not overwritten by it.
    tcp_->setHost(host, port);
    tcpStarted();
    tcp_->connectToController();
}

void LinkHost::tcpStarted() {
    mode_ = link::LinkMode::Tcp;
    reopen_->stop();
    failReason_.clear();
    retrying_ = false;
    connectClock_.start();
    setPhase(LinkPhase::Connecting);
}

void LinkHost::close() {
    reopen_->stop();
    serial_->close();
    tcp_->disconnectFromController();
    setPhase(LinkPhase::Idle);
}

void LinkHost::shutDown() {
    // Set before anything is closed: deliver() and write() then turn away whatever the closing
    // sets off, and setPhase() cannot start the ticker again.
    shutDown_ = true;
    if (collect_) collect_->stop();
    secondTicker_->stop();
    close();
}

void LinkHost::writeFrame(std::span<const std::uint8_t> bytes) { write(mode_, bytes); }

void LinkHost::write(link::LinkMode mode, std::span<const std::uint8_t> bytes) {
    if (shutDown_) return;
    switch (mode) {
        case link::LinkMode::Serial:
            serial_->write(asBytes(bytes));
            break;
        case link::LinkMode::Tcp:
            tcp_->write(bytes);
            break;
        case link::LinkMode::None:
            break;
    }
    // The tap after the bytes have left: a reply-driven request waits for
    // nobody's bookkeeping, and nothing arrives in between (reads are handed
    // on from the event loop, never from inside a write).
    if (tap_) tap_->sent(bytes);
}

void LinkHost::deliver(const QByteArray& bytes) {
    if (bytes.isEmpty() || shutDown_) return;
    const std::span<const std::uint8_t> s(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                          static_cast<std::size_t>(bytes.size()));
    // The tap first: the receiver may send the next request from inside its call.
    if (tap_) tap_->received(s);
    if (!receiver_) return;
    if (guard_) {
        // The lambda holds references to this call's locals, so a guard must run it before
        // returning and must not keep it for later.
        guard_([&] { receiver_(s); });
    } else {
        receiver_(s);
    }
}

void LinkHost::onConnectStarted() {
    // A retry keeps the phase at Failed, so the text goes on showing the last reason with the
    // "Trying again" part added. The clock is left alone and counts on from the first attempt or
    // from the drop.
    if (phase_ == LinkPhase::Failed) {
        retrying_ = true;
        emit statusChanged();
        return;
    }
    if (phase_ != LinkPhase::Connecting) connectClock_.start();
    setPhase(LinkPhase::Connecting);
}

void LinkHost::onSerialLost(const QString&) {
    // Lost before the session took the port (the dialog's port search): nothing to reopen.
    if (phase_ != LinkPhase::Up || mode_ != link::LinkMode::Serial) return;
    // Kept here because tryReopen() sets the device from it on every attempt and the status text
    // shows it.
    lostPath_ = serial_->reopenPath();
    setPhase(LinkPhase::SerialLost);
    if (options_.serialReopenMs > 0) reopen_->start();
}

void LinkHost::tryReopen() {
    // Something else, such as close() or a switch to TCP, has settled the phase since the loss;
    // the port must not be taken back behind its back.
    if (phase_ != LinkPhase::SerialLost) {
        reopen_->stop();
        return;
    }
    serial_->setDevice(lostPath_);
    // The adapter is not back yet; the timer keeps running and the next tick tries again.
    if (!serial_->open()) return;
    reopen_->stop();
    serial_->setReceiveEnabled(true);
    if (tap_) tap_->linkUp();
    setPhase(LinkPhase::Up);
    emit serialReopened();
}

void LinkHost::setPhase(LinkPhase phase) {
    phase_ = phase;
    const bool counting = phase == LinkPhase::Connecting || phase == LinkPhase::Failed;
    if (counting && !shutDown_) {
        // A running ticker is not restarted, since that would put off its next tick at each change
        // between Connecting and Failed.
        if (!secondTicker_->isActive()) secondTicker_->start();
    } else {
        secondTicker_->stop();
    }
    emit statusChanged();
}

QString LinkHost::statusText() const {
    // Rounded to the nearest second: 1499 ms gives 1 and 1500 ms gives 2. A clock that was never
    // started counts as 0.
    const qint64 seconds = connectClock_.isValid() ? (connectClock_.elapsed() + 500) / 1000 : 0;
    switch (phase_) {
        case LinkPhase::Connecting:
            return QString::fromUtf8(kConnecting).arg(tcp_->address()).arg(seconds);
        case LinkPhase::Failed: {
            // Both arguments go in with one call, so a percent sign and digit inside the address
            // are not taken for a place to fill.
            QString text = QString::fromUtf8(kCannotConnect).arg(tcp_->address(), failReason_);
            if (retrying_) text += QString::fromUtf8(kTryingAgain).arg(seconds);
            return text;
        }
        case LinkPhase::SerialLost:
            return QString::fromUtf8(kSerialLost).arg(lostPath_);
        case LinkPhase::Idle:
        case LinkPhase::Up:
            break;
    }
    return {};
}

}  // namespace mvr::platform

// Compiled here, not in one unit with every other class's: a program links only
// the links it uses.
#include "moc_link_host.cpp"
