#pragma once
// The main tool's engine in the product's session host on a real link (TCP or
// the simulator's serial pseudo-terminal), with the instruments tapped in
// where the main window taps them.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/session/engine.h"
#include "core/session/ui_port.h"
#include "platform/link_tap.h"
#include "gui/instruments/traffic_tap.h"
#include "platform/session_host.h"

namespace mvr::test {

class InstrRig final : public QObject, public platform::SessionView {
public:
    InstrRig();
    ~InstrRig() override;

    session::Engine& engine() { return host_->engine(); }
    gui::TrafficTap& tap() { return tap_; }
    void connectTcp(quint16 port);
    bool connectSerial(const QString& device, QString* error);

    static bool waitUntil(const std::function<bool()>& done, int timeoutMs);
    bool pollingStarted() const { return statusBlocks > 0; }

    int statusBlocks = 0;
    std::vector<std::string> messages;
    std::vector<std::uint8_t> received;  // every byte the link delivered, in order
    std::function<void()> onStatusBlock;

    void showMessage(session::MessageKind kind, const std::string& text) override;
    void statusBlockDecoded() override;
    void networkBlockDecoded() override {}

private:
    gui::TrafficTap tap_{gui::TrafficTap::Tool::Main};
    // Where the main window taps the link, also keeping every byte read.
    struct Tap final : platform::LinkTap {
        explicit Tap(InstrRig& r) : rig(r) {}
        void sent(std::span<const std::uint8_t> bytes) override { rig.tap_.sent(bytes); }
        void received(std::span<const std::uint8_t> bytes) override {
            rig.received.insert(rig.received.end(), bytes.begin(), bytes.end());
            rig.tap_.received(bytes);
        }
        void linkUp() override { rig.tap_.linkUp(); }
        InstrRig& rig;
    };
    Tap linkTap_{*this};
    std::unique_ptr<platform::SessionHost> host_;
};

}  // namespace mvr::test
