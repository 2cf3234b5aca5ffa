#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mvr::test {
// "01 04 00 01" -> {0x01, 0x04, 0x00, 0x01}.  Blanks are optional.
std::vector<std::uint8_t> Hex(std::string_view text);
// {0x01, 0x04} -> "01 04"
std::string ToHex(const std::vector<std::uint8_t>& bytes);
}  // namespace mvr::test
