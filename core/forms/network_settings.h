#pragma once
// IP settings: the whole network record in one function-0x47 frame.  Items
// that are not ticked carry the values read from the controller.
#include <array>
#include <cstdint>
#include <string>

#include "core/device/device_snapshot.h"
#include "core/forms/form_types.h"

namespace mvr::forms {

using Quad = std::array<std::string, 4>;
using MacFields = std::array<std::string, 6>;

struct SnmpFields {
    bool ticked = false;
    Quad ip;
    bool get = false, set = false, trap = false;
};

// The field texts of the dialog, or of the record as split on opening.
struct NetworkFields {
    MacFields mac;
    Quad ip, subnetMask, gateway;
    std::array<SnmpFields, 5> snmp;
    std::array<std::uint8_t, 5> snmpAccess{};  // access bytes as read
};

struct NetworkForm {
    bool tickIp = false, tickGateway = false, tickMask = false, tickMac = false;
    NetworkFields fields;
};

// NetworkIdentity split at "." (an empty text leaves its fields empty); the
// access words give the SNMP boxes and the remembered access bytes.
NetworkFields splitNetworkIdentity(const device::NetworkIdentity& identity);

std::uint8_t accessByteOf(const std::string& accessText);

// "Mac 주소변환": six two-character octets, each followed by one separator.
MacFields macFieldsFromBarcode(const std::string& barcode);

// "기본값 ": IP 192.168.50.92, gateway .1, mask 255.255.255.0, the default MAC
// (from the setting), SNMP .88 (all access) and .89-.92; all but MAC ticked.
NetworkForm networkDefaults(const std::string& defaultMac);
// The MAC setting ("00:1A:2B:3C:4D:5E", "00-1A-…", "001A2B3C4D5E") as six
// upper-case two-digit fields; empty fields when it is not a MAC address.
MacFields macFieldsFromSetting(const std::string& mac);

// 01 47 00 2C 02 and the 43 record bytes; an empty frame when nothing is ticked.
// `stored` is the record as split on opening.
FormResult<Frame> buildNetworkFrame(const NetworkForm& form, const NetworkFields& stored);

}  // namespace mvr::forms
