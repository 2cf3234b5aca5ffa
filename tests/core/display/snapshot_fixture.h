/*
 * Builds device snapshots for display tests without a link: registers first, then the texts
 * derived from them, with contact names patched in afterwards.
 */
#pragma once
// Snapshots built by hand: registers by number, dry-contact names as ASCII.
#include <initializer_list>
#include <string>
#include <utility>

#include "core/device/device_snapshot.h"

namespace mvr::test {

inline device::DeviceSnapshot SnapshotWith(std::initializer_list<std::pair<int, int>> regs) {
    device::DeviceSnapshot s;
    for (const auto& [reg, value] : regs) s.registerImage.set(reg, value);
    // Both texts are computed from the image, so they must follow the loop.
    s.statusTexts = device::BuildStatusTexts(s.registerImage);
    s.aclRangeTexts = device::BuildAclRangeTexts(s.registerImage);
    return s;
}

inline void SetContactName(device::DeviceSnapshot& s, int contact, const std::string& name) {
    auto& row = s.dryContactRecords[contact].row;
    // Byte 2 holds the name's length, and its characters start at byte 3.
    row[0] = 1;
    row[1] = 1;
    row[2] = static_cast<std::uint8_t>(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) row[3 + i] = static_cast<std::uint8_t>(name[i]);
}

}  // namespace mvr::test
