#pragma once
// The one place where an accepted reply is interpreted: picks the decoder by
// function code, sub-command and what was asked (PollIndex, PollState), stores
// into the snapshot, answers write acknowledgements and moves the poll state
// on.  It owns no state: everything it changes is in the context, everything
// it asks of the outside world goes through the target (the engine).
#include <cstdint>
#include <span>
#include <string>

#include "core/device/device_snapshot.h"
#include "core/device/log_record_decoder.h"
#include "core/link/poll_scheduler.h"
#include "core/link/write_batch.h"
#include "core/session/ui_port.h"

namespace mvr::device {

struct DispatchContext {
    link::PollScheduler& scheduler;
    LogTransfer& log;
    link::WriteBatch& writes;
    DeviceSnapshot& snapshot;
    bool tcp = false;
    bool alarmTestRunning = false;
};

// What a reply asks of the world.  Called after the context has been updated,
// so a modal box opened from one of them finds the state settled.
class DispatchTarget {
public:
    virtual ~DispatchTarget() = default;
    virtual void sendWrite(link::RegisterWrite write) = 0;
    virtual void showMessage(session::MessageKind kind, const std::string& text) = 0;
    virtual void startFollowUpTimer() = 0;  // Timer6, one shot
    virtual void setPollInterval(int ms) = 0;
    virtual void stopPollTimer() = 0;
    virtual void statusBlockDecoded() {}
    virtual void networkBlockDecoded() {}
    virtual void systemInfoDecoded() {}
    virtual void dryContactDecoded(int /*contact*/) {}
    virtual void networkIdentityDecoded() {}
    virtual void rectifiersDecoded() {}
    virtual void writeResult(bool /*ok*/) {}
    virtual void rereadDone() {}
    virtual void logCount(int /*total*/) {}
    virtual void logEmpty() {}
    // One record reply went through the transfer step; `total` is LogTotal as
    // the step saw it (the last record sets it back to 0).
    virtual void logStep(const TransferStep& /*step*/, int /*total*/) {}
};

class ResponseDispatcher final {
public:
    // `payload` is the reply after its function code (`ReplyPayload`).
    static void dispatch(DispatchContext& ctx, DispatchTarget& target, std::uint8_t function,
                         std::span<const std::uint8_t> payload);
    // An exception reply (function code with bit 7 set): fails the write it answers.
    static void dispatchException(DispatchContext& ctx, DispatchTarget& target,
                                  std::uint8_t function);
    // The outstanding write waited too long (already abandoned in ctx.writes):
    // ends it as a refused one.  `registerBatch`: it was a register write.
    static void writeTimedOut(DispatchContext& ctx, DispatchTarget& target, bool registerBatch);

    static const std::string kSettingSuccess;
    static const std::string kSettingFail;
    static const std::string kNoHistoryData;
};

}  // namespace mvr::device
