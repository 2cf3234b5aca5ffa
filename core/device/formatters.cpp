/*
 * Converts controller numbers, octets and length-prefixed fields into fixed text forms, with two
 * helpers that pack a 16-bit value and cut text from a string. The functions keep no state and can
 * be called in any order; AppendBytesHex and CutHead change the string passed to them. Formatters
 * that place a decimal point do so only within a limited range and fall back to FormatDecimal
 * outside it, so an unexpected value still shows as a number.
 */
#include "core/device/formatters.h"

#include <algorithm>

namespace mvr::device {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string rightAligned(std::string s, int width) {
    // The comparison also guards the subtraction, which is unsigned: for a longer string it would
    // wrap to a huge count.
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
    return s;
}

std::string hexByte(std::uint8_t b) { return {kHexDigits[b >> 4], kHexDigits[b & 0x0F]}; }

// 0-9999 in tenths: every digit but the last, ".", the last ("0.5" for 5).
std::string tenthsText(int v) { return std::to_string(v / 10) + "." + std::to_string(v % 10); }

}  // namespace

std::string FormatDecimal(long long v) { return std::to_string(v); }

std::string FormatTenths(int v) {
    if (v < 0 || v > 9999) return FormatDecimal(v);
    return tenthsText(v);
}

std::string FormatTenthsUnit(int v, char unit) { return FormatTenths(v) + " " + unit; }

std::string FormatHundredthsUnit(int v, char unit) {
    if (v <= 0 || v > 9999) return FormatDecimal(v) + " " + unit;
    // A fraction below 10 needs its zero: 5305 leaves 5 and must read "53.05", not "53.5".
    const int frac = v % 100;
    return std::to_string(v / 100) + "." + (frac < 10 ? "0" : "") + std::to_string(frac) + " " +
           unit;
}

std::string FormatTenthsPadded(int v) {
    if (v < 1 || v > 999) return rightAligned(FormatDecimal(v), 3);
    return (v < 100 ? "0" : "") + tenthsText(v);
}

// Pads the magnitude and adds the sign last, so (-5, 2) gives "-05" and the sign does not count
// towards the digits. Widening to long long before negating keeps the smallest int from
// overflowing.
std::string FormatDecimalPadded(int v, int digits) {
    const bool negative = v < 0;
    std::string s = std::to_string(negative ? -static_cast<long long>(v) : v);
    if (static_cast<int>(s.size()) < digits) s.insert(0, digits - s.size(), '0');
    return negative ? "-" + s : s;
}

std::string FormatZeroPadded(int v, int width) {
    std::string s = rightAligned(FormatDecimal(v), width);
    std::replace(s.begin(), s.end(), ' ', '0');
    return s;
}

// Fills from the right, one nibble per step, and drops what does not fit: (0x12345, 4) gives
// "2345". A digit count of 0 or less gives an empty string.
std::string FormatHexDigits(int v, int digits) {
    std::string s(std::max(digits, 0), '0');
    unsigned u = static_cast<unsigned>(v);
    for (int i = digits - 1; i >= 0; --i, u >>= 4) s[i] = kHexDigits[u & 0x0F];
    return s;
}

std::string BytesToHex(std::span<const std::uint8_t> bytes) {
    std::string s;
    AppendBytesHex(s, bytes);
    return s;
}

void AppendBytesHex(std::string& line, std::span<const std::uint8_t> bytes) {
    // Written in place: every datagram of the UDP tool's trace passes here.
    const std::size_t at = line.size();
    line.resize(at + bytes.size() * 2);
    // Taken after the resize, which may move the buffer. For the same reason `bytes` must not
    // point into `line`.
    char* out = line.data() + at;
    for (std::uint8_t b : bytes) {
        *out++ = kHexDigits[b >> 4];
        *out++ = kHexDigits[b & 0x0F];
    }
}

// Only the low 16 bits count, so the int -5 and the raw register 0xFFFB give the same "-5", while
// 65536 gives "+0".
std::string FormatSigned(int v) {
    const int w = v & 0xFFFF;
    if ((w & 0x8000) == 0) return "+" + std::to_string(w);
    return "-" + std::to_string((w ^ 0xFFFF) + 1);
}

std::string FormatDottedQuad(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return FormatDecimalPadded(a, 2) + "." + FormatDecimalPadded(b, 2) + "." +
           FormatDecimalPadded(c, 2) + "." + FormatDecimalPadded(d, 2);
}

std::string FormatDottedQuad(std::span<const std::uint8_t, 4> o) {
    return FormatDottedQuad(o[0], o[1], o[2], o[3]);
}

std::string FormatMacText(std::span<const std::uint8_t, 6> o) {
    std::string s;
    for (std::size_t i = 0; i < o.size(); ++i) {
        if (i) s += '.';
        s += hexByte(o[i]);
    }
    return s;
}

std::string FormatAccessFlags(std::uint8_t flags) {
    std::string s;
    if (flags & 0x01) s += "Get ";
    if (flags & 0x02) s += "Set ";
    if (flags & 0x04) s += "Trap ";
    return s;
}

// The length byte may claim more than is there, so the end is capped at the size of the elements.
// The bytes 3, 'A', '-', 'b' read from start 0 give "A b", since '-' is code 45. A start outside
// the elements gives an empty text.
std::string ExtractFieldText(std::span<const std::uint8_t> elements, int start) {
    if (start < 0 || static_cast<std::size_t>(start) >= elements.size()) return {};
    const std::size_t length = elements[start];
    const std::size_t first = static_cast<std::size_t>(start) + 1;
    const std::size_t last = std::min(first + length, elements.size());
    std::string s;
    for (std::size_t i = first; i < last; ++i) {
        const int c = elements[i];
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            s += static_cast<char>(c);
        } else if (c < 47) {
            s += ' ';
        } else {
            s += '/';
        }
    }
    return s;
}

// Bits above the low 16 are dropped: 0x1234 gives 0x12, 0x34, and -1 gives 0xFF, 0xFF.
std::array<std::uint8_t, 2> PackBigEndian16(int v) {
    return {static_cast<std::uint8_t>((v >> 8) & 0xFF), static_cast<std::uint8_t>(v & 0xFF)};
}

std::string CutHead(std::string& s, int n) {
    // Must precede the cast, which would turn a negative n into a huge count and take the whole
    // string. Here s stays unchanged.
    if (n <= 0) return {};
    const std::size_t count = std::min(static_cast<std::size_t>(n), s.size());
    std::string head = s.substr(0, count);
    s.erase(0, count);
    return head;
}

std::string FormatRegisterAddress(int highRegister, int lowRegister) {
    return std::to_string((highRegister >> 8) & 0xFF) + "." + std::to_string(highRegister & 0xFF) +
           "." + std::to_string((lowRegister >> 8) & 0xFF) + "." +
           std::to_string(lowRegister & 0xFF);
}

}  // namespace mvr::device
