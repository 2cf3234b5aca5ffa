#pragma once
// Alarm test: on/off register 0x66 and the simulated alarms 0x67-0x6B.
#include <array>
#include <cstdint>

#include "core/forms/form_types.h"

namespace mvr::forms {

inline constexpr std::uint16_t kAlarmTestRegister = 0x66;
inline constexpr std::uint16_t kSimulatedAlarmsBase = 0x67;
// Boxes per group (AC, DC, battery, environment, rectifier): eleven in all.
inline constexpr std::array<int, 5> kAlarmTestBoxes = {2, 3, 2, 2, 2};

struct AlarmTestForm {
    bool tickTest = false;
    int testIndex = -1;                   // "미사용" 0, "사용" 1
    std::array<std::uint16_t, 5> bits{};  // per group, bit n = box n ticked
};

// (0x66, on/off) when ticked, then 0x67-0x6B always: 0x6B leaves first and the
// on/off register last.
Batch buildAlarmTestBatch(const AlarmTestForm& form);

}  // namespace mvr::forms
