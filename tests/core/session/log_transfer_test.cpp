/*
 * Checks how the engine downloads a log: it asks for the record count, then for one record at a
 * time from the highest index down to 0, and hands rows numbered from 1 to a LogListener. The
 * tests tick a loaded rig, or silence the model and feed replies by hand, then look at rows,
 * requests and poll state. A transfer takes over the poll timer, so several tests also follow how
 * status polling comes back. In fast mode the next request is sent on the answer instead of on a
 * later tick.
 */
#include <gtest/gtest.h>

#include "core/device/log_record_decoder.h"
#include "core/session/engine.h"
#include "tests/core/session/engine_harness.h"
#include "tests/support/hex.h"

using namespace mvr;
using link::Bytes;
using session::MessageKind;
using session::TimerId;
using test::EngineRig;
using test::ToHex;

namespace {

// complete and stopped start at -1 so that a call with 0 can be told from no call at all.
struct LogRecorder : session::LogListener {
    std::vector<int> counts;
    std::vector<std::pair<int, std::vector<std::string>>> rows;
    std::vector<int> progress;
    int complete = -1;
    int empty = 0;
    int stopped = -1;
    void onLogCount(int total) override { counts.push_back(total); }
    void onLogProgress(int percent, int) override { progress.push_back(percent); }
    void onLogRow(int row, const std::vector<std::string>& cells) override {
        rows.emplace_back(row, cells);
    }
    void onLogComplete(int count) override { complete = count; }
    void onLogEmpty() override { ++empty; }
    void onLogStopped(int kept) override { stopped = kept; }
};

sim::ModelOptions withAlarmRecords(int n) {
    auto o = EngineRig::QuietModel();
    o.alarmRecords = n;
    return o;
}

// Leaves the rig in steady status polling, so that what a test sees afterwards comes from the
// transfer and not from start-up.
void load(EngineRig& rig) {
    rig.engine.connectSerial();
    for (int i = 0; i < 40 && rig.engine.pollState() != 0; ++i) rig.tick();
    while (rig.engine.timer1IntervalMs() != 200) rig.tick();
}

// Picks out function 0x41, the log requests. Sent frames and wire entries share positions, so a
// wire size taken earlier serves as the starting point.
std::vector<std::string> logRequests(const EngineRig& rig, std::size_t from) {
    std::vector<std::string> out;
    const auto sent = rig.sent();
    for (std::size_t i = from; i < sent.size(); ++i) {
        if (sent[i].size() > 1 && sent[i][1] == 0x41) out.push_back(ToHex(sent[i]));
    }
    return out;
}

}  // namespace

// With three records the requests run through indexes 2, 1 and 0, and the answers fill rows 1, 2
// and 3.
TEST(LogTransfer, ThreeRecordsFillRowsNewestFirstThenStop) {
    EngineRig rig({}, withAlarmRecords(3));
    LogRecorder viewer;
    load(rig);
    rig.engine.setLogListener(&viewer);
    const std::size_t from = rig.rec.wire.size();
    rig.engine.startLogTransfer(device::LogKind::Alarm);
    EXPECT_TRUE(rig.rec.enabled[TimerId::Watchdog]);
    for (int i = 0; i < 60 && rig.engine.logTransfer().LogActive; ++i) {
        rig.tick();
        // The watchdog runs between ticks to show that it does not disturb a transfer in progress;
        // an extra or repeated request would break the exact list below.
        rig.engine.onWatchdogTick();
    }
    EXPECT_EQ(logRequests(rig, from),
              (std::vector<std::string>{"01 41 00 02 01 01", "01 41 00 04 01 02 00 02",
                                        "01 41 00 04 01 02 00 01", "01 41 00 04 01 02 00 00"}));
    EXPECT_EQ(viewer.counts, (std::vector<int>{3}));
    ASSERT_EQ(viewer.rows.size(), 3u);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(viewer.rows[static_cast<std::size_t>(r)].first, r + 1);
        EXPECT_EQ(viewer.rows[static_cast<std::size_t>(r)].second.at(0),
                  "00" + std::to_string(r + 1));
    }
    EXPECT_EQ(viewer.complete, 3);
    ASSERT_FALSE(rig.rec.messages.empty());
    EXPECT_EQ(
        rig.rec.messages.back(),
        std::make_pair(MessageKind::Information, device::LogRecordDecoder::completionMessage(3)));
    // A finished transfer leaves the poll timer off although the state is already 0. Polling waits
    // for the viewer to close.
    EXPECT_FALSE(rig.rec.enabled[TimerId::Timer1]);
    EXPECT_EQ(rig.engine.pollState(), 0);
    EXPECT_FALSE(rig.engine.dialogPollActive());
    // Closing the viewer brings status polling back from the status block.
    rig.engine.closeLogViewer(true);
    EXPECT_TRUE(rig.rec.enabled[TimerId::Timer1]);
    rig.tick(3);
    EXPECT_EQ(ToHex(rig.sent().back()), "01 04 00 01 00 7F");
    // viewer is declared after rig and so is destroyed first. Detaching it keeps the engine from
    // holding a pointer to a dead object.
    rig.engine.setLogListener(nullptr);
}

TEST(LogTransfer, EmptyLogSaysSoAndPollingResumes) {
    EngineRig rig({}, withAlarmRecords(0));
    LogRecorder viewer;
    load(rig);
    rig.engine.setLogListener(&viewer);
    rig.engine.startLogTransfer(device::LogKind::Alarm);
    for (int i = 0; i < 12 && viewer.empty == 0; ++i) rig.tick();
    ASSERT_EQ(viewer.empty, 1);
    EXPECT_EQ(rig.rec.messages.back(),
              std::make_pair(MessageKind::Plain, std::string("No History data")));
    EXPECT_EQ(rig.engine.pollState(), 0);
    // Unlike a finished transfer, an empty log needs no closeLogViewer call before block reads go
    // out again.
    rig.tick(3);
    EXPECT_EQ(rig.sent().back()[1], 0x04);
    // The watchdog leaves status polling alone: the transfer is over.
    rig.engine.onWatchdogTick();
    EXPECT_EQ(rig.engine.pollState(), 0);
    rig.engine.setLogListener(nullptr);
}

TEST(LogTransfer, StoppingAStalledTransferKeepsRowsAndResumesPolling) {
    EngineRig rig({}, withAlarmRecords(5));
    LogRecorder viewer;
    load(rig);
    rig.engine.setLogListener(&viewer);
    rig.engine.startLogTransfer(device::LogKind::Alarm);
    // Five records start at index 4, so after two rows the next request is for index 2, which is
    // the 00 02 at the end of the frame checked below.
    for (int i = 0; i < 60 && viewer.rows.size() < 2; ++i) rig.tick();
    ASSERT_EQ(viewer.rows.size(), 2u);
    rig.silent = true;
    const std::size_t from = rig.rec.wire.size();
    rig.tick(9);
    // The same record is asked again and again.
    const auto asked = logRequests(rig, from);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], "01 41 00 04 01 02 00 02");
    EXPECT_EQ(asked[2], asked[0]);
    // Stopping does not wait for an answer, so it works on a silent line too. The rows already
    // received stay and their number is reported.
    rig.engine.stopLogTransfer();
    EXPECT_EQ(viewer.stopped, 2);
    EXPECT_FALSE(rig.engine.logTransfer().LogActive);
    rig.engine.onWatchdogTick();
    EXPECT_EQ(rig.engine.pollState(), 0);
    rig.silent = false;
    rig.tick(3);
    EXPECT_EQ(ToHex(rig.sent().back()), "01 04 00 01 00 7F");
    // A record that straggles in afterwards is not decoded.
    rig.reply(test::DataRecordReply(2));
    // Index 2 was the very record being waited for, so it is turned down because the transfer has
    // ended, not because of its number.
    EXPECT_EQ(viewer.rows.size(), 2u);
    rig.engine.setLogListener(nullptr);
}

// State 14 asks for the count, 15 for the first record and 16 for those after it, and the timer
// goes from 40 to 30 ms once the first record is in. The model is silent, so each step is moved by
// a reply given by hand.
TEST(LogTransfer, CountOnEverySecondPermitAndDuplicateRecordsIgnored) {
    EngineRig rig;
    LogRecorder viewer;
    load(rig);
    rig.silent = true;
    rig.engine.setLogListener(&viewer);
    rig.engine.startLogTransfer(device::LogKind::Data);
    const std::size_t from = rig.rec.wire.size();
    rig.tick(12);
    // Permits on ticks 1, 4, 7, 10 (PollState 14): a count request on every second.
    EXPECT_EQ(logRequests(rig, from).size(), 2u);
    EXPECT_EQ(rig.rec.traces.back(), "RectMode >>  [ 0E ]");
    // Kind 2 is the data log, and a count of three makes index 2 the first record wanted.
    rig.reply(test::LogCountReply(2, 3));
    EXPECT_EQ(rig.engine.pollState(), 15);
    EXPECT_EQ(rig.rec.intervals[TimerId::Timer1], 40);
    // A repeated count reply does not restart anything.
    rig.reply(test::LogCountReply(2, 3));
    // The count had already been taken; a second call would mean that the transfer had begun
    // again.
    EXPECT_EQ(viewer.counts.size(), 1u);
    rig.reply(test::DataRecordReply(2));
    EXPECT_EQ(rig.engine.pollState(), 16);
    EXPECT_EQ(rig.rec.intervals[TimerId::Timer1], 30);
    // The answer to a repeated request for record 2 must not fill row 2.
    rig.reply(test::DataRecordReply(2));
    ASSERT_EQ(viewer.rows.size(), 1u);
    rig.reply(test::DataRecordReply(1));
    ASSERT_EQ(viewer.rows.size(), 2u);
    EXPECT_EQ(viewer.rows[1].first, 2);
    // Two of three rows are filled, so LogCurrent stands at 3, the row still to come.
    EXPECT_EQ(rig.engine.logTransfer().LogCurrent, 3);
    rig.engine.setLogListener(nullptr);
}

TEST(LogTransfer, ClosingTheViewerDuringCountEndsTheTransfer) {
    EngineRig rig;
    load(rig);
    rig.silent = true;
    rig.engine.startLogTransfer(device::LogKind::Event);
    rig.tick(4);
    rig.engine.closeLogViewer(false);
    // The watchdog must find no transfer to resume here, or it would take polling out of state 0
    // again.
    rig.engine.onWatchdogTick();
    EXPECT_EQ(rig.engine.pollState(), 0);
    EXPECT_FALSE(rig.engine.dialogPollActive());
    rig.tick(3);
    EXPECT_EQ(ToHex(rig.sent().back()), "01 04 00 01 00 7F");
    // The count arriving late finds no transfer.
    rig.reply(test::LogCountReply(3, 4));
    EXPECT_EQ(rig.engine.pollState(), 0);
}

// The first rig shows the chain of answers and requests, the second what the timer is still needed
// for: sending again when no answer comes.
TEST(LogTransferFast, NextRecordLeavesOnTheAnswerAndASilentOneIsResent) {
    session::EngineSettings fast;
    fast.fastLogTransfer = true;
    fast.fastLogTimeoutMs = 300;
    EngineRig rig(fast, withAlarmRecords(20));
    LogRecorder viewer;
    load(rig);
    rig.engine.setLogListener(&viewer);
    rig.engine.startLogTransfer(device::LogKind::Alarm);
    for (int i = 0; i < 12 && viewer.counts.empty(); ++i) rig.tick();
    // All twenty records followed the count within the same tick.
    EXPECT_EQ(viewer.counts, (std::vector<int>{20}));
    EXPECT_EQ(viewer.complete, 20);
    ASSERT_EQ(viewer.rows.size(), 20u);
    EXPECT_EQ(viewer.rows.back().first, 20);
    rig.engine.setLogListener(nullptr);

    // Silent controller: the same request again after the time-out, not before.
    EngineRig slow(fast);
    load(slow);
    slow.silent = true;
    slow.engine.startLogTransfer(device::LogKind::Alarm);
    // The count leaves at once, not on the poll timer's second permitted tick.
    ASSERT_FALSE(slow.sent().empty());
    EXPECT_EQ(ToHex(slow.sent().back()), "01 41 00 02 01 01");
    const std::size_t from = slow.rec.wire.size();
    slow.reply(test::LogCountReply(1, 5));
    // Five records make index 4 the first one, and its request leaves inside reply() with no tick
    // in between.
    ASSERT_EQ(slow.rec.wire.size(), from + 1);
    EXPECT_EQ(ToHex(slow.sent().back()), "01 41 00 04 01 02 00 04");
    slow.tick(7);  // 7 x 40 ms < 300 ms
    EXPECT_EQ(slow.rec.wire.size(), from + 1);
    // The resend is decided on a tick, so with a limit of 300 ms it comes on the eighth, at 8 x 40
    // = 320 ms.
    slow.tick(1);
    ASSERT_EQ(slow.rec.wire.size(), from + 2);
    EXPECT_EQ(slow.sent().back(), slow.sent()[from]);
    slow.engine.stopLogTransfer();
    slow.tick(3);
    EXPECT_EQ(ToHex(slow.sent().back()), "01 04 00 01 00 7F");
}

TEST(LogTransferFast, TheViewerHearsOfEachAnswerOnceTheNextRequestHasLeft) {
    // The viewer's work on a record (grid, labels, gauge) then overlaps the
    // next exchange on the line instead of delaying every request.
    struct LastSentWhenTold : session::LogListener {
        EngineRig* rig = nullptr;
        std::vector<std::string> seen;
        // Records the newest frame sent at the moment of the call, which turns the order of
        // sending and telling into text that can be compared.
        void note(const char* what) { seen.push_back(what + ToHex(rig->sent().back())); }
        void onLogCount(int) override { note("count: "); }
        void onLogRow(int, const std::vector<std::string>&) override { note("row: "); }
        void onLogComplete(int) override { note("complete: "); }
    };
    session::EngineSettings fast;
    fast.fastLogTransfer = true;
    EngineRig rig(fast, withAlarmRecords(3));
    LastSentWhenTold viewer;
    viewer.rig = &rig;
    load(rig);
    rig.engine.setLogListener(&viewer);
    rig.engine.startLogTransfer(device::LogKind::Alarm);
    // One count, three rows and one completion make the five entries waited for.
    for (int i = 0; i < 12 && viewer.seen.size() < 5; ++i) rig.tick();
    rig.engine.setLogListener(nullptr);
    // Row 1 is told when index 1 has already been requested. After index 0 there is nothing left
    // to ask for, so the last row and the completion show the same frame as row 2.
    EXPECT_EQ(viewer.seen, (std::vector<std::string>{
                               "count: 01 41 00 04 01 02 00 02",
                               "row: 01 41 00 04 01 02 00 01",
                               "row: 01 41 00 04 01 02 00 00",
                               "row: 01 41 00 04 01 02 00 00",
                               "complete: 01 41 00 04 01 02 00 00",
                           }));
}
