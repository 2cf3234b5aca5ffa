/*
 * Owns a session host over TCP with itself as the view, pumps the event loop for a test's
 * condition and keeps the messages shown. The destructor shuts the host down while the harness is
 * still a complete view.
 */
#include "tests/e2e/history/engine_harness.h"
#include "tests/support_qt/pump.h"

#include <QCoreApplication>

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
    return mvr::test::pumpUntil(done, timeoutMs);
}

void EngineHarness::showMessage(session::MessageKind kind, const std::string& text) {
    messages.emplace_back(kind, text);
}

}  // namespace mvr::test
