#pragma once
// The rectifier window's grid: header, column widths, the cells of the two unit
// rows and how column 5 ("Alarm") is painted.
#include <array>
#include <string>

#include "core/device/device_snapshot.h"

namespace mvr::device {

inline constexpr int kRectGridColumns = 7;
extern const std::array<const char*, kRectGridColumns> kRectGridHeader;
extern const std::array<int, kRectGridColumns> kRectGridColumnWidths;
inline constexpr int kRectGridRowHeight = 20;

enum class RectAlarmPaint {
    Normal,     // the cell text as filled
    Unused,     // yellow, "Unused"
    CommFail,   // red, "Comm. Fail"
    AlarmFlags  // red, the words of the alarm flags
};

struct RectifierRow {
    std::array<std::string, kRectGridColumns> cells;
    RectAlarmPaint alarmPaint = RectAlarmPaint::Normal;
    std::string alarmPaintText;  // what a painted column 5 shows
};

// Rows 1 and 2 (units 1 and 2) from the rectifier records and the used mask 0x22.
std::array<RectifierRow, 2> FillRectifierGrid(const DeviceSnapshot& snapshot);
RectifierRow RectifierGridRow(int row, const RectifierRecord& unit, bool used);

}  // namespace mvr::device
