#include "tests/e2e/history/engine_harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

namespace mvr::test {

EngineHarness::EngineHarness(session::EngineSettings settings) {
    for (QTimer* t : {&timer1_, &timer6_, &watchdog_, &timer7_}) t->setTimerType(Qt::PreciseTimer);
    timer7_.setInterval(100);
    engine_ = std::make_unique<session::Engine>(*this, *this, settings);
    engine_->setTcpControl(&tcp_);
    connect(&timer1_, &QTimer::timeout, this, [this] { engine_->onTimer1Tick(); });
    connect(&timer6_, &QTimer::timeout, this, [this] { engine_->onTimer6Tick(); });
    connect(&watchdog_, &QTimer::timeout, this, [this] { engine_->onWatchdogTick(); });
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
    for (QTimer* t : {&timer1_, &timer6_, &watchdog_, &timer7_}) t->stop();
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

QTimer* EngineHarness::timer(session::TimerId id) {
    switch (id) {
        case session::TimerId::Timer1:
            return &timer1_;
        case session::TimerId::Timer6:
            return &timer6_;
        case session::TimerId::Watchdog:
            return &watchdog_;
    }
    return &timer1_;
}

void EngineHarness::setTimerInterval(session::TimerId id, int ms) { timer(id)->setInterval(ms); }

void EngineHarness::setTimerEnabled(session::TimerId id, bool enabled) {
    // Enabling a running timer keeps its phase, as the window's timers do.
    if (enabled) {
        if (!timer(id)->isActive()) timer(id)->start();
    } else {
        timer(id)->stop();
    }
}

}  // namespace mvr::test
