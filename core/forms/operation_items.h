#pragma once
// The operating and alarm-point items (registers 0x30-0x5F) as one table: what
// each tick box says, what kind of control holds its value and within which
// range, the list entries, the register, the UDP settings word and the key a
// configuration backup keeps it under.  Both tools' dialogs and the backup read
// this table; nothing else describes the items.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mvr::forms {

// Items in the order the "설정 " action visits them.
enum class OpItem : int {
    ChargeMode = 1,
    FloatVoltage,
    EqualiseVoltage,
    EqChargeCurrent,
    EqEndCurrent,
    EqEndTime,
    EqChargePeriod,
    BatteryCapacity,
    ChargeCurrentLimit,
    CompensationUse,
    CompensationSlope,
    CompensationCells,
    CompensationLowTemp,
    CompensationHighTemp,
    AlarmSound,
    DataLogPeriod,
    BlvdOff,
    ManualDischargeTest,
    DischargeTestVoltage,
    DischargeTestTime,
    PeriodicDischarge,
    PeriodicDischargeStart,  // month, day, hour: three registers
    BqlBatteryCut,
    AcVoltHigh,
    AcVoltLow,
    DcVoltHigh,
    DcVoltLow,
    BatteryVoltLow,
    BatteryHighTemp1,
    BatteryHighTemp2,
    ControllerHighTemp,
    DcOverProtect,
    DcOverCurrent,
    DcLowCurrent,
    BqlAlarmRelease,
    BqlDiagnosisTime,
};
inline constexpr int kOpItemCount = 36;

enum class OpEncoding {
    ChargeMode,    // list: "Auto" 1, "Manual FL" 3, "Manual EQ" 4
    Tenths,        // real × 10, truncated
    Whole,         // integer
    WholeReal,     // real, truncated
    Signed,        // real, truncated, negatives as 16-bit two's complement
    Index,         // list index
    LimitTimes5,   // list index × 5
    IndexPlusOne,  // list index + 1
    TestCommand,   // "시험 시작" TestStartCode, "시험 중지" 2, nothing selected 0
    ReleaseOnly,   // 1 when "해제 " is selected, otherwise not written
    StartTime,     // three whole numbers to three registers
};

enum class FieldKind {
    List,       // drop-down list; its item index is the value
    Spin,       // numeric field with a range and a step
    StartTime,  // three numeric fields: month, day, hour (kStartTimeParts)
};

struct OpItemInfo {
    OpItem item;
    const char* caption;  // tick box; "" for the unlabelled boxes of the compensation group
    FieldKind kind;
    double minimum, maximum, step;  // Spin; the month for StartTime
    int decimals;
    std::span<const char* const> entries;  // List
    std::uint16_t reg;                     // first register
    OpEncoding encoding;
    const char* field;        // the value control's component name
    bool hidden;              // exists and loads, outside the visible panel
    int udpWord;              // SettingsBlock word the UDP dialog fills it from; -1 not there
    const char* backupKey;    // a configuration backup keeps it as "op.<key>"; nullptr: a command
    const char* backupLabel;  // the backup's name for it
    const char* unit = "";    // after a spin value where the backup shows it: " V", " A", " C"
};

// Signed values of one decimal: the register holds a 16-bit two's complement.
inline constexpr double kSignedBound = 32767;

namespace entries {
inline constexpr std::array<const char*, 3> kChargeMode = {"Auto", "Manual FL", "Manual EQ"};
inline constexpr std::array<const char*, 5> kCapacity = {"40AH", "65AH", "100AH", "150AH", "200AH"};
inline constexpr std::array<const char*, 9> kChargeLimit = {
    "0 C", "0.05C", "0.1 C", "0.15C", "0.2 C", "0.25C", "0.3 C", "0.35C", "0.4 C"};
inline constexpr std::array<const char*, 2> kUse = {"Unused", "Used"};
inline constexpr std::array<const char*, 2> kOnOff = {"OFF", "ON"};
inline constexpr std::array<const char*, 5> kLogPeriod = {"OFF", "1 Min", "10 Min", "30 Min",
                                                          "1 Hour"};
inline constexpr std::array<const char*, 2> kTest = {"시험 시작", "시험 중지"};
inline constexpr std::array<const char*, 13> kMonths = {"OFF", "1", "2", "3",  "4",  "5", "6",
                                                        "7",   "8", "9", "10", "11", "12"};
inline constexpr std::array<const char*, 2> kNotUsedUsed = {"미사용", "사용"};
inline constexpr std::array<const char*, 1> kRelease = {"해제 "};
}  // namespace entries

namespace detail {
using E = OpEncoding;
using K = FieldKind;
using I = OpItem;
inline constexpr std::span<const char* const> kNone{};
}  // namespace detail

// clang-format off
inline constexpr std::array<OpItemInfo, kOpItemCount> kOpItems = {{
    {detail::I::ChargeMode, "충전모드 ", detail::K::List, 0, 0, 0, 0, entries::kChargeMode,
     0x30, detail::E::ChargeMode, "cbChargeMode", false, 5, "ChargeMode", "Charge mode"},
    {detail::I::FloatVoltage, "부동(FL) 전압 (43.0 ~ 60.0V)", detail::K::Spin, 43.0, 60.0, 0.1, 1, detail::kNone,
     0x31, detail::E::Tenths, "spinFloatVoltage", false, 6, "FloatVoltage", "Float voltage", " V"},
    {detail::I::EqualiseVoltage, "균등(EQ) 전압 (44.0 ~ 60.0V)", detail::K::Spin, 44.0, 60.0, 0.1, 1, detail::kNone,
     0x32, detail::E::Tenths, "spinEqualiseVoltage", false, 7, "EqualiseVoltage", "Equalise voltage", " V"},
    {detail::I::EqChargeCurrent, "EQ Charge Current (4 ~ 500A)", detail::K::Spin, 4, 500, 1, 0, detail::kNone,
     0x33, detail::E::Whole, "spinEqChargeCurrent", false, -1, "EqChargeCurrent", "Equalise charge current", " A"},
    {detail::I::EqEndCurrent, "EQ End Current 2~ 100A)", detail::K::Spin, 2, 100, 1, 0, detail::kNone,
     0x34, detail::E::Whole, "spinEqEndCurrent", false, -1, "EqEndCurrent", "Equalise end current", " A"},
    {detail::I::EqEndTime, "EQ End Time (1 ~ 20Hour)", detail::K::Spin, 1, 20, 1, 0, detail::kNone,
     0x35, detail::E::Whole, "spinEqEndTime", false, -1, "EqEndTime", "Equalise end time", " h"},
    {detail::I::EqChargePeriod, "EQ Charge Period (10 ~ 90day)", detail::K::Spin, 10, 90, 1, 0, detail::kNone,
     0x36, detail::E::Whole, "spinEqChargePeriod", false, -1, "EqChargePeriod", "Equalise charge period", " days"},
    {detail::I::BatteryCapacity, "축전지 용량 (Ah)", detail::K::List, 0, 0, 0, 0, entries::kCapacity,
     0x44, detail::E::Index, "cbBatteryCapacity", false, 8, "BatteryCapacity", "Battery capacity"},
    {detail::I::ChargeCurrentLimit, "충전전류 제한 (0C ~ 0.4C) ", detail::K::List, 0, 0, 0, 0, entries::kChargeLimit,
     0x37, detail::E::LimitTimes5, "cbChargeCurrentLimit", false, 9, "ChargeCurrentLimit", "Charge current limit"},
    {detail::I::CompensationUse, "", detail::K::List, 0, 0, 0, 0, entries::kUse,
     0x38, detail::E::Index, "cbCompensationUse", false, 32, "CompensationUse", "Temperature compensation"},
    {detail::I::CompensationSlope, "", detail::K::Spin, 1, 100, 0.1, 1, detail::kNone,
     0x39, detail::E::Tenths, "spinCompensationSlope", false, 33, "CompensationSlope", "Compensation slope"},
    {detail::I::CompensationCells, "", detail::K::Spin, 1, 100, 1, 0, detail::kNone,
     0x3A, detail::E::Whole, "spinCompensationCells", false, 34, "CompensationCells", "Compensation cells"},
    // "float, no bounds": as far as a signed register reaches, one decimal like every float field.
    {detail::I::CompensationLowTemp, "", detail::K::Spin, -kSignedBound, kSignedBound, 1, 1, detail::kNone,
     0x3F, detail::E::Signed, "spinCompensationLowTemp", false, 39, "CompensationLowTemp", "Compensation low temperature", " C"},
    {detail::I::CompensationHighTemp, "", detail::K::Spin, -kSignedBound, kSignedBound, 1, 1, detail::kNone,
     0x40, detail::E::Signed, "spinCompensationHighTemp", false, 40, "CompensationHighTemp", "Compensation high temperature", " C"},
    {detail::I::AlarmSound, "경보음 ON/OFF", detail::K::List, 0, 0, 0, 0, entries::kOnOff,
     0x43, detail::E::Index, "cbAlarmSound", true, -1, "AlarmSound", "Alarm sound"},
    {detail::I::DataLogPeriod, "데이터 이력 주기 (OFF,1,10,30Min,1Hour)", detail::K::List, 0, 0, 0, 0, entries::kLogPeriod,
     0x45, detail::E::IndexPlusOne, "cbDataLogPeriod", false, -1, "DataLogPeriod", "Data log period"},
    {detail::I::BlvdOff, "BLVD Off (40.0 ~ 46.0V)", detail::K::Spin, 40.0, 46.0, 0.1, 1, detail::kNone,
     0x47, detail::E::Tenths, "spinBlvdOff", true, -1, "BlvdOff", "BLVD off voltage", " V"},
    {detail::I::ManualDischargeTest, "Battery 수동방전 시험 ", detail::K::List, 0, 0, 0, 0, entries::kTest,
     0x48, detail::E::TestCommand, "cbManualDischargeTest", false, -1, nullptr, "Manual discharge test"},
    {detail::I::DischargeTestVoltage, "Battery 방전시험 전압 (40.0 ~ 50.0V)", detail::K::Spin, 40.0, 50.0, 0.1, 1, detail::kNone,
     0x49, detail::E::Tenths, "spinDischargeTestVoltage", false, 15, "DischargeTestVoltage", "Discharge test voltage", " V"},
    {detail::I::DischargeTestTime, "Battery 방전시험 시간 (1 ~ 100분)", detail::K::Spin, 1, 100, 1, 0, detail::kNone,
     0x4A, detail::E::WholeReal, "spinDischargeTestTime", false, 16, "DischargeTestTime", "Discharge test time", " min"},
    {detail::I::PeriodicDischarge, "주기방전 설정 (OFF, 1~12월 )", detail::K::List, 0, 0, 0, 0, entries::kMonths,
     0x4B, detail::E::Index, "cbPeriodicDischarge", false, -1, "PeriodicDischarge", "Periodic discharge"},
    {detail::I::PeriodicDischargeStart, "주기방전 시작시간 ", detail::K::StartTime, 1, 12, 1, 0, detail::kNone,
     0x4C, detail::E::StartTime, "spinStartMonth", false, -1, "PeriodicDischargeStart", "Periodic discharge start"},
    {detail::I::BqlBatteryCut, "BQL Alarm 발생 후 Battery 차단 기능", detail::K::List, 0, 0, 0, 0, entries::kNotUsedUsed,
     0x4F, detail::E::Index, "cbBqlBatteryCut", false, 42, "BqlBatteryCut", "BQL battery cut-off"},
    {detail::I::AcVoltHigh, "AC Volt High (고전압) (220V ~ 300V)", detail::K::Spin, 220, 300, 1, 0, detail::kNone,
     0x50, detail::E::Whole, "spinAcVoltHigh", false, -1, "AcVoltHigh", "AC voltage high", " V"},
    {detail::I::AcVoltLow, "AC Volt Low (저전압)  (80V ~ 180V)", detail::K::Spin, 80, 180, 1, 0, detail::kNone,
     0x51, detail::E::Whole, "spinAcVoltLow", false, -1, "AcVoltLow", "AC voltage low", " V"},
    {detail::I::DcVoltHigh, "DC Volt High (고전압) (53.0V ~ 60.0V) ", detail::K::Spin, 53.0, 60.0, 0.1, 1, detail::kNone,
     0x52, detail::E::Tenths, "spinDcVoltHigh", false, -1, "DcVoltHigh", "DC voltage high", " V"},
    {detail::I::DcVoltLow, "DC Volt Low (저전압) (42.0V ~ 52.0V) ", detail::K::Spin, 42.0, 52.0, 0.1, 1, detail::kNone,
     0x53, detail::E::Tenths, "spinDcVoltLow", false, -1, "DcVoltLow", "DC voltage low", " V"},
    {detail::I::BatteryVoltLow, "Battery Volt Low (과방전) (42.0V ~ 52.0V)", detail::K::Spin, 42.0, 52.0, 0.1, 1, detail::kNone,
     0x54, detail::E::Tenths, "spinBatteryVoltLow", false, -1, "BatteryVoltLow", "Battery voltage low", " V"},
    {detail::I::BatteryHighTemp1, "Battery 고온1 (30 ~ 90 C)", detail::K::Spin, 30, 90, 1, 0, detail::kNone,
     0x55, detail::E::Whole, "spinBatteryHighTemp1", false, -1, "BatteryHighTemp1", "Battery 1 high temperature", " C"},
    {detail::I::BatteryHighTemp2, "Battery 고온2 (30 ~ 90 C)", detail::K::Spin, 30, 90, 1, 0, detail::kNone,
     0x56, detail::E::Whole, "spinBatteryHighTemp2", false, -1, "BatteryHighTemp2", "Battery 2 high temperature", " C"},
    {detail::I::ControllerHighTemp, "제어모드 고온 (30 ~ 90 C)", detail::K::Spin, 30, 90, 1, 0, detail::kNone,
     0x57, detail::E::Whole, "spinControllerHighTemp", true, -1, "ControllerHighTemp", "Controller high temperature", " C"},
    {detail::I::DcOverProtect, "DC Over Protect (고전압 보호) (56.0V ~ 60.0V) ", detail::K::Spin, 56.0, 60.0, 0.1, 1, detail::kNone,
     0x58, detail::E::Tenths, "spinDcOverProtect", false, -1, "DcOverProtect", "DC over-voltage protection", " V"},
    {detail::I::DcOverCurrent, "DC Over Current (과전류) (70A ~ 105A) ", detail::K::Spin, 70, 105, 1, 0, detail::kNone,
     0x59, detail::E::WholeReal, "spinDcOverCurrent", false, -1, "DcOverCurrent", "DC over-current", " A"},
    {detail::I::DcLowCurrent, "DC Low Current (저전류) (0A ~ 100A) ", detail::K::Spin, 0, 100, 1, 0, detail::kNone,
     0x5A, detail::E::WholeReal, "spinDcLowCurrent", true, -1, "DcLowCurrent", "DC low current", " A"},
    {detail::I::BqlAlarmRelease, "BQL 경보 해제 ", detail::K::List, 0, 0, 0, 0, entries::kRelease,
     0x5C, detail::E::ReleaseOnly, "cbBqlAlarmRelease", false, -1, nullptr, "BQL alarm release"},
    {detail::I::BqlDiagnosisTime, "BQL 진단시간 (7시간 ~ 240시간)", detail::K::Spin, 7, 240, 1, 0, detail::kNone,
     0x5F, detail::E::WholeReal, "spinBqlDiagnosisTime", false, 31, "BqlDiagnosisTime", "BQL diagnosis time", " h"},
}};
// clang-format on

// The three fields of the periodic-discharge start, on three registers in turn.
struct StartTimePart {
    const char* field;
    double minimum, maximum;  // the day's maximum follows the month (startDayMaximum)
};
inline constexpr std::array<StartTimePart, 3> kStartTimeParts = {{
    {"spinStartMonth", 1, 12},
    {"spinStartDay", 1, 31},
    {"spinStartHour", 0, 23},
}};

namespace detail {
// Row n describes item n + 1, so that an item finds its row by number.
constexpr bool rowsInItemOrder() {
    for (std::size_t i = 0; i < kOpItems.size(); ++i) {
        if (static_cast<int>(kOpItems[i].item) != static_cast<int>(i) + 1) return false;
        const bool list = kOpItems[i].kind == FieldKind::List;
        if (list == kOpItems[i].entries.empty()) return false;
        if (!list && kOpItems[i].minimum > kOpItems[i].maximum) return false;
    }
    return true;
}
static_assert(rowsInItemOrder(), "kOpItems: one row per OpItem, in OpItem order");
}  // namespace detail

constexpr const OpItemInfo& opItemInfo(OpItem item) {
    return kOpItems[static_cast<std::size_t>(static_cast<int>(item) - 1)];
}

// Caption of the float and equalise voltage boxes: their range follows UserLevel.
std::string_view opItemCaption(OpItem item, int userLevel);

// Display-only fields of the compensation group: compensated voltages of 0x3B,
// 0x3C, 0x3D, lowest and highest temperature of 0x3E and 0x41.
inline constexpr std::array<std::uint16_t, 5> kCompensationDisplayRegisters = {0x3B, 0x3C, 0x3D,
                                                                               0x3E, 0x41};
struct CompensationDisplay {
    std::string_view reference = "25";  // the reference temperature
    std::array<std::string, 5> texts;   // in the order of kCompensationDisplayRegisters
};
CompensationDisplay compensationDisplay(const std::array<std::uint16_t, 5>& values);

}  // namespace mvr::forms
