/*
 * Turns received bytes into whole requests and puts the link envelope on replies. Both framers
 * buffer whatever feed brings; next takes out at most one request, so it has to be called until it
 * returns nullopt, as one feed may hold several requests or part of one. The serial framer
 * resynchronises by itself after bad bytes, while the TCP framer stays broken until reset.
 */
#include "sim/model/request_framer.h"

#include <cstdio>

#include "core/link/crc.h"

namespace mvr::sim {
namespace {

// Without a bound, a noisy length field could make the serial framer wait for up to 65535 bytes.
constexpr std::size_t kLongestPrivate = 600;

}  // namespace

void SerialRequestFramer::feed(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<Bytes> SerialRequestFramer::next() {
    for (;;) {
        std::size_t skip = 0;
        while (skip < buffer_.size() && buffer_[skip] != 0x01) ++skip;
        if (skip) {
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(skip));
            dropped_ += skip;
        }
        if (buffer_.size() < 2) return std::nullopt;
        std::size_t total = 0;
        const std::uint8_t function = buffer_[1];
        // These two functions have a fixed size: address, function, four data bytes and the CRC.
        if (function == 0x04 || function == 0x06) {
            total = 8;
        } else {
            if (buffer_.size() < 4) return std::nullopt;
            const std::size_t length = std::size_t(buffer_[2]) << 8 | buffer_[3];
            if (length > kLongestPrivate) {
                buffer_.erase(buffer_.begin());
                ++dropped_;
                continue;
            }
            // The length counts the data alone; address, function, two length bytes and two CRC
            // bytes make the other six.
            total = length + 6;
        }
        if (buffer_.size() < total) return std::nullopt;
        const std::uint16_t crc = link::ComputeCrc16(buffer_, total - 2);
        if ((crc & 0xFF) == buffer_[total - 2] && (crc >> 8) == buffer_[total - 1]) {
            Bytes frame(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(total - 2));
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(total));
            return frame;
        }
        // Not a frame after all: the next 0x01 may start one.
        buffer_.erase(buffer_.begin());
        ++dropped_;
    }
}

void TcpRequestFramer::feed(std::span<const std::uint8_t> bytes) {
    if (!broken_) buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<TcpRequestFramer::Request> TcpRequestFramer::next() {
    if (broken_ || buffer_.size() < 6) return std::nullopt;
    const std::uint16_t protocol = static_cast<std::uint16_t>(buffer_[2] << 8 | buffer_[3]);
    const std::size_t length = std::size_t(buffer_[4]) << 8 | buffer_[5];
    // The length covers everything after the six header bytes: at least unit id and function, at
    // most a full private frame with its four leading bytes and no CRC.
    if (protocol != 0 || length < 2 || length > kLongestPrivate + 4) {
        broken_ = true;
        buffer_.clear();
        return std::nullopt;
    }
    // Nothing is taken from the buffer until the whole frame is there, so the next call starts
    // from the same header.
    if (buffer_.size() < 6 + length) return std::nullopt;
    Request r;
    r.transaction = static_cast<std::uint16_t>(buffer_[0] << 8 | buffer_[1]);
    r.frame.assign(buffer_.begin() + 6, buffer_.begin() + 6 + static_cast<std::ptrdiff_t>(length));
    buffer_.erase(buffer_.begin(), buffer_.begin() + 6 + static_cast<std::ptrdiff_t>(length));
    return r;
}

// A CRC of 0x1234 goes out as 34 12, the order SerialRequestFramer::next checks.
Bytes WithCrc(std::span<const std::uint8_t> frame) {
    Bytes out(frame.begin(), frame.end());
    const std::uint16_t crc = link::ComputeCrc16(frame);
    out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
    return out;
}

Bytes WithTcpHeader(std::uint16_t transaction, std::span<const std::uint8_t> frame) {
    Bytes out;
    out.reserve(6 + frame.size());
    out.push_back(static_cast<std::uint8_t>(transaction >> 8));
    out.push_back(static_cast<std::uint8_t>(transaction & 0xFF));
    out.push_back(0x00);
    out.push_back(0x00);
    // The length leaves out the header itself: an eight-byte frame gives 00 08.
    out.push_back(static_cast<std::uint8_t>(frame.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(frame.size() & 0xFF));
    out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

std::string TraceRequest(const char* channel, std::span<const std::uint8_t> request) {
    std::string line = channel;
    line += " <-";
    // 01 64 L L 01 02 hw 000000 yymmdd sn(4) then six password bytes.
    const bool systemInfoWrite =
        request.size() >= 6 && request[0] == 0x01 && request[1] == 0x64 && request[5] == 0x02;
    // Six leading bytes and eleven of hardware, date and serial number come first, so masking
    // starts at index 17 and runs to the end, whatever the request's length.
    const std::size_t secretFrom = 6 + 11;
    // Room for a space, two digits and the terminating null.
    char hex[4];
    for (std::size_t i = 0; i < request.size(); ++i) {
        if (systemInfoWrite && i >= secretFrom) {
            line += " **";
            continue;
        }
        std::snprintf(hex, sizeof hex, " %02X", request[i]);
        line += hex;
    }
    return line;
}

}  // namespace mvr::sim
