#pragma once
// The main tool's engine over TCP in the product's session host (the main
// window's timers and receive path: Timer7 collects the bytes), without the
// main window: enough to read logs into the viewers.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/session/engine.h"
#include "core/session/ui_port.h"
#include "platform/session_host.h"

namespace mvr::test {

class EngineHarness final : public QObject, public platform::SessionView {
public:
    explicit EngineHarness(session::EngineSettings settings = {});
    ~EngineHarness() override;

    session::Engine& engine() { return host_->engine(); }
    void connectTo(quint16 port);

    // Runs the event loop until `done` holds or timeoutMs passed; true if it held.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs);

    int statusBlocks = 0;
    std::vector<std::pair<session::MessageKind, std::string>> messages;

    // session::UiPort
    void showMessage(session::MessageKind kind, const std::string& text) override;
    void statusBlockDecoded() override { ++statusBlocks; }
    void networkBlockDecoded() override {}

private:
    std::unique_ptr<platform::SessionHost> host_;
};

}  // namespace mvr::test
