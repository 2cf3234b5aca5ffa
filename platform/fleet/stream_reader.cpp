/*
 * Reads one controller over a serial port or TCP and reports a single outcome to the caller of
 * start(). start() opens the link, begin() then builds the request driver and its status job, and
 * each step of the driver (its start, bytes in, a tick) is followed by check(), which asks whether
 * it has failed or is done. The reading is made from snapshot_, which the job works on. Resends,
 * connect time-outs and the budget depend on the host calling tick() when msUntilTick() says.
 * finished_ guards these paths, and once the outcome is reported the host may take the link away.
 */
#include "platform/fleet/stream_reader.h"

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

StreamLink::StreamLink(ProbeTarget target, int connectTimeoutMs)
    : target_(std::move(target)), connectTimeoutMs_(std::max(1, connectTimeoutMs)) {
    // Exactly one of serial_ and tcp_ is made, and the other methods branch on which is set. The
    // lambdas look up onBytes and onOpened at the time of the call, so a reader can attach or
    // detach without the wire being set up again.
    if (target_.kind == TargetKind::Serial) {
        platform::LinkHost::Options o;
        o.tcpCollectMs = 0;    // no collecting timer: this host never carries TCP
        o.serialReopenMs = 0;  // a probe whose adapter went away fails; the next one opens it
        serial_ = std::make_unique<platform::LinkHost>(o);
        serial_->setReceiver([this](std::span<const std::uint8_t> bytes) {
            if (onBytes) onBytes(bytes);
        });
        return;
    }
    tcp_ = std::make_unique<TcpProbeSocket>();
    tcp_->onBytes = [this](std::span<const std::uint8_t> bytes) {
        if (onBytes) onBytes(bytes);
    };
    tcp_->onConnected = [this] {
        if (onOpened) onOpened();
    };
    tcp_->onConnectFailed = [this](const QString& why) {
        failed("cannot connect to " + QString::fromStdString(target_.key()) + ": " + why);
    };
}

StreamLink::~StreamLink() {
    if (serial_) serial_->shutDown();
}

// A serial port counts as open only while its phase is Up as well, so open() opens it again after
// the adapter was lost.
bool StreamLink::isOpen() const {
    if (serial_) return open_ && serial_->phase() == platform::LinkPhase::Up;
    return tcp_->isConnected();
}

void StreamLink::failed(const QString& message) {
    if (onFailed) onFailed(message);
}

void StreamLink::open() {
    if (isOpen()) {
        if (onOpened) onOpened();
        return;
    }
    if (serial_) {
        QString why;
        if (!serial_->openSerial(QString::fromStdString(target_.device), &why)) {
            failed(why);
            return;
        }
        open_ = true;
        if (onOpened) onOpened();
        return;
    }
    tcp_->connectTo(target_.host, static_cast<quint16>(target_.port), connectTimeoutMs_);
}

void StreamLink::close() {
    open_ = false;
    if (serial_) serial_->close();
    if (tcp_) tcp_->close();
}

void StreamLink::tick() {
    if (tcp_) tcp_->checkTimeout();
}

void StreamLink::writeFrame(std::span<const std::uint8_t> bytes) {
    if (serial_)
        serial_->writeFrame(bytes);
    else
        tcp_->write(bytes);
}

// --- StreamReader -------------------------------------------------------------

StreamReader::StreamReader(ProbeTarget target, StreamTimings timings,
                           std::unique_ptr<StreamLink> link,
                           std::optional<ControllerRecords> records)
    : timings_(timings) {
    reset(std::move(target), std::move(link), std::move(records));
}

void StreamReader::reset(ProbeTarget target, std::unique_ptr<StreamLink> link,
                         std::optional<ControllerRecords> records) {
    detach();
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
    // A read with known records does not ask for them, so the snapshot starts with the earlier
    // ones and the reading still carries them.
    if (known_) {
        snapshot_.systemInfo = known_->systemInfo;
        snapshot_.dryContactRecords = known_->dryContacts;
        snapshot_.networkIdentity = known_->identity;
        parts_ = known_->parts;
    }
}

StreamReader::~StreamReader() { detach(); }

void StreamReader::detach() {
    if (!link_) return;
    link_->onBytes = nullptr;
    link_->onOpened = nullptr;
    link_->onFailed = nullptr;
}

std::unique_ptr<StreamLink> StreamReader::takeLink() { return std::move(link_); }

std::optional<ControllerRecords> StreamReader::readRecords() const {
    // Only a full read yields records; handing back reused ones would make them look newly read to
    // the host.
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
    // open() can call back before it returns, so both callbacks are set first, and starting_ makes
    // complete() hold the outcome back.
    link_->onOpened = [this] { begin(); };
    link_->onFailed = [this](const QString& m) { finish(ReadFailure::Link, m.toStdString()); };
    starting_ = true;
    link_->open();
    starting_ = false;
}

void StreamReader::tick() {
    if (finished_) return;
    link_->tick();
    // A connect that ran out in link_->tick() has already ended the read, and the host may have
    // taken link_. As this comes before the budget check, the read fails as Link even when both
    // have run out.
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

void StreamReader::Sink::writeFrame(std::span<const std::uint8_t> bytes) {
    reader->lastSendMs_ = reader->clock_.elapsed();
    reader->link_->writeFrame(bytes);
}

int StreamReader::msUntilTick() const {
    if (finished_) return kNoTick;
    // Takes the nearest deadline. With a request sent at 200 ms, a time-out of 1000 and the clock
    // at 450, the resend is due in 200 + 1000 - 450 = 750 ms; with 400 ms of budget left the
    // answer is 400. An overdue moment becomes 0.
    qint64 due = deadline_.remainingTime();
    if (!driver_) {
        if (const int connect = link_->msUntilConnectTimeout(); connect >= 0)
            due = std::min<qint64>(due, connect);
    } else if (driver_->outstanding()) {
        due = std::min(due, lastSendMs_ + timings_.requestTimeoutMs - clock_.elapsed());
    }
    return static_cast<int>(std::clamp<qint64>(due, 0, kNoTick));
}

void StreamReader::begin() {
    if (finished_) return;
    const link::LinkMode mode =
        target_.kind == TargetKind::Serial ? link::LinkMode::Serial : link::LinkMode::Tcp;
    driver_.emplace(sink_, link::DriverSettings{mode, timings_.requestTimeoutMs, timings_.retries});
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
    // Starts from the parts of the records in use: if the full read skipped the network identity,
    // identity stays false in the reads that reuse its records. Rectifiers are asked for in each
    // read, so that flag starts true.
    SnapshotParts parts = parts_;
    parts.rectifiers = true;
    for (const std::string& missing : job_->skipped()) {
        // The texts must equal those skipped() returns; one that matches none leaves its part
        // marked as present.
        if (missing == "system information") parts.systemInfo = false;
        if (missing == "dry-contact records") parts.dryContactRecords = false;
        if (missing == "network identity") parts.identity = false;
        if (missing == "rectifier units") parts.rectifiers = false;
    }
    parts_ = parts;
    ReadOutcome out;
    out.reading = ReadingFromSnapshot(snapshot_, parts);
    // Unlike finish(), success leaves the link open; the host decides whether to close it.
    finished_ = true;
    succeeded_ = true;
    detach();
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
    // With this as the context, the call is dropped if the reader is destroyed first, as in the
    // host's abortAll(). Until it runs the read stays pending, and finished_ makes tick() do
    // nothing.
    QTimer::singleShot(0, this, [this, out = std::move(out)]() mutable {
        if (done_) done_(std::move(out));
    });
}

void StreamReader::finish(ReadFailure failure, std::string error) {
    if (finished_) return;
    finished_ = true;
    if (link_) {
        detach();
        // A failed link is never kept: the next probe starts afresh.
        link_->close();
    }
    ReadOutcome out;
    out.failure = failure;
    out.error = std::move(error);
    complete(std::move(out));
}

}  // namespace mvr::fleet
