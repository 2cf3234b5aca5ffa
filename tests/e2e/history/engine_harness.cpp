#include "tests/e2e/history/engine_harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace mvr::test {

EngineHarness::EngineHarness(session::EngineSettings settings) {
    host_ = std::make_unique<platform::SessionHost>(
        *this, platform::SessionHost::Options{.engine = settings, .link = {}});
}

EngineHarness::~EngineHarness() { host_->shutDown(); }

void EngineHarness::connectTo(quint16 port) {
    host_->connectTcp(QStringLiteral("127.0.0.1"), port);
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

void EngineHarness::showMessage(session::MessageKind kind, const std::string& text) {
    messages.emplace_back(kind, text);
}

}  // namespace mvr::test
