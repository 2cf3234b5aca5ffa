#pragma once
// Alarm settings: one dry contact's configuration record (function 0x64,
// record type 7) and the five alarms-in-use masks (registers 0x1E-0x22).
#include <array>
#include <cstdint>
#include <string>

#include "core/device/device_snapshot.h"
#include "core/forms/form_types.h"

namespace mvr::forms {

// Items of the state lists `ComboBox11`…`ComboBox15`.
enum class ContactState : int { NotUsed = 0, NormalClose = 1, NormalOpen = 2 };
inline constexpr int kMaxContactNameBytes = 19;

// The state a contact shows on opening: its in-use bit is bit 8 + (k - 1) of 0x27.
ContactState contactStateOf(const device::DeviceSnapshot& snapshot, int contact);

// 01 64 L 01 07 k use type n name m groups bits.  contact 1-5; stateIndex is
// the list's index; the name is sent as its bytes (at most 19).
FormResult<Frame> buildDryContactFrame(int contact, int stateIndex, const std::string& name,
                                       const device::DryContactMap& map);

// Register of a group's alarms-in-use mask: AC 0x1E … RECT 0x22.
inline constexpr std::uint16_t kAlarmsInUseBase = 0x1E;
// All five masks, AC first (so RECT leaves first).
Batch buildAlarmsInUseBatch(const std::array<std::uint16_t, 5>& masks);

}  // namespace mvr::forms
