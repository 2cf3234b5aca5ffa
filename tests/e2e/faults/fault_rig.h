#pragma once
// The main tool's engine on a real serial pseudo-terminal or TCP socket with
// the main window's QTimers (Timer1, Timer6, the viewer watchdog, Timer7 for
// TCP), recording everything it shows, plus a probe that measures how late
// the event loop answers a queued call.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support_qt/engine_timers.h"
#include "core/device/device_snapshot.h"
#include "core/link/frame_sink.h"
#include "core/session/engine.h"
#include "core/session/listeners.h"
#include "core/session/ui_port.h"
#include "platform/serial_link.h"
#include "platform/tcp_link.h"

namespace mvr::test {

// Registers 0x0001-0x007F as one status-block decode left them.
using StatusImage = std::vector<std::uint16_t>;

class FaultRig final : public QObject,
                       public link::FrameSink,
                       public session::UiPort,
                       public session::LogListener,
                       public session::DialogListener {
public:
    explicit FaultRig(session::EngineSettings settings = {});
    ~FaultRig() override;
    FaultRig(const FaultRig&) = delete;
    FaultRig& operator=(const FaultRig&) = delete;

    session::Engine& engine() { return *engine_; }
    platform::TcpLink& tcp() { return tcp_; }
    platform::SerialLink& serial() { return serial_; }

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

    // link::FrameSink
    void writeFrame(std::span<const std::uint8_t> bytes) override;
    // session::UiPort
    void showMessage(session::MessageKind kind, const std::string& text) override;
    void statusBlockDecoded() override;
    void networkBlockDecoded() override {}
    void setTimerInterval(session::TimerId timer, int ms) override {
        timers_.setInterval(timer, ms);
    }
    void setTimerEnabled(session::TimerId timer, bool enabled) override {
        timers_.setEnabled(timer, enabled);
    }
    void setStale(bool stale) override { staleChanges.push_back(stale); }
    // session::LogListener
    void onLogCount(int total) override { logTotal = total; }
    void onLogRow(int row, const std::vector<std::string>& cells) override;
    void onLogComplete(int) override { ++logCompletions; }
    // session::DialogListener
    void onWriteResult(bool ok) override { writeResults.push_back(ok); }

private:
    void deliver(const QByteArray& bytes);
    void postProbe();

    platform::TcpLink tcp_;
    platform::SerialLink serial_;
    EngineTimers timers_;
    QTimer timer7_, probe_;
    QElapsedTimer probeClock_;
    qint64 worstDelayMs_ = 0;
    std::unique_ptr<session::Engine> engine_;
};

}  // namespace mvr::test
