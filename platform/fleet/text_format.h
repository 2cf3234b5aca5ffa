#pragma once
// The Prometheus text exposition of metric families, through the Prometheus
// client library's own serializer.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/fleet/controller_metrics.h"

namespace mvr::fleet {

inline constexpr const char* kTextFormatContentType = "text/plain; version=0.0.4; charset=utf-8";

// Takes the families: their strings move into the library's structures.
std::string ToTextFormat(std::vector<MetricFamilyData> families);

// One target's exposition, kept family by family from its last probe.  Most
// of a controller's series (alarms, their use, fault flags, names, identity)
// stay as they were between probes; a family whose name, help, labels and
// values are those of last time keeps its text, and only the others go
// through the serializer again.  The page is the same bytes as ToTextFormat()
// of the same families.  A family is recognised by a 128-bit digest of all
// it holds (names and values length-prefixed, the values' bits), so that a
// target keeps little more than its page.
class TextFormatCache {
public:
    std::string format(std::span<const MetricFamilyData> families);
    // Memory held for the target, for the exporter's bounds.
    std::size_t bytes() const;

private:
    struct Digest {
        std::uint64_t a = 0, b = 0;
        bool operator==(const Digest&) const = default;
    };
    struct Entry {
        Digest digest;     // of everything the family's text depends on
        std::string text;  // what the serializer wrote for it
    };
    static Digest digestOf(const MetricFamilyData& family);
    std::vector<Entry> entries_;
};

}  // namespace mvr::fleet
