/*
 * Flattens a plant reading into a list of metric families with their samples and labels. The
 * public functions set a Writer on the output vector, send the status and controller values
 * through it, and call finish() to close the last family. A sample goes to the family opened last,
 * so each family must be filled before the next is opened. Optional values that are empty give no
 * sample, and a family left without samples is not counted. All families are written as gauges,
 * the controller's own counts included.
 */
#include "core/fleet/controller_metrics.h"

#include <charconv>
#include <initializer_list>

#include "core/device/alarm_catalogue.h"

namespace mvr::fleet {
namespace {

// Indexed by the alarm group, with the same index that selects the word in alarmWords and
// alarmUsed, so the order here must match theirs.
constexpr const char* kGroupLabels[] = {"ac", "dc", "battery", "environment", "rectifier"};

using LabelList = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// Writes families into a vector from its start, over whatever an earlier
// call left there: families, samples and label strings are assigned in place,
// so that once a page of the same shape has been written no probe allocates
// for its families.  A family that got no samples is left out.
class Writer {
public:
    explicit Writer(std::vector<MetricFamilyData>& out) : out_(out) {}

    // Takes the next slot and grows the vector only when it has run out. The pointer is fetched
    // after that growth, since emplace_back may move the elements. The name and help are kept as
    // views, so callers must pass text that outlives the output, such as literals.
    void family(std::string_view name, std::string_view help) {
        close();
        if (families_ == out_.size()) out_.emplace_back();
        current_ = &out_[families_++];
        current_->name = name;
        current_->help = help;
        current_->kind = MetricKind::Gauge;
        samples_ = 0;
    }
    // Takes a fixed list type so that callers can write labels in braces, which a template
    // parameter could not deduce; sampleWith also accepts other containers of pairs, such as the
    // info labels.
    void sample(double value, LabelList labels = {}) { sampleWith(value, labels); }
    template <typename Pairs>
    void sampleWith(double value, const Pairs& labels) {
        // Needs an open family: current_ is null before the first family() and after close().
        auto& samples = current_->samples;
        if (samples_ == samples.size()) samples.emplace_back();
        MetricSample& s = samples[samples_++];
        s.value = value;
        // Drops surplus labels of an earlier page as well as adding missing ones, so the loop
        // below fills exactly the slots there are.
        s.labels.resize(labels.size());
        auto* slot = s.labels.data();
        for (const auto& [name, text] : labels) {
            // Mostly the same text as the page before: comparing costs less than copying.
            if (slot->first != name) slot->first.assign(name);
            if (slot->second != text) slot->second.assign(text);
            ++slot;
        }
    }
    // An empty optional returns before the family is opened, so the metric is absent from the page
    // instead of showing 0.
    void gauge(std::string_view name, std::string_view help, const std::optional<double>& v) {
        if (!v) return;
        family(name, help);
        sample(*v);
    }
    void flag(std::string_view name, std::string_view help, const std::optional<bool>& v) {
        if (!v) return;
        gauge(name, help, *v ? 1.0 : 0.0);
    }
    // Ends the last family; the number of families written.
    std::size_t finish() {
        close();
        return families_;
    }

private:
    void close() {
        if (!current_) return;
        // Samples past this count are from an earlier page: a family that had five and now has
        // three would otherwise still show two old ones.
        current_->samples.resize(samples_);
        if (samples_ == 0) --families_;  // its slot is written over by the next family
        current_ = nullptr;
    }

    std::vector<MetricFamilyData>& out_;
    MetricFamilyData* current_ = nullptr;
    std::size_t families_ = 0;
    std::size_t samples_ = 0;
};

void writeStatus(Writer& w, bool up, double durationSeconds) {
    w.gauge("mvr2700_up", "1 when the controller answered the whole read, else 0.", up ? 1.0 : 0.0);
    w.gauge("mvr2700_probe_duration_seconds", "Time the read of the controller took.",
            durationSeconds);
}

void writeController(Writer& w, const PlantReading& r) {
    w.gauge("mvr2700_ac_input_voltage_volts", "AC input voltage.", r.acInputVoltage);
    w.gauge("mvr2700_dc_output_voltage_volts", "DC output (bus) voltage.", r.dcOutputVoltage);
    w.gauge("mvr2700_battery_voltage_volts", "Battery voltage.", r.batteryVoltage);
    w.gauge("mvr2700_load_current_amperes", "DC load current.", r.loadCurrent);
    w.gauge("mvr2700_battery_current_amperes",
            "Battery current; positive while charging, negative while discharging.",
            r.batteryCurrent);
    w.family("mvr2700_battery_temperature_celsius",
             "Battery temperature per sensor; absent when the sensor is open or not fitted.");
    for (int i = 0; i < 2; ++i) {
        static constexpr std::string_view kSensors[] = {"1", "2"};
        // A sensor without a value is skipped; if both are, close() drops the family opened above.
        if (r.batteryTemperature[i]) w.sample(*r.batteryTemperature[i], {{"sensor", kSensors[i]}});
    }
    w.gauge("mvr2700_controller_temperature_celsius", "Controller internal temperature.",
            r.controllerTemperature);
    w.gauge("mvr2700_output_reference_voltage_volts", "Output reference (set) voltage.",
            r.outputReferenceVoltage);
    if (r.chargeMode) {
        w.family("mvr2700_charge_mode",
                 "Charge mode as a state set: 1 for the present mode, 0 for the others.");
        // With code 3, manual_float gets 1 and the other five modes get 0. A code outside 1 to 6
        // gives 0 for all six.
        for (const auto& [code, name] : ChargeModeStates())
            w.sample(*r.chargeMode == code ? 1.0 : 0.0, {{"mode", name}});
    }
    w.flag("mvr2700_charge_current_limiting", "1 while the charge current is being limited.",
           r.chargeCurrentLimiting);
    w.flag("mvr2700_battery_discharge_test_running", "1 while a battery discharge test runs.",
           r.dischargeTestRunning);

    const auto& catalogue = device::AlarmCatalogue::all();
    w.family("mvr2700_alarm_active", "1 while the alarm is active; every alarm of the catalogue.");
    for (const auto& a : catalogue) {
        const int g = device::AlarmCatalogue::index(a.group);
        // The alarm's bit is picked out of its group's word: bit 3 of 0x0008 gives 1. Both alarm
        // families run over the whole catalogue, so an alarm that is not in use still gets its
        // series.
        w.sample(((r.alarmWords[g] >> a.bit) & 1) ? 1.0 : 0.0,
                 {{"group", kGroupLabels[g]}, {"alarm", a.name}});
    }
    w.family("mvr2700_alarm_in_use", "1 when the alarm is in use on the controller.");
    for (const auto& a : catalogue) {
        const int g = device::AlarmCatalogue::index(a.group);
        w.sample(((r.alarmUsed[g] >> a.bit) & 1) ? 1.0 : 0.0,
                 {{"group", kGroupLabels[g]}, {"alarm", a.name}});
    }

    // Numbers as label text without a string made for each.
    char digits[16];
    // The view points into digits and holds only until the next call, so one sample can carry just
    // one such number; sampleWith copies the text before it returns. A 32-bit int needs at most 11
    // characters, sign included.
    auto number = [&digits](int n) -> std::string_view {
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        return {digits, static_cast<std::size_t>(end - digits)};
    };
    w.family("mvr2700_dry_contact_active", "1 while the dry-contact relay is in its alarm state.");
    for (const auto& c : r.dryContacts)
        w.sample(c.active ? 1.0 : 0.0, {{"contact", number(c.number)}, {"name", c.name}});
    w.family("mvr2700_dry_contact_in_use", "1 when the dry contact is in use.");
    for (const auto& c : r.dryContacts)
        w.sample(c.inUse ? 1.0 : 0.0, {{"contact", number(c.number)}, {"name", c.name}});
    w.family("mvr2700_relay_active", "1 while the summary alarm relay is set.");
    for (const auto& x : r.relays) w.sample(x.active ? 1.0 : 0.0, {{"relay", x.name}});

    w.family("mvr2700_rectifier_in_use", "1 when the rectifier unit is in use.");
    for (const auto& x : r.rectifiers) w.sample(x.inUse ? 1.0 : 0.0, {{"unit", number(x.unit)}});
    w.family("mvr2700_rectifier_voltage_volts", "Rectifier unit DC voltage.");
    // A unit without a measurement gets no sample, which keeps it apart from a unit that measures
    // 0.
    for (const auto& x : r.rectifiers)
        if (x.voltage) w.sample(*x.voltage, {{"unit", number(x.unit)}});
    w.family("mvr2700_rectifier_current_amperes", "Rectifier unit DC current.");
    for (const auto& x : r.rectifiers)
        if (x.current) w.sample(*x.current, {{"unit", number(x.unit)}});
    w.family("mvr2700_rectifier_temperature_celsius", "Rectifier unit temperature.");
    for (const auto& x : r.rectifiers)
        if (x.temperature) w.sample(*x.temperature, {{"unit", number(x.unit)}});
    w.family("mvr2700_rectifier_fault", "1 while the rectifier unit reports the fault.");
    for (const auto& x : r.rectifiers)
        for (const auto& [name, set] : x.faults)
            w.sample(set ? 1.0 : 0.0, {{"unit", number(x.unit)}, {"fault", name}});
    w.family("mvr2700_rectifier_info", "Rectifier unit id and firmware, always 1.");
    for (const auto& x : r.rectifiers) {
        const std::string_view unit = number(x.unit);
        // A label without text is left out instead of being written empty, and a unit with neither
        // id nor firmware gets no series. The unit text stays valid in all branches because
        // number() is not called again before the next round.
        if (!x.id.empty() && !x.firmware.empty())
            w.sample(1.0, {{"unit", unit}, {"id", x.id}, {"firmware", x.firmware}});
        else if (!x.id.empty())
            w.sample(1.0, {{"unit", unit}, {"id", x.id}});
        else if (!x.firmware.empty())
            w.sample(1.0, {{"unit", unit}, {"firmware", x.firmware}});
    }

    w.gauge("mvr2700_bql_since_ac_restore_seconds",
            "BQL counter: seconds since the last AC restoration.", r.bqlSinceAcRestoreSeconds);
    w.gauge("mvr2700_bql_normal_operation_seconds", "BQL counter: seconds of normal operation.",
            r.bqlNormalOperationSeconds);
    w.gauge("mvr2700_bql_diagnosis_time_seconds", "BQL diagnosis time set on the controller.",
            r.bqlDiagnosisTimeSeconds);
    w.gauge("mvr2700_battery_discharge_test_counter",
            "Discharge-test counter as the controller shows it.", r.dischargeTestCounter);
    w.gauge("mvr2700_tcp_resets", "TCP resets counted by the controller.", r.tcpResetCount);
    w.gauge("mvr2700_watchdog_restarts", "Watchdog restarts counted by the controller.",
            r.watchdogCount);

    if (!r.info.empty()) {
        w.family("mvr2700_controller_info", "Controller identity, always 1.");
        w.sampleWith(1.0, r.info);
    }
}

}  // namespace

const std::vector<std::pair<int, std::string>>& ChargeModeStates() {
    // Built on the first call and shared afterwards; the order here is also the order of the
    // samples.
    static const std::vector<std::pair<int, std::string>> kStates = {
        {1, "auto_float"},      {2, "auto_equalise"}, {3, "manual_float"},
        {4, "manual_equalise"}, {5, "temperature"},   {6, "bql"},
    };
    return kStates;
}

std::vector<MetricFamilyData> ProbeStatusMetrics(bool up, double durationSeconds) {
    std::vector<MetricFamilyData> out;
    Writer w(out);
    writeStatus(w, up, durationSeconds);
    // finish() closes the last family first and, if that one stayed empty, takes its slot off the
    // count, so the resize cuts it away.
    out.resize(w.finish());
    return out;
}

std::vector<MetricFamilyData> ControllerMetrics(const PlantReading& reading) {
    std::vector<MetricFamilyData> out;
    Writer w(out);
    writeController(w, reading);
    out.resize(w.finish());
    return out;
}

std::size_t WriteProbeMetrics(bool up, double durationSeconds, const PlantReading* reading,
                              std::vector<MetricFamilyData>& out) {
    // One Writer carries on from the status families to the controller's, so the count covers
    // both. The vector is not cut to that count, since shrinking it would free the strings kept
    // for later pages.
    Writer w(out);
    writeStatus(w, up, durationSeconds);
    if (reading) writeController(w, *reading);
    return w.finish();
}

}  // namespace mvr::fleet
