/*
 * Checks how a rectifier record turns into a grid row: seven cell texts plus a separate paint
 * state and text for the alarm cell. One test calls the row function directly with different
 * flags, the other fills the whole grid from a snapshot, where the used mask decides how a unit is
 * shown.
 */
#include "core/device/display/rectifier_grid.h"

#include <gtest/gtest.h>

namespace mvr::device {
namespace {

RectifierRecord unit(int flags) {
    // The readings are fixed so that the cells differ by flags and use alone. 535 and 45 are
    // tenths and show as 53.5V and 04.5A; 0xFFFB is -5.
    RectifierRecord r;
    r.Id = 3;
    r.DcVoltage = 535;
    r.DcCurrent = 45;
    r.Temperature = 0xFFFB;
    r.Flags = flags;
    r.FwMajor = 1;
    r.FwMinor = 2;
    r.FwPatch = 5;
    return r;
}

TEST(RectifierGrid, CellsAndAlarmPainting) {
    using Cells = std::array<std::string, kRectGridColumns>;
    struct Case {
        int flags;
        bool used;
        Cells cells;
        RectAlarmPaint paint;
        const char* paintText;
    };
    // Bits 0x0100 and 0x0200 both blank the readings, but just the first is painted as a failure.
    // 0xA4 has bits 2, 5 and 7 set, listed from the low bit up as AF OT UV. 0x0002 writes SB in
    // the cell without alarm paint. An unused unit shows dashes whatever its flags, yet the Unused
    // paint appears only when a flag is set.
    const Case cases[] = {
        {0x0000,
         true,
         {"01", "03", "53.5V", "04.5A", "-5 C", "", "01/02/05"},
         RectAlarmPaint::Normal,
         ""},
        {0x0100,
         true,
         {"01", "03", "---", "---", "---", "---", "---"},
         RectAlarmPaint::CommFail,
         "Comm. Fail"},
        {0x0200, true, {"01", "03", "---", "---", "---", "---", "---"}, RectAlarmPaint::Normal, ""},
        {0x00A4,
         true,
         {"01", "03", "53.5V", "04.5A", "-5 C", "AF OT UV ", "01/02/05"},
         RectAlarmPaint::AlarmFlags,
         "AF OT UV "},
        {0x0002,
         true,
         {"01", "03", "53.5V", "04.5A", "-5 C", "SB ", "01/02/05"},
         RectAlarmPaint::Normal,
         ""},
        {0x0004,
         false,
         {"01", "03", "---", "---", "---", "Unused ", "---"},
         RectAlarmPaint::Unused,
         "Unused"},
        {0x0000,
         false,
         {"01", "03", "---", "---", "---", "Unused ", "---"},
         RectAlarmPaint::Normal,
         ""},
    };
    for (const Case& c : cases) {
        // The first cell comes from the row number passed here and the second from the record's
        // Id, hence 01 and 03.
        const RectifierRow row = RectifierGridRow(1, unit(c.flags), c.used);
        EXPECT_EQ(row.cells, c.cells) << std::hex << c.flags;
        EXPECT_EQ(row.alarmPaint, c.paint) << std::hex << c.flags;
        EXPECT_EQ(row.alarmPaintText, c.paintText) << std::hex << c.flags;
    }
}

TEST(RectifierGrid, UsedMaskDecidesEachUnit) {
    DeviceSnapshot s;
    // Bit 0 of the mask stands for unit 1, so 0x01 leaves unit 2 out.
    s.registerImage.set(0x22, 0x01);  // unit 2 not in use
    // Both records carry Id 3, so the 01 and 02 expected below must come from the position in the
    // array. The second has a flag set because the Unused paint depends on it.
    s.rectifierRecords = {unit(0), unit(0x10)};
    const auto rows = FillRectifierGrid(s);
    EXPECT_EQ(rows[0].cells[0], "01");
    EXPECT_EQ(rows[0].cells[2], "53.5V");
    EXPECT_EQ(rows[1].cells[0], "02");
    EXPECT_EQ(rows[1].cells[5], "Unused ");
    EXPECT_EQ(rows[1].alarmPaint, RectAlarmPaint::Unused);
}

}  // namespace
}  // namespace mvr::device
