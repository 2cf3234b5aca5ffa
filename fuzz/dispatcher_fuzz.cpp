// Arbitrary replies in every PollState with arbitrary queue and transfer
// state: the dispatcher never reads past a body or leaves the state out of range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/device/response_dispatcher.h"
#include "core/util/byte_reader.h"

namespace {
// Discards everything the dispatcher asks for, so a run is judged only by the state it leaves in
// the context.
struct NullTarget : mvr::device::DispatchTarget {
    void sendWrite(mvr::link::RegisterWrite) override {}
    void showMessage(mvr::session::MessageKind, const std::string&) override {}
    void startFollowUpTimer() override {}
    void setPollInterval(int) override {}
    void stopPollTimer() override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mvr::util::ByteReader in({data, size});
    const auto state = in.u8();
    const auto index = in.u8();
    const auto contact = in.u8();
    const auto flags = in.u8();
    const auto logTotal = in.u16be();
    const auto logCurrent = in.u16be();
    // One check covers the six reads above: a failed read poisons the reader, so the dereferences
    // below need eight header bytes.
    if (!in.ok()) return 0;

    mvr::link::PollScheduler sched;
    sched.pollState = *state;
    sched.pollIndex = *index % 8;
    // Starts within 1 to 5, the range checked again after each reply: a byte of 7 gives 1 + 7 % 5
    // = 3.
    sched.dryContactIndex = 1 + *contact % 5;
    sched.dialogReadMode = *flags & 1;
    mvr::device::LogTransfer log;
    log.LogActive = *flags & 2;
    log.DialogPollActive = *flags & 4;
    log.LogType = static_cast<mvr::device::LogKind>(1 + (*flags >> 3) % 3);
    log.LogTotal = *logTotal;
    // Runs from 1 to one past the total: total 3 and raw 7 give 1 + 7 % 4 = 4. The addition is
    // done in int, so a total of 65535 doesn't wrap to a zero divisor.
    log.LogCurrent = 1 + *logCurrent % (*logTotal + 1);
    mvr::link::WriteBatch writes;
    if (*flags & 0x20) writes.start({{0x42, 1}, {0x37, 10}}, *flags & 0x40);
    if (*flags & 0x80) writes.startBlock({0x01, *state, 0x00, 0x02, 0x01, *index});
    mvr::device::DeviceSnapshot snapshot;
    mvr::device::DispatchContext ctx{sched, log, writes, snapshot, (*contact & 0x80) != 0, false};
    NullTarget target;

    // Then replies: function code, body length, body.
    while (in.remaining() >= 2) {
        const std::uint8_t function = *in.u8();
        const std::size_t len = *in.u8();
        // A length beyond the input is cut to what remains, so the last reply may be shorter than
        // its length byte says.
        const auto body = in.bytes(std::min(len, in.remaining()));
        if (!body) break;
        // Copied so that ASan sees the exact end of the body.
        const std::vector<std::uint8_t> exact(body->begin(), body->end());
        if (function & 0x80) {
            mvr::device::ResponseDispatcher::dispatchException(ctx, target, function);
        } else {
            mvr::device::ResponseDispatcher::dispatch(ctx, target, function, exact);
        }
        if (sched.dryContactIndex < 1 || sched.dryContactIndex > 5) std::abort();
        // The row number is held to its lower bound only while a transfer is active.
        if (log.LogActive && log.LogCurrent < 1) std::abort();
    }
    return 0;
}
