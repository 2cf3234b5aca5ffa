#pragma once
// Measurement calibration: true values typed into masked digit fields, sent to
// registers 0x70-0x78.
#include <array>
#include <cstdint>
#include <string>

#include "core/forms/form_types.h"

namespace mvr::forms {

enum class CalibrationItem : int {
    AcVoltage,     // "000.0" -> 0x70
    DcVoltage,     // "00.00" -> 0x73
    LoadCurrent,   // "000.0" -> 0x75
    BatteryPlus,   // "000.0" -> 0x76
    BatteryMinus,  // "000.0" -> 0x76
    Battery1Temp,  // "00"    -> 0x77
    Battery2Temp,  // "00"    -> 0x78
};
inline constexpr int kCalibrationCount = 7;

struct CalibrationInfo {
    std::uint16_t reg;
    const char* mask;   // digits as '0', the point shown but not sent
    const char* field;  // control name
};
const CalibrationInfo& calibrationInfo(CalibrationItem item);

struct CalibrationForm {
    std::array<bool, kCalibrationCount> ticked{};
    std::array<std::string, kCalibrationCount> texts;  // as shown, e.g. "230.0"
};

// Every field is read, ticked or not; a digit position left blank stops the
// action.  Ticked items whose value is 0 are left out.
FormResult<Batch> buildCalibrationBatch(const CalibrationForm& form);

}  // namespace mvr::forms
