#include "tests/e2e/faults/fault_rig.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

namespace mvr::test {

namespace {
constexpr int kProbeEveryMs = 10;
}

FaultRig::FaultRig(session::EngineSettings settings) {
    for (QTimer* t : {&timer7_, &probe_}) t->setTimerType(Qt::PreciseTimer);
    timer7_.setInterval(100);
    probe_.setInterval(kProbeEveryMs);
    engine_ = std::make_unique<session::Engine>(*this, *this, settings);
    engine_->setTcpControl(&tcp_);
    engine_->setLogListener(this);
    engine_->setDialogListener(this);
    engine_->setUserLevel(2);

    timers_.bind(*engine_, this);
    // The main window collects TCP bytes on Timer7 only.
    connect(&timer7_, &QTimer::timeout, this, [this] { deliver(tcp_.takeReceived()); });
    connect(&serial_, &platform::SerialLink::bytesReceived, this, &FaultRig::deliver);
    connect(&serial_, &platform::SerialLink::portLost, this,
            [this](const QString&) { ++portLosses; });
    connect(&tcp_, &platform::TcpLink::connected, this, [this] { engine_->onTcpConnected(); });
    connect(&tcp_, &platform::TcpLink::connectFailed, this,
            [this](const QString&) { engine_->onTcpConnectFailed(); });
    connect(&tcp_, &platform::TcpLink::disconnected, this,
            [this] { engine_->onTcpDisconnected(); });
    connect(&probe_, &QTimer::timeout, this, &FaultRig::postProbe);
}

FaultRig::~FaultRig() {
    timers_.stopAll();
    for (QTimer* t : {&timer7_, &probe_}) t->stop();
    engine_->setLogListener(nullptr);
    engine_->setDialogListener(nullptr);
    tcp_.disconnectFromController();
    serial_.close();
}

bool FaultRig::connectSerial(const QString& device, QString* error) {
    serial_.setDevice(device);
    if (!serial_.open()) {
        if (error) *error = serial_.errorText();
        return false;
    }
    serial_.setReceiveEnabled(true);
    engine_->setLinkMode(link::LinkMode::Serial);
    engine_->connectSerial();
    return true;
}

void FaultRig::connectTcp(quint16 port) {
    tcp_.setHost(QStringLiteral("127.0.0.1"), port);
    engine_->setLinkMode(link::LinkMode::Tcp);
    engine_->connectTcp();
    timer7_.start();
}

bool FaultRig::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void FaultRig::startFreezeProbe() {
    worstDelayMs_ = 0;
    probe_.start();
}

void FaultRig::postProbe() {
    QElapsedTimer posted;
    posted.start();
    QMetaObject::invokeMethod(
        this, [this, posted] { worstDelayMs_ = std::max(worstDelayMs_, posted.elapsed()); },
        Qt::QueuedConnection);
}

void FaultRig::deliver(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    engine_->onBytesReceived({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                              static_cast<std::size_t>(bytes.size())});
}

void FaultRig::writeFrame(std::span<const std::uint8_t> bytes) {
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    if (engine_->linkMode() == link::LinkMode::Tcp) {
        tcp_.write(data);
    } else {
        serial_.write(data);
    }
}

void FaultRig::showMessage(session::MessageKind kind, const std::string& text) {
    messages.emplace_back(kind, text);
}

void FaultRig::statusBlockDecoded() {
    StatusImage image(0x80, 0);
    for (int r = 0x01; r <= 0x7F; ++r) image[r] = engine_->snapshot().reg(r);
    statusImages.push_back(std::move(image));
}

void FaultRig::onLogRow(int row, const std::vector<std::string>& cells) {
    rowNumbers.push_back(row);
    rows.push_back(cells);
}


}  // namespace mvr::test
