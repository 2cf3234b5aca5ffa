/*
 * Checks the alarm name table by walking it from end to end and then probing its edges. The walk
 * ties an entry's name, group and bit to what a lookup by group and bit returns. Further checks
 * tie group order, numeric codes, highest bits and group sizes together, and confirm that a lookup
 * beyond the names gives empty text.
 */
#include "core/device/alarm_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mvr::device {
namespace {

TEST(AlarmCatalogueTest, NineteenNamesInWalkOrder) {
    const std::vector<std::string> expected = {
        "AC VOLT HIGH",         "AC VOLT LOW",       "AC NFB OFF",
        "DC VOLT HIGH",         "DC VOLT LOW",       "DC OVER CURRENT",
        "DC OVER VOLT PROTECT", "LOAD NFB1 OFF",     "LOAD NFB2 OFF",
        "BATT LOW VOLT",        "BLVD OPEN",         "BATT NFB OPEN",
        "BATT QUALITY LOW",     "BATT HIGH TEMP1",   "BATT HIGH TEMP2",
        "BATT TEMP1 SENSOR",    "BATT TEMP2 SENSOR", "RECT #1 FAIL",
        "RECT #2 FAIL"};
    std::vector<std::string> names;
    // Starting from AC with bit -1 makes the first entry need bit 0.
    AlarmGroup previous = AlarmGroup::AC;
    int previousBit = -1;
    for (const auto& e : AlarmCatalogue::all()) {
        names.emplace_back(e.name);
        // Bits must rise by one inside a group and restart at 0 when the group changes: "AC NFB
        // OFF" has bit 2, and "DC VOLT HIGH" after it has bit 0.
        EXPECT_EQ(e.bit, e.group == previous ? previousBit + 1 : 0) << e.name;
        previous = e.group;
        previousBit = e.bit;
        EXPECT_EQ(AlarmCatalogue::name(e.group, e.bit), e.name);
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(static_cast<int>(names.size()), AlarmCatalogue::kAlarmCount);
}

TEST(AlarmCatalogueTest, GroupsCodesAndHighestIndex) {
    // The highest bits give group sizes 3 + 6 + 4 + 4 + 2 = 19, the length of the name list above.
    const std::vector<std::pair<AlarmGroup, int>> highest = {{AlarmGroup::AC, 2},
                                                             {AlarmGroup::DC, 5},
                                                             {AlarmGroup::Battery, 3},
                                                             {AlarmGroup::Environment, 3},
                                                             {AlarmGroup::Rectifier, 1}};
    for (std::size_t i = 0; i < highest.size(); ++i) {
        EXPECT_EQ(AlarmCatalogue::kGroups[i], highest[i].first);
        // Codes are one-based, so the group at position 0 has code 1.
        EXPECT_EQ(AlarmCatalogue::code(highest[i].first), static_cast<int>(i) + 1);
        EXPECT_EQ(AlarmCatalogue::highestIndex(highest[i].first), highest[i].second);
        EXPECT_EQ(static_cast<int>(AlarmCatalogue::ofGroup(highest[i].first).size()),
                  highest[i].second + 1);
    }
    EXPECT_EQ(AlarmCatalogue::groupFromCode(5), AlarmGroup::Rectifier);
    EXPECT_FALSE(AlarmCatalogue::groupFromCode(0));
    EXPECT_FALSE(AlarmCatalogue::groupFromCode(6));
}

TEST(AlarmCatalogueTest, OutsideTheNamesIsEmpty) {
    EXPECT_EQ(AlarmCatalogue::name(AlarmGroup::AC, 3), "");
    EXPECT_EQ(AlarmCatalogue::name(AlarmGroup::DC, 32), "");
    EXPECT_EQ(AlarmCatalogue::name(AlarmGroup::DC, 33), "");
    EXPECT_EQ(AlarmCatalogue::name(AlarmGroup::DC, 255), "");
    EXPECT_EQ(AlarmCatalogue::name(AlarmGroup::DC, -1), "");
    EXPECT_EQ(AlarmCatalogue::name(0, 0), "");
    EXPECT_EQ(AlarmCatalogue::name(6, 0), "");
    // A group may also be given by its code: 2 is DC, whose bit 4 is the fifth DC name.
    EXPECT_EQ(AlarmCatalogue::name(2, 4), "LOAD NFB1 OFF");
}

}  // namespace
}  // namespace mvr::device
