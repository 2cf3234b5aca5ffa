#include "tests/gui/instruments/instr_rig.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace mvr::test {

InstrRig::InstrRig() {
    timer7_.setTimerType(Qt::PreciseTimer);
    timer7_.setInterval(100);
    engine_ = std::make_unique<session::Engine>(*this, *this);
    engine_->setTcpControl(&tcp_);
    timers_.bind(*engine_, this);
    connect(&timer7_, &QTimer::timeout, this, [this] { feed(tcp_.takeReceived()); });
    connect(&serial_, &platform::SerialLink::bytesReceived, this, &InstrRig::feed);
    connect(&tcp_, &platform::TcpLink::connected, this, [this] {
        tap_.linkUp();
        engine_->onTcpConnected();
    });
    connect(&tcp_, &platform::TcpLink::connectFailed, this,
            [this](const QString&) { engine_->onTcpConnectFailed(); });
    connect(&tcp_, &platform::TcpLink::disconnected, this,
            [this] { engine_->onTcpDisconnected(); });
}

InstrRig::~InstrRig() {
    timers_.stopAll();
    timer7_.stop();
    tcp_.disconnectFromController();
    serial_.close();
}

void InstrRig::feed(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    const std::span<const std::uint8_t> s{reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                          static_cast<std::size_t>(bytes.size())};
    received.insert(received.end(), s.begin(), s.end());
    // The tap sees the read before the engine acts on it, as in the main window.
    tap_.received(s);
    engine_->onBytesReceived(s);
}

void InstrRig::connectTcp(quint16 port) {
    tcp_.setHost(QStringLiteral("127.0.0.1"), port);
    engine_->setLinkMode(link::LinkMode::Tcp);
    tap_.setLinkMode(link::LinkMode::Tcp);
    tap_.sessionStarted();
    engine_->connectTcp();
    timer7_.start();
}

bool InstrRig::connectSerial(const QString& device, QString* error) {
    serial_.setDevice(device);
    if (!serial_.open()) {
        if (error) *error = serial_.errorText();
        return false;
    }
    serial_.setReceiveEnabled(true);
    engine_->setLinkMode(link::LinkMode::Serial);
    tap_.setLinkMode(link::LinkMode::Serial);
    tap_.sessionStarted();
    tap_.linkUp();
    engine_->connectSerial();
    return true;
}

bool InstrRig::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void InstrRig::writeFrame(std::span<const std::uint8_t> bytes) {
    tap_.sent(bytes);
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    if (engine_->linkMode() == link::LinkMode::Tcp)
        tcp_.write(data);
    else
        serial_.write(data);
}

void InstrRig::showMessage(session::MessageKind, const std::string& text) {
    messages.push_back(text);
}

void InstrRig::statusBlockDecoded() {
    ++statusBlocks;
    if (onStatusBlock) onStatusBlock();
}

}  // namespace mvr::test
