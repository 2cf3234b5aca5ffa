#pragma once
// ACL settings: Ethernet speed, device ID, ACL use and five address ranges,
// registers 0x1001-0x1019.
#include <array>
#include <string>

#include "core/device/device_snapshot.h"
#include "core/forms/form_types.h"
#include "core/forms/network_settings.h"

namespace mvr::forms {

struct AclRangeFields {
    bool ticked = false;
    Quad start, end;
};

struct AclForm {
    bool tickSpeed = false;
    int speedIndex = -1;  // "Auto", "10M", "100M", "1G"
    bool tickDeviceId = false;
    std::string deviceId;  // ten decimal digits
    bool tickAcl = false;
    int aclIndex = -1;  // "미사용", "사용"
    std::array<AclRangeFields, 5> ranges;
};

// Control names of range r (1-5), octet i (1-4).
std::string aclStartField(int range, int octet);
std::string aclEndField(int range, int octet);

// What the dialog shows on opening (ticks clear).
AclForm aclFromSnapshot(const device::DeviceSnapshot& snapshot, const std::string& deviceIdText);

// The ticked items in order speed, device ID, ACL use, ranges 1-5; empty when
// nothing is ticked.
FormResult<Batch> buildAclBatch(const AclForm& form);

}  // namespace mvr::forms
