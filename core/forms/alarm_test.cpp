/*
 * Builds the alarm test batch: the on/off write depends on its tick, but all five group words are
 * appended, zeros included.
 */
#include "core/forms/alarm_test.h"

namespace mvr::forms {

Batch buildAlarmTestBatch(const AlarmTestForm& form) {
    Batch b;
    if (form.tickTest && form.testIndex >= 0) {
        b.push_back({kAlarmTestRegister, static_cast<std::uint16_t>(form.testIndex)});
    }
    for (int g = 0; g < 5; ++g) {
        b.push_back({static_cast<std::uint16_t>(kSimulatedAlarmsBase + g), form.bits[g]});
    }
    return b;
}

}  // namespace mvr::forms
