#pragma once
// The number-to-text forms of the status page and the alarm-log rows.
#include <cstdint>
#include <string>

namespace mvr::udp {

std::string Decimal(long long v);
// Decimal with a leading zero below 10.
std::string TwoDigits(long long v);
// "+" or "-" and the magnitude of a 16-bit two's complement word ("+0" for zero).
std::string SignedText(std::uint16_t v);
// Tenths with one decimal, a blank and the unit; above 9999 the plain number.
std::string TenthsUnit(long long v, const std::string& unit);
// Right-aligned in `width`, blanks replaced by zeros.
std::string ZeroPadded(long long v, int width);
// At least two integer digits and one decimal; 0 and 1000 or more right-aligned in three.
std::string TenthsPadded(long long v);
std::string HexByte(std::uint8_t v);

}  // namespace mvr::udp

namespace mvr::udp {
// One decimal, no unit ("54.3", "0.0"); outside 0-9999 the plain number.
std::string Tenths(long long v);
// Two decimals, a blank, the unit ("5.43 V"); 0 gives "0 V".
std::string HundredthsUnit(long long v, const std::string& unit);
// Plain for a positive word, "-" and the magnitude when bit 15 is set.
std::string PlainSigned(std::uint16_t v);
}  // namespace mvr::udp
