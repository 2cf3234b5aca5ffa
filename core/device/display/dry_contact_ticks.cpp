/*
 * Converts a contact's mapped alarms to five tick lists and back. The lists are sized by the
 * catalogue and position i stands for bit i in both directions, so a round trip returns the alarms
 * in catalogue order, without duplicates or unknown entries.
 */
#include "core/device/display/dry_contact_ticks.h"

#include "core/device/alarm_catalogue.h"

namespace mvr::device {

const std::array<const char*, 5> kAlarmListHeadings = {"AC Alarm", "DC Alarm", "BATT Alarm",
                                                       "ENV Alarm", "RECT Alarm"};

AlarmTicks EmptyTicks() {
    AlarmTicks ticks;
    for (AlarmGroup group : AlarmCatalogue::kGroups) {
        ticks[AlarmCatalogue::index(group)].assign(AlarmCatalogue::count(group), false);
    }
    return ticks;
}

AlarmTicks TicksFromMap(const DryContactMap& map) {
    AlarmTicks ticks = EmptyTicks();
    for (const MappedAlarm& alarm : map.alarms) {
        const auto group = AlarmCatalogue::groupFromCode(alarm.group);
        if (!group) continue;
        auto& list = ticks[AlarmCatalogue::index(*group)];
        // A bit past the end is skipped: DC has items 0-5, so bit 6 would index outside the list.
        if (alarm.bit < list.size()) list[alarm.bit] = true;
    }
    return ticks;
}

DryContactMap MapFromTicks(const AlarmTicks& ticks) {
    DryContactMap map;
    for (AlarmGroup group : AlarmCatalogue::kGroups) {
        const auto& list = ticks[AlarmCatalogue::index(group)];
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i]) {
                // The map stores the wire code, not the index: item 1 of ticks[2] becomes group 3,
                // bit 1.
                map.alarms.push_back({static_cast<std::uint8_t>(AlarmCatalogue::code(group)),
                                      static_cast<std::uint8_t>(i)});
            }
        }
    }
    return map;
}

std::string DryContactTitle(int selectedContact) {
    return " Dry Contact #" + std::to_string(selectedContact + 1);
}

}  // namespace mvr::device
