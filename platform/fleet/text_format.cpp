#include "platform/fleet/text_format.h"

#include <prometheus/metric_family.h>
#include <prometheus/text_serializer.h>

#include <bit>
#include <cstring>
#include <ostream>
#include <sstream>
#include <streambuf>

namespace mvr::fleet {
namespace {

prometheus::MetricFamily toFamily(MetricFamilyData f) {
    prometheus::MetricFamily m;
    m.name = f.name;
    m.help = f.help;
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

// Two independent 64-bit streams over the family's bytes, eight at a time
// (multiply-rotate steps, a final mix each), fed length-prefixed fields so
// that no two different families give the same sequence.
struct Hasher {
    std::uint64_t a = 0x243f6a8885a308d3ull;
    std::uint64_t b = 0x13198a2e03707344ull;
    void word(std::uint64_t w) {
        a = std::rotl(a ^ w, 29) * 0x9e3779b97f4a7c15ull;
        b = std::rotl(b + w, 31) * 0xc2b2ae3d27d4eb4full + 0x165667b19e3779f9ull;
    }
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            word(w);
        }
        if (n > 0) {
            std::uint64_t w = 0;
            std::memcpy(&w, p, n);
            word(w);
        }
    }
    void string(std::string_view s) {
        word(s.size());
        bytes(s.data(), s.size());
    }
    static std::uint64_t mix(std::uint64_t x) {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ull;
        x ^= x >> 33;
        return x;
    }
};

// What a std::ostream writes, appended to a string whose capacity is kept.
class AppendBuffer final : public std::streambuf {
public:
    std::string text;

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            text.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text.append(s, static_cast<std::size_t>(n));
        return n;
    }
};

}  // namespace

std::string ToTextFormat(std::vector<MetricFamilyData> families) {
    std::vector<prometheus::MetricFamily> out;
    out.reserve(families.size());
    for (MetricFamilyData& f : families) out.push_back(toFamily(std::move(f)));
    std::ostringstream text;
    prometheus::TextSerializer().Serialize(text, out);
    return text.str();
}

TextFormatCache::Digest TextFormatCache::digestOf(const MetricFamilyData& f) {
    Hasher h;
    h.string(f.name);
    h.string(f.help);
    h.word(f.kind == MetricKind::Counter ? 1 : 2);
    h.word(f.samples.size());
    for (const MetricSample& s : f.samples) {
        h.word(s.labels.size());
        for (const auto& [name, value] : s.labels) {
            h.string(name);
            h.string(value);
        }
        // The value's bits: 0.0 and -0.0 are written differently.
        h.word(std::bit_cast<std::uint64_t>(s.value));
    }
    return {Hasher::mix(h.a), Hasher::mix(h.b)};
}

std::string TextFormatCache::format(std::span<const MetricFamilyData> families) {
    entries_.resize(families.size());
    // One stream for all pages of the thread, writing into a buffer that
    // keeps its size: setting a stream up, and growing its buffer, costs more
    // than the few families that change in a probe.
    thread_local AppendBuffer buffer;
    thread_local std::ostream stream(&buffer);
    const prometheus::TextSerializer serializer;
    std::vector<prometheus::MetricFamily> one(1);
    std::size_t total = 0;
    for (std::size_t i = 0; i < families.size(); ++i) {
        Entry& e = entries_[i];
        const Digest d = digestOf(families[i]);
        if (e.text.empty() || !(d == e.digest)) {
            e.digest = d;
            one[0] = toFamily(families[i]);
            buffer.text.clear();
            serializer.Serialize(stream, one);
            e.text.assign(buffer.text);
            e.text.shrink_to_fit();
        }
        total += e.text.size();
    }
    std::string page;
    page.reserve(total);
    for (const Entry& e : entries_) page += e.text;
    return page;
}

std::size_t TextFormatCache::bytes() const {
    std::size_t n = entries_.capacity() * sizeof(Entry);
    for (const Entry& e : entries_) n += e.text.capacity();
    return n;
}

}  // namespace mvr::fleet
