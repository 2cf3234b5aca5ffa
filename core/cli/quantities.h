#pragma once
// Numbers in base units beside the texts of the command line's JSON: volts,
// amperes, degrees Celsius, seconds, with the register value they came from.
#include <string>
#include <string_view>

#include "core/cli/json.h"

namespace mvr::cli {

// The "schema" field of each JSON document; the number goes up when a key
// changes meaning or goes away (new keys may come without it).
inline constexpr const char* kStatusSchema = "mvr2700-status/1";
inline constexpr const char* kUdpStatusSchema = "mvr2700-udp-status/1";
inline constexpr const char* kSampleSchema = "mvr2700-sample/1";

inline constexpr const char* kCelsius = "°C";

enum class MeasurementKind {
    Volts,
    TenthVolts,
    Amperes,
    SignedAmperes,
    TenthAmperes,
    Celsius,        // signed
    SensorCelsius,  // signed; a magnitude of 125 means the sensor is open
};

// A 16-bit register read as two's complement.
int Signed(int raw16);

// {"text": ..., "value": ..., "unit": ..., "raw": ...}
Json Quantity(const std::string& text, Json value, const char* unit, long long raw);
// The value of `raw` in base units; null for an open sensor, with "sensorOpen": true.
Json MeasurementValue(MeasurementKind kind, int raw);
Json MeasurementJson(MeasurementKind kind, const std::string& text, int raw);
// True when a battery temperature sensor reads as open.
bool SensorOpen(int raw16);

// A key for an alarm name: "AC VOLT HIGH" -> "acVoltHigh", "RECT #1 FAIL" -> "rect1Fail".
std::string AlarmKey(std::string_view name);

}  // namespace mvr::cli
