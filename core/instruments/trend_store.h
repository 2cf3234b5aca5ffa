#pragma once
// Samples of the plant's main values over the session, for the trend tab and
// its CSV export.  Bounded: the oldest samples go first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>

namespace mvr::device {
struct DeviceSnapshot;
}

namespace mvr::instruments {

enum class TrendSeries {
    AcVoltage,
    DcVoltage,
    BatteryVoltage,
    LoadCurrent,
    BatteryCurrent,
    BatteryTemp1,
    BatteryTemp2,
};
inline constexpr int kTrendSeriesCount = 7;

struct TrendSeriesInfo {
    const char* label;       // full name
    const char* shortLabel;  // the tab's tick boxes
    const char* csvHeading;
    const char* unit;  // "V", "A", "C"
};
const TrendSeriesInfo& trendSeriesInfo(TrendSeries s);

struct TrendSample {
    std::int64_t atMs = 0;  // the plot's time axis
    std::string clock;      // as written to the CSV, "2026-12-20 09:05:03"
    // Missing values (a field the tool does not have, an open sensor) are nullopt.
    std::array<std::optional<double>, kTrendSeriesCount> values{};

    std::optional<double> value(TrendSeries s) const { return values[static_cast<int>(s)]; }
};

// Values from the polled status block (registers 0x07-0x0F).
TrendSample sampleFromSnapshot(const device::DeviceSnapshot& snapshot);
// Values from a UDP status reply; nullopt for anything but a full status reply.
// The UDP status has no battery voltage.
std::optional<TrendSample> sampleFromStatusDatagram(std::span<const std::uint8_t> datagram);

class TrendStore {
public:
    static constexpr std::size_t kDefaultCapacity = 86400;
    static constexpr std::int64_t kDefaultMinIntervalMs = 1000;

    explicit TrendStore(std::size_t capacity = kDefaultCapacity,
                        std::int64_t minIntervalMs = kDefaultMinIntervalMs);

    // False when the sample came sooner than the minimum interval after the last one.
    bool add(TrendSample sample);
    void clear() { samples_.clear(); }
    std::size_t size() const { return samples_.size(); }
    const TrendSample& at(std::size_t i) const { return samples_[i]; }
    const std::deque<TrendSample>& samples() const { return samples_; }
    std::size_t capacity() const { return capacity_; }

    // Heading line and one line per sample; missing values are empty cells.
    std::string csv() const;

private:
    std::size_t capacity_;
    std::int64_t minIntervalMs_;
    std::deque<TrendSample> samples_;
};

}  // namespace mvr::instruments
