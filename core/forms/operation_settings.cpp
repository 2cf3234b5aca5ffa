/*
 * Translates between the dialog's operating items and controller registers, driven by each item's
 * row in kOpItems. Going out, buildOperationBatch walks the ticked items in the caller's order,
 * encodes lists itself and typed texts through encodeOpValue, and collects register writes. Coming
 * back, displayOpRegister maps a register value to a list index, text or whole number, and its
 * cases must stay the inverse of the encoding. The remaining functions supply defaults, captions,
 * limits and computed labels for the same items.
 */
#include "core/forms/operation_settings.h"

#include <cmath>

#include "core/device/formatters.h"
#include "core/forms/field_parse.h"

namespace mvr::forms {
namespace {

using E = OpEncoding;

// Same order as entries::kCapacity, since chargeCurrentLabel indexes it with that list's
// selection.
constexpr std::array<int, 5> kCapacityAh = {40, 65, 100, 150, 200};

ConversionError outOfRange(const std::string& field, const std::string& text) {
    return ConversionError{field, text, "is out of range for the register"};
}

// Checks only that the value fits 16 bits; the item's minimum and maximum from kOpItems are not
// consulted here.
FormResult<std::uint16_t> fitUnsigned(const std::string& field, const std::string& text,
                                      long long v) {
    if (v < 0 || v > 0xFFFF) return outOfRange(field, text);
    return static_cast<std::uint16_t>(v);
}

// Real texts beyond this cannot be a register value; keeps the truncation defined.
constexpr double kRealLimit = 1e9;

}  // namespace

// Relies on OpItem running from 1 to 36 without gaps; a new item means changing the size and the
// loop bound too.
const std::array<OpItem, 36> kPointSettingItems = [] {
    std::array<OpItem, 36> a{};
    for (int i = 0; i < 36; ++i) a[i] = static_cast<OpItem>(i + 1);
    return a;
}();

// The sequence matters when this is passed to buildOperationBatch, which emits writes in the order
// given.
const std::array<OpItem, 15> kTcpBatteryTestItems = {
    OpItem::ChargeMode,           OpItem::FloatVoltage,        OpItem::EqualiseVoltage,
    OpItem::BatteryCapacity,      OpItem::ChargeCurrentLimit,  OpItem::CompensationUse,
    OpItem::CompensationSlope,    OpItem::CompensationCells,   OpItem::CompensationLowTemp,
    OpItem::CompensationHighTemp, OpItem::ManualDischargeTest, OpItem::DischargeTestVoltage,
    OpItem::DischargeTestTime,    OpItem::BqlAlarmRelease,     OpItem::BqlDiagnosisTime,
};

// Handles only the encodings whose value is typed as one text; list encodings and StartTime end in
// the error of the default case.
FormResult<std::uint16_t> encodeOpValue(OpEncoding encoding, const std::string& field,
                                        const std::string& text) {
    switch (encoding) {
        case E::Whole: {
            auto v = readInteger(field, text);
            if (!v) return v.error();
            return fitUnsigned(field, text, v.value());
        }
        case E::Tenths:
        case E::WholeReal:
        case E::Signed: {
            auto r = readReal(field, text);
            if (!r) return r.error();
            // Converting a double that long long cannot hold is undefined, so huge values and
            // infinities are refused before scaling. At the limit, tenths reach 1e10, which still
            // fits.
            if (std::fabs(r.value()) > kRealLimit) return outOfRange(field, text);
            // The product is rounded to a double before truncation: 54.3 gives 543.
            volatile double scaled = encoding == E::Tenths ? r.value() * 10.0 : r.value();
            // Truncation is toward zero: 54.39 in tenths gives 543, and -5.7 as a signed value
            // gives -5.
            const long long v = static_cast<long long>(std::trunc(scaled));
            if (encoding == E::Signed) {
                if (v < -32768 || v > 32767) return outOfRange(field, text);
                // Keeps the low 16 bits as two's complement: -5 becomes 0xFFFB, which
                // formatSignedPlain turns back into "-5".
                return static_cast<std::uint16_t>(v & 0xFFFF);
            }
            return fitUnsigned(field, text, v);
        }
        default:
            return ConversionError{field, text, "is not a typed value"};
    }
}

// All or nothing: the first text that fails to encode returns its error and drops the writes
// gathered so far. Items not ticked are skipped before their texts are looked at, so a bad text
// there does no harm.
FormResult<OperationBatch> buildOperationBatch(const OperationForm& form,
                                               std::span<const OpItem> order,
                                               std::uint16_t testStartCode) {
    OperationBatch out;
    for (OpItem item : order) {
        const OpField& f = form[item];
        if (!f.ticked) continue;
        const OpItemInfo& spec = opItemInfo(item);
        // The offset serves StartTime, whose month, day and hour go to 0x4C, 0x4D and 0x4E.
        auto add = [&](std::uint16_t value, int offset = 0) {
            out.writes.push_back({static_cast<std::uint16_t>(spec.reg + offset), value});
        };
        switch (spec.encoding) {
            case E::ChargeMode: {
                // List positions are not the register codes: "Manual EQ" is index 2 but is written
                // as 4.
                static constexpr std::array<std::uint16_t, 3> kModes = {1, 3, 4};
                // No selection (the controller reported BQL mode): nothing defined to write.
                if (f.index >= 0 && f.index < 3) add(kModes[f.index]);
                break;
            }
            case E::Index:
                if (f.index >= 0) add(static_cast<std::uint16_t>(f.index));
                // Set whenever a capacity is written, even if it equals the controller's present
                // one.
                if (item == OpItem::BatteryCapacity && f.index >= 0) out.capacityChanged = true;
                break;
            case E::LimitTimes5:
                // "0.1 C" is index 2 and is written as 10, the limit in hundredths of C.
                if (f.index >= 0) add(static_cast<std::uint16_t>(f.index * 5));
                break;
            case E::IndexPlusOne:
                if (f.index >= 0) add(static_cast<std::uint16_t>(f.index + 1));
                break;
            case E::TestCommand:
                // Unlike the other lists, a ticked box with no selection still writes here, namely
                // 0.
                add(f.index == 0 ? testStartCode : f.index == 1 ? 2 : 0);
                break;
            case E::ReleaseOnly:
                if (f.index == 0) add(1);
                break;
            case E::StartTime: {
                const std::array<const std::string*, 3> parts = {&f.text, &f.text2, &f.text3};
                for (int i = 0; i < 3; ++i) {
                    auto v = encodeOpValue(E::Whole, kStartTimeParts[i].field, *parts[i]);
                    if (!v) return v.error();
                    add(v.value(), i);
                }
                break;
            }
            // Takes the single typed values. A new list encoding needs its own case above, or it
            // ends here with the "is not a typed value" error.
            default: {
                auto v = encodeOpValue(spec.encoding, spec.field, f.text);
                if (!v) return v.error();
                add(v.value());
                break;
            }
        }
    }
    return out;
}

std::string formatSignedPlain(std::uint16_t value) {
    // The arithmetic is done in int, so 0x8000 gives "-32768" without overflow.
    if (value & 0x8000) return "-" + std::to_string((value ^ 0xFFFF) + 1);
    return std::to_string(value);
}

// Only 0 to 9999 gets a decimal point: 543 gives "54.3" and 5 gives "0.5", while 10000 is printed
// unscaled.
std::string formatTenthsText(long long v) {
    if (v < 0 || v > 9999) return std::to_string(v);
    return std::to_string(v / 10) + "." + std::to_string(v % 10);
}

OpDisplay displayOpRegister(OpItem item, std::uint16_t value, bool tcpDialog) {
    const OpItemInfo& spec = opItemInfo(item);
    OpDisplay d;
    switch (spec.encoding) {
        case E::ChargeMode:
            // Codes 3 and 4 select the manual modes. Code 6 clears the selection except in the TCP
            // dialog, where it shows as index 0 like every remaining value.
            d.index = value == 3 ? 1 : value == 4 ? 2 : (value == 6 && !tcpDialog) ? -1 : 0;
            break;
        case E::Tenths:
            d.text = formatTenthsText(value);
            break;
        case E::Signed:
            d.text = formatSignedPlain(value);
            break;
        case E::Whole:
        case E::WholeReal:
        case E::StartTime:
            d.whole = value;
            break;
        case E::Index: {
            // Any nonzero value counts as "Used"; without this step, values above 1 would clear
            // the selection.
            if (item == OpItem::CompensationUse) value = value != 0;
            const auto count = spec.entries.size();
            d.index = value < count ? value : -1;
            break;
        }
        case E::LimitTimes5:
            // Multiples of 5 below 40 map back to their index, so 35 gives 7. Everything else
            // gives the last entry: 40, but also 12.
            d.index = (value % 5 == 0 && value < 40) ? value / 5 : 8;
            break;
        case E::IndexPlusOne:
            // The bound 5 is the length of entries::kLogPeriod and must grow with it.
            d.index = (value >= 1 && value <= 5) ? value - 1 : -1;
            break;
        case E::TestCommand:
        case E::ReleaseOnly:
            // Commands have no stored state to show, so their lists open with nothing selected.
            d.index = -1;
            break;
    }
    return d;
}

// Returns nothing for the two commands and the four items marked hidden in kOpItems, so callers
// must check before use. List defaults are positions, not register values: BatteryCapacity 3 is
// "150AH". The tick is not set here.
std::optional<OpField> defaultOpField(OpItem item) {
    auto text = [](const char* t) {
        OpField f;
        f.text = t;
        return f;
    };
    auto index = [](int i) {
        OpField f;
        f.index = i;
        return f;
    };
    switch (item) {
        case OpItem::ChargeMode:
            return index(1);
        case OpItem::FloatVoltage:
            return text("54.0");
        case OpItem::EqualiseVoltage:
            return text("54.0");
        case OpItem::EqChargeCurrent:
            return text("15");
        case OpItem::EqEndCurrent:
            return text("7");
        case OpItem::EqEndTime:
            return text("12");
        case OpItem::EqChargePeriod:
            return text("90");
        case OpItem::BatteryCapacity:
            return index(3);
        case OpItem::ChargeCurrentLimit:
            return index(2);
        case OpItem::CompensationUse:
            return index(0);
        case OpItem::CompensationSlope:
            return text("3.0");
        case OpItem::CompensationCells:
            return text("24");
        case OpItem::CompensationLowTemp:
            return text("0.0");
        case OpItem::CompensationHighTemp:
            return text("50.0");
        case OpItem::DataLogPeriod:
            return index(0);
        case OpItem::DischargeTestVoltage:
            return text("46.0");
        case OpItem::DischargeTestTime:
            return text("3");
        case OpItem::PeriodicDischarge:
            return index(0);
        case OpItem::PeriodicDischargeStart: {
            OpField f;
            f.text = "5";
            f.text2 = "1";
            f.text3 = "3";
            return f;
        }
        case OpItem::BqlBatteryCut:
            return index(0);
        case OpItem::AcVoltHigh:
            return text("270");
        case OpItem::AcVoltLow:
            return text("170");
        case OpItem::DcVoltHigh:
            return text("57.0");
        case OpItem::DcVoltLow:
            return text("46.5");
        case OpItem::BatteryVoltLow:
            return text("44.0");
        case OpItem::BatteryHighTemp1:
            return text("60");
        case OpItem::BatteryHighTemp2:
            return text("60");
        case OpItem::DcOverProtect:
            return text("57.0");
        case OpItem::DcOverCurrent:
            return text("105");
        case OpItem::BqlDiagnosisTime:
            return text("7");
        default:
            return std::nullopt;
    }
}

// Leaves out the two commands, so ticking everything cannot start a discharge test or release an
// alarm.
bool selectAllTicks(OpItem item) {
    return item != OpItem::ManualDischargeTest && item != OpItem::BqlAlarmRelease;
}

// Capacity index 3 and limit index 2 give 150 * 10 / 100, "15A". Integer division drops fractions:
// 65 Ah at 5 % shows "3A". A missing selection counts as 0.
std::string chargeCurrentLabel(int capacityIndex, int limitIndex) {
    const int capacity = (capacityIndex >= 0 && capacityIndex < 5) ? kCapacityAh[capacityIndex] : 0;
    const int limit = limitIndex >= 0 ? limitIndex * 5 : 0;
    return std::to_string(capacity * limit / 100) + "A";
}

int startDayMaximum(int month) {
    // The start time carries no year, so February stays at 28 days.
    if (month == 2) return 28;
    if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
    return 31;
}

// The threshold and the 56.0 V limit must agree with the captions in opItemCaption.
double voltageMaximum(int userLevel) { return userLevel >= 1 ? 60.0 : 56.0; }

std::string_view opItemCaption(OpItem item, int userLevel) {
    // The user level reaches 56.0 V only; the table holds the higher levels' captions.
    if (userLevel < 1 && item == OpItem::FloatVoltage) return "부동(FL) 전압 (43.0 ~ 56.0V)";
    if (userLevel < 1 && item == OpItem::EqualiseVoltage) return "균등(EQ) 전압 (44.0 ~ 56.0V)";
    return opItemInfo(item).caption;
}

CompensationDisplay compensationDisplay(const std::array<std::uint16_t, 5>& v) {
    CompensationDisplay d;
    // The values arrive in the order of kCompensationDisplayRegisters: three voltages, then two
    // temperatures that may be negative.
    for (int i = 0; i < 3; ++i) d.texts[i] = device::FormatHundredthsUnit(v[i], 'V');
    d.texts[3] = formatSignedPlain(v[3]) + " C";
    d.texts[4] = formatSignedPlain(v[4]) + " C";
    return d;
}

}  // namespace mvr::forms
