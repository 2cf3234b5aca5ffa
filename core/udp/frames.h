#pragma once
// The UDP envelope: a four-byte header, a big-endian command code, a body.  One
// datagram is one frame; there is no length field and no checksum.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mvr::udp {

using Bytes = std::vector<std::uint8_t>;
using Header = std::array<std::uint8_t, 4>;

inline constexpr Header kServiceHeader{0xCC, 0xCC, 0xAA, 0xAA};
inline constexpr Header kUpdateHeader{0x12, 0x12, 0x34, 0x34};
inline constexpr std::size_t kEnvelopeLength = 8;

enum class CommandCode : std::uint32_t {
    StatusRequest = 0x00421253,
    StatusReply = 0x00421225,
    IpSettings = 0x00987654,
    IpAck = 0x00987611,
    AclSettings = 0x00983210,
    AclAck = 0x00983211,
    AlarmSettings = 0x00981234,
    AlarmAck = 0x00981211,
    OperationSettings = 0x00985678,
    OperationAck = 0x00985611,
    LogRequest = 0x00123456,
    LogReply = 0x00123478,
    Update = 0x00401010,
    UpdateReply = 0x00401810,
};

Bytes BuildFrame(const Header& header, CommandCode code, std::span<const std::uint8_t> body);

// Bytes 4-7 of a datagram; nullopt when it is shorter than the envelope.
std::optional<std::uint32_t> ReadCommandCode(std::span<const std::uint8_t> datagram);

void AppendBigEndian16(Bytes& out, std::uint16_t v);

// Sequence number of status and log requests.  Runs on past 65535 and restarts
// after 0xFFFFF; only its low 16 bits go on the wire.
class RequestSeq {
public:
    std::array<std::uint8_t, 2> draw();
    std::uint32_t value() const { return value_; }

private:
    std::uint32_t value_ = 0;
};

}  // namespace mvr::udp
