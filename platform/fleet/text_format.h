#pragma once
// The Prometheus text exposition of metric families, through the Prometheus
// client library's own serializer.
#include <string>
#include <vector>

#include "core/fleet/controller_metrics.h"

namespace mvr::fleet {

inline constexpr const char* kTextFormatContentType = "text/plain; version=0.0.4; charset=utf-8";

// Takes the families: their strings move into the library's structures.
std::string ToTextFormat(std::vector<MetricFamilyData> families);

}  // namespace mvr::fleet
