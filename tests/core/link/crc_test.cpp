/*
 * Compares ComputeCrc16 with the known Modbus check value and with the CRCs of whole request
 * frames.
 */
#include "core/link/crc.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/hex.h"

using mvr::link::ComputeCrc16;
using mvr::test::Hex;

TEST(Crc16, PublishedCheckValueAndCapturedFrames) {
    const std::string check = "123456789";
    EXPECT_EQ(ComputeCrc16({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}),
              0x4B37);
    struct Case {
        const char* frame;
        // The CRC as a number; on the wire its low byte goes first, so 0x2AE0 is sent as E0 2A, as
        // in the eight-byte input below.
        std::uint16_t crc;
    } cases[] = {
        {"01 04 00 01 00 7F", 0x2AE0},       {"01 04 10 01 00 33", 0x1FE5},
        {"01 06 00 42 00 01", 0x1EE8},       {"01 64 00 02 01 01", 0x9211},
        {"01 41 00 04 01 02 00 09", 0x3941},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComputeCrc16(Hex(c.frame)), c.crc) << c.frame;
    }
    // Only the first n bytes count.
    EXPECT_EQ(ComputeCrc16(Hex("01 04 00 01 00 7F E0 2A"), 6), 0x2AE0);
}
