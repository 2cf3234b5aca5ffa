/*
 * Builds the status and network reports from one device snapshot, reading it only. Display texts
 * come from the device display helpers, and the JSON report sets them beside values worked out
 * from the raw registers. Both status reports walk the same measurement table and take active
 * alarms from ActiveAlarmNames, so they agree on order and names. The text status report ends with
 * the whole network report, which can also be printed alone. The JSON report keeps empty slots
 * that the text leaves out, so its arrays have fixed positions.
 */
#include "core/cli/status_report.h"

#include <cstdio>
#include <utility>

#include "core/cli/json.h"
#include "core/cli/quantities.h"
#include "core/device/alarm_catalogue.h"
#include "core/device/display/network_display.h"
#include "core/device/display/rectifier_grid.h"
#include "core/device/display/status_display.h"
#include "core/device/register_map.h"

namespace mvr::cli {

namespace reg = device::reg;
using device::AlarmCatalogue;
using device::DeviceSnapshot;

std::vector<std::string> ActiveAlarmNames(const DeviceSnapshot& s) {
    std::vector<std::string> names;
    for (const auto& a : AlarmCatalogue::all()) {
        // The alarm words lie in consecutive registers in the order of AlarmCatalogue::index, so
        // the group picks the register and a.bit the bit within it. BLVD OPEN is bit 1 of the
        // battery group, so it is tested with mask 2 in that group's word.
        const int word = s.reg(reg::kAlarmWordAc + AlarmCatalogue::index(a.group));
        if (word & (1 << a.bit)) names.emplace_back(a.name);
    }
    return names;
}

namespace {

// The measurements in the order of the periodic text log.
constexpr Measurement kMeasurements[] = {
    {"acVoltage", "AC voltage", reg::kAcVoltage, 0, MeasurementKind::Volts},
    {"dcVoltage", "DC voltage", reg::kDcVoltage, 1, MeasurementKind::TenthVolts},
    {"batteryVoltage", "Battery voltage", reg::kBatteryVoltage, 2, MeasurementKind::TenthVolts},
    {"loadCurrent", "Load current", reg::kLoadCurrent, 3, MeasurementKind::Amperes},
    {"batteryCurrent", "Battery current", reg::kBatteryCurrent, 4, MeasurementKind::SignedAmperes},
    {"batteryTemperature1", "Battery temperature 1", reg::kBatteryTemp1, 5,
     MeasurementKind::SensorCelsius},
    {"batteryTemperature2", "Battery temperature 2", reg::kBatteryTemp2, 6,
     MeasurementKind::SensorCelsius},
    {"controllerTemperature", "Controller temperature", reg::kControllerTemp, 7,
     MeasurementKind::Celsius},
};

// The words the rectifier grid shows for its flag bits.
constexpr std::pair<int, const char*> kRectifierFlags[] = {{1, "SB"}, {2, "AF"}, {4, "OV"},
                                                           {5, "OT"}, {6, "FF"}, {7, "UV"}};

}  // namespace

// The span points at a constant array with static storage, so callers may keep it. Its order is
// also the order of the CSV columns, so moving an entry changes what the sample stream prints.
std::span<const Measurement> Measurements() { return kMeasurements; }

namespace {

// Values line up at column 24, with the colon counted in the label's width. "Controller
// temperature:" is 23 characters and gets one space; a label of 24 or more with its colon gets
// none and would touch its value.
std::string pad(const std::string& label) {
    std::string out = label + ":";
    while (out.size() < 24) out += ' ';
    return out;
}

}  // namespace

std::string NetworkReportText(const DeviceSnapshot& s) {
    const device::NetworkDisplay n = device::NetworkBlockDisplay(s);
    std::string out;
    auto line = [&out](const std::string& label, const std::string& value) {
        out += pad(label) + value + "\n";
    };
    const auto& id = s.networkIdentity;
    // The identity record is missing when the controller refused it.
    const bool identity = !id.MacText.empty();
    // The MAC text stands for the whole identity record: when it is empty, these four lines and
    // the SNMP managers further down are left out, while the device ID and access list still
    // print.
    if (identity) {
        line("MAC", id.MacText);
        line("IP", id.IpText);
        line("Subnet mask", id.SubnetMaskText);
        line("Gateway", id.GatewayText);
    }
    line("Device ID", n.deviceId);
    line("ACL enabled", n.aclEnabled);
    for (int i = 0; i < 5; ++i) {
        const auto& r = n.addedRanges[i];
        // A range is skipped only when both ends are empty; one with a single end still prints.
        // The number comes from the slot, so a lone third range is labelled "ACL range 3".
        if (r.start.empty() && r.end.empty()) continue;
        line("ACL range " + std::to_string(i + 1), r.start + " ~ " + r.end);
    }
    // The identity test sits in the loop condition, so without an identity record the loop body
    // never runs.
    for (int i = 0; identity && i < 5; ++i) {
        const auto& m = id.SnmpManager[i];
        line("SNMP manager " + std::to_string(i + 1), m.IpText + "  " + m.AccessText);
    }
    return out;
}

std::string StatusReportText(const DeviceSnapshot& s) {
    const device::StatusDisplay d = device::StatusBlockDisplay(s, 0);
    const device::NetworkDisplay n = device::NetworkBlockDisplay(s);
    const auto& t = s.statusTexts;
    std::string out;
    auto line = [&out](const std::string& label, const std::string& value) {
        out += pad(label) + value + "\n";
    };
    line("Controller clock", t.ControllerDateText + " " + t.ControllerTimeText);
    // The texts are picked by logIndex and not by position in the table, so each entry's logIndex
    // has to match the layout of LogValueTexts.
    for (const auto& m : kMeasurements) line(m.label, t.LogValueTexts[m.logIndex]);
    line("Charge mode", d.chargeModeText);
    line("Output voltage", d.setVoltageLabel);
    const auto alarms = ActiveAlarmNames(s);
    std::string alarmText;
    for (const auto& a : alarms) alarmText += (alarmText.empty() ? "" : ", ") + a;
    line("Alarms", alarms.empty() ? "none" : alarmText);
    for (int k = 0; k < DeviceSnapshot::kDryContactCount; ++k) {
        const auto& c = d.dryContacts[k];
        // The alarm state counts only for a contact in use; an unused one reads "not used" even if
        // its alarm flag is set.
        std::string state = !c.used ? "not used" : (c.alarm ? "ALARM" : "normal");
        line("Dry contact " + std::to_string(k + 1), state + (c.name.empty() ? "" : "  " + c.name));
    }
    const auto rect = device::FillRectifierGrid(s);
    for (int u = 0; u < 2; ++u) {
        std::string cells;
        // Cell 0 is left out here, though the JSON report keeps it. Cell 5 gives way to the alarm
        // paint text when the paint is not Normal, and empty cells are dropped so that no double
        // gap appears between the others.
        for (std::size_t i = 1; i < rect[u].cells.size(); ++i) {
            std::string cell = rect[u].cells[i];
            if (i == 5 && rect[u].alarmPaint != device::RectAlarmPaint::Normal)
                cell = rect[u].alarmPaintText;
            if (cell.empty()) continue;
            cells += (cells.empty() ? "" : "  ") + cell;
        }
        line("Rectifier " + std::to_string(u + 1), cells);
    }
    line("Ethernet", d.ethernetPanelText);
    out += NetworkReportText(s);
    return out;
}

std::string StatusReportJson(const DeviceSnapshot& s) {
    const device::StatusDisplay d = device::StatusBlockDisplay(s, 0);
    const device::NetworkDisplay n = device::NetworkBlockDisplay(s);
    const auto& t = s.statusTexts;
    Json out = Json::object();
    out.set("schema", kStatusSchema);

    Json clockRaw = Json::array();
    // Relies on the clock registers from kYear to kSecond being consecutive; the raw array holds
    // them in register order.
    for (int r = reg::kYear; r <= reg::kSecond; ++r) clockRaw.push(s.reg(r));
    out.set("clock", Json::object()
                         .set("date", t.ControllerDateText)
                         .set("time", t.ControllerTimeText)
                         .set("iso", t.ControllerDateText + "T" + t.ControllerTimeText)
                         .set("raw", std::move(clockRaw)));

    Json measurements = Json::object();
    for (const auto& m : kMeasurements)
        measurements.set(m.key, MeasurementJson(m.kind, t.LogValueTexts[m.logIndex], s.reg(m.reg)));
    out.set("measurements", std::move(measurements));
    out.set("chargeMode",
            Json::object().set("text", d.chargeModeText).set("raw", s.reg(reg::kChargeMode)));
    // The scale depends on the size of the raw number: 540 becomes 54.0 V, while 5400 becomes
    // 54.00 V. The limit lies between 1000, read as 100.0 V, and 1001, read as 10.01 V. The raw
    // value is passed along too, so a reader can tell which scale was used.
    const int ref = s.reg(reg::kOutputRefVoltage);
    // Tenths up to 100.0 V, hundredths above, as the window shows it.
    out.set("outputVoltage",
            Quantity(d.setVoltageLabel, ref < 1001 ? Json::fixed(ref, 1) : Json::fixed(ref, 2), "V",
                     ref));

    Json words = Json::array();
    for (int i = 0; i < 5; ++i) words.push(s.reg(reg::kAlarmWordAc + i));
    out.set("alarmWords", std::move(words));
    Json names = Json::array();
    for (const auto& a : ActiveAlarmNames(s)) names.push(a);
    out.set("alarms", std::move(names));
    Json states = Json::object();
    // Every catalogue alarm gets a key here, true or false, so the set of keys does not depend on
    // the controller's state. The "alarms" array above lists only the active ones.
    for (const auto& a : AlarmCatalogue::all()) {
        const int word = s.reg(reg::kAlarmWordAc + AlarmCatalogue::index(a.group));
        states.set(AlarmKey(a.name), (word & (1 << a.bit)) != 0);
    }
    out.set("alarmStates", std::move(states));

    Json contacts = Json::array();
    for (int k = 0; k < DeviceSnapshot::kDryContactCount; ++k) {
        const auto& c = d.dryContacts[k];
        contacts.push(Json::object()
                          .set("number", k + 1)
                          .set("used", c.used)
                          .set("alarm", c.alarm)
                          .set("name", c.name));
    }
    out.set("dryContacts", std::move(contacts));
    out.set("dryContactsRaw", s.reg(reg::kDryContacts));

    Json rectifiers = Json::array();
    const auto rect = device::FillRectifierGrid(s);
    // Bit u of the mask belongs to unit u + 1, so a mask of 2 means that only the second rectifier
    // is in use.
    const int usedMask = s.reg(reg::kUsedMaskRectifier);
    for (int u = 0; u < 2; ++u) {
        // A unit gives numeric values only when it is in use and flag bits 8 and 9 are both clear;
        // otherwise the values are null while the cell texts and raw words are still written.
        // Flags of 0x0100 set commFail and blank the values; 0x0200 blanks them with commFail
        // false.
        const auto& r = s.rectifierRecords[u];
        const bool used = (usedMask >> u) & 1;
        // Bits 8 and 9: no valid measurements (8: no communication).
        const bool measured = used && !((r.Flags >> 8) & 1) && !((r.Flags >> 9) & 1);
        Json cells = Json::array();
        // The cells are copied into the array, so cells 2, 3 and 4 can still be read below as the
        // texts for voltage, current and temperature.
        for (const auto& cell : rect[u].cells) cells.push(cell);
        Json flags = Json::object();
        // These bits are reported as they stand, even for a unit that is not in use, unlike
        // commFail, which also needs the used bit.
        for (const auto& [bit, name] : kRectifierFlags)
            flags.set(name, ((r.Flags >> bit) & 1) != 0);
        rectifiers.push(
            Json::object()
                .set("unit", u + 1)
                .set("cells", std::move(cells))
                .set("alarm", rect[u].alarmPaintText)
                .set("used", used)
                .set("commFail", used && ((r.Flags >> 8) & 1) != 0)
                .set("dcVoltage",
                     Quantity(rect[u].cells[2], measured ? Json::fixed(r.DcVoltage, 1) : Json(),
                              "V", r.DcVoltage))
                .set("dcCurrent",
                     Quantity(rect[u].cells[3], measured ? Json::fixed(r.DcCurrent, 1) : Json(),
                              "A", r.DcCurrent))
                .set("temperature",
                     Quantity(rect[u].cells[4], measured ? Json(Signed(r.Temperature)) : Json(),
                              kCelsius, r.Temperature))
                .set("flags", std::move(flags))
                .set("raw", Json::object()
                                .set("id", r.Id)
                                .set("dcVoltage", r.DcVoltage)
                                .set("dcCurrent", r.DcCurrent)
                                .set("temperature", r.Temperature)
                                .set("flags", r.Flags)));
    }
    out.set("rectifiers", std::move(rectifiers));

    const auto& id = s.networkIdentity;
    Json managers = Json::array();
    // All five manager slots are written even when the identity record is missing, so entry i is
    // always manager i + 1. The text report drops them in that case.
    for (int i = 0; i < 5; ++i) {
        managers.push(Json::object()
                          .set("ip", id.SnmpManager[i].IpText)
                          .set("access", id.SnmpManager[i].AccessText));
    }
    // linkUp looks at bit 4 of the Ethernet status register alone, so 0x10 means up whatever the
    // other bits say.
    out.set("network", Json::object()
                           .set("mac", id.MacText)
                           .set("ip", id.IpText)
                           .set("subnetMask", id.SubnetMaskText)
                           .set("gateway", id.GatewayText)
                           .set("deviceId", n.deviceId)
                           .set("ethernet", d.ethernetPanelText)
                           .set("linkUp", ((s.reg(reg::kEthernetStatus) >> 4) & 1) != 0)
                           .set("snmpManagers", std::move(managers)));
    Json ranges = Json::array();
    // Empty ranges stay in the array, unlike in the text report, so the index still tells which
    // slot a range came from.
    for (int i = 0; i < 5; ++i) {
        ranges.push(
            Json::object().set("start", n.addedRanges[i].start).set("end", n.addedRanges[i].end));
    }
    // "enabled" is the display text and "inUse" is a boolean taken from the register itself, where
    // any value but zero counts as true.
    out.set("acl", Json::object()
                       .set("enabled", n.aclEnabled)
                       .set("inUse", s.reg(reg::kAclEnabled) != 0)
                       .set("ranges", std::move(ranges)));

    Json status = Json::array();
    // Both bounds are included. Register r of the status block is entry r - 1, giving 127 entries;
    // in the network block it is entry r - 0x1001, giving 51.
    for (int r = 0x0001; r <= 0x007F; ++r) status.push(s.reg(r));
    Json network = Json::array();
    for (int r = 0x1001; r <= 0x1033; ++r) network.push(s.reg(r));
    out.set("registers",
            Json::object().set("status", std::move(status)).set("network", std::move(network)));
    return out.dump();
}

}  // namespace mvr::cli
