/*
 * Turns raw register values into JSON that holds the display text, the number in base units, the
 * unit and the register value side by side. MeasurementJson joins the pieces: the kind picks the
 * unit and the way the 16 bits are read. AlarmKey is separate and makes JSON keys out of names.
 */
#include "core/cli/quantities.h"

#include <cctype>

namespace mvr::cli {

int Signed(int raw16) {
    // 0xFFFB is 65531, and 65531 - 65536 is -5. Higher bits are dropped first, so an int that is
    // already -5 gives -5 again.
    const int w = raw16 & 0xFFFF;
    return (w & 0x8000) ? w - 0x10000 : w;
}

bool SensorOpen(int raw16) {
    const int v = Signed(raw16);
    return v == 125 || v == -125;
}

namespace {
const char* unitOf(MeasurementKind kind) {
    switch (kind) {
        case MeasurementKind::Volts:
        case MeasurementKind::TenthVolts:
            return "V";
        case MeasurementKind::Amperes:
        case MeasurementKind::SignedAmperes:
        case MeasurementKind::TenthAmperes:
            return "A";
        case MeasurementKind::Celsius:
        case MeasurementKind::SensorCelsius:
            return kCelsius;
    }
    return "";
}
}  // namespace

Json Quantity(const std::string& text, Json value, const char* unit, long long raw) {
    // set() returns a reference to the temporary object; returning by value copies it before the
    // temporary ends.
    return Json::object()
        .set("text", text)
        .set("value", std::move(value))
        .set("unit", unit)
        .set("raw", raw);
}

Json MeasurementValue(MeasurementKind kind, int raw) {
    switch (kind) {
        case MeasurementKind::Volts:
        case MeasurementKind::Amperes:
            return Json(raw & 0xFFFF);
        case MeasurementKind::TenthVolts:
        case MeasurementKind::TenthAmperes:
            return Json::fixed(raw & 0xFFFF, 1);
        case MeasurementKind::SignedAmperes:
        case MeasurementKind::Celsius:
            return Json(Signed(raw));
        case MeasurementKind::SensorCelsius:
            return SensorOpen(raw) ? Json() : Json(Signed(raw));
    }
    return Json();
}

Json MeasurementJson(MeasurementKind kind, const std::string& text, int raw) {
    // Masked, so "raw" shows 0 to 65535 even where "value" is negative: -5 goes with 65531.
    Json j = Quantity(text, MeasurementValue(kind, raw), unitOf(kind), raw & 0xFFFF);
    if (kind == MeasurementKind::SensorCelsius) j.set("sensorOpen", SensorOpen(raw));
    return j;
}

std::string AlarmKey(std::string_view name) {
    std::string key;
    bool upper = false;
    for (char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (!std::isalnum(c)) {
            // Marks the next letter for upper case, except before the key has begun. In "RECT #1
            // FAIL" the 1 uses up the mark set by " #", and the next blank sets it again for the
            // F.
            upper = !key.empty();
            continue;
        }
        key += static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
        upper = false;
    }
    return key;
}

}  // namespace mvr::cli
