/*
 * Joins a counter's two 16-bit registers into one value and splits an entered value back into
 * writes for the same two. Both directions take the high word's address from one helper and the
 * low word from the register after it.
 */
#include "core/device/display/bql_counter.h"

#include <cmath>

#include "core/device/formatters.h"
#include "core/device/register_map.h"
#include "core/forms/field_parse.h"

namespace mvr::device {

namespace {
int highRegister(BqlCounter c) {
    return c == BqlCounter::AcRestore ? reg::kAcRestoreCountHigh : reg::kNormalCountHigh;
}
}  // namespace

long long BqlCounterValue(const DeviceSnapshot& s, BqlCounter counter) {
    const int high = highRegister(counter);
    // Widened before multiplying, since 65535 * 65536 does not fit a 32-bit int.
    return static_cast<long long>(s.reg(high)) * 65536 + s.reg(high + 1);
}

std::string BqlHourText(const DeviceSnapshot& s) {
    const long long hours = s.reg(reg::kBqlDiagnosisTime);
    return FormatDecimal(hours) + "시간(" + FormatDecimal(hours * 3600) + ")";
}

forms::FormResult<forms::Batch> BqlCounterWrites(BqlCounter counter, const std::string& field,
                                                 const std::string& text) {
    const forms::FormResult<double> real = forms::readReal(field, text);
    if (!real) return real.error();
    const double truncated = std::trunc(real.value());
    // The negated range test also refuses NaN, for which both comparisons are false; 900000.9 has
    // already become 900000 and passes.
    if (!(truncated >= 0 && truncated <= static_cast<double>(kBqlCounterMax))) {
        return forms::ConversionError{field, text, "is not a count from 0 to 900000"};
    }
    const auto v = static_cast<long long>(truncated);
    const auto high = static_cast<std::uint16_t>(highRegister(counter));
    // For example, 900000 splits into 13 and 48032.
    return forms::Batch{
        {high, static_cast<std::uint16_t>(v / 65536)},
        {static_cast<std::uint16_t>(high + 1), static_cast<std::uint16_t>(v % 65536)}};
}

}  // namespace mvr::device
