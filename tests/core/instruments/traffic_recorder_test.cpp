/*
 * Sends serial traffic through LinkTraffic in pieces, as a port delivers it, and compares the log
 * with the bytes that went in. The first test damages and omits some replies, then checks that the
 * received entries joined together equal the input and that the counters agree. The second checks
 * that an unfinished frame is logged when a log request makes the assembler start over.
 */
#include "core/instruments/traffic_recorder.h"

#include <gtest/gtest.h>

#include <random>

#include "core/link/frames.h"
#include "tests/support/hex.h"

namespace mvr::instruments {
namespace {

using mvr::test::Hex;
using mvr::test::ToHex;

// A status-block reply whose data holds a false frame start every six bytes.
link::Bytes statusReply(std::uint8_t seed) {
    link::Bytes frame = {0x01, 0x04, 0xFE};
    // All four look like the beginning of a frame. 01 41 02 58 even announces 0x0258, or 600
    // bytes, more than a whole reply, so an assembler that believed it after a CRC error would
    // swallow the replies behind it.
    const link::Bytes starts[] = {Hex("01 04 FE"), Hex("01 41 02 58"), Hex("01 06 00 37"),
                                  Hex("01 41 00 20")};
    for (std::size_t i = 0; frame.size() < 3 + 254; ++i) {
        const link::Bytes& s = starts[i % 4];
        frame.insert(frame.end(), s.begin(), s.end());
        // Fills up to the next multiple of six with bytes that depend on the seed, so replies with
        // different seeds differ.
        while (frame.size() % 6 && frame.size() < 3 + 254)
            frame.push_back(static_cast<std::uint8_t>(seed + frame.size()));
    }
    frame.resize(3 + 254);
    return link::SerialEnvelope(frame);
}

// 41 polls over serial; two replies corrupted, five never come.  The monitor
// shows every received byte once, in order, and one line per damaged reply.
TEST(LinkTraffic, CorruptedSerialStreamShowsEachByteOnceAndCountsEachReplyOnce) {
    LinkTraffic traffic;
    link::LinkFraming framing;
    // The fixed seed cuts the replies into the same pieces on every run.
    std::mt19937 rng(41);
    link::Bytes received;
    std::int64_t t = 0;
    for (int i = 0; i < 41; ++i) {
        traffic.sent(framing.wrap(link::LinkMode::Serial, link::ReadRegisters(0x0001, 0x007F)),
                     {t += 300, ""});
        if (i == 7 || i == 13 || i == 14 || i == 22 || i == 30) continue;  // dropped
        link::Bytes reply = statusReply(static_cast<std::uint8_t>(i));
        // Flips one bit in byte 50 or 65, inside the data. The header and its length stay intact,
        // and only the CRC can reveal the damage.
        if (i == 10 || i == 25) reply[40 + i] ^= 0x08;  // corrupted
        // Copied after the damage, because the log must show the bytes as they arrived.
        received.insert(received.end(), reply.begin(), reply.end());
        for (std::size_t pos = 0; pos < reply.size();) {
            const std::size_t n = std::min<std::size_t>(reply.size() - pos, 1 + rng() % 64);
            traffic.received(std::span(reply).subspan(pos, n), {t += 2, ""});
            pos += n;
        }
    }
    traffic.sent(framing.wrap(link::LinkMode::Serial, link::ReadRegisters(0x0001, 0x007F)),
                 {t += 300, ""});

    link::Bytes shown;
    std::vector<std::string> dropped;
    for (std::size_t i = 0; i < traffic.log().size(); ++i) {
        const TrafficEntry& e = traffic.log().at(i);
        if (e.direction != Direction::Received) continue;
        EXPECT_FALSE(e.raw.empty()) << e.text;
        shown.insert(shown.end(), e.raw.begin(), e.raw.end());
        if (e.kind == FrameKind::Dropped) dropped.push_back(formatEntry(e));
    }
    // 41 polls less 5 without a reply leave 36 replies of 259 bytes.
    EXPECT_EQ(shown.size(), 36u * 259u);
    EXPECT_EQ(ToHex(shown), ToHex(received));
    ASSERT_EQ(dropped.size(), 2u);
    for (const auto& line : dropped) {
        EXPECT_NE(line.find("CRC error \u2014 dropped  |  01 04 FE"), std::string::npos);
        // A byte takes two digits and a space, with no space after the last: 259 * 3 - 1 = 776
        // characters.
        EXPECT_EQ(line.size() - line.find("|  ") - 3, 259u * 3 - 1);  // the whole reply
    }
    const LinkCounts& c = traffic.stats().counts();
    EXPECT_EQ(c.requests, 42u);
    // 36 replies arrived and 2 failed the CRC. Those two have the kind Dropped but are counted in
    // crcErrors, not in dropped.
    EXPECT_EQ(c.replies, 34u);
    EXPECT_EQ(c.crcErrors, 2u);
    EXPECT_EQ(c.dropped, 0u);
    EXPECT_NE(
        traffic.stats().summary().find("CRC errors: 2\nException replies: 0\nOther dropped: 0"),
        std::string::npos);
}

// A log request restarts the assembler: the bytes it held are still shown.
TEST(LinkTraffic, BytesHeldWhenTheAssemblerRestartsAreShown) {
    LinkTraffic traffic;
    link::LinkFraming framing;
    // The third byte promises four data bytes and only one has come, so the assembler holds all
    // four bytes and waits.
    traffic.received(Hex("01 04 04 00"), {1, ""});
    traffic.sent(framing.wrap(link::LinkMode::Serial, link::SendLogRequest(0x01, 0x41, 1, 0, 0)),
                 {2, ""});
    // The held bytes must be logged before the request that caused the restart.
    ASSERT_EQ(traffic.log().size(), 2u);
    EXPECT_EQ(traffic.log().at(0).direction, Direction::Received);
    EXPECT_EQ(formatEntry(traffic.log().at(0)),
              "  RX  incomplete frame \u2014 dropped  |  01 04 04 00");
    EXPECT_EQ(traffic.log().at(1).direction, Direction::Sent);
}

}  // namespace
}  // namespace mvr::instruments
