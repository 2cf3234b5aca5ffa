// The trend plot's scales: one band per unit with its own round ticks, time
// ticks at round elapsed times and evenly spaced, and the two temperatures
// told apart by colour and line.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>

#include "gui/instruments/trend_tab.h"
#include "tests/support_qt/sim_process.h"

namespace mvr::gui {
namespace {

using instruments::TrendSeries;

// Takes the first and last tick as the outer ends of the scale, which must enclose the data:
// 0..235 in steps of 100 runs up to 300, past the largest value.
TEST(TrendTicks, ValuesAtRoundStepsCoveringTheRange) {
    struct Case {
        double lo, hi;
        double step, first, last;
    };
    // -10..5 already lies on multiples of 5, so its ends stay where they are. 25..25 has no width,
    // yet must still give a usable scale, 24 to 26 in steps of 0.5.
    const Case cases[] = {
        {0, 235, 100, 0, 300}, {-10, 5, 5, -10, 5},     {53.4, 53.6, 0.05, 53.4, 53.6},
        {25, 25, 0.5, 24, 26}, {21.5, 38.2, 5, 20, 40},
    };
    for (const auto& c : cases) {
        const ValueTicks t = NiceValueTicks(c.lo, c.hi, 4);
        EXPECT_DOUBLE_EQ(t.step, c.step) << c.lo << ".." << c.hi;
        // Decimal steps such as 0.05 have no exact binary form, so the end ticks are compared
        // within a tolerance.
        EXPECT_NEAR(t.values.front(), c.first, 1e-9);
        EXPECT_NEAR(t.values.back(), c.last, 1e-9);
        // The 4 passed in is a wish, not a limit: 24 to 26 by 0.5 is already five ticks.
        EXPECT_LE(t.values.size(), 6u);
    }
}

TEST(TrendTicks, TimeAtRoundElapsedSteps) {
    struct Case {
        std::int64_t spanMs;
        int maxTicks;
        std::int64_t stepMs;
        const char* lastLabel;
    };
    // Unlike the value scale, the last time tick stays inside the span: 443000 ms is 7:23, so
    // minute steps end at 7:00, and 59 s in steps of 10 s ends at 0:50. Nine days are labelled as
    // 216 hours, as labels have no day part.
    const Case cases[] = {
        {443000, 9, 60000, "7:00"},
        {59000, 8, 10000, "0:50"},
        {10800000, 8, 1800000, "3:00:00"},
        {1000, 8, 1000, "0:01"},
        {9 * 86400000LL, 8, 86400000, "216:00:00"},
    };
    for (const auto& c : cases) {
        const TimeTicks t = NiceTimeTicks(c.spanMs, c.maxTicks);
        EXPECT_EQ(t.stepMs, c.stepMs) << c.spanMs;
        EXPECT_EQ(t.atMs.front(), 0);
        EXPECT_EQ(ElapsedText(t.atMs.back()), c.lastLabel);
    }
}

TEST(TrendTab, ItsCountIsCurrentWhenItIsShownAfterSamplesCameHidden) {
    TrendTab tab(QString{});
    tab.resize(860, 480);
    auto sample = [](qint64 atMs) {
        instruments::TrendSample s;
        s.atMs = atMs;
        s.clock = "2026-12-20 09:00:00";
        s.values = {221.0, 53.5, 53.4, 25.0, 4.0, 25.0, 31.5};
        return s;
    };
    // Both ends count: 0 to 90 s is 91 samples but only 1:30 of elapsed time. All of them arrive
    // before the first show, so the label must catch up when the tab appears.
    for (int i = 0; i <= 90; ++i) tab.addSample(sample(i * 1000LL));
    tab.show();
    ASSERT_TRUE(tab.isVisible());
    const QLabel* info = tab.findChild<QLabel*>("lblTrendInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->text(), "91 samples, 1:30");
    tab.addSample(sample(91000));
    EXPECT_EQ(info->text(), "92 samples, 1:31");
    // The same label is checked after a second hidden spell, so catching up can't be something
    // only the first show does.
    tab.hide();
    tab.addSample(sample(92000));
    tab.show();
    EXPECT_EQ(info->text(), "93 samples, 1:32");
}

TEST(TrendPlot, ABandAndAScalePerUnitOverEvenTimeTicks) {
    QTemporaryDir folder;
    TrendTab tab(folder.path());
    tab.resize(860, 480);  // the main window's tab area
    tab.show();
    // Seven minutes and a bit, with a minute of AC failure.
    for (int i = 0; i <= 443; ++i) {
        instruments::TrendSample s;
        s.atMs = i * 1000LL;
        s.clock = "2026-12-20 09:00:00";
        // Samples 120 to 179, sixty of them one second apart, make up the minute of failure.
        const bool acFailed = i >= 120 && i < 180;
        s.values = {acFailed ? 0.0 : 221.0, 53.5, 53.4, 25.0, acFailed ? -25.0 : 4.0,
                    25.0 + i / 100.0,       31.5};
        // The first temperature climbs from 25 to 29.43 at sample 443 and stays below the constant
        // 31.5 of the second, which gives the 25..31.5 range expected below.
        tab.addSample(s);
    }
    const TrendLayout layout = tab.plotLayout();
    QStringList units;
    for (const auto& b : layout.bands) units << b.unit;
    EXPECT_EQ(units, (QStringList{"AC V", "DC V", "A", QString::fromUtf8("\u00B0C")}));
    // The smallest and largest value fed in per unit, in band order. The ampere range reaches down
    // to -25 only because of the failure minute.
    const std::vector<std::pair<double, double>> ranges = {
        {0, 221}, {53.4, 53.5}, {-25, 25}, {25, 31.5}};
    for (std::size_t i = 0; i < layout.bands.size(); ++i) {
        const TrendBand& b = layout.bands[i];
        SCOPED_TRACE(b.unit.toStdString());
        EXPECT_LE(b.ticks.lo, ranges[i].first + 1e-9);
        EXPECT_GE(b.ticks.hi, ranges[i].second - 1e-9);
        EXPECT_GE(b.tickLabels.size(), 2);
        if (i > 0) EXPECT_GT(b.area.top(), layout.bands[i - 1].area.bottom());  // no overlap
    }
    // The DC scale resolves the tenth of a volt between DC and battery: every label differs.
    const QStringList dc = layout.bands[1].tickLabels;
    // A set drops duplicates, so labels with too few decimals, which would repeat, make it smaller
    // than the list.
    EXPECT_EQ(dc.size(), QSet<QString>(dc.begin(), dc.end()).size()) << dc.join(' ').toStdString();
    EXPECT_LE(dc.front().toDouble(), 53.4);
    EXPECT_GE(dc.back().toDouble(), 53.5);
    EXPECT_EQ(layout.timeLabels,
              (QStringList{"0:00", "1:00", "2:00", "3:00", "4:00", "5:00", "6:00", "7:00"}));
    // The first gap is the yardstick, so the loop starts at the second. One pixel of difference is
    // allowed because the positions are whole pixels.
    for (std::size_t i = 2; i < layout.timeTickX.size(); ++i) {
        const int gap = layout.timeTickX[i] - layout.timeTickX[i - 1];
        EXPECT_NEAR(gap, layout.timeTickX[1] - layout.timeTickX[0], 1) << i;
    }
    // The two temperatures: far apart in colour, and the second one dashed.
    const QColor t1 = TrendTab::seriesColour(TrendSeries::BatteryTemp1);
    const QColor t2 = TrendTab::seriesColour(TrendSeries::BatteryTemp2);
    // Straight-line distance in RGB, where black to white is about 442.
    const double distance =
        std::hypot(std::hypot(t1.red() - t2.red(), t1.green() - t2.green()), t1.blue() - t2.blue());
    EXPECT_GT(distance, 150);
    EXPECT_FALSE(TrendTab::seriesDashed(TrendSeries::BatteryTemp1));
    EXPECT_TRUE(TrendTab::seriesDashed(TrendSeries::BatteryTemp2));
    test::saveScreenshot(&tab, "trend_tab_scales");

    // Without the currents their band goes and the others share its room.
    tab.setSeriesShown(TrendSeries::LoadCurrent, false);
    // Both currents share the ampere band, so it goes only when the second of them is hidden too.
    tab.setSeriesShown(TrendSeries::BatteryCurrent, false);
    const TrendLayout three = tab.plotLayout();
    ASSERT_EQ(three.bands.size(), 3u);
    // The temperature band moves up from index 3 to 2 once the ampere band before it is gone.
    EXPECT_EQ(three.bands[2].unit, QString::fromUtf8("\u00B0C"));
    EXPECT_GT(three.bands[0].area.height(), layout.bands[0].area.height());
}

}  // namespace
}  // namespace mvr::gui
