#pragma once
// The "ACL " tab's read-only fields after a network-block decode.
#include <string>

#include "core/device/device_snapshot.h"

namespace mvr::device {

struct NetworkDisplay {
    std::string ethSpeed;         // edtEthSpeed
    std::string deviceId;         // edtDeviceID, ten hex digits
    std::string aclEnabled;       // edtACLEn
    AclRangeTexts addedRanges;    // edtACL_IP11/12 .. edtACL_IP51/52
    AclRangeTexts defaultRanges;  // edtACL_DIP11/12 .. edtACL_DIP51/52
    std::string tcpFlag;          // edtTcpFlag
    std::string tcpComFailCount;  // edtTcpComFailCnt
    std::string watchdogCount;    // edtWatchdogCnt
};

NetworkDisplay NetworkBlockDisplay(const DeviceSnapshot& snapshot);

}  // namespace mvr::device
