/*
 * Runs one controller model behind up to three transports and a clock. start() opens the
 * transports and then starts the timer whose tick() moves model time on; requests come in through
 * serveFrame() or serveDatagram(), and both go through serve(). modelMutex_ guards the model,
 * since requests and ticks may run on different threads. Notices from the model leave as line
 * signals once the lock is released, but before the reply goes back to the transport.
 */
#include "sim/transport/sim_server.h"

#include <QSaveFile>
#include <algorithm>

#include "sim/model/request_framer.h"
#include "sim/transport/pty_transport.h"
#include "sim/transport/tcp_transport.h"
#include "sim/transport/udp_transport.h"

namespace mvr::sim {
namespace {

// Either set of options can switch a refusal on and neither can switch it off again; m is a copy,
// so options_.model keeps its own values.
ModelOptions withFaults(ModelOptions m, const FaultOptions& f) {
    m.refuseWrites = m.refuseWrites || f.refuseWrites;
    m.failBlockWrites = m.failBlockWrites || f.failWrites;
    return m;
}

}  // namespace

// The parameter is moved from, so model_ and faults_ read options_ instead. That needs options_
// declared before them, as members are initialised in declaration order.
SimServer::SimServer(ServerOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      model_(withFaults(options_.model, options_.faults)),
      faults_(options_.faults) {
    clockTimer_.setInterval(100);
    connect(&clockTimer_, &QTimer::timeout, this, &SimServer::tick);
}

SimServer::~SimServer() = default;

bool SimServer::start(QString* error) {
    QString why;
    if (options_.tcp) {
        tcp_ = std::make_unique<TcpTransport>(*this);
        if (!tcp_->listen(options_.tcpAddress, options_.tcpPort, &why)) {
            if (error) *error = "tcp: " + why;
            tcp_.reset();
            return false;
        }
    }
    if (options_.udp) {
        udp_ = std::make_unique<UdpTransport>(*this);
        if (!udp_->bind(options_.udpAddress, options_.udpPort, &why)) {
            if (error) *error = "udp: " + why;
            // Transports opened earlier are closed again, so a failed start() leaves none running.
            udp_.reset();
            tcp_.reset();
            return false;
        }
    }
    if (options_.serial) {
        pty_ = std::make_unique<PtyTransport>(*this);
        if (!pty_->open(options_.serialLink, options_.paceBaud, options_.paceHalfDuplex, &why)) {
            if (error) *error = "serial: " + why;
            pty_.reset();
            udp_.reset();
            tcp_.reset();
            return false;
        }
    }
    elapsed_.start();
    lastMs_ = 0;
    clockTimer_.start();
    return true;
}

quint16 SimServer::tcpPort() const { return tcp_ ? tcp_->port() : 0; }
quint16 SimServer::udpPort() const { return udp_ ? udp_->port() : 0; }
QString SimServer::serialPath() const { return pty_ ? pty_->path() : QString(); }

void SimServer::tick() {
    const qint64 now = elapsed_.elapsed();
    // Measures the time really passed, so a late timer loses nothing, and keeps the fraction for
    // the next tick: 100 ms at timeScale 0.125 is 12.5, so 12 is advanced now and 13 next time.
    carryMs_ += double(now - lastMs_) * options_.timeScale;
    lastMs_ = now;
    const auto whole = static_cast<std::int64_t>(carryMs_);
    carryMs_ -= double(whole);
    std::lock_guard lock(modelMutex_);
    model_.advance(whole);
}

void SimServer::setTcpConnected(bool connected) {
    std::lock_guard lock(modelMutex_);
    model_.setTcpConnected(connected);
}

namespace {
bool IsFirmwareReport(const std::string& notice) {
    return notice.rfind("firmware: received", 0) == 0;
}
}  // namespace

template <class Handle>
std::optional<Bytes> SimServer::serve(Handle&& handle) {
    // A request that is not admitted returns before the model sees it, so it changes no state
    // there.
    if (!faults_.admit()) return std::nullopt;
    Bytes reply;
    std::vector<std::string> notices;
    Bytes image;
    {
        std::lock_guard lock(modelMutex_);
        reply = handle(model_);
        // Taken under the same lock as the reply, so a request on another thread cannot take these
        // notices or replace the image first.
        notices = model_.takeNotices();
        if (!options_.firmwareOut.isEmpty() &&
            std::any_of(notices.begin(), notices.end(), IsFirmwareReport))
            image = model_.firmware().bytes;
    }
    // Reported (and the image written) before the reply leaves: whoever reads
    // the report or the file once the answer came finds them there.
    if (!notices.empty()) passNotices(notices, image);
    return reply;
}

std::optional<Bytes> SimServer::serveFrame(std::span<const std::uint8_t> frame, Channel channel) {
    // Traced before admit() is asked, so requests past stopAfter still show up.
    if (options_.trace) {
        const char* name = channel == Channel::Tcp ? "tcp" : "serial";
        emit line(QString::fromStdString(TraceRequest(name, frame)));
    }
    return serve([&](ControllerModel& m) { return m.handleFrame(frame, channel); });
}

std::optional<Bytes> SimServer::serveDatagram(std::span<const std::uint8_t> datagram) {
    if (options_.trace) emit line(QString::fromStdString(TraceRequest("udp", datagram)));
    return serve([&](ControllerModel& m) { return m.handleDatagram(datagram); });
}

void SimServer::passNotices(const std::vector<std::string>& notices, const Bytes& image) {
    for (const std::string& n : notices) {
        if (!options_.firmwareOut.isEmpty() && IsFirmwareReport(n)) {
            // QSaveFile puts the new content in place only at commit(), so a failed or short write
            // leaves an older file as it was. The notice itself is still emitted, after the
            // failure line.
            QSaveFile out(options_.firmwareOut);
            if (!out.open(QIODevice::WriteOnly) ||
                out.write(reinterpret_cast<const char*>(image.data()), qint64(image.size())) !=
                    qint64(image.size()) ||
                !out.commit())
                emit line("firmware: cannot write " + options_.firmwareOut);
        }
        emit line(QString::fromStdString(n));
    }
}

}  // namespace mvr::sim
