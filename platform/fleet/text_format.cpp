#include "platform/fleet/text_format.h"

#include <prometheus/metric_family.h>
#include <prometheus/text_serializer.h>

#include <cstring>
#include <sstream>

namespace mvr::fleet {
namespace {

prometheus::MetricFamily toFamily(MetricFamilyData f) {
    prometheus::MetricFamily m;
    m.name = std::move(f.name);
    m.help = std::move(f.help);
    m.type = f.kind == MetricKind::Counter ? prometheus::MetricType::Counter
                                           : prometheus::MetricType::Gauge;
    m.metric.reserve(f.samples.size());
    for (MetricSample& s : f.samples) {
        prometheus::ClientMetric c;
        c.label.reserve(s.labels.size());
        for (auto& [name, value] : s.labels) c.label.push_back({std::move(name), std::move(value)});
        if (f.kind == MetricKind::Counter)
            c.counter.value = s.value;
        else
            c.gauge.value = s.value;
        m.metric.push_back(std::move(c));
    }
    return m;
}

// Length-prefixed, so that no two different families give the same key.
void appendString(std::string& key, const std::string& s) {
    const auto n = static_cast<std::uint32_t>(s.size());
    key.append(reinterpret_cast<const char*>(&n), sizeof n);
    key.append(s);
}

void buildKey(std::string& key, const MetricFamilyData& f) {
    key.clear();
    appendString(key, f.name);
    appendString(key, f.help);
    key.push_back(f.kind == MetricKind::Counter ? 'c' : 'g');
    for (const MetricSample& s : f.samples) {
        key.push_back(static_cast<char>(s.labels.size()));
        for (const auto& [name, value] : s.labels) {
            appendString(key, name);
            appendString(key, value);
        }
        // The value's bits: 0.0 and -0.0 are written differently.
        char bits[sizeof(double)];
        std::memcpy(bits, &s.value, sizeof bits);
        key.append(bits, sizeof bits);
    }
}

}  // namespace

std::string ToTextFormat(std::vector<MetricFamilyData> families) {
    std::vector<prometheus::MetricFamily> out;
    out.reserve(families.size());
    for (MetricFamilyData& f : families) out.push_back(toFamily(std::move(f)));
    std::ostringstream text;
    prometheus::TextSerializer().Serialize(text, out);
    return text.str();
}

std::string TextFormatCache::format(const std::vector<MetricFamilyData>& families) {
    entries_.resize(families.size());
    std::ostringstream stream;
    const prometheus::TextSerializer serializer;
    std::vector<prometheus::MetricFamily> one(1);
    std::size_t total = 0;
    for (std::size_t i = 0; i < families.size(); ++i) {
        Entry& e = entries_[i];
        buildKey(key_, families[i]);
        if (key_ != e.key) {
            e.key.swap(key_);
            one[0] = toFamily(families[i]);
            stream.str({});
            serializer.Serialize(stream, one);
            e.text = std::move(stream).str();
        }
        total += e.text.size();
    }
    std::string page;
    page.reserve(total);
    for (const Entry& e : entries_) page += e.text;
    return page;
}

std::size_t TextFormatCache::bytes() const {
    std::size_t n = key_.capacity();
    for (const Entry& e : entries_) n += e.key.capacity() + e.text.capacity() + sizeof e;
    return n;
}

}  // namespace mvr::fleet
