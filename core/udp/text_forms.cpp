/*
 * Turns integers into the fixed text forms of the display, putting signs, zeros and decimal points
 * into the digit string. No floating point is involved, so nothing is rounded. The functions share
 * no state, and the tenths and hundredths forms fall back to the plain number outside their range.
 */
#include "core/udp/text_forms.h"

namespace mvr::udp {

std::string Decimal(long long v) { return std::to_string(v); }

std::string TwoDigits(long long v) { return (v >= 0 && v < 10 ? "0" : "") + std::to_string(v); }

std::string SignedText(std::uint16_t v) {
    // Widened to int for the subtraction: 0xFFFE gives "-2" and 0x8000 gives "-32768".
    if (v & 0x8000) return "-" + std::to_string(65536 - static_cast<int>(v));
    return "+" + std::to_string(v);
}

std::string TenthsUnit(long long v, const std::string& unit) {
    if (v < 0 || v > 9999) return std::to_string(v) + " " + unit;
    // A single digit leaves nothing to put before the point, hence the fixed "0.".
    if (v < 10) return "0." + std::to_string(v) + " " + unit;
    const std::string d = std::to_string(v);
    return d.substr(0, d.size() - 1) + "." + d.back() + " " + unit;
}

std::string ZeroPadded(long long v, int width) {
    std::string d = std::to_string(v);
    if (static_cast<int>(d.size()) < width) d.insert(0, static_cast<std::size_t>(width) - d.size(), '0');
    return d;
}

// 5 gives "00.5", 54 gives "05.4" and 543 gives "54.3", four characters each time.
std::string TenthsPadded(long long v) {
    if (v <= 0 || v >= 1000) {
        std::string d = std::to_string(v);
        if (d.size() < 3) d.insert(0, 3 - d.size(), ' ');
        return d;
    }
    if (v < 10) return "00." + std::to_string(v);
    const std::string d = std::to_string(v);
    if (v < 100) return "0" + d.substr(0, 1) + "." + d.substr(1);
    return d.substr(0, 2) + "." + d.substr(2);
}

std::string HexByte(std::uint8_t v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string{kDigits[v >> 4], kDigits[v & 0x0F]};
}

}  // namespace mvr::udp

namespace mvr::udp {

std::string Tenths(long long v) {
    if (v < 0 || v > 9999) return std::to_string(v);
    if (v < 10) return "0." + std::to_string(v);
    const std::string d = std::to_string(v);
    return d.substr(0, d.size() - 1) + "." + d.back();
}

std::string HundredthsUnit(long long v, const std::string& unit) {
    if (v <= 0 || v > 9999) return std::to_string(v) + " " + unit;
    std::string d = std::to_string(v);
    // Padding to three digits guarantees one before the point: 5 becomes "005" and then "0.05".
    if (d.size() < 3) d.insert(0, 3 - d.size(), '0');
    return d.substr(0, d.size() - 2) + "." + d.substr(d.size() - 2) + " " + unit;
}

std::string PlainSigned(std::uint16_t v) {
    if (v & 0x8000) return "-" + std::to_string(65536 - static_cast<int>(v));
    return std::to_string(v);
}

}  // namespace mvr::udp
