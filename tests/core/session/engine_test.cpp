/*
 * Drives a session engine tick by tick and checks the frames it writes, its poll state and what it
 * shows the user. The EngineRig supplies the loop: a tick lets the engine send, and unless silent
 * is set the model answers within that tick, so a test can stop the answers and feed its own
 * through reply(). Tests that need a running link first bring it to poll state 0, then open a
 * dialog, start a write or let the line go quiet. Poll state and timer pace carry over from step
 * to step, so the order of calls matters.
 */
#include "core/session/engine.h"

#include <gtest/gtest.h>

#include <deque>

#include "core/device/device_snapshot.h"
#include "core/link/rx_assembler.h"
#include "tests/core/session/engine_harness.h"
#include "tests/support/hex.h"

using namespace mvr;
using link::Bytes;
using session::MessageKind;
using session::TimerId;
using test::EngineRig;
using test::Hex;
using test::ToHex;

namespace {

// Matched whole against the message text, leading space and spelling included, so a change to the
// engine's wording has to be made here too.
const std::string kSuccess = " Setting Sucess!!";
const std::string kFail = " Setting Fail!!";

// Hex text lets a failed comparison print the frames in the same form as the expected lists.
std::vector<std::string> hexes(const std::vector<Bytes>& frames) {
    std::vector<std::string> out;
    for (const auto& f : frames) out.push_back(ToHex(f));
    return out;
}

// Runs the start-up sequence to status polling.
void connectAndLoad(EngineRig& rig) {
    rig.engine.connectSerial();
    // Start-up takes seven requests, one every third tick, so it is through after 19 ticks. The
    // limit of 40 leaves room and still ends the loop if the sequence stalls.
    for (int i = 0; i < 40 && rig.engine.pollState() != 0; ++i) rig.tick();
    // A failed ASSERT returns from this helper alone; the calling test runs on.
    ASSERT_EQ(rig.engine.pollState(), 0);
    // On to the first status request, which sets the polling pace.
    while (rig.engine.timer1IntervalMs() != 200) rig.tick();
}

}  // namespace

// Start-up asks for system information, dry contacts 1 to 5 and the identity, then reads two
// register blocks in turn. The model answers within the tick, so each reply has moved the sequence
// on before the next request is due.
TEST(EngineStartup, SequenceByteForByteThenAlternatingBlocks) {
    EngineRig rig;
    rig.engine.connectSerial();
    EXPECT_EQ(rig.rec.intervals[TimerId::Timer1], 40);
    EXPECT_TRUE(rig.rec.enabled[TimerId::Timer1]);
    // Thirty ticks at one request in three give ten sends, on ticks 0, 3 and so on up to 27. A
    // shifted permit shows up here even when the frames themselves are right.
    std::vector<std::size_t> sendTicks;
    for (int t = 0; t < 30; ++t) {
        if (rig.tick() > 0) sendTicks.push_back(static_cast<std::size_t>(t));
    }
    // The eighth request reads 0x7F = 127 registers from 0x0001 and the ninth 0x33 = 51 from
    // 0x1001, with start and count laid out as in Modbus function 04. The tenth is the first block
    // again, which shows the alternation.
    const std::vector<std::string> expected = {"01 64 00 02 01 01",    "01 64 00 03 01 06 01",
                                               "01 64 00 03 01 06 02", "01 64 00 03 01 06 03",
                                               "01 64 00 03 01 06 04", "01 64 00 03 01 06 05",
                                               "01 47 00 01 01",       "01 04 00 01 00 7F",
                                               "01 04 10 01 00 33",    "01 04 00 01 00 7F"};
    EXPECT_EQ(hexes(rig.sent()), expected);
    // The serial envelope is two check bytes after the frame; the six bytes before them are the
    // same as on TCP.
    EXPECT_EQ(ToHex(rig.rec.wire[0]), "01 64 00 02 01 01 11 92");
    EXPECT_EQ(ToHex(rig.rec.wire[7]), "01 04 00 01 00 7F E0 2A");
    // One request every third tick.
    for (std::size_t i = 0; i < sendTicks.size(); ++i) EXPECT_EQ(sendTicks[i], 3 * i);
    // The bracketed number is the poll state in hexadecimal, so state 20 appears as 14 in a later
    // test. Trace i belongs to request i here because each permit sends a frame.
    EXPECT_EQ(rig.rec.traces[0], "RectMode >>  [ 03 ]");
    EXPECT_EQ(rig.rec.traces[6], "RectMode >>  [ 05 ]");
    EXPECT_EQ(rig.rec.traces[7], "RectMode >>  [ 00 ]");
    // Polling pace once in state 0, gauge hidden, loading pictures followed the count.
    EXPECT_EQ(rig.rec.intervals[TimerId::Timer1], 200);
    EXPECT_EQ(rig.rec.gaugeVisible, (std::vector<bool>{true, false}));
    ASSERT_FALSE(rig.rec.pictures.empty());
    EXPECT_EQ(rig.rec.pictures.front(), std::make_pair(true, false));
    EXPECT_EQ(rig.rec.pictures.back(), std::make_pair(false, true));
    // The requests on ticks 21, 24 and 27 are status, network and status, hence two decodes
    // against one.
    EXPECT_EQ(rig.rec.statusDecodes, 2);
    EXPECT_EQ(rig.rec.networkDecodes, 1);
    EXPECT_EQ(rig.engine.snapshot().reg(0x01), rig.model.reg(0x01));
}

// Replies arrive in single bytes and in reads of five. On TCP a five-byte read ends inside the
// six-byte header, before the low byte of the length, so the engine has to hold a partial header
// until more arrives.
TEST(EngineStartup, RepliesCutIntoSmallReadsOnBothLinks) {
    for (const bool tcp : {false, true}) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}}) {
            EngineRig rig;
            rig.chunk = chunk;
            tcp ? rig.engine.connectTcp() : rig.engine.connectSerial();
            for (int i = 0; i < 60 && rig.rec.statusDecodes < 2; ++i) rig.tick();
            EXPECT_EQ(rig.rec.statusDecodes, 2) << tcp << " " << chunk;
            EXPECT_EQ(rig.rec.networkDecodes, 1) << tcp << " " << chunk;
            // One accepted reply for each frame sent means that none was lost or counted twice,
            // however it was cut.
            EXPECT_EQ(rig.engine.rxCounters().accepted, rig.rec.wire.size());
        }
    }
}

// Polling moves on by answers, not by time: without an answer the same block is requested again at
// each permit.
TEST(EngineStartup, SilenceRepeatsAndWrongCountReasks) {
    EngineRig rig;
    connectAndLoad(rig);
    rig.silent = true;
    const std::size_t before = rig.rec.wire.size();
    // Nine ticks hold three permits, so three copies of one request are expected.
    rig.tick(9);
    auto sent = rig.sent();
    ASSERT_EQ(sent.size(), before + 3);
    for (std::size_t i = before; i < sent.size(); ++i) EXPECT_EQ(sent[i], sent[before]);
    // Index 0 waits for the status block, so the reply handed in next is the network block, and
    // the other way round. Accepting it would decode registers at the wrong addresses.
    const int index = rig.engine.scheduler().pollIndex;
    // A block reply of the other size is ignored and the same block asked again.
    rig.reply(index == 0 ? test::NetworkBlockReply() : test::StatusBlockReply());
    EXPECT_EQ(rig.engine.scheduler().pollIndex, index);
    rig.tick(3);
    EXPECT_EQ(rig.sent().back(), sent[before]);
    // Timer stays at polling pace, gauge hidden.
    EXPECT_EQ(rig.rec.gaugeVisible.back(), false);
}

// A start-up reply counts only while its own step is waiting. If a late one could move the state,
// polling would fall back into the middle of start-up.
TEST(EngineStartup, LateStartupRepliesDoNotMoveStatusPolling) {
    EngineRig rig;
    connectAndLoad(rig);
    rig.silent = true;
    rig.reply(test::SystemInfoReply());
    rig.reply(test::DryContactReply(5));
    rig.reply(test::IdentityReply());
    EXPECT_EQ(rig.engine.pollState(), 0);
    // A repeated answer for one contact does not skip the next.
    EngineRig fresh;
    // Silent before connecting, so the model adds no answers to the replies below. The first
    // answer for contact 1 moves the index to 2; the second no longer matches the contact waited
    // for and leaves it there.
    fresh.silent = true;
    fresh.engine.connectSerial();
    fresh.reply(test::SystemInfoReply());
    fresh.reply(test::DryContactReply(1));
    fresh.reply(test::DryContactReply(1));
    EXPECT_EQ(fresh.engine.scheduler().dryContactIndex, 2);
}

TEST(EngineScheduler, PausedStateSendsNothingButTracesOnPermit) {
    EngineRig rig;
    connectAndLoad(rig);
    rig.engine.openDialog();
    const std::size_t sends = rig.rec.wire.size();
    const std::size_t traces = rig.rec.traces.size();
    rig.tick(12);
    // At most the permit already raised goes out as a trace.
    EXPECT_EQ(rig.rec.wire.size(), sends);
    // A permit may have been raised just before the dialog opened, so one more trace is allowed
    // but not required.
    EXPECT_LE(rig.rec.traces.size(), traces + 1);
    const std::size_t settled = rig.rec.traces.size();
    // The send count is not compared after this point, because startBatch writes its first pair
    // within the call.
    ASSERT_TRUE(rig.engine.startBatch({{0x42, 1}}));
    rig.tick(12);
    EXPECT_EQ(rig.rec.traces.size(), settled + 1);
    EXPECT_EQ(rig.rec.traces.back(), "RectMode >>  [ 14 ]");
    rig.engine.closeDialog();
    EXPECT_EQ(rig.engine.pollState(), 0);
    // One tick is enough to bring the status request. Polling restarts from that block although
    // the network block was next when the dialog opened.
    rig.tick();
    EXPECT_EQ(ToHex(rig.sent().back()), "01 04 00 01 00 7F");
}

// The write queue is a stack: the last pair given goes out first and the first pair last. Register
// 6 is therefore listed first, to be written after the other five. In the frames 45 becomes 00 2D
// and 2026 becomes 07 EA.
TEST(EngineWrites, DateTimeBatchLeavesMinuteFirstSecondLast) {
    EngineRig rig;
    connectAndLoad(rig);
    rig.engine.openDialog();
    const std::size_t before = rig.rec.wire.size();
    ASSERT_TRUE(rig.engine.startBatch(
        {{0x06, 30}, {0x01, 2026}, {0x02, 1}, {0x03, 2}, {0x04, 10}, {0x05, 45}}));
    // The first write leaves inside startBatch, without waiting for a tick. The other five wait
    // for echoes, so no result can be known yet.
    EXPECT_EQ(rig.rec.wire.size(), before + 1);
    EXPECT_TRUE(rig.rec.messages.empty());
    // The model answers within the tick; each answer releases the next pair.
    rig.tick();
    const auto sent = rig.sent();
    const std::vector<Bytes> writes(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end());
    EXPECT_EQ(hexes(writes), (std::vector<std::string>{"01 06 00 05 00 2D", "01 06 00 04 00 0A",
                                                       "01 06 00 03 00 02", "01 06 00 02 00 01",
                                                       "01 06 00 01 07 EA", "01 06 00 06 00 1E"}));
    // Six writes give a single box, shown once the last echo is in.
    ASSERT_EQ(rig.rec.messages.size(), 1u);
    EXPECT_EQ(rig.rec.messages[0], std::make_pair(MessageKind::Information, kSuccess));
    EXPECT_EQ(rig.engine.pollState(), 20);  // serial: paused until the dialog closes
}

// Passing true asks for a closing step: after the last echo the engine starts Timer6, and when
// that fires it writes 10 to register 0x37. Success is held back until this write has been
// answered as well.
TEST(EngineWrites, CapacityBatchEndsWithFollowUpWriteThenSuccess) {
    EngineRig rig;
    connectAndLoad(rig);
    rig.engine.openDialog();
    ASSERT_TRUE(rig.engine.startBatch({{0x31, 535}, {0x44, 3}}, true));
    rig.tick();
    EXPECT_TRUE(rig.rec.messages.empty());
    EXPECT_TRUE(rig.rec.enabled[TimerId::Timer6]);
    EXPECT_EQ(rig.rec.intervals[TimerId::Timer6], 1000);
    // The test fires the timer by hand. The handler switches it off again, so the follow-up write
    // does not repeat every second.
    rig.engine.onTimer6Tick();
    EXPECT_FALSE(rig.rec.enabled[TimerId::Timer6]);
    EXPECT_EQ(ToHex(rig.rec.wire.back()), ToHex(link::SerialEnvelope(Hex("01 06 00 37 00 0A"))));
    EXPECT_TRUE(rig.rec.messages.empty());
    rig.tick();
    ASSERT_EQ(rig.rec.messages.size(), 1u);
    EXPECT_EQ(rig.rec.messages[0].second, kSuccess);
    EXPECT_EQ(rig.model.reg(0x37), 10);
}

// Each case has a rig of its own, so messages and poll state from one cannot leak into the next.
TEST(EngineWrites, RefusedAndUnansweredWritesFail) {
    {
        EngineRig rig;
        connectAndLoad(rig);
        rig.engine.openDialog();
        // A refusal is still an answer, so it fails the batch within one tick and does not wait
        // for the time-out.
        rig.model.setRefuseWrites(true);
        ASSERT_TRUE(rig.engine.startBatch({{0x42, 1}}));
        rig.tick();
        ASSERT_EQ(rig.rec.messages.size(), 1u);
        EXPECT_EQ(rig.rec.messages[0], std::make_pair(MessageKind::Error, kFail));
        EXPECT_FALSE(rig.engine.writeOutstanding());
    }
    {
        EngineRig rig;
        connectAndLoad(rig);
        rig.engine.openDialog();
        rig.silent = true;
        // Stack order sends 0x43 first. 0x42 is still queued when the time-out strikes and has to
        // be dropped with it, or it would go out after the failure was shown.
        ASSERT_TRUE(rig.engine.startBatch({{0x42, 1}, {0x43, 1}}));
        // 3 s at 200 ms a tick.
        rig.tick(14);
        EXPECT_TRUE(rig.rec.messages.empty());
        // The fifteenth tick makes 15 x 200 = 3000 ms; at fourteen, 2800 ms, the write was still
        // pending.
        rig.tick();
        ASSERT_EQ(rig.rec.messages.size(), 1u);
        EXPECT_EQ(rig.rec.messages[0], std::make_pair(MessageKind::Error, kFail));
        EXPECT_TRUE(rig.engine.writeQueue().empty());
        // The answer arriving after the failure is not a success.
        rig.reply(Hex("01 06 00 43 00 01"));
        EXPECT_EQ(rig.rec.messages.size(), 1u);
    }
    {
        // Over TCP a refused write ends the batch and polling resumes at once.
        EngineRig rig;
        rig.engine.connectTcp();
        // 300 ms is the polling pace on TCP, against 200 on serial, so waiting for it takes the
        // rig past start-up.
        for (int i = 0; i < 60 && rig.engine.timer1IntervalMs() != 300; ++i) rig.tick();
        rig.model.setRefuseWrites(true);
        // No dialog is open, yet the batch itself pauses polling in state 20. 0x44 goes first and
        // is refused, and since that ends the batch, 0x43 brings no second box.
        ASSERT_TRUE(rig.engine.startBatch({{0x43, 1}, {0x44, 2}}));
        EXPECT_EQ(rig.engine.pollState(), 20);
        rig.tick();
        ASSERT_EQ(rig.rec.messages.size(), 1u);
        EXPECT_EQ(rig.rec.messages[0], std::make_pair(MessageKind::Error, kFail));
        EXPECT_EQ(rig.engine.pollState(), 0);
    }
    {
        // A disconnect drops the batch quietly instead of failing it on the next connect.
        EngineRig rig;
        connectAndLoad(rig);
        rig.silent = true;
        rig.engine.openDialog();
        ASSERT_TRUE(rig.engine.startBatch({{0x42, 1}}));
        // The outstanding write is forgotten here, which leaves no time-out to report after the
        // next connect.
        rig.engine.disconnect();
        EXPECT_FALSE(rig.engine.writeOutstanding());
        rig.engine.connectSerial();
        rig.tick(30);
        EXPECT_TRUE(rig.rec.messages.empty());
    }
}

// An echo counts when a write is outstanding and both register and value match it. The replies go
// from an echo with no write at all, through a wrong value and a wrong register, to the true echo,
// which must still succeed after the strays.
TEST(EngineWrites, StrayOrMismatchedEchoNeverShowsSuccess) {
    EngineRig rig;
    connectAndLoad(rig);
    rig.silent = true;
    rig.reply(Hex("01 06 00 42 00 01"));
    EXPECT_TRUE(rig.rec.messages.empty());
    rig.engine.openDialog();
    ASSERT_TRUE(rig.engine.startBatch({{0x42, 1}}));
    rig.reply(Hex("01 06 00 42 00 02"));
    rig.reply(Hex("01 06 00 41 00 01"));
    EXPECT_TRUE(rig.rec.messages.empty());
    rig.reply(Hex("01 06 00 42 00 01"));
    ASSERT_EQ(rig.rec.messages.size(), 1u);
    EXPECT_EQ(rig.rec.messages[0].second, kSuccess);
}

// A block write is answered by a result frame, not by an echo, so both outcomes come from what the
// reply says.
TEST(EngineWrites, BlockWriteResultAndLastWriteFrame) {
    struct Listener : session::DialogListener {
        std::vector<bool> results;
        void onWriteResult(bool ok) override { results.push_back(ok); }
    } listener;
    EngineRig rig;
    connectAndLoad(rig);
    rig.engine.setDialogListener(&listener);
    rig.engine.openDialog();
    // Dry-contact record 2 written: use 2, NO, name "AB", no alarms.
    const Bytes frame = link::PrivateFrame(0x64, Hex("01 07 02 02 02 02 41 42 00"));
    rig.engine.sendBlockWrite(frame);
    rig.tick();
    ASSERT_EQ(rig.rec.messages.size(), 1u);
    EXPECT_EQ(rig.rec.messages[0].second, kSuccess);
    // The frame is kept without its envelope and so compares equal to what the caller passed in.
    EXPECT_EQ(rig.engine.lastWriteFrame(), frame);
    // Polling is paused and no reread was started, yet the snapshot already has the new name; 41
    // 42 in the frame is ASCII for AB.
    EXPECT_EQ(rig.engine.snapshot().dryContact(2)->Name(), "AB");
    rig.model.setFailBlockWrites(true);
    rig.engine.sendBlockWrite(frame);
    rig.tick();
    ASSERT_EQ(rig.rec.messages.size(), 2u);
    EXPECT_EQ(rig.rec.messages[1], std::make_pair(MessageKind::Error, kFail));
    EXPECT_EQ(listener.results, (std::vector<bool>{true, false}));
    // A second result for the same write is not shown again.
    rig.reply(Hex("01 64 00 04 01 07 00 01"));
    // The failure above closed the write, so the extra result finds nothing outstanding. Without
    // that rule a repeated reply would open another box.
    EXPECT_EQ(rig.rec.messages.size(), 2u);
    rig.engine.setDialogListener(nullptr);
}

// A caller that reports results itself hears them without the boxes; a
// dialog (the default) gets its box as before.
TEST(EngineWrites, AListenerThatSummarisesGetsNoResultBoxes) {
    struct Quiet : session::DialogListener {
        std::vector<bool> results;
        void onWriteResult(bool ok) override { results.push_back(ok); }
        // Returning false turns off the boxes for register batches and block writes alike, while
        // onWriteResult goes on being called.
        bool showsResultBoxes() const override { return false; }
    } quiet;
    EngineRig rig;
    connectAndLoad(rig);
    rig.engine.setDialogListener(&quiet);
    rig.engine.openDialog();
    ASSERT_TRUE(rig.engine.startBatch({{0x42, 1}}));
    rig.tick();
    const Bytes frame = link::PrivateFrame(0x64, Hex("01 07 02 02 02 02 41 42 00"));
    rig.model.setFailBlockWrites(true);
    rig.engine.sendBlockWrite(frame);
    rig.tick();
    // True comes from the register batch, false from the block write that the model was told to
    // fail.
    EXPECT_EQ(quiet.results, (std::vector<bool>{true, false}));
    EXPECT_TRUE(rig.rec.messages.empty());
    // With no listener set the engine shows its boxes again, so a batch like the first one now
    // ends in a message.
    rig.engine.setDialogListener(nullptr);
    ASSERT_TRUE(rig.engine.startBatch({{0x42, 1}}));
    rig.tick();
    ASSERT_EQ(rig.rec.messages.size(), 1u);
    EXPECT_EQ(rig.rec.messages[0].second, kSuccess);
}

TEST(EngineWrites, TcpBatchResumesPollingAtOnce) {
    EngineRig rig;
    rig.engine.connectTcp();
    for (int i = 0; i < 60 && rig.engine.timer1IntervalMs() != 300; ++i) rig.tick();
    ASSERT_EQ(rig.engine.pollState(), 0);
    EXPECT_EQ(rig.rec.intervals[TimerId::Timer1], 300);
    // The TCP header holds the counter 0001, two zero bytes and the length 0006 for the six bytes
    // that follow. There are no check bytes at the end.
    EXPECT_EQ(ToHex(rig.rec.wire[0]), "00 01 00 00 00 06 01 64 00 02 01 01");
    ASSERT_TRUE(rig.engine.startBatch({{0x43, 1}}));
    EXPECT_EQ(rig.engine.pollState(), 20);
    rig.tick();
    // The last echo itself brings polling back, without a closeDialog call.
    EXPECT_EQ(rig.engine.pollState(), 0);
    ASSERT_EQ(rig.rec.messages.size(), 1u);
    // A late reply carrying an old transaction counter is dropped.
    const std::size_t decodes = static_cast<std::size_t>(rig.rec.statusDecodes);
    // Counter 1 belonged to the first request of the connection, answered long ago. The body is a
    // proper status block, so it is the counter that gets it rejected.
    rig.engine.onBytesReceived(link::TcpEnvelope(1, test::StatusBlockReply()));
    EXPECT_EQ(static_cast<std::size_t>(rig.rec.statusDecodes), decodes);
}

// With a TcpLinkControl set, connectTcp starts the connect through it and the engine holds its
// first request until onTcpConnected arrives.
TEST(EngineLink, TcpSendWaitsForTheConnectItStarted) {
    struct Tcp : link::TcpLinkControl {
        bool connected = false;
        int reconnects = 0;
        bool isConnected() const override { return connected; }
        void reconnect() override { ++reconnects; }
    } tcp;
    EngineRig rig;
    rig.engine.setTcpControl(&tcp);
    rig.engine.connectTcp();
    EXPECT_EQ(tcp.reconnects, 1);
    rig.engine.onTimer1Tick();
    EXPECT_TRUE(rig.rec.wire.empty());
    EXPECT_EQ(rig.rec.indicator.back(), session::LinkIndicator::Grey);
    tcp.connected = true;
    rig.engine.onTcpConnected();
    // onTcpConnected sends the held request itself, with no further tick. The counter is still 1,
    // so the tick that found no connection used up no number.
    ASSERT_EQ(rig.rec.wire.size(), 1u);
    EXPECT_EQ(ToHex(rig.rec.wire[0]), "00 01 00 00 00 06 01 64 00 02 01 01");
    EXPECT_EQ(rig.rec.indicator.back(), session::LinkIndicator::Green);
    // A failed first connect is reported once; later attempts stay quiet.
    EngineRig other;
    other.engine.setTcpControl(&tcp);
    // Both rigs share this control, so it has to be put back to disconnected before the second one
    // connects.
    tcp.connected = false;
    other.engine.connectTcp();
    other.engine.onTcpConnectFailed();
    other.engine.onTimer1Tick();
    other.engine.onTcpConnectFailed();
    ASSERT_EQ(other.rec.messages.size(), 1u);
    EXPECT_EQ(other.rec.messages[0].second, "Please, Check PC Lan Port Connection!");
}

TEST(EngineStale, ValuesGoStaleAndFreshAgain) {
    session::EngineSettings settings;
    settings.staleTimeoutMs = 5000;
    EngineRig rig(settings);
    connectAndLoad(rig);
    rig.silent = true;
    rig.tick(24);  // 4.8 s at 200 ms
    EXPECT_TRUE(rig.rec.staleChanges.empty());
    // The twenty-fifth tick reaches 25 x 200 = 5000 ms, so the change is reported at the limit
    // itself and not one tick later.
    rig.tick();
    EXPECT_EQ(rig.rec.staleChanges, (std::vector<bool>{true}));
    EXPECT_TRUE(rig.engine.isStale());
    // Staleness is reported when it changes, so ten more silent ticks add no entry.
    rig.tick(10);
    EXPECT_EQ(rig.rec.staleChanges.size(), 1u);
    rig.silent = false;
    // Three ticks cover one permit wherever the count stood, so an answer arrives and clears the
    // stale state.
    rig.tick(3);
    EXPECT_EQ(rig.rec.staleChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(rig.engine.isStale());
}

// State 12 polls the rectifiers while their window is open. The watchdog puts that state back if
// something else moved it, and has to stop doing so once the window closes, or status polling
// could not resume.
TEST(EngineRectifiers, WindowPollsAndWatchdogRestoresItsState) {
    struct Listener : session::RectifierListener {
        int decodes = 0;
        void onRectifiersDecoded() override { ++decodes; }
    } listener;
    EngineRig rig;
    connectAndLoad(rig);
    rig.engine.setRectifierListener(&listener);
    rig.engine.openRectifierWindow();
    EXPECT_TRUE(rig.rec.enabled[TimerId::Watchdog]);
    rig.tick(6);
    EXPECT_EQ(ToHex(rig.sent().back()), "01 44 00 01 01");
    EXPECT_GE(listener.decodes, 1);
    // The snapshot counts records from 0 and the model counts rectifiers from 1.
    EXPECT_EQ(rig.engine.snapshot().rectifierRecords[0].Id, rig.model.rectifier(1).id);
    rig.engine.closeDialog();  // something else put polling back to 0
    rig.engine.onWatchdogTick();
    EXPECT_EQ(rig.engine.pollState(), 12);
    rig.engine.closeRectifierWindow();
    rig.engine.onWatchdogTick();
    EXPECT_EQ(rig.engine.pollState(), 0);
    rig.tick();
    EXPECT_EQ(ToHex(rig.sent().back()), "01 04 00 01 00 7F");
    rig.engine.setRectifierListener(nullptr);
}

// The reread runs at the start-up pace of 40 ms. At its end dialogReadMode must be off and the
// index back at 0, so that the next poll is an ordinary status request.
TEST(EngineReread, DryContactRereadEndsBackInTheDialog) {
    struct Listener : session::DialogListener {
        std::vector<int> progress;
        int done = 0;
        void onRereadProgress(int p) override { progress.push_back(p); }
        void onRereadDone() override { ++done; }
    } listener;
    EngineRig rig;
    connectAndLoad(rig);
    rig.engine.openDialog();
    rig.engine.setDialogListener(&listener);
    rig.engine.startDryContactReread();
    EXPECT_EQ(rig.rec.intervals[TimerId::Timer1], 40);
    for (int i = 0; i < 30 && listener.done == 0; ++i) rig.tick();
    EXPECT_EQ(listener.done, 1);
    EXPECT_EQ(listener.progress.front(), 0);
    // Integer division gives 500 / 8 = 62, so the last progress value is 62 and not 100. The end
    // is told by onRereadDone.
    EXPECT_EQ(listener.progress.back(), 5 * 100 / 8);
    EXPECT_EQ(rig.engine.pollState(), 0);
    EXPECT_EQ(rig.engine.scheduler().pollIndex, 0);
    EXPECT_FALSE(rig.engine.scheduler().dialogReadMode);
    rig.engine.setDialogListener(nullptr);
}

// A new batch replaces the one in progress: unsent pairs are dropped and the outstanding write is
// forgotten.
TEST(EngineWrites, SecondBatchDiscardsTheRestOfTheFirst) {
    EngineRig rig;
    connectAndLoad(rig);
    rig.silent = true;
    rig.engine.openDialog();
    ASSERT_TRUE(rig.engine.startBatch({{0x30, 1}, {0x31, 2}, {0x32, 3}}));
    ASSERT_TRUE(rig.engine.startBatch({{0x42, 1}}));
    // The second batch's one pair left inside startBatch, so an empty stack shows that 0x31 and
    // 0x30 are gone as well.
    EXPECT_EQ(rig.engine.writeQueue().top(), 0u);
    // The first batch's answer no longer counts.
    rig.reply(Hex("01 06 00 32 00 03"));
    // That echo matches the first batch's opening write exactly, so it is ignored because the
    // write was replaced, not because of its content.
    EXPECT_TRUE(rig.rec.messages.empty());
    rig.reply(Hex("01 06 00 42 00 01"));
    ASSERT_EQ(rig.rec.messages.size(), 1u);
    EXPECT_EQ(rig.rec.messages[0].second, kSuccess);
    // Nothing of the first batch follows.
    const std::size_t sends = rig.rec.wire.size();
    rig.tick(6);
    EXPECT_EQ(rig.rec.wire.size(), sends);
}

// While an alarm test runs, the end of a serial batch leads to state 0 even though the dialog is
// still open; otherwise it stays at 20. The polling pace also doubles from 200 to 400 ms.
TEST(EngineScheduler, AlarmTestSlowsSerialPollingAndResumesAfterItsBatch) {
    EngineRig rig;
    connectAndLoad(rig);
    rig.engine.setAlarmTestRunning(true);
    rig.engine.openDialog();
    ASSERT_TRUE(rig.engine.startBatch({{0x67, 1}, {0x66, 1}}));
    rig.tick();
    ASSERT_EQ(rig.rec.messages.size(), 1u);
    // With the test running the batch's end returns to polling, at 400 ms.
    EXPECT_EQ(rig.engine.pollState(), 0);
    rig.tick(4);
    EXPECT_EQ(rig.rec.intervals[TimerId::Timer1], 400);
    EXPECT_EQ(rig.sent().back()[1], 0x04);
}

// A Modbus exception carries the refused function plus 0x80: 84 refuses a read by 04, 86 a write
// by 06. The engine has to compare it with the function of the outstanding write, or a late poll
// refusal would fail a batch that the controller may still accept.
TEST(EngineExceptions, DroppedWhilePollingAndOnlyTheWrittenFunctionsFailsABatch) {
    EngineRig rig;
    connectAndLoad(rig);
    rig.silent = true;
    const int decodes = rig.rec.statusDecodes;
    const int index = rig.engine.scheduler().pollIndex;
    // A refused block read: no decode, no box, the same block asked again.
    rig.reply(Hex("01 84 02"));
    EXPECT_EQ(rig.rec.statusDecodes, decodes);
    EXPECT_EQ(rig.engine.scheduler().pollIndex, index);
    EXPECT_TRUE(rig.rec.messages.empty());

    rig.engine.openDialog();
    ASSERT_TRUE(rig.engine.startBatch({{0x42, 1}}));
    // A late refusal of the poll is not the answer to the write.
    rig.reply(Hex("01 84 02"));
    EXPECT_TRUE(rig.engine.writeOutstanding());
    EXPECT_TRUE(rig.rec.messages.empty());
    rig.reply(Hex("01 86 02"));
    EXPECT_FALSE(rig.engine.writeOutstanding());
    ASSERT_EQ(rig.rec.messages.size(), 1u);
    EXPECT_EQ(rig.rec.messages[0], std::make_pair(MessageKind::Error, kFail));
}

TEST(EngineLink, TcpControllerSlowerThanThePollRateStillGetsThrough) {
    // Each answer comes back five ticks (100 ms at 20 ms) after its request: later
    // than the next copy of the same request, which leaves every third tick.
    EngineRig rig;
    rig.silent = true;  // answered by hand below, late
    rig.engine.connectTcp();
    std::deque<std::pair<int, link::Bytes>> inFlight;
    std::size_t seen = 0;
    // The limit of 400 ticks turns a stalled sequence into failed checks below instead of an
    // endless loop.
    for (int t = 0; t < 400 && rig.rec.networkDecodes == 0; ++t) {
        rig.tick();
        for (; seen < rig.rec.wire.size(); ++seen) {
            const link::Bytes& wire = rig.rec.wire[seen];
            // A request from tick 0 is repeated on tick 3 with a new counter, and the answer to
            // the first comes on tick 5. If the engine took the newest counter alone, such answers
            // would be dropped and start-up would stall.
            const auto counter = link::UnpackWord16(wire[0], wire[1]);
            const link::Bytes answer =
                rig.model.handleFrame(test::StripEnvelope(wire, link::LinkMode::Tcp));
            inFlight.emplace_back(t + 5, link::TcpEnvelope(counter, answer));
        }
        // Due ticks are queued in rising order, so looking at the front is enough and answers
        // arrive in the order of their requests.
        while (!inFlight.empty() && inFlight.front().first <= t) {
            rig.engine.onBytesReceived(inFlight.front().second);
            inFlight.pop_front();
        }
    }
    EXPECT_EQ(rig.engine.pollState(), 0) << "the start-up sequence never finished";
    EXPECT_GT(rig.rec.statusDecodes, 0);
    EXPECT_GT(rig.rec.networkDecodes, 0);
}
