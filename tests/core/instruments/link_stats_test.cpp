/*
 * Feeds LinkStats a scripted run of requests and replies with times in milliseconds, and fills a
 * small TrafficLog beyond its capacity. The first checks how replies are paired with the
 * outstanding request to give latencies and timeouts, the second which entries survive and how
 * they are filtered.
 */
#include "core/instruments/link_stats.h"

#include <gtest/gtest.h>

#include "core/instruments/traffic_log.h"

namespace mvr::instruments {
namespace {

TEST(LinkStats, LatencyTimeoutsAndReset) {
    LinkStats s;
    EXPECT_FALSE(s.medianLatencyMs());
    s.requestSent(0);
    s.replyAccepted(30);
    s.requestSent(100);
    s.requestSent(200);  // the one sent at 100 was never answered
    // An exception also answers the request: 210 - 200 gives a latency of 10 ms.
    s.exceptionReply(210);
    s.replyAccepted(215);  // a duplicate: nothing outstanding, no latency
    s.requestSent(300);
    s.replyAccepted(320);
    s.crcError();
    s.reconnected();

    const LinkCounts& c = s.counts();
    EXPECT_EQ(c.requests, 4u);
    // Replies are those at 30, 215 and 320. The duplicate counts although it has no latency, and
    // the exception is counted only under exceptions.
    EXPECT_EQ(c.replies, 3u);
    EXPECT_EQ(c.exceptions, 1u);
    EXPECT_EQ(c.timeouts, 1u);
    EXPECT_EQ(c.crcErrors, 1u);
    EXPECT_EQ(c.reconnects, 1u);
    EXPECT_EQ(s.lastLatencyMs(), 20);
    EXPECT_EQ(s.worstLatencyMs(), 30);
    EXPECT_EQ(s.medianLatencyMs(), 20);  // of 30, 10, 20
    EXPECT_NE(s.summary().find("Latency last 20 ms, median 20 ms, worst 30 ms"), std::string::npos);

    s.requestSent(400);
    s.replyAccepted(440);  // latencies 30 10 20 40: median between 20 and 30
    EXPECT_EQ(s.medianLatencyMs(), 25);

    s.reset();
    EXPECT_EQ(s.counts().requests, 0u);
    EXPECT_FALSE(s.worstLatencyMs());
    s.replyAccepted(500);  // nothing outstanding after a reset
    EXPECT_FALSE(s.lastLatencyMs());
}

TEST(TrafficLog, KeepsTheLastNAndFilters) {
    TrafficLog log(3);
    for (int i = 0; i < 5; ++i)
        log.push({i,
                  std::to_string(i),
                  Direction::Sent,
                  i % 2 ? FrameKind::Write : FrameKind::Poll,
                  {static_cast<std::uint8_t>(i)},
                  "f" + std::to_string(i)});
    // Entries f0 and f1 have been pushed out, yet lastSerial still counts all five pushes.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.at(0).text, "f2");
    EXPECT_EQ(log.dropped(), 2u);
    EXPECT_EQ(log.lastSerial(), 5u);
    // Of the kept entries 2, 3 and 4, only the odd one is a Write, so the mask leaves a single
    // line.
    EXPECT_EQ(log.text(kindBit(FrameKind::Write)), "3  TX  f3  |  03\n");
    // Shrinking discards the oldest entries, so the newest one stays.
    log.setCapacity(1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.at(0).text, "f4");
    log.setCapacity(0);  // never below one entry
    EXPECT_EQ(log.capacity(), 1u);
    log.clear();
    EXPECT_EQ(log.size(), 0u);
}

}  // namespace
}  // namespace mvr::instruments
