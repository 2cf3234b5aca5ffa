/*
 * Runs one session engine on Qt. Timer ticks, received bytes and TCP events go into the engine;
 * its frames, timer requests and display calls come back through this object. Both connect calls
 * ready the link first, then set the link mode, then start the engine, because writeFrame() picks
 * the link from the engine's mode. Once shutDown() has run, a request to enable a timer only stops
 * it.
 */
#include "platform/session_host.h"

#include <QTimer>

namespace mvr::platform {

namespace {
// Timer1's interval before the first connect sets its own.
constexpr int kTimer1StartMs = 300;
constexpr int kTimer6Ms = 1000;
constexpr int kWatchdogMs = 100;

// The timer comes back stopped and belongs to `parent`; setTimerEnabled() starts it.
QTimer* makeTimer(QObject* parent, const char* name, int ms, Qt::TimerType type) {
    auto* t = new QTimer(parent);
    t->setObjectName(name);
    t->setInterval(ms);
    t->setTimerType(type);
    return t;
}
}  // namespace

SessionHost::SessionHost(SessionView& view, Options options, QObject* parent)
    : QObject(parent),
      view_(view),
      links_(new LinkHost(options.link, this)),
      timer1_(makeTimer(this, "Timer1", kTimer1StartMs, Qt::PreciseTimer)),
      timer6_(makeTimer(this, "Timer6", kTimer6Ms, Qt::CoarseTimer)),
      watchdog_(makeTimer(this, "WatchdogTimer", kWatchdogMs, Qt::PreciseTimer)) {
    // Made after the timers, because the engine's timer requests reach them through this object.
    engine_ = std::make_unique<session::Engine>(*this, *this, options.engine);
    engine_->setTcpControl(&links_->tcp());
    links_->setReceiver(
        [this](std::span<const std::uint8_t> bytes) { engine_->onBytesReceived(bytes); });
    // guarded() looks up guard_ at each tick, so a guard set after construction covers these
    // connections too.
    connect(timer1_, &QTimer::timeout, this,
            [this] { guarded([this] { engine_->onTimer1Tick(); }); });
    connect(timer6_, &QTimer::timeout, this,
            [this] { guarded([this] { engine_->onTimer6Tick(); }); });
    connect(watchdog_, &QTimer::timeout, this,
            [this] { guarded([this] { engine_->onWatchdogTick(); }); });
    TcpLink& tcp = links_->tcp();
    connect(&tcp, &TcpLink::connected, this, [this] { engine_->onTcpConnected(); });
    connect(&tcp, &TcpLink::connectFailed, this,
            [this](const QString&) { engine_->onTcpConnectFailed(); });
    connect(&tcp, &TcpLink::disconnected, this, [this] { engine_->onTcpDisconnected(); });
}

SessionHost::~SessionHost() {
    shutDown();
    // The engine is a member and goes before links_, a child that ~QObject deletes later, so it is
    // cut off from the TCP link while both still exist.
    engine_->setTcpControl(nullptr);
}

QTimer& SessionHost::timer(session::TimerId id) const {
    switch (id) {
        case session::TimerId::Timer1:
            return *timer1_;
        case session::TimerId::Timer6:
            return *timer6_;
        case session::TimerId::Watchdog:
            return *watchdog_;
    }
    return *timer1_;
}

void SessionHost::setGuard(LinkHost::Guard guard) {
    // Copied first, since the move below leaves `guard` without its target.
    guard_ = guard;
    links_->setGuard(std::move(guard));
}

bool SessionHost::connectSerial(const QString& device, QString* error) {
    // When the port does not open, the engine is not touched and keeps its link mode.
    if (!links_->openSerial(device, error)) return false;
    engine_->setLinkMode(link::LinkMode::Serial);
    engine_->connectSerial();
    return true;
}

void SessionHost::connectTcp(const QString& host, quint16 port) {
    links_->serial().close();
    // With this flag clear, a byte that still arrives on the serial port closes it instead of
    // reaching the engine.
    links_->serial().setReceiveEnabled(false);
    links_->tcp().setHost(host, port);
    links_->tcpStarted();
    engine_->setLinkMode(link::LinkMode::Tcp);
    // The engine starts the connect and keeps reconnecting on its sends.
    engine_->connectTcp();
}

void SessionHost::closeLink() {
    links_->close();
    engine_->disconnect();
}

void SessionHost::shutDown() {
    // Set before the timers stop, so that a later setTimerEnabled(id, true) cannot bring one back.
    shutDown_ = true;
    for (QTimer* t : {timer1_, timer6_, watchdog_}) t->stop();
    links_->shutDown();
}

void SessionHost::showMessage(session::MessageKind kind, const std::string& text) {
    view_.showMessage(kind, text);
}

void SessionHost::setTimerInterval(session::TimerId id, int ms) {
    QTimer& t = timer(id);
    // Setting even the same interval would restart a running QTimer and lose its phase.
    if (t.interval() == ms) return;
    const bool restarts = t.isActive();  // a running QTimer restarts on a new interval
    t.setInterval(ms);
    if (restarts && id == session::TimerId::Timer1) emit timer1Restarted();
}

void SessionHost::setTimerEnabled(session::TimerId id, bool enabled) {
    QTimer& t = timer(id);
    // Enabling a running timer keeps its phase, as the window's timers always did.
    if (enabled && !shutDown_) {
        if (t.isActive()) return;
        t.start();
        if (id == session::TimerId::Timer1) emit timer1Restarted();
    } else {
        t.stop();
    }
}

void SessionHost::writeFrame(std::span<const std::uint8_t> bytes) {
    links_->write(engine_->linkMode(), bytes);
}

void SessionHost::guarded(const std::function<void()>& handler) {
    if (guard_) {
        guard_(handler);
    } else {
        handler();
    }
}

}  // namespace mvr::platform

// Compiled here, not in one unit with every other class's: a program links only
// the links it uses.
#include "moc_session_host.cpp"
