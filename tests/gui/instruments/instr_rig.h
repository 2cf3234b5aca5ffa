#pragma once
// The main tool's engine on a real link (TCP or the simulator's serial
// pseudo-terminal) with real QTimers, as the main window runs it, and the
// instruments tapped in where the main window taps them.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/link/frame_sink.h"
#include "core/session/engine.h"
#include "core/session/ui_port.h"
#include "gui/instruments/traffic_tap.h"
#include "platform/serial_link.h"
#include "platform/tcp_link.h"
#include "tests/support_qt/engine_timers.h"

namespace mvr::test {

class InstrRig final : public QObject, public link::FrameSink, public session::UiPort {
public:
    InstrRig();
    ~InstrRig() override;

    session::Engine& engine() { return *engine_; }
    gui::TrafficTap& tap() { return tap_; }
    void connectTcp(quint16 port);
    bool connectSerial(const QString& device, QString* error);

    static bool waitUntil(const std::function<bool()>& done, int timeoutMs);
    bool pollingStarted() const { return statusBlocks > 0; }

    int statusBlocks = 0;
    std::vector<std::string> messages;
    std::vector<std::uint8_t> received;  // every byte the link delivered, in order
    std::function<void()> onStatusBlock;

    void writeFrame(std::span<const std::uint8_t> bytes) override;
    void showMessage(session::MessageKind kind, const std::string& text) override;
    void statusBlockDecoded() override;
    void networkBlockDecoded() override {}
    void setTimerInterval(session::TimerId timer, int ms) override {
        timers_.setInterval(timer, ms);
    }
    void setTimerEnabled(session::TimerId timer, bool enabled) override {
        timers_.setEnabled(timer, enabled);
    }

private:
    void feed(const QByteArray& bytes);

    gui::TrafficTap tap_{gui::TrafficTap::Tool::Main};
    platform::TcpLink tcp_;
    platform::SerialLink serial_;
    EngineTimers timers_;
    QTimer timer7_;
    std::unique_ptr<session::Engine> engine_;
};

}  // namespace mvr::test
