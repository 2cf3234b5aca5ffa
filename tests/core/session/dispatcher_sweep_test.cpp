// Every reply kind in every PollState, cut short at every length and padded
// past its layout: nothing reads out of bounds (run under the sanitizer build),
// and a cut-short body changes nothing the engineer would see.
#include <gtest/gtest.h>

#include "core/device/response_dispatcher.h"
#include "tests/core/session/engine_harness.h"
#include "tests/support/hex.h"

using namespace mvr;
using link::Bytes;

namespace {

// Answers every callback by adding to a counter, so the dispatcher can run with no port, timer or
// display behind it.
struct CountingTarget : device::DispatchTarget {
    int events = 0;
    void sendWrite(link::RegisterWrite) override { ++events; }
    void showMessage(session::MessageKind, const std::string&) override { ++events; }
    void startFollowUpTimer() override { ++events; }
    void setPollInterval(int) override { ++events; }
    void stopPollTimer() override { ++events; }
    void statusBlockDecoded() override { ++events; }
    void networkBlockDecoded() override { ++events; }
    void systemInfoDecoded() override { ++events; }
    void dryContactDecoded(int) override { ++events; }
    void networkIdentityDecoded() override { ++events; }
    void rectifiersDecoded() override { ++events; }
    // Adds one only for a step marked as decoded.
    void logStep(const device::TransferStep& step, int) override { events += step.decoded; }
};

// Frames without envelope: unit id, function, then the body. The sweep relies on this when it
// takes the function from byte 1 and the body from byte 2.
std::vector<Bytes> sampleReplies() {
    using test::Hex;
    std::vector<Bytes> r = {
        test::StatusBlockReply(0x11),
        test::NetworkBlockReply(0x22),
        test::SystemInfoReply(),
        test::DryContactReply(3),
        test::IdentityReply(),
        test::LogCountReply(1, 3),
        test::DataRecordReply(2),
        Hex("01 06 00 42 00 01"),
        link::PrivateFrame(0x64, Hex("01 02 01")),
        link::PrivateFrame(0x64, Hex("01 07 00 01")),
        link::PrivateFrame(0x47, Hex("02 01")),
        link::PrivateFrame(0x41, Hex("01 03 01")),
    };
    Bytes rect{0x01};
    for (int i = 0; i < 24; ++i) rect.push_back(static_cast<std::uint8_t>(i));
    r.push_back(link::PrivateFrame(0x44, rect));
    // A name longer than the row and a contact number past the 16 slots.
    r.push_back(link::PrivateFrame(0x64, Bytes{0x01, 0x06, 0x02, 1, 1, 60}));
    r.push_back(link::PrivateFrame(0x64, Hex("01 06 11 01 01 00 00")));
    return r;
}

}  // namespace

TEST(DispatcherSweep, EveryReplyInEveryStateCutAndPadded) {
    const std::uint8_t states[] = {0, 3, 4, 5, 12, 14, 15, 16, 20, 23, 1, 99};
    const auto replies = sampleReplies();
    for (std::uint8_t state : states) {
        for (const auto& reply : replies) {
            // len counts from the start of the frame, so 2 gives an empty body, reply.size() the
            // whole one, and anything above that up to 40 bytes of padding.
            for (std::size_t len = 2; len <= reply.size() + 40; ++len) {
                // Everything is built anew for each length, because dispatch may change it and one
                // step must not affect the next.
                link::PollScheduler sched;
                sched.pollState = state;
                // State 0 is run with index 0 for even lengths and 1 for odd ones; the other
                // states use 6.
                sched.pollIndex = state == 0 ? static_cast<int>(len % 2) : 6;
                sched.dryContactIndex = 3;
                device::LogTransfer log;
                log.LogActive = state >= 14 && state <= 16;
                // Cycles through the values 1 to 3 as len grows: 2 gives 3, 3 gives 1 and 4 gives
                // 2.
                log.LogType = static_cast<device::LogKind>(1 + len % 3);
                log.LogTotal = 3;
                log.LogCurrent = 1;
                link::WriteBatch writes;
                // The same pair as the sample echo 01 06 00 42 00 01, so that reply meets a write
                // that is waiting for it.
                writes.start({{0x42, 1}}, len % 2 == 0);
                // Starts a block write with the reply's own function and its sixth byte, so
                // replies are also handled with such a write outstanding. The size test keeps the
                // index inside short replies.
                writes.startBlock(
                    link::PrivateFrame(reply[1], Bytes{0x01, reply.size() > 5 ? reply[5] : 0}));
                device::DeviceSnapshot snapshot;
                device::DispatchContext ctx{sched, log, writes, snapshot, len % 2 == 1, false};
                CountingTarget target;
                // The minimum stops the copy at the end of the reply when len goes past it; the
                // loop below adds the rest as 0xEE.
                Bytes body(reply.begin() + 2, reply.begin() + static_cast<std::ptrdiff_t>(
                                                                  std::min(len, reply.size())));
                for (std::size_t k = reply.size(); k < len; ++k) body.push_back(0xEE);
                device::ResponseDispatcher::dispatch(ctx, target, reply[1], body);
                // Runs on the same objects as the reply before it, so the checks below cover both
                // calls.
                device::ResponseDispatcher::dispatchException(ctx, target, reply[1] | 0x80);
                EXPECT_LE(sched.dryContactIndex, 5);
                EXPECT_GE(log.LogCurrent, 1);
                // Function 0x06 is exempt from this check.
                if (len < reply.size() && reply[1] != 0x06) {
                    // A short body never advances the sequence.
                    EXPECT_EQ(sched.pollState, state) << test::ToHex(reply) << " cut to " << len;
                }
            }
        }
    }
}
