/*
 * Runs a polling session with a device from outside events. A Timer1 tick with a send permit sends
 * the request that sched.pollState selects; received bytes become frames, and the dispatcher gets
 * their payloads together with the shared scheduler, log, write batch and snapshot. What the
 * dispatcher decides comes back through Impl's overrides and goes on to the UI port and to the
 * listeners that are set. Most Engine methods just change Impl's state and leave the next
 * permitted tick to act on it. A fast log transfer bypasses the permit: its driver sends the next
 * request while the previous reply is being handled.
 */
#include "core/session/engine.h"

#include <cstdio>
#include <string>

#include "core/app/stale_values.h"
#include "core/device/device_snapshot.h"
#include "core/device/log_record_decoder.h"
#include "core/device/response_dispatcher.h"
#include "core/link/request_driver.h"
#include "core/link/requests.h"
#include "core/link/rx_assembler.h"
#include "core/link/write_batch.h"

namespace mvr::session {

namespace {
namespace poll = link::poll;
namespace interval = link::interval;

const std::string kLanPortError = "Please, Check PC Lan Port Connection!";
const std::string kTracePrefix = "RectMode >> ";

constexpr int kRereadProgressTotal = 8;

// Three chars hold two hex digits and the terminator, which is enough for any 8-bit state. State
// 20 gives "RectMode >>  [ 14 ]".
std::string traceLine(std::uint8_t state) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", state);
    return kTracePrefix + " [ " + hex + " ]";
}
}  // namespace

// Plays two roles: as DispatchTarget it receives the dispatcher's effects, and as RequestPort it
// sends for the fast log driver, so both kinds of traffic end up in sendFrame().
struct Engine::Impl final : device::DispatchTarget, link::RequestPort {
    Impl(link::FrameSink& s, UiPort& u, EngineSettings st)
        : sink(s),
          ui(u),
          settings(st),
          fastLogWanted(st.fastLogTransfer),
          fastLogJob(*this),
          fastLog(static_cast<link::RequestPort&>(*this),
                  {link::LinkMode::Serial, st.fastLogTimeoutMs, -1}) {}

    link::FrameSink& sink;
    UiPort& ui;
    EngineSettings settings;
    bool fastLogWanted;  // applied when a transfer starts
    link::TcpLinkControl* tcp = nullptr;
    DialogListener* dialog = nullptr;
    // Set by writeResult() and used up by the next success or failure text that reaches
    // showMessage().
    bool quietResult = false;
    LogListener* logListener = nullptr;
    RectifierListener* rectifierListener = nullptr;

    link::LinkMode linkMode = link::LinkMode::Serial;
    link::LinkFraming framing;
    link::RxAssembler rx;
    link::PollScheduler sched;
    link::Bytes lastTcpFrame;  // the last frame written over TCP, without its header
    link::TransactionCopies tcpCopies;
    link::WriteBatch writes;
    device::LogTransfer log;
    device::DeviceSnapshot snapshot;

    int userLevel = 0;
    bool alarmTestRunning = false;

    // Mirrors what the UI was told and is also the time that one tick is worth in countTime() and
    // fastTick(), so the two must not drift apart.
    int timer1Interval = 300;
    bool timer1Enabled = false;
    bool watchdogRunning = false;
    bool gaugeVisible = false;
    bool rectifierOpen = false;

    // TCP: a frame waiting for the connect that its send started.
    std::optional<link::Bytes> pendingTcpFrame;
    // Tells a connect asked for through connectTcp() from a reconnect started by sendFrame(); a
    // failure shows a message box just for the former.
    bool firstConnectPending = false;
    // Empty until the first call, so the first colour reaches the UI whatever it is.
    std::optional<LinkIndicator> indicator;

    // Reads settings during construction, so it must stay declared after that member.
    app::StaleWatch staleWatch{settings.staleTimeoutMs};

    // Fast log transfer: the next record is asked as soon as one arrives.
    // The replies still go through the dispatcher, which fills the viewer.
    struct FastLogJob final : link::RequestJob {
        explicit FastLogJob(Impl& e) : engine(e) {}
        Impl& engine;
        std::optional<link::Request> nextRequest() override { return engine.fastRequest(); }
        link::Verdict onReply(const link::RxFrame& reply) override {
            return engine.fastReply(reply);
        }
        // received() passes exception frames straight to the dispatcher, so the job claims none.
        link::Verdict onException(int) override { return link::Verdict::NotMine; }
        std::string describeRequest() const override { return "log record"; }
    } fastLogJob;
    link::RequestDriver fastLog;
    // Advances in fastTick() and is not set back between transfers, so the driver never sees time
    // run backwards.
    std::int64_t fastClockMs = 0;  // time as the poll ticks tell it
    // While the fast transfer's job takes a reply, what it means for the log
    // listener (the viewer's grid, labels and gauge) is held and told once the
    // next request has left, so that work overlaps the line's instead of
    // delaying every request.  The listener hears the same events in order.
    struct HeldLogEvent {
        enum Kind { Count, Empty, Step } kind;
        int total;
        device::TransferStep step;
    };
    bool holdLogEvents = false;
    std::vector<HeldLogEvent> heldLogEvents;

    void releaseLogEvents() {
        if (heldLogEvents.empty()) return;
        // The list is moved out before the listeners are called, so an event held during a
        // callback goes into the member and does not disturb this loop. The listener pointer is
        // checked again for each event because a callback may clear it.
        const std::vector<HeldLogEvent> events = std::move(heldLogEvents);
        heldLogEvents.clear();
        for (const HeldLogEvent& e : events) {
            switch (e.kind) {
                case HeldLogEvent::Count:
                    if (logListener) logListener->onLogCount(e.total);
                    break;
                case HeldLogEvent::Empty:
                    if (logListener) logListener->onLogEmpty();
                    break;
                case HeldLogEvent::Step:
                    tellLogStep(e.step, e.total);
                    break;
            }
        }
    }

    // The TCP flag is worked out at the moment of the call, so a context is built for each
    // dispatch and not kept.
    device::DispatchContext context() {
        return device::DispatchContext{
            sched, log, writes, snapshot, linkMode == link::LinkMode::Tcp, alarmTestRunning};
    }

    // --- outside world ------------------------------------------------------
    void setIndicator(LinkIndicator c) {
        if (indicator == c) return;
        indicator = c;
        ui.setLinkIndicator(c);
    }

    // Every status request comes through here, so an unchanged interval is not passed on to the
    // UI.
    void setTimer1Interval(int ms) {
        if (ms == timer1Interval) return;
        timer1Interval = ms;
        ui.setTimerInterval(TimerId::Timer1, ms);
    }

    void enableTimer1(bool on) {
        timer1Enabled = on;
        ui.setTimerEnabled(TimerId::Timer1, on);
    }

    // Runs once per engine: nothing here stops the watchdog again, and its ticks do nothing while
    // DialogPollActive is false.
    void startWatchdog() {
        if (watchdogRunning) return;
        watchdogRunning = true;
        ui.setTimerInterval(TimerId::Watchdog, interval::kWatchdog);
        ui.setTimerEnabled(TimerId::Watchdog, true);
    }

    // The counter is read after wrapTcp() so that it belongs to the frame just wrapped. The
    // receiver learns of it before the bytes leave, so the bookkeeping is ready when the answer
    // comes.
    std::uint16_t writeTcp(const link::Bytes& frame) {
        const link::Bytes wire = framing.wrapTcp(frame);
        // The poll resends faster than a slow link can answer: a repeat of the
        // unanswered request is a copy of it.
        if (frame == lastTcpFrame)
            tcpCopies.again(framing.transactionCounter());
        else
            tcpCopies.first(framing.transactionCounter());
        tcpCopies.applyTo(rx);
        lastTcpFrame = frame;
        sink.writeFrame(wire);
        setIndicator(LinkIndicator::Green);
        return framing.transactionCounter();
    }

    // Returns the TCP transaction counter the frame left under, if it left over TCP.
    std::optional<std::uint16_t> sendFrame(const link::Bytes& frame) {
        if (frame.empty()) return std::nullopt;
        switch (linkMode) {
            case link::LinkMode::Serial:
                // The receiver is told before the bytes go out. Serial frames carry no transaction
                // number, hence the empty result.
                rx.requestSent();
                sink.writeFrame(link::SerialEnvelope(frame));
                return std::nullopt;
            case link::LinkMode::Tcp:
                if (tcp && !tcp->isConnected()) {
                    // The connect is asynchronous: the frame leaves once it is up.
                    setIndicator(LinkIndicator::Grey);
                    // There is one place for a waiting frame: a later send while the link is still
                    // down replaces it. onTcpConnected() sends it and onTcpConnectFailed() drops
                    // it.
                    pendingTcpFrame = frame;
                    tcp->reconnect();
                    return std::nullopt;
                }
                return writeTcp(frame);
            case link::LinkMode::None:
                return std::nullopt;
        }
        return std::nullopt;
    }

    // --- RequestPort (the fast log transfer's requests) ----------------------
    std::optional<std::uint16_t> writeRequest(std::span<const std::uint8_t> frame) override {
        // A half-received frame must not swallow the reply.
        rx.reset();
        // Built before sending, so the trace shows the state in which the request was made.
        const std::string line = traceLine(sched.pollState);
        const auto counter = sendFrame(link::Bytes(frame.begin(), frame.end()));
        // Traced once it has left: the reply is waited for, the trace is not.
        ui.trace(line);
        return counter;
    }

    // The tick-driven path uses sub 1 with record 0 to ask for the count and sub 2 to ask for one
    // record. The log type comes from the transfer under way.
    void sendLogRequest(std::uint8_t sub, std::uint16_t record) {
        // A half-received frame must not swallow the reply.
        rx.reset();
        sendFrame(link::SendLogRequest(static_cast<link::LogType>(log.LogType),
                                       static_cast<link::LogCommand>(sub), record));
    }

    // Called around writes that leave outside the tick, so that the next ordinary tick may send
    // its request without waiting for the countdown.
    void permitSoon() {
        sched.pollCountdown = 3;
        sched.sendPermit = true;
    }

    // --- DispatchTarget -----------------------------------------------------
    void sendWrite(link::RegisterWrite w) override {
        sendFrame(link::WriteRegister(w.reg, w.value));
    }
    void showMessage(MessageKind kind, const std::string& text) override {
        // Matches by text, so other messages pass through and leave the flag set for the result
        // box still to come.
        if (quietResult && (text == device::ResponseDispatcher::kSettingSuccess ||
                            text == device::ResponseDispatcher::kSettingFail)) {
            quietResult = false;
            return;
        }
        ui.showMessage(kind, text);
    }
    // Works as a one-shot, because onTimer6Tick() switches the timer off again before it sends the
    // follow-up.
    void startFollowUpTimer() override {
        ui.setTimerInterval(TimerId::Timer6, interval::kTimer6);
        ui.setTimerEnabled(TimerId::Timer6, true);
    }
    void setPollInterval(int ms) override { setTimer1Interval(ms); }
    void stopPollTimer() override { enableTimer1(false); }
    void statusBlockDecoded() override { ui.statusBlockDecoded(); }
    void networkBlockDecoded() override { ui.networkBlockDecoded(); }
    void systemInfoDecoded() override { ui.systemInfoDecoded(); }
    void dryContactDecoded(int contact) override { ui.dryContactDecoded(contact); }
    void networkIdentityDecoded() override { ui.networkIdentityDecoded(); }
    void rectifiersDecoded() override {
        if (rectifierListener) rectifierListener->onRectifiersDecoded();
    }
    void writeResult(bool ok) override {
        // The box for this result follows at once; the listener says whether it shows.
        quietResult = dialog && !dialog->showsResultBoxes();
        if (dialog) dialog->onWriteResult(ok);
    }
    void rereadDone() override {
        if (dialog) dialog->onRereadDone();
    }
    void logCount(int total) override {
        if (holdLogEvents) {
            heldLogEvents.push_back({HeldLogEvent::Count, total, {}});
            return;
        }
        if (logListener) logListener->onLogCount(total);
    }
    void logEmpty() override {
        if (holdLogEvents) {
            heldLogEvents.push_back({HeldLogEvent::Empty, 0, {}});
            return;
        }
        if (logListener) logListener->onLogEmpty();
    }
    void logStep(const device::TransferStep& step, int total) override {
        if (holdLogEvents) {
            heldLogEvents.push_back({HeldLogEvent::Step, total, step});
            return;
        }
        tellLogStep(step, total);
    }
    // The order is progress, then the row, then the end or the running notice. A last step that
    // carries a row therefore delivers it before onLogComplete(), and a step with neither reports
    // progress alone.
    void tellLogStep(const device::TransferStep& step, int total) {
        if (!logListener) return;
        logListener->onLogProgress(step.gaugePercent, total);
        if (step.decoded) logListener->onLogRow(step.rowNumber, step.cells);
        if (step.completed) {
            logListener->onLogComplete(step.rowNumber);
        } else if (step.decoded) {
            logListener->onLogRunning();
        }
    }

    // --- receive ------------------------------------------------------------
    void refreshGauge() {
        // Integer division rounds down: 1 of 8 gives 12, 3 of 8 gives 37. A total of zero gives 0
        // instead of dividing by it.
        const int percent =
            sched.progressTotal > 0 ? sched.progressCount * 100 / sched.progressTotal : 0;
        // During a dialog's re-read the percentage belongs to that dialog, and the main window's
        // gauge stays as it is.
        if (sched.dialogReadMode) {
            if (dialog) dialog->onRereadProgress(percent);
            return;
        }
        if (!gaugeVisible) return;
        ui.setGauge(percent);
        // Below 50 the first flag is set, from 50 to 99 the second: 3 of 8 (37) falls in the first
        // range, 4 of 8 (50) in the second. At 100 the pictures keep their last state.
        if (percent < 50) {
            ui.setLoadingPictures(true, false);
        } else if (percent < 100) {
            ui.setLoadingPictures(false, true);
        }
    }

    void replyArrived() {
        if (staleWatch.replyArrived()) ui.setStale(false);
    }

    void dispatchReply(const link::RxFrame& f) {
        replyArrived();
        // Runs before the dispatch, so the gauge shows the count as it stood before this reply was
        // applied.
        refreshGauge();
        auto ctx = context();
        device::ResponseDispatcher::dispatch(ctx, *this, f.function, f.payload);
    }

    // One call may complete no frame, one or several. Whether the fast transfer runs is asked
    // again for each accepted frame, because an earlier one may have ended it.
    void received(std::span<const std::uint8_t> bytes) {
        const auto frames = rx.push(bytes);
        for (const auto& f : frames) {
            if (f.kind == link::RxKind::Accepted) {
                // The answer to the fast transfer's request is dispatched by its
                // job, which has sent the next request by the time it returns.
                if (fastLogRunning()) {
                    const bool taken = fastLog.onFrame(f, fastClockMs);
                    releaseLogEvents();
                    if (taken) continue;
                }
                dispatchReply(f);
            } else if (f.kind == link::RxKind::Exception) {
                // An exception answer counts as a sign of life for the stale watch too, but does
                // not move the gauge.
                replyArrived();
                auto ctx = context();
                device::ResponseDispatcher::dispatchException(ctx, *this, f.function);
            }
        }
    }

    // --- scheduler ----------------------------------------------------------
    void sendForState() {
        switch (sched.pollState) {
            case poll::kStatus: {
                // TCP takes precedence: with an alarm test running over TCP the interval is still
                // kTcpPolling.
                const int ms = linkMode == link::LinkMode::Tcp ? interval::kTcpPolling
                               : alarmTestRunning              ? interval::kAlarmTestPolling
                                                               : interval::kSerialPolling;
                setTimer1Interval(ms);
                // The gauge shown by connectCommon() goes away once status polling is reached.
                if (gaugeVisible) {
                    gaugeVisible = false;
                    ui.setGaugeVisible(false);
                }
                sched.progressCount = 0;
                ui.setGauge(0);
                // Only the two status blocks exist; any other index asks the first.
                if (sched.pollIndex != 0 && sched.pollIndex != 1) sched.pollIndex = 0;
                sendFrame(link::ReadBlock(static_cast<link::Block>(sched.pollIndex)));
                return;
            }
            case poll::kSystemInfo:
                // PollIndex holds the record type here.
                sendFrame(link::SendPrivateRequest(link::Function::SystemRecord, 1,
                                                   static_cast<std::uint8_t>(sched.pollIndex)));
                return;
            case poll::kDryContacts:
                // Needs two values, the record type and the contact; startDryContactReread()
                // begins with type 6 and contact 1.
                sendFrame(link::SendPrivateRequest(
                    link::Function::SystemRecord, 1, static_cast<std::uint8_t>(sched.pollIndex),
                    static_cast<std::uint8_t>(sched.dryContactIndex)));
                return;
            case poll::kNetworkIdentity:
                sendFrame(link::SendPrivateRequest(link::Function::NetworkIdentity,
                                                   link::code(link::IdentityCommand::Read)));
                return;
            case poll::kRectifiers:
                sendFrame(link::SendPrivateRequest(link::Function::Rectifiers, 1));
                return;
            case poll::kLogCount:
                // Sends on every second pass: from 0 the divider goes to 1 and nothing leaves,
                // then to 2, which resets it and sends the request.
                if (++sched.logCountDivider > 1) {
                    sched.logCountDivider = 0;
                    sendLogRequest(1, 0);
                }
                return;
            case poll::kLogRecord:
            case poll::kLogNext: {
                // Records are asked from the highest index down while LogCurrent counts up from 1.
                // With 50 records the first request is for 49 and LogCurrent 50 asks for 0; at 51
                // the result is -1 and nothing is sent. The upper bound keeps the cast to 16 bits
                // from losing digits.
                const int record = log.LogTotal - log.LogCurrent;
                if (record >= 0 && record <= 0xFFFF) {
                    sendLogRequest(2, static_cast<std::uint16_t>(record));
                }
                return;
            }
            // A state without a case, such as kDialog, sends nothing. That is how openDialog()
            // silences polling while Timer1 keeps running.
            default:
                return;
        }
    }

    // Credits the tick with the current interval: at 300 ms a 3000 ms write time-out takes about
    // ten ticks. With Timer1 off, neither time-out advances.
    void countTime() {
        const int ms = timer1Interval;
        // Noted before advance(), which may give the write up; writeTimedOut() still has to know
        // whether a register batch was waiting.
        const bool registerBatch = writes.outstanding().has_value();
        if (writes.advance(ms, settings.writeTimeoutMs)) {
            auto ctx = context();
            device::ResponseDispatcher::writeTimedOut(ctx, *this, registerBatch);
        }
        // In the other poll states, or without a link mode, the stale time stands still, so a
        // pause in polling is not taken for a silent device.
        if (sched.pollState <= poll::kLastCountingState && linkMode != link::LinkMode::None) {
            if (staleWatch.elapse(ms)) ui.setStale(true);
        }
    }

    // Needs the setting, an active transfer and one of the three log states. As soon as pollState
    // leaves those, ticks and replies take the ordinary path again.
    bool fastLogRunning() const {
        return settings.fastLogTransfer && log.LogActive &&
               (sched.pollState == poll::kLogCount || sched.pollState == poll::kLogRecord ||
                sched.pollState == poll::kLogNext);
    }

    std::optional<link::Request> fastRequest() const {
        if (!fastLogRunning()) return std::nullopt;
        const auto type = static_cast<link::LogType>(log.LogType);
        // The count too leaves at once rather than on every second permitted tick.
        if (sched.pollState == poll::kLogCount) return link::request::logCount(type);
        const int record = log.LogTotal - log.LogCurrent;
        // Once LogCurrent has passed LogTotal the number is negative, and the driver gets no
        // further request.
        if (record < 0 || record > 0xFFFF) return std::nullopt;
        return link::request::logRecord(type, static_cast<std::uint16_t>(record));
    }

    link::Verdict fastReply(const link::RxFrame& reply) {
        // The dispatch below can change both values, so they are copied first; a changed
        // LogCurrent afterwards shows that the transfer moved on.
        const std::uint8_t stateBefore = sched.pollState;
        const int currentBefore = log.LogCurrent;
        {
            // The destructor lowers the flag even if the dispatch throws. The inner scope limits
            // holding to events raised by this one reply.
            struct Hold {
                bool& on;
                explicit Hold(bool& b) : on(b) { on = true; }
                ~Hold() { on = false; }
            } hold(holdLogEvents);
            dispatchReply(reply);
        }
        // The count came in, or the awaited record did (or the transfer ended):
        // the next request leaves now.
        if (!log.LogActive || stateBefore == poll::kLogCount || log.LogCurrent != currentBefore)
            return link::Verdict::Accepted;
        return link::Verdict::NotMine;
    }

    void fastTick() {
        // Time moves on before the driver is started or ticked, so both calls see the current
        // tick's time. A driver that is not running is started here, for instance after the
        // watchdog has put polling back into a log state.
        fastClockMs += timer1Interval;
        if (!fastLog.running()) {
            fastLog.start(fastLogJob, fastClockMs);
            return;
        }
        fastLog.onTick(fastClockMs);
    }

    void tick() {
        if (fastLogRunning()) {
            fastTick();
            countTime();
            return;
        }
        // The tick that sends also takes the countdown from 3 to 2, the next two take it to 0 and
        // raise the permit, and the one after sends: one request every third tick. Above
        // kLastCountingState the countdown does not move, so after a spent permit nothing is sent
        // until another method raises it.
        if (sched.sendPermit) {
            sched.sendPermit = false;
            sched.pollCountdown = 3;
            ui.trace(traceLine(sched.pollState));
            sendForState();
        }
        if (sched.pollState <= poll::kLastCountingState) {
            if (sched.pollCountdown > 0) --sched.pollCountdown;
            if (sched.pollCountdown == 0) sched.sendPermit = true;
        }
        countTime();
    }

    void connectCommon(link::LinkMode mode, int ms) {
        linkMode = mode;
        rx.setMode(mode);
        // Tells the UI even when the value is unchanged, unlike setTimer1Interval(), so a new
        // connection starts from a known interval.
        timer1Interval = ms;
        ui.setTimerInterval(TimerId::Timer1, ms);
        gaugeVisible = true;
        ui.setGaugeVisible(true);
        // Silence from before this connect must not count against the new link.
        staleWatch.restart();
    }
};

Engine::Engine(link::FrameSink& sink, UiPort& ui, EngineSettings settings)
    : impl_(std::make_unique<Impl>(sink, ui, settings)) {}

// Defined here because unique_ptr needs the complete Impl to destroy it.
Engine::~Engine() = default;

// --- link ---------------------------------------------------------------------

void Engine::setTcpControl(link::TcpLinkControl* tcp) { impl_->tcp = tcp; }

void Engine::setLinkMode(link::LinkMode mode) {
    impl_->linkMode = mode;
    // With None the receiver keeps its last mode; sendFrame() drops whatever is sent meanwhile.
    if (mode != link::LinkMode::None) impl_->rx.setMode(mode);
}

void Engine::connectSerial() {
    auto& d = *impl_;
    // A frame left waiting could otherwise go out after a later switch back to TCP.
    d.pendingTcpFrame.reset();
    d.connectCommon(link::LinkMode::Serial, interval::kSerialConnect);
    d.enableTimer1(true);
}

void Engine::connectTcp() {
    auto& d = *impl_;
    d.connectCommon(link::LinkMode::Tcp, interval::kTcpConnect);
    // Set before reconnect(), so a failure reported from within that call still shows the message.
    // Timer1 starts without waiting for the link; a request that finds it down waits in
    // pendingTcpFrame.
    d.firstConnectPending = true;
    if (d.tcp) d.tcp->reconnect();
    d.enableTimer1(true);
}

void Engine::onTcpConnected() {
    auto& d = *impl_;
    d.firstConnectPending = false;
    d.setIndicator(LinkIndicator::Green);
    if (d.pendingTcpFrame && d.linkMode == link::LinkMode::Tcp) {
        // Moving from the value leaves the optional engaged, so it is reset as well; otherwise the
        // next connect would send again.
        const link::Bytes frame = std::move(*d.pendingTcpFrame);
        d.pendingTcpFrame.reset();
        d.writeTcp(frame);
    }
}

void Engine::onTcpConnectFailed() {
    auto& d = *impl_;
    // The frame is not retried here. Later ticks build their requests from the poll state of that
    // moment.
    d.pendingTcpFrame.reset();
    d.setIndicator(LinkIndicator::Grey);
    if (d.firstConnectPending) {
        d.firstConnectPending = false;
        d.ui.showMessage(MessageKind::Plain, kLanPortError);
    }
}

// Polling goes on: the next frame to be sent finds the link down and starts the reconnect through
// the TCP control.
void Engine::onTcpDisconnected() { impl_->setIndicator(LinkIndicator::Grey); }

// Without ticks the write and stale time-outs stand still as well as the requests.
void Engine::pausePollTimer() { impl_->enableTimer1(false); }

void Engine::resumePollTimer() { impl_->enableTimer1(true); }

void Engine::disconnect() {
    auto& d = *impl_;
    d.enableTimer1(false);
    d.pendingTcpFrame.reset();
    d.firstConnectPending = false;
    d.rx.reset();
    // No answer can come any more; left outstanding, the write would fail with
    // a message long after, on the next connect.
    d.writes.abandon();
    // A follow-up write still waiting for Timer6 must not be sent after the disconnect.
    d.ui.setTimerEnabled(TimerId::Timer6, false);
    d.setIndicator(LinkIndicator::Grey);
}

void Engine::onBytesReceived(std::span<const std::uint8_t> bytes) { impl_->received(bytes); }

// --- timers -------------------------------------------------------------------

void Engine::onTimer1Tick() { impl_->tick(); }

void Engine::onTimer6Tick() {
    auto& d = *impl_;
    // Switched off first so that it fires once, even when there turns out to be no follow-up to
    // send.
    d.ui.setTimerEnabled(TimerId::Timer6, false);
    const auto w = d.writes.followUp();
    if (!w) return;
    d.permitSoon();
    d.sendWrite(*w);
}

void Engine::onWatchdogTick() {
    auto& d = *impl_;
    // Acts when a window still wants its own polling but the state has fallen back to status. An
    // open rectifier window goes before a log transfer.
    if (!d.log.DialogPollActive || d.sched.pollState != poll::kStatus) return;
    if (d.rectifierOpen) {
        d.sched.pollState = poll::kRectifiers;
        d.sched.pollIndex = 2;
    } else if (d.log.LogActive) {
        // Before the count is known there is no record to ask for.
        d.sched.pollState = d.log.LogTotal > 0 ? poll::kLogRecord : poll::kLogCount;
    }
}

// --- main window state ----------------------------------------------------------

void Engine::setUserLevel(int level) { impl_->userLevel = level; }

void Engine::raiseSendPermit() { impl_->sched.sendPermit = true; }

void Engine::resetPollIndex() { impl_->sched.pollIndex = 0; }

// Takes effect with the next status request, which picks the interval, and changes nothing there
// while the link is TCP.
void Engine::setAlarmTestRunning(bool running) { impl_->alarmTestRunning = running; }

// --- dialogs --------------------------------------------------------------------

void Engine::openDialog(std::uint8_t pollState) { impl_->sched.pollState = pollState; }

void Engine::closeDialog(ResumeOptions options) {
    auto& d = *impl_;
    const bool paused =
        d.sched.pollState == poll::kDialog || d.sched.pollState == poll::kLogInitDialog;
    // Leaves everything untouched, the timer included, if a re-read or another request state has
    // taken over since the dialog opened.
    if (options.onlyIfPaused && !paused) return;
    if (options.enableTimer) d.enableTimer1(true);
    d.sched.pollState = poll::kStatus;
    if (options.resetPollIndex) d.sched.pollIndex = 0;
    // Progress goes to the main window again instead of the dialog. The raised permit lets the
    // status request leave on the next ordinary tick.
    d.sched.dialogReadMode = false;
    d.sched.sendPermit = true;
}

// The pointer is not owned, so a dialog has to pass null before it is destroyed.
void Engine::setDialogListener(DialogListener* listener) { impl_->dialog = listener; }

bool Engine::startBatch(std::vector<link::RegisterWrite> writes, bool capacityChanged) {
    auto& d = *impl_;
    const auto first = d.writes.start(writes, capacityChanged);
    if (!first) return false;
    // On TCP the ticks fall silent from here until the poll state changes; on serial, polling
    // carries on between the writes.
    if (d.linkMode == link::LinkMode::Tcp) d.sched.pollState = poll::kDialog;
    // Stops a follow-up timer left from an earlier batch, which could otherwise send into this
    // one.
    d.ui.setTimerEnabled(TimerId::Timer6, false);
    d.sendWrite(*first);
    d.permitSoon();
    return true;
}

void Engine::sendBlockWrite(link::Bytes frame) {
    auto& d = *impl_;
    if (frame.size() < 4 || frame[0] != link::kUnitId) return;
    // Registered before sending, so the write is already outstanding when its answer arrives.
    // Frames that are too short or start with another unit id are dropped without a result.
    d.writes.startBlock(frame);
    d.sendFrame(frame);
    d.permitSoon();
}

void Engine::startDryContactReread() {
    auto& d = *impl_;
    d.setTimer1Interval(d.linkMode == link::LinkMode::Tcp ? interval::kTcpConnect
                                                          : interval::kSerialConnect);
    d.enableTimer1(true);
    d.sched.pollState = poll::kDryContacts;
    // pollIndex is the record type here, not a status block. Progress begins at 1 of 8, so the
    // first reply reports 12 percent after the 0 told below.
    d.sched.pollIndex = 6;
    d.sched.dryContactIndex = 1;
    d.sched.dialogReadMode = true;
    d.sched.sendPermit = true;
    d.sched.progressCount = 1;
    d.sched.progressTotal = kRereadProgressTotal;
    if (d.dialog) d.dialog->onRereadProgress(0);
}

void Engine::startSystemInfoReread() {
    auto& d = *impl_;
    // Leaves timer, interval and progress counters as they are, so it depends on Timer1 already
    // running.
    d.sched.pollState = poll::kSystemInfo;
    d.sched.pollIndex = 1;
    d.sched.dialogReadMode = true;
    d.sched.sendPermit = true;
}

// --- rectifier window -------------------------------------------------------------

void Engine::openRectifierWindow() {
    auto& d = *impl_;
    d.rectifierOpen = true;
    // Lets the watchdog bring polling back to the rectifiers if the state returns to status while
    // the window is open.
    d.log.DialogPollActive = true;
    d.sched.pollState = poll::kRectifiers;
    d.sched.pollIndex = 2;
    d.sched.sendPermit = true;
    d.startWatchdog();
}

void Engine::closeRectifierWindow() {
    auto& d = *impl_;
    d.rectifierOpen = false;
    d.sched.pollState = poll::kStatus;
    d.enableTimer1(true);
    d.log.DialogPollActive = false;
    d.sched.sendPermit = true;
    d.sched.pollIndex = 0;
}

void Engine::setRectifierListener(RectifierListener* listener) {
    impl_->rectifierListener = listener;
}

// --- history ----------------------------------------------------------------------

void Engine::setLogListener(LogListener* listener) { impl_->logListener = listener; }

void Engine::startLogTransfer(device::LogKind kind) {
    auto& d = *impl_;
    // Any other kind is ignored before anything changes, so a running transfer is not disturbed.
    if (kind != device::LogKind::Alarm && kind != device::LogKind::Data &&
        kind != device::LogKind::Event)
        return;
    // Fixes the mode for the whole transfer; later changes of the wish wait for the next one.
    d.settings.fastLogTransfer = d.fastLogWanted;
    d.log.LogCurrent = 1;
    d.log.LogTotal = 0;
    d.log.LogActive = true;
    d.log.LogType = kind;
    d.log.DialogPollActive = true;
    d.sched.pollState = poll::kLogCount;
    // Ends a driver run left from an earlier transfer, so the start below begins afresh.
    d.fastLog.stop();
    d.startWatchdog();
    // A completed transfer stopped the poll timer; "New Request" needs it back.
    if (!d.timer1Enabled) d.enableTimer1(true);
    // Comes last because the driver's first request is built from the log fields and poll state
    // set above. In the ordinary mode the count request waits for a permitted tick.
    if (d.fastLogRunning()) d.fastLog.start(d.fastLogJob, d.fastClockMs);
}

void Engine::stopLogTransfer() {
    auto& d = *impl_;
    if (!d.log.LogActive && !d.log.DialogPollActive) return;
    // LogCurrent is the record being waited for, so one fewer has arrived: waiting for 13 of 50
    // keeps 12. It must be worked out before LogTotal is cleared.
    const int kept = d.log.LogTotal > 0 ? d.log.LogCurrent - 1 : 0;
    d.log.LogActive = false;
    d.log.DialogPollActive = false;
    d.log.LogTotal = 0;
    d.fastLog.stop();
    d.sched.pollState = poll::kStatus;
    d.sched.pollIndex = 0;
    d.sched.sendPermit = true;
    d.enableTimer1(true);
    // Told last, when the state is already reset, so the listener may start a new transfer from
    // the callback.
    if (d.logListener) d.logListener->onLogStopped(kept);
}

// Unlike stopLogTransfer(), this neither tells the listener nor raises the permit; the status
// request waits for the normal countdown.
void Engine::closeLogViewer(bool closeButton) {
    auto& d = *impl_;
    d.log.LogActive = false;
    d.enableTimer1(true);
    d.sched.pollState = poll::kStatus;
    d.sched.pollIndex = 0;
    if (closeButton) d.log.LogCurrent = 1;
    // Left set, the watchdog would pull polling back into the log states.
    d.log.DialogPollActive = false;
    d.log.LogTotal = 0;
    d.fastLog.stop();
}

// --- read access --------------------------------------------------------------------

const device::DeviceSnapshot& Engine::snapshot() const { return impl_->snapshot; }
const link::PollScheduler& Engine::scheduler() const { return impl_->sched; }
const device::LogTransfer& Engine::logTransfer() const { return impl_->log; }
const link::WriteQueue& Engine::writeQueue() const { return impl_->writes.queue(); }
const link::LinkFraming& Engine::framing() const { return impl_->framing; }
const link::RxCounters& Engine::rxCounters() const { return impl_->rx.counters(); }
std::uint8_t Engine::pollState() const { return impl_->sched.pollState; }
link::LinkMode Engine::linkMode() const { return impl_->linkMode; }
int Engine::userLevel() const { return impl_->userLevel; }
bool Engine::alarmTestRunning() const { return impl_->alarmTestRunning; }
bool Engine::capacityChanged() const { return impl_->writes.capacityChanged(); }
// Stays true in the gap where the batch is answered and just the follow-up write is waiting for
// Timer6.
bool Engine::writeOutstanding() const {
    return impl_->writes.writeOutstanding() || impl_->writes.followUpPending();
}
const link::Bytes& Engine::lastWriteFrame() const { return impl_->writes.lastWriteFrame(); }
bool Engine::dialogPollActive() const { return impl_->log.DialogPollActive; }
bool Engine::isStale() const { return impl_->staleWatch.stale(); }
int Engine::timer1IntervalMs() const { return impl_->timer1Interval; }
bool Engine::timer1Enabled() const { return impl_->timer1Enabled; }
const EngineSettings& Engine::settings() const { return impl_->settings; }
void Engine::setFastLogTransfer(bool on) {
    impl_->fastLogWanted = on;
    // settings is left alone while a transfer is active, because fastLogRunning() reads it on
    // every tick and reply.
    if (!impl_->log.LogActive) impl_->settings.fastLogTransfer = on;
}

}  // namespace mvr::session
