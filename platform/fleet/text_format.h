#pragma once
// The Prometheus text exposition of metric families, the client library's
// text format written directly into one string.
#include <string>
#include <vector>

#include "core/fleet/controller_metrics.h"

namespace mvr::fleet {

inline constexpr const char* kTextFormatContentType = "text/plain; version=0.0.4; charset=utf-8";

// Takes the families (callers hand over what they built).
std::string ToTextFormat(std::vector<MetricFamilyData> families);

}  // namespace mvr::fleet
