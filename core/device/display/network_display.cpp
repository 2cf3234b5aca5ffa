/*
 * Turns the network registers into the texts of one display, reading the snapshot without changing
 * it.
 */
#include "core/device/display/network_display.h"

#include "core/device/formatters.h"
#include "core/device/register_map.h"

namespace mvr::device {

NetworkDisplay NetworkBlockDisplay(const DeviceSnapshot& s) {
    NetworkDisplay d;
    switch (s.reg(reg::kEthernetSpeed)) {
        case 0:
            d.ethSpeed = "Auto";
            break;
        case 1:
            d.ethSpeed = "10M";
            break;
        case 2:
            d.ethSpeed = "100M";
            break;
        case 3:
            d.ethSpeed = "1G";
            break;
        // An unknown speed code leaves ethSpeed as NetworkDisplay initialised it.
        default:
            break;
    }
    const int id0 = s.reg(reg::kDeviceId);
    const int id1 = s.reg(reg::kDeviceId + 1);
    const int id2 = s.reg(reg::kDeviceId + 2);
    // Only the low byte of the first register is used, which makes ten hex digits: 0x0012, 0x3456
    // and 0x7890 give "1234567890".
    d.deviceId = FormatHexDigits(id0 & 0xFF, 2) + FormatHexDigits(id1, 4) + FormatHexDigits(id2, 4);
    d.aclEnabled = s.reg(reg::kAclEnabled) != 0 ? "사용" : "미사용";
    d.addedRanges = s.aclRangeTexts;
    // Built here from the registers, whereas the added ranges are texts already stored in the
    // snapshot.
    d.defaultRanges = BuildDefaultAclRangeTexts(s.registerImage);
    d.tcpFlag = s.reg(reg::kTcpConnectionFlag) != 0 ? "ON" : "OFF";
    d.tcpComFailCount = FormatDecimal(s.reg(reg::kTcpResetCount));
    d.watchdogCount = FormatDecimal(s.reg(reg::kWatchdogCount));
    return d;
}

}  // namespace mvr::device
