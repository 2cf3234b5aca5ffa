#pragma once
// Plain views of the snapshot parts the settings dialogs load from, so that the
// loading rules stay testable without the engine.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mvr::forms {

struct SnmpManagerTexts {
    std::string ipText;
    std::string accessText;  // "Get Set Trap " words
};

struct NetworkTexts {
    std::string macText;  // "00.1A.2B.3C.4D.5E"
    std::string ipText;
    std::string subnetMaskText;
    std::string gatewayText;
    std::array<SnmpManagerTexts, 5> snmp;
};

// One alarm that drives a dry contact: group code 1-5 and bit number.
struct MappedAlarm {
    std::uint8_t group = 0;
    std::uint8_t bit = 0;
    bool operator==(const MappedAlarm&) const = default;
};
using AlarmMap = std::vector<MappedAlarm>;

struct DryContactState {
    bool inUse = false;            // bit 8 + (k - 1) of register 0x27
    std::uint8_t contactType = 0;  // 1 normal close, 2 normal open
    std::string nameText;          // as ExtractFieldText shows it
};

// SystemInfo elements 0-14.
using SystemInfoBytes = std::array<std::uint8_t, 15>;

}  // namespace mvr::forms
