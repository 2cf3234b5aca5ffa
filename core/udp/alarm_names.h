#pragma once
// The controller's alarm names by group (AC, DC, BATT, ENV, RECT); the index of
// a name is its bit number in the group's status and enable words.
#include <array>
#include <string>
#include <vector>

namespace mvr::udp {

inline constexpr int kAlarmGroupCount = 5;
inline constexpr int kAlarmNameSlots = 33;

struct AlarmNameGroup {
    std::string caption;  // "AC", "DC", ...
    std::vector<std::string> names;
    int lastIndex() const { return static_cast<int>(names.size()) - 1; }
};

// Index 0 is AC (group code 1) ... index 4 RECT (code 5).
const std::array<AlarmNameGroup, kAlarmGroupCount>& AlarmNameTable();

// Empty for a group code outside 1-5 or an index beyond the group's names.
std::string AlarmName(int groupCode, int index);

}  // namespace mvr::udp
