#include "platform/fleet/stream_reader.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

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

namespace {
platform::LinkHost::Options hostOptions(int connectTimeoutMs) {
    platform::LinkHost::Options o;
    o.tcpCollectMs = 0;  // reply-driven: every answer handed on as it arrives
    o.connectTimeoutMs = std::max(1, connectTimeoutMs);
    o.serialReopenMs = 0;  // a probe whose adapter went away fails; the next one opens it
    return o;
}
}  // namespace

StreamLink::StreamLink(ProbeTarget target, int connectTimeoutMs)
    : target_(std::move(target)), host_(hostOptions(connectTimeoutMs)) {
    // A controller is reached directly; no proxy is looked up for each connect.
    host_.tcp().socket().setProxy(QNetworkProxy::NoProxy);
    host_.setReceiver([this](std::span<const std::uint8_t> bytes) {
        if (onBytes) onBytes(bytes);
    });
    connect(&host_.tcp(), &platform::TcpLink::connected, this, [this] {
        open_ = true;
        emit opened();
    });
    connect(&host_.tcp(), &platform::TcpLink::connectFailed, this, [this](const QString& why) {
        open_ = false;
        emit failed("cannot connect to " + QString::fromStdString(target_.key()) + ": " + why);
    });
    connect(&host_, &platform::LinkHost::tcpClosed, this, [this](qint64) { open_ = false; });
}

StreamLink::~StreamLink() { host_.shutDown(); }

bool StreamLink::isOpen() const {
    if (target_.kind == TargetKind::Serial)
        return open_ && host_.phase() == platform::LinkPhase::Up;
    return open_ && const_cast<platform::LinkHost&>(host_).tcp().isConnected();
}

void StreamLink::open() {
    if (isOpen()) {
        QTimer::singleShot(0, this, [this] { emit opened(); });
        return;
    }
    if (target_.kind == TargetKind::Serial) {
        QString why;
        if (!host_.openSerial(QString::fromStdString(target_.device), &why)) {
            QTimer::singleShot(0, this, [this, why] { emit failed(why); });
            return;
        }
        open_ = true;
        QTimer::singleShot(0, this, [this] { emit opened(); });
        return;
    }
    host_.connectTcp(QString::fromStdString(target_.host), static_cast<quint16>(target_.port));
}

void StreamLink::close() {
    open_ = false;
    host_.close();
}

void StreamLink::writeFrame(std::span<const std::uint8_t> bytes) { host_.writeFrame(bytes); }

// --- StreamReader -------------------------------------------------------------

StreamReader::StreamReader(ProbeTarget target, StreamTimings timings,
                           std::unique_ptr<StreamLink> link,
                           std::optional<ControllerRecords> records)
    : timings_(timings) {
    reset(std::move(target), std::move(link), std::move(records));
}

void StreamReader::reset(ProbeTarget target, std::unique_ptr<StreamLink> link,
                         std::optional<ControllerRecords> records) {
    if (link_) link_->disconnect(this);
    target_ = std::move(target);
    link_ = std::move(link);
    known_ = std::move(records);
    job_.reset();
    driver_.reset();
    snapshot_ = device::DeviceSnapshot{};
    parts_ = SnapshotParts{};
    succeeded_ = false;
    done_ = nullptr;
    finished_ = false;
    starting_ = false;
    if (!link_) link_ = std::make_unique<StreamLink>(target_, timings_.connectTimeoutMs);
    if (known_) {
        snapshot_.systemInfo = known_->systemInfo;
        snapshot_.dryContactRecords = known_->dryContacts;
        snapshot_.networkIdentity = known_->identity;
        parts_ = known_->parts;
    }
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
    deadline_.setRemainingTime(std::max(1, budgetMs));
    connect(link_.get(), &StreamLink::opened, this, &StreamReader::begin);
    connect(link_.get(), &StreamLink::failed, this,
            [this](const QString& m) { finish(ReadFailure::Link, m.toStdString()); });
    starting_ = true;
    link_->open();
    starting_ = false;
}

void StreamReader::tick() {
    if (finished_) return;
    if (deadline_.hasExpired()) {
        std::string what = job_ ? job_->describeRequest() : "connection";
        finish(ReadFailure::Timeout, "scrape time-out during " + what);
        return;
    }
    if (!driver_) return;
    driver_->onTick(clock_.elapsed());
    check();
}

void StreamReader::begin() {
    if (finished_) return;
    const link::LinkMode mode =
        target_.kind == TargetKind::Serial ? link::LinkMode::Serial : link::LinkMode::Tcp;
    driver_.emplace(*link_,
                    link::DriverSettings{mode, timings_.requestTimeoutMs, timings_.retries});
    cli::StatusJob::Options options;
    options.startupRecords = !known_;
    job_.emplace(snapshot_, options);
    link_->onBytes = [this](std::span<const std::uint8_t> b) {
        if (!driver_) return;
        driver_->onBytes(b, clock_.elapsed());
        check();
    };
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
    link_->onBytes = nullptr;
    link_->disconnect(this);
    complete(std::move(out));
}

void StreamReader::complete(ReadOutcome out) {
    // At once from the link's and the host's events (the host retires the
    // reader later, never from inside this call); from inside start() on the
    // next turn, as the caller expects.
    if (!starting_) {
        if (done_) done_(std::move(out));
        return;
    }
    QTimer::singleShot(0, this, [this, out = std::move(out)]() mutable {
        if (done_) done_(std::move(out));
    });
}

void StreamReader::finish(ReadFailure failure, std::string error) {
    if (finished_) return;
    finished_ = true;
    if (link_) {
        link_->onBytes = nullptr;
        link_->disconnect(this);
        // A failed link is never kept: the next probe starts afresh.
        link_->close();
    }
    ReadOutcome out;
    out.failure = failure;
    out.error = std::move(error);
    complete(std::move(out));
}

}  // namespace mvr::fleet
