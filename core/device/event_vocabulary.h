#pragma once
// The controller's event vocabulary: how the numeric codes of an event-log
// record (source, type, item, sub-item, value) and of an alarm-log record read.
#include <cstdint>
#include <string>

namespace mvr::device {

// Column 3: "RS232", "TCP/IP", "LCD", "UDP", "SNMP", "USB", any other "Etc".
std::string EventSourceName(int source);
// Column 4: the type's name; a code outside the vocabulary shows its number.
std::string EventTypeName(int type);
// Column 5: alarm name for types 1-5, "1" for 21-23, 32, 33, the operate item for 31,
// else the number.  An operate item without a name shows its number.
std::string EventItemText(int type, int item);
// Column 6: the sub-item's name; empty where the type has no sub-item table, the
// number where the table has no entry for the code.
std::string EventSubItemText(int type, int item, int subItem);
// Column 7: signed decimal; BQL values unsigned; access-list addresses and device-ID
// digits decoded.
std::string EventValueText(int type, int item, int subItem, std::uint16_t value);

// Alarm-log text: the catalogue name, for rectifiers with the cause flag in
// brackets ("RECT #1 FAIL ( UV )"), then " Recov" when the alarm cleared.
std::string AlarmLogText(int groupCode, int bit, int state, int causeBit);

}  // namespace mvr::device
