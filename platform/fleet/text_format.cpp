#include "platform/fleet/text_format.h"

#include <prometheus/metric_family.h>
#include <prometheus/text_serializer.h>

#include <sstream>

namespace mvr::fleet {

std::string ToTextFormat(std::vector<MetricFamilyData> families) {
    std::vector<prometheus::MetricFamily> out;
    out.reserve(families.size());
    for (MetricFamilyData& f : families) {
        prometheus::MetricFamily m;
        m.name = std::move(f.name);
        m.help = std::move(f.help);
        m.type = f.kind == MetricKind::Counter ? prometheus::MetricType::Counter
                                               : prometheus::MetricType::Gauge;
        m.metric.reserve(f.samples.size());
        for (MetricSample& s : f.samples) {
            prometheus::ClientMetric c;
            c.label.reserve(s.labels.size());
            for (auto& [name, value] : s.labels)
                c.label.push_back({std::move(name), std::move(value)});
            if (f.kind == MetricKind::Counter)
                c.counter.value = s.value;
            else
                c.gauge.value = s.value;
            m.metric.push_back(std::move(c));
        }
        out.push_back(std::move(m));
    }
    std::ostringstream text;
    prometheus::TextSerializer().Serialize(text, out);
    return text.str();
}

}  // namespace mvr::fleet
