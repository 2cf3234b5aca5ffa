#pragma once
// The UDP status page as the command line prints it: "name: text" lines, or
// one JSON object with meaningful keys, values in base units and booleans for
// lamps, beside the page's own texts (docs/CLI.md,
// docs/schema/udp-status.schema.json).
#include <string>

#include "core/udp/status.h"

namespace mvr::cli {

std::string UdpStatusReportText(const udp::StatusPage& page);
std::string UdpStatusReportJson(const udp::StatusPage& page);

}  // namespace mvr::cli
