#pragma once
// The main tool's engine: link state, poll scheduler, write queue, device
// snapshot and log transfer, driven one call per event and answering through
// a FrameSink (bytes for the wire) and a UiPort (the main window).
//
// How a window uses it:
//  - The main window owns the Engine, implements UiPort, and calls
//    onTimer1Tick / onTimer6Tick / onWatchdogTick from the QTimers the port was
//    told to run, onBytesReceived from the serial receive event or Timer7, and
//    the connect / disconnect entries from TfrmComPort and TOutMessage.
//  - A menu handler that opens a settings dialog calls openDialog() (PollState
//    20, or 23 for the log initialisation; only where the menu table pauses),
//    the dialog reads snapshot(), and its close calls closeDialog() with the
//    variant its close rules give.
//  - A writing dialog registers a DialogListener while open, then calls
//    startBatch() (register pairs, from a core/forms function) or
//    sendBlockWrite() (a whole private frame).  " Setting Sucess!!" /
//    " Setting Fail!!" are shown through UiPort; the listener hears the result.
//  - The rectifier window calls openRectifierWindow() / closeRectifierWindow()
//    and registers a RectifierListener; the history viewers call
//    startLogTransfer(), stopLogTransfer() (abandon a stalled transfer) and
//    closeLogViewer(), and register a LogListener for counts, rows and the end.
//  - Nothing blocks.  The engine has no clock: time-outs are counted in Timer1
//    ticks, each worth the interval the engine last gave Timer1.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/device/log_kind.h"
#include "core/link/frame_sink.h"
#include "core/link/frames.h"
#include "core/link/poll_scheduler.h"
#include "core/link/write_queue.h"
#include "core/session/listeners.h"
#include "core/session/ui_port.h"

namespace mvr::device {
struct DeviceSnapshot;
struct LogTransfer;
}  // namespace mvr::device

namespace mvr::link {
struct RxCounters;
}

namespace mvr::session {

struct EngineSettings {
    int writeTimeoutMs = 3000;  // a write or block write not acknowledged in time fails its batch
    int staleTimeoutMs = 5000;  // no accepted reply for this long while polling: values are stale
    // Log records one request at a time, sent as soon as the previous one is
    // answered (resent after fastLogTimeoutMs), instead of at the poll rate.
    bool fastLogTransfer = false;
    int fastLogTimeoutMs = 1000;
};

// How a dialog's close returns to polling; the dialogs' close rules differ.
struct ResumeOptions {
    bool onlyIfPaused = false;   // do nothing unless PollState is still 20 (or 23)
    bool resetPollIndex = true;  // PollIndex 0: the status block is asked next
    bool enableTimer = true;     // enable Timer1 again
};

class Engine {
public:
    Engine(link::FrameSink& sink, UiPort& ui, EngineSettings settings = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- link ---------------------------------------------------------------
    // The TCP link, for reconnect-on-send; may be null until a TCP link exists.
    void setTcpControl(link::TcpLinkControl* tcp);
    void setLinkMode(link::LinkMode mode);  // TfrmComPort sets 2 on open, 0/1 on a choice
    void connectSerial();                   // "접속 " with the serial port open
    void connectTcp();                      // "접속 " on TCP: starts the connect
    void onTcpConnected();
    void onTcpConnectFailed();
    void onTcpDisconnected();
    void pausePollTimer();   // TOutMessage opened
    void resumePollTimer();  // TOutMessage "나가기 "
    void disconnect();       // TOutMessage "예 ": the link is closed by its owner
    void onBytesReceived(std::span<const std::uint8_t> bytes);

    // --- timers -------------------------------------------------------------
    void onTimer1Tick();
    void onTimer6Tick();
    void onWatchdogTick();

    // --- main window state --------------------------------------------------
    void setUserLevel(int level);
    // A successful login raises SendPermit, so the first tick after "접속 " sends.
    void raiseSendPermit();
    // TForm1's "나가기 ": the status block is asked next.
    void resetPollIndex();
    void setAlarmTestRunning(bool running);  // TfrmAlarmTest OK / close

    // --- dialogs ------------------------------------------------------------
    void openDialog(std::uint8_t pollState = link::poll::kDialog);
    void closeDialog(ResumeOptions options = {});
    void setDialogListener(DialogListener* listener);
    // Register pairs in the dialog's order; the last one leaves first.  False
    // (nothing sent) for an empty batch or one that does not fit the queue.
    bool startBatch(std::vector<link::RegisterWrite> writes, bool capacityChanged = false);
    // A whole private frame without envelope (01 fn len data); kept as LastWriteFrame.
    void sendBlockWrite(link::Bytes frame);
    // "다시 읽기 " of the alarm settings: re-reads dry contacts 1-5 (DialogReadMode).
    void startDryContactReread();
    // Re-reads the system-information record; ends in PollState 20.
    void startSystemInfoReread();

    // --- rectifier window ---------------------------------------------------
    void openRectifierWindow();
    void closeRectifierWindow();
    void setRectifierListener(RectifierListener* listener);

    // --- history ------------------------------------------------------------
    void setLogListener(LogListener* listener);
    void startLogTransfer(device::LogKind kind);  // also "New Request"
    void stopLogTransfer();                       // abandon: rows received so far stay
    void closeLogViewer(bool closeButton);

    // --- read access --------------------------------------------------------
    const device::DeviceSnapshot& snapshot() const;
    const link::PollScheduler& scheduler() const;
    const device::LogTransfer& logTransfer() const;
    const link::WriteQueue& writeQueue() const;
    const link::LinkFraming& framing() const;
    const link::RxCounters& rxCounters() const;
    std::uint8_t pollState() const;
    link::LinkMode linkMode() const;
    int userLevel() const;
    bool alarmTestRunning() const;
    bool capacityChanged() const;
    bool writeOutstanding() const;  // a register write or block write awaits its answer
    const link::Bytes& lastWriteFrame() const;
    bool dialogPollActive() const;
    bool isStale() const;
    int timer1IntervalMs() const;
    bool timer1Enabled() const;
    const EngineSettings& settings() const;
    // Fast log transfer for the next transfer on; a running one keeps the way it started.
    void setFastLogTransfer(bool on);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mvr::session
