#include "core/util/byte_reader.h"

#include <gtest/gtest.h>

#include "tests/support/hex.h"

using mvr::test::Hex;

TEST(ByteReader, ReadsBigEndianAndStopsAtTheEnd) {
    const auto data = Hex("01 02 03 04 05");
    mvr::util::ByteReader r(data);
    EXPECT_EQ(r.u8(), 0x01);
    EXPECT_EQ(r.u16be(), 0x0203);
    EXPECT_EQ(r.u32be(), std::nullopt);  // only two bytes left
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), std::nullopt);  // poisoned after an overrun
    EXPECT_EQ(mvr::test::ToHex(Hex("0a|FF")), "0A FF");
}
