/*
 * Holds the alarm names in one table, built on first use and shared by later calls, and looks a
 * name up by group code and bit number.
 */
#include "core/udp/alarm_names.h"

namespace mvr::udp {

const std::array<AlarmNameGroup, kAlarmGroupCount>& AlarmNameTable() {
    static const std::array<AlarmNameGroup, kAlarmGroupCount> table = [] {
        std::array<AlarmNameGroup, kAlarmGroupCount> t{{
            {"AC", {"AC VOLT HIGH", "AC VOLT LOW", "AC NFB OFF"}},
            {"DC",
             {"DC VOLT HIGH", "DC VOLT LOW", "DC OVER CURRENT", "DC OVER VOLT PROTECT",
              "LOAD NFB1 OFF", "LOAD NFB2 OFF"}},
            {"BATT", {"BATT LOW VOLT", "BLVD OPEN", "BATT NFB OPEN", "BATT QUALITY LOW"}},
            {"ENV",
             {"BATT HIGH TEMP1", "BATT HIGH TEMP2", "BATT TEMP1 SENSOR", "BATT TEMP2 SENSOR"}},
            {"RECT", {}},
        }};
        // Index 4 is RECT, group code 5. Names count from 1 but bits from 0, so bit 0 is "RECT #1
        // FAIL".
        for (int n = 1; n <= 2; ++n) t[4].names.push_back("RECT #" + std::to_string(n) + " FAIL");
        return t;
    }();
    return table;
}

std::string AlarmName(int groupCode, int index) {
    if (groupCode < 1 || groupCode > kAlarmGroupCount || index < 0 || index >= kAlarmNameSlots)
        return {};
    const auto& g = AlarmNameTable()[static_cast<std::size_t>(groupCode - 1)];
    // Groups differ in length: AC ends at index 2, so AlarmName(1, 3) passes the slot check above
    // but is empty here.
    if (index > g.lastIndex()) return {};
    return g.names[static_cast<std::size_t>(index)];
}

}  // namespace mvr::udp
