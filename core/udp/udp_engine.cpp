/*
 * Runs the UDP conversation as a state machine. requestState_ decides what the next scheduler tick
 * sends; dialogs and the log viewer mostly just change that state, so their frames leave with a
 * later tick. onDatagram routes replies by command code, and log replies in turn move the state
 * on. udpLogActive_, udpLogRow_ and udpLogTotal_ describe the one log transfer that can run at a
 * time. Firmware frames bypass the tick and go straight out through a callback.
 */
#include "core/udp/udp_engine.h"

#include <array>

#include "core/device/formatters.h"
#include "core/udp/alarm_log.h"

namespace mvr::udp {

const char* const kSettingSuccess = " Setting Sucess!!";
const char* const kNoLogData = "Log data가 없습니다.";

namespace {

int kindIndex(SettingsKind kind) { return static_cast<int>(kind); }

struct SettingsRoute {
    int state;
    CommandCode code;
};
// Indexed by kindIndex, so the entries must stand in the order of the SettingsKind values.
const SettingsRoute kSettingsRoutes[] = {
    {kStateIpSettings, CommandCode::IpSettings},
    {kStateAclSettings, CommandCode::AclSettings},
    {kStateAlarmSettings, CommandCode::AlarmSettings},
    {kStateOperationSettings, CommandCode::OperationSettings},
};

}  // namespace

UdpEngine::UdpEngine(DatagramSink& sink, UdpUiPort& ui, UdpEngineConfig config)
    : sink_(sink), ui_(ui), config_(config), staleWatch_(config.staleTimeoutMs) {
    // Calls ui_.clearTraces(), so the UI port must already be usable when the engine is
    // constructed.
    ResetLink();
}

UdpEngine::~UdpEngine() = default;

void UdpEngine::ResetLink() {
    requestState_ = kStateStatus;
    sentLines_ = 0;
    receivedLines_ = 0;
    // Log replies that arrive late are ignored from here on. Row and total may keep old values,
    // since startAlarmLog sets both again.
    udpLogActive_ = false;
    resumeAfterSend_ = false;
    ui_.clearTraces();
}

void UdpEngine::connected() {
    connected_ = true;
    // Silence from before the connection must not count towards the stale timeout.
    staleWatch_.restart();
    ui_.setSchedulerInterval(kSchedulerIntervalMs);
    ui_.setSchedulerEnabled(true);
}

void UdpEngine::disconnected() {
    connected_ = false;
    ResetLink();
    ui_.setSchedulerEnabled(false);
    ui_.setSchedulerInterval(kSchedulerIntervalMs);
}

namespace {
// The tick's console line for each state, built once: the line goes out on
// every tick, but its text only changes with the state.
const std::string& TickLine(int state) {
    static const std::array<std::string, 256> lines = [] {
        std::array<std::string, 256> all;
        for (int v = 0; v < 256; ++v)
            all[v] =
                "RectMode >> "
                " [ " +
                device::FormatHexDigits(v, 2) + " ]";
        return all;
    }();
    // The cast keeps the index within the 256 entries whatever the state's value.
    return lines[static_cast<std::uint8_t>(state)];
}
}  // namespace

// Sends at most one frame per call, chosen by the state. States without a case, such as
// kStateParked, send nothing, which is how an open dialog silences polling.
void UdpEngine::tick() {
    ui_.consoleLine(TickLine(requestState_));
    if (!connected_) return;
    switch (requestState_) {
        case kStateStatus:
            ui_.setSchedulerInterval(kSchedulerIntervalMs);
            sendStatusRequest();
            break;
        case kStateIpSettings:
        case kStateAclSettings:
        case kStateAlarmSettings:
        case kStateOperationSettings:
            ui_.setSchedulerInterval(kSchedulerIntervalMs);
            if (requestState_ == kStateIpSettings) sendSettingsFrame(SettingsKind::Ip);
            if (requestState_ == kStateAclSettings) sendSettingsFrame(SettingsKind::Acl);
            if (requestState_ == kStateAlarmSettings) sendSettingsFrame(SettingsKind::Alarm);
            if (requestState_ == kStateOperationSettings)
                sendSettingsFrame(SettingsKind::Operation);
            // Leaving the state right after the send makes a settings frame go out once. The state
            // parks while the dialog is still open, or returns to polling if the dialog was closed
            // before this tick.
            if (resumeAfterSend_) {
                resumeAfterSend_ = false;
                requestState_ = kStateStatus;
            } else {
                requestState_ = kStateParked;
            }
            break;
        case kStateLogCount:
            ui_.setSchedulerInterval(kLogIntervalMs);
            // Sends on every second tick, beginning with the first, because startAlarmLog clears
            // the flag.
            countTickSend_ = !countTickSend_;
            if (countTickSend_) SendUdpLogRequest(kLogKindCount, 0);
            break;
        case kStateLogRecords:
            // Indexes run downwards: with a total of 3, rows 1, 2 and 3 ask for 2, 1 and 0. The
            // same request repeats each tick until OnLogRecord advances the row.
            if (udpLogTotal_ > 0 && udpLogRow_ <= udpLogTotal_)
                SendUdpLogRequest(kLogKindRecord,
                                  static_cast<std::uint16_t>(udpLogTotal_ - udpLogRow_));
            break;
        default:
            break;
    }
}

namespace {
// "<N> " and the bytes in hex, built in one string.
std::string NumberedTraceLine(int number, std::span<const std::uint8_t> bytes) {
    const std::string n = std::to_string(number);
    std::string line;
    // The 3 covers the characters around the number, and each byte takes two hex digits.
    line.reserve(n.size() + 3 + bytes.size() * 2);
    line += '<';
    line += n;
    line += "> ";
    device::AppendBytesHex(line, bytes);
    return line;
}
}  // namespace

void UdpEngine::resetTracesIfFull() {
    // Either counter passing the limit clears both traces, so both counters restart together.
    if (receivedLines_ > kTraceResetLines || sentLines_ > kTraceResetLines) {
        ui_.clearTraces();
        receivedLines_ = 0;
        sentLines_ = 0;
    }
}

void UdpEngine::TraceSent(const Bytes& frame, bool numbered) {
    // Firmware frames take this path: they neither count as lines nor trigger a clearing of the
    // traces.
    if (!numbered) {
        if (ui_.showsTraces()) ui_.traceSent(device::BytesToHex(frame));
        return;
    }
    // Log and settings frames count too: a log transfer the controller never
    // answers would otherwise grow Memo2 without end.
    resetTracesIfFull();
    if (ui_.showsTraces()) ui_.traceSent(NumberedTraceLine(sentLines_, frame));
    ++sentLines_;
}

void UdpEngine::sendStatusRequest() {
    const Bytes frame = udp::Status_request(seq_.draw());
    TraceSent(frame, true);
    SendDatagram(frame);
}

void UdpEngine::sendSettingsFrame(SettingsKind kind) {
    const auto& route = kSettingsRoutes[kindIndex(kind)];
    // The payload is whatever submitSettings stored last for this kind; sending does not clear it.
    const Bytes frame = BuildFrame(kServiceHeader, route.code, PendingPayload[kindIndex(kind)]);
    TraceSent(frame, true);
    SendDatagram(frame);
}

void UdpEngine::SendUdpLogRequest(std::uint8_t kind, std::uint16_t value) {
    // Log requests draw from the same sequence as status requests, so the numbers run on across
    // both.
    const Bytes frame = BuildLogRequest(seq_.draw(), kind, value);
    TraceSent(frame, true);
    SendDatagram(frame);
}

void UdpEngine::onDatagram(std::span<const std::uint8_t> datagram) {
    if (ui_.showsTraces()) ui_.traceReceived(NumberedTraceLine(receivedLines_, datagram));
    // Comes before the code is looked at, so even a datagram with an unknown code counts as a sign
    // of life.
    if (staleWatch_.replyArrived()) ui_.staleChanged(false, "");

    if (const auto code = ReadCommandCode(datagram)) {
        switch (static_cast<CommandCode>(*code)) {
            case CommandCode::StatusReply:
                // A reply that fails to decode leaves lastStatus_ and the display as they were.
                if (auto page = DecodeStatus(datagram)) {
                    lastStatus_ = std::move(page);
                    ui_.statusDecoded(*lastStatus_);
                }
                break;
            case CommandCode::UpdateReply:
                // firmware_ is set only while the update window is open; replies outside that time
                // are dropped.
                if (firmware_) firmware_->ReFusing(datagram);
                break;
            case CommandCode::AclAck:
            case CommandCode::IpAck:
            case CommandCode::AlarmAck:
            case CommandCode::OperationAck:
                ui_.showInformation(kSettingSuccess);
                break;
            case CommandCode::LogReply:
                onLogReply(datagram);
                break;
            default:
                break;
        }
    }
    resetTracesIfFull();
    ++receivedLines_;
}

void UdpEngine::elapse(int ms) {
    if (!connected_ || ms <= 0) return;
    staleWatch_.elapse(ms);
    // Said again on every call: the seconds go on counting.
    if (staleWatch_.stale())
        ui_.staleChanged(true, app::staleText(app::Tool::Udp, staleWatch_.silentSeconds()));
}

void UdpEngine::dialogOpened() {
    requestState_ = kStateParked;
    resumeAfterSend_ = false;
}

void UdpEngine::dialogClosed() {
    // One of these states means a submitted frame is still waiting for its tick. Going to
    // kStateStatus now would lose it, so the return is left to tick. The comparison relies on the
    // four settings states being numbered without other states between them.
    if (requestState_ >= kStateIpSettings && requestState_ <= kStateOperationSettings)
        resumeAfterSend_ = true;
    else
        requestState_ = kStateStatus;
    resumePolling();
}

void UdpEngine::resumePolling() {
    if (connected_) ui_.setSchedulerEnabled(true);
}

// Just stores the payload and sets the state; the next tick with a connection sends it. A
// submission of another kind before that tick replaces the state, and the earlier frame does not
// go out.
void UdpEngine::submitSettings(SettingsKind kind, Bytes payload) {
    PendingPayload[kindIndex(kind)] = std::move(payload);
    requestState_ = kSettingsRoutes[kindIndex(kind)].state;
}

void UdpEngine::startAlarmLog() {
    udpLogRow_ = 1;
    // Zero means the count is not known yet; tick requests no records until it is positive.
    udpLogTotal_ = 0;
    udpLogActive_ = true;
    countTickSend_ = false;
    requestState_ = kStateLogCount;
    // A finished transfer stopped the scheduler; a new one needs it again.
    resumePolling();
}

// Parks the engine, whereas viewerClosed returns it to status polling.
void UdpEngine::stopAlarmLog() {
    if (!udpLogActive_) return;
    udpLogActive_ = false;
    udpLogTotal_ = 0;
    requestState_ = kStateParked;
}

void UdpEngine::viewerClosed() {
    udpLogActive_ = false;
    udpLogTotal_ = 0;
    requestState_ = kStateStatus;
    ui_.setSchedulerInterval(kSchedulerIntervalMs);
    resumePolling();
}

void UdpEngine::watchdogTick() {
    // Puts a running transfer back on course when the state has fallen back to polling; the row is
    // kept, so it goes on where it stood.
    if (udpLogActive_ && requestState_ == kStateStatus) requestState_ = kStateLogRecords;
}

void UdpEngine::onLogReply(std::span<const std::uint8_t> datagram) {
    if (!udpLogActive_) return;
    // Count and record replies share one command code, so the count form is tried first and
    // anything else goes to OnLogRecord.
    if (const auto count = DecodeLogCount(datagram)) {
        // Count requests repeat until one is answered; later answers change nothing.
        if (requestState_ != kStateLogCount) return;
        udpLogTotal_ = *count;
        ui_.logCountArrived(udpLogTotal_);
        if (udpLogTotal_ == 0) {
            // Polling resumes when the engineer closes the empty viewer.
            requestState_ = kStateParked;
            udpLogActive_ = false;
            ui_.logEmpty(kNoLogData);
        } else {
            requestState_ = kStateLogRecords;
        }
        return;
    }
    OnLogRecord(datagram);
}

void UdpEngine::OnLogRecord(std::span<const std::uint8_t> datagram) {
    const auto record = DecodeLogRecord(datagram);
    // Turning away a total of 0 also protects the division for the progress below.
    if (!record || udpLogTotal_ <= 0 || udpLogRow_ > udpLogTotal_) return;
    // Each request repeats until answered, so a second answer to the same index
    // may come in after the row moved on; it must not fill the next row.
    if (record->index != static_cast<std::uint16_t>(udpLogTotal_ - udpLogRow_)) return;

    // Whole percent, truncated: row 1 of 3 reports 33, row 3 reports 100.
    ui_.logProgress(udpLogRow_ * 100 / udpLogTotal_, udpLogTotal_);
    std::vector<std::string> cells;
    cells.reserve(11);
    cells.push_back(device::FormatZeroPadded(udpLogRow_, 3));
    cells.insert(cells.end(), record->cells.begin(), record->cells.end());
    ui_.logRecord(udpLogRow_, cells);
    if (udpLogRow_ == udpLogTotal_) {
        // Halts the ticks, so status polling starts again only when something enables the
        // scheduler, such as viewerClosed.
        ui_.setSchedulerEnabled(false);
        const std::string message = std::to_string(udpLogRow_) + "개 데이터" + "\r" + "저장됨!!";
        udpLogTotal_ = 0;
        udpLogActive_ = false;
        // State is settled before logComplete runs, so a handler that starts a new transfer does
        // not have it overwritten here.
        requestState_ = kStateStatus;
        ui_.logComplete(message);
    } else {
        ++udpLogRow_;
        ui_.logRecordsArriving();
    }
}

FirmwareUpdate& UdpEngine::openUpdateWindow(FirmwarePort& port) {
    dialogOpened();
    // The callback captures this, and the engine owns the object. The returned reference ends with
    // closeUpdateWindow or with the next openUpdateWindow, which replaces the object.
    firmware_ = std::make_unique<FirmwareUpdate>(port, [this](const Bytes& frame) {
        TraceSent(frame, false);
        SendDatagram(frame);
    });
    return *firmware_;
}

void UdpEngine::closeUpdateWindow() {
    if (firmware_) firmware_->close();
    firmware_.reset();
    requestState_ = kStateStatus;
    resumePolling();
}

}  // namespace mvr::udp
