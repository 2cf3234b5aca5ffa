/*
 * Checks the texts that NetworkBlockDisplay makes from the network registers of a snapshot, from
 * speed names and addresses to switches and counters. The function is given a snapshot and returns
 * a set of texts, so each case is one call with no order to keep.
 */
#include "core/device/display/network_display.h"

#include <gtest/gtest.h>

#include "tests/core/display/snapshot_fixture.h"

namespace mvr::device {
namespace {

TEST(NetworkDisplay, FieldsOfTheAclTab) {
    // Registers left out of the map read as zero. The default range here needs just its start, so
    // its end is not set.
    const auto d = NetworkBlockDisplay(test::SnapshotWith({{0x1001, 2},
                                                           {0x1002, 0xAB12},
                                                           {0x1003, 0x3456},
                                                           {0x1004, 0x0A0B},
                                                           {0x1005, 1},
                                                           {0x1006, 0x0A00},
                                                           {0x1007, 0x0001},
                                                           {0x1008, 0x0A00},
                                                           {0x1009, 0x00FE},
                                                           {0x102D, 0xC0A8},
                                                           {0x102E, 0x0101},
                                                           {0x102A, 0},
                                                           {0x102B, 7},
                                                           {0x102C, 65535}}));
    EXPECT_EQ(d.ethSpeed, "100M");
    // Only the low byte of 0x1002 belongs to the ID.
    EXPECT_EQ(d.deviceId, "1234560A0B");
    EXPECT_EQ(d.aclEnabled, "사용");
    // The range texts join two octets per register without padding: 0x0A00 and 0x00FE make
    // 10.0.0.254.
    EXPECT_EQ(d.addedRanges[0].start, "10.0.0.1");
    EXPECT_EQ(d.addedRanges[0].end, "10.0.0.254");
    // The fifth default range is read from 0x102D and 0x102E, so 0xC0A8 and 0x0101 give
    // 192.168.1.1.
    EXPECT_EQ(d.defaultRanges[4].start, "192.168.1.1");
    EXPECT_EQ(d.tcpFlag, "OFF");
    EXPECT_EQ(d.tcpComFailCount, "7");
    // Counters are shown unsigned; 65535 must not turn into -1.
    EXPECT_EQ(d.watchdogCount, "65535");
}

TEST(NetworkDisplay, EthernetSpeedNames) {
    // Codes 0 to 3 have names. The first code past the table and the largest register value both
    // give an empty text, so an unexpected code must not index beyond the names.
    const std::pair<int, const char*> cases[] = {{0, "Auto"}, {1, "10M"}, {2, "100M"},
                                                 {3, "1G"},   {4, ""},    {0xFFFF, ""}};
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(NetworkBlockDisplay(test::SnapshotWith({{0x1001, code}})).ethSpeed, text);
    }
    // With nothing set the ACL switch reads 0, which is the counterpart to the value 1 used in the
    // test above.
    EXPECT_EQ(NetworkBlockDisplay(test::SnapshotWith({})).aclEnabled, "미사용");
}

}  // namespace
}  // namespace mvr::device
