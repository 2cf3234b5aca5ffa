/*
 * Checks that hex text parses to bytes and prints back unchanged.
 */
#include "tests/support/hex.h"

#include <gtest/gtest.h>

TEST(TestSupport, HexRoundTrip) {
    EXPECT_EQ(mvr::test::ToHex(mvr::test::Hex("01 04 00 01 00 7F E0 2A")), "01 04 00 01 00 7F E0 2A");
    EXPECT_EQ(mvr::test::Hex("0a|FF").size(), 2u);
}
