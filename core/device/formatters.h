#pragma once
// Formatters that turn raw controller values into the texts the engineer sees
// and the logs and exports keep.  Their exact output (padding, decimals, the
// unit after one blank) is user-visible: do not "improve" it.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace mvr::device {

// v in tenths: "53.5 V".  0 gives "0.0 V"; below 0 or above 9999 the plain number ("23456 V").
std::string FormatTenthsUnit(int v, char unit);
// v in hundredths: "53.50 V".  0 gives "0 V"; below 0 or above 9999 the plain number.
std::string FormatHundredthsUnit(int v, char unit);
// v in tenths, no unit: "53.5"; outside 0-9999 the plain number.
std::string FormatTenths(int v);
// "04.5", "00.5", "34.5"; 0 and values outside 1-999 are right-aligned in 3 ("  0", "2345").
std::string FormatTenthsPadded(int v);
// Zeros in front up to `digits` digits: (7, 2) "07", (123, 2) "123".
std::string FormatDecimalPadded(int v, int digits);
// Right-aligned in `width`, blanks then replaced by "0": (7, 3) "007", (-5, 3) "0-5".
std::string FormatZeroPadded(int v, int width);
// Exactly `digits` upper-case hex digits of v: (0x1A, 4) "001A".
std::string FormatHexDigits(int v, int digits);
// Each byte as two upper-case hex digits, no separators.
std::string BytesToHex(std::span<const std::uint8_t> bytes);
// The same digits added to the end of `line`.
void AppendBytesHex(std::string& line, std::span<const std::uint8_t> bytes);
// 16-bit two's complement with an explicit sign: 0xFFFB "-5", 0 "+0", 0x8000 "-32768".
std::string FormatSigned(int v);
// Each octet with at least two digits: (192, 168, 1, 10) "192.168.01.10".
std::string FormatDottedQuad(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
std::string FormatDottedQuad(std::span<const std::uint8_t, 4> octets);
// Six octets as hex joined by ".": "00.1A.2B.3C.4D.5E".
std::string FormatMacText(std::span<const std::uint8_t, 6> octets);
// "Get " (bit 0), "Set " (bit 1), "Trap " (bit 2), concatenated; empty if none.
std::string FormatAccessFlags(std::uint8_t flags);
// The length-prefixed field at `start`: length at elements[start], characters after it.
// Letters and digits as they are, codes below 47 as " ", everything else (Korean bytes
// included) as "/".  Empty when the length is 0; never reads past the elements.
std::string ExtractFieldText(std::span<const std::uint8_t> elements, int start);
// High byte (v div 256), then low byte.
std::array<std::uint8_t, 2> PackBigEndian16(int v);
// Returns the first n characters of s and removes them from s; all of s when shorter.
std::string CutHead(std::string& s, int n);

// Plain decimal with "-" for a negative number.
std::string FormatDecimal(long long v);
// An access-list address kept in two registers, each two octets high byte first,
// octets as plain decimal: (0x0A00, 0x0001) "10.0.0.1".
std::string FormatRegisterAddress(int highRegister, int lowRegister);

}  // namespace mvr::device
