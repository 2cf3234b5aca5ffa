/*
 * Runs a session engine inside a session host that has the rig as its view; the rig is also the
 * engine's log and dialog listener, so callbacks end up in public vectors and counters for a test
 * to read. The destructor stops the probe and shuts the host down first, then detaches the
 * listeners while the engine still exists. The freeze probe posts its calls to the same event loop
 * that it measures, so it gathers results only while a test pumps that loop.
 */
#include "tests/e2e/faults/fault_rig.h"
#include "tests/support_qt/pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <algorithm>

namespace mvr::test {

namespace {
constexpr int kProbeEveryMs = 10;
}

FaultRig::FaultRig(session::EngineSettings settings) {
    probe_.setTimerType(Qt::PreciseTimer);
    probe_.setInterval(kProbeEveryMs);
    host_ = std::make_unique<platform::SessionHost>(
        *this, platform::SessionHost::Options{.engine = settings, .link = {}});
    engine().setLogListener(this);
    engine().setDialogListener(this);
    engine().setUserLevel(2);
    connect(&serial(), &platform::SerialLink::portLost, this,
            [this](const QString&) { ++portLosses; });
    connect(&probe_, &QTimer::timeout, this, &FaultRig::postProbe);
}

FaultRig::~FaultRig() {
    probe_.stop();
    host_->shutDown();
    engine().setLogListener(nullptr);
    engine().setDialogListener(nullptr);
}

bool FaultRig::connectSerial(const QString& device, QString* error) {
    return host_->connectSerial(device, error);
}

void FaultRig::connectTcp(quint16 port) { host_->connectTcp(QStringLiteral("127.0.0.1"), port); }

bool FaultRig::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    return mvr::test::pumpUntil(done, timeoutMs);
}

void FaultRig::startFreezeProbe() {
    worstDelayMs_ = 0;
    probe_.start();
}

// The stopwatch is captured by value, so each queued call measures from its own posting: if the
// loop is held up for 200 ms in between, worstDelayMs_ becomes at least 200.
void FaultRig::postProbe() {
    QElapsedTimer posted;
    posted.start();
    QMetaObject::invokeMethod(
        this, [this, posted] { worstDelayMs_ = std::max(worstDelayMs_, posted.elapsed()); },
        Qt::QueuedConnection);
}

void FaultRig::showMessage(session::MessageKind kind, const std::string& text) {
    messages.emplace_back(kind, text);
}

void FaultRig::statusBlockDecoded() {
    // 0x80 entries, so that a register's number is its index; entry 0 is not read from the
    // snapshot and stays 0.
    StatusImage image(0x80, 0);
    for (int r = 0x01; r <= 0x7F; ++r) image[r] = engine().snapshot().reg(r);
    statusImages.push_back(std::move(image));
}

void FaultRig::onLogRow(int row, const std::vector<std::string>& cells) {
    rowNumbers.push_back(row);
    rows.push_back(cells);
}

}  // namespace mvr::test
