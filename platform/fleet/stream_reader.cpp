#include "platform/fleet/stream_reader.h"

#include <QNetworkProxy>

namespace mvr::fleet {

const char* ReadFailureLabel(ReadFailure f) {
    switch (f) {
        case ReadFailure::None:
            return "none";
        case ReadFailure::Link:
            return "link";
        case ReadFailure::NoReply:
            return "no_reply";
        case ReadFailure::BadReply:
            return "bad_reply";
        case ReadFailure::Refused:
            return "refused";
        case ReadFailure::Timeout:
            return "timeout";
    }
    return "none";
}

// --- StreamLink ---------------------------------------------------------------

StreamLink::StreamLink(ProbeTarget target) : target_(std::move(target)) {}

StreamLink::~StreamLink() { close(); }

bool StreamLink::isOpen() const {
    if (tcp_) return tcp_->state() == QAbstractSocket::ConnectedState;
    if (serial_) return serial_->isOpen();
    return false;
}

void StreamLink::open() {
    if (isOpen()) {
        QTimer::singleShot(0, this, [this] { emit opened(); });
        return;
    }
    close();
    if (target_.kind == TargetKind::Serial) {
        serial_ = std::make_unique<QSerialPort>();
        serial_->setPortName(QString::fromStdString(target_.device));
        serial_->setBaudRate(115200);
        serial_->setDataBits(QSerialPort::Data8);
        serial_->setParity(QSerialPort::NoParity);
        serial_->setStopBits(QSerialPort::OneStop);
        serial_->setFlowControl(QSerialPort::NoFlowControl);
        connect(serial_.get(), &QSerialPort::readyRead, this, &StreamLink::readAll);
        if (!serial_->open(QIODevice::ReadWrite)) {
            const QString msg = "cannot open " + QString::fromStdString(target_.device) + ": " +
                                serial_->errorString();
            serial_.reset();
            QTimer::singleShot(0, this, [this, msg] { emit failed(msg); });
            return;
        }
        QTimer::singleShot(0, this, [this] { emit opened(); });
        return;
    }
    tcp_ = std::make_unique<QTcpSocket>();
    QTcpSocket* socket = tcp_.get();
    // Controllers are reached directly, never through a proxy from the environment.
    socket->setProxy(QNetworkProxy::NoProxy);
    connect(socket, &QTcpSocket::readyRead, this, &StreamLink::readAll);
    connect(socket, &QTcpSocket::connected, this, [this] {
        tcp_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        emit opened();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            emit failed("cannot connect to " + QString::fromStdString(target_.key()) + ": " +
                        socket->errorString());
    });
    socket->connectToHost(QString::fromStdString(target_.host), static_cast<quint16>(target_.port));
}

void StreamLink::close() {
    if (tcp_) {
        tcp_->disconnect(this);
        tcp_->abort();
        // The socket may be inside one of its own signals.
        tcp_.release()->deleteLater();
    }
    if (serial_) {
        serial_->disconnect(this);
        serial_->close();
        serial_.release()->deleteLater();
    }
}

void StreamLink::writeFrame(std::span<const std::uint8_t> bytes) {
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    const auto size = static_cast<qint64>(bytes.size());
    // Written at once: the request is small and waiting for the socket's
    // write notification costs a turn of the event loop per request.
    if (tcp_ && tcp_->state() == QAbstractSocket::ConnectedState) {
        tcp_->write(data, size);
        tcp_->flush();
    }
    if (serial_ && serial_->isOpen()) {
        serial_->write(data, size);
        serial_->flush();
    }
}

void StreamLink::readAll() {
    QByteArray data;
    if (tcp_) data = tcp_->readAll();
    if (serial_) data += serial_->readAll();
    if (data.isEmpty() || !onBytes) return;
    onBytes({reinterpret_cast<const std::uint8_t*>(data.constData()),
             static_cast<std::size_t>(data.size())});
}

// --- StreamReader -------------------------------------------------------------

StreamReader::StreamReader(ProbeTarget target, StreamTimings timings,
                           std::unique_ptr<StreamLink> link,
                           std::optional<ControllerRecords> records)
    : target_(std::move(target)),
      timings_(timings),
      link_(std::move(link)),
      known_(std::move(records)) {
    if (!link_) link_ = std::make_unique<StreamLink>(target_);
    if (known_) {
        snapshot_.systemInfo = known_->systemInfo;
        snapshot_.dryContactRecords = known_->dryContacts;
        snapshot_.networkIdentity = known_->identity;
        parts_ = known_->parts;
    }
    tick_.setInterval(20);
    connect(&tick_, &QTimer::timeout, this, [this] {
        if (!driver_) return;
        driver_->onTick(clock_.elapsed());
        check();
    });
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        std::string what = job_ ? job_->describeRequest() : "connection";
        finish(ReadFailure::Timeout, "scrape time-out during " + what);
    });
}

StreamReader::~StreamReader() = default;

std::unique_ptr<StreamLink> StreamReader::takeLink() { return std::move(link_); }

std::optional<ControllerRecords> StreamReader::readRecords() const {
    if (!succeeded_ || known_) return std::nullopt;
    ControllerRecords r;
    r.systemInfo = snapshot_.systemInfo;
    r.dryContacts = snapshot_.dryContactRecords;
    r.identity = snapshot_.networkIdentity;
    r.parts = parts_;
    return r;
}

void StreamReader::start(int budgetMs, Done done) {
    done_ = std::move(done);
    clock_.start();
    deadline_.start(std::max(1, budgetMs));
    connect(link_.get(), &StreamLink::opened, this, &StreamReader::begin);
    connect(link_.get(), &StreamLink::failed, this,
            [this](const QString& m) { finish(ReadFailure::Link, m.toStdString()); });
    link_->open();
}

void StreamReader::begin() {
    if (finished_) return;
    const link::LinkMode mode =
        target_.kind == TargetKind::Serial ? link::LinkMode::Serial : link::LinkMode::Tcp;
    driver_ = std::make_unique<link::RequestDriver>(
        *link_, link::DriverSettings{mode, timings_.requestTimeoutMs, timings_.retries});
    cli::StatusJob::Options options;
    options.startupRecords = !known_;
    job_ = std::make_unique<cli::StatusJob>(snapshot_, options);
    link_->onBytes = [this](std::span<const std::uint8_t> b) {
        if (!driver_) return;
        driver_->onBytes(b, clock_.elapsed());
        check();
    };
    tick_.start();
    driver_->start(*job_, clock_.elapsed());
    check();
}

void StreamReader::check() {
    if (finished_ || !driver_) return;
    switch (driver_->failure()) {
        case link::Failure::None:
            break;
        case link::Failure::NoReply:
            finish(ReadFailure::NoReply, driver_->failureText());
            return;
        case link::Failure::BadReply:
            finish(ReadFailure::BadReply, driver_->failureText());
            return;
        case link::Failure::Refused:
            finish(ReadFailure::Refused, driver_->failureText());
            return;
    }
    if (!driver_->done()) return;
    SnapshotParts parts = parts_;
    parts.rectifiers = true;
    for (const std::string& missing : job_->skipped()) {
        if (missing == "system information") parts.systemInfo = false;
        if (missing == "dry-contact records") parts.dryContactRecords = false;
        if (missing == "network identity") parts.identity = false;
        if (missing == "rectifier units") parts.rectifiers = false;
    }
    parts_ = parts;
    ReadOutcome out;
    out.reading = ReadingFromSnapshot(snapshot_, parts);
    finished_ = true;
    succeeded_ = true;
    tick_.stop();
    deadline_.stop();
    link_->onBytes = nullptr;
    link_->disconnect(this);
    // Queued: the caller may delete this reader from its callback.
    QTimer::singleShot(0, this, [this, out = std::move(out)]() mutable {
        if (done_) done_(std::move(out));
    });
}

void StreamReader::finish(ReadFailure failure, std::string error) {
    if (finished_) return;
    finished_ = true;
    tick_.stop();
    deadline_.stop();
    if (link_) {
        link_->onBytes = nullptr;
        link_->disconnect(this);
        // A failed link is never kept: the next probe starts afresh.
        link_->close();
    }
    ReadOutcome out;
    out.failure = failure;
    out.error = std::move(error);
    QTimer::singleShot(0, this, [this, out = std::move(out)]() mutable {
        if (done_) done_(std::move(out));
    });
}

}  // namespace mvr::fleet
