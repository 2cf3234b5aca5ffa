#pragma once
// The PC-side periodic text log: its legend block, the sampled line, the
// 1000-line roll-over and the file's name and bytes.  Time comes in from outside.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mvr::device {
struct StatusTexts;
}

namespace mvr::history {

// The snapshot texts one sample is made of: the controller's clock as last read
// and the thirteen log values (AC, DC, battery voltage, load and battery current,
// the three temperatures, alarm words 1-5).
struct TextLogSample {
    std::string dateText;
    std::string timeText;
    std::array<std::string, 13> values;
};

// The sample of the snapshot's present texts:
//   TextLogTab tab([&engine] { return SampleOf(engine.snapshot().statusTexts); });
TextLogSample SampleOf(const device::StatusTexts& texts);

struct TextLogInterval {
    const char* caption;
    int milliseconds;
};
inline constexpr std::array<TextLogInterval, 8> kTextLogIntervals{{
    {"2sec", 2000},
    {"10sec", 10000},
    {"1Min", 60000},
    {"2Min", 120000},
    {"5Min", 300000},
    {"10Min", 600000},
    {"30Min", 1800000},
    {"1Hour", 3600000},
}};

// More lines than this (legend included) and the log is written out and restarted.
inline constexpr std::size_t kTextLogMaxLines = 1000;

// The thirteen lines at the head of every log.
const std::vector<std::string>& LogLegend();
std::string FormatLogLine(const TextLogSample& sample);

// "MVR-2700_20250807142530", without ".txt".
std::string TextLogFileStem(int year, int month, int day, int hour, int minute, int second);
// Every line followed by CR LF.
std::string JoinCrLf(const std::vector<std::string>& lines);

// The memo's lines as data.  append() says when the roll-over is due; the caller
// writes lines() out and, once that has succeeded, calls restart().
class TextLog {
public:
    void addLegend();
    // True when the log now holds more than kTextLogMaxLines lines.
    bool append(std::string line);
    // Cleared and started again with the legend.
    void restart();
    void clear() { lines_.clear(); }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

}  // namespace mvr::history
