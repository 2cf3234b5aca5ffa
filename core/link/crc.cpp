/*
 * Computes the CRC a byte at a time from a 256-entry table built at compile time, which spares the
 * eight shifts per byte at run time.
 */
#include "core/link/crc.h"

#include <algorithm>
#include <array>

namespace mvr::link {
namespace {
constexpr std::array<std::uint16_t, 256> makeTable() {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i);
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
        }
        t[i] = crc;
    }
    return t;
}
constexpr auto kTable = makeTable();
}  // namespace

std::uint16_t ComputeCrc16(std::span<const std::uint8_t> data, std::size_t length) {
    length = std::min(length, data.size());
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        // The register shifts right, so its low byte is the one that meets the data and picks the
        // entry.
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ data[i]) & 0xFF]);
    }
    return crc;
}
}  // namespace mvr::link
