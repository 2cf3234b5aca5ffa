/*
 * Runs the UDP engine without a socket or a clock. A recorder is datagram sink, user interface and
 * firmware port in one, and a test moves time on by calling tick, elapse or watchdogTick and
 * passes replies to onDatagram. The request state decides what a tick sends: a status poll, a
 * waiting settings frame, an alarm-log request, or nothing while polling is parked. Frames, trace
 * lines and decoded results collect in the recorder for comparison.
 */
#include "core/udp/udp_engine.h"

#include <gtest/gtest.h>

#include "core/device/formatters.h"
#include "tests/core/udp/udp_fixtures.h"
#include "tests/support/hex.h"

using mvr::test::Hex;
using mvr::test::ToHex;
using namespace mvr::udp;
using namespace mvr::udp::test;

namespace {

struct Recorder : DatagramSink, UdpUiPort, FirmwarePort {
    std::vector<Bytes> sent;
    std::vector<std::string> sentLines, receivedLines, console, information, log;
    int clears = 0;
    // Switched off to check that trace lines are counted without being built.
    bool shows = true;
    int interval = 0;
    bool schedulerOn = false;
    std::string stale;
    int statusPages = 0;
    int logTotal = -1, progress = -1;
    std::vector<std::vector<std::string>> rows;
    std::string complete, empty;

    void sendDatagram(const Bytes& d) override { sent.push_back(d); }
    bool showsTraces() const override { return shows; }
    void traceSent(const std::string& l) override { sentLines.push_back(l); }
    void traceReceived(const std::string& l) override { receivedLines.push_back(l); }
    // Empties both memos together and counts the call, so a test can tell how often a reset took
    // place.
    void clearTraces() override {
        ++clears;
        sentLines.clear();
        receivedLines.clear();
    }
    void consoleLine(const std::string& l) override { console.push_back(l); }
    void showInformation(const std::string& t) override { information.push_back(t); }
    void statusDecoded(const StatusPage&) override { ++statusPages; }
    // An empty string means that the link is not stale; a text is kept only while the flag is set.
    void staleChanged(bool s, const std::string& t) override { stale = s ? t : ""; }
    void setSchedulerInterval(int ms) override { interval = ms; }
    void setSchedulerEnabled(bool e) override { schedulerOn = e; }
    void logCountArrived(int total) override { logTotal = total; }
    void logProgress(int p, int) override { progress = p; }
    void logRecord(int row, const std::vector<std::string>& cells) override {
        // Rows count from 1, so row - 1 is the index and a row of 0 would reach outside the
        // vector. The list grows when a later row arrives.
        if (static_cast<int>(rows.size()) < row) rows.resize(static_cast<std::size_t>(row));
        rows[static_cast<std::size_t>(row - 1)] = cells;
    }
    void logRecordsArriving() override {}
    void logComplete(const std::string& m) override { complete = m; }
    void logEmpty(const std::string& m) override { empty = m; }
    // FirmwarePort
    void logLine(const std::string& l) override { log.push_back(l); }
    void setGauge(int) override {}
    void setStatusLabel(const std::string&) override {}
    void setRetryTimer(bool) override {}
    void setFlashTimer(bool) override {}
    void showError(const std::string&) override {}
    std::string timeText() override { return ""; }
};

struct Fixture : ::testing::Test {
    Recorder ui;
    // ui is passed twice, as the sink and as the user interface. It must stay declared before
    // engine, which is built with it.
    UdpEngine engine{ui, ui};
    // Each test begins connected, with the scheduler running and the trace memos already cleared
    // once.
    void SetUp() override { engine.connected(); }
    std::string lastSent() const { return ToHex(ui.sent.back()); }
    void receive(const Bytes& d) { engine.onDatagram(d); }
};

using UdpEngineTest = Fixture;

}  // namespace

TEST_F(UdpEngineTest, TickWritesTheConsoleLineAndSendsByState) {
    EXPECT_TRUE(ui.schedulerOn);
    EXPECT_EQ(ui.interval, 500);
    engine.tick();
    EXPECT_EQ(ui.console.back(), "RectMode >>  [ 00 ]");
    EXPECT_EQ(lastSent(), "CC CC AA AA 00 42 12 53 00 00 00 00");
    EXPECT_EQ(ui.sentLines.back(), "<0> CCCCAAAA0042125300000000");

    engine.startAlarmLog();
    engine.tick();
    EXPECT_EQ(ui.console.back(), "RectMode >>  [ 0E ]");
    // Reading the log runs the scheduler at 100 ms instead of the 500 ms used for status polling.
    EXPECT_EQ(ui.interval, 100);
    // Every second tick asks for the count; the sequence is shared with status requests.
    engine.tick();
    engine.tick();
    ASSERT_EQ(ui.sent.size(), 3u);
    EXPECT_EQ(ToHex(ui.sent[1]), "CC CC AA AA 00 12 34 56 00 01 01 00 00");
    EXPECT_EQ(ToHex(ui.sent[2]), "CC CC AA AA 00 12 34 56 00 02 01 00 00");
    engine.viewerClosed();
    engine.tick();
    // Sequences 1 and 2 went to the count requests, so status polling goes on with 3.
    EXPECT_EQ(lastSent(), "CC CC AA AA 00 42 12 53 00 03 00 00");
}

// Where nobody shows the traces no line is built, yet they are counted as
// before: the memos reset at the same moments and the numbering goes on.
TEST_F(UdpEngineTest, TracesNobodyShowsAreCountedNotBuilt) {
    ui.shows = false;
    for (int i = 0; i < 5; ++i) engine.tick();
    receive(Hex("01"));
    EXPECT_TRUE(ui.sentLines.empty());
    EXPECT_TRUE(ui.receivedLines.empty());
    EXPECT_EQ(engine.sentLines(), 5);
    EXPECT_EQ(engine.receivedLines(), 1);
    EXPECT_EQ(ui.sent.size(), 5u);  // the frames themselves still leave
    // The count stands at 5. These 1001 ticks take numbers 5 to 1000, then clear the memos and
    // take 0 to 4, so the next visible line is number 5.
    for (int i = 0; i <= 1000; ++i) engine.tick();
    EXPECT_EQ(ui.clears, 2);
    ui.shows = true;
    engine.tick();
    EXPECT_EQ(ui.sentLines.back().substr(0, 4), "<5> ");
}

TEST_F(UdpEngineTest, TraceMemosResetPastAThousandLines) {
    for (int i = 0; i <= 1000; ++i) engine.tick();
    EXPECT_EQ(ui.clears, 1);  // the one of the creation
    EXPECT_EQ(ui.sentLines.back().substr(0, 7), "<1000> ");
    engine.tick();  // counter is 1001: cleared before this line
    EXPECT_EQ(ui.clears, 2);
    EXPECT_EQ(ui.sentLines.size(), 1u);
    EXPECT_EQ(ui.sentLines[0].substr(0, 4), "<0> ");

    // The first 1001 datagrams take numbers 0 to 1000; the last one clears the memos and becomes
    // number 0.
    for (int i = 0; i <= 1001; ++i) receive(Hex("01"));
    EXPECT_EQ(ui.clears, 3);
    EXPECT_EQ(ui.receivedLines.front(), "<0> 01");

    // A log count the controller never answers: the requests alone reset the memos.
    engine.startAlarmLog();
    // A request leaves on every second tick, so 2004 ticks make 1002 requests, enough to pass the
    // limit once but not twice.
    for (int i = 0; i < 2 * 1002; ++i) engine.tick();
    EXPECT_EQ(ui.clears, 4);
    EXPECT_LE(ui.sentLines.size(), 1001u);
    EXPECT_EQ(ui.sentLines.front().substr(0, 4), "<0> ");
}

TEST_F(UdpEngineTest, RoutingByCommandCode) {
    receive(Hex("00 00 00 00 00 98 76 11"));
    // Setting answers are recognised by bytes 5 to 8. The first four bytes may differ, and extra
    // bytes at the end do no harm.
    receive(Hex("12 34 56 78 00 98 32 11 FF FF"));
    receive(Hex("CC CC AA AA 00 98 12 11"));
    receive(Hex("CC CC AA AA 00 98 56 11 01"));
    EXPECT_EQ(ui.information, std::vector<std::string>(4, " Setting Sucess!!"));
    receive(Hex("CC CC AA AA 00 98 56"));  // shorter than the envelope
    // Long enough, but 12 instead of 11 in the last place matches no known answer.
    receive(Hex("CC CC AA AA 00 98 56 12"));
    receive({});
    EXPECT_EQ(ui.information.size(), 4u);
    // Tracing comes before routing: the four accepted datagrams and the three ignored ones, even
    // the empty one, each leave a line.
    EXPECT_EQ(ui.receivedLines.size(), 7u);
    EXPECT_EQ(ui.receivedLines[0], "<0> 0000000000987611");
    EXPECT_EQ(ui.receivedLines[6], "<6> ");

    auto status = StatusReplyBytes({.w = {{6, 220}}});
    receive(status);
    EXPECT_EQ(ui.statusPages, 1);
    EXPECT_EQ(engine.lastStatus()->text("edtACV"), "220 V");
    // The code still says status, but at 300 bytes the reply does not decode, so no second page is
    // reported.
    status.resize(300);
    receive(status);
    EXPECT_EQ(ui.statusPages, 1);
}

TEST_F(UdpEngineTest, SettingsFrameGoesOnTheNextTickThenPollingParks) {
    engine.dialogOpened();
    engine.tick();
    // An open dialog parks the polling, so the tick sends nothing.
    EXPECT_TRUE(ui.sent.empty());
    engine.submitSettings(SettingsKind::Ip, Hex("0A 00 00 05 FF FF FF 00 0A 00 00 01"));
    // submitSettings only stores the frame and sets state 5. The tick sends it and moves to state
    // 20, where later ticks stay silent until the dialog closes.
    EXPECT_EQ(engine.requestState(), 5);
    engine.tick();
    EXPECT_EQ(lastSent(), "CC CC AA AA 00 98 76 54 0A 00 00 05 FF FF FF 00 0A 00 00 01");
    EXPECT_EQ(ui.sentLines.back().substr(0, 4), "<0> ");
    EXPECT_EQ(engine.requestState(), 20);
    engine.tick();
    EXPECT_EQ(ui.sent.size(), 1u);
    engine.dialogClosed();
    EXPECT_EQ(engine.requestState(), 0);

    // Closed before the tick: the frame still goes out, then status polling resumes.
    struct Case {
        SettingsKind kind;
        const char* code;
    } cases[] = {{SettingsKind::Acl, "00 98 32 10"},
                 {SettingsKind::Alarm, "00 98 12 34"},
                 {SettingsKind::Operation, "00 98 56 78"}};
    for (const auto& c : cases) {
        engine.dialogOpened();
        engine.submitSettings(c.kind, Hex("01"));
        engine.dialogClosed();
        engine.tick();
        EXPECT_EQ(lastSent(), std::string("CC CC AA AA ") + c.code + " 01");
        // With the dialog already closed the state goes to 0 rather than 20, otherwise polling
        // would stay parked.
        EXPECT_EQ(engine.requestState(), 0);
        engine.tick();
        EXPECT_EQ(lastSent().substr(0, 23), "CC CC AA AA 00 42 12 53");
    }
}

TEST_F(UdpEngineTest, AlarmLogAsksFromTheHighestIndexAndFillsRowsInOrder) {
    engine.startAlarmLog();
    engine.tick();
    receive(LogCountReply(3));
    EXPECT_EQ(ui.logTotal, 3);
    // The first count moves the engine from asking for the count, state 14, to asking for records,
    // state 15.
    EXPECT_EQ(engine.requestState(), 15);
    receive(LogCountReply(7));  // a second answer to a repeated count request
    EXPECT_EQ(engine.logTotal(), 3);

    std::vector<int> asked;
    // The guard ends the loop after 20 rounds if the log never completes.
    for (int guard = 0; guard < 20 && engine.logActive(); ++guard) {
        engine.tick();
        const Bytes& req = ui.sent.back();
        ASSERT_EQ(req.size(), 13u);
        // The index sits in the last two bytes of the 13-byte request, high byte first.
        const int index = req[11] << 8 | req[12];
        asked.push_back(index);
        LogRecordFields f;
        f.index = static_cast<std::uint16_t>(index);
        // The voltage carries the index, so a row shows which record filled it: index 2 gives 202
        // V and belongs in the first row.
        f.words[0] = static_cast<std::uint16_t>(200 + index);
        receive(LogRecordReply(f));
        receive(LogRecordReply(f));  // duplicate: must not fill the next row
    }
    EXPECT_EQ(asked, (std::vector<int>{2, 1, 0}));
    ASSERT_EQ(ui.rows.size(), 3u);
    EXPECT_EQ(ui.rows[0][0], "001");
    EXPECT_EQ(ui.rows[0][3], "202 V");
    EXPECT_EQ(ui.rows[2][0], "003");
    EXPECT_EQ(ui.rows[2][3], "200 V");
    EXPECT_EQ(ui.progress, 100);
    EXPECT_EQ(ui.complete, "3개 데이터\r저장됨!!");
    // A finished log stops the scheduler although the state is back at 0. Polling starts again
    // once the viewer closes.
    EXPECT_FALSE(ui.schedulerOn);
    EXPECT_EQ(engine.requestState(), 0);

    // "New Request" in the viewer reads the log again.
    engine.startAlarmLog();
    EXPECT_TRUE(ui.schedulerOn);
    EXPECT_EQ(engine.requestState(), 14);

    engine.viewerClosed();
    EXPECT_TRUE(ui.schedulerOn);
    EXPECT_EQ(ui.interval, 500);
}

TEST_F(UdpEngineTest, EmptyLogAndTheWatchdog) {
    engine.startAlarmLog();
    receive(LogCountReply(0));
    EXPECT_EQ(ui.empty, "Log data가 없습니다.");
    EXPECT_FALSE(engine.logActive());
    const auto sent = ui.sent.size();
    engine.tick();
    EXPECT_EQ(ui.sent.size(), sent);  // polling waits for the viewer to close
    engine.viewerClosed();
    engine.tick();
    EXPECT_EQ(lastSent().substr(0, 23), "CC CC AA AA 00 42 12 53");

    engine.startAlarmLog();
    receive(LogCountReply(2));
    // Takes the state away while the log is still active, and the watchdog has to put 15 back.
    engine.setRequestState(0);
    engine.watchdogTick();
    EXPECT_EQ(engine.requestState(), 15);
    engine.stopAlarmLog();
    engine.watchdogTick();
    // Once the log is stopped the watchdog parks the engine in state 20 instead, and a late record
    // must not add a row.
    EXPECT_EQ(engine.requestState(), 20);
    receive(LogRecordReply({.index = 1}));
    EXPECT_TRUE(ui.rows.empty());
}

TEST_F(UdpEngineTest, StaleAfterSilenceClearedByTheNextReply) {
    engine.elapse(4000);
    EXPECT_EQ(ui.stale, "");
    // The silent times add up: 4000 and 1000 ms reach the 5 s limit. A total of 7500 ms is shown
    // as 7 s, because part seconds are cut off.
    engine.elapse(1000);
    EXPECT_EQ(ui.stale, "No reply for 5 s");
    engine.elapse(2500);
    EXPECT_EQ(ui.stale, "No reply for 7 s");
    receive(StatusReplyBytes({}));
    EXPECT_EQ(ui.stale, "");
}

TEST_F(UdpEngineTest, UpdateRepliesReachOnlyAnOpenUpdateWindow) {
    receive(UpdateReply(0, 0));  // no window: nothing happens
    auto& update = engine.openUpdateWindow(ui);
    // Opening the update window parks polling, so no status request mixes with the firmware
    // frames.
    EXPECT_EQ(engine.requestState(), 20);
    update.loadImage(Bytes(10, 0xAB));
    ASSERT_TRUE(update.start());
    EXPECT_EQ(ui.sentLines.back(), "121234340040101000000000");  // unnumbered
    receive(UpdateReply(0, 0));
    EXPECT_EQ(update.updateStep(), 3);
    EXPECT_EQ(ToHex(ui.sent.back()).substr(0, 35), "12 12 34 34 00 40 10 10 00 01 00 01");
    engine.closeUpdateWindow();
    EXPECT_EQ(engine.requestState(), 0);
    const auto sent = ui.sent.size();
    // With the window open this answer would bring the end frame; after closing it must send
    // nothing.
    receive(UpdateReply(0, 1));
    EXPECT_EQ(ui.sent.size(), sent);
}

TEST_F(UdpEngineTest, DisconnectResetsTheLinkButNotTheSequence) {
    engine.tick();
    engine.startAlarmLog();
    engine.disconnected();
    EXPECT_FALSE(ui.schedulerOn);
    EXPECT_EQ(engine.requestState(), 0);
    EXPECT_FALSE(engine.logActive());
    // Disconnecting also clears the memos and restarts the trace numbering at 0.
    EXPECT_EQ(engine.sentLines(), 0);
    EXPECT_TRUE(ui.sentLines.empty());
    const auto sent = ui.sent.size();
    // A tick while disconnected must not send anything.
    engine.tick();
    EXPECT_EQ(ui.sent.size(), sent);
    engine.connected();
    engine.tick();
    // Sequence 0 was used before the break, so the first poll after reconnecting carries 1.
    EXPECT_EQ(lastSent(), "CC CC AA AA 00 42 12 53 00 01 00 00");
}
