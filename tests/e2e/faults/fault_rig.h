#pragma once
// The main tool's engine in the product's session host on a real serial
// pseudo-terminal or TCP socket (the main window's timers, Timer7 collecting
// TCP, the same receive path), recording everything it shows, plus a probe
// that measures how late the event loop answers a queued call.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/device/device_snapshot.h"
#include "core/session/engine.h"
#include "core/session/listeners.h"
#include "core/session/ui_port.h"
#include "platform/serial_link.h"
#include "platform/session_host.h"
#include "platform/tcp_link.h"

namespace mvr::test {

// Registers 0x0001-0x007F as one status-block decode left them.
using StatusImage = std::vector<std::uint16_t>;

class FaultRig final : public QObject,
                       public platform::SessionView,
                       public session::LogListener,
                       public session::DialogListener {
public:
    explicit FaultRig(session::EngineSettings settings = {});
    ~FaultRig() override;
    FaultRig(const FaultRig&) = delete;
    FaultRig& operator=(const FaultRig&) = delete;

    session::Engine& engine() { return host_->engine(); }
    platform::SessionHost& host() { return *host_; }
    platform::TcpLink& tcp() { return host_->tcp(); }
    platform::SerialLink& serial() { return host_->serial(); }

    // As TfrmComPort does it: the engine starts its start-up sequence.
    bool connectSerial(const QString& device, QString* error);
    void connectTcp(quint16 port);

    // Runs the event loop until `done` holds or timeoutMs passed.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs);

    // A queued call posted every few ms; the worst delay before it ran.
    void startFreezeProbe();
    qint64 worstQueuedDelayMs() const { return worstDelayMs_; }

    // What the engine showed.
    std::vector<StatusImage> statusImages;
    std::vector<std::pair<session::MessageKind, std::string>> messages;
    std::vector<bool> staleChanges;
    std::vector<std::vector<std::string>> rows;  // log rows in arrival order
    std::vector<int> rowNumbers;
    std::vector<bool> writeResults;
    int logCompletions = 0;
    int logTotal = -1;
    int portLosses = 0;

    // session::UiPort
    void showMessage(session::MessageKind kind, const std::string& text) override;
    void statusBlockDecoded() override;
    void networkBlockDecoded() override {}
    void setStale(bool stale) override { staleChanges.push_back(stale); }
    // session::LogListener
    void onLogCount(int total) override { logTotal = total; }
    void onLogRow(int row, const std::vector<std::string>& cells) override;
    void onLogComplete(int) override { ++logCompletions; }
    // session::DialogListener
    void onWriteResult(bool ok) override { writeResults.push_back(ok); }

private:
    void postProbe();

    QTimer probe_;
    qint64 worstDelayMs_ = 0;
    std::unique_ptr<platform::SessionHost> host_;
};

}  // namespace mvr::test
