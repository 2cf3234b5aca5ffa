#include "platform/fleet/text_format.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace mvr::fleet {
namespace {

// A probe's page is written once per scrape of every controller: straight into
// one string, without the stream, locale and per-family copies a general
// serializer costs.  The output is the client library's text format byte for
// byte (the tests compare the two).

void appendValue(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "Nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Inf" : "+Inf";
        return;
    }
    // Sixteen significant digits, as %g writes them, whatever the process locale says.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                 std::numeric_limits<double>::max_digits10 - 1);
    if (r.ec == std::errc()) out.append(buffer, r.ptr);
}

void appendLabelValue(std::string& out, const std::string& value) {
    for (const char c : value) {
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
}

}  // namespace

std::string ToTextFormat(std::vector<MetricFamilyData> families) {
    std::string out;
    out.reserve(4096);
    for (const MetricFamilyData& f : families) {
        if (!f.help.empty()) {
            out += "# HELP ";
            out += f.name;
            out += ' ';
            out += f.help;
            out += '\n';
        }
        out += "# TYPE ";
        out += f.name;
        out += f.kind == MetricKind::Counter ? " counter\n" : " gauge\n";
        for (const MetricSample& s : f.samples) {
            out += f.name;
            if (!s.labels.empty()) {
                out += '{';
                const char* prefix = "";
                for (const auto& [name, value] : s.labels) {
                    out += prefix;
                    out += name;
                    out += "=\"";
                    appendLabelValue(out, value);
                    out += '"';
                    prefix = ",";
                }
                out += '}';
            }
            out += ' ';
            appendValue(out, s.value);
            out += '\n';
        }
    }
    return out;
}

}  // namespace mvr::fleet
