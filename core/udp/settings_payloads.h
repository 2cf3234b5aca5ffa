#pragma once
// What the four UDP settings dialogs send, as pure functions of their fields as
// the engineer left them.  A result without a payload means nothing was ticked
// and nothing is to be sent; a conversion error names the field that stopped it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/forms/form_types.h"
#include "core/udp/frames.h"

namespace mvr::udp {

using PayloadResult = forms::FormResult<std::optional<Bytes>>;

// "10.0.0.1" -> {"10", "0", "0", "1"}; an empty text leaves all four empty.
std::array<std::string, 4> SplitOctets(const std::string& dotted);

// One row of octet fields with the octets the status reply last gave.
template <std::size_t N>
struct OctetRow {
    bool ticked = false;
    std::array<std::string, N> typed;
    std::array<std::string, N> current;
    std::array<std::string, N> names;  // control names, for the error box
};

// --- IP settings (TfrmIPSetting) --------------------------------------------
struct IpSettingsInput {
    OctetRow<4> address;  // edtIP1..4
    OctetRow<4> gateway;  // edtGW1..4
    OctetRow<4> mask;     // edtSM1..4
};
IpSettingsInput MakeIpSettingsInput(const std::string& addressText, const std::string& maskText,
                                    const std::string& gatewayText);
// Address, mask, gateway: 12 bytes.
PayloadResult BuildIpPayload(const IpSettingsInput& in);

// --- ACL settings (TfrmACLSetting) ------------------------------------------
struct AclSettingsInput {
    bool useTicked = false;
    int useIndex = -1;  // cbbACL: 0 "미사용", 1 "사용", -1 no selection
    std::uint16_t currentUse = 0;
    std::array<OctetRow<8>, 5> ranges;  // start octets then end octets
    bool deviceIdTicked = false;
    std::string deviceIdTyped;
    std::string currentDeviceId;
};
// Names of the octet fields of range row r (1-5): edtACL<r>S1..4, edtACL<r>E1..4.
std::string AclOctetName(int row, int index);
AclSettingsInput MakeAclSettingsInput(std::uint16_t aclUse, const std::array<std::string, 5>& starts,
                                      const std::array<std::string, 5>& ends,
                                      const std::string& deviceIdText);
PayloadResult BuildAclPayload(const AclSettingsInput& in);

// --- Alarm settings (TfrmAlarmDefine) ---------------------------------------
// Enable masks of AC, DC, BATT, ENV, RECT.  Always 10 bytes.
Bytes BuildAlarmPayload(const std::array<std::uint8_t, 5>& masks);

// --- Operation settings (TfrmPoint_Setting) ---------------------------------
enum OperationItem : int {
    kChargeMode, kFloatVoltage, kEqualiseVoltage, kCapacity, kChargeLimit, kDischargeTest,
    kDischargeVoltage, kDischargeMinutes, kBqlRelease, kBqlHours, kCompensationUse,
    kCompensationSlope, kCompensationCells, kCompensationLow, kCompensationHigh, kBqlAction,
    kOperationItemCount
};

struct OperationSettingsInput {
    std::array<bool, kOperationItemCount> ticked{};
    // List items: the selected index, -1 for no selection.  Fields: the text.
    int chargeMode = -1;  // "Auto", "Manual FL", "Manual EQ"
    std::string floatVoltage, equaliseVoltage;
    int capacity = -1;     // "40AH" .. "200AH"
    int chargeLimit = -1;  // "0 C" .. "0.4 C"
    int dischargeTest = -1;  // "시험 시작", "시험 중지"
    std::string dischargeVoltage, dischargeMinutes;
    int bqlRelease = -1;  // "해제 "
    std::string bqlHours;
    int compensationUse = -1;  // "Unused", "Used"
    std::string compensationSlope, compensationCells, compensationLow, compensationHigh;
    int bqlAction = -1;  // "미사용", "사용"
    std::uint16_t testStartCode = 0;
};
// Control name of each item's value field, for the error box.
const std::array<const char*, kOperationItemCount>& OperationFieldNames();
// Mask word, then sixteen words.  A ticked list without a selection is left out.
PayloadResult BuildOperationPayload(const OperationSettingsInput& in);

// The dialog's opening values, taken from the status reply's SettingsBlock.
struct OperationOpening {
    int chargeMode = -1;
    std::string floatVoltage, equaliseVoltage;
    int capacity = -1, chargeLimit = -1;
    std::string dischargeVoltage;
    int dischargeMinutes = 0;
    int bqlHours = 0;
    int compensationUse = 0;
    std::string compensationSlope;
    int compensationCells = 0;
    std::string compensationLow, compensationHigh;
    int bqlAction = -1;
    std::string compensatedHigh, compensatedMiddle, compensatedLow;  // edtCompV_H/M/L
    std::string lowestTemperature, highestTemperature;               // mskTC_L1, mskTC_H2
};
OperationOpening OperationOpeningFrom(const std::array<std::uint16_t, 43>& settings);
// Charge-current label: capacity x limit, "15A".
std::string ChargeCurrentLabel(int capacityIndex, int limitIndex);

}  // namespace mvr::udp
