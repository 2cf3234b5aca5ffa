#pragma once
// The dry-contact map as the alarm settings dialog and the mapping dialog pass
// it between them (DryContactMapEdit).
#include <cstdint>
#include <vector>

namespace mvr::forms {

// One alarm that drives a dry contact: group code 1-5 and bit number.
struct MappedAlarm {
    std::uint8_t group = 0;
    std::uint8_t bit = 0;
    bool operator==(const MappedAlarm&) const = default;
};
using AlarmMap = std::vector<MappedAlarm>;

}  // namespace mvr::forms
