/*
 * Reads a dry contact's state out of a snapshot, and builds the frame that configures one contact
 * and the batch of alarms-in-use masks. The frame builder checks its input before it assembles
 * bytes, because the name length and the alarm count each travel in a single byte.
 */
#include "core/forms/alarm_settings.h"

#include "core/link/requests.h"

namespace mvr::forms {

ContactState contactStateOf(const device::DeviceSnapshot& snapshot, int contact) {
    // Contact 1 is bit 8 and contact 5 is bit 12.
    const bool inUse = (snapshot.reg(0x27) >> (8 + contact - 1)) & 1;
    if (!inUse) return ContactState::NotUsed;
    const device::DryContactRecord* record = snapshot.dryContact(contact);
    // A contact in use whose record is absent shows as NormalOpen, as does one with a type other
    // than 1.
    return record && record->ContactType() == 1 ? ContactState::NormalClose
                                                : ContactState::NormalOpen;
}

FormResult<Frame> buildDryContactFrame(int contact, int stateIndex, const std::string& name,
                                       const device::DryContactMap& map) {
    const std::string field = "Dry_Edit" + std::to_string(contact);
    if (contact < 1 || contact > 5) {
        return ConversionError{"CkDry" + std::to_string(contact), std::to_string(contact),
                               "is not a dry contact (1 to 5)"};
    }
    // The limit counts bytes, so characters that take several bytes each reach it sooner.
    if (name.size() > kMaxContactNameBytes) {
        return ConversionError{field, name, "is longer than 19 bytes"};
    }
    if (stateIndex < 0 || stateIndex > 2) {
        return ConversionError{"ComboBox1" + std::to_string(contact), "", "has no state selected"};
    }
    // The catalogue has 19 alarms; a longer list would not fit the count byte.
    if (map.alarms.size() > 255) {
        return ConversionError{"Mapping #" + std::to_string(contact),
                               std::to_string(map.alarms.size()), "alarms do not fit the record"};
    }
    const auto state = static_cast<ContactState>(stateIndex);
    // Both codes use 1 and 2, not 0 and 1. NotUsed is sent as use 2 with type 1.
    const std::uint8_t use = state == ContactState::NotUsed ? 2 : 1;
    const std::uint8_t type = state == ContactState::NormalOpen ? 2 : 1;

    Frame data = {0x01, 0x07, static_cast<std::uint8_t>(contact),
                  use,  type, static_cast<std::uint8_t>(name.size())};
    data.insert(data.end(), name.begin(), name.end());
    data.push_back(static_cast<std::uint8_t>(map.alarms.size()));
    // All groups go first, then all bits, not pairs: alarms (1,3) and (2,0) are sent as 02 01 02
    // 03 00, count included.
    for (const auto& a : map.alarms) data.push_back(a.group);
    for (const auto& a : map.alarms) data.push_back(a.bit);
    return link::PrivateFrame(link::code(link::Function::SystemRecord), data);
}

Batch buildAlarmsInUseBatch(const std::array<std::uint16_t, 5>& masks) {
    Batch b;
    for (int i = 0; i < 5; ++i) {
        b.push_back({static_cast<std::uint16_t>(kAlarmsInUseBase + i), masks[i]});
    }
    return b;
}

}  // namespace mvr::forms
