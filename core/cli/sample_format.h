#pragma once
// What `watch` prints for each sample: the text log's line, a CSV row under
// one header line, or one JSON object per line, so that a stream of samples
// can go straight into other tools (docs/CLI.md, docs/schema/sample.schema.json).
#include <optional>
#include <string>
#include <string_view>

#include "core/device/device_snapshot.h"

namespace mvr::cli {

enum class SampleFormat { Text, Csv, Json };

std::optional<SampleFormat> ParseSampleFormat(std::string_view name);
// The line a stream starts with (CSV: the header), empty when there is none.
std::string SampleHeader(SampleFormat format);
// One sample of the snapshot, one line ending in '\n'.
std::string SampleLine(SampleFormat format, const device::DeviceSnapshot& snapshot);

}  // namespace mvr::cli
