#pragma once
// The main tool's engine over TCP with real QTimers, as the main window runs
// it, without the main window: enough to read logs into the viewers.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support_qt/engine_timers.h"
#include "core/link/frame_sink.h"
#include "core/session/engine.h"
#include "core/session/ui_port.h"
#include "platform/tcp_link.h"

namespace mvr::test {

class EngineHarness final : public QObject, public link::FrameSink, public session::UiPort {
public:
    explicit EngineHarness(session::EngineSettings settings = {});
    ~EngineHarness() override;

    session::Engine& engine() { return *engine_; }
    void connectTo(quint16 port);

    // Runs the event loop until `done` holds or timeoutMs passed; true if it held.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs);

    int statusBlocks = 0;
    std::vector<std::pair<session::MessageKind, std::string>> messages;

    // link::FrameSink
    void writeFrame(std::span<const std::uint8_t> bytes) override;
    // session::UiPort
    void showMessage(session::MessageKind kind, const std::string& text) override;
    void statusBlockDecoded() override { ++statusBlocks; }
    void networkBlockDecoded() override {}
    void setTimerInterval(session::TimerId timer, int ms) override {
        timers_.setInterval(timer, ms);
    }
    void setTimerEnabled(session::TimerId timer, bool enabled) override {
        timers_.setEnabled(timer, enabled);
    }

private:

    platform::TcpLink tcp_;
    EngineTimers timers_;
    QTimer timer7_;
    std::unique_ptr<session::Engine> engine_;
};

}  // namespace mvr::test
