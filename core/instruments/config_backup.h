#pragma once
// Configuration backup of an MVR-2700: the operation and alarm points, the
// alarms in use, the dry-contact definitions, the network record, the access
// list with the device ID, and the control-unit record.  Each item keeps the
// raw register value (what a restore writes) and the text the dialog shows.
// Saved as JSON with the controller's identity, what the file does not hold,
// and a SHA-256 digest of all of it; compared item by item; restored as raw
// register writes or through the same core/forms frame builders the dialogs use.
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
    std::string value;  // raw: register values ("535", "6,15,10"), name bytes in hex
    std::string text;   // as the dialog shows it: "53.5 V", "Auto", "150AH"
};

// Who the values belong to.
struct ControllerIdentity {
    std::string serial;    // "25000123", as the control-unit dialog shows it
    std::string firmware;  // "V2.4 (25-8-7)"
    std::string mac;
    std::string ip;
    bool operator==(const ControllerIdentity&) const = default;
};

struct ConfigBackup {
    std::string savedAt;  // "2026-12-20 09:05:03", given by the caller
    ControllerIdentity identity;
    std::vector<ConfigItem> items;
    // False for a file written before files carried a digest: it loads, marked
    // "not verified", with nothing ticked for restore.
    bool verified = true;

    const ConfigItem* find(const std::string& key) const;
};

// What a backup deliberately leaves out, and why; written into every file and
// shown in the window.
struct NotHeld {
    const char* what;
    const char* why;
};
const std::vector<NotHeld>& configNotHeld();

ConfigBackup captureConfig(const device::DeviceSnapshot& snapshot, std::string savedAt);

// The item's name as the engineer reads it.
std::string configItemLabel(const std::string& key);
// Items that make a controller this one (addresses, serial number): a restore
// never ticks them by itself.
bool isIdentityItem(const std::string& key);

std::string toJson(const ConfigBackup& backup);
// nullopt and a reason for a file that is not a configuration backup, or one
// whose digest does not match or whose items are incomplete.
std::optional<ConfigBackup> fromJson(std::string_view json, std::string* error = nullptr);

struct CompareRow {
    std::string key;
    std::string label;
    std::string fileText;
    std::string currentText;
    bool differs = false;   // the raw values differ
    bool identity = false;  // isIdentityItem
};
// Every item of the file, in its order; items missing on one side show "—".
std::vector<CompareRow> compareConfig(const ConfigBackup& file, const ConfigBackup& current);
// The items a restore ticks by itself: the differing ones of a verified file,
// never an identity item.
std::set<std::string> defaultRestoreKeys(const ConfigBackup& file,
                                         const std::vector<CompareRow>& rows);

// One write the restore makes: a register batch or a private block frame.
struct RestoreStep {
    std::string description;        // "operation settings (3 items)"
    std::vector<std::string> keys;  // the items it carries
    forms::Batch batch;
    bool capacityChanged = false;
    forms::Frame frame;
    bool isBatch() const { return frame.empty(); }
};

// The writes that put the selected items of `file` back: register items as
// their raw values, frame items with the current values for everything else
// the same frame carries.  The control-unit record needs the front-panel
// password, which no file holds.  A value the forms refuse stops the plan with
// their error.
forms::FormResult<std::vector<RestoreStep>> planRestore(const ConfigBackup& file,
                                                        const device::DeviceSnapshot& snapshot,
                                                        const std::set<std::string>& keys,
                                                        const std::string& panelPassword = {});

}  // namespace mvr::instruments
