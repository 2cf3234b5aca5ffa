#pragma once
// The UDP tool's engine: RequestState and the scheduler tick, the routing of
// received datagrams, the trace numbering, the status page, the alarm-log
// transfer and the firmware update.  It reaches the world through a datagram
// sink and a UI port only; the window owns the socket and the timers.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/app/stale_values.h"
#include "core/udp/firmware_update.h"
#include "core/udp/frames.h"
#include "core/udp/status.h"

namespace mvr::udp {

class DatagramSink {
public:
    virtual ~DatagramSink() = default;
    // One datagram to the controller's address and port.
    virtual void sendDatagram(const Bytes& datagram) = 0;
};

class UdpUiPort {
public:
    virtual ~UdpUiPort() = default;
    virtual void traceSent(const std::string& line) = 0;      // Memo2
    virtual void traceReceived(const std::string& line) = 0;  // memo1
    // False where nobody shows the traces (the command line): the lines are
    // then not built at all, only counted, so the numbering stays the same.
    virtual bool showsTraces() const { return true; }
    virtual void clearTraces() = 0;
    virtual void consoleLine(const std::string& line) = 0;
    virtual void showInformation(const std::string& text) = 0;
    virtual void statusDecoded(const StatusPage& page) = 0;
    // "No reply for N s" while stale; stale false clears it.
    virtual void staleChanged(bool stale, const std::string& text) = 0;
    virtual void setSchedulerInterval(int ms) = 0;  // Timer1
    virtual void setSchedulerEnabled(bool enabled) = 0;
    // The alarm-log viewer.
    virtual void logCountArrived(int total) = 0;
    virtual void logProgress(int percent, int total) = 0;
    virtual void logRecord(int row, const std::vector<std::string>& cells) = 0;
    virtual void logRecordsArriving() = 0;
    virtual void logComplete(const std::string& message) = 0;
    virtual void logEmpty(const std::string& message) = 0;
};

// RequestState values.
enum : int {
    kStateStatus = 0,
    kStateIpSettings = 5,
    kStateAclSettings = 6,
    kStateAlarmSettings = 7,
    kStateOperationSettings = 8,
    kStateLogCount = 14,
    kStateLogRecords = 15,
    kStateParked = 20,
};

inline constexpr int kSchedulerIntervalMs = 500;
inline constexpr int kLogIntervalMs = 100;
inline constexpr int kTraceResetLines = 1000;

extern const char* const kSettingSuccess;  // " Setting Sucess!!"
extern const char* const kNoLogData;       // "Log data가 없습니다."

enum class SettingsKind { Ip, Acl, Alarm, Operation };

struct UdpEngineConfig {
    int staleTimeoutMs = 5000;
};

class UdpEngine {
public:
    UdpEngine(DatagramSink& sink, UdpUiPort& ui, UdpEngineConfig config = {});
    ~UdpEngine();
    UdpEngine(const UdpEngine&) = delete;
    UdpEngine& operator=(const UdpEngine&) = delete;

    // --- link ----------------------------------------------------------------
    // The socket is bound: polling starts.
    void connected();
    // The socket is closed (or its binding failed): ResetLink, scheduler off.
    void disconnected();
    void ResetLink();
    bool isConnected() const { return connected_; }

    // --- timers and datagrams ----------------------------------------------
    void tick();  // Timer1
    void onDatagram(std::span<const std::uint8_t> datagram);
    // Time since the last call, for the stale-value rule.
    void elapse(int ms);

    // --- dialogs -------------------------------------------------------------
    // A settings dialog or the update window opens: polling parks.
    void dialogOpened();
    // It closes: polling resumes; a frame asked for just before still goes out first.
    void dialogClosed();
    // OK with something to send: the next tick sends it.
    void submitSettings(SettingsKind kind, Bytes payload);
    const Bytes& pendingPayload(SettingsKind kind) const {
        return PendingPayload[static_cast<int>(kind)];
    }
    // The status reply the dialogs fill from (nullopt before the first).
    const std::optional<StatusPage>& lastStatus() const { return lastStatus_; }

    // --- alarm log -----------------------------------------------------------
    void startAlarmLog();
    void stopAlarmLog();
    void viewerClosed();
    void watchdogTick();  // the viewer's 100 ms timer
    bool logActive() const { return udpLogActive_; }
    int logTotal() const { return udpLogTotal_; }
    int logRow() const { return udpLogRow_; }

    // --- firmware update -----------------------------------------------------
    // The update window opens; the engine routes update replies to it until it closes.
    FirmwareUpdate& openUpdateWindow(FirmwarePort& port);
    void closeUpdateWindow();
    FirmwareUpdate* firmwareUpdate() { return firmware_.get(); }

    int requestState() const { return requestState_; }
    void setRequestState(int state) { requestState_ = state; }
    const RequestSeq& requestSeq() const { return seq_; }
    int sentLines() const { return sentLines_; }
    int receivedLines() const { return receivedLines_; }

private:
    void sendStatusRequest();
    void sendSettingsFrame(SettingsKind kind);
    void SendUdpLogRequest(std::uint8_t kind, std::uint16_t value);
    void SendDatagram(const Bytes& frame) { sink_.sendDatagram(frame); }
    // Numbered lines count the transmit trace; firmware frames go unnumbered.
    void TraceSent(const Bytes& frame, bool numbered);
    void resetTracesIfFull();
    void onLogReply(std::span<const std::uint8_t> datagram);
    void OnLogRecord(std::span<const std::uint8_t> datagram);
    void resumePolling();

    DatagramSink& sink_;
    UdpUiPort& ui_;
    UdpEngineConfig config_;

    bool connected_ = false;
    int requestState_ = kStateStatus;
    RequestSeq seq_;
    int sentLines_ = 0;
    int receivedLines_ = 0;
    bool countTickSend_ = false;

    Bytes PendingPayload[4];  // by SettingsKind
    // A dialog closed while its frame waited for the tick: resume after sending.
    bool resumeAfterSend_ = false;

    std::optional<StatusPage> lastStatus_;
    app::StaleWatch staleWatch_;

    bool udpLogActive_ = false;
    int udpLogTotal_ = 0;
    int udpLogRow_ = 1;

    std::unique_ptr<FirmwareUpdate> firmware_;
};

}  // namespace mvr::udp
