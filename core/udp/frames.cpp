/*
 * Assembles frames and takes their command code back out, shifting bytes by hand so that the wire
 * order does not depend on the host. ReadCommandCode skips the header without comparing it, so a
 * datagram is told apart by its code.
 */
#include "core/udp/frames.h"

#include "core/util/byte_reader.h"

namespace mvr::udp {

Bytes BuildFrame(const Header& header, CommandCode code, std::span<const std::uint8_t> body) {
    Bytes out(header.begin(), header.end());
    const auto c = static_cast<std::uint32_t>(code);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(c >> shift));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::optional<std::uint32_t> ReadCommandCode(std::span<const std::uint8_t> datagram) {
    util::ByteReader r(datagram);
    if (!r.skip(4)) return std::nullopt;
    return r.u32be();
}

void AppendBigEndian16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

std::array<std::uint8_t, 2> RequestSeq::draw() {
    const std::array<std::uint8_t, 2> out{static_cast<std::uint8_t>(value_ >> 8 & 0xFF),
                                          static_cast<std::uint8_t>(value_ & 0xFF)};
    ++value_;
    // Counts in 20 bits: 0x10000 goes out as 00 00, just as 0 does.
    if (value_ > 0xFFFFF) value_ = 0;
    return out;
}

}  // namespace mvr::udp
