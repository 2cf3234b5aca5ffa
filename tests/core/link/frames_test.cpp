/*
 * Pins down the bytes of outgoing requests, from building the bare frame to the serial or TCP
 * envelope around it. The builders that take hex text, numbers or names must agree on the same
 * frame. LinkFraming holds the state on top of them: the TCP transaction counter and the function
 * of the last request, both advanced by wrapping a frame, so the order of the wrap calls matters.
 */
#include "core/link/frames.h"

#include "core/link/requests.h"

#include <gtest/gtest.h>

#include "tests/support/hex.h"

using namespace mvr::link;
using mvr::test::Hex;
using mvr::test::ToHex;

TEST(Frames, SerialRequestsByteForByte) {
    struct Case {
        const char* name;
        Bytes frame;
        // The frame with its CRC, low byte first, which SerialEnvelope adds in the loop below.
        const char* wire;
    } cases[] = {
        {"status block", ReadRegisters("0001", "007F"), "01 04 00 01 00 7F E0 2A"},
        {"network block", ReadRegisters("1001", "0033"), "01 04 10 01 00 33 E5 1F"},
        {"write 0x42=1", WriteRegister(0x42, 1), "01 06 00 42 00 01 E8 1E"},
        {"system info", SendPrivateRequest("64", 1, 1, kNoByte), "01 64 00 02 01 01 11 92"},
        {"dry contact 3", SendPrivateRequest("64", 1, 6, 3), "01 64 00 03 01 06 03 11 C1"},
        {"identity", SendPrivateRequest("47", 1, kNoByte, kNoByte), "01 47 00 01 01 CD 24"},
        {"log count", SendLogRequest(1, 0x41, 1, 1, 0), "01 41 00 02 01 01 5C 55"},
        {"log record 9", SendLogRequest(1, 0x41, 1, 2, 9), "01 41 00 04 01 02 00 09 41 39"},
        // The same requests by name.
        {"status block by name", request::readBlock(Block::Status).frame, "01 04 00 01 00 7F E0 2A"},
        {"network block by name", ReadBlock(Block::Network), "01 04 10 01 00 33 E5 1F"},
        {"write by name", request::writeRegister(0x42, 1).frame, "01 06 00 42 00 01 E8 1E"},
        {"system info by name", request::systemInfo().frame, "01 64 00 02 01 01 11 92"},
        {"dry contact 3 by name", request::dryContact(3).frame, "01 64 00 03 01 06 03 11 C1"},
        {"identity by name", request::networkIdentity().frame, "01 47 00 01 01 CD 24"},
        {"log count by name", request::logCount(LogType::Alarm).frame, "01 41 00 02 01 01 5C 55"},
        {"log record 9 by name", request::logRecord(LogType::Alarm, 9).frame,
         "01 41 00 04 01 02 00 09 41 39"},
        {"identity, typed", SendPrivateRequest(Function::NetworkIdentity, 1), "01 47 00 01 01 CD 24"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToHex(SerialEnvelope(c.frame)), c.wire) << c.name;
    }
    // The register count of the log-count request is left out whatever is passed.
    EXPECT_EQ(ToHex(SendLogRequest(1, 0x41, 3, 1, 0x1234)), "01 41 00 02 03 01");
    // A negative value travels as 16-bit two's complement: -10 becomes 0xFFF6, high byte first.
    EXPECT_EQ(ToHex(WriteRegister(0x37, static_cast<std::uint16_t>(-10))), "01 06 00 37 FF F6");
    // The length 00 03 counts the payload bytes 02 AA BB and neither address nor function.
    EXPECT_EQ(ToHex(PrivateFrame(0x47, Hex("02 AA BB"))), "01 47 00 03 02 AA BB");
}

TEST(Frames, HexTextAndWords) {
    // Empty text converts to 0, whereas a wrong digit or nine digits give no value.
    EXPECT_EQ(HexTextToInt(""), 0u);
    EXPECT_EQ(HexTextToInt("007F"), 0x7Fu);
    EXPECT_EQ(HexTextToInt("fe"), 0xFEu);
    EXPECT_EQ(HexTextToInt("1g"), std::nullopt);
    EXPECT_EQ(HexTextToInt("123456789"), std::nullopt);
    EXPECT_EQ(UnpackWord16(0x02, 0x1C), 0x021C);
    // Text that does not convert sends nothing rather than a wrong register.
    EXPECT_TRUE(ReadRegisters("00x1", "007F").empty());
    // 0x10000 is valid hex but does not fit a 16-bit register address, so the frame stays empty
    // instead of being cut to 0x0000.
    EXPECT_TRUE(ReadRegisters("10000", "0001").empty());
    EXPECT_TRUE(SendPrivateRequest("zz", 1).empty());
}

TEST(Frames, TcpHeaderCounterAndLastFunction) {
    LinkFraming framing;
    // The header holds the counter, two zero bytes and the length. The length 6 covers the bare
    // frame, and no CRC follows.
    EXPECT_EQ(ToHex(framing.wrap(LinkMode::Tcp, ReadRegisters("0001", "007F"))),
              "00 01 00 00 00 06 01 04 00 01 00 7F");
    EXPECT_EQ(framing.lastRequestFunction(), 0x04);
    EXPECT_EQ(ToHex(framing.wrap(LinkMode::Tcp, WriteRegister(0x42, 1))),
              "00 02 00 00 00 06 01 06 00 42 00 01");
    EXPECT_EQ(framing.lastRequestFunction(), 0x06);

    // After 65535 frames the counter stands at 0xFFFF, then wraps to 0 and 1.
    LinkFraming wrap;
    // The first frame carries 1, not 0, so it takes 65535 frames to reach 0xFFFF.
    for (int i = 0; i < 65535; ++i) wrap.wrapTcp(SendPrivateRequest("47", 1));
    EXPECT_EQ(wrap.transactionCounter(), 0xFFFF);
    EXPECT_EQ(ToHex(wrap.wrapTcp(SendPrivateRequest("47", 1))), "00 00 00 00 00 05 01 47 00 01 01");
    EXPECT_EQ(ToHex(wrap.wrapTcp(SendPrivateRequest("47", 1))), "00 01 00 00 00 05 01 47 00 01 01");

    // Serial framing leaves the TCP state alone; no link sends nothing.
    EXPECT_EQ(ToHex(wrap.wrap(LinkMode::Serial, WriteRegister(0x42, 1))),
              "01 06 00 42 00 01 E8 1E");
    // Still 1 from the last TCP frame, since the serial frame took no number.
    EXPECT_EQ(wrap.transactionCounter(), 0x0001);
    EXPECT_TRUE(wrap.wrap(LinkMode::None, WriteRegister(0x42, 1)).empty());
}
