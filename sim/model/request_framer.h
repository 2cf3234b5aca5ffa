#pragma once
// Cutting requests out of the bytes a transport receives, and wrapping the
// model's replies in the link's envelope.  Serial: frames closed by a CRC
// (low byte first), found again after noise or a bad CRC by sliding one byte.
// TCP: the six-byte header's length field frames the stream.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mvr::sim {

using Bytes = std::vector<std::uint8_t>;

class SerialRequestFramer {
public:
    void feed(std::span<const std::uint8_t> bytes);
    // The next complete request without its CRC, or nullopt while incomplete.
    std::optional<Bytes> next();
    void reset() { buffer_.clear(); }
    std::size_t buffered() const { return buffer_.size(); }
    std::uint64_t droppedBytes() const { return dropped_; }

private:
    Bytes buffer_;
    std::uint64_t dropped_ = 0;
};

class TcpRequestFramer {
public:
    struct Request {
        std::uint16_t transaction = 0;
        Bytes frame;  // unit id through the last data byte
    };
    void feed(std::span<const std::uint8_t> bytes);
    std::optional<Request> next();
    // A header that cannot be a request (protocol not 0, absurd length): the
    // stream cannot be framed any more and the connection should be closed.
    bool broken() const { return broken_; }
    void reset() {
        buffer_.clear();
        broken_ = false;
    }

private:
    Bytes buffer_;
    bool broken_ = false;
};

Bytes WithCrc(std::span<const std::uint8_t> frame);
Bytes WithTcpHeader(std::uint16_t transaction, std::span<const std::uint8_t> frame);

// One trace line for a request: its hex bytes, with the panel password of a
// system-information write masked.
std::string TraceRequest(const char* channel, std::span<const std::uint8_t> request);

}  // namespace mvr::sim
