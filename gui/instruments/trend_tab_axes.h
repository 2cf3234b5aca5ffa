#pragma once
// The trend plot's scales as plain data: value ticks at round steps (1, 2 or 5
// times a power of ten) and time ticks at round steps of elapsed time, so that
// the grid lines fall on values a person reads at a glance.
#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace mvr::gui {

struct ValueTicks {
    double lo = 0, hi = 1, step = 1;
    std::vector<double> values;  // lo, lo + step, ... hi
};
// Covers [lo, hi] with at most maxTicks + 1 ticks; a flat range gets room around it.
ValueTicks NiceValueTicks(double lo, double hi, int maxTicks = 4);

struct TimeTicks {
    std::int64_t stepMs = 1000;
    std::vector<std::int64_t> atMs;  // 0, step, 2 step ... up to the span
};
// Steps of 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1, 2, 3, 6, 12, 24 h:
// the smallest that keeps the ticks at most maxTicks + 1.
TimeTicks NiceTimeTicks(std::int64_t spanMs, int maxTicks = 8);
// "0:00", "2:30", "1:05:00".
QString ElapsedText(std::int64_t ms);

// What the plot draws, for the window and for tests: one band per unit.
struct TrendBand {
    QString unit;  // "AC V", "DC V", "A", "°C"
    QRect area;
    ValueTicks ticks;
    QStringList tickLabels;
    std::vector<int> series;  // TrendSeries shown in this band
};
struct TrendLayout {
    std::vector<TrendBand> bands;  // top to bottom
    TimeTicks time;
    QStringList timeLabels;
    std::vector<int> timeTickX;  // pixel column of each time tick
};

}  // namespace mvr::gui
