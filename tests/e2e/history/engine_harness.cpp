#include "tests/e2e/history/engine_harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

namespace mvr::test {

EngineHarness::EngineHarness(session::EngineSettings settings) {
    timer7_.setTimerType(Qt::PreciseTimer);
    timer7_.setInterval(100);
    engine_ = std::make_unique<session::Engine>(*this, *this, settings);
    engine_->setTcpControl(&tcp_);
    timers_.bind(*engine_, this);
    connect(&timer7_, &QTimer::timeout, this, [this] {
        const QByteArray bytes = tcp_.takeReceived();
        if (bytes.isEmpty()) return;
        engine_->onBytesReceived({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size())});
    });
    // Collected at once instead of on Timer7 only, so a log of hundreds of records reads quickly.
    connect(&tcp_.socket(), &QIODevice::readyRead, this, [this] {
        const QByteArray bytes = tcp_.takeReceived();
        if (bytes.isEmpty()) return;
        engine_->onBytesReceived({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size())});
    });
    connect(&tcp_, &platform::TcpLink::connected, this, [this] { engine_->onTcpConnected(); });
    connect(&tcp_, &platform::TcpLink::connectFailed, this,
            [this](const QString&) { engine_->onTcpConnectFailed(); });
    connect(&tcp_, &platform::TcpLink::disconnected, this,
            [this] { engine_->onTcpDisconnected(); });
}

EngineHarness::~EngineHarness() {
    timers_.stopAll();
    timer7_.stop();
    tcp_.disconnectFromController();
}

void EngineHarness::connectTo(quint16 port) {
    tcp_.setHost(QStringLiteral("127.0.0.1"), port);
    engine_->setLinkMode(link::LinkMode::Tcp);
    engine_->connectTcp();
    timer7_.start();
}

bool EngineHarness::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void EngineHarness::writeFrame(std::span<const std::uint8_t> bytes) {
    tcp_.write(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size())));
}

void EngineHarness::showMessage(session::MessageKind kind, const std::string& text) {
    messages.emplace_back(kind, text);
}


}  // namespace mvr::test
