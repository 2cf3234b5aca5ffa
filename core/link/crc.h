#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace mvr::link {
// CRC-16/MODBUS (reflected polynomial 0xA001, initial 0xFFFF) of the first
// `length` bytes (clamped to the data).  On the wire it travels low byte first.
std::uint16_t ComputeCrc16(std::span<const std::uint8_t> data, std::size_t length);
inline std::uint16_t ComputeCrc16(std::span<const std::uint8_t> data) {
    return ComputeCrc16(data, data.size());
}
}  // namespace mvr::link
