#pragma once
// Configuration backup of an MVR-2700: the operation and alarm points, the
// alarms in use, the dry-contact definitions and the network record, as the
// settings dialogs would write them back.  Saved as JSON with the controller's
// identity and the date; compared item by item; restored through the same
// core/forms builders the dialogs use.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/forms/form_types.h"

namespace mvr::device {
struct DeviceSnapshot;
}

namespace mvr::instruments {

struct ConfigItem {
    std::string key;    // "op.FloatVoltage", "inuse.AC", "dry.3.name", "net.ip"
    std::string value;  // canonical: what the dialog would write back
};

struct ConfigBackup {
    std::string savedAt;   // "2026-12-20 09:05:03", given by the caller
    std::string serial;    // controller's serial number text
    std::string firmware;  // "V1.2 (25-08-07)"
    std::string mac;       // network identity MAC text
    std::vector<ConfigItem> items;

    const ConfigItem* find(const std::string& key) const;
};

// The snapshot's values.  `testStartCode` as the operation dialog uses it.
ConfigBackup captureConfig(const device::DeviceSnapshot& snapshot, std::string savedAt);

// The item's name and value as the engineer reads them.
std::string configItemLabel(const std::string& key);
std::string configItemText(const std::string& key, const std::string& value);

std::string toJson(const ConfigBackup& backup);
// nullopt and a reason for a file that is not a configuration backup.
std::optional<ConfigBackup> fromJson(std::string_view json, std::string* error = nullptr);

struct CompareRow {
    std::string key;
    std::string label;
    std::string fileText;
    std::string currentText;
    bool differs = false;
};
// Every item of the file, in its order; items missing on one side show "—".
std::vector<CompareRow> compareConfig(const ConfigBackup& file, const ConfigBackup& current);

// One write the restore makes: a register batch or a private block frame.
struct RestoreStep {
    std::string description;        // "operation settings (3 items)"
    std::vector<std::string> keys;  // the items it carries
    forms::Batch batch;
    bool capacityChanged = false;
    forms::Frame frame;
    bool isBatch() const { return frame.empty(); }
};

// The writes that put the selected items of `file` back, with the current
// values for everything else the same frame carries.  A value that the forms
// refuse stops the plan with their error.
forms::FormResult<std::vector<RestoreStep>> planRestore(const ConfigBackup& file,
                                                        const device::DeviceSnapshot& snapshot,
                                                        const std::set<std::string>& keys,
                                                        std::uint16_t testStartCode);

}  // namespace mvr::instruments
