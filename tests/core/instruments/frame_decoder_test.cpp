/*
 * Checks the text, kind and direction that frames get in the traffic log. The main tool's
 * conversation is wrapped by LinkFraming and recorded by LinkTraffic, once as serial and once as
 * TCP, while UDP datagrams go straight to UdpFrameDecoder. Both paths keep state between frames: a
 * log count reply changes the text of the record lines after it, so the row order of both tables
 * is part of the test. The remaining tests cover replies without a request and damaged, stale or
 * cut-off frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/instruments/traffic_recorder.h"
#include "core/link/frames.h"
#include "tests/support/hex.h"

namespace mvr::instruments {
namespace {

using test::Hex;

// A row is both input and expectation: sent picks the direction and how the frame is wrapped, text
// and kind must come back in the log entry.
struct Case {
    bool sent;
    // For functions 41, 44, 47 and 64 the two bytes after the function give the length of the
    // rest: in "01 41 00 04 01 01 00 28" four bytes follow 00 04, and the last two, 0x0028, are
    // the 40 records.
    const char* hex;  // bare frame; the envelope is added per link
    const char* text;
    // The kind does not follow from the function byte alone: function 64 appears as Poll, Record
    // and Write, depending on the bytes behind it.
    FrameKind kind;
};

// One conversation on the main tool's link, in order: the log lines depend on
// the count reply that came before them.
const Case kMainCases[] = {
    {true, "01 04 00 01 00 7F", "read status block 0x0001\u00D7127", FrameKind::Poll},
    {true, "01 04 10 01 00 33", "read network block 0x1001\u00D751", FrameKind::Poll},
    {true, "01 04 00 30 00 02", "read registers 0x0030\u00D72", FrameKind::Poll},
    {false, "01 04 04 00 DC 02 1C", "registers, 4 bytes", FrameKind::Poll},
    {true, "01 06 00 37 00 0A", "write 0x0037 = 10", FrameKind::Write},
    {false, "01 06 00 37 00 0A", "write acknowledged 0x0037 = 10", FrameKind::Write},
    {false, "01 86 02", "exception 02 to function 06", FrameKind::Refused},
    {true, "01 64 00 02 01 01", "read system information", FrameKind::Poll},
    {true, "01 64 00 03 01 06 03", "read dry-contact record 3", FrameKind::Record},
    {false, "01 64 00 08 01 06 03 01 01 01 41 00", "dry-contact record 3", FrameKind::Record},
    {true, "01 64 00 06 01 07 02 01 01 00", "write dry-contact record 2", FrameKind::Write},
    {false, "01 64 00 04 01 07 02 01", "dry-contact record written: accepted", FrameKind::Write},
    {false, "01 64 00 04 01 07 02 02", "dry-contact record written: refused", FrameKind::Write},
    {true, "01 47 00 01 01", "read network identity", FrameKind::Poll},
    {true, "01 47 00 02 02 00", "write network settings", FrameKind::Write},
    {false, "01 47 00 02 02 01", "network settings written: accepted", FrameKind::Write},
    {true, "01 44 00 01 01", "read rectifier units", FrameKind::Record},
    {true, "01 41 00 04 01 02 00 0C", "read alarm log record 12", FrameKind::Log},
    {true, "01 41 00 02 01 01", "count alarm log records", FrameKind::Log},
    {false, "01 41 00 04 01 01 00 28", "alarm log holds 40 records", FrameKind::Log},
    {true, "01 41 00 04 01 02 00 0C", "read alarm log record 12 of 40", FrameKind::Log},
    {false, "01 41 00 05 01 02 19 08 07", "alarm log record 12 of 40", FrameKind::Log},
    {true, "01 41 00 02 03 03", "erase event log", FrameKind::Write},
    {false, "01 41 00 03 03 03 01", "event log erased: accepted", FrameKind::Write},
};

// Plays the rows through a new LinkTraffic and LinkFraming, so nothing learned on one link reaches
// the next run. Without that, the first "read alarm log record 12" would already say "of 40" on
// the second pass.
std::vector<TrafficEntry> run(link::LinkMode mode, const Case* begin, const Case* end) {
    LinkTraffic traffic;
    traffic.setMode(mode);
    link::LinkFraming framing;
    std::int64_t t = 0;
    for (const Case* c = begin; c != end; ++c) {
        const link::Bytes frame = Hex(c->hex);
        t += 10;
        if (c->sent) {
            // In TCP mode wrap also advances the transaction counter, which the reply branch reads
            // back. The three requests that open the table take 1, 2 and 3, so the register reply
            // goes out with 3. A row for a reply must therefore come after its request.
            traffic.sent(framing.wrap(mode, frame), {t, ""});
        } else if (mode == link::LinkMode::Tcp) {
            // The reply carries the counter of the last request.
            traffic.received(link::TcpEnvelope(framing.transactionCounter(), frame), {t, ""});
        } else {
            // The envelope adds the two CRC bytes that the table leaves out.
            traffic.received(link::SerialEnvelope(frame), {t, ""});
        }
    }
    const TrafficLog& log = traffic.log();
    // The entries are copied because the log belongs to the local traffic object and ends with
    // this function.
    std::vector<TrafficEntry> out;
    for (std::size_t i = 0; i < log.size(); ++i) out.push_back(log.at(i));
    return out;
}

TEST(FrameDecoder, EveryMainToolFrameOnBothLinks) {
    for (auto mode : {link::LinkMode::Serial, link::LinkMode::Tcp}) {
        SCOPED_TRACE(mode == link::LinkMode::Tcp ? "TCP" : "serial");
        const auto entries = run(mode, std::begin(kMainCases), std::end(kMainCases));
        // Each frame must give exactly one entry. This has to be an ASSERT, since the loop uses
        // the same index for entries and table rows.
        ASSERT_EQ(entries.size(), std::size(kMainCases));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Case& c = kMainCases[i];
            SCOPED_TRACE(c.hex);
            EXPECT_EQ(entries[i].text, c.text);
            EXPECT_EQ(entries[i].kind, c.kind);
            EXPECT_EQ(entries[i].direction, c.sent ? Direction::Sent : Direction::Received);
        }
    }
}

// No request is sent first, so the block has to be recognised from the reply itself. The byte
// count gives the registers, two bytes each: 0xFE is 254 bytes or 127 registers, 0x66 is 102 bytes
// or 51.
TEST(FrameDecoder, StatusAndNetworkBlockReplies) {
    LinkTraffic traffic;
    link::Bytes status = {0x01, 0x04, 0xFE};
    status.resize(3 + 254);
    link::Bytes network = {0x01, 0x04, 0x66};
    network.resize(3 + 102);
    traffic.received(link::SerialEnvelope(status), {1, ""});
    traffic.received(link::SerialEnvelope(network), {2, ""});
    ASSERT_EQ(traffic.log().size(), 2u);
    EXPECT_EQ(traffic.log().at(0).text, "status block, 127 registers");
    // The raw bytes include the envelope: 3 header bytes, 254 data bytes and 2 CRC bytes make 259.
    EXPECT_EQ(traffic.log().at(0).raw.size(), 259u);
    EXPECT_EQ(traffic.log().at(1).text, "network block, 51 registers");
}

TEST(FrameDecoder, DroppedFramesSayWhy) {
    LinkTraffic serial;
    // The last two bytes stand where the CRC belongs and do not match the frame. The formatted
    // line below still has to show them.
    serial.received(Hex("01 06 00 37 00 0A 00 00"), {1, "09:00:00.001"});
    ASSERT_EQ(serial.log().size(), 1u);
    EXPECT_EQ(serial.log().at(0).text, "CRC error \u2014 dropped");
    EXPECT_EQ(serial.log().at(0).kind, FrameKind::Dropped);
    EXPECT_EQ(formatEntry(serial.log().at(0)),
              "09:00:00.001  RX  CRC error \u2014 dropped  |  01 06 00 37 00 0A 00 00");

    LinkTraffic tcp;
    tcp.setMode(link::LinkMode::Tcp);
    // The first two bytes are the transaction counter. The request carries 5 and the reply 4, so
    // the reply is refused although its frame is complete.
    tcp.sent(Hex("00 05 00 00 00 06 01 04 00 01 00 7F"), {1, ""});
    tcp.received(Hex("00 04 00 00 00 06 01 06 00 37 00 0A"), {2, ""});
    ASSERT_EQ(tcp.log().size(), 2u);
    EXPECT_EQ(tcp.log().at(1).text, "reply to an earlier request \u2014 dropped");
    EXPECT_EQ(tcp.stats().counts().dropped, 1u);
}

// Each frame stops before its content is complete: "01 41 00 04 01 02" announces four bytes after
// the length and has two. The decoder must still return some text.
TEST(FrameDecoder, ShortFramesAreNotReadPastTheirEnd) {
    LinkFrameDecoder d;
    for (const char* hex : {"", "01", "01 04 00", "01 06 00 37", "01 64", "01 41 00 04 01 02"}) {
        SCOPED_TRACE(hex);
        const auto bytes = Hex(hex);
        EXPECT_FALSE(d.request(bytes).text.empty());
        // reply takes the function byte and the rest separately, so a frame needs two bytes before
        // bytes[1] may be read. With exactly two, as in "01 64", the rest is an empty span.
        if (bytes.size() >= 2) {
            EXPECT_FALSE(d.reply(bytes[1], std::span(bytes).subspan(2)).text.empty());
        }
    }
    // An unknown function is still named, by its number in hex.
    EXPECT_EQ(d.reply(0x99, Hex("00 01 00")).text, "reply 99");
    UdpFrameDecoder u;
    // Three bytes do not even fill the four-byte marker that opens the datagrams in
    // EveryUdpToolFrame.
    EXPECT_EQ(u.decode(Direction::Received, Hex("CC CC AA")).kind, FrameKind::Dropped);
    // This firmware reply ends after nine bytes, while the complete one in EveryUdpToolFrame has
    // twelve, with the value in its last two.
    EXPECT_EQ(u.decode(Direction::Received, Hex("12 12 34 34 00 40 18 10 00")).kind,
              FrameKind::Dropped);
}

// Unlike Case, hex is the whole datagram: no envelope is added, and the direction goes to the
// decoder as an argument.
struct UdpCase {
    Direction dir;
    const char* hex;
    const char* text;
    FrameKind kind;
};

TEST(FrameDecoder, EveryUdpToolFrame) {
    // Twelve header bytes come before the data: after 10 10, the word 00 01 marks a packet and 00
    // 05 is its number. The 200 bytes in the expected text are the AB bytes alone.
    std::string packetHex = "12 12 34 34 00 40 10 10 00 01 00 05";
    for (int i = 0; i < 200; ++i) packetHex += " AB";
    // The table keeps a pointer into packetHex, so the string must be finished before this point
    // and stay unchanged while the rows are used.
    const UdpCase cases[] = {
        {Direction::Sent, "CC CC AA AA 00 42 12 53 00 05 00 00", "status request, sequence 5",
         FrameKind::Poll},
        {Direction::Sent, "CC CC AA AA 00 98 76 54 C0 A8", "IP settings", FrameKind::Write},
        {Direction::Received, "CC CC AA AA 00 98 76 11", "IP settings acknowledged",
         FrameKind::Write},
        {Direction::Sent, "CC CC AA AA 00 98 32 10 01", "ACL settings", FrameKind::Write},
        {Direction::Received, "CC CC AA AA 00 98 32 11", "ACL settings acknowledged",
         FrameKind::Write},
        {Direction::Sent, "CC CC AA AA 00 98 12 34 00", "alarm settings", FrameKind::Write},
        {Direction::Received, "CC CC AA AA 00 98 12 11", "alarm settings acknowledged",
         FrameKind::Write},
        {Direction::Sent, "CC CC AA AA 00 98 56 78 00", "operation settings", FrameKind::Write},
        {Direction::Received, "CC CC AA AA 00 98 56 11", "operation settings acknowledged",
         FrameKind::Write},
        {Direction::Sent, "CC CC AA AA 00 12 34 56 00 06 01 00 00", "count alarm log records",
         FrameKind::Log},
        {Direction::Received, "CC CC AA AA 00 12 34 78 01 00 28", "alarm log holds 40 records",
         FrameKind::Log},
        {Direction::Sent, "CC CC AA AA 00 12 34 56 00 07 02 00 0C",
         "read alarm log record 12 of 40", FrameKind::Log},
        {Direction::Received, "CC CC AA AA 00 12 34 78 02 00 0C 19 08", "alarm log record 12 of 40",
         FrameKind::Log},
        {Direction::Sent, "12 12 34 34 00 40 10 10 00 00 00 02", "firmware start, 2 full packets",
         FrameKind::Firmware},
        {Direction::Sent, packetHex.c_str(), "firmware packet 5, 200 bytes", FrameKind::Firmware},
        {Direction::Sent, "12 12 34 34 00 40 10 10 00 02 00 32",
         "firmware end, mode 2, tail 50 bytes", FrameKind::Firmware},
        {Direction::Received, "12 12 34 34 00 40 18 10 00 00 00 05",
         "firmware reply: result 0, value 5", FrameKind::Firmware},
        {Direction::Received, "CC CC AA AA 00 00 00 01", "unknown reply 00000001",
         FrameKind::Other},
    };
    // One decoder serves all rows. The reply with 00 28 has to pass through it before the record
    // rows can read "12 of 40".
    UdpFrameDecoder d;
    for (const UdpCase& c : cases) {
        SCOPED_TRACE(c.text);
        const FrameLine line = d.decode(c.dir, Hex(c.hex));
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.kind, c.kind);
    }
    std::vector<std::uint8_t> status = Hex("CC CC AA AA 00 42 12 25");
    // The size in the text is that of the whole datagram: 8 bytes from the hex text and 311 zero
    // bytes make 319.
    status.resize(319);
    EXPECT_EQ(d.decode(Direction::Received, status).text, "status reply, 319 bytes");
}

}  // namespace
}  // namespace mvr::instruments
