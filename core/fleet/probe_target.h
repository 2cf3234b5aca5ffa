#pragma once
// The controller a probe is for, as Prometheus names it in ?target=:
// "tcp://HOST:PORT", "udp://HOST:PORT" or "serial:///dev/...".  Parsing is
// strict: the host is a name or a dotted quad, the port 1-65535, the device an
// absolute path of plain characters; anything else is refused with a reason.
#include <optional>
#include <string>
#include <string_view>

namespace mvr::fleet {

enum class TargetKind { Tcp, Udp, Serial };

struct ProbeTarget {
    TargetKind kind = TargetKind::Tcp;
    std::string host;    // tcp, udp
    int port = 0;        // tcp, udp
    std::string device;  // serial

    // The canonical text ("tcp://10.1.2.3:5020"): probes with the same key share one read.
    std::string key() const;
};

struct TargetParse {
    std::optional<ProbeTarget> target;
    std::string error;  // set when target is empty
};

TargetParse ParseProbeTarget(std::string_view text);

}  // namespace mvr::fleet
