#include "core/cli/status_report.h"

#include <cstdio>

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
        const int word = s.reg(reg::kAlarmWordAc + AlarmCatalogue::index(a.group));
        if (word & (1 << a.bit)) names.emplace_back(a.name);
    }
    return names;
}

std::string JsonQuote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

namespace {

struct Measurement {
    const char* key;
    const char* label;
    int reg;
    int logIndex;  // into LogValueTexts
};
// The measurements in the order of the periodic text log.
constexpr Measurement kMeasurements[] = {
    {"acVoltage", "AC voltage", reg::kAcVoltage, 0},
    {"dcVoltage", "DC voltage", reg::kDcVoltage, 1},
    {"batteryVoltage", "Battery voltage", reg::kBatteryVoltage, 2},
    {"loadCurrent", "Load current", reg::kLoadCurrent, 3},
    {"batteryCurrent", "Battery current", reg::kBatteryCurrent, 4},
    {"batteryTemperature1", "Battery temperature 1", reg::kBatteryTemp1, 5},
    {"batteryTemperature2", "Battery temperature 2", reg::kBatteryTemp2, 6},
    {"controllerTemperature", "Controller temperature", reg::kControllerTemp, 7},
};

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
        if (r.start.empty() && r.end.empty()) continue;
        line("ACL range " + std::to_string(i + 1), r.start + " ~ " + r.end);
    }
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
    for (const auto& m : kMeasurements) line(m.label, t.LogValueTexts[m.logIndex]);
    line("Charge mode", d.chargeModeText);
    line("Output voltage", d.setVoltageLabel);
    const auto alarms = ActiveAlarmNames(s);
    std::string alarmText;
    for (const auto& a : alarms) alarmText += (alarmText.empty() ? "" : ", ") + a;
    line("Alarms", alarms.empty() ? "none" : alarmText);
    for (int k = 0; k < DeviceSnapshot::kDryContactCount; ++k) {
        const auto& c = d.dryContacts[k];
        std::string state = !c.used ? "not used" : (c.alarm ? "ALARM" : "normal");
        line("Dry contact " + std::to_string(k + 1), state + (c.name.empty() ? "" : "  " + c.name));
    }
    const auto rect = device::FillRectifierGrid(s);
    for (int u = 0; u < 2; ++u) {
        std::string cells;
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
    auto q = [](const std::string& v) { return JsonQuote(v); };
    std::string out = "{\n";
    out += "  \"clock\": {\"date\": " + q(t.ControllerDateText) + ", \"time\": " +
           q(t.ControllerTimeText) + ", \"raw\": [";
    for (int r = reg::kYear; r <= reg::kSecond; ++r)
        out += std::to_string(s.reg(r)) + (r < reg::kSecond ? ", " : "");
    out += "]},\n  \"measurements\": {\n";
    const std::size_t count = sizeof kMeasurements / sizeof kMeasurements[0];
    for (std::size_t i = 0; i < count; ++i) {
        const auto& m = kMeasurements[i];
        out += "    \"" + std::string(m.key) + "\": {\"text\": " + q(t.LogValueTexts[m.logIndex]) +
               ", \"raw\": " + std::to_string(s.reg(m.reg)) + "}" + (i + 1 < count ? ",\n" : "\n");
    }
    out += "  },\n";
    out += "  \"chargeMode\": {\"text\": " + q(d.chargeModeText) +
           ", \"raw\": " + std::to_string(s.reg(reg::kChargeMode)) + "},\n";
    out += "  \"outputVoltage\": {\"text\": " + q(d.setVoltageLabel) +
           ", \"raw\": " + std::to_string(s.reg(reg::kOutputRefVoltage)) + "},\n";
    out += "  \"alarmWords\": [";
    for (int i = 0; i < 5; ++i)
        out += std::to_string(s.reg(reg::kAlarmWordAc + i)) + (i < 4 ? ", " : "");
    out += "],\n  \"alarms\": [";
    const auto alarms = ActiveAlarmNames(s);
    for (std::size_t i = 0; i < alarms.size(); ++i) out += (i ? ", " : "") + q(alarms[i]);
    out += "],\n  \"dryContacts\": [";
    for (int k = 0; k < DeviceSnapshot::kDryContactCount; ++k) {
        const auto& c = d.dryContacts[k];
        out += std::string(k ? ", " : "") + "{\"number\": " + std::to_string(k + 1) +
               ", \"used\": " + (c.used ? "true" : "false") +
               ", \"alarm\": " + (c.alarm ? "true" : "false") + ", \"name\": " + q(c.name) + "}";
    }
    out += "],\n  \"dryContactsRaw\": " + std::to_string(s.reg(reg::kDryContacts)) + ",\n";
    out += "  \"rectifiers\": [";
    const auto rect = device::FillRectifierGrid(s);
    for (int u = 0; u < 2; ++u) {
        const auto& r = s.rectifierRecords[u];
        out += std::string(u ? ", " : "") + "{\"unit\": " + std::to_string(u + 1) + ", \"cells\": [";
        for (std::size_t i = 0; i < rect[u].cells.size(); ++i)
            out += (i ? ", " : "") + q(rect[u].cells[i]);
        out += "], \"alarm\": " + q(rect[u].alarmPaintText) + ", \"raw\": {\"id\": " +
               std::to_string(r.Id) + ", \"dcVoltage\": " + std::to_string(r.DcVoltage) +
               ", \"dcCurrent\": " + std::to_string(r.DcCurrent) +
               ", \"temperature\": " + std::to_string(r.Temperature) +
               ", \"flags\": " + std::to_string(r.Flags) + "}}";
    }
    const auto& id = s.networkIdentity;
    out += "],\n  \"network\": {\"mac\": " + q(id.MacText) + ", \"ip\": " + q(id.IpText) +
           ", \"subnetMask\": " + q(id.SubnetMaskText) + ", \"gateway\": " + q(id.GatewayText) +
           ", \"deviceId\": " + q(n.deviceId) + ", \"ethernet\": " + q(d.ethernetPanelText) +
           ", \"snmpManagers\": [";
    for (int i = 0; i < 5; ++i) {
        out += std::string(i ? ", " : "") + "{\"ip\": " + q(id.SnmpManager[i].IpText) +
               ", \"access\": " + q(id.SnmpManager[i].AccessText) + "}";
    }
    out += "]},\n  \"acl\": {\"enabled\": " + q(n.aclEnabled) + ", \"ranges\": [";
    for (int i = 0; i < 5; ++i) {
        out += std::string(i ? ", " : "") + "{\"start\": " + q(n.addedRanges[i].start) +
               ", \"end\": " + q(n.addedRanges[i].end) + "}";
    }
    out += "]},\n  \"registers\": {\"status\": [";
    for (int r = 0x0001; r <= 0x007F; ++r) out += std::to_string(s.reg(r)) + (r < 0x7F ? "," : "");
    out += "], \"network\": [";
    for (int r = 0x1001; r <= 0x1033; ++r)
        out += std::to_string(s.reg(r)) + (r < 0x1033 ? "," : "");
    out += "]}\n}\n";
    return out;
}

}  // namespace mvr::cli
