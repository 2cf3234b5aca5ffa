#pragma once
// The five check lists of the dry-contact windows (AC, DC, battery, environment,
// rectifier; item i = bit i) and the map they show or save.
#include <array>
#include <vector>

#include "core/device/device_snapshot.h"

namespace mvr::device {

// ticks[g][i]: item i of the list of group index g (0 AC .. 4 rectifier).
using AlarmTicks = std::array<std::vector<bool>, 5>;

// Captions above the five lists.
extern const std::array<const char*, 5> kAlarmListHeadings;

// All items unticked, one per catalogue name.
AlarmTicks EmptyTicks();
// Ticks of the map's alarms; entries naming no catalogue alarm are left out.
AlarmTicks TicksFromMap(const DryContactMap& map);
// The ticked items, walking the lists AC .. rectifier and each by item index.
DryContactMap MapFromTicks(const AlarmTicks& ticks);

// " Dry Contact #" and the contact number (selectedContact 0-4).
std::string DryContactTitle(int selectedContact);

}  // namespace mvr::device
