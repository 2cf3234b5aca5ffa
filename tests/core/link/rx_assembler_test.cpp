/*
 * Feeds RxAssembler serial and TCP byte streams, cut in different ways, and checks what it hands
 * back. push() returns a list of entries that can hold replies, exceptions, damage, noise and
 * notes of unfinished frames, and delivered() narrows it to replies and exceptions. An assembler
 * keeps unfinished bytes between calls, so the order of reads matters within a test. In TCP mode
 * the expected counter is set before the first read. The later serial tests also follow the raw
 * bytes of each entry through push(), requestSent() and drain().
 */
#include "core/link/rx_assembler.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/hex.h"

using namespace mvr::link;
using mvr::test::Hex;
using mvr::test::ToHex;

namespace {

// Keeps replies and exceptions in their order and leaves out the other kinds, so tests that care
// only about replies do not depend on how noise or damage is reported.
std::vector<RxFrame> delivered(const std::vector<RxFrame>& frames) {
    std::vector<RxFrame> out;
    for (const auto& f : frames) {
        if (f.kind == RxKind::Accepted || f.kind == RxKind::Exception) out.push_back(f);
    }
    return out;
}

// Uses one assembler for all reads, so a frame begun in one read can be finished by a later one.
std::vector<RxFrame> pushAll(RxAssembler& rx, const std::vector<Bytes>& reads) {
    std::vector<RxFrame> all;
    for (const auto& r : reads) {
        auto got = delivered(rx.push(r));
        all.insert(all.end(), got.begin(), got.end());
    }
    return all;
}

}  // namespace

TEST(RxAssemblerSerial, RepliesWholeSplitAndAfterNoise) {
    struct Case {
        const char* name;
        std::vector<const char*> reads;
        std::uint8_t function;
        // Everything after the function byte except the CRC, so it still holds the byte count of a
        // read reply (04) or the two length bytes of a private frame (00 02).
        const char* payload;
    } cases[] = {
        {"whole", {"01 04 04 00 DC 02 1C 3A D7"}, 0x04, "04 00 DC 02 1C"},
        {"three reads", {"01 04", "04 00 DC", "02 1C 3A D7"}, 0x04, "04 00 DC 02 1C"},
        {"noise first", {"FF 00 01 06 00 42 00 01 E8 1E"}, 0x06, "00 42 00 01"},
        {"private", {"01 64 00 02 01 01 11 92"}, 0x64, "00 02 01 01"},
        {"exception", {"01 84 02 C2 C1"}, 0x84, "02"},
    };
    for (const auto& c : cases) {
        RxAssembler rx;
        std::vector<Bytes> reads;
        for (auto r : c.reads) reads.push_back(Hex(r));
        const auto got = pushAll(rx, reads);
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].function, c.function) << c.name;
        EXPECT_EQ(ToHex(got[0].payload), c.payload) << c.name;
        // An exception carries the function code with its top bit set: 0x84 answers a request of
        // function 0x04.
        EXPECT_EQ(got[0].kind, (c.function & 0x80) ? RxKind::Exception : RxKind::Accepted);
        EXPECT_FALSE(rx.hasPartialFrame()) << c.name;
    }
}

TEST(RxAssemblerSerial, BadCrcLimitAndTwoRepliesInOneRead) {
    RxAssembler rx;
    // One data byte flipped: dropped, nothing delivered.
    auto out = rx.push(Hex("01 04 04 00 DD 02 1C 3A D7"));
    EXPECT_TRUE(delivered(out).empty());
    EXPECT_EQ(rx.counters().badCrc, 1u);

    // Length 600 is abandoned at once; the next reply in the same read survives.
    RxAssembler limit;
    // The length is read high byte first: 0x0258 = 600. The bytes 05 02 03 after it hold no 0x01,
    // so the next frame start is the real echo.
    out = limit.push(Hex("01 41 02 58 05 02 03 01 06 00 42 00 01 E8 1E"));
    ASSERT_EQ(delivered(out).size(), 1u);
    EXPECT_EQ(delivered(out)[0].function, 0x06);
    EXPECT_EQ(limit.counters().abandoned, 1u);
    // Length 0 is abandoned too; 596 is the largest taken.
    EXPECT_TRUE(delivered(limit.push(Hex("01 41 00 00"))).empty());
    // The count goes on from the length 600 case, because the same assembler is used.
    EXPECT_EQ(limit.counters().abandoned, 2u);
    // The fill 0x22 holds no 0x01, so the data of the frame refused further down offers no false
    // start that could be delivered in its place.
    Bytes big = PrivateFrame(0x41, Bytes(596, 0x22));
    EXPECT_EQ(delivered(limit.push(SerialEnvelope(big))).size(), 1u);
    Bytes tooBig = PrivateFrame(0x41, Bytes(597, 0x22));
    EXPECT_TRUE(delivered(limit.push(SerialEnvelope(tooBig))).empty());

    // The end of one reply and the start of the next in one read yield both.
    RxAssembler two;
    auto a = two.push(Hex("01 04 04 00 DC 02 1C 3A D7 01 06 00"));
    ASSERT_EQ(delivered(a).size(), 1u);
    // 01 06 00 is three bytes of an eight-byte echo. The entry only reports that more is awaited;
    // the bytes stay in the assembler, and the next push completes them.
    EXPECT_EQ(a.back().kind, RxKind::Incomplete);
    auto b = two.push(Hex("42 00 01 E8 1E"));
    ASSERT_EQ(delivered(b).size(), 1u);
    EXPECT_EQ(ToHex(delivered(b)[0].payload), "00 42 00 01");
}

TEST(RxAssemblerSerial, FalseStartInNoiseDoesNotSwallowTheReply) {
    RxAssembler rx;
    // "01 06" in the noise starts a false write echo that fails its CRC; the
    // scan resumes right after its 0x01 and finds the real reply.
    const auto got = delivered(rx.push(Hex("01 06 01 04 04 00 DC 02 1C 3A D7")));
    // The false echo spans eight bytes, 01 06 01 04 04 00 DC 02, and so covers most of the real
    // reply. Dropping all eight after the CRC failure would lose that reply.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(ToHex(got[0].payload), "04 00 DC 02 1C");
}

TEST(RxAssemblerTcp, HeaderFramingCounterAndSplits) {
    RxAssembler rx(LinkMode::Tcp);
    rx.setExpectedTransaction(0x0007);
    // Counter 0007, protocol 0000 and length 0007, which counts from the unit id to the end of the
    // data. There is no CRC in this mode.
    auto got = delivered(rx.push(Hex("00 07 00 00 00 07 01 04 04 00 DC 02 1C")));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].function, 0x04);
    EXPECT_EQ(ToHex(got[0].payload), "04 00 DC 02 1C");

    // A late reply to an earlier request is dropped.
    auto old = rx.push(Hex("00 06 00 00 00 07 01 04 04 00 DC 02 1C"));
    EXPECT_TRUE(delivered(old).empty());
    EXPECT_EQ(rx.counters().stale, 1u);
    // ...unless that request was the same one, sent again under a new counter.
    rx.setExpectedTransaction(0x0010);
    rx.addExpectedTransaction(0x0011);
    EXPECT_EQ(delivered(rx.push(Hex("00 10 00 00 00 07 01 04 04 00 DC 02 1C"))).size(), 1u);
    EXPECT_EQ(delivered(rx.push(Hex("00 11 00 00 00 07 01 04 04 00 DC 02 1C"))).size(), 1u);
    // 0x000F is neither of the two expected counters, so accepting a resent request's older
    // counter does not open the door to all earlier ones.
    EXPECT_TRUE(delivered(rx.push(Hex("00 0F 00 00 00 07 01 04 04 00 DC 02 1C"))).empty());
    // The remaining frames in this test all carry counter 0007.
    rx.setExpectedTransaction(0x0007);

    // Split anywhere, and two in one read with the second cut short.
    std::vector<Bytes> reads = {Hex("00"), Hex("07 00 00 00"), Hex("06 01 06 00 42 00 01 00 07"),
                                Hex("00 00 00 03 01 86 02")};
    got = pushAll(rx, reads);
    // The first read ends inside the counter, and the third ends with the counter of the second
    // frame. Joined, they are an echo of length 6 and an exception of length 3.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(ToHex(got[0].payload), "00 42 00 01");
    EXPECT_EQ(got[1].kind, RxKind::Exception);
    EXPECT_EQ(got[1].function, 0x86);
    EXPECT_EQ(ToHex(got[1].payload), "02");

    // A header whose length cannot be ours is skipped byte by byte.
    EXPECT_TRUE(delivered(rx.push(Hex("00 07 00 00 FF FF"))).empty());
    // Begins right behind the refused header. Waiting for the 0xFFFF = 65535 bytes it announced
    // would have swallowed this frame.
    got = delivered(rx.push(Hex("00 07 00 00 00 03 01 84 02")));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].function, 0x84);
    // reset() drops a half-received frame.
    rx.push(Hex("00 07 00 00 00 07 01 04"));
    // The header announces 7 bytes and only 2 have come.
    EXPECT_TRUE(rx.hasPartialFrame());
    rx.reset();
    EXPECT_FALSE(rx.hasPartialFrame());
}

// A stream of valid replies with noise between them, cut into random reads,
// gives back exactly those replies.
class RxAssemblerProperty : public ::testing::TestWithParam<LinkMode> {};

TEST_P(RxAssemblerProperty, AnyChunkingGivesTheSameReplies) {
    const LinkMode mode = GetParam();
    // A fixed seed makes a failing trial repeat with the same stream and the same cuts.
    std::mt19937 rng(1234);
    auto byte = [&] { return static_cast<std::uint8_t>(rng() & 0xFF); };
    std::vector<Bytes> frames;
    for (int i = 0; i < 60; ++i) {
        Bytes f;
        switch (rng() % 5) {
            case 0: {
                // An even count from 0 to 254, since registers are two bytes each and the count
                // must fit in one byte.
                const std::size_t n = (rng() % 128) * 2;
                f = {0x01, 0x04, static_cast<std::uint8_t>(n)};
                for (std::size_t k = 0; k < n; ++k) f.push_back(byte());
                break;
            }
            case 1:
                f = WriteRegister(static_cast<std::uint16_t>(rng()),
                                  static_cast<std::uint16_t>(rng()));
                break;
            case 2: {
                // From 1 to 80 random bytes, which may include 0x01. A start found inside a valid
                // frame must not be taken for a new one.
                Bytes data(1 + rng() % 80);
                for (auto& d : data) d = byte();
                const std::uint8_t fns[] = {0x41, 0x44, 0x47, 0x64};
                f = PrivateFrame(fns[rng() % 4], data);
                break;
            }
            case 3:
                f = {0x01, 0x86, 0x02};
                break;
            default:
                // The largest data length the assembler takes, so frames at the limit also get
                // split.
                f = PrivateFrame(0x41, Bytes(596, 0x5A));
                break;
        }
        // Kept without envelope for the comparison below, where byte 1 is the function and the
        // payload starts at byte 2.
        frames.push_back(f);
    }
    // One counter serves every TCP frame, so each assembler needs it set only once and no reply
    // counts as stale.
    const std::uint16_t counter = 0x1234;
    Bytes stream;
    for (const auto& f : frames) {
        // Noise never holds 0x01 (serial frame start) or 0x00 (TCP header bytes).
        const std::size_t noise = rng() % 4;
        // Adds 0 to 3 bytes with values from 2 to 251.
        for (std::size_t k = 0; k < noise; ++k)
            stream.push_back(static_cast<std::uint8_t>(2 + rng() % 250));
        const Bytes wire = mode == LinkMode::Serial ? SerialEnvelope(f) : TcpEnvelope(counter, f);
        stream.insert(stream.end(), wire.begin(), wire.end());
    }
    for (int trial = 0; trial < 50; ++trial) {
        RxAssembler rx(mode);
        rx.setExpectedTransaction(counter);
        std::vector<Bytes> reads;
        for (std::size_t pos = 0; pos < stream.size();) {
            // The first 25 trials use reads of 1 to 8 bytes, which cut headers and CRCs apart. The
            // others go up to 700, longer than the longest frame, so one read can hold several
            // replies. The minimum trims the last read to what is left.
            const std::size_t n =
                std::min<std::size_t>(stream.size() - pos, 1 + rng() % (trial < 25 ? 8 : 700));
            reads.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                               stream.begin() + static_cast<std::ptrdiff_t>(pos + n));
            pos += n;
        }
        const auto got = pushAll(rx, reads);
        // Stops the test on a wrong count, because the loop below indexes got by the positions in
        // frames.
        ASSERT_EQ(got.size(), frames.size()) << "trial " << trial;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(got[i].function, frames[i][1]);
            EXPECT_EQ(ToHex(got[i].payload), ToHex(Bytes(frames[i].begin() + 2, frames[i].end())));
        }
        EXPECT_FALSE(rx.hasPartialFrame());
    }
}

INSTANTIATE_TEST_SUITE_P(Links, RxAssemblerProperty,
                         ::testing::Values(LinkMode::Serial, LinkMode::Tcp));

namespace {

// A status-block reply whose data is full of false frame starts: a read reply
// reaching past the frame, an impossible private length, write echoes.
Bytes busyStatusReply() {
    Bytes data(254);
    // The filler runs from 0x20 to 0x79 and so holds no 0x01; the only frame starts in the data
    // are those copied in below.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(0x20 + i % 90);
    const Bytes starts[] = {Hex("01 04 FE"),    Hex("01 41 02 58"), Hex("01 06 00 37"),
                            Hex("01 41 00 20"), Hex("01 84 02"),    Hex("01 64 00 02")};
    std::size_t at = 4;
    // Six rounds of six starts, six bytes apart, put the last one at 4 + 35 * 6 = 214, well inside
    // the 254 data bytes.
    for (int round = 0; round < 6; ++round)
        for (const Bytes& s : starts) {
            std::copy(s.begin(), s.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
            at += 6;
        }
    // The count 0xFE is 254, the size of data. With three bytes in front and the CRC behind, the
    // reply is 259 bytes on the wire.
    Bytes frame = {0x01, 0x04, 0xFE};
    frame.insert(frame.end(), data.begin(), data.end());
    return SerialEnvelope(frame);
}

// Changes one bit in a copy. Index 0 is the unit id, 2 the byte count and 3 the first data byte.
// At index 2 the count 0xFE becomes 0xEE, 16 less, so the false frame ends 16 bytes early and
// leaves a tail.
Bytes flipped(Bytes wire, std::size_t at) {
    wire[at] ^= 0x10;
    return wire;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

// Every byte leaves in exactly one entry, in order; one damaged reply is one
// entry and one error however many false starts it holds.
TEST(RxAssemblerSerial, DamageIsOneRegionAndEveryByteLeavesOnce) {
    const Bytes good = Hex("01 04 04 00 DC 02 1C 3A D7");
    const Bytes echo = Hex("01 06 00 42 00 01 E8 1E");
    const Bytes status = busyStatusReply();
    struct Case {
        const char* name;
        std::vector<Bytes> answers;  // one per request, a request goes out before each
        std::vector<RxKind> kinds;   // whole answers, one read each
        // These totals must hold however the answers are cut.
        std::size_t badCrc, abandoned, accepted;
    } cases[] = {
        {"data byte of a busy status reply",
         {flipped(status, 100), good, echo},
         {RxKind::BadCrc, RxKind::Accepted, RxKind::Accepted},
         1,
         0,
         2},
        {"two damaged replies in a row",
         {flipped(status, 30), flipped(status, 200), good},
         {RxKind::BadCrc, RxKind::BadCrc, RxKind::Accepted},
         2,
         0,
         1},
        {"byte count shortened: the tail is the same damage",
         {flipped(status, 2), good},
         {RxKind::BadCrc, RxKind::Accepted},
         1,
         0,
         1},
        {"unit id damaged: no frame start, the rest is noise and false starts",
         {flipped(status, 0), echo},
         {RxKind::Noise, RxKind::BadCrc, RxKind::Accepted},
         1,
         0,
         1},
        {"impossible length in noise, then a reply",
         {Hex("01 41 02 58 05 02 03"), good},
         {RxKind::Abandoned, RxKind::Accepted},
         0,
         1,
         1},
        {"noise and a false echo before the reply",
         {join({Hex("FF 01 06"), good})},
         {RxKind::Noise, RxKind::BadCrc, RxKind::Accepted},
         1,
         0,
         1},
        {"good replies only",
         {status, good, echo},
         {RxKind::Accepted, RxKind::Accepted, RxKind::Accepted},
         0,
         0,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stream;
        for (const Bytes& a : c.answers) stream.insert(stream.end(), a.begin(), a.end());
        // 0 stands for a whole answer per read, the others for reads of 1 or 7 bytes.
        for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
            SCOPED_TRACE(chunk);
            RxAssembler rx;
            std::vector<RxFrame> out;
            auto take = [&out](std::vector<RxFrame> got) {
                // Entries without raw bytes hold nothing of the stream and would only disturb the
                // list of kinds.
                for (auto& f : got)
                    if (!f.raw.empty()) out.push_back(std::move(f));
            };
            for (const Bytes& a : c.answers) {
                // What this call returns is collected before the next read, so the entries stay in
                // stream order.
                take(rx.requestSent());
                const std::size_t n = chunk ? chunk : a.size();
                for (std::size_t pos = 0; pos < a.size(); pos += n)
                    take(rx.push(std::span(a).subspan(pos, std::min(n, a.size() - pos))));
            }
            // Collects what is still held after the last answer; without it the byte comparison
            // could come up short.
            take(rx.requestSent());
            Bytes seen;
            for (const auto& f : out) seen.insert(seen.end(), f.raw.begin(), f.raw.end());
            // Equal text means that no byte was lost, handed out twice or moved.
            EXPECT_EQ(ToHex(seen), ToHex(stream));
            EXPECT_EQ(rx.counters().badCrc, c.badCrc);
            EXPECT_EQ(rx.counters().abandoned, c.abandoned);
            EXPECT_EQ(rx.counters().accepted, c.accepted);
            // The expected kinds are written for whole reads, so they are compared only there.
            if (chunk == 0) {
                std::vector<RxKind> kinds;
                for (const auto& f : out) kinds.push_back(f.kind);
                EXPECT_EQ(kinds, c.kinds);
            }
        }
    }
}

TEST(RxAssemblerSerial, DrainHandsOutWhatWasHeld) {
    RxAssembler rx;
    // Damage held while a frame start after it waits for its length.
    EXPECT_TRUE(delivered(rx.push(Hex("01 06 00 37 00 0A 00 00 01 04"))).empty());
    auto out = rx.drain();
    // The first eight bytes form an echo whose CRC fails, and 01 04 behind them still lacks its
    // byte count. Both leave together as one damaged entry of ten bytes.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, RxKind::BadCrc);
    EXPECT_EQ(ToHex(out[0].raw), "01 06 00 37 00 0A 00 00 01 04");
    rx.push(Hex("01 04 04 00"));
    out = rx.drain();
    ASSERT_EQ(out.size(), 1u);
    // Nothing has failed a check here: the reply announces four data bytes and only one has come,
    // so it is unfinished, not damaged.
    EXPECT_EQ(out[0].kind, RxKind::Incomplete);
    EXPECT_EQ(ToHex(out[0].raw), "01 04 04 00");
    EXPECT_FALSE(rx.hasPartialFrame());
    EXPECT_TRUE(rx.drain().empty());
}
