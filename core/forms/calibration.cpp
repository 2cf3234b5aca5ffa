/*
 * Turns the typed calibration values into register writes, driven by one table of register, digit
 * mask and control name. Each text is matched against its mask position by position while its
 * digits build up the number to send.
 */
#include "core/forms/calibration.h"

namespace mvr::forms {
namespace {

// Rows must keep the order of CalibrationItem, whose values index this table; the form's arrays
// use the same positions.
const std::array<CalibrationInfo, kCalibrationCount> kCalibrations = {{
    {0x70, "000.0", "edtACVolt"},
    {0x73, "00.00", "edtDCVolt"},
    {0x75, "000.0", "edtLoadCurrent"},
    {0x76, "000.0", "edtBattCurrentPlus"},
    {0x76, "000.0", "edtBattCurrentMinus"},
    {0x77, "00", "edtBatt1Temp"},
    {0x78, "00", "edtBatt2Temp"},
}};

}  // namespace

const CalibrationInfo& calibrationInfo(CalibrationItem item) {
    return kCalibrations[static_cast<int>(item)];
}

FormResult<Batch> buildCalibrationBatch(const CalibrationForm& form) {
    Batch b;
    for (int i = 0; i < kCalibrationCount; ++i) {
        const CalibrationInfo& spec = kCalibrations[i];
        const std::string mask = spec.mask;
        const std::string& text = form.texts[i];
        // Equal lengths are settled first, which keeps text[p] in range below.
        bool complete = text.size() == mask.size();
        int value = 0;
        for (std::size_t p = 0; complete && p < mask.size(); ++p) {
            if (mask[p] == '.') {
                complete = text[p] == '.';
            } else if (text[p] >= '0' && text[p] <= '9') {
                // The point is checked but adds nothing, so "54.25" becomes 5425.
                value = value * 10 + (text[p] - '0');
            } else {
                complete = false;
            }
        }
        if (!complete) {
            return ConversionError{spec.field, text, "is not complete (" + mask + ")"};
        }
        if (form.ticked[i] && value != 0) {
            b.push_back({spec.reg, static_cast<std::uint16_t>(value)});
        }
    }
    return b;
}

}  // namespace mvr::forms
