#pragma once
// The controller's status as the command-line tool prints it: the same texts
// and formatters as the main window, as plain lines or as one JSON object with
// the values in base units and the raw register values beside the texts
// (docs/CLI.md, docs/schema/status.schema.json).
#include <span>
#include <string>
#include <vector>

#include "core/cli/json.h"  // JsonQuote
#include "core/cli/quantities.h"
#include "core/device/device_snapshot.h"

namespace mvr::cli {

// One measurement of the periodic text log, as the reports name it.
struct Measurement {
    const char* key;    // "dcVoltage"
    const char* label;  // "DC voltage"
    int reg;
    int logIndex;  // into StatusTexts::LogValueTexts
    MeasurementKind kind;
};
// The eight measurements in the order of the text log.
std::span<const Measurement> Measurements();

// Active alarms by name, in catalogue order.
std::vector<std::string> ActiveAlarmNames(const device::DeviceSnapshot& snapshot);

std::string StatusReportText(const device::DeviceSnapshot& snapshot);
// Only what the network block and the identity give (MAC, addresses, device
// id, Ethernet, access list, SNMP managers).
std::string NetworkReportText(const device::DeviceSnapshot& snapshot);
std::string StatusReportJson(const device::DeviceSnapshot& snapshot);

}  // namespace mvr::cli
