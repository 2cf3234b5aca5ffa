#pragma once
// What the four UDP settings dialogs send, as pure functions of their fields as
// the engineer left them.  A result without a payload means nothing was ticked
// and nothing is to be sent; a conversion error names the field that stopped it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/forms/form_types.h"
#include "core/forms/operation_settings.h"
#include "core/udp/frames.h"
#include "core/udp/status.h"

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
AclSettingsInput MakeAclSettingsInput(std::uint16_t aclUse,
                                      const std::array<std::string, 5>& starts,
                                      const std::array<std::string, 5>& ends,
                                      const std::string& deviceIdText);
PayloadResult BuildAclPayload(const AclSettingsInput& in);

// --- Alarm settings (TfrmAlarmDefine) ---------------------------------------
// Enable masks of AC, DC, BATT, ENV, RECT.  Always 10 bytes.
Bytes BuildAlarmPayload(const std::array<std::uint8_t, 5>& masks);

// --- Operation settings (TfrmPoint_Setting) ---------------------------------
// The sixteen items in payload order (word n has mask bit n - 1).
extern const std::array<forms::OpItem, 16> kUdpOperationItems;
// SettingsBlock word each item is filled from on opening.
int SettingsWordOf(forms::OpItem item);
// Mask word, then sixteen words.  Encodings are the operation dialog's; a ticked
// list without a selection is left out (its word 0, its bit clear).
PayloadResult BuildOperationPayload(const forms::OperationForm& form, std::uint16_t testStartCode);

// Display-only fields of the compensation group on opening.
struct CompensationDisplay {
    std::string high, middle, low;  // edtCompV_H/M/L, hundredths + " V"
    std::string lowest, highest;    // mskTC_L1, mskTC_H2, signed + " C"
};
CompensationDisplay CompensationDisplayFrom(const SettingsBlock& settings);

}  // namespace mvr::udp
