/*
 * Checks two conversions between what the screen holds and what the device stores: alarm ticks to
 * and from a dry contact map, and counter texts to and from a pair of registers. The tick tests
 * work on plain values, while the counter tests read a snapshot or get back a batch of register
 * writes. Texts that are no valid count come back as an error that names the field.
 */
#include <gtest/gtest.h>

#include "core/device/display/bql_counter.h"
#include "core/device/display/dry_contact_ticks.h"
#include "tests/core/display/snapshot_fixture.h"

namespace mvr::device {
namespace {

TEST(DryContactTicks, SavedMapListsTicksInListOrder) {
    AlarmTicks ticks = EmptyTicks();
    // Set in reverse order on purpose: the map must come out by group and then bit, not by the
    // order of ticking.
    ticks[2][2] = true;  // BATT NFB OPEN
    ticks[0][1] = true;  // AC VOLT LOW
    const DryContactMap map = MapFromTicks(ticks);
    ASSERT_EQ(map.count(), 2);
    // Groups count from 1 in the map and from 0 in the ticks, while bits count from 0 in both, so
    // ticks[0][1] becomes {1, 1}.
    EXPECT_EQ(map.alarms[0], (MappedAlarm{1, 1}));
    EXPECT_EQ(map.alarms[1], (MappedAlarm{3, 2}));
    EXPECT_EQ(TicksFromMap(map), ticks);
    EXPECT_EQ(MapFromTicks(EmptyTicks()).count(), 0);
}

TEST(DryContactTicks, MapEntriesOutsideTheCatalogueTickNothing) {
    DryContactMap map;
    // Group 9 and group 0 do not exist and group 1 has no bit 7, so these are skipped without
    // disturbing the valid {5, 1}.
    map.alarms = {{9, 0}, {1, 7}, {5, 1}, {0, 0}};
    const AlarmTicks ticks = TicksFromMap(map);
    AlarmTicks expected = EmptyTicks();
    expected[4][1] = true;
    EXPECT_EQ(ticks, expected);
    EXPECT_EQ(DryContactTitle(0), " Dry Contact #1");
}

TEST(BqlCounter, LoadsTheTwoWordsAndTheDiagnosisTime) {
    const auto s =
        test::SnapshotWith({{0x6C, 0x0001}, {0x6D, 0x1170}, {0x6E, 2}, {0x6F, 3}, {0x5F, 12}});
    EXPECT_EQ(BqlCounterValue(s, BqlCounter::AcRestore), 70000);
    EXPECT_EQ(BqlCounterValue(s, BqlCounter::NormalOperation), 2 * 65536 + 3);
    // The register holds hours, and the text adds the same time in seconds: 12 * 3600 = 43200.
    EXPECT_EQ(BqlHourText(s), "12시간(43200)");
}

TEST(BqlCounter, WritesHighThenLowWordTruncated) {
    struct Case {
        BqlCounter counter;
        const char* text;
        forms::Batch batch;
    };
    // Fractions are cut and not rounded, so 123.9 gives 123, and blanks around the number are
    // allowed. 900000 splits into 13 * 65536 + 48032.
    const Case cases[] = {
        {BqlCounter::AcRestore, "70000.0", {{0x6C, 1}, {0x6D, 4464}}},
        {BqlCounter::AcRestore, "123.9", {{0x6C, 0}, {0x6D, 123}}},
        {BqlCounter::NormalOperation, "900000", {{0x6E, 13}, {0x6F, 48032}}},
        {BqlCounter::NormalOperation, " 0.4 ", {{0x6E, 0}, {0x6F, 0}}},
    };
    for (const Case& c : cases) {
        const auto writes = BqlCounterWrites(c.counter, "mskAC_Cnt", c.text);
        ASSERT_TRUE(writes) << c.text;
        EXPECT_EQ(writes.value(), c.batch) << c.text;
    }
}

TEST(BqlCounter, RefusesTextsThatAreNoCountNamingTheField) {
    // 900001 is just above the 900000 accepted in the test before, which marks the upper limit.
    for (const char* text : {"", "abc", "12x", "900001", "-1", "1e12"}) {
        const auto writes = BqlCounterWrites(BqlCounter::AcRestore, "mskAC_Cnt", text);
        ASSERT_FALSE(writes) << text;
        EXPECT_EQ(writes.error().field, "mskAC_Cnt");
    }
}

}  // namespace
}  // namespace mvr::device
