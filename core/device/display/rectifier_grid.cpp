/*
 * Turns the rectifier records of a snapshot into rows of text cells, with a separate paint state
 * and text for the alarm column. FillRectifierGrid takes bits 0 and 1 of the used mask and hands
 * one to each call of RectifierGridRow, which fills the cells first and picks the paint
 * afterwards. The two steps look at the flags separately, so cells[5] and alarmPaintText can
 * differ.
 */
#include "core/device/display/rectifier_grid.h"

#include "core/device/formatters.h"
#include "core/device/register_map.h"

namespace mvr::device {

const std::array<const char*, kRectGridColumns> kRectGridHeader = {
    "Ord", "ID", "DC 전압", "DC 전류", "온도", "Alarm", "F/W Ver"};
const std::array<int, kRectGridColumns> kRectGridColumnWidths = {27, 45, 64, 66, 64, 270, 77};

namespace {

bool bit(int word, int n) { return (word >> n) & 1; }

struct FlagWord {
    int bit;
    const char* text;
};

std::string flagWords(int flags, std::initializer_list<FlagWord> words) {
    std::string text;
    for (const FlagWord& w : words) {
        if (bit(flags, w.bit)) text += w.text;
    }
    return text;
}

}  // namespace

RectifierRow RectifierGridRow(int row, const RectifierRecord& unit, bool used) {
    RectifierRow r;
    r.cells[0] = FormatDecimalPadded(row, 2);
    r.cells[1] = FormatDecimalPadded(unit.Id, 2);
    const int flags = unit.Flags;
    if (!used) {
        for (int c = 2; c < kRectGridColumns; ++c) r.cells[c] = "---";
        // Must follow the loop, which has just written "---" into column 5 as well.
        r.cells[5] = "Unused ";
    } else if (bit(flags, 8) || bit(flags, 9)) {
        // No valid measurements.
        for (int c = 2; c < kRectGridColumns; ++c) r.cells[c] = "---";
    } else {
        r.cells[2] = FormatTenthsPadded(unit.DcVoltage) + "V";
        r.cells[3] = FormatTenthsPadded(unit.DcCurrent) + "A";
        r.cells[4] = FormatSigned(unit.Temperature) + " C";
        // Bit 1 is listed here but not in alarmWords below: flags 0x0012 give the cell "SB OV "
        // and the paint text "OV ", and 0x0002 alone leaves the paint Normal.
        r.cells[5] = flagWords(
            flags, {{1, "SB "}, {2, "AF "}, {4, "OV "}, {5, "OT "}, {6, "FF "}, {7, "UV "}});
        r.cells[6] = FormatDecimalPadded(unit.FwMajor, 2) + "/" +
                     FormatDecimalPadded(unit.FwMinor, 2) + "/" +
                     FormatDecimalPadded(unit.FwPatch, 2);
    }

    if (flags == 0) return r;
    const std::string alarmWords =
        flagWords(flags, {{2, "AF "}, {4, "OV "}, {5, "OT "}, {6, "FF "}, {7, "UV "}});
    // The order sets the priority: unused hides a communication failure, which hides the alarm
    // words. Bit 9 alone blanks the readings without changing the paint.
    if (!used) {
        r.alarmPaint = RectAlarmPaint::Unused;
        r.alarmPaintText = "Unused";
    } else if (bit(flags, 8)) {
        r.alarmPaint = RectAlarmPaint::CommFail;
        r.alarmPaintText = "Comm. Fail";
    } else if (!alarmWords.empty()) {
        r.alarmPaint = RectAlarmPaint::AlarmFlags;
        r.alarmPaintText = alarmWords;
    }
    return r;
}

std::array<RectifierRow, 2> FillRectifierGrid(const DeviceSnapshot& s) {
    const int used = s.reg(reg::kUsedMaskRectifier);
    return {RectifierGridRow(1, s.rectifierRecords[0], bit(used, 0)),
            RectifierGridRow(2, s.rectifierRecords[1], bit(used, 1))};
}

}  // namespace mvr::device
