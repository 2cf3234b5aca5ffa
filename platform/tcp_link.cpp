#include "platform/tcp_link.h"

#include <poll.h>
#include <sched.h>
#include <sys/socket.h>

#include <QTimer>
#include <cerrno>

namespace mvr::platform {

TcpLink::TcpLink(QObject* parent)
    : QObject(parent), connectTimer_(new QTimer(this)), answerTimer_(new QTimer(this)) {
    // Zero: the wait runs on the event loop's next turn, never inside write(),
    // whose caller may be handling the previous answer.
    answerTimer_->setSingleShot(true);
    answerTimer_->setInterval(0);
    connect(answerTimer_, &QTimer::timeout, this, &TcpLink::awaitAnswer);
    connectTimer_->setSingleShot(true);
    connectTimer_->setInterval(kConnectTimeoutMs);
    connect(connectTimer_, &QTimer::timeout, this, [this] {
        if (state() == TcpSocketState::Connected) return;
        fail(QString::fromUtf8(kTimedOutText));
    });
}

TcpLink::~TcpLink() {
    closing_ = true;
    if (socket_) socket_->abort();
}

TcpSocketState TcpLink::state() const {
    return socket_ ? socket_->state() : TcpSocketState::Unconnected;
}

void TcpLink::setHost(const QString& host, quint16 port) {
    host_ = host;
    port_ = port;
}

QString TcpLink::address() const { return QStringLiteral("%1:%2").arg(host_).arg(port_); }

void TcpLink::setConnectTimeoutMs(int ms) { connectTimer_->setInterval(ms); }

void TcpLink::connectToController() {
    QString problem;
    const DeviceLibrary* library = devices(&problem);
    if (library && !socket_) {
        TcpSocketEvents events;
        events.readyRead = [this] {
            answered();
            inAnswer_ = true;
            emit readable();
            inAnswer_ = false;
        };
        events.stateChanged = [this](TcpSocketState s) { onStateChanged(s); };
        events.errorOccurred = [this] { onError(); };
        socket_ = library->newTcpSocket(std::move(events));
        socket_->setObjectName("IdTCPClient1");
    }
    closing_ = true;
    if (socket_) socket_->abort();
    closing_ = false;
    wasConnected_ = false;
    received_ = 0;
    error_.clear();
    early_.clear();
    answerPending_ = false;
    exchangeTimed_ = false;
    emit connectStarted();
    if (host_.isEmpty() || !socket_) {
        if (host_.isEmpty()) problem = QStringLiteral("No controller address");
        // Reported on the next turn, as a real connect failure would be.
        QTimer::singleShot(0, this, [this, problem] { fail(problem); });
        return;
    }
    connectTimer_->start();
    socket_->connectToHost(host_, port_);
}

void TcpLink::disconnectFromController() {
    closing_ = true;
    connectTimer_->stop();
    if (socket_) socket_->abort();
    closing_ = false;
    wasConnected_ = false;
}

bool TcpLink::isConnected() const { return state() == TcpSocketState::Connected; }

bool TcpLink::connecting() const {
    const auto s = state();
    return s == TcpSocketState::HostLookup || s == TcpSocketState::Connecting;
}

void TcpLink::reconnect() {
    if (connecting()) return;
    connectToController();
}

void TcpLink::write(const QByteArray& bytes) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                    static_cast<std::size_t>(bytes.size())));
}

void TcpLink::write(std::span<const std::uint8_t> bytes) {
    if (!isConnected() || bytes.empty()) return;
    // Straight into the kernel when nothing is queued: QTcpSocket's own write
    // arms and disarms a write notifier around every request, and each of those
    // wakes the event loop.  What the kernel does not take now (a full send
    // buffer, an error) goes the socket's way, which queues it or reports it.
    // An exchange is timed from its request leaving to the next one leaving
    // from the handler of its answer: what a caller that waits on every
    // answer gets done per second.  (The answer time alone misses what a wait
    // costs elsewhere: a process that spun for its answers is made to wait its
    // turn more often on a busy machine, in its send or after the answer.)
    if (answerWaitNs_ > 0) {
        if (exchangeTimed_ && inAnswer_)
            answerWait_.answered(exchangeClock_.nsecsElapsed(), awakeRanOut_);
        awakeRanOut_ = false;
        exchangeClock_.start();
        exchangeTimed_ = true;
    }
    std::size_t sent = 0;
    if (socket_->bytesToWrite() == 0) {
        const ssize_t n =
            ::send(socket_->descriptor(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) sent = static_cast<std::size_t>(n);
        if (sent == bytes.size()) {
            this->sent();
            return;
        }
    }
    socket_->write(reinterpret_cast<const char*>(bytes.data()) + sent,
                   static_cast<qint64>(bytes.size() - sent));
}

void TcpLink::sent() {
    if (answerWaitNs_ <= 0) return;
    sentClock_.start();
    answerPending_ = true;
    awaitingAwake_ = answerWait_.awakeNext();
    // Inside the wait, the request just sent is awaited by the same loop: no
    // timer to arm and disarm for every exchange.
    if (!inWait_) answerTimer_->start();
}

void TcpLink::answered() {
    if (!answerPending_) return;
    answerPending_ = false;
    answerTimer_->stop();
}

void TcpLink::awaitAnswer() {
    if (!socket_) return;
    const int fd = socket_->descriptor();
    char buffer[4096];
    // The answer's handler usually sends the next request at once: that one is
    // awaited here too, without a turn of the event loop in between, for so
    // many exchanges before the loop gets its turn.
    answerTimer_->stop();
    for (int exchanges = 0; exchanges < kExchangesPerTurn; ++exchanges) {
        if (!answerPending_ || !isConnected()) return;
        // Bytes the socket holds already are older than anything read here.
        if (socket_->bytesAvailable() != 0) return;
        bool taken = false;
        // An awake wait that runs out goes on asleep on the socket, as an
        // asleep one does: an answer that slow is not worth a turn of the
        // event loop and the socket's own reading of it.
        bool awake = awaitingAwake_;
        while (true) {
            if (awake && sentClock_.nsecsElapsed() >= answerWaitNs_) {
                awake = false;
                awakeRanOut_ = true;
            }
            if (!awake) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, kAsleepWaitMs) != 1) break;
            }
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                early_.append(buffer, n);
                taken = true;
                break;
            }
            // The end of the stream, or an error: the socket reports it in its own way.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;
            if (!awake) break;
            // The controller's side may be waiting for this very processor: the
            // kernel often wakes the receiver of a local send where the sender
            // runs, and a process that reads in a loop would keep it waiting
            // for the rest of its time slice.  Nothing else to run: back at once.
            ::sched_yield();
        }
        // From here the event loop: the socket's readyRead takes the answer.
        if (!taken) return;
        answered();
        inWait_ = inAnswer_ = true;
        emit readable();
        inWait_ = inAnswer_ = false;
    }
    // The loop's turn: the request in flight is awaited on the next one.
    if (answerPending_) answerTimer_->start();
}

QByteArray TcpLink::takeReceived() {
    if (!isConnected()) return {};
    QByteArray bytes;
    if (socket_->bytesAvailable() > 0) bytes = socket_->readAll();
    if (!early_.isEmpty()) {
        if (bytes.isEmpty())
            bytes.swap(early_);
        else
            bytes.append(early_);
        early_.clear();
    }
    received_ += bytes.size();
    return bytes;
}

void TcpLink::onStateChanged(TcpSocketState state) {
    if (state == TcpSocketState::Connected) {
        connectTimer_->stop();
        wasConnected_ = true;
        socket_->setLowDelay();
        emit connected();
    } else if (state == TcpSocketState::Unconnected && wasConnected_) {
        wasConnected_ = false;
        if (!closing_) emit disconnected();
    }
}

void TcpLink::onError() {
    if (closing_) return;
    // Errors of an established connection end in disconnected(); only a failed
    // attempt is reported here.
    if (!wasConnected_ && state() != TcpSocketState::Connected) {
        fail(socket_->errorString());
    }
}

void TcpLink::fail(const QString& reason) {
    connectTimer_->stop();
    error_ = reason;
    closing_ = true;
    if (socket_) socket_->abort();
    closing_ = false;
    emit connectFailed(reason);
}

}  // namespace mvr::platform

// Compiled here, not in one unit with every other class's: a program links only
// the links it uses.
#include "moc_tcp_link.cpp"
