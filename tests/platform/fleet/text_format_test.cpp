// The probe page's text against the Prometheus client library's serializer:
// byte for byte, for the values and labels the metrics can hold.
#include "platform/fleet/text_format.h"

#include <gtest/gtest.h>
#include <prometheus/metric_family.h>
#include <prometheus/text_serializer.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <sstream>

namespace mvr::fleet {
namespace {

std::string libraryText(const std::vector<MetricFamilyData>& families) {
    std::vector<prometheus::MetricFamily> out;
    for (const MetricFamilyData& f : families) {
        prometheus::MetricFamily m;
        m.name = f.name;
        m.help = f.help;
        m.type = f.kind == MetricKind::Counter ? prometheus::MetricType::Counter
                                               : prometheus::MetricType::Gauge;
        for (const MetricSample& s : f.samples) {
            prometheus::ClientMetric c;
            for (const auto& [name, value] : s.labels) c.label.push_back({name, value});
            if (f.kind == MetricKind::Counter)
                c.counter.value = s.value;
            else
                c.gauge.value = s.value;
            m.metric.push_back(c);
        }
        out.push_back(m);
    }
    std::ostringstream text;
    prometheus::TextSerializer().Serialize(text, out);
    return text.str();
}

std::vector<MetricFamilyData> sampleFamilies() {
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -53.25,
                             0.1,
                             1e-9,
                             0.0000005,
                             123456789.987654321,
                             1e300,
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    MetricFamilyData gauge{
        "mvr2700_test_volts", "Bus voltage \\ with \"help\"", MetricKind::Gauge, {}};
    for (double v : values) gauge.samples.push_back({{}, v});
    gauge.samples.push_back({{{"unit", "3"}, {"name", "quote \" slash \\ line\n end"}}, 48.5});
    gauge.samples.push_back({{{"state", ""}}, 1});
    MetricFamilyData counter{
        "mvr2700_test_total", "", MetricKind::Counter, {{{{"a", "b"}}, 42}, {{}, 7.5}}};
    MetricFamilyData empty{"mvr2700_test_empty", "No samples.", MetricKind::Gauge, {}};
    return {gauge, counter, empty};
}

TEST(TextFormat, SameBytesAsTheClientLibrary) {
    const auto families = sampleFamilies();
    EXPECT_EQ(ToTextFormat(families), libraryText(families));
}

TEST(TextFormat, DecimalPointWhateverTheProcessLocale) {
    // Qt applications take the environment's locale; a comma here would break the page.
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = saved ? saved : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale";
    const std::string text = ToTextFormat({{"m", "", MetricKind::Gauge, {{{}, 1.5}}}});
    std::setlocale(LC_NUMERIC, restore.c_str());
    EXPECT_EQ(text, "# TYPE m gauge\nm 1.5\n");
}

}  // namespace
}  // namespace mvr::fleet
