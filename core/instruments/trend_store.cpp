/*
 * Turns register values from a polled snapshot or a UDP status reply into samples, and keeps those
 * in a bounded queue that can be written out as CSV. Both converters bring DC volts from tenths to
 * units and turn an open sensor into nullopt, so a sample reads alike whichever way it came.
 * TrendSeries is the shared index: its order fixes the slot in a sample, the row of the info table
 * and the CSV column, so these must change together.
 */
#include "core/instruments/trend_store.h"

#include <algorithm>
#include <cstdio>

#include "core/device/device_snapshot.h"
#include "core/device/register_map.h"
#include "core/udp/frames.h"
#include "core/util/byte_reader.h"

namespace mvr::instruments {
namespace {

constexpr int kSensorOpen = 125;

// Two's complement: 0xFFFB is 65531, and less 65536 that is -5.
int asSigned(std::uint16_t v) { return v & 0x8000 ? static_cast<int>(v) - 65536 : v; }

std::optional<double> temperature(int value) {
    // Compared after sign conversion, so a true reading of exactly 125 or -125 is dropped as well.
    if (value == kSensorOpen || value == -kSensorOpen) return std::nullopt;
    return value;
}

std::string number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

}  // namespace

const TrendSeriesInfo& trendSeriesInfo(TrendSeries s) {
    static const std::array<TrendSeriesInfo, kTrendSeriesCount> info{{
        {"AC voltage", "AC", "ac_voltage_v", "V"},
        {"DC voltage", "DC", "dc_voltage_v", "V"},
        {"Battery voltage", "Battery", "battery_voltage_v", "V"},
        {"Load current", "Load", "load_current_a", "A"},
        {"Battery current", "Battery", "battery_current_a", "A"},
        {"Battery temp. 1", "Temp. 1", "battery_temp1_c", "C"},
        {"Battery temp. 2", "Temp. 2", "battery_temp2_c", "C"},
    }};
    return info[static_cast<std::size_t>(s)];
}

TrendSample sampleFromSnapshot(const device::DeviceSnapshot& snapshot) {
    namespace r = device::reg;
    // atMs and clock keep their defaults here; add() spaces samples by atMs, so the caller fills
    // them in first.
    TrendSample s;
    auto set = [&s](TrendSeries k, std::optional<double> v) { s.values[static_cast<int>(k)] = v; };
    set(TrendSeries::AcVoltage, snapshot.reg(r::kAcVoltage));
    set(TrendSeries::DcVoltage, snapshot.reg(r::kDcVoltage) / 10.0);
    set(TrendSeries::BatteryVoltage, snapshot.reg(r::kBatteryVoltage) / 10.0);
    set(TrendSeries::LoadCurrent, snapshot.reg(r::kLoadCurrent));
    set(TrendSeries::BatteryCurrent, snapshot.signedReg(r::kBatteryCurrent));
    set(TrendSeries::BatteryTemp1, temperature(snapshot.signedReg(r::kBatteryTemp1)));
    set(TrendSeries::BatteryTemp2, temperature(snapshot.signedReg(r::kBatteryTemp2)));
    return s;
}

std::optional<TrendSample> sampleFromStatusDatagram(std::span<const std::uint8_t> datagram) {
    if (udp::ReadCommandCode(datagram) != static_cast<std::uint32_t>(udp::CommandCode::StatusReply))
        return std::nullopt;
    util::ByteReader r(datagram);
    r.skip(udp::kEnvelopeLength + 1);
    std::array<std::uint16_t, 12> w{};
    // The zeros only keep the loop going; a short datagram is turned away by ok() afterwards,
    // before a value is used.
    for (auto& v : w) v = r.u16be().value_or(0);
    if (!r.ok()) return std::nullopt;
    // The battery voltage is never set below, so its slot stays nullopt and its CSV cell empty.
    TrendSample s;
    auto set = [&s](TrendSeries k, std::optional<double> v) { s.values[static_cast<int>(k)] = v; };
    set(TrendSeries::AcVoltage, w[6]);
    set(TrendSeries::DcVoltage, w[7] / 10.0);
    set(TrendSeries::LoadCurrent, w[8]);
    set(TrendSeries::BatteryCurrent, asSigned(w[9]));
    set(TrendSeries::BatteryTemp1, temperature(asSigned(w[10])));
    set(TrendSeries::BatteryTemp2, temperature(asSigned(w[11])));
    return s;
}

TrendStore::TrendStore(std::size_t capacity, std::int64_t minIntervalMs)
    : capacity_(std::max<std::size_t>(capacity, 1)), minIntervalMs_(minIntervalMs) {}

bool TrendStore::add(TrendSample sample) {
    // Measured from the last sample kept, not the last offered: at 1000 ms after one at 5000, 5999
    // is refused and 6000 taken.
    if (!samples_.empty() && sample.atMs - samples_.back().atMs < minIntervalMs_) return false;
    if (samples_.size() == capacity_) samples_.pop_front();
    samples_.push_back(std::move(sample));
    return true;
}

std::string TrendStore::csv() const {
    std::string out = "time";
    for (int i = 0; i < kTrendSeriesCount; ++i) {
        out += ',';
        out += trendSeriesInfo(static_cast<TrendSeries>(i)).csvHeading;
    }
    out += '\n';
    for (const TrendSample& s : samples_) {
        out += s.clock;
        for (const auto& v : s.values) {
            out += ',';
            // The comma is already out, so a missing value still holds its column.
            if (v) out += number(*v);
        }
        out += '\n';
    }
    return out;
}

}  // namespace mvr::instruments
