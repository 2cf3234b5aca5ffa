#include "core/fleet/controller_metrics.h"

#include "core/device/alarm_catalogue.h"

namespace mvr::fleet {
namespace {

using Labels = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kGroupLabels[] = {"ac", "dc", "battery", "environment", "rectifier"};

MetricFamilyData family(std::string_view name, std::string_view help, std::size_t samples = 0) {
    MetricFamilyData f{name, help, MetricKind::Gauge, {}};
    f.samples.reserve(samples);
    return f;
}

void addGauge(std::vector<MetricFamilyData>& out, std::string_view name, std::string_view help,
              const std::optional<double>& v) {
    if (!v) return;
    auto& f = out.emplace_back(family(name, help, 1));
    f.samples.push_back({{}, *v});
}

void addFlag(std::vector<MetricFamilyData>& out, std::string_view name, std::string_view help,
             const std::optional<bool>& v) {
    if (!v) return;
    addGauge(out, name, help, *v ? 1.0 : 0.0);
}

void push(std::vector<MetricFamilyData>& out, MetricFamilyData f) {
    if (!f.samples.empty()) out.push_back(std::move(f));
}

}  // namespace

const std::vector<std::pair<int, std::string>>& ChargeModeStates() {
    static const std::vector<std::pair<int, std::string>> kStates = {
        {1, "auto_float"},      {2, "auto_equalise"}, {3, "manual_float"},
        {4, "manual_equalise"}, {5, "temperature"},   {6, "bql"},
    };
    return kStates;
}

std::vector<MetricFamilyData> ProbeStatusMetrics(bool up, double durationSeconds) {
    std::vector<MetricFamilyData> out;
    out.reserve(2);
    addGauge(out, "mvr2700_up", "1 when the controller answered the whole read, else 0.",
             up ? 1.0 : 0.0);
    addGauge(out, "mvr2700_probe_duration_seconds", "Time the read of the controller took.",
             durationSeconds);
    return out;
}

std::vector<MetricFamilyData> ControllerMetrics(const PlantReading& r) {
    std::vector<MetricFamilyData> out;
    out.reserve(40);
    addGauge(out, "mvr2700_ac_input_voltage_volts", "AC input voltage.", r.acInputVoltage);
    addGauge(out, "mvr2700_dc_output_voltage_volts", "DC output (bus) voltage.", r.dcOutputVoltage);
    addGauge(out, "mvr2700_battery_voltage_volts", "Battery voltage.", r.batteryVoltage);
    addGauge(out, "mvr2700_load_current_amperes", "DC load current.", r.loadCurrent);
    addGauge(out, "mvr2700_battery_current_amperes",
             "Battery current; positive while charging, negative while discharging.",
             r.batteryCurrent);
    {
        auto f =
            family("mvr2700_battery_temperature_celsius",
                   "Battery temperature per sensor; absent when the sensor is open or not fitted.");
        for (int i = 0; i < 2; ++i)
            if (r.batteryTemperature[i])
                f.samples.push_back(
                    {{{"sensor", std::to_string(i + 1)}}, *r.batteryTemperature[i]});
        push(out, std::move(f));
    }
    addGauge(out, "mvr2700_controller_temperature_celsius", "Controller internal temperature.",
             r.controllerTemperature);
    addGauge(out, "mvr2700_output_reference_voltage_volts", "Output reference (set) voltage.",
             r.outputReferenceVoltage);
    if (r.chargeMode) {
        auto f = family("mvr2700_charge_mode",
                        "Charge mode as a state set: 1 for the present mode, 0 for the others.");
        for (const auto& [code, name] : ChargeModeStates())
            f.samples.push_back({{{"mode", name}}, *r.chargeMode == code ? 1.0 : 0.0});
        push(out, std::move(f));
    }
    addFlag(out, "mvr2700_charge_current_limiting", "1 while the charge current is being limited.",
            r.chargeCurrentLimiting);
    addFlag(out, "mvr2700_battery_discharge_test_running", "1 while a battery discharge test runs.",
            r.dischargeTestRunning);

    {
        const auto& catalogue = device::AlarmCatalogue::all();
        auto active =
            family("mvr2700_alarm_active",
                   "1 while the alarm is active; every alarm of the catalogue.", catalogue.size());
        auto used = family("mvr2700_alarm_in_use", "1 when the alarm is in use on the controller.",
                           catalogue.size());
        for (const auto& a : catalogue) {
            const int g = device::AlarmCatalogue::index(a.group);
            Labels labels = {{"group", kGroupLabels[g]}, {"alarm", std::string(a.name)}};
            active.samples.push_back({labels, ((r.alarmWords[g] >> a.bit) & 1) ? 1.0 : 0.0});
            used.samples.push_back(
                {std::move(labels), ((r.alarmUsed[g] >> a.bit) & 1) ? 1.0 : 0.0});
        }
        push(out, std::move(active));
        push(out, std::move(used));
    }

    {
        auto active =
            family("mvr2700_dry_contact_active",
                   "1 while the dry-contact relay is in its alarm state.", r.dryContacts.size());
        auto used = family("mvr2700_dry_contact_in_use", "1 when the dry contact is in use.",
                           r.dryContacts.size());
        for (const auto& c : r.dryContacts) {
            Labels labels = {{"contact", std::to_string(c.number)}, {"name", c.name}};
            active.samples.push_back({labels, c.active ? 1.0 : 0.0});
            used.samples.push_back({std::move(labels), c.inUse ? 1.0 : 0.0});
        }
        push(out, std::move(active));
        push(out, std::move(used));
    }
    {
        auto f = family("mvr2700_relay_active", "1 while the summary alarm relay is set.",
                        r.relays.size());
        for (const auto& x : r.relays)
            f.samples.push_back({{{"relay", x.name}}, x.active ? 1.0 : 0.0});
        push(out, std::move(f));
    }

    {
        auto inUse = family("mvr2700_rectifier_in_use", "1 when the rectifier unit is in use.");
        auto volts = family("mvr2700_rectifier_voltage_volts", "Rectifier unit DC voltage.");
        auto amps = family("mvr2700_rectifier_current_amperes", "Rectifier unit DC current.");
        auto temp = family("mvr2700_rectifier_temperature_celsius", "Rectifier unit temperature.");
        std::size_t flags = 0;
        for (const auto& x : r.rectifiers) flags += x.faults.size();
        auto fault = family("mvr2700_rectifier_fault",
                            "1 while the rectifier unit reports the fault.", flags);
        auto info = family("mvr2700_rectifier_info", "Rectifier unit id and firmware, always 1.");
        for (const auto& x : r.rectifiers) {
            const std::string unit = std::to_string(x.unit);
            inUse.samples.push_back({{{"unit", unit}}, x.inUse ? 1.0 : 0.0});
            if (x.voltage) volts.samples.push_back({{{"unit", unit}}, *x.voltage});
            if (x.current) amps.samples.push_back({{{"unit", unit}}, *x.current});
            if (x.temperature) temp.samples.push_back({{{"unit", unit}}, *x.temperature});
            for (const auto& [name, set] : x.faults)
                fault.samples.push_back({{{"unit", unit}, {"fault", name}}, set ? 1.0 : 0.0});
            if (!x.id.empty() || !x.firmware.empty()) {
                Labels labels = {{"unit", unit}};
                if (!x.id.empty()) labels.emplace_back("id", x.id);
                if (!x.firmware.empty()) labels.emplace_back("firmware", x.firmware);
                info.samples.push_back({labels, 1.0});
            }
        }
        for (auto* f : {&inUse, &volts, &amps, &temp, &fault, &info}) push(out, std::move(*f));
    }

    addGauge(out, "mvr2700_bql_since_ac_restore_seconds",
             "BQL counter: seconds since the last AC restoration.", r.bqlSinceAcRestoreSeconds);
    addGauge(out, "mvr2700_bql_normal_operation_seconds",
             "BQL counter: seconds of normal operation.", r.bqlNormalOperationSeconds);
    addGauge(out, "mvr2700_bql_diagnosis_time_seconds", "BQL diagnosis time set on the controller.",
             r.bqlDiagnosisTimeSeconds);
    addGauge(out, "mvr2700_battery_discharge_test_counter",
             "Discharge-test counter as the controller shows it.", r.dischargeTestCounter);
    addGauge(out, "mvr2700_tcp_resets", "TCP resets counted by the controller.", r.tcpResetCount);
    addGauge(out, "mvr2700_watchdog_restarts", "Watchdog restarts counted by the controller.",
             r.watchdogCount);

    if (!r.info.empty()) {
        auto f = family("mvr2700_controller_info", "Controller identity, always 1.");
        f.samples.push_back({r.info, 1.0});
        push(out, std::move(f));
    }
    return out;
}

}  // namespace mvr::fleet
