#pragma once
// A controller's reading as Prometheus metric families: names in base units,
// labels for the repeating parts (sensor, unit, alarm, contact), a state set
// for the charge mode and one info series.  Plain data; the exporter hands it
// to the Prometheus client library for the text format.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/fleet/plant_reading.h"

namespace mvr::fleet {

enum class MetricKind { Gauge, Counter };

struct MetricSample {
    std::vector<std::pair<std::string, std::string>> labels;
    double value = 0;
};

struct MetricFamilyData {
    // The program's own names and texts (literals): a probe builds them
    // without copying.
    std::string_view name;
    std::string_view help;
    MetricKind kind = MetricKind::Gauge;
    std::vector<MetricSample> samples;
};

// The charge-mode states by controller code (1-6).
const std::vector<std::pair<int, std::string>>& ChargeModeStates();

// mvr2700_up and mvr2700_probe_duration_seconds; the only families of a failed probe.
std::vector<MetricFamilyData> ProbeStatusMetrics(bool up, double durationSeconds);

// Everything the reading holds, in a fixed order; families without samples are left out.
std::vector<MetricFamilyData> ControllerMetrics(const PlantReading& reading);

// ProbeStatusMetrics followed by ControllerMetrics of `reading` (none when
// null), written into `out` from its start over what an earlier call left
// there: families, samples and label strings keep their storage, so that a
// probe whose page has the shape of an earlier one allocates nothing for it.
// Returns how many families it wrote; `out` may hold more, unused.
std::size_t WriteProbeMetrics(bool up, double durationSeconds, const PlantReading* reading,
                              std::vector<MetricFamilyData>& out);

}  // namespace mvr::fleet
